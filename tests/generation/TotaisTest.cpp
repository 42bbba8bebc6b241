/*
 * Checks the totals of a note, summed by a query over the pending items of one CAIXA, against a
 * real test database. The suite shares one TestDatabase, so SetUp empties AUXCADASTRANOTA before
 * each test. Rows are written through that database, while the totals are read through a Conexao
 * of the test's own, which sees a row only once it is committed. Atualizavalores gets a query on
 * that connection and returns a TTotaisNota, compared as a whole and printed by PrintTo on a
 * mismatch.
 */
#include "generation/Totais.h"

#include "items/Constantes.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using testsupport::TestDatabase;

namespace {

// Amounts are given as text, not as double literals, so four decimals such as 100.0001 are
// compared exactly.
Currency C(const char* texto)
{
    return Currency::parse(texto);
}

// The connection as the main window sets it up: a read-only default read transaction beside the writing one.
struct Conexao
{
    // Declared first because both transactions are built on it; members are destroyed in reverse
    // order, so the transactions go before their connection.
    db::Connection connection;
    db::Transaction leitura {connection};
    db::Transaction gravacao {connection};

    // Both default transactions are in place before open(), so a query made on the connection
    // afterwards needs none of its own.
    explicit Conexao(const std::vector<std::string>& params)
    {
        connection.params() = params;
        connection.setLoginPrompt(false);
        leitura.setReadOnly(true);
        connection.setDefaultReadTransaction(&leitura);
        connection.setDefaultUpdateTransaction(&gravacao);
        connection.open();
    }
};

} // namespace

// gtest finds this by argument-dependent lookup, which does not search the unnamed namespace, so
// it has to stay outside it.
void PrintTo(const TTotaisNota& t, std::ostream* os)
{
    // The values are printed without names, so a failure is read by position: the order is that of
    // the initializers in CadaColunaEmSeuCampo. A field left out of this list would not show in
    // the message.
    const Currency TTotaisNota::*const kCampos[] = {&TTotaisNota::TotalProdutos, &TTotaisNota::TotalBCICMS,
        &TTotaisNota::TotalICMS, &TTotaisNota::TotalBCICMSST, &TTotaisNota::TotalICMSST, &TTotaisNota::TotalFCP,
        &TTotaisNota::TotalFCPST, &TTotaisNota::TotalFCPRet, &TTotaisNota::TotalIPI, &TTotaisNota::TotalDevolIPI,
        &TTotaisNota::TotalDesoneracao, &TTotaisNota::TotalSeguro, &TTotaisNota::TotalFrete,
        &TTotaisNota::TotalDespAces, &TTotaisNota::TotalBCPIS, &TTotaisNota::TotalValorPIS, &TTotaisNota::TotalBCCOFINS,
        &TTotaisNota::TotalValorCOFINS, &TTotaisNota::TotalFCPUFDest, &TTotaisNota::TotalICMSUFDest,
        &TTotaisNota::TotalFCPUFRemet, &TTotaisNota::TotalNota};
    *os << "{";
    // The first entry gets no space before it; comparing member pointers works because no field is
    // listed twice.
    for (const auto campo : kCampos)
        *os << (campo == kCampos[0] ? "" : " ") << (t.*campo).toString();
    *os << "}";
}

class Totais : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = new TestDatabase(); }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    void SetUp() override { s_db->execute("DELETE FROM AUXCADASTRANOTA"); }

    // One pending item: the listed columns, with their values as SQL literals.
    static void Item(int caixa, int item, const std::string& colunas = {}, const std::string& valores = {})
    {
        // Both lists must have the same number of entries. With "TOTAL" and "10.00" the text ends
        // up as (CAIXA, ITEM, TOTAL) VALUES (888888, 1, 10.00); with both empty, only the two keys
        // are written.
        s_db->execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM" + (colunas.empty() ? "" : ", " + colunas)
            + ") VALUES (" + std::to_string(caixa) + ", " + std::to_string(item)
            + (valores.empty() ? "" : ", " + valores) + ")");
    }

    static TestDatabase* s_db;
};

TestDatabase* Totais::s_db = nullptr;

TEST_F(Totais, TextoDaConsulta)
{
    // COALESCE sits inside SUM, so a null item counts as zero, but a CAIXA with no rows still
    // yields one row of nulls, which the reader of the result has to turn into zeros. The cast
    // keeps four decimals.
    const std::vector<std::string> esperado = {
        "SELECT CAST(SUM(COALESCE(TOTAL, 0.00)) AS NUMERIC(18,4)) AS TOTALPRODUTOS",
        ", CAST(SUM(COALESCE(DESCONTO, 0.00)) AS NUMERIC(18,4)) AS TOTALDESCONTOS",
        ", CAST(SUM(COALESCE(BC, 0.00)) AS NUMERIC(18,4)) AS TOTALBCICMS",
        ", CAST(SUM(COALESCE(ICMS, 0.00)) AS NUMERIC(18,4)) AS TOTALICMS",
        ", CAST(SUM(COALESCE(BC_ICMS_ST, 0.00)) AS NUMERIC(18,4)) AS TOTALBCST",
        ", CAST(SUM(COALESCE(VALOR_ICMS_ST, 0.00)) AS NUMERIC(18,4)) AS TOTALST",
        ", CAST(SUM(COALESCE(DESONERACAOICMS, 0.00)) AS NUMERIC(18,4)) AS TOTALDESONERACAO",
        ", CAST(SUM(COALESCE(SEGURO, 0.00)) AS NUMERIC(18,4)) AS TOTALSEGURO",
        ", CAST(SUM(COALESCE(FRETE, 0.00)) AS NUMERIC(18,4)) AS TOTALFRETE",
        ", CAST(SUM(COALESCE(OUTROS, 0.00)) AS NUMERIC(18,4)) AS TOTALOUTROS",
        ", CAST(SUM(COALESCE(BCIPI, 0.00)) AS NUMERIC(18,4)) AS TOTALBCIPI",
        ", CAST(SUM(COALESCE(VALORIPI, 0.00)) AS NUMERIC(18,4)) AS TOTALVALORIPI",
        ", CAST(SUM(COALESCE(DEVOLUCAO_IPI, 0.00)) AS NUMERIC(18,4)) AS TOTALDEVOLUCAOIPI",
        ", CAST(SUM(COALESCE(BCPIS, 0.00)) AS NUMERIC(18,4)) AS TOTALBCPIS",
        ", CAST(SUM(COALESCE(VALORPIS, 0.00)) AS NUMERIC(18,4)) AS TOTALVALORPIS",
        ", CAST(SUM(COALESCE(BCCOFINS, 0.00)) AS NUMERIC(18,4)) AS TOTALBCCOFINS",
        ", CAST(SUM(COALESCE(VALORCOFINS, 0.00)) AS NUMERIC(18,4)) AS TOTALVALORCOFINS",
        ", CAST(SUM(COALESCE(DIFAL_VALOR_FCP_UF_DEST, 0.00)) AS NUMERIC(18,4)) AS TOTALVALOR_FCP_UF_DEST_NOTA",
        ", CAST(SUM(COALESCE(DIFAL_VALOR_ICMS_UF_DEST, 0.00)) AS NUMERIC(18,4)) AS VALOR_ICMS_UF_DEST_NOTA",
        ", CAST(SUM(COALESCE(DIFAL_VALOR_ICMS_UF_REMET, 0.00)) AS NUMERIC(18,4)) AS VALOR_ICMS_UF_REMET_NOTA",
        ", CAST(SUM(COALESCE(VALOR_FCP, 0.00)) AS NUMERIC(18,4)) AS TOTALVALOR_FCP_NOTA",
        ", CAST(SUM(COALESCE(VALOR_FCP_ST, 0.00)) AS NUMERIC(18,4)) AS TOTALVALOR_FCP_ST_NOTA",
        ", CAST(SUM(COALESCE(VALOR_FCP_ST_RET, 0.00)) AS NUMERIC(18,4)) AS TOTALVALOR_FCP_ST_RETIDO_NOTA",
        "FROM AUXCADASTRANOTA",
        "WHERE CAIXA = :CAIXA",
    };
    EXPECT_EQ(TextoCalculaValores(), esperado);
}

// Every item column with a value of its own, so a column read into the wrong field shows.
TEST_F(Totais, CadaColunaEmSeuCampo)
{
    // DESCONTO and BCIPI get values too, though no expected field takes them: a 4 or a 9 in the
    // result would give away a wrong column.
    Item(kNumeroCaixa, 1,
        "TOTAL, DESCONTO, BC, ICMS, BC_ICMS_ST, VALOR_ICMS_ST, VALOR_FCP, VALOR_FCP_ST, VALOR_FCP_ST_RET, BCIPI, "
        "VALORIPI, DEVOLUCAO_IPI, DESONERACAOICMS, SEGURO, FRETE, OUTROS, BCPIS, VALORPIS, BCCOFINS, VALORCOFINS, "
        "DIFAL_VALOR_FCP_UF_DEST, DIFAL_VALOR_ICMS_UF_DEST, DIFAL_VALOR_ICMS_UF_REMET",
        "100.0001, 4, 90.02, 16.03, 11.04, 1.05, 0.06, 0.07, 0.08, 9, 0.09, 0.10, 0.11, 0.12, 0.13, 0.14, 50.15, "
        "0.16, 51.17, 0.18, 0.19, 0.20, 0.21");

    Conexao c(s_db->params());
    // Handed over without any SQL: Atualizavalores supplies the text and the CAIXA parameter.
    db::Query TBCalculaValores(c.connection);
    // TotalNota is 100.0001 + 1.05 + 0.07 + 0.12 + 0.13 + 0.14 + 0.09 + 0.10 = 101.7001. The 0.06
    // of FCP, the 0.08 of retained FCP and the 0.11 of DESONERACAOICMS stay out. Designated
    // initializers must follow the order in which the fields are declared.
    const TTotaisNota esperado {
        .TotalProdutos = C("100.0001"),
        .TotalBCICMS = C("90.02"),
        .TotalICMS = C("16.03"),
        .TotalBCICMSST = C("11.04"),
        .TotalICMSST = C("1.05"),
        .TotalFCP = C("0.06"),
        .TotalFCPST = C("0.07"),
        .TotalFCPRet = C("0.08"),
        .TotalIPI = C("0.09"),
        .TotalDevolIPI = C("0.10"),
        .TotalDesoneracao = C("0.11"),
        .TotalSeguro = C("0.12"),
        .TotalFrete = C("0.13"),
        .TotalDespAces = C("0.14"),
        .TotalBCPIS = C("50.15"),
        .TotalValorPIS = C("0.16"),
        .TotalBCCOFINS = C("51.17"),
        .TotalValorCOFINS = C("0.18"),
        .TotalFCPUFDest = C("0.19"),
        .TotalICMSUFDest = C("0.20"),
        .TotalFCPUFRemet = C("0.21"),
        // products, ICMS ST, FCP ST, insurance, freight, other expenses, IPI and returned IPI
        .TotalNota = C("101.7001"),
    };
    EXPECT_EQ(Atualizavalores(TBCalculaValores), esperado);
}

// Carries no item number, since the loop in SomasDoCaixa hands those out; colunas and valores are
// parallel lists, as Item takes them.
struct ItemCaso
{
    int caixa;
    const char* colunas;
    const char* valores;
};

// Fields not named in esperado keep their defaults, so a case lists just the totals it moves, and
// a stray value in another field still fails it.
struct CasoTotais
{
    const char* nome;
    std::vector<ItemCaso> itens;
    TTotaisNota esperado;
};

TEST_F(Totais, SomasDoCaixa)
{
    // In the last case the products give 0.0001 + 0.0003 = 0.0004, and the note 0.0004 + 0.0002 +
    // 0.0004 = 0.0010; rounding each part to cents would lose it all. The rows of 1 and 888889
    // check that CAIXA is matched exactly, even by a neighbouring number.
    const CasoTotais kCasos[] = {
        {"sem itens", {}, {}},
        {"dois itens, seguro no primeiro",
            {{kNumeroCaixa, "TOTAL, SEGURO", "10.00, 1.00"}, {kNumeroCaixa, "TOTAL", "5.50"}},
            {.TotalProdutos = C("15.50"), .TotalSeguro = C("1.00"), .TotalNota = C("16.50")}},
        {"ICMS ST nulo ao lado de 2,00",
            {{kNumeroCaixa, "VALOR_ICMS_ST", "NULL"}, {kNumeroCaixa, "VALOR_ICMS_ST", "2.00"}},
            {.TotalICMSST = C("2.00"), .TotalNota = C("2.00")}},
        {"todas as colunas nulas", {{kNumeroCaixa, "", ""}}, {}},
        {"desoneração não reduz o total", {{kNumeroCaixa, "TOTAL, DESONERACAOICMS", "10.00, 3.00"}},
            {.TotalProdutos = C("10.00"), .TotalDesoneracao = C("3.00"), .TotalNota = C("10.00")}},
        {"desconto não é usado", {{kNumeroCaixa, "TOTAL, DESCONTO", "96.00, 4.00"}},
            {.TotalProdutos = C("96.00"), .TotalNota = C("96.00")}},
        {"outros caixas ficam de fora",
            {{kNumeroCaixa, "TOTAL", "1.00"}, {1, "TOTAL, SEGURO", "50.00, 5.00"}, {888889, "TOTAL", "7.00"}},
            {.TotalProdutos = C("1.00"), .TotalNota = C("1.00")}},
        {"frações de quatro casas somam sem arredondar",
            {{kNumeroCaixa, "TOTAL, FRETE", "0.0001, 0.0002"}, {kNumeroCaixa, "TOTAL, OUTROS", "0.0003, 0.0004"}},
            {.TotalProdutos = C("0.0004"),
                .TotalFrete = C("0.0002"),
                .TotalDespAces = C("0.0004"),
                .TotalNota = C("0.0010")}},
    };

    // One connection and one query serve all the cases, so totals left over from the case before
    // would show up in the next.
    Conexao c(s_db->params());
    db::Query TBCalculaValores(c.connection);
    for (const auto& caso : kCasos) {
        SCOPED_TRACE(caso.nome);
        // SetUp runs once for the whole test, not for each case, so the table is emptied here
        // again.
        s_db->execute("DELETE FROM AUXCADASTRANOTA");
        int numero = 0;
        for (const auto& item : caso.itens)
            Item(item.caixa, ++numero, item.colunas, item.valores);
        EXPECT_EQ(Atualizavalores(TBCalculaValores), caso.esperado);
    }
}

// The query is still open from the first call when the second item goes in, so the second call
// sees it only by running the query again: 10.00 + 5.00 in products, plus 0.50 of freight, makes
// 15.50.
TEST_F(Totais, CadaChamadaExecutaAConsultaDeNovo)
{
    Conexao c(s_db->params());
    db::Query TBCalculaValores(c.connection);
    TBCalculaValores.setTransaction(&c.gravacao); // whatever the window left, totals read in the read transaction

    Item(kNumeroCaixa, 1, "TOTAL", "10.00");
    EXPECT_EQ(Atualizavalores(TBCalculaValores).TotalNota, C("10.00"));
    EXPECT_TRUE(TBCalculaValores.active());
    // Compared by address: the call has put the connection's read transaction in place of the
    // writing one set above.
    EXPECT_EQ(&TBCalculaValores.transaction(), &c.leitura);

    Item(kNumeroCaixa, 2, "TOTAL, FRETE", "5.00, 0.50");
    const TTotaisNota segunda = Atualizavalores(TBCalculaValores);
    EXPECT_EQ(segunda.TotalProdutos, C("15.00"));
    EXPECT_EQ(segunda.TotalNota, C("15.50"));
    // The number is written out instead of kNumeroCaixa, so a change to the constant fails here.
    EXPECT_EQ(TBCalculaValores.paramByName("CAIXA").value(), db::Value::integer(888888));

    s_db->execute("DELETE FROM AUXCADASTRANOTA");
    // With the rows gone the totals fall back to an empty struct; nothing of the 15.50 may remain.
    EXPECT_EQ(Atualizavalores(TBCalculaValores), TTotaisNota {});
}
