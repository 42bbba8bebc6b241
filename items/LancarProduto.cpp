// Item construction: one product becomes one pending item with its tax codes.
#include "items/LancarProduto.h"

#include "items/Constantes.h"
#include "items/ItensPendentes.h"
#include "platform/db/Query.h"
#include "platform/money/Currency.h"

#include <array>
#include <stdexcept>
#include <string_view>

namespace {

// BC × ALIQUOTA / 100 as one exact quotient, rounded once to four places: rounding the product first would
// round twice (a rate of 18.25 on a base with four decimals gives six).
Currency IcmsDestacado(Currency bc, Currency aliquota)
{
    constexpr Int128 kEscala = static_cast<Int128>(Currency::kOne) * 100; // units of the product, and percent
    return Currency::fromUnits(divideRoundingToEven(static_cast<Int128>(bc.units()) * aliquota.units(), kEscala));
}

// Amounts of the other taxes, always 0 on the program's items.
constexpr CamposDoItem::Name kSemValor[]
    = {"PORCIPI", "BCIPI", "VALORIPI", "BCPIS", "PORCPIS", "VALORPIS", "BCCOFINS", "PORCCOFINS", "VALORCOFINS",
        "DESONERACAOICMS", "BC_ICMS_ST", "VALOR_ICMS_ST", "BC_ICMS_ST_RET", "VALOR_ICMS_ST_RET", "ALIQ_FCP_ST",
        "VALOR_FCP_ST", "ALIQ_FCP_ST_RET", "VALOR_FCP_ST_RET", "DIFAL_BC_UF_DEST", "DIFAL_BC_FCP_UF_DEST",
        "DIFAL_ALIQ_FCP_UF_DEST", "DIFAL_ALIQ_ICMS_UF_DEST", "DIFAL_ALIQ_ICMS_INTER", "DIFAL_ALIQ_ICMS_INTER_PART",
        "DIFAL_VALOR_FCP_UF_DEST", "DIFAL_VALOR_ICMS_UF_DEST", "DIFAL_VALOR_ICMS_UF_REMET", "DEVOLUCAO_IPI"};

} // namespace

std::vector<std::string> TextoTBProdutos()
{
    return {
        "SELECT CODIGO,",
        "TRIM(PRODUTO || ' ' || COALESCE(APRESENTACAO, '')) AS PRODUTO,",
        "COALESCE(PRECOCUSTO, CAST(PRECOVENDA * 0.6 AS NUMERIC(15,2))) AS VALOR,",
        "COALESCE(UNIDADE, 'UN') AS UNIDADE,",
        "COALESCE(NCM, '30045090') AS NCM,",
        "COALESCE(CEST, IIF(TRIBUTACAO = 'Substituição Tributária', '1300100', '')) AS CEST,",
        "ORIGEMPRODUTO,",
        "TRIBUTACAO,",
        "ALIQUOTA,",
        "ESTOQUEATUAL",
        "FROM PRODUTOS",
        "WHERE COALESCE(ESTOQUEATUAL, 0.000) > 0.000",
        "AND COALESCE(PRECOCUSTO, CAST(PRECOVENDA * 0.6 AS NUMERIC(15,2))) >= 0.01",
    };
}

void LancarProduto(db::Query& TBProdutos, db::Query& TBAuxCadNota, const EntradasItem& e)
{
    // Fields found once per query layout, not by name for every item.
    const CamposDoProduto produto(TBProdutos);
    const Currency zero;

    TBAuxCadNota.append(); // a closed query stops here, with the layer's own message
    const CamposDoItem item(TBAuxCadNota);

    const Currency valor = produto["VALOR"].asCurrency();
    const Currency estoque = produto["ESTOQUEATUAL"].asCurrency();
    const Currency total = valor * estoque;
    const std::string tributacao = produto["TRIBUTACAO"].asString();
    item["CAIXA"].setInteger(kNumeroCaixa);
    item["CODIGOPRODUTO"].setString(produto["CODIGO"].asString());
    item["PRODUTO"].setString(produto["PRODUTO"].asString());
    item["QUANTIDADE"].setCurrency(estoque);
    item["FRACIONAMENTO"].setInteger(1);
    item["VALORUNITARIO"].setCurrency(valor);
    item["SUBTOTAL"].setCurrency(total);
    item["DESCONTO"].setCurrency(zero);
    item["TOTAL"].setCurrency(total);
    item["UNIDADE"].setString(produto["UNIDADE"].asString());
    item["ORIGEM"].setString(produto["ORIGEMPRODUTO"].asString());
    item["TRIBUTACAO"].setString(tributacao);
    item["ALIQUOTA"].setCurrency(produto["ALIQUOTA"].asCurrency());
    item["BASECALCULO"].setCurrency(zero);
    item["NCM"].setString(produto["NCM"].asString());

    const bool simples = RegimeSimples(e.regime);
    const std::string cst = ClassificarCst(e.regime, e.perfil, tributacao);
    item["CST"].setString(cst);
    if (TributacaoComBaseDeCalculo(tributacao)) {
        // No reduction is applied to a reduced base: the full total is the base, as for a full one. The
        // simplified regime never highlights ICMS on the item.
        if (e.destacarIcms && !simples) {
            const Currency aliquota = produto["ALIQUOTA"].asCurrency();
            item["BC"].setCurrency(total);
            item["ICMS"].setCurrency(IcmsDestacado(total, aliquota));
            item["ALIQUOTA"].setCurrency(aliquota);
        } else {
            item["BC"].setCurrency(zero);
            item["ICMS"].setCurrency(zero);
            item["ALIQUOTA"].setCurrency(zero);
        }
        item["BASECALCULO"].setCurrency(zero);
        item["ALIQ_FCP"].setCurrency(zero);
        item["VALOR_FCP"].setCurrency(zero);
    } else {
        item["BC"].setCurrency(zero);
        item["ICMS"].setCurrency(zero);
        item["ALIQUOTA"].setCurrency(zero);
        item["BASECALCULO"].setCurrency(zero);
    }

    item["NCM"].setString(produto["NCM"].asString());
    item["ALTERARPRECO"].setString("N");
    item["IDENTIFICADO"].setString("SIM");
    item["SEGURO"].setCurrency(zero);
    item["FRETE"].setCurrency(zero);
    item["OUTROS"].setCurrency(zero);
    item["CONFIGURACAONOTA"].setInteger(e.tipoNota);
    item["TEM_ST"].setString("N");

    // CSOSN 102 is taxed by the simplified regime as a whole: the item carries no ICMS of its own and is labelled
    // exempt on the note.
    if (simples && cst == "102") {
        item["TRIBUTACAO"].setString("Isenta");
        item["ALIQUOTA"].setCurrency(zero);
        item["BASECALCULO"].setCurrency(zero);
        item["BC"].setCurrency(zero);
        item["ICMS"].setCurrency(zero);
    }

    // The other taxes get fixed codes and no amounts: IPI 53 (exit not taxed), PIS and COFINS 49 (other exit
    // operations).
    item["CSTIPI"].setString("53");
    item["CSTPIS"].setString("49");
    item["CSTCOFINS"].setString("49");
    for (CamposDoItem::Name coluna : kSemValor)
        item[coluna].setCurrency(zero);

    TBAuxCadNota.post();
}
