#pragma once
// Item normalisation: the last filling and the tax-value filter before an item is stored.

#include "platform/money/Currency.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace db {
class Query;
}
class Gerador;

// An NF-e tag, the situation codes (CST or CSOSN) under which the layout lets a value stand in it, and the
// pending-item column that carries the value. The code list starts and ends with a hyphen, so that a code can
// be looked up as "-code-" without matching a part of a longer one.
struct RegraTag
{
    std::string_view tag;
    std::string_view codigos;
    std::string_view coluna;
};

namespace regras {
// Each list names the NF-e ICMS groups (ICMS00..ICMS90, ICMSST, ICMSSN101..ICMSSN900) whose layout has the tag.
// ICMSSN900 has no FCP of its own, only FCP-ST, hence the FCP lists without "900".
inline constexpr std::string_view kIcms = "-00-10-20-51-70-90-900-";
inline constexpr std::string_view kReducao = "-20-51-70-90-900-";
inline constexpr std::string_view kIcmsSt = "-10-30-70-90-201-202-203-900-";
inline constexpr std::string_view kStRetido = "-41-60-90-500-900-";
inline constexpr std::string_view kStRetidoConsumidor = "-60-500-";
inline constexpr std::string_view kFcp = "-00-10-20-51-70-90-";
inline constexpr std::string_view kCreditoSimples = "-101-201-900-";
}

// In the order the hook applies them.
inline constexpr std::array<RegraTag, 19> kRegrasTag = {{
    {"vBC", regras::kIcms, "BC"},
    {"pRedBC", regras::kReducao, "BASECALCULO"},
    {"pICMS", regras::kIcms, "ALIQUOTA"},
    {"vICMS", regras::kIcms, "ICMS"},
    {"vBCST", regras::kIcmsSt, "BC_ICMS_ST"},
    {"pICMSST", regras::kIcmsSt, "ALIQ_ICMS_ST"},
    {"vICMSST", regras::kIcmsSt, "VALOR_ICMS_ST"},
    {"vBCSTRet", regras::kStRetido, "BC_ICMS_ST_RET"},
    {"pST", regras::kStRetidoConsumidor, "ALIQ_ICMS_ST_RET"},
    {"vICMSSTRet", regras::kStRetido, "VALOR_ICMS_ST_RET"},
    {"vICMSSubstituto", regras::kStRetidoConsumidor, "VALORICMSSUBSTITUTO"},
    {"pFCP", regras::kFcp, "ALIQ_FCP"},
    {"vFCP", regras::kFcp, "VALOR_FCP"},
    {"pFCPST", regras::kIcmsSt, "ALIQ_FCP_ST"},
    {"vFCPST", regras::kIcmsSt, "VALOR_FCP_ST"},
    {"pFCPSTRet", regras::kStRetidoConsumidor, "ALIQ_FCP_ST_RET"},
    {"vFCPSTRet", regras::kStRetidoConsumidor, "VALOR_FCP_ST_RET"},
    {"pCredSN", regras::kCreditoSimples, "PERCALIQSIMPLES"},
    {"vCredICMSSN", regras::kCreditoSimples, "VALALIQSIMPLES"},
}};

// Amount columns that no tag rule guards; the hook only turns their NULL into 0, so that the note totals and
// the registration procedure never meet a NULL.
inline constexpr std::array<std::string_view, 11> kColunasRepassadas = {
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

// valor when the rule of tag (compared exactly, case included) lists cst, else 0. A tag without a rule and an
// empty cst always give 0.
Currency ValidaValorTagNFE(std::string_view tag, std::string_view cst, Currency valor);

// Completes a pending item just before it is stored: its item number when it is new and has none, the fixed
// flags and defaults, the cost price in cents, and only the tax values its CST allows.
void TBAuxCadNotaBeforePost(db::Query& TBAuxCadNota, Gerador& gerador);

// The same, with the item number from `numerar` (a preview numbers its items without the database's generator).
void TBAuxCadNotaBeforePost(db::Query& TBAuxCadNota, const std::function<std::int32_t()>& numerar);
