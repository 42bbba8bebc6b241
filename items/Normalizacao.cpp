// Item normalisation: the last filling and the tax-value filter before an item is stored.
#include "items/Normalizacao.h"

#include "items/Constantes.h"
#include "items/Gerador.h"
#include "items/ItensPendentes.h"
#include "platform/db/Query.h"

#include <string>

namespace {

// The columns the tag rules guard and the pass-through ones, as positions in the pending-item table.
constexpr auto kPosicoesDasRegras = [] {
    std::array<std::size_t, kRegrasTag.size()> p {};
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = CamposDoItem::positionOf(kRegrasTag[i].coluna);
    return p;
}();
constexpr auto kPosicoesRepassadas = [] {
    std::array<std::size_t, kColunasRepassadas.size()> p {};
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = CamposDoItem::positionOf(kColunasRepassadas[i]);
    return p;
}();

} // namespace

Currency ValidaValorTagNFE(std::string_view tag, std::string_view cst, Currency valor)
{
    std::string_view codigos;
    for (const RegraTag& r : kRegrasTag)
        if (r.tag == tag) {
            codigos = r.codigos;
            break;
        }
    // The hyphens force a whole-code match: "10" becomes "-10-", found in "-00-10-20-", while "0"
    // becomes "-0-" and is not. An empty cst gives "--", which no list contains, and an unknown
    // tag leaves codigos empty, so both end in 0.
    std::string sonda = "-";
    sonda += cst;
    sonda += '-';
    return codigos.find(sonda) != std::string_view::npos ? valor : Currency();
}

void TBAuxCadNotaBeforePost(db::Query& TBAuxCadNota, Gerador& gerador)
{
    TBAuxCadNotaBeforePost(TBAuxCadNota, [&gerador] { return gerador.AutoIncremento(kGeradorItens); });
}

void TBAuxCadNotaBeforePost(db::Query& TBAuxCadNota, const std::function<std::int32_t()>& numerar)
{
    const CamposDoItem item(TBAuxCadNota);
    auto campo = [&](std::size_t posicao) { return TBAuxCadNota.field(item.column(posicao)); };

    // Only a new row without a number draws one: a row posted again after a failure keeps what it drew.
    if (TBAuxCadNota.state() == db::Query::State::Insert) {
        db::Field numero = item["ITEM"];
        if (numero.asString().empty())
            numero.setInteger(numerar());
    }

    item["LOTECORRETO"].setString("Y");

    db::Field origem = item["ORIGEM"];
    if (origem.asString().empty())
        origem.setString("0"); // national goods

    db::Field custo = item["PRCUSTO"];
    custo.setCurrency(custo.asCurrency().roundedToCents());

    const std::string cst = item["CST"].asString();
    for (std::size_t i = 0; i < kRegrasTag.size(); ++i) {
        db::Field f = campo(kPosicoesDasRegras[i]);
        f.setCurrency(ValidaValorTagNFE(kRegrasTag[i].tag, cst, f.asCurrency()));
    }

    for (std::size_t posicao : kPosicoesRepassadas) {
        db::Field f = campo(posicao);
        f.setCurrency(f.asCurrency());
    }
}
