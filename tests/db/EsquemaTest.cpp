/*
 * Checks the database schema and the demo data through plain SQL, each test on a TestDatabase of
 * its own. Two tests share one scripted procedure call: one queues two pending items first and
 * expects a single note holding both, the other queues none and expects an error and no note. The
 * last loads the demo script and compares a generator with the highest product code.
 */
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using testsupport::TestDatabase;

namespace {

// The registration procedure called straight from a script, with every one of its parameters.
std::string chamadaDoProcedimento()
{
    std::string sql = "EXECUTE PROCEDURE PROC_CADASTRANOTA (888888, 1, 'V', CURRENT_DATE, CURRENT_DATE, "
                      "'11.222.333/0001-81', '110.042.490.114', 'Destino', 'Avenida', 10, NULL, 'Centro', "
                      "'Campinas', 3509502, 'SP', '13015-001', NULL, NULL, '55', '1', NULL, 0";
    // Arguments are positional: the text above ends at the 22nd, this loop adds 26 zeros for 23 to
    // 48, and the tail starts at the 49th with 9, making 68.
    for (int parametro = 23; parametro <= 48; ++parametro)
        sql += ", 0";
    return sql
        + ", 9, NULL, NULL, 'Y', 'G', 'N', 'N', 0, 0, 0, 'P', 'C', 'DI', 'DINHEIRO', NULL, NULL, NULL, NULL, "
          "NULL, NULL);\nCOMMIT;\n";
}

TEST(Esquema, GeradorProcedimentoEUmaNotaComDoisItens)
{
    TestDatabase db;
    std::int64_t primeiro = db.scalar("SELECT GEN_ID(GEN_AUXCADASTRANOTA_ID, 1) FROM RDB$DATABASE").asInteger();
    std::int64_t segundo = db.scalar("SELECT GEN_ID(GEN_AUXCADASTRANOTA_ID, 1) FROM RDB$DATABASE").asInteger();
    EXPECT_EQ(segundo, primeiro + 1);

    // CAIXA must equal the call's first argument, 888888, the number the procedure's error names
    // when nothing is pending.
    db.execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, CODIGOPRODUTO, PRODUTO, QUANTIDADE, TOTAL) VALUES "
               "(888888, "
        + std::to_string(primeiro) + ", '10', 'DIPIRONA', 2, 3.00)");
    db.execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, CODIGOPRODUTO, PRODUTO, QUANTIDADE, TOTAL) VALUES "
               "(888888, "
        + std::to_string(segundo) + ", '11', 'PARACETAMOL', 1, 4.50)");
    db.runScript(chamadaDoProcedimento());

    auto notas = db.rows("SELECT SEQUENCIAL, MODELONOTAFISCAL, EMISSAO, SERIENOTAFISCAL FROM NOTASENTRADASESAIDAS");
    // Fatal on purpose, since notas[0] is indexed below.
    ASSERT_EQ(notas.size(), 1u);
    EXPECT_EQ(notas[0][1].asString(), "55");
    EXPECT_EQ(notas[0][2].asString(), "P");
    EXPECT_EQ(notas[0][3].asString(), "1");
    auto itens = db.rows("SELECT CODIGOPRODUTO FROM NOTASENTRADASESAIDASITENS WHERE SEQUENCIAL = "
        + notas[0][0].asString() + " ORDER BY ITEM");
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0][0].asString(), "10");
    EXPECT_EQ(itens[1][0].asString(), "11");
    // The pending items are the caller's to clear.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM AUXCADASTRANOTA").asInteger(), 2);
}

TEST(Esquema, ProcedimentoSemItensFalhaComSuaMensagem)
{
    TestDatabase db;
    try {
        db.runScript(chamadaDoProcedimento());
        // FAIL returns from the test instead of throwing, so the catch below cannot swallow it.
        FAIL() << "a nota foi registrada sem itens";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Nenhum item pendente para o caixa 888888"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS").asInteger(), 0);
}

// The demo store's product generator stands at its highest product, on every server: the management system's next
// product gets a code of its own.
TEST(Esquema, DadosDeDemonstracaoComOGeradorNoUltimoProduto)
{
    TestDatabase db({"db/demo-data.sql"});
    // A step of 0 reads the generator without advancing it; at 120, the next draw by 1 gives 121.
    EXPECT_EQ(db.scalar("SELECT GEN_ID(GEN_PRODUTOS_ID, 0) FROM RDB$DATABASE").asInteger(),
        db.scalar("SELECT MAX(CODIGO) FROM PRODUTOS").asInteger());
}

} // namespace
