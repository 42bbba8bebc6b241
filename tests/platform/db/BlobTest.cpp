// A text blob through the data layer: a text given to a blob parameter is stored as the characters it holds, and a
// blob column reads back as the same text, short, accented, across the pieces it travels in, or NULL.
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "tests/support/ConexaoDeTeste.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::TestDatabase;

namespace {

class Blob : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = new TestDatabase();
        s_db->runScript("CREATE TABLE T_BLOB (ID INTEGER NOT NULL PRIMARY KEY, TEXTO BLOB SUB_TYPE TEXT,\n"
                        "BYTES BLOB SUB_TYPE BINARY);\nCOMMIT;\n");
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    static inline TestDatabase* s_db = nullptr;
};

// A text many times over: it travels in several pieces, each character one byte of Latin-1 on the way.
std::string Repetido(const std::string& parte, std::size_t vezes)
{
    std::string s;
    for (std::size_t i = 0; i < vezes; ++i)
        s += parte;
    return s;
}

TEST_F(Blob, TextoGravadoComoBlobVoltaIgual)
{
    struct Caso
    {
        const char* nome;
        std::string texto; // empty: NULL
        std::int64_t caracteres; // as the server counts them
    };
    const Caso kCasos[] = {
        {"curto, com acentos", "Farmácia Ação\tlinha 1\nlinha 2", 29},
        {"o maior segmento", std::string(65535, 'x'), 65535},
        {"um byte além dele", std::string(65536, 'y'), 65536},
        {"muitos pedaços, com acentos", Repetido("ação;", 70000), 350000},
        {"vazio vai como NULL", "", 0},
    };
    testsupport::ConexaoDeTeste c(s_db->params());
    int id = 0;
    for (const auto& caso : kCasos) {
        SCOPED_TRACE(caso.nome);
        ++id;
        {
            db::Query inserir(c.connection);
            inserir.setTransaction(&c.TransReadWrite);
            inserir.setSql("INSERT INTO T_BLOB (ID, TEXTO) VALUES (:ID, :TEXTO)");
            inserir.paramByName("ID").setInteger(id);
            inserir.paramByName("TEXTO").setString(caso.texto);
            inserir.execSql();
        }
        const auto linha
            = s_db->rows("SELECT TEXTO IS NULL, CHAR_LENGTH(TEXTO) FROM T_BLOB WHERE ID = " + std::to_string(id));
        ASSERT_EQ(linha.size(), 1u);
        EXPECT_EQ(linha[0][0].asString(), caso.texto.empty() ? "true" : "false");
        EXPECT_EQ(linha[0][1].asInteger(), caso.caracteres);

        db::Query ler(c.connection);
        ler.setSql("SELECT ID, TEXTO FROM T_BLOB WHERE ID = :ID");
        ler.paramByName("ID").setInteger(id);
        ler.open();
        ASSERT_EQ(ler.recordCount(), 1u);
        EXPECT_EQ(ler.fieldByName("TEXTO").value().isNull(), caso.texto.empty());
        EXPECT_EQ(ler.fieldByName("TEXTO").asString(), caso.texto);
    }
    // Several rows, each with its blob, in one read.
    db::Query todas(c.connection);
    todas.setSql("SELECT TEXTO FROM T_BLOB ORDER BY ID");
    todas.open();
    ASSERT_EQ(todas.recordCount(), std::size(kCasos));
    for (std::size_t i = 0; i < std::size(kCasos); ++i)
        EXPECT_EQ(todas.valueAt(i, 0).asString(), kCasos[i].texto) << i;
}

// A binary blob keeps its bytes as they are, none taken for Latin-1.
TEST_F(Blob, BytesDeUmBlobBinarioComoSao)
{
    testsupport::ConexaoDeTeste c(s_db->params());
    const std::string bytes = "ação\xff\x01";
    db::Query inserir(c.connection);
    inserir.setTransaction(&c.TransReadWrite);
    inserir.setSql("INSERT INTO T_BLOB (ID, BYTES) VALUES (100, :BYTES)");
    inserir.paramByName("BYTES").setString(bytes);
    inserir.execSql();
    EXPECT_EQ(s_db->scalar("SELECT OCTET_LENGTH(BYTES) FROM T_BLOB WHERE ID = 100").asInteger(), 8);
    db::Query ler(c.connection);
    ler.setSql("SELECT BYTES FROM T_BLOB WHERE ID = 100");
    ler.open();
    EXPECT_EQ(ler.field(0).asString(), bytes);
}

} // namespace
