// The pending-item table: its columns, its statements and the query's wiring.
#include "items/ItensPendentes.h"

#include "items/Constantes.h"
#include "items/Normalizacao.h"
#include "platform/db/Query.h"

namespace {

using T = TipoColuna;

// The column names, each written by formato, separated by commas; SALDO only where asked.
template <typename Formato>
std::string Lista(bool comSaldo, Formato formato)
{
    std::string texto;
    for (const ColunaItem& c : kColunasItem) {
        // SALDO is the one column of this type. Leaving it out of insert and modify lets the
        // table's default stand; naming it would send a value in its place.
        if (!comSaldo && c.tipo == T::DefinidaNoBanco)
            continue;
        // The separator goes before every name but the first, so a skipped column leaves no stray
        // comma.
        if (!texto.empty())
            texto += ", ";
        texto += formato(std::string(c.nome));
    }
    return texto;
}

std::string ListaSelect()
{
    return "SELECT " + Lista(true, [](const std::string& c) { return c; });
}

// The OLD_ values locate the row as it was read, because modify also sets CAIXA and ITEM
// themselves.
constexpr std::string_view kPelaChave = "WHERE CAIXA = :OLD_CAIXA AND ITEM = :OLD_ITEM";

} // namespace

std::vector<std::string> TextoTBAuxCadNota()
{
    return {ListaSelect(), "FROM AUXCADASTRANOTA", "WHERE CAIXA = :CAIXA"};
}

std::vector<std::string> ColunasDaGeracao()
{
    std::vector<std::string> nomes;
    for (const ColunaItem& c : kColunasItem)
        if (c.daGeracao)
            nomes.emplace_back(c.nome);
    return nomes;
}

std::string TextoUPAuxCadNota(db::UpdateSql::Kind kind)
{
    using K = db::UpdateSql::Kind;
    switch (kind) {
    case K::Insert:
        // Both lists come from the same walk over kColunasItem, so names and parameters pair up by
        // position: CAIXA, ITEM against :NEW_CAIXA, :NEW_ITEM.
        return "INSERT INTO AUXCADASTRANOTA\n(" + Lista(false, [](const std::string& c) { return c; }) + ")\nVALUES\n("
            + Lista(false, [](const std::string& c) { return ":NEW_" + c; }) + ")";
    case K::Modify:
        return "UPDATE AUXCADASTRANOTA\nSET " + Lista(false, [](const std::string& c) { return c + " = :NEW_" + c; })
            + "\n" + std::string(kPelaChave);
    case K::Delete:
        return "DELETE FROM AUXCADASTRANOTA\n" + std::string(kPelaChave);
    // Built on the query's own select, so the row read back has the same columns, SALDO included.
    // The newline after each line keeps "WHERE CAIXA = :CAIXA" apart from the "AND" that narrows
    // it to one item.
    case K::FetchRow: {
        std::string texto;
        for (const std::string& linha : TextoTBAuxCadNota())
            texto += linha + "\n";
        return texto + "AND ITEM = :ITEM";
    }
    }
    // Reached only by a value outside the four kinds.
    return {};
}

void ConfigurarItensPendentes(db::Query& TBAuxCadNota, db::UpdateSql& UPAuxCadNota, Gerador& gerador)
{
    // The text goes in before the parameter is bound, since :CAIXA is named only there.
    TBAuxCadNota.setSqlLines(TextoTBAuxCadNota());
    TBAuxCadNota.paramByName("CAIXA").setInteger(kNumeroCaixa);
    using K = db::UpdateSql::Kind;
    for (K kind : {K::Insert, K::Modify, K::Delete, K::FetchRow})
        UPAuxCadNota.setSql(kind, TextoUPAuxCadNota(kind));
    UPAuxCadNota.setOncePerBlock(ColunasDaGeracao());
    TBAuxCadNota.setUpdateObject(&UPAuxCadNota);
    // The hook holds gerador by reference, so the generator must outlive every post made through
    // this query.
    TBAuxCadNota.setBeforePost([&gerador](db::Query& q) { TBAuxCadNotaBeforePost(q, gerador); });
}
