/*
 * Exercises the database layer against a real Firebird database: posting rows, parameters, column
 * lookup, sorting, a stored procedure, transactions, cached inserts and recovery from a lost
 * attachment. One database serves the whole suite through the static s_db, and its table is
 * emptied before each test. A test opens its own connection, usually posts rows through a query
 * paired with an insert, then checks the result through s_db, a different attachment, which sees
 * just what has been committed. Cached rows take a longer path: post queues them, a full pack is
 * sent at once, applyUpdates sends the rest, and the commit makes them visible.
 */
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Fields.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"
#include "tests/support/BlocosPreparados.h"
#include "tests/support/ConexaoDeTeste.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <array>
#include <fstream>
#include <functional>
#include <memory>
#include <string_view>

using namespace db;
using testsupport::BlocosPreparados;
using testsupport::TestDatabase;

namespace {

// The column sizes carry expectations further down: NOME is cut at 25 characters, VALOR is rounded
// to two places, and CHAR(2) gets padded by the server. The primary key is what the duplicate-row
// tests collide with. Changing a size here means changing the numbers checked there.
constexpr const char* kTabela = R"(
CREATE TABLE PESSOAS (
    ID INTEGER NOT NULL PRIMARY KEY,
    NOME VARCHAR(25),
    VALOR NUMERIC(15,2),
    NASCIMENTO DATE,
    UF CHAR(2)
);
COMMIT;
)";

// The program's transactions, the connection left closed: some tests expect opening it to fail.
struct Conexao : testsupport::ConexaoDeTeste
{
    // The caller opens the connection itself, so a test can first build a transaction on it or
    // install a busy hook.
    explicit Conexao(const std::vector<std::string>& params)
        : ConexaoDeTeste(params, false)
    {
    }
};

// Tests of this fixture share one database, so they stay independent through the emptied table
// alone. A test that repeats its own steps has to empty the table again by itself.
class DbLayer : public ::testing::Test
{
protected:
    // Runs once for the suite, since creating a database is far slower than deleting rows. The
    // pointer has to be static because GoogleTest calls the suite hooks without a fixture object.
    static void SetUpTestSuite()
    {
        s_db = new TestDatabase();
        // The script ends in COMMIT, so the table exists for the connections that the tests open
        // afterwards.
        s_db->runScript(kTabela);
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    void SetUp() override { s_db->execute("DELETE FROM PESSOAS"); }

    // A query over PESSOAS whose posted rows are stored by an explicit insert.
    struct Pessoas
    {
        Query query;
        UpdateSql update;
        // Needs a connection already open and leaves the query open, ready for append. Rows
        // committed before this point are loaded and counted by recordCount; rows stored later by
        // others show up after a refresh.
        explicit Pessoas(Connection& c)
            : query(c)
            , update(c)
        {
            // With MINIMO at 0 the filter lets through the positive IDs used in these tests. The
            // parameter is there so that opening and refreshing run a statement with a bound
            // value.
            query.setSql("SELECT ID, NOME, VALOR, NASCIMENTO, UF FROM PESSOAS WHERE ID > :MINIMO");
            query.paramByName("MINIMO").setInteger(0);
            // The :NEW_ parameters take their values from the fields of the row being posted,
            // matched by the name after the prefix: :NEW_UF receives UF.
            update.setSql(UpdateSql::Kind::Insert,
                "INSERT INTO PESSOAS (ID, NOME, VALOR, NASCIMENTO, UF) "
                "VALUES (:NEW_ID, :NEW_NOME, :NEW_VALOR, :NEW_NASCIMENTO, :NEW_UF)");
            query.setUpdateObject(&update);
            query.open();
        }
    };

    // Owned by the suite hooks: created before the first test and deleted after the last one.
    static TestDatabase* s_db;
};

TestDatabase* DbLayer::s_db = nullptr;

// With the default transaction settings a post commits by itself. The row is therefore visible to
// another attachment at once, and the query counts it without a refresh.
TEST_F(DbLayer, LinhaGravadaEhVistaNaHoraPorOutraTransacao)
{
    Conexao c(s_db->params());
    c.connection.open();
    Pessoas p(c.connection);
    p.query.append();
    p.query.fieldByName("ID").setInteger(1);
    p.query.fieldByName("NOME").setString("Ana");
    p.query.fieldByName("VALOR").setCurrency(Currency::parse("10.5"));
    p.query.post();
    // Another connection, another transaction: the row is already committed.
    EXPECT_EQ(s_db->scalar("SELECT NOME FROM PESSOAS WHERE ID = 1").asString(), "Ana");
    EXPECT_EQ(p.query.recordCount(), 1u);
    EXPECT_EQ(p.query.fieldByName("VALOR").asCurrency(), Currency::parse("10.5"));
}

// Two rules for text on its way to the column: an empty string is stored as NULL, and a text
// longer than the column is shortened instead of being refused by the server.
TEST_F(DbLayer, TextoVazioEhNuloETextoLongoEhCortado)
{
    Conexao c(s_db->params());
    c.connection.open();
    Pessoas p(c.connection);
    p.query.append();
    p.query.fieldByName("ID").setInteger(1);
    p.query.fieldByName("NOME").setString("");
    p.query.fieldByName("UF").setString("");
    p.query.post();
    p.query.append();
    p.query.fieldByName("ID").setInteger(2);
    // 26 letters and 4 digits; keeping 25 characters drops "Z1234".
    p.query.fieldByName("NOME").setString("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"); // 30 characters into 25
    p.query.post();
    EXPECT_TRUE(s_db->scalar("SELECT NOME FROM PESSOAS WHERE ID = 1").isNull());
    EXPECT_TRUE(s_db->scalar("SELECT UF FROM PESSOAS WHERE ID = 1").isNull());
    EXPECT_EQ(s_db->scalar("SELECT NOME FROM PESSOAS WHERE ID = 2").asString(), "ABCDEFGHIJKLMNOPQRSTUVWXY");
    // NULLs read as 0 and as an empty text.
    p.query.refresh();
    // Refresh replaces the posted values with those read back from the server. The checks below
    // are on row 1, whose VALOR was never set and so is NULL.
    p.query.first();
    EXPECT_EQ(p.query.fieldByName("NOME").asString(), "");
    EXPECT_EQ(p.query.fieldByName("VALOR").asCurrency(), Currency());
    EXPECT_EQ(p.query.fieldByName("VALOR").asInteger(), 0);
}

// Text is UTF-8 in the program and Latin-1 at the column. Accents must survive both conversions,
// and a character with no Latin-1 form must stop the post instead of being replaced.
TEST_F(DbLayer, AcentosLatin1IdaEVoltaECaractereForaDoLatin1EhErro)
{
    Conexao c(s_db->params());
    c.connection.open();
    Pessoas p(c.connection);
    const std::string nome = "João Ávila Çãõü ÿ";
    p.query.append();
    p.query.fieldByName("ID").setInteger(1);
    p.query.fieldByName("NOME").setString(nome);
    p.query.post();
    p.query.refresh();
    EXPECT_EQ(p.query.fieldByName("NOME").asString(), nome);
    // The accented text is cut by characters, not by bytes of UTF-8.
    p.query.append();
    p.query.fieldByName("ID").setInteger(2);
    // 27 characters but 54 bytes in UTF-8. Keeping 25 characters drops the final "ãõ"; a cut at 25
    // bytes would end in the middle of the 13th character.
    p.query.fieldByName("NOME").setString("ÁÉÍÓÚáéíóúÁÉÍÓÚáéíóúÁÉÍÓÚãõ");
    p.query.post();
    EXPECT_EQ(s_db->scalar("SELECT NOME FROM PESSOAS WHERE ID = 2").asString(), "ÁÉÍÓÚáéíóúÁÉÍÓÚáéíóúÁÉÍÓÚ");

    p.query.append();
    p.query.fieldByName("ID").setInteger(3);
    p.query.fieldByName("NOME").setString("Preço 10 €");
    try {
        // The conversion fails before the row is stored, and the message has to show the offending
        // character so that a user can find it in the text.
        p.query.post();
        FAIL() << "um caractere fora do Latin-1 foi aceito";
    } catch (const ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("€"), std::string::npos) << e.what();
    }
    EXPECT_EQ(s_db->scalar("SELECT COUNT(*) FROM PESSOAS WHERE ID = 3").asInteger(), 0);
}

// One name is one parameter however often it appears in the statement, and setting it once fills
// each place.
TEST_F(DbLayer, ParametroRepetidoRecebeOMesmoValor)
{
    s_db->execute("INSERT INTO PESSOAS (ID, NOME) VALUES (1, 'A')");
    s_db->execute("INSERT INTO PESSOAS (ID, NOME) VALUES (2, 'B')");
    s_db->execute("INSERT INTO PESSOAS (ID, NOME) VALUES (3, ':X')");
    Conexao c(s_db->params());
    c.connection.open();
    Query q(c.connection);
    // The ':X' inside the string and the comment are not parameters.
    q.setSql("SELECT ID FROM PESSOAS /* :Y */ WHERE ID = :X OR ID = :X + 1 OR NOME = ':X' ORDER BY ID");
    ASSERT_EQ(q.params().size(), 1u);
    // Lower case on purpose: the statement says :X, and parameter names are matched without regard
    // to case.
    q.paramByName("x").setInteger(1);
    q.open();
    ASSERT_EQ(q.recordCount(), 3u);
    std::vector<std::int64_t> ids;
    for (q.first(); !q.eof(); q.next())
        ids.push_back(q.fieldByName("ID").asInteger());
    EXPECT_EQ(ids, (std::vector<std::int64_t> {1, 2, 3}));
    EXPECT_THROW(q.paramByName("Z"), UsageError);
    EXPECT_THROW(q.fieldByName("NOPE"), UsageError);
}

// A statement's parameters carry the type, size and scale of the columns they are compared with,
// and the fields convert their values to text in the program's own formats.
TEST_F(DbLayer, MetadadosEValoresDeParametrosECampos)
{
    s_db->execute("INSERT INTO PESSOAS (ID, NOME, VALOR, NASCIMENTO, UF) VALUES (7, 'Zé', 12.345, '2001-02-03', 'S')");
    Conexao c(s_db->params());
    c.connection.open();
    Query q(c.connection);
    q.setSql("SELECT ID, NOME, VALOR, NASCIMENTO, UF FROM PESSOAS WHERE NOME = :NOME AND VALOR > :VALOR");
    q.paramByName("NOME").setString("Zé");
    // The column rounds 12.345 to 12.35 when the row is inserted, so it passes the test of being
    // greater than 12.34.
    q.paramByName("VALOR").setCurrency(Currency::parse("12.34"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1u);
    const Param& nome = q.paramByName("NOME");
    ASSERT_TRUE(nome.declared());
    EXPECT_TRUE(nome.isPlainText());
    EXPECT_EQ(nome.size(), 25u);
    // Scale is a power of ten, so two decimal places are -2, as Firebird reports them.
    EXPECT_EQ(q.paramByName("VALOR").declared()->scale, -2);
    EXPECT_EQ(q.fieldByName("VALOR").asCurrency(), Currency::parse("12.35")); // the column holds two places
    EXPECT_EQ(q.fieldByName("NASCIMENTO").asDate(),
        Date(std::chrono::year(2001), std::chrono::month(2), std::chrono::day(3)));
    // Dates turn into text as day/month/year: this is 3 February, not 2 March.
    EXPECT_EQ(q.fieldByName("NASCIMENTO").asString(), "03/02/2001");
    EXPECT_EQ(q.fieldByName("UF").asString(), "S"); // CHAR(2) without its padding
    EXPECT_EQ(q.fieldByName("ID").asString(), "7");
}

constexpr std::array<std::string_view, 3> kColunasDaPessoa = {"ID", "NOME", "UF"};
// PESSOAS has no CPF column, so building a Fields over this list must fail at once, before a
// column is read through it.
constexpr std::array<std::string_view, 2> kComUmaQueFalta = {"ID", "CPF"};

// A column is found by its name, in any case, the one way whichever member asks: the field, its position, the probe
// and a fixed list all name the same column, and a name the query lacks is the same error everywhere.
TEST_F(DbLayer, ColunaAchadaPeloNomeDoMesmoJeitoPorQualquerCaminho)
{
    s_db->execute("INSERT INTO PESSOAS (ID, NOME, UF) VALUES (1, 'Ana', 'SP')");
    Conexao c(s_db->params());
    c.connection.open();
    Query q(c.connection);
    struct Caso
    {
        const char* nome;
        // Position in the SELECT list, counted from zero.
        std::size_t coluna;
        const char* valor;
    };
    struct Leiaute
    {
        const char* sql;
        std::vector<Caso> casos;
    };
    // The same columns in two orders: UF moves from 0 to 1 and ID from 1 to 2. A position
    // remembered from the first layout would read the wrong column in the second.
    const Leiaute kLeiautes[] = {
        {"SELECT UF, ID, NOME FROM PESSOAS", {{"ID", 1, "1"}, {"id", 1, "1"}, {"Nome", 2, "Ana"}, {"uf", 0, "SP"}}},
        {"SELECT NOME, UF, ID FROM PESSOAS", {{"ID", 2, "1"}, {"nOmE", 0, "Ana"}, {"UF", 1, "SP"}}},
    };
    for (const auto& l : kLeiautes) {
        SCOPED_TRACE(l.sql);
        // From the second layout on, the query is still open with the previous one when it gets
        // the new text, so positions found earlier must be dropped here.
        q.setSql(l.sql);
        q.open();
        // Built after the open, because it resolves its names against the columns the query has at
        // that moment.
        const Fields<kColunasDaPessoa> lista(q);
        for (const auto& caso : l.casos) {
            SCOPED_TRACE(caso.nome);
            EXPECT_EQ(q.fieldIndex(caso.nome), caso.coluna);
            // Reports a missing column through its result instead of throwing. Position 0 still
            // counts as found, as for "uf" in the first layout.
            EXPECT_EQ(q.findField(caso.nome), caso.coluna);
            EXPECT_EQ(q.fieldByName(caso.nome).asString(), caso.valor);
            EXPECT_EQ(q.valueAt(0, caso.coluna).asString(), caso.valor);
        }
        // The list follows the layout the query has now.
        EXPECT_EQ(lista["ID"].asString(), "1");
        EXPECT_EQ(lista["NOME"].asString(), "Ana");
        EXPECT_EQ(lista["UF"].asString(), "SP");
        EXPECT_EQ(lista.column("UF"), q.fieldIndex("UF"));

        EXPECT_FALSE(q.findField("CPF"));
        // The message repeats the name as the caller spelled it, so "cpf" stays in lower case
        // although the lookup ignores case.
        const std::pair<std::function<void()>, const char*> kPedidos[] = {
            {[&] { q.fieldByName("CPF"); }, "Campo 'CPF' não encontrado"},
            {[&] { q.fieldIndex("cpf"); }, "Campo 'cpf' não encontrado"},
            {[&] { const Fields<kComUmaQueFalta> faltando(q); }, "Campo 'CPF' não encontrado"},
        };
        for (const auto& [pedido, mensagem] : kPedidos) {
            try {
                pedido();
                ADD_FAILURE() << "a column the query lacks was found";
            } catch (const UsageError& e) {
                EXPECT_STREQ(e.what(), mensagem);
            }
        }
    }
}

// Sorting works on the rows already fetched, and it compares text by letter, ignoring accents and
// case.
TEST_F(DbLayer, OrdenaPelosNomesDeCamposSemExecutarDeNovo)
{
    s_db->execute("INSERT INTO PESSOAS (ID, NOME) VALUES (1, 'Bruno')");
    s_db->execute("INSERT INTO PESSOAS (ID, NOME) VALUES (2, 'álvaro')");
    s_db->execute("INSERT INTO PESSOAS (ID, NOME) VALUES (3, 'Carla')");
    Conexao c(s_db->params());
    c.connection.open();
    Query q(c.connection);
    q.setSql("SELECT ID, NOME FROM PESSOAS ORDER BY ID");
    q.open();
    // Walks the rows from the first to the last and returns their IDs in the current order.
    auto ids = [&] {
        std::vector<std::int64_t> v;
        for (q.first(); !q.eof(); q.next())
            v.push_back(q.fieldByName("ID").asInteger());
        return v;
    };
    // By character code "álvaro" would come after "Carla" and give 1, 3, 2. The expected 2, 1, 3
    // places it under A, before "Bruno".
    q.setIndexFieldNames("NOME");
    s_db->execute("DELETE FROM PESSOAS"); // no new execution: the fetched rows are ordered
    EXPECT_EQ(ids(), (std::vector<std::int64_t> {2, 1, 3}));
    // The suffix :D asks for descending order.
    q.setIndexFieldNames("NOME:D");
    EXPECT_EQ(ids(), (std::vector<std::int64_t> {3, 1, 2}));
    // An empty list brings back the order in which the rows were fetched, here by ID.
    q.setIndexFieldNames("");
    EXPECT_EQ(ids(), (std::vector<std::int64_t> {1, 2, 3}));
    EXPECT_THROW(q.setIndexFieldNames("NADA"), UsageError);
}

// The hook runs inside post, before the row goes to the database. What it sets is stored with the
// row, and an exception it throws leaves post with its own type and keeps the row out.
TEST_F(DbLayer, GanchoAntesDeGravarPodeCompletarOuImpedir)
{
    Conexao c(s_db->params());
    c.connection.open();
    Pessoas p(c.connection);
    p.query.setBeforePost([](Query& q) {
        // The first row never sets NOME, which reads as an empty text here, so it passes and
        // receives its state.
        if (q.fieldByName("NOME").asString() == "proibido")
            throw std::runtime_error("recusado pelo gancho");
        q.fieldByName("UF").setString("SP");
    });
    p.query.append();
    p.query.fieldByName("ID").setInteger(1);
    p.query.post();
    EXPECT_EQ(s_db->scalar("SELECT UF FROM PESSOAS WHERE ID = 1").asString(), "SP");
    p.query.append();
    p.query.fieldByName("ID").setInteger(2);
    p.query.fieldByName("NOME").setString("proibido");
    EXPECT_THROW(p.query.post(), std::runtime_error);
    EXPECT_EQ(s_db->scalar("SELECT COUNT(*) FROM PESSOAS").asInteger(), 1);
}

// After a refusal by the server the caller gets the server's own text, the table is as before, and
// the query keeps the rejected row open until cancel.
TEST_F(DbLayer, LinhaRecusadaPeloBancoNaoMudaNadaETrazOErroDoServidor)
{
    s_db->execute("INSERT INTO PESSOAS (ID, NOME) VALUES (1, 'A')");
    Conexao c(s_db->params());
    c.connection.open();
    Pessoas p(c.connection);
    p.query.append();
    p.query.fieldByName("ID").setInteger(1); // duplicate key
    p.query.fieldByName("NOME").setString("B");
    try {
        p.query.post();
        FAIL() << "chave duplicada aceita";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("PRIMARY"), std::string::npos) << e.what();
    }
    // One query checks two things: "A1" means the greatest name is still A and there is still one
    // row. A stored second row would give "B2".
    EXPECT_EQ(s_db->scalar("SELECT MAX(NOME) || COUNT(*) FROM PESSOAS").asString(), "A1");
    // The failed row stays in insert state; the rows of the query are unchanged.
    EXPECT_EQ(p.query.state(), Query::State::Insert);
    // Drops the rejected row and leaves the one row loaded when the query was opened.
    p.query.cancel();
    EXPECT_EQ(p.query.recordCount(), 1u);
}

TEST_F(DbLayer, ProcedimentoTemOsParametrosDeclarados)
{
    Conexao c(s_db->params());
    Transaction manual(c.connection);
    // With automatic start off, preparing or executing cannot begin this transaction; start has to
    // be called first, as the refusal below shows.
    manual.setAutoStart(false);
    manual.setAutoStop(false);
    manual.setAutoCommit(false);
    c.connection.open();
    StoredProc proc(c.connection);
    proc.setProcName("PROC_CADASTRANOTA");
    proc.setTransaction(&manual);
    EXPECT_THROW(proc.prepare(), UsageError); // its transaction is under manual control and not started
    manual.start();
    // Preparing is what fills the parameter list with the names and types the database declares,
    // in their declared order, so the checks on params come after it.
    proc.prepare();
    ASSERT_EQ(proc.params().size(), 68u);
    EXPECT_EQ(proc.params()[0].name(), "CAIXA");
    EXPECT_TRUE(proc.paramByName("CAIXA").isInteger());
    EXPECT_TRUE(proc.paramByName("TIPOVENDA").isPlainText());
    EXPECT_EQ(proc.paramByName("CPFCNPJ").size(), 18u);
    EXPECT_EQ(proc.paramByName("DATANOTA").declared()->category(), ColumnInfo::Category::Date);
    EXPECT_EQ(proc.paramByName("TOTALPRODUTOSNOTA").declared()->category(), ColumnInfo::Category::Scaled);
    EXPECT_EQ(proc.params().back().name(), "TRANSPUF");
    EXPECT_THROW(proc.paramByName("NAO_EXISTE"), UsageError);
    // Without pending items the procedure refuses, with its own message.
    proc.paramByName("CAIXA").setInteger(888888);
    try {
        // The exception is raised while the procedure runs, and its text must reach the caller
        // inside the DbError.
        proc.execProc();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("Nenhum item pendente"), std::string::npos) << e.what();
    }
    // The failed call does not end a transaction under manual control; the caller has to do it.
    manual.rollback();
    EXPECT_FALSE(manual.active());
}

struct FalhaDeConexao
{
    const char* caso;
    // Builds the parameters from the working ones with a single entry replaced, so one cause alone
    // explains the failure. A lambda without captures converts to this pointer.
    std::vector<std::string> (*params)(const TestDatabase&);
    // Text the error must contain, so that it points to the cause of this case.
    const char* trecho;
};

TEST_F(DbLayer, FalhasAoConectarTrazemAMensagemDoServidorSemASenha)
{
    const FalhaDeConexao kCasos[] = {
        {"senha errada",
            [](const TestDatabase& d) {
                // The entries are replaced by position: 2 is the database, 4 the password and 6
                // the server. A change in the order returned by params() breaks these cases.
                auto p = d.params();
                p[4] = "Password=Errada;#123";
                return p;
            },
            "password"},
        {"banco inexistente",
            [](const TestDatabase& d) {
                auto p = d.params();
                p[2] = "Database=/var/lib/firebird/3.0/data/nao-existe.fdb";
                return p;
            },
            "nao-existe.fdb"},
        {"servidor que não responde",
            [](const TestDatabase& d) {
                auto p = d.params();
                p[6] = "Server=127.0.0.9";
                return p;
            },
            "127.0.0.9"},
    };
    for (const auto& k : kCasos) {
        SCOPED_TRACE(k.caso);
        Conexao c(k.params(*s_db));
        // Read back from the connection, so the check below looks for the password that this very
        // attempt used, the wrong one included.
        std::string senha = c.connection.param("Password");
        try {
            c.connection.open();
            FAIL() << "conectou";
        } catch (const DbError& e) {
            std::string text = e.what();
            EXPECT_NE(text.find(k.trecho), std::string::npos) << text;
            EXPECT_EQ(text.find(senha), std::string::npos) << text;
        }
        // A failed open leaves the connection closed, not half open.
        EXPECT_FALSE(c.connection.connected());
    }
    EXPECT_FALSE(std::ifstream("/var/lib/firebird/3.0/data/nao-existe.fdb").good()); // opening never creates
}

// After a lost attachment a read can simply be run again, but a write may or may not have reached
// the server. The rule checked here is that the row ends up stored exactly once.
TEST_F(DbLayer, ConexaoDerrubadaNoServidorEhRestabelecidaSemGravarEmDobro)
{
    Conexao c(s_db->params());
    c.connection.open();
    Pessoas p(c.connection);
    // Runs on the attachment of s_db, which spares itself through CURRENT_CONNECTION; system
    // attachments are left out too.
    auto derrubar = [&] {
        // Ends every attachment of the test connection's database but the one doing the ending.
        s_db->execute("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                      "AND MON$REMOTE_PROCESS IS NOT NULL AND MON$SYSTEM_FLAG = 0");
    };

    // A read notices the loss, attaches again and runs.
    derrubar();
    // The refresh needs no help from the test: it attaches again and reads the still empty table.
    p.query.refresh();
    EXPECT_EQ(p.query.recordCount(), 0u);

    // A write that notices it either runs once or fails with a clear text; the next use works.
    derrubar();
    p.query.append();
    p.query.fieldByName("ID").setInteger(1);
    p.query.fieldByName("NOME").setString("uma vez");
    try {
        p.query.post();
    } catch (const DbError& e) {
        // On failure nothing was stored, so the caller may cancel the rejected row and post it
        // afresh. The count below would be 2 if the first attempt had gone through as well.
        EXPECT_NE(std::string(e.what()).find("conexão"), std::string::npos) << e.what();
        p.query.cancel();
        p.query.append();
        p.query.fieldByName("ID").setInteger(1);
        p.query.fieldByName("NOME").setString("uma vez");
        p.query.post();
    }
    EXPECT_EQ(s_db->scalar("SELECT COUNT(*) FROM PESSOAS WHERE NOME = 'uma vez'").asInteger(), 1);
    p.query.refresh();
    EXPECT_EQ(p.query.recordCount(), 1u);
}

// Inserts sent in packs store the same rows, column by column, as inserts sent one by one: the block's variables
// take the insert's own types (texts cut to their size, empty texts as NULL, amounts rounded to the column).
TEST_F(DbLayer, InclusoesEmPacotesGravamAsMesmasLinhas)
{
    Conexao c(s_db->params());
    c.connection.open();
    Transaction manual(c.connection);
    manual.setAutoCommit(false);
    // A null pointer leaves the field unset, while "" sets an empty text; both must end as NULL in
    // the column by either route.
    struct Linha
    {
        const char* nome;
        const char* valor;
        bool comData;
        const char* uf;
    };
    // Chosen for the places where the two routes could differ: amounts that fall halfway between
    // cents, a name over 25 characters, quotes and a semicolon inside a text, accents, and a state
    // made of blanks.
    const Linha kLinhas[] = {{"Ana", "10.5", true, "SP"}, {"", "0.005", false, ""},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "-3.3349", true, "MG"}, {"João Ávila", "0.015", false, "RJ"},
        {"O'Brien; \"aspas\"", "99999.99", true, nullptr}, {nullptr, nullptr, false, "BA"},
        // A pack of its own whose date and state are NULL in every row: written as NULL in the block.
        {"Sem data", "2", false, nullptr}, {"Sem data 2", "3", false, nullptr}, {"Sem data 3", nullptr, false, ""},
        {"Zé", "1", true, "  "}};
    // Posts the same rows starting at the given ID, so that the two sets can share the table
    // without breaking the primary key.
    auto postar = [&](Pessoas& p, int primeiroId) {
        int id = primeiroId;
        for (const auto& l : kLinhas) {
            p.query.append();
            p.query.fieldByName("ID").setInteger(id++);
            if (l.nome)
                p.query.fieldByName("NOME").setString(l.nome);
            if (l.valor)
                p.query.fieldByName("VALOR").setCurrency(Currency::parse(l.valor));
            if (l.comData)
                p.query.fieldByName("NASCIMENTO").setDate(std::chrono::year(1990) / 2 / 28);
            if (l.uf)
                p.query.fieldByName("UF").setString(l.uf);
            p.query.post();
        }
    };
    Pessoas umaAUma(c.connection);
    // Opened before anything is posted, so it loads no rows and its count further down covers its
    // own ten alone.
    Pessoas emPacotes(c.connection);
    postar(umaAUma, 1);
    emPacotes.query.setUpdateTransaction(&manual);
    // Rows now wait in memory, and each third post sends a pack. Both settings have to be in place
    // before the first post.
    emPacotes.query.setCachedUpdates(true, 3);
    postar(emPacotes, 101);
    // Ten rows make packs of 3, 3 and 3, with one row left over for applyUpdates.
    EXPECT_EQ(emPacotes.query.updatesPending(), 1u); // three packs of three went as they filled
    EXPECT_EQ(emPacotes.query.recordCount(), 10u);
    EXPECT_EQ(s_db->scalar("SELECT COUNT(*) FROM PESSOAS WHERE ID > 100").asInteger(), 0); // not committed yet
    emPacotes.query.applyUpdates();
    EXPECT_EQ(emPacotes.query.updatesPending(), 0u);
    manual.commit();
    // The ID is left out of both selections because it differs by design; ordering by it still
    // lines up row 1 with row 101, row 2 with row 102 and so on.
    auto uma = s_db->rows("SELECT NOME, VALOR, NASCIMENTO, UF FROM PESSOAS WHERE ID < 100 ORDER BY ID");
    auto pacotes = s_db->rows("SELECT NOME, VALOR, NASCIMENTO, UF FROM PESSOAS WHERE ID > 100 ORDER BY ID");
    ASSERT_EQ(uma.size(), 10u);
    EXPECT_EQ(pacotes, uma);
    EXPECT_EQ(uma[2][0].asString(), "ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_TRUE(uma[1][0].isNull());
    EXPECT_EQ(uma[3][0].asString(), "João Ávila");
}

// A server that takes shorter statement texts (Firebird 2.5: 64 KB) gets smaller blocks, and the same rows.
TEST_F(DbLayer, BlocosMenoresParaOLimiteDeTextoDoServidor)
{
    Conexao c(s_db->params());
    c.connection.open();
    Transaction manual(c.connection);
    manual.setAutoCommit(false);
    Pessoas p(c.connection);
    p.query.setUpdateTransaction(&manual);
    p.query.setCachedUpdates(true, 40);
    // Far too short for 40 rows in one block, so the pack of 40 has to be split over several
    // statements.
    p.update.setStatementTextLimit(1500);
    for (int id = 1; id <= 40; ++id) {
        p.query.append();
        p.query.fieldByName("ID").setInteger(id);
        p.query.fieldByName("NOME").setString("Pessoa " + std::to_string(id));
        p.query.fieldByName("VALOR").setCurrency(Currency::fromInteger(id));
        p.query.post();
    }
    // The fortieth post fills the pack, which goes out without a call to applyUpdates.
    EXPECT_EQ(p.query.updatesPending(), 0u);
    // Fewer than 40 rows per block proves the limit was obeyed, and at least 2 that it did not
    // fall back to single inserts.
    EXPECT_LT(p.update.rowsPerBlock(), 40u);
    EXPECT_GE(p.update.rowsPerBlock(), 2u);
    manual.commit();
    EXPECT_EQ(s_db->scalar("SELECT COUNT(*) FROM PESSOAS").asInteger(), 40);
    // The amounts are 1 to 40, and 40 * 41 / 2 = 820, so a lost, repeated or altered row would
    // show in the sum.
    EXPECT_EQ(
        s_db->scalar("SELECT CAST(SUM(VALOR) AS NUMERIC(18,2)) FROM PESSOAS").asCurrency(), Currency::fromInteger(820));
}

// Columns the caller says hold one value in every row travel once per block, and the rows stored are those the
// inserts one by one store; a column empty in every row is still written as NULL.
TEST_F(DbLayer, ColunasDeUmValorSoViajamUmaVezPorBloco)
{
    struct Caso
    {
        const char* nome;
        std::vector<std::string> umaVez;
        bool comDataEUf; // every row with the same date and state; none otherwise
        // Per block (3 rows, then the last one): its markers.
        std::vector<std::pair<std::int64_t, std::int64_t>> blocos;
    };
    // Markers for a block of 3 rows: five columns in each row make 15; with date and state sent
    // once, 3 * 3 + 2 = 11; with both empty, 3 * 3 = 9. A block of one row needs 5, or 3 when
    // those two are empty.
    const Caso kCasos[] = {
        {"data e estado uma vez", {"NASCIMENTO", "UF"}, true, {{1, 5}, {3, 11}}},
        {"nomes em minúsculas", {"uf", "Nascimento"}, true, {{1, 5}, {3, 11}}},
        {"nenhuma", {}, true, {{1, 5}, {3, 15}}},
        // Empty in every row: NULL in the block, neither declared nor sent.
        {"estado vazio uma vez", {"UF"}, false, {{1, 3}, {3, 9}}},
    };
    for (const Caso& caso : kCasos) {
        SCOPED_TRACE(caso.nome);
        // The fixture empties the table once per test, but this loop reuses IDs 1 to 7 and 101 to
        // 107 in each case and would hit the primary key without it.
        SetUp();
        Conexao c(s_db->params());
        c.connection.open();
        Transaction manual(c.connection);
        manual.setAutoCommit(false);
        auto postar = [&](Pessoas& p, int primeiroId) {
            const char* kNomes[] = {"Ana", "Bia", "Caio", "Davi", "Eva", "Fábio", "Gil"};
            int id = primeiroId;
            for (const char* nome : kNomes) {
                p.query.append();
                p.query.fieldByName("ID").setInteger(id);
                p.query.fieldByName("NOME").setString(nome);
                // The remainder gives rows 1 and 101 the same amount, 1.125, so the two sets can
                // be compared. The third decimal makes the rounding to the column part of the
                // comparison.
                p.query.fieldByName("VALOR").setCurrency(Currency::fromInteger(id % 100) + Currency::parse("0.125"));
                if (caso.comDataEUf) {
                    p.query.fieldByName("NASCIMENTO").setDate(std::chrono::year(1990) / 2 / 28);
                    p.query.fieldByName("UF").setString("SP");
                } else {
                    p.query.fieldByName("UF").setString("");
                }
                p.query.post();
                ++id;
            }
        };
        Pessoas umaAUma(c.connection);
        postar(umaAUma, 1);
        Pessoas emBlocos(c.connection);
        // Has to come before the rows are posted, since the blocks are built from this choice as
        // packs fill.
        emBlocos.update.setOncePerBlock(caso.umaVez);
        emBlocos.query.setUpdateTransaction(&manual);
        emBlocos.query.setCachedUpdates(true, 3);
        postar(emBlocos, 101);
        emBlocos.query.applyUpdates();
        manual.commit();
        auto uma = s_db->rows("SELECT NOME, VALOR, NASCIMENTO, UF FROM PESSOAS WHERE ID < 100 ORDER BY ID");
        auto blocos = s_db->rows("SELECT NOME, VALOR, NASCIMENTO, UF FROM PESSOAS WHERE ID > 100 ORDER BY ID");
        ASSERT_EQ(uma.size(), 7u);
        EXPECT_EQ(blocos, uma);
        EXPECT_EQ(uma[6][3].asString(), caso.comDataEUf ? "SP" : "");
        EXPECT_EQ(uma[6][3].isNull(), !caso.comDataEUf);
        // Seven rows in packs of three use two block shapes, one for 3 rows and one for the last
        // row. The lookup goes by the attachment of this case's own connection, so blocks prepared
        // by earlier cases do not mix in.
        EXPECT_EQ(BlocosPreparados(*s_db, c.connection.attachmentId()), caso.blocos);
    }
}

// A row that breaks the promise of one value is refused before anything goes, even the packs before it; the rows
// wait, as after a refused pack. A column the insert takes no value from is refused too.
TEST_F(DbLayer, ColunaDeUmValorComOutroValorNaoGravaNada)
{
    Conexao c(s_db->params());
    c.connection.open();
    Transaction manual(c.connection);
    manual.setAutoCommit(false);
    Pessoas p(c.connection);
    p.update.setOncePerBlock({"UF"});
    p.query.setUpdateTransaction(&manual);
    // Ten is more than the four rows posted, so they stay queued until applyUpdates.
    p.query.setCachedUpdates(true, 10);
    auto postar = [&](int id, const char* uf) {
        p.query.append();
        p.query.fieldByName("ID").setInteger(id);
        if (uf)
            p.query.fieldByName("UF").setString(uf);
        p.query.post();
    };
    for (auto [id, uf] : {std::pair {1, "SP"}, {2, "SP"}, {3, "SP"}, {4, "RJ"}})
        postar(id, uf);
    // Changing the size keeps the queue. The packs become SP, SP and SP, RJ: the first agrees
    // within itself, and the difference appears in the second alone.
    p.query.setCachedUpdates(true, 2); // two packs: the first would do
    try {
        p.query.applyUpdates();
        ADD_FAILURE() << "a fourth state went in";
    } catch (const UsageError& e) {
        EXPECT_NE(std::string(e.what()).find("A coluna UF tem valores diferentes"), std::string::npos) << e.what();
    }
    EXPECT_EQ(p.query.updatesPending(), 4u);
    EXPECT_EQ(s_db->scalar("SELECT COUNT(*) FROM PESSOAS").asInteger(), 0);
    // Uncommitted rows would be invisible to s_db, so the zero above could hide a pack already
    // sent. Committing and counting again shows that nothing had gone.
    manual.commit();
    EXPECT_EQ(s_db->scalar("SELECT COUNT(*) FROM PESSOAS").asInteger(), 0);
    // The refused rows would otherwise stay at the head of the queue and fail the next pack too.
    p.query.cancelUpdates();
    // NULL and an empty text are the same value.
    postar(5, nullptr);
    postar(6, "");
    postar(7, nullptr);
    postar(8, "");
    EXPECT_EQ(p.query.updatesPending(), 0u);
    manual.commit();
    EXPECT_EQ(s_db->scalar("SELECT COUNT(*) FROM PESSOAS WHERE UF IS NULL").asInteger(), 4);

    p.update.setOncePerBlock({"UF", "IDADE"});
    // A single row does not fill a pack of two, so the unknown column comes to light in
    // applyUpdates and not in the post.
    postar(9, "SP");
    try {
        p.query.applyUpdates();
        ADD_FAILURE() << "a column that is not in the insert was taken";
    } catch (const UsageError& e) {
        EXPECT_NE(std::string(e.what()).find("IDADE"), std::string::npos) << e.what();
    }
    EXPECT_EQ(p.query.updatesPending(), 1u);
}

// Rows kept compactly read as the ordinary rows do, cell by cell, in any order asked, whether a column repeats
// its values (the state, the amount, the date, NULL among them) or not (the code, the name), over more rows than
// a column's values are looked up for; they are only read.
TEST_F(DbLayer, LinhasCompactasLidasComoAsOutras)
{
    // SET TERM changes the script's terminator, so the semicolons inside the block do not end it.
    // The remainders make columns that repeat a few values, with NULLs, beside ID and NOME, which
    // hardly repeat.
    s_db->runScript("SET TERM ^;\n"
                    "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 6000) DO BEGIN "
                    "INSERT INTO PESSOAS (ID, NOME, VALOR, NASCIMENTO, UF) VALUES (:I, "
                    "IIF(MOD(:I, 500) = 0, NULL, 'Nome bem comprido ' || :I), "
                    "IIF(MOD(:I, 11) = 0, NULL, MOD(:I, 7) * 1.25), "
                    "IIF(MOD(:I, 3) = 0, NULL, DATE '1990-01-01' + MOD(:I, 40)), "
                    "DECODE(MOD(:I, 4), 0, 'SP', 1, 'RJ', 2, 'MG', NULL)); I = I + 1; END END^\n"
                    "SET TERM ;^\nCOMMIT;\n");
    Conexao c(s_db->params());
    c.connection.open();
    // Opens the same statement in either form; the form has to be chosen while the query is
    // closed.
    auto abrir = [&](Query& q, bool compacta) {
        q.setSql("SELECT ID, NOME, VALOR, NASCIMENTO, UF FROM PESSOAS WHERE ID > :MINIMO ORDER BY ID");
        q.paramByName("MINIMO").setInteger(0);
        q.setCompactRows(compacta);
        q.open();
    };
    Query comum(c.connection);
    Query compacta(c.connection);
    abrir(comum, false);
    abrir(compacta, true);
    EXPECT_TRUE(compacta.compactRows());
    auto iguais = [&](const char* quando) {
        SCOPED_TRACE(quando);
        ASSERT_EQ(compacta.recordCount(), comum.recordCount());
        ASSERT_EQ(compacta.fieldCount(), 5u);
        // Differences are counted and checked once, since a check per cell could print 30,000
        // failures for 6,000 rows of five columns.
        std::size_t diferentes = 0;
        for (std::size_t r = 0; r < comum.recordCount(); ++r)
            for (std::size_t k = 0; k < comum.fieldCount(); ++k)
                diferentes += !(compacta.valueAt(r, k) == comum.valueAt(r, k));
        EXPECT_EQ(diferentes, 0u);
        // First, middle and last row, read this time through the current record, a different path
        // from valueAt.
        for (std::size_t r : {std::size_t {0}, comum.recordCount() / 2, comum.recordCount() - 1}) {
            comum.setRecNo(r);
            compacta.setRecNo(r);
            for (const char* campo : {"ID", "NOME", "VALOR", "NASCIMENTO", "UF"})
                EXPECT_EQ(compacta.fieldByName(campo).value(), comum.fieldByName(campo).value()) << campo << r;
        }
    };
    iguais("como lidas");
    EXPECT_EQ(compacta.recordCount(), 6000u);
    // Rows count from zero and IDs from one, so row 4998 holds ID 4999, and row 4999 holds ID
    // 5000, a multiple of 500 whose name is NULL. Row 5 is ID 6: 6 * 1.25 = 7.5, and remainder 2
    // by four gives MG.
    EXPECT_EQ(compacta.valueAt(4998, 1).asString(), "Nome bem comprido 4999");
    EXPECT_TRUE(compacta.valueAt(4999, 1).isNull());
    EXPECT_TRUE(compacta.valueAt(499, 1).isNull());
    EXPECT_EQ(compacta.valueAt(5, 2).asCurrency(), Currency::parse("7.5"));
    EXPECT_EQ(compacta.valueAt(5, 4).asString(), "MG");

    // The 12 rows without a name tie when sorted by NOME, and also under UF;NOME:D because they
    // share the state SP. Both forms must leave tied rows in the same order, or the comparison
    // fails.
    for (const char* ordem : {"UF;NOME:D", "VALOR:D;NASCIMENTO;ID", "NOME"}) {
        comum.setIndexFieldNames(ordem);
        compacta.setIndexFieldNames(ordem);
        iguais(ordem);
    }

    // The refresh has to pick up a state and a name that were not among the values first read, and
    // ten rows fewer.
    s_db->execute("UPDATE PESSOAS SET UF = 'BA', NOME = 'Outro' WHERE ID <= 10");
    s_db->execute("DELETE FROM PESSOAS WHERE ID > 5990");
    comum.refresh();
    compacta.refresh();
    iguais("lidas de novo");
    EXPECT_EQ(compacta.recordCount(), 5990u);

    // Only read: nothing of them can be written, and their form changes with the query closed.
    compacta.first();
    EXPECT_THROW(compacta.append(), UsageError);
    EXPECT_THROW(compacta.edit(), UsageError);
    EXPECT_THROW(compacta.currentValues(), UsageError);
    EXPECT_EQ(compacta.state(), Query::State::Browse);
    EXPECT_THROW(compacta.setCompactRows(false), UsageError);
    // The refused calls must leave the query browsing, with its rows as they were.
    iguais("depois das recusas");
    compacta.clearRows();
    EXPECT_EQ(compacta.recordCount(), 0u);
    // With no rows left the columns are still known, and a field reads as NULL instead of failing.
    EXPECT_TRUE(compacta.fieldByName("NOME").isNull());
    compacta.close();
    compacta.setCompactRows(false);
    compacta.open();
    iguais("de volta à forma comum");
}

// A row the database refuses sinks its whole pack; the rows wait until the caller drops them.
TEST_F(DbLayer, PacoteRecusadoNaoGravaNadaEFicaNaFila)
{
    Conexao c(s_db->params());
    c.connection.open();
    Transaction manual(c.connection);
    manual.setAutoCommit(false);
    Pessoas p(c.connection);
    p.query.setUpdateTransaction(&manual);
    // The four rows do not fill a pack of ten, so the repeated key surfaces in applyUpdates and
    // the posts succeed.
    p.query.setCachedUpdates(true, 10);
    for (int id : {1, 2, 2, 3}) { // the second 2 breaks the primary key
        p.query.append();
        p.query.fieldByName("ID").setInteger(id);
        p.query.post();
    }
    EXPECT_THROW(p.query.applyUpdates(), DbError);
    EXPECT_EQ(p.query.updatesPending(), 4u);
    manual.rollback();
    // Rolling back the transaction does not touch the queue. This call empties it and also takes
    // the unsent rows out of the query, whose count returns to 0.
    p.query.cancelUpdates();
    EXPECT_EQ(p.query.updatesPending(), 0u);
    EXPECT_EQ(p.query.recordCount(), 0u);
    EXPECT_EQ(s_db->scalar("SELECT COUNT(*) FROM PESSOAS").asInteger(), 0);
}

// A protected read of a table keeps every other transaction from writing it while it lives, and cannot start while
// another one is writing it; two protected reads of it go together. Without waiting, each refusal comes at once.
TEST_F(DbLayer, LeituraProtegidaImpedeQuemGravaATabela)
{
    Conexao a(s_db->params());
    a.connection.open();
    Conexao b(s_db->params());
    b.connection.open();
    // Returns the transaction configured but not started, because the table is reserved at the
    // moment of start.
    auto protegida = [](Connection& c) {
        auto t = std::make_unique<Transaction>(c);
        t->setReadOnly(true);
        t->setAutoCommit(false);
        t->setNoWait(true);
        t->setProtectedRead("PESSOAS");
        return t;
    };
    // Accepts either lock code, and also checks that a refusal is not mistaken for a lost
    // connection, which would call for attaching again.
    auto recusada = [](const std::function<void()>& f, const char* o_que) {
        try {
            f();
            ADD_FAILURE() << o_que << " não foi recusada";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.hasCode(isc_lock_conflict) || e.hasCode(isc_deadlock)) << o_que << ": " << e.what();
            EXPECT_FALSE(e.isConnectionLost()) << e.what();
        }
    };
    auto leitura = protegida(a.connection);
    EXPECT_EQ(leitura->protectedRead(), "PESSOAS");
    leitura->start();

    Transaction escrita(b.connection);
    escrita.setAutoCommit(false);
    escrita.setNoWait(true);
    Query inclusao(b.connection);
    inclusao.setTransaction(&escrita);
    inclusao.setSql("INSERT INTO PESSOAS (ID, NOME) VALUES (1, 'Ana')");
    // The insert starts its transaction by itself, and it is refused because the other attachment
    // holds the protected read.
    recusada([&] { inclusao.execSql(); }, "a inclusão");
    // Ends the refused attempt, so the same object can be started again further down.
    escrita.rollback();

    auto outraLeitura = protegida(b.connection);
    outraLeitura->start();
    EXPECT_TRUE(outraLeitura->active());
    Query contagem(a.connection);
    contagem.setTransaction(leitura.get());
    contagem.setSql("SELECT COUNT(*) AS N FROM PESSOAS");
    contagem.open();
    EXPECT_EQ(contagem.field(0).asInteger(), 0);
    contagem.close();
    // Both readers have to finish before the insert below can go in; one protected read left open
    // would be enough to refuse it.
    outraLeitura->commit();
    leitura->commit();

    // Free again: the row goes in, and while its transaction lasts no protected read starts.
    escrita.start();
    inclusao.execSql();
    recusada([&] { leitura->start(); }, "a leitura protegida");
    // A refused start leaves the transaction inactive, so the same object can be started once the
    // writer has committed.
    EXPECT_FALSE(leitura->active());
    escrita.commit();
    leitura->start();
    contagem.open();
    EXPECT_EQ(contagem.field(0).asInteger(), 1);
    contagem.close();
    leitura->commit();
    EXPECT_EQ(s_db->scalar("SELECT NOME FROM PESSOAS WHERE ID = 1").asString(), "Ana");
}

// Work of a transaction under manual control is never restarted in silence after its attachment was lost.
TEST_F(DbLayer, TransacaoManualPerdidaComAConexaoFalhaAteSerDesfeita)
{
    Conexao c(s_db->params());
    c.connection.open();
    Transaction manual(c.connection);
    manual.setAutoCommit(false);
    Pessoas p(c.connection);
    p.query.setUpdateTransaction(&manual);
    auto incluir = [&](int id) {
        p.query.append();
        p.query.fieldByName("ID").setInteger(id);
        p.query.post();
    };
    incluir(1);
    s_db->execute("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                  "AND MON$REMOTE_PROCESS IS NOT NULL AND MON$SYSTEM_FLAG = 0");
    // The query reads outside the manual transaction, so it can recover although that transaction
    // cannot. The connection is working again from here on, yet manual still counts as pending.
    p.query.refresh(); // a read notices the loss and goes on, on a fresh attachment
    EXPECT_TRUE(manual.pending());
    try {
        incluir(2);
        FAIL() << "gravou numa transação nova como se a primeira linha ainda existisse";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.what();
    }
    p.query.cancel();
    // The commit has to fail as well, or the caller would believe row 1 had been stored.
    EXPECT_THROW(manual.commit(), DbError);
    // Acknowledges the loss. After this the transaction can be used again, and row 3 goes in
    // normally.
    manual.rollback();
    EXPECT_FALSE(manual.pending());
    incluir(3);
    manual.commit();
    auto ids = s_db->rows("SELECT ID FROM PESSOAS");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0][0].asInteger(), 3);

    // Everything it held was committed (and the transaction kept): nothing is lost, and it goes on afresh.
    manual.start();
    incluir(4);
    // Commits row 4 but keeps the transaction open, so at the moment of the loss it has no
    // uncommitted work.
    manual.commitRetaining();
    s_db->execute("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                  "AND MON$REMOTE_PROCESS IS NOT NULL AND MON$SYSTEM_FLAG = 0");
    p.query.refresh();
    EXPECT_FALSE(manual.pending());
    incluir(5);
    manual.commit();
    // Rows 3, 4 and 5; rows 1 and 2 were never committed.
    EXPECT_EQ(s_db->scalar("SELECT COUNT(*) FROM PESSOAS").asInteger(), 3);
}

// One pair of calls covers the whole open, whatever steps it takes inside, so a cursor driven by
// the hook does not flicker.
TEST_F(DbLayer, CursorOcupadoSoNaInstrucaoMaisExterna)
{
    Conexao c(s_db->params());
    std::vector<bool> chamadas;
    // Installed before the connection is opened, so the recorded calls would also show one made
    // while attaching; the single pair expected below leaves no room for it.
    c.connection.setBusyHook([&](bool ocupado) { chamadas.push_back(ocupado); });
    c.connection.open();
    Query q(c.connection);
    q.setSql("SELECT COUNT(*) AS N FROM PESSOAS");
    q.open();
    EXPECT_EQ(chamadas, (std::vector<bool> {true, false}));
}

} // namespace
