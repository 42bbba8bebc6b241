#include "items/Normalizacao.h"

#include "items/Constantes.h"
#include "items/Gerador.h"
#include "platform/db/Query.h"

#include <string>

namespace {

// Each list names the NF-e ICMS groups (ICMS00..ICMS90, ICMSST, ICMSSN101..ICMSSN900) whose layout has the tag.
// ICMSSN900 has no FCP of its own, only FCP-ST, hence the FCP lists without "900".
constexpr std::string_view kIcms = "-00-10-20-51-70-90-900-";
constexpr std::string_view kReducao = "-20-51-70-90-900-";
constexpr std::string_view kIcmsSt = "-10-30-70-90-201-202-203-900-";
constexpr std::string_view kStRetido = "-41-60-90-500-900-";
constexpr std::string_view kStRetidoConsumidor = "-60-500-";
constexpr std::string_view kFcp = "-00-10-20-51-70-90-";
constexpr std::string_view kCreditoSimples = "-101-201-900-";

} // namespace

const std::array<RegraTag, 19> kRegrasTag = {{
    {"vBC", kIcms, "BC"},
    {"pRedBC", kReducao, "BASECALCULO"},
    {"pICMS", kIcms, "ALIQUOTA"},
    {"vICMS", kIcms, "ICMS"},
    {"vBCST", kIcmsSt, "BC_ICMS_ST"},
    {"pICMSST", kIcmsSt, "ALIQ_ICMS_ST"},
    {"vICMSST", kIcmsSt, "VALOR_ICMS_ST"},
    {"vBCSTRet", kStRetido, "BC_ICMS_ST_RET"},
    {"pST", kStRetidoConsumidor, "ALIQ_ICMS_ST_RET"},
    {"vICMSSTRet", kStRetido, "VALOR_ICMS_ST_RET"},
    {"vICMSSubstituto", kStRetidoConsumidor, "VALORICMSSUBSTITUTO"},
    {"pFCP", kFcp, "ALIQ_FCP"},
    {"vFCP", kFcp, "VALOR_FCP"},
    {"pFCPST", kIcmsSt, "ALIQ_FCP_ST"},
    {"vFCPST", kIcmsSt, "VALOR_FCP_ST"},
    {"pFCPSTRet", kStRetidoConsumidor, "ALIQ_FCP_ST_RET"},
    {"vFCPSTRet", kStRetidoConsumidor, "VALOR_FCP_ST_RET"},
    {"pCredSN", kCreditoSimples, "PERCALIQSIMPLES"},
    {"vCredICMSSN", kCreditoSimples, "VALALIQSIMPLES"},
}};

const std::array<std::string_view, 11> kColunasRepassadas = {
    "DIFAL_BC_UF_DEST",
    "DIFAL_BC_FCP_UF_DEST",
    "DIFAL_ALIQ_FCP_UF_DEST",
    "DIFAL_ALIQ_ICMS_UF_DEST",
    "DIFAL_ALIQ_ICMS_INTER",
    "DIFAL_ALIQ_ICMS_INTER_PART",
    "DIFAL_VALOR_FCP_UF_DEST",
    "DIFAL_VALOR_ICMS_UF_DEST",
    "DIFAL_VALOR_ICMS_UF_REMET",
    "DEVOLUCAO_IPI",
    "DESONERACAOICMS",
};

Currency ValidaValorTagNFE(std::string_view tag, std::string_view cst, Currency valor)
{
    std::string_view codigos;
    for (const RegraTag& r : kRegrasTag)
        if (r.tag == tag) {
            codigos = r.codigos;
            break;
        }
    std::string sonda = "-";
    sonda += cst;
    sonda += '-';
    return codigos.find(sonda) != std::string_view::npos ? valor : Currency();
}

void TBAuxCadNotaBeforePost(db::Query& TBAuxCadNota, Gerador& gerador)
{
    // Only a new row without a number draws one: a row posted again after a failure keeps what it drew.
    if (TBAuxCadNota.state() == db::Query::State::Insert) {
        db::Field item = TBAuxCadNota.fieldByName("ITEM");
        if (item.asString().empty())
            item.setInteger(gerador.AutoIncremento(kGeradorItens));
    }

    TBAuxCadNota.fieldByName("LOTECORRETO").setString("Y");

    db::Field origem = TBAuxCadNota.fieldByName("ORIGEM");
    if (origem.asString().empty())
        origem.setString("0"); // national goods

    db::Field custo = TBAuxCadNota.fieldByName("PRCUSTO");
    custo.setCurrency(custo.asCurrency().roundedToCents());

    const std::string cst = TBAuxCadNota.fieldByName("CST").asString();
    for (const RegraTag& r : kRegrasTag) {
        db::Field f = TBAuxCadNota.fieldByName(r.coluna);
        f.setCurrency(ValidaValorTagNFE(r.tag, cst, f.asCurrency()));
    }

    for (std::string_view coluna : kColunasRepassadas) {
        db::Field f = TBAuxCadNota.fieldByName(coluna);
        f.setCurrency(f.asCurrency());
    }
}
