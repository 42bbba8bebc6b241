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
        if (!comSaldo && c.tipo == T::DefinidaNoBanco)
            continue;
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

constexpr std::string_view kPelaChave = "WHERE CAIXA = :OLD_CAIXA AND ITEM = :OLD_ITEM";

} // namespace

const std::array<ColunaItem, 110> kColunasItem = {{
    {"CAIXA", T::Inteiro},
    {"ITEM", T::Inteiro},
    {"CODIGOPRODUTO", T::Texto},
    {"PRODUTO", T::Texto},
    {"QUANTIDADE", T::Valor},
    {"FRACIONAMENTO", T::Inteiro},
    {"SALDO", T::DefinidaNoBanco},
    {"UNIDADE", T::Texto},
    {"VALORUNITARIO", T::Valor},
    {"SUBTOTAL", T::Valor},
    {"DESCONTO", T::Valor},
    {"TOTAL", T::Valor},
    {"TRIBUTACAO", T::Texto},
    {"ALIQUOTA", T::Valor},
    {"BASECALCULO", T::Valor},
    {"CST", T::Texto},
    {"NCM", T::Texto},
    {"ALTERARPRECO", T::Texto},
    {"IDENTIFICADO", T::Texto},
    {"CHECADO", T::Nula},
    {"BC", T::Valor},
    {"ICMS", T::Valor},
    {"LOTE", T::Nula},
    {"LOTE_FAB", T::Nula},
    {"LOTE_VAL", T::Nula},
    {"SEGURO", T::Valor},
    {"FRETE", T::Valor},
    {"OUTROS", T::Valor},
    {"VALORREDUCAO", T::Nula},
    {"PERCALIQSIMPLES", T::Valor},
    {"VALALIQSIMPLES", T::Valor},
    {"DESCITEMAPOSRATEIO", T::Nula},
    {"BCPIS", T::Valor},
    {"CSTPIS", T::Texto},
    {"PORCPIS", T::Valor},
    {"VALORPIS", T::Valor},
    {"BCCOFINS", T::Valor},
    {"CSTCOFINS", T::Texto},
    {"PORCCOFINS", T::Valor},
    {"VALORCOFINS", T::Valor},
    {"CSTIPI", T::Texto},
    {"BCIPI", T::Valor},
    {"PORCIPI", T::Valor},
    {"VALORIPI", T::Valor},
    {"LUCRO", T::Nula},
    {"PRCUSTO", T::Valor},
    {"PRECOVENDA", T::Nula},
    {"DESCPROMVISTA", T::Nula},
    {"PRECOPROMVISTA", T::Nula},
    {"DESCPROMPRAZO", T::Nula},
    {"PRECOPROMPRAZO", T::Nula},
    {"REGISTROMS", T::Nula},
    {"CLASSETERAPEUTICA", T::Nula},
    {"UNIDADESNGPC", T::Nula},
    {"LANCARNOSNGPC", T::Nula},
    {"CONFIGURACAONOTA", T::Inteiro},
    {"COMPCUSTOPRODUTO", T::Nula},
    {"COMPCUSTOST", T::Nula},
    {"COMPCUSTOIPI", T::Nula},
    {"COMPCUSTOSEGURO", T::Nula},
    {"COMPCUSTOFRETE", T::Nula},
    {"COMPCUSTOOUTROS", T::Nula},
    {"TIPOPROMOCAO", T::Nula},
    {"PROMQTDMINIMAVISTA", T::Nula},
    {"PROMQTDMINIMAPRAZO", T::Nula},
    {"PROMPAGUEVISTA", T::Nula},
    {"PROMLEVEVISTA", T::Nula},
    {"PROMPAGUEPRAZO", T::Nula},
    {"PROMLEVEPRAZO", T::Nula},
    {"PROMKITQTDVISTA", T::Nula},
    {"PROMKITQTDPRAZO", T::Nula},
    {"PROMKITVALORVISTA", T::Nula},
    {"PROMKITVALORPRAZO", T::Nula},
    {"INICIOPROM", T::Nula},
    {"FINALPROM", T::Nula},
    {"SECAO", T::Nula},
    {"SUBSECAO", T::Nula},
    {"TEM_ST", T::Texto},
    {"BC_ICMS_ST", T::Valor},
    {"ALIQ_ICMS_ST", T::Valor},
    {"VALOR_ICMS_ST", T::Valor},
    {"ALIQ_FCP", T::Valor},
    {"VALOR_FCP", T::Valor},
    {"ALIQ_FCP_ST", T::Valor},
    {"VALOR_FCP_ST", T::Valor},
    {"FORMATONOVO", T::Nula},
    {"BC_ICMS_ST_RET", T::Valor},
    {"ALIQ_ICMS_ST_RET", T::Valor},
    {"VALOR_ICMS_ST_RET", T::Valor},
    {"VALORICMSSUBSTITUTO", T::Valor},
    {"ALIQ_FCP_ST_RET", T::Valor},
    {"VALOR_FCP_ST_RET", T::Valor},
    {"DIFAL_BC_UF_DEST", T::Valor},
    {"DIFAL_BC_FCP_UF_DEST", T::Valor},
    {"DIFAL_ALIQ_FCP_UF_DEST", T::Valor},
    {"DIFAL_ALIQ_ICMS_UF_DEST", T::Valor},
    {"DIFAL_ALIQ_ICMS_INTER", T::Valor},
    {"DIFAL_ALIQ_ICMS_INTER_PART", T::Valor},
    {"DIFAL_VALOR_FCP_UF_DEST", T::Valor},
    {"DIFAL_VALOR_ICMS_UF_DEST", T::Valor},
    {"DIFAL_VALOR_ICMS_UF_REMET", T::Valor},
    {"DEVOLUCAO_IPI", T::Valor},
    {"ID_LOTE", T::Nula},
    {"LOTECORRETO", T::Texto},
    {"EXCLUSAOPARALTERACAO", T::Nula},
    {"DESONERACAOICMS", T::Valor},
    {"CEST", T::Nula},
    {"PMC", T::Nula},
    {"LISTA", T::Nula},
    {"ORIGEM", T::Texto},
}};

std::vector<std::string> TextoTBAuxCadNota()
{
    return {ListaSelect(), "FROM AUXCADASTRANOTA", "WHERE CAIXA = :CAIXA"};
}

std::string TextoUPAuxCadNota(db::UpdateSql::Kind kind)
{
    using K = db::UpdateSql::Kind;
    switch (kind) {
    case K::Insert:
        return "INSERT INTO AUXCADASTRANOTA\n(" + Lista(false, [](const std::string& c) { return c; })
            + ")\nVALUES\n(" + Lista(false, [](const std::string& c) { return ":NEW_" + c; }) + ")";
    case K::Modify:
        return "UPDATE AUXCADASTRANOTA\nSET " + Lista(false, [](const std::string& c) { return c + " = :NEW_" + c; })
            + "\n" + std::string(kPelaChave);
    case K::Delete:
        return "DELETE FROM AUXCADASTRANOTA\n" + std::string(kPelaChave);
    case K::FetchRow: {
        std::string texto;
        for (const std::string& linha : TextoTBAuxCadNota())
            texto += linha + "\n";
        return texto + "AND ITEM = :ITEM";
    }
    }
    return {};
}

void ConfigurarItensPendentes(db::Query& TBAuxCadNota, db::UpdateSql& UPAuxCadNota, Gerador& gerador)
{
    TBAuxCadNota.setSqlLines(TextoTBAuxCadNota());
    TBAuxCadNota.paramByName("CAIXA").setInteger(kNumeroCaixa);
    using K = db::UpdateSql::Kind;
    for (K kind : {K::Insert, K::Modify, K::Delete, K::FetchRow})
        UPAuxCadNota.setSql(kind, TextoUPAuxCadNota(kind));
    TBAuxCadNota.setUpdateObject(&UPAuxCadNota);
    TBAuxCadNota.setBeforePost([&gerador](db::Query& q) { TBAuxCadNotaBeforePost(q, gerador); });
}
