#include "platform/db/StoredProc.h"
#include "platform/Errors.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"
#include "tests/support/ConexaoDeTeste.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace db;
using testsupport::TestDatabase;

namespace {

// A package that holds a procedure named like the store's registration procedure, with parameters of its own:
// two of them share names with the standalone procedure's, with other types and sizes.
constexpr const char* kPacote = R"(
SET TERM ^ ;
CREATE PACKAGE PKG_OUTRO AS
BEGIN
    PROCEDURE PROC_CADASTRANOTA (OUTRO INTEGER, CAIXA VARCHAR(5), INFORMACOESADICIONAIS VARCHAR(100));
END^
CREATE PACKAGE BODY PKG_OUTRO AS
BEGIN
    PROCEDURE PROC_CADASTRANOTA (OUTRO INTEGER, CAIXA VARCHAR(5), INFORMACOESADICIONAIS VARCHAR(100))
    AS
    BEGIN
    END
END^
SET TERM ; ^
COMMIT;
)";

class StoredProcNoServidor : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = new TestDatabase();
        s_db->runScript(kPacote);
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    static TestDatabase* s_db;
};

TestDatabase* StoredProcNoServidor::s_db = nullptr;

TEST_F(StoredProcNoServidor, ProcedimentoDeMesmoNomeNumPacoteNaoSeMistura)
{
    testsupport::ConexaoDeTeste c(s_db->params());
    StoredProc proc(c.connection);
    proc.setProcName("PROC_CADASTRANOTA");

    // The catalogue's declaration: the standalone procedure's 68 inputs only, with their sizes.
    const std::vector<StoredProc::DeclaredParam> declarados = proc.declaredInputs();
    ASSERT_EQ(declarados.size(), 68u);
    EXPECT_EQ(declarados.front().name, "CAIXA");
    EXPECT_EQ(declarados.front().textLength, 0u); // an INTEGER, not the package's VARCHAR(5)
    EXPECT_EQ(declarados.back().name, "TRANSPUF");
    struct Tamanho
    {
        const char* nome;
        unsigned caracteres;
    };
    const Tamanho kTamanhos[] = {
        {"INFORMACOESADICIONAIS", 5000}, {"CPFCNPJ", 18}, {"TIPOVENDA", 1}, {"DATANOTA", 0}, {"TOTALPRODUTOSNOTA", 0}};
    for (const auto& t : kTamanhos) {
        SCOPED_TRACE(t.nome);
        int vistos = 0;
        for (const auto& d : declarados) {
            if (d.name == t.nome) {
                ++vistos;
                EXPECT_EQ(d.textLength, t.caracteres);
            }
        }
        EXPECT_EQ(vistos, 1);
    }

    // Prepared and run, the call is the standalone procedure's, which refuses an empty cash register.
    c.TransReadWrite.setAutoCommit(false);
    c.TransReadWrite.start();
    proc.setTransaction(&c.TransReadWrite);
    proc.prepare();
    ASSERT_EQ(proc.params().size(), 68u);
    EXPECT_THROW(proc.paramByName("OUTRO"), UsageError);
    EXPECT_EQ(proc.paramByName("INFORMACOESADICIONAIS").size(), 5000u);
    EXPECT_TRUE(proc.paramByName("CAIXA").isInteger());
    proc.paramByName("CAIXA").setInteger(888888);
    try {
        proc.execProc();
        FAIL() << "o procedimento não recusou";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("Nenhum item pendente para o caixa 888888"), std::string::npos)
            << e.what();
    }
    c.TransReadWrite.rollback();
}

} // namespace
