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
    // Its value is the run's (its inputs, the company's, or a fixed one), the same in every item of the run: it is
    // sent once per insert block, not once per item.
    bool daGeracao = false;
};

// The columns of AUXCADASTRANOTA in the order every statement of the pending items names them.
inline constexpr std::array<ColunaItem, 110> kColunasItem = {{
    {"CAIXA", TipoColuna::Inteiro, true},
    {"ITEM", TipoColuna::Inteiro},
    {"CODIGOPRODUTO", TipoColuna::Texto},
    {"PRODUTO", TipoColuna::Texto},
    {"QUANTIDADE", TipoColuna::Valor},
    {"FRACIONAMENTO", TipoColuna::Inteiro, true},
    {"SALDO", TipoColuna::DefinidaNoBanco},
    {"UNIDADE", TipoColuna::Texto},
    {"VALORUNITARIO", TipoColuna::Valor},
    {"SUBTOTAL", TipoColuna::Valor},
    {"DESCONTO", TipoColuna::Valor, true},
    {"TOTAL", TipoColuna::Valor},
    {"TRIBUTACAO", TipoColuna::Texto},
    {"ALIQUOTA", TipoColuna::Valor},
    {"BASECALCULO", TipoColuna::Valor, true},
    {"CST", TipoColuna::Texto},
    {"NCM", TipoColuna::Texto},
    {"ALTERARPRECO", TipoColuna::Texto, true},
    {"IDENTIFICADO", TipoColuna::Texto, true},
    {"CHECADO", TipoColuna::Nula},
    {"BC", TipoColuna::Valor},
    {"ICMS", TipoColuna::Valor},
    {"LOTE", TipoColuna::Nula},
    {"LOTE_FAB", TipoColuna::Nula},
    {"LOTE_VAL", TipoColuna::Nula},
    {"SEGURO", TipoColuna::Valor, true},
    {"FRETE", TipoColuna::Valor, true},
    {"OUTROS", TipoColuna::Valor, true},
    {"VALORREDUCAO", TipoColuna::Nula},
    {"PERCALIQSIMPLES", TipoColuna::Valor, true},
    {"VALALIQSIMPLES", TipoColuna::Valor, true},
    {"DESCITEMAPOSRATEIO", TipoColuna::Nula},
    {"BCPIS", TipoColuna::Valor, true},
    {"CSTPIS", TipoColuna::Texto, true},
    {"PORCPIS", TipoColuna::Valor, true},
    {"VALORPIS", TipoColuna::Valor, true},
    {"BCCOFINS", TipoColuna::Valor, true},
    {"CSTCOFINS", TipoColuna::Texto, true},
    {"PORCCOFINS", TipoColuna::Valor, true},
    {"VALORCOFINS", TipoColuna::Valor, true},
    {"CSTIPI", TipoColuna::Texto, true},
    {"BCIPI", TipoColuna::Valor, true},
    {"PORCIPI", TipoColuna::Valor, true},
    {"VALORIPI", TipoColuna::Valor, true},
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
    {"CONFIGURACAONOTA", TipoColuna::Inteiro, true},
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
    {"TEM_ST", TipoColuna::Texto, true},
    {"BC_ICMS_ST", TipoColuna::Valor, true},
    {"ALIQ_ICMS_ST", TipoColuna::Valor, true},
    {"VALOR_ICMS_ST", TipoColuna::Valor, true},
    {"ALIQ_FCP", TipoColuna::Valor, true},
    {"VALOR_FCP", TipoColuna::Valor, true},
    {"ALIQ_FCP_ST", TipoColuna::Valor, true},
    {"VALOR_FCP_ST", TipoColuna::Valor, true},
    {"FORMATONOVO", TipoColuna::Nula},
    {"BC_ICMS_ST_RET", TipoColuna::Valor, true},
    {"ALIQ_ICMS_ST_RET", TipoColuna::Valor, true},
    {"VALOR_ICMS_ST_RET", TipoColuna::Valor, true},
    {"VALORICMSSUBSTITUTO", TipoColuna::Valor, true},
    {"ALIQ_FCP_ST_RET", TipoColuna::Valor, true},
    {"VALOR_FCP_ST_RET", TipoColuna::Valor, true},
    {"DIFAL_BC_UF_DEST", TipoColuna::Valor, true},
    {"DIFAL_BC_FCP_UF_DEST", TipoColuna::Valor, true},
    {"DIFAL_ALIQ_FCP_UF_DEST", TipoColuna::Valor, true},
    {"DIFAL_ALIQ_ICMS_UF_DEST", TipoColuna::Valor, true},
    {"DIFAL_ALIQ_ICMS_INTER", TipoColuna::Valor, true},
    {"DIFAL_ALIQ_ICMS_INTER_PART", TipoColuna::Valor, true},
    {"DIFAL_VALOR_FCP_UF_DEST", TipoColuna::Valor, true},
    {"DIFAL_VALOR_ICMS_UF_DEST", TipoColuna::Valor, true},
    {"DIFAL_VALOR_ICMS_UF_REMET", TipoColuna::Valor, true},
    {"DEVOLUCAO_IPI", TipoColuna::Valor, true},
    {"ID_LOTE", TipoColuna::Nula},
    {"LOTECORRETO", TipoColuna::Texto, true},
    {"EXCLUSAOPARALTERACAO", TipoColuna::Nula},
    {"DESONERACAOICMS", TipoColuna::Valor, true},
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

// The columns whose value is the run's (daGeracao), in order.
std::vector<std::string> ColunasDaGeracao();

// Gives TBAuxCadNota its statement, bound to the program's cash register, UPAuxCadNota its four statements (the
// run's columns sent once per block), and the hook that completes every row before it is posted. Opening the query is
// left to the caller.
void ConfigurarItensPendentes(db::Query& TBAuxCadNota, db::UpdateSql& UPAuxCadNota, Gerador& gerador);
