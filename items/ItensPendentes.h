#pragma once
// The pending-item table: its columns, its statements and the query's wiring.

#include "platform/db/Fields.h"
#include "platform/db/UpdateSql.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

class Gerador;

// How the program assigns a pending-item column.
enum class TipoColuna {
    Inteiro,
    Texto,
    Valor, // four-decimal amount, quantity or percentage
    Nula, // never assigned: inserted as NULL
    DefinidaNoBanco // never assigned and left out of insert and modify: the table's default applies
};

struct ColunaItem
{
    std::string_view nome;
    TipoColuna tipo;
};

// The columns of AUXCADASTRANOTA in the order every statement of the pending items names them.
inline constexpr std::array<ColunaItem, 110> kColunasItem = {{
    {"CAIXA", TipoColuna::Inteiro},
    {"ITEM", TipoColuna::Inteiro},
    {"CODIGOPRODUTO", TipoColuna::Texto},
    {"PRODUTO", TipoColuna::Texto},
    {"QUANTIDADE", TipoColuna::Valor},
    {"FRACIONAMENTO", TipoColuna::Inteiro},
    {"SALDO", TipoColuna::DefinidaNoBanco},
    {"UNIDADE", TipoColuna::Texto},
    {"VALORUNITARIO", TipoColuna::Valor},
    {"SUBTOTAL", TipoColuna::Valor},
    {"DESCONTO", TipoColuna::Valor},
    {"TOTAL", TipoColuna::Valor},
    {"TRIBUTACAO", TipoColuna::Texto},
    {"ALIQUOTA", TipoColuna::Valor},
    {"BASECALCULO", TipoColuna::Valor},
    {"CST", TipoColuna::Texto},
    {"NCM", TipoColuna::Texto},
    {"ALTERARPRECO", TipoColuna::Texto},
    {"IDENTIFICADO", TipoColuna::Texto},
    {"CHECADO", TipoColuna::Nula},
    {"BC", TipoColuna::Valor},
    {"ICMS", TipoColuna::Valor},
    {"LOTE", TipoColuna::Nula},
    {"LOTE_FAB", TipoColuna::Nula},
    {"LOTE_VAL", TipoColuna::Nula},
    {"SEGURO", TipoColuna::Valor},
    {"FRETE", TipoColuna::Valor},
    {"OUTROS", TipoColuna::Valor},
    {"VALORREDUCAO", TipoColuna::Nula},
    {"PERCALIQSIMPLES", TipoColuna::Valor},
    {"VALALIQSIMPLES", TipoColuna::Valor},
    {"DESCITEMAPOSRATEIO", TipoColuna::Nula},
    {"BCPIS", TipoColuna::Valor},
    {"CSTPIS", TipoColuna::Texto},
    {"PORCPIS", TipoColuna::Valor},
    {"VALORPIS", TipoColuna::Valor},
    {"BCCOFINS", TipoColuna::Valor},
    {"CSTCOFINS", TipoColuna::Texto},
    {"PORCCOFINS", TipoColuna::Valor},
    {"VALORCOFINS", TipoColuna::Valor},
    {"CSTIPI", TipoColuna::Texto},
    {"BCIPI", TipoColuna::Valor},
    {"PORCIPI", TipoColuna::Valor},
    {"VALORIPI", TipoColuna::Valor},
    {"LUCRO", TipoColuna::Nula},
    {"PRCUSTO", TipoColuna::Valor},
    {"PRECOVENDA", TipoColuna::Nula},
    {"DESCPROMVISTA", TipoColuna::Nula},
    {"PRECOPROMVISTA", TipoColuna::Nula},
    {"DESCPROMPRAZO", TipoColuna::Nula},
    {"PRECOPROMPRAZO", TipoColuna::Nula},
    {"REGISTROMS", TipoColuna::Nula},
    {"CLASSETERAPEUTICA", TipoColuna::Nula},
    {"UNIDADESNGPC", TipoColuna::Nula},
    {"LANCARNOSNGPC", TipoColuna::Nula},
    {"CONFIGURACAONOTA", TipoColuna::Inteiro},
    {"COMPCUSTOPRODUTO", TipoColuna::Nula},
    {"COMPCUSTOST", TipoColuna::Nula},
    {"COMPCUSTOIPI", TipoColuna::Nula},
    {"COMPCUSTOSEGURO", TipoColuna::Nula},
    {"COMPCUSTOFRETE", TipoColuna::Nula},
    {"COMPCUSTOOUTROS", TipoColuna::Nula},
    {"TIPOPROMOCAO", TipoColuna::Nula},
    {"PROMQTDMINIMAVISTA", TipoColuna::Nula},
    {"PROMQTDMINIMAPRAZO", TipoColuna::Nula},
    {"PROMPAGUEVISTA", TipoColuna::Nula},
    {"PROMLEVEVISTA", TipoColuna::Nula},
    {"PROMPAGUEPRAZO", TipoColuna::Nula},
    {"PROMLEVEPRAZO", TipoColuna::Nula},
    {"PROMKITQTDVISTA", TipoColuna::Nula},
    {"PROMKITQTDPRAZO", TipoColuna::Nula},
    {"PROMKITVALORVISTA", TipoColuna::Nula},
    {"PROMKITVALORPRAZO", TipoColuna::Nula},
    {"INICIOPROM", TipoColuna::Nula},
    {"FINALPROM", TipoColuna::Nula},
    {"SECAO", TipoColuna::Nula},
    {"SUBSECAO", TipoColuna::Nula},
    {"TEM_ST", TipoColuna::Texto},
    {"BC_ICMS_ST", TipoColuna::Valor},
    {"ALIQ_ICMS_ST", TipoColuna::Valor},
    {"VALOR_ICMS_ST", TipoColuna::Valor},
    {"ALIQ_FCP", TipoColuna::Valor},
    {"VALOR_FCP", TipoColuna::Valor},
    {"ALIQ_FCP_ST", TipoColuna::Valor},
    {"VALOR_FCP_ST", TipoColuna::Valor},
    {"FORMATONOVO", TipoColuna::Nula},
    {"BC_ICMS_ST_RET", TipoColuna::Valor},
    {"ALIQ_ICMS_ST_RET", TipoColuna::Valor},
    {"VALOR_ICMS_ST_RET", TipoColuna::Valor},
    {"VALORICMSSUBSTITUTO", TipoColuna::Valor},
    {"ALIQ_FCP_ST_RET", TipoColuna::Valor},
    {"VALOR_FCP_ST_RET", TipoColuna::Valor},
    {"DIFAL_BC_UF_DEST", TipoColuna::Valor},
    {"DIFAL_BC_FCP_UF_DEST", TipoColuna::Valor},
    {"DIFAL_ALIQ_FCP_UF_DEST", TipoColuna::Valor},
    {"DIFAL_ALIQ_ICMS_UF_DEST", TipoColuna::Valor},
    {"DIFAL_ALIQ_ICMS_INTER", TipoColuna::Valor},
    {"DIFAL_ALIQ_ICMS_INTER_PART", TipoColuna::Valor},
    {"DIFAL_VALOR_FCP_UF_DEST", TipoColuna::Valor},
    {"DIFAL_VALOR_ICMS_UF_DEST", TipoColuna::Valor},
    {"DIFAL_VALOR_ICMS_UF_REMET", TipoColuna::Valor},
    {"DEVOLUCAO_IPI", TipoColuna::Valor},
    {"ID_LOTE", TipoColuna::Nula},
    {"LOTECORRETO", TipoColuna::Texto},
    {"EXCLUSAOPARALTERACAO", TipoColuna::Nula},
    {"DESONERACAOICMS", TipoColuna::Valor},
    {"CEST", TipoColuna::Nula},
    {"PMC", TipoColuna::Nula},
    {"LISTA", TipoColuna::Nula},
    {"ORIGEM", TipoColuna::Texto},
}};

// The names of kColunasItem, in order.
inline constexpr auto kNomesDasColunasDoItem = [] {
    std::array<std::string_view, kColunasItem.size()> nomes {};
    for (std::size_t i = 0; i < nomes.size(); ++i)
        nomes[i] = kColunasItem[i].nome;
    return nomes;
}();

// The pending-item columns of a query over AUXCADASTRANOTA, found once per layout; a name that is not a column does
// not compile.
using CamposDoItem = db::Fields<kNomesDasColunasDoItem>;

// The select of TBAuxCadNota, as lines: the pending items of the cash register given in :CAIXA.
std::vector<std::string> TextoTBAuxCadNota();

// The statement of UPAuxCadNota for one kind: insert and modify name every column but SALDO through NEW_
// parameters; delete and fetch-row find the row by its key.
std::string TextoUPAuxCadNota(db::UpdateSql::Kind kind);

// Gives TBAuxCadNota its statement, bound to the program's cash register, UPAuxCadNota its four statements, and
// the hook that completes every row before it is posted. Opening the query is left to the caller.
void ConfigurarItensPendentes(db::Query& TBAuxCadNota, db::UpdateSql& UPAuxCadNota, Gerador& gerador);
