#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "tests/support/ConexaoDeTeste.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace db;
using testsupport::TestDatabase;

namespace {

struct CasoDeParametros {
    const char* sql;
    const char* posicional;
    std::vector<std::string> nomes;
    std::vector<std::size_t> posicoes;
};

// Strings of every form, quoted names and comments hide what looks like a parameter inside them, and nothing after.
const CasoDeParametros kCasosDeParametros[] = {
    {"SELECT q'{it's}' AS A, :X AS B FROM RDB$DATABASE", "SELECT q'{it's}' AS A, ? AS B FROM RDB$DATABASE", {"X"},
        {0}},
    {"Q'[a :B ]' || :C", "Q'[a :B ]' || ?", {"C"}, {0}},
    {"q'(:D)' || q'<:E>' || q'!it's :F!' || :G", "q'(:D)' || q'<:E>' || q'!it's :F!' || ?", {"G"}, {0}},
    {"'it''s :H' = :I", "'it''s :H' = ?", {"I"}, {0}},
    {"\"A:J\" = :K /* :L */ -- :M\n AND :k = 1", "\"A:J\" = ? /* :L */ -- :M\n AND ? = 1", {"K"}, {0, 0}},
    {":Um, :dois, :UM", "?, ?, ?", {"Um", "dois"}, {0, 1, 0}},
    {"A[1:2] = :N_1$", "A[1:2] = ?", {"N_1$"}, {0}}, // an array slice's bound is no parameter
    {"'aberta :O", "'aberta :O", {}, {}},
};

TEST(Statement, ParametrosComOMesmoLexicoDoDivisorDeClausulas)
{
    for (const auto& c : kCasosDeParametros) {
        SCOPED_TRACE(c.sql);
        ParsedSql p = parseNamedParameters(c.sql);
        EXPECT_EQ(p.positional, c.posicional);
        EXPECT_EQ(p.names, c.nomes);
        EXPECT_EQ(p.positions, c.posicoes);
    }
}

class StatementNoServidor : public ::testing::Test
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

TestDatabase* StatementNoServidor::s_db = nullptr;

TEST_F(StatementNoServidor, ParametroDepoisDeTextoComAspasAlternativas)
{
    testsupport::ConexaoDeTeste c(s_db->params());
    Query q(c.connection);
    q.setSql("SELECT q'{it's}' AS A, CAST(:X AS INTEGER) AS B FROM RDB$DATABASE");
    q.paramByName("X").setInteger(42);
    q.open();
    EXPECT_EQ(q.fieldByName("A").asString(), "it's");
    EXPECT_EQ(q.fieldByName("B").asInteger(), 42);
}

} // namespace
