// The note's totals over the pending items of the program's cash register.
#include "generation/Totais.h"

#include "items/Constantes.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace {

struct ColunaTotal
{
    const char* alias;
    const char* coluna;
    Currency TTotaisNota::*campo; // nullptr: summed by the statement, never read
};

// Statement order. The discount and IPI-base sums are selected but unused: the note carries no discount and the
// IPI base goes to the procedure as zero.
constexpr ColunaTotal kColunas[] = {
    {"TOTALPRODUTOS", "TOTAL", &TTotaisNota::TotalProdutos},
    {"TOTALDESCONTOS", "DESCONTO", nullptr},
    {"TOTALBCICMS", "BC", &TTotaisNota::TotalBCICMS},
    {"TOTALICMS", "ICMS", &TTotaisNota::TotalICMS},
    {"TOTALBCST", "BC_ICMS_ST", &TTotaisNota::TotalBCICMSST},
    {"TOTALST", "VALOR_ICMS_ST", &TTotaisNota::TotalICMSST},
    {"TOTALDESONERACAO", "DESONERACAOICMS", &TTotaisNota::TotalDesoneracao},
    {"TOTALSEGURO", "SEGURO", &TTotaisNota::TotalSeguro},
    {"TOTALFRETE", "FRETE", &TTotaisNota::TotalFrete},
    {"TOTALOUTROS", "OUTROS", &TTotaisNota::TotalDespAces},
    {"TOTALBCIPI", "BCIPI", nullptr},
    {"TOTALVALORIPI", "VALORIPI", &TTotaisNota::TotalIPI},
    {"TOTALDEVOLUCAOIPI", "DEVOLUCAO_IPI", &TTotaisNota::TotalDevolIPI},
    {"TOTALBCPIS", "BCPIS", &TTotaisNota::TotalBCPIS},
    {"TOTALVALORPIS", "VALORPIS", &TTotaisNota::TotalValorPIS},
    {"TOTALBCCOFINS", "BCCOFINS", &TTotaisNota::TotalBCCOFINS},
    {"TOTALVALORCOFINS", "VALORCOFINS", &TTotaisNota::TotalValorCOFINS},
    {"TOTALVALOR_FCP_UF_DEST_NOTA", "DIFAL_VALOR_FCP_UF_DEST", &TTotaisNota::TotalFCPUFDest},
    {"VALOR_ICMS_UF_DEST_NOTA", "DIFAL_VALOR_ICMS_UF_DEST", &TTotaisNota::TotalICMSUFDest},
    // The sender state's ICMS share, although the record calls it FCP.
    {"VALOR_ICMS_UF_REMET_NOTA", "DIFAL_VALOR_ICMS_UF_REMET", &TTotaisNota::TotalFCPUFRemet},
    {"TOTALVALOR_FCP_NOTA", "VALOR_FCP", &TTotaisNota::TotalFCP},
    {"TOTALVALOR_FCP_ST_NOTA", "VALOR_FCP_ST", &TTotaisNota::TotalFCPST},
    {"TOTALVALOR_FCP_ST_RETIDO_NOTA", "VALOR_FCP_ST_RET", &TTotaisNota::TotalFCPRet},
};

} // namespace

std::vector<std::string> TextoCalculaValores()
{
    std::vector<std::string> linhas;
    for (const auto& c : kColunas) {
        // A null item column counts as zero, so one empty column cannot make the whole sum null. The sum goes back
        // to the 64-bit type older servers return: Firebird 4 and newer widen a NUMERIC sum to 128 bits, which no
        // client of before them can read.
        std::string soma = std::string("CAST(SUM(COALESCE(") + c.coluna + ", 0.00)) AS NUMERIC(18,4)) AS " + c.alias;
        linhas.push_back(linhas.empty() ? "SELECT " + soma : ", " + soma);
    }
    linhas.push_back("FROM AUXCADASTRANOTA");
    linhas.push_back("WHERE CAIXA = :CAIXA");
    return linhas;
}

TTotaisNota Atualizavalores(db::Query& TBCalculaValores)
{
    // Changing the text or the transaction unprepares the query: done once, so later calls only run it again.
    db::Transaction* leitura = TBCalculaValores.connection().defaultReadTransaction();
    if (leitura && &TBCalculaValores.transaction() != leitura)
        TBCalculaValores.setTransaction(nullptr);
    std::vector<std::string> texto = TextoCalculaValores();
    if (TBCalculaValores.sqlLines() != texto)
        TBCalculaValores.setSqlLines(std::move(texto));

    // Closed first so the figures always come from a new execution, never from the row of the last call.
    TBCalculaValores.close();
    TBCalculaValores.paramByName("CAIXA").setInteger(kNumeroCaixa);
    TBCalculaValores.open();

    return MontarTotais(
        [&](std::string_view alias, std::string_view) { return TBCalculaValores.fieldByName(alias).asCurrency(); });
}

TTotaisNota MontarTotais(const std::function<Currency(std::string_view alias, std::string_view coluna)>& soma)
{
    TTotaisNota totais;
    for (const auto& c : kColunas)
        if (c.campo)
            totais.*c.campo = soma(c.alias, c.coluna);

    // The goods plus what is charged on top of them. Nothing is subtracted: neither the discount sum nor the
    // exempted ICMS lowers the note's total. Exact fixed-point sums; an overflow throws.
    totais.TotalNota = totais.TotalProdutos + totais.TotalICMSST + totais.TotalFCPST + totais.TotalSeguro
        + totais.TotalFrete + totais.TotalDespAces + totais.TotalIPI + totais.TotalDevolIPI;
    return totais;
}
