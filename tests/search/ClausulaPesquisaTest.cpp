/*
 * Checks, against a real table of municipalities, how the two search steps work together:
 * ConfiguraPesquisa moves the WHERE line out of the statement into the query's filter, with the
 * comparison the flag asks for, and SearchRegister puts it back with a value and opens the query.
 * The database is built once for the suite, while each test gets its own connection. The tests
 * share the one PADRAO row, so each prepared query writes its flag before reading it. The expected
 * counts hold only for the loaded table of 5571 names.
 */
#include "search/ClausulaPesquisa.h"
#include "platform/Errors.h"
#include "platform/db/Query.h"
#include "tests/search/AnfitriaoTeste.h"
#include "tests/support/TestDatabase.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using testsupport::TestDatabase;

namespace {

// The dialog's query as designed.
const std::vector<std::string> kSqlMunicipios = {
    "SELECT ID",
    "     , NOME",
    "     , IDUF",
    "FROM MUNICIPIOS",
    "WHERE UPPER(NOME) STARTING WITH UPPER(:NOME)",
    "ORDER BY NOME",
};

// Counts by exact case, so "where" is not found as "WHERE". The search resumes one character after
// each hit, so overlapping hits count too: "aa" occurs twice in "aaa".
std::size_t ocorrencias(const std::string& texto, std::string_view palavra)
{
    std::size_t n = 0;
    for (auto i = texto.find(palavra); i != std::string::npos; i = texto.find(palavra, i + 1))
        ++n;
    return n;
}

class ClausulaPesquisaTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Loaded once for the whole suite; the tests can share it because none of them changes
        // MUNICIPIOS.
        s_db = new TestDatabase();
        s_db->loadMunicipios();
        // lerFlag only updates, so the row has to exist beforehand.
        s_db->execute("INSERT INTO PADRAO (CODIGO, RAZAOSOCIAL) VALUES (1, 'Drogaria Teste')");
    }
    static void TearDownTestSuite()
    {
        // Each test's fixture, with the connection it owned, is already destroyed by now, so the
        // database goes last.
        delete s_db;
        s_db = nullptr;
    }

    void SetUp() override { m_conexao = std::make_unique<ConexaoTeste>(s_db->params()); }

    // Sets the flag in the company defaults row (nullopt: NULL) and reads it back as the main window does.
    std::string lerFlag(const std::optional<std::string>& flag)
    {
        // The flag is joined into the statement as it stands, so it must not contain a quote.
        // There is no WHERE: the update reaches every row of PADRAO.
        s_db->execute(flag ? "UPDATE PADRAO SET ENTERPARAPESQUISAR = '" + *flag + "'"
                           : std::string("UPDATE PADRAO SET ENTERPARAPESQUISAR = NULL"));
        db::Query padrao(m_conexao->connection);
        padrao.setSql("SELECT CODIGO, ENTERPARAPESQUISAR FROM PADRAO");
        padrao.open();
        return padrao.fieldByName("ENTERPARAPESQUISAR").asString();
    }

    // The dialog's query, prepared with the company defaults row holding `flag`.
    std::unique_ptr<db::Query> consultaPreparada(const std::optional<std::string>& flag)
    {
        // The query works on the fixture's connection and must not outlive the test.
        auto q = std::make_unique<db::Query>(m_conexao->connection);
        q->setSqlLines(kSqlMunicipios);
        // The statement has to be set first, because this step takes the clause from it. The query
        // is handed back closed.
        ConfiguraPesquisa(*q, lerFlag(flag));
        return q;
    }

    // Column 1 is NOME in the dialog's SELECT. The names become QString so that case changes also
    // work on accented letters.
    static std::vector<QString> nomes(const db::Query& q)
    {
        std::vector<QString> todos;
        for (std::size_t r = 0; r < q.recordCount(); ++r)
            todos.push_back(QString::fromStdString(q.valueAt(r, 1).asString()));
        return todos;
    }

    static TestDatabase* s_db;
    std::unique_ptr<ConexaoTeste> m_conexao;
};

TestDatabase* ClausulaPesquisaTest::s_db = nullptr;

TEST_F(ClausulaPesquisaTest, AberturaListaTodosOsMunicipiosPorNome)
{
    auto q = consultaPreparada(std::nullopt);
    EXPECT_FALSE(q->active());
    EXPECT_EQ(q->filter(), "WHERE UPPER(NOME) STARTING WITH UPPER(:NOME)");
    // The clause was moved, not copied, and the lines around it stay where they were.
    EXPECT_EQ(ocorrencias(q->sqlText(), "WHERE"), 0u);
    EXPECT_EQ(q->sqlLines().front(), "SELECT ID");
    EXPECT_EQ(q->sqlLines().back(), "ORDER BY NOME");

    // The :NOME parameter left with the clause, so the query opens without a value and returns the
    // whole table.
    q->open();
    ASSERT_EQ(q->recordCount(), 5571u);
    // The database's own order: ISO 8859-1 by code, so names with an accented capital come last.
    EXPECT_EQ(q->valueAt(0, 1).asString(), "Abadia de Goiás");
    // Ó is 0xD3 in that character set, well past Z at 0x5A; 5570 is the last of 5571 rows, counted
    // from zero.
    EXPECT_EQ(q->valueAt(5570, 1).asString(), "Óleo");
}

TEST_F(ClausulaPesquisaTest, ConfiguracaoFechaAConsultaAberta)
{
    db::Query q(m_conexao->connection);
    q.setSqlLines({"SELECT ID, NOME, IDUF FROM MUNICIPIOS", "ORDER BY NOME"});
    // Opened first, so that finding it inactive below shows that the configuration closed it.
    q.open();
    q.setFilter("WHERE IDUF = 'RO'"); // a clause parked before: a statement without one keeps it
    ConfiguraPesquisa(q, "Y");
    EXPECT_FALSE(q.active());
    EXPECT_EQ(q.filter(), "WHERE IDUF = 'RO'");
}

TEST_F(ClausulaPesquisaTest, FlagEscolheAComparacao)
{
    struct Caso
    {
        std::optional<std::string> flag;
        std::string_view clausula;
    };
    const Caso casos[] = {
        {"Y", "WHERE UPPER(NOME) CONTAINING UPPER(:NOME)"},
        {"y", "WHERE UPPER(NOME) STARTING WITH UPPER(:NOME)"}, // only the capital letter counts
        {"N", "WHERE UPPER(NOME) STARTING WITH UPPER(:NOME)"},
        {"", "WHERE UPPER(NOME) STARTING WITH UPPER(:NOME)"},
        {std::nullopt, "WHERE UPPER(NOME) STARTING WITH UPPER(:NOME)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.flag ? "'" + *c.flag + "'" : std::string("NULL"));
        auto q = consultaPreparada(c.flag);
        EXPECT_EQ(q->filter(), c.clausula);
        EXPECT_EQ(ocorrencias(q->sqlText(), "WHERE"), 0u);
        SearchRegister(*q, "NOME", "a");
        // The first 25 characters end at "CONTAIN" or "STARTIN", just enough to tell the two
        // comparisons apart.
        EXPECT_EQ(ocorrencias(q->sqlText(), c.clausula.substr(0, 25)), 1u); // the parked clause, put back
    }
}

TEST_F(ClausulaPesquisaTest, TrocaDaComparacaoIgnoraMaiusculas)
{
    struct Caso
    {
        std::string_view flag, clausula, esperada;
    };
    // Only the comparison words change; the rest of the clause keeps its own case. The last case
    // mixes both forms: the one already right stays and the other is replaced, so both parts end
    // up alike.
    constexpr Caso casos[] = {
        {"Y", "where upper(NOME) Starting With upper(:NOME)", "where upper(NOME) CONTAINING upper(:NOME)"},
        {"N", "WHERE UPPER(NOME) containing UPPER(:NOME)", "WHERE UPPER(NOME) STARTING WITH UPPER(:NOME)"},
        {"N", "WHERE UPPER(NOME) STARTING WITH UPPER(:NOME)", "WHERE UPPER(NOME) STARTING WITH UPPER(:NOME)"},
        {"Y", "WHERE NOME CONTAINING :NOME OR IDUF Starting with :NOME",
            "WHERE NOME CONTAINING :NOME OR IDUF CONTAINING :NOME"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.clausula));
        db::Query q(m_conexao->connection);
        q.setSqlLines({"SELECT ID, NOME, IDUF", "FROM MUNICIPIOS", std::string(c.clausula), "ORDER BY NOME"});
        ConfiguraPesquisa(q, c.flag);
        // The query is never opened here; only the text of the parked clause matters.
        EXPECT_EQ(q.filter(), c.esperada);
    }
}

TEST_F(ClausulaPesquisaTest, PesquisaPorInicioOuPorQualquerParteDoNome)
{
    struct Caso
    {
        std::optional<std::string> flag;
        std::string_view valor;
        std::size_t linhas;
        std::string_view primeiro;
    };
    // The same text gives different counts by flag: "ara" begins 69 names but occurs somewhere in
    // 460. Pairs that differ only in case must agree, accented letters included.
    const Caso casos[] = {
        {std::nullopt, "Ara", 69, "Arabutã"},
        {std::nullopt, "ara", 69, "Arabutã"},
        {"N", "SÃO JO", 120, "São Joaquim"},
        {"N", "são jo", 120, "São Joaquim"},
        {"N", "lândia", 0, ""}, // in the middle only
        {"Y", "lândia", 106, "Abreulândia"},
        {"Y", "LÂNDIA", 106, "Abreulândia"},
        {"Y", "ara", 460, "Abaiara"},
        {"y", "ara", 69, "Arabutã"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE((c.flag ? *c.flag : std::string("NULL")) + " / " + std::string(c.valor));
        auto q = consultaPreparada(c.flag);
        SearchRegister(*q, "NOME", c.valor);
        ASSERT_TRUE(q->active());
        EXPECT_EQ(q->recordCount(), c.linhas);
        // QString turns "ã" into "Ã" as well, which a byte by byte conversion of the UTF-8 text
        // would not.
        const QString procurado = QString::fromStdString(std::string(c.valor)).toUpper();
        // An empty optional never equals "Y", so NULL is checked as a search by beginning.
        const bool contem = c.flag == "Y";
        // The right count could still come from the wrong rows, so every name is checked against
        // the value.
        for (const QString& nome : nomes(*q)) {
            const QString maiusculo = nome.toUpper();
            EXPECT_TRUE(contem ? maiusculo.contains(procurado) : maiusculo.startsWith(procurado)) << nome.toStdString();
        }
        // Without rows there is no first name to read, as with "lândia" under N.
        if (c.linhas > 0) {
            EXPECT_EQ(q->valueAt(0, 1).asString(), c.primeiro);
        }
    }
}

TEST_F(ClausulaPesquisaTest, PesquisasSeguidasDeixamUmaSoClausula)
{
    // One query serves all the searches below, so a clause left over from an earlier one would
    // show up as a second WHERE.
    auto q = consultaPreparada("Y");
    SearchRegister(*q, "NOME", "ara");
    SearchRegister(*q, "NOME", "bela");
    SearchRegister(*q, "NOME", "vila bela");
    EXPECT_EQ(ocorrencias(q->sqlText(), "WHERE"), 1u);
    EXPECT_EQ(ocorrencias(q->sqlText(), "CONTAINING"), 1u);
    ASSERT_EQ(q->recordCount(), 1u);
    EXPECT_EQ(q->valueAt(0, 1).asString(), "Vila Bela da Santíssima Trindade");

    // An empty value takes the clause out again and brings back the full list.
    SearchRegister(*q, "NOME", "");
    EXPECT_EQ(ocorrencias(q->sqlText(), "WHERE"), 0u);
    EXPECT_EQ(q->recordCount(), 5571u);
    EXPECT_EQ(q->valueAt(0, 1).asString(), "Abadia de Goiás");
    EXPECT_EQ(q->filter(), "WHERE UPPER(NOME) CONTAINING UPPER(:NOME)"); // parked for the next search
}

TEST_F(ClausulaPesquisaTest, UmEspacoEPesquisa)
{
    struct Caso
    {
        std::optional<std::string> flag;
        std::size_t linhas;
    };
    const Caso casos[] = {
        {std::nullopt, 0}, // no name starts with a blank
        {"Y", 2640}, // names of more than one word
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.flag ? *c.flag : std::string("NULL"));
        auto q = consultaPreparada(c.flag);
        SearchRegister(*q, "NOME", " ");
        EXPECT_EQ(ocorrencias(q->sqlText(), "WHERE"), 1u);
        // The blank reaches the parameter untrimmed; trimmed, it would be an empty value and list
        // everything.
        EXPECT_EQ(q->paramByName("NOME").asString(), " ");
        EXPECT_EQ(q->recordCount(), c.linhas);
    }
}

TEST_F(ClausulaPesquisaTest, ValorSoComoParametro)
{
    struct Caso
    {
        std::optional<std::string> flag;
        std::string_view valor;
        std::size_t linhas;
    };
    // Quotes and SQL words in a value are plain text to look for: the first three match no name,
    // while the quote in "D'Oeste" finds 25.
    const Caso casos[] = {
        {std::nullopt, "' OR 1=1 --", 0},
        {"Y", "' OR 1=1 --", 0},
        {"Y", "'; DELETE FROM MUNICIPIOS; --", 0},
        {"Y", "D'Oeste", 25}, // a quote that belongs to the names
        {std::nullopt, "Alta Floresta D'", 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.valor));
        auto q = consultaPreparada(c.flag);
        SearchRegister(*q, "NOME", c.valor);
        EXPECT_EQ(q->recordCount(), c.linhas);
        // The value travels only in the parameter and must not appear anywhere in the statement.
        EXPECT_EQ(q->sqlText().find(std::string(c.valor)), std::string::npos);
        EXPECT_EQ(q->paramByName("NOME").asString(), c.valor);
        // The query still works, and nothing was changed in the table.
        SearchRegister(*q, "NOME", "Ariquemes");
        EXPECT_EQ(q->recordCount(), 1u);
    }
    // Counted after all the cases, so a row lost in any of them would show here.
    EXPECT_EQ(s_db->scalar("SELECT COUNT(*) FROM MUNICIPIOS").asInteger(), 5571);
}

TEST_F(ClausulaPesquisaTest, ParametroDesconhecidoEErroDeUso)
{
    auto q = consultaPreparada(std::nullopt);
    // The parked clause has only :NOME, so a search by another parameter name must throw instead
    // of returning an unfiltered or empty list.
    EXPECT_THROW(SearchRegister(*q, "CIDADE", "Ara"), UsageError);
}

} // namespace
