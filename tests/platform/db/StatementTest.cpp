/*
 * Checks two things about running SQL: that named parameters are rewritten as question marks
 * without being fooled by literals, quoted names and comments, and that values come back from a
 * real database server as they went in. The first test is pure text work and needs no server. The
 * others share one database, created once for the suite, and each opens its own connection to it,
 * so rows written by one test stay there for the next.
 */
#include "platform/db/Statement.h"
#include "platform/Errors.h"
#include "platform/db/Query.h"
#include "tests/support/ConexaoDeTeste.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

using namespace db;
using namespace std::chrono;
using testsupport::TestDatabase;

namespace db {
// GoogleTest finds this by argument-dependent lookup, so it has to live in the namespace of Value.
// Null is tested before the text is asked for, and the kind is printed too because two values may
// read alike and still differ in kind.
void PrintTo(const Value& v, std::ostream* os)
{
    *os << (v.isNull() ? std::string("NULL") : v.asString()) << " (kind " << static_cast<int>(v.kind()) << ")";
}
}

namespace {

// What parsing one statement must give. nomes holds each distinct name once, in its first spelling
// and without regard to case; posicoes has one entry for each question mark, an index into nomes.
// So ":Um, :dois, :UM" gives the names Um and dois and the positions 0, 1, 0.
struct CasoDeParametros
{
    const char* sql;
    const char* posicional;
    std::vector<std::string> nomes;
    std::vector<std::size_t> posicoes;
};

// Strings of every form, quoted names and comments hide what looks like a parameter inside them, and nothing after.
const CasoDeParametros kCasosDeParametros[] = {
    {"SELECT q'{it's}' AS A, :X AS B FROM RDB$DATABASE", "SELECT q'{it's}' AS A, ? AS B FROM RDB$DATABASE", {"X"}, {0}},
    {"Q'[a :B ]' || :C", "Q'[a :B ]' || ?", {"C"}, {0}},
    {"q'(:D)' || q'<:E>' || q'!it's :F!' || :G", "q'(:D)' || q'<:E>' || q'!it's :F!' || ?", {"G"}, {0}},
    {"'it''s :H' = :I", "'it''s :H' = ?", {"I"}, {0}},
    {"\"A:J\" = :K /* :L */ -- :M\n AND :k = 1", "\"A:J\" = ? /* :L */ -- :M\n AND ? = 1", {"K"}, {0, 0}},
    {":Um, :dois, :UM", "?, ?, ?", {"Um", "dois"}, {0, 1, 0}},
    {"A[1:2] = :N_1$", "A[1:2] = ?", {"N_1$"}, {0}}, // an array slice's bound is no parameter
    {"'aberta :O", "'aberta :O", {}, {}},
};

// An unclosed string runs to the end of the text, so in the last case :O stays as written and both
// lists are empty.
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
    static void SetUpTestSuite()
    {
        s_db = new TestDatabase();
        // The COMMIT makes the new table visible to the connections that the tests open later.
        s_db->runScript("CREATE TABLE HORARIOS (ID INTEGER NOT NULL PRIMARY KEY, MOMENTO TIMESTAMP, HORA TIME, "
                        "DIA DATE);\nCOMMIT;\n");
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    static TestDatabase* s_db;
};

TestDatabase* StatementNoServidor::s_db = nullptr;

// The literal holds a lone apostrophe. Read as an ordinary string it would close after "it", and
// the quote after the brace would open another that hides :X, leaving no parameter to set.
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

// A moment with its time of day, and a time of day alone, both ways through the server.
TEST_F(StatementNoServidor, DataEHoraEHoraSozinhaIdaEVolta)
{
    struct Caso
    {
        const char* nome;
        // Also the primary key of the row, so it must differ from case to case.
        int id;
        sys_seconds momento;
        seconds hora;
        const char* momentoNoServidor; // as the server itself writes it
        const char* horaNoServidor;
        const char* momentoComoTexto; // as the layer shows it
        const char* horaComoTexto;
    };
    // Midnight must still show its 00:00, and the text shown drops seconds without rounding:
    // 23:59:59 reads 23:59.
    const Caso kCasos[] = {
        {"tarde", 1, sys_days(2024y / March / 15) + 13h + 45min + 30s, 8h + 5min + 9s, "2024-03-15 13:45:30.0000",
            "08:05:09.0000", "15/03/2024 13:45", "08:05"},
        {"meia-noite", 2, sys_days(1999y / December / 31) + 0s, 0s, "1999-12-31 00:00:00.0000", "00:00:00.0000",
            "31/12/1999 00:00", "00:00"},
        {"último segundo do dia", 3, sys_days(2000y / February / 29) + 23h + 59min + 59s, 23h + 59min + 59s,
            "2000-02-29 23:59:59.0000", "23:59:59.0000", "29/02/2000 23:59", "23:59"},
    };
    testsupport::ConexaoDeTeste c(s_db->params());
    for (const auto& k : kCasos) {
        SCOPED_TRACE(k.nome);
        Query inserir(c.connection);
        // No commit is written here, yet the reads below, by s_db and by queries not handed this
        // transaction, expect to see the row.
        inserir.setTransaction(&c.TransReadWrite);
        inserir.setSql("INSERT INTO HORARIOS (ID, MOMENTO, HORA, DIA) VALUES (:ID, :MOMENTO, :HORA, :DIA)");
        inserir.paramByName("ID").setInteger(k.id);
        inserir.paramByName("MOMENTO").setValue(Value::timestamp(k.momento));
        inserir.paramByName("HORA").setValue(Value::timeOfDay(k.hora));
        inserir.paramByName("DIA").setValue(Value::timestamp(k.momento)); // a DATE keeps the day only
        inserir.execSql();

        const std::string onde = " FROM HORARIOS WHERE ID = " + std::to_string(k.id);
        // The server turns the stored values into text itself, so a mistake made alike in writing
        // and in reading cannot cancel out.
        EXPECT_EQ(s_db->scalar("SELECT CAST(MOMENTO AS VARCHAR(30))" + onde).asString(), k.momentoNoServidor);
        EXPECT_EQ(s_db->scalar("SELECT CAST(HORA AS VARCHAR(30))" + onde).asString(), k.horaNoServidor);
        EXPECT_EQ(s_db->scalar("SELECT CAST(DIA AS VARCHAR(30))" + onde).asString(),
            std::string(k.momentoNoServidor).substr(0, 10));

        Query ler(c.connection);
        ler.setSql("SELECT MOMENTO, HORA, DIA" + onde);
        ler.open();
        const Value momento = ler.fieldByName("MOMENTO").value();
        const Value hora = ler.fieldByName("HORA").value();
        EXPECT_EQ(momento.kind(), Value::Kind::Timestamp);
        EXPECT_EQ(momento, Value::timestamp(k.momento));
        EXPECT_EQ(momento.asString(), k.momentoComoTexto);
        // floor<days> gives the midnight of that day, so the difference is the time alone,
        // 13:45:30 in the first case.
        EXPECT_EQ(momento.asTimeOfDay(), k.momento - floor<days>(k.momento));
        EXPECT_EQ(hora.kind(), Value::Kind::Time);
        EXPECT_EQ(hora, Value::timeOfDay(k.hora));
        EXPECT_EQ(hora.asTimeOfDay(), k.hora);
        EXPECT_EQ(hora.asString(), k.horaComoTexto);
        EXPECT_EQ(ler.fieldByName("DIA").asDate(), year_month_day(floor<days>(k.momento)));

        // The same values as parameters of a comparison find the row again.
        Query achar(c.connection);
        achar.setSql("SELECT ID FROM HORARIOS WHERE MOMENTO = :MOMENTO AND HORA = :HORA");
        // Binds the values just read, not those of the table of cases, so what the layer returns
        // must be precise enough to match in an equality.
        achar.paramByName("MOMENTO").setValue(momento);
        achar.paramByName("HORA").setValue(hora);
        achar.open();
        // Fatal, since reading ID below needs a row; a failure here also ends the remaining cases.
        ASSERT_EQ(achar.recordCount(), 1u);
        EXPECT_EQ(achar.fieldByName("ID").asInteger(), k.id);
    }
    // A time is no date and no number.
    EXPECT_THROW(Value::timeOfDay(1h).asDate(), ConversionError);
    EXPECT_THROW(Value::timeOfDay(1h).asInteger(), ConversionError);
    EXPECT_THROW(Value::text("x").asTimeOfDay(), ConversionError);
    // A default-constructed value gives zero, where the text above throws.
    EXPECT_EQ(Value().asTimeOfDay(), 0s);
}

} // namespace
