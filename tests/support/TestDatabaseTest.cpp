#include "tests/support/TestDatabase.h"

#include "platform/db/DbError.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::TestDatabase;

namespace {

// Made as the store's database is: what the tests find in it is what the program meets there.
TEST(TestDatabase, CriadoComoOBancoDaLoja)
{
    TestDatabase db;
    const auto banco = db.rows("SELECT MON$PAGE_SIZE, MON$SQL_DIALECT, MON$FORCED_WRITES FROM MON$DATABASE");
    ASSERT_EQ(banco.size(), 1u);
    EXPECT_EQ(banco[0][0].asInteger(), 8192);
    EXPECT_EQ(banco[0][1].asInteger(), 3);
    EXPECT_EQ(banco[0][2].asInteger(), 1);
    EXPECT_EQ(db.scalar("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE").asString(), "ISO8859_1");
    EXPECT_EQ(
        db.scalar("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'PROC_CADASTRANOTA'").asInteger(), 1);
}

// As isql -b: the first failure stops the script with its line and the server's text, what was committed stays,
// the rest is rolled back; the script's UTF-8 arrives as the characters it is.
TEST(TestDatabase, ScriptParaNaPrimeiraFalhaComALinha)
{
    TestDatabase db;
    try {
        db.runScript("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(10));\n"
                     "INSERT INTO T VALUES (1, 'Ação');\nCOMMIT;\n"
                     "INSERT INTO T VALUES (2, 'b');\n"
                     "INSERT INTO T VALUES (1, 'c');\n"
                     "INSERT INTO T VALUES (3, 'd');\nCOMMIT;\n");
        FAIL() << "o script passou da chave repetida";
    } catch (const db::DbError& e) {
        const std::string texto = e.what();
        EXPECT_NE(texto.find("line 5: "), std::string::npos) << texto;
        EXPECT_NE(texto.find("PRIMARY or UNIQUE KEY"), std::string::npos) << texto;
    }
    const auto linhas = db.rows("SELECT ID, NOME FROM T");
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0][0].asInteger(), 1);
    EXPECT_EQ(linhas[0][1].asString(), "Ação");
}

// What the runner cannot do as isql would is refused, never skipped.
TEST(TestDatabase, ScriptQueORunnerNaoFazERecusado)
{
    TestDatabase db;
    for (const char* script : {"SET NAMES WIN1252;\n", "SET TERM ;\n", "CREATE TABLE U (ID INTEGER)"}) {
        SCOPED_TRACE(script);
        EXPECT_THROW(db.runScript(script), std::runtime_error);
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'U'").asInteger(), 0);
}

} // namespace
