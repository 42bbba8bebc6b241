#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "tests/support/ConexaoDeTeste.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace db;
using testsupport::TestDatabase;

namespace {

class ConnectionNoServidor : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = new TestDatabase(); }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    static TestDatabase* s_db;
};

TestDatabase* ConnectionNoServidor::s_db = nullptr;

// The protocol of the attachment itself, as the server's monitoring sees it: NULL for an embedded one.
std::string Protocolo(Connection& conexao)
{
    Query q(conexao);
    q.setSql("SELECT MON$REMOTE_PROTOCOL AS P FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    q.open();
    return q.fieldByName("P").asString();
}

// However the Server line reads, the attachment goes through the server over TCP: a bare path would open the file
// with the client's embedded engine, without the server and without checking the password.
TEST_F(ConnectionNoServidor, SempreAtravesDoServidorPorTcp)
{
    struct Caso
    {
        const char* nome;
        std::vector<std::string> (*params)(const TestDatabase&);
    };
    const Caso kCasos[] = {
        {"servidor dado", [](const TestDatabase& d) { return d.params(); }},
        {"servidor vazio", [](const TestDatabase& d) { return d.params(""); }},
        {"servidor de espaços", [](const TestDatabase& d) { return d.params(" \t "); }},
        {"sem a linha do servidor",
            [](const TestDatabase& d) {
                auto p = d.params();
                std::erase_if(p, [](const std::string& l) { return l.rfind("Server=", 0) == 0; });
                return p;
            }},
        {"sem a porta",
            [](const TestDatabase& d) {
                auto p = d.params("");
                std::erase_if(p, [](const std::string& l) { return l.rfind("Port=", 0) == 0; });
                return p;
            }},
    };
    for (const auto& k : kCasos) {
        SCOPED_TRACE(k.nome);
        testsupport::ConexaoDeTeste c(k.params(*s_db), false);
        ASSERT_NO_THROW(c.connection.open());
        const std::string protocolo = Protocolo(c.connection);
        EXPECT_TRUE(protocolo == "TCPv4" || protocolo == "TCPv6") << "protocolo: '" << protocolo << "'";
        c.connection.close();
    }
}

// A store's database in a folder or under a name with accents and spaces ("…\\Farmácia São João\\LOJA DEMO.FDB"):
// the path reaches the server as the UTF-8 text it is, and the server opens exactly that file. Under Wine the
// Windows tests' databases are made in such a folder as well (scripts/test-windows.sh).
TEST(ConnectionComAcentos, AbreOBancoDeCaminhoComAcentosEEspacos)
{
    TestDatabase banco(testsupport::servidorLocal(), {}, "Farmácia São João LOJA DEMO");
    testsupport::ConexaoDeTeste c(banco.params(), false);
    ASSERT_NO_THROW(c.connection.open());
    Query q(c.connection);
    q.setSql("SELECT MON$DATABASE_NAME AS NOME FROM MON$DATABASE");
    q.open();
    EXPECT_EQ(q.fieldByName("NOME").asString(), banco.path());
    EXPECT_NE(banco.path().find("Farmácia São João LOJA DEMO-"), std::string::npos) << banco.path();
}

// Results Firebird 4 and newer describe in types no client before them knows (a NUMERIC sum in 128 bits, the time
// zone of CURRENT_TIMESTAMP and CURRENT_TIME) come back in the types every server had before.
TEST_F(ConnectionNoServidor, ResultadosNosTiposDeTodoCliente)
{
    testsupport::ConexaoDeTeste c(s_db->params());
    Query q(c.connection);
    q.setSql("SELECT SUM(CAST(1.2345 AS NUMERIC(15,4))) AS SOMA, CURRENT_TIMESTAMP AS AGORA, CURRENT_TIME AS HORA "
             "FROM RDB$DATABASE");
    q.open();
    EXPECT_EQ(q.fieldByName("SOMA").asCurrency(), Currency::parse("1.2345"));
    EXPECT_EQ(q.fieldByName("AGORA").value().kind(), Value::Kind::Timestamp);
    EXPECT_EQ(q.fieldByName("HORA").value().kind(), Value::Kind::Time);
}

} // namespace
