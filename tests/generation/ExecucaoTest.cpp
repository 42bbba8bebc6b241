/*
 * Exercises IniciarTransacao and FinalizarTransacao, the pair that frames a stored procedure call,
 * against a real Firebird test database. A test builds a Chamada, calls IniciarTransacao to get an
 * active transaction and cleared parameters, sets some of them, and lets FinalizarTransacao
 * execute, commit or both. On failure that second call rolls back, hands a message to the callback
 * and returns false. The outcome is judged from the rows the procedures stored, read over another
 * connection, and from the state of the transaction and parameters left behind.
 */
#include "generation/Execucao.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using db::Value;
using testsupport::TestDatabase;

namespace {

// REGISTRA stores what it receives, with the transaction it ran in; FALHA stores a row and then raises.
constexpr const char* kProcedimentos = R"(
CREATE TABLE RECEBIDOS (
    TRANSACAO BIGINT,
    TEXTO VARCHAR(2),
    CURTO SMALLINT,
    INTEIRO INTEGER,
    GRANDE BIGINT,
    DATA DATE,
    VALOR NUMERIC(15,2),
    LIVRE VARCHAR(10)
);
CREATE EXCEPTION E_TESTE 'Estoque bloqueado pelo teste';
COMMIT;
SET TERM ^ ;
CREATE PROCEDURE REGISTRA (TEXTO VARCHAR(2), CURTO SMALLINT, INTEIRO INTEGER, GRANDE BIGINT, DATA DATE,
    VALOR NUMERIC(15,2), LIVRE VARCHAR(10))
AS
BEGIN
    INSERT INTO RECEBIDOS (TRANSACAO, TEXTO, CURTO, INTEIRO, GRANDE, DATA, VALOR, LIVRE)
    VALUES (CURRENT_TRANSACTION, :TEXTO, :CURTO, :INTEIRO, :GRANDE, :DATA, :VALOR, :LIVRE);
END^
CREATE PROCEDURE FALHA (LIVRE VARCHAR(10))
AS
BEGIN
    INSERT INTO RECEBIDOS (TRANSACAO, LIVRE) VALUES (CURRENT_TRANSACTION, :LIVRE);
    EXCEPTION E_TESTE;
END^
SET TERM ; ^
COMMIT;
)";

// The connection with the call's own transaction, as the main window has it for the registration procedure.
struct Chamada
{
    // Declared first because the transactions and the procedure are built on it; members are
    // destroyed in reverse order, so it also outlives them.
    db::Connection connection;
    db::Transaction leitura {connection};
    db::Transaction gravacao {connection};
    db::Transaction transacao {connection};
    db::StoredProc proc {connection};
    std::vector<std::string> mensagens;
    // Captures this, so a Chamada must stay where it was built: a copied or moved one would still
    // append to the first object's list.
    std::function<void(const std::string&)> mostrar = [this](const std::string& m) { mensagens.push_back(m); };

    Chamada(const std::vector<std::string>& params, const std::string& procedimento)
    {
        connection.params() = params;
        connection.setLoginPrompt(false);
        leitura.setReadOnly(true);
        // The connection's default transactions are kept apart from transacao, which belongs to
        // the procedure alone. What the tests see in transacao is therefore the work of the frame.
        connection.setDefaultReadTransaction(&leitura);
        connection.setDefaultUpdateTransaction(&gravacao);
        connection.open();
        proc.setProcName(procedimento);
        proc.setTransaction(&transacao);
    }
};

// The error the server gives for a call, caught outside the frame, to compare with what the operator is shown.
std::string ErroDireto(const std::vector<std::string>& params, const std::string& procedimento,
    const std::string& parametro, const std::string& valor)
{
    Chamada c(params, procedimento);
    // Without the frame, the transaction has to be started, and the procedure prepared, by hand
    // before the parameter can be found by name.
    c.transacao.start();
    c.proc.prepare();
    c.proc.paramByName(parametro).setString(valor);
    try {
        c.proc.execProc();
    } catch (const db::DbError& e) {
        // Undoes whatever the procedure stored before failing, so this rehearsal leaves no row for
        // the caller's later counts.
        c.transacao.rollback();
        return e.what();
    }
    c.transacao.rollback();
    // Returned when the call unexpectedly succeeds; the caller then fails on not finding the
    // exception's text in it.
    return "(não falhou)";
}

} // namespace

class Execucao : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // One database serves the whole suite, since the tables and procedures do not change
        // between tests; the rows are what gets cleared.
        s_db = new TestDatabase();
        s_db->runScript(kProcedimentos);
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    void SetUp() override { s_db->execute("DELETE FROM RECEBIDOS"); }

    // Reads through the suite's own connection, so a row that a Chamada has not committed does not
    // appear. The tests index the columns by this order: 0 is TRANSACAO, 1 TEXTO, 2 CURTO, 3
    // INTEIRO, 4 GRANDE, 5 DATA, 6 VALOR and 7 LIVRE. Sorting by transaction number puts the
    // earlier call first.
    static std::vector<std::vector<Value>> Recebidos()
    {
        return s_db->rows("SELECT TRANSACAO, TEXTO, CURTO, INTEIRO, GRANDE, DATA, VALOR, LIVRE FROM RECEBIDOS "
                          "ORDER BY TRANSACAO");
    }

    static TestDatabase* s_db;
};

TestDatabase* Execucao::s_db = nullptr;

TEST_F(Execucao, IniciarPoeATransacaoSobControleManualEPreparaUmaVez)
{
    Chamada c(s_db->params(), "REGISTRA");
    IniciarTransacao(c.proc);
    // With the three automatic modes off, the transaction starts and ends only by explicit calls,
    // which is what lets one call leave work open for the next.
    EXPECT_FALSE(c.transacao.autoStart());
    EXPECT_FALSE(c.transacao.autoStop());
    EXPECT_FALSE(c.transacao.autoCommit());
    EXPECT_TRUE(c.transacao.active());
    ASSERT_TRUE(c.proc.prepared());
    // The seven inputs declared by REGISTRA; TRANSACAO is a column filled by the procedure itself,
    // not a parameter.
    ASSERT_EQ(c.proc.params().size(), 7u);
    for (const auto& p : c.proc.params())
        EXPECT_TRUE(p.isNull()) << p.name();

    // Already active: the call goes on in the same transaction, and values set before are gone.
    c.proc.paramByName("INTEIRO").setInteger(5);
    c.proc.paramByName("LIVRE").setString("resto");
    IniciarTransacao(c.proc);
    EXPECT_TRUE(c.transacao.active());
    for (const auto& p : c.proc.params())
        EXPECT_TRUE(p.isNull()) << p.name();
    // Nothing ends a manually controlled transaction on its own here, so the test closes it.
    c.transacao.rollback();
}

TEST_F(Execucao, ProcedimentoInexistenteNaoEApanhado)
{
    Chamada c(s_db->params(), "NAO_EXISTE");
    // An error while starting or preparing reaches the caller as an exception, unlike one in
    // FinalizarTransacao, which becomes a message and a false result.
    EXPECT_THROW(IniciarTransacao(c.proc), db::DbError);
}

struct CasoTexto
{
    const char* dado;
    Value parametro; // the parameter's value after the frame
    Value gravado; // what the procedure received
};

// TEXTO is declared VARCHAR(2), so "abc" must be stored as "ab" and the call must succeed instead
// of failing on the length.
TEST_F(Execucao, TextoMaiorQueODeclaradoChegaCortado)
{
    const CasoTexto kCasos[] = {
        {"abc", Value::text("ab"), Value::text("ab")},
        {"ab", Value::text("ab"), Value::text("ab")},
        {"a", Value::text("a"), Value::text("a")},
        // Characters, not bytes: "çã" is two characters in four UTF-8 bytes.
        {"ção", Value::text("çã"), Value::text("çã")},
        {"çã", Value::text("çã"), Value::text("çã")},
        {"", Value::text(""), Value()},
    };
    for (const auto& caso : kCasos) {
        SCOPED_TRACE(caso.dado);
        // SetUp runs once per test, not once per case, and the check below expects exactly one
        // row.
        s_db->execute("DELETE FROM RECEBIDOS");
        Chamada c(s_db->params(), "REGISTRA");
        IniciarTransacao(c.proc);
        c.proc.paramByName("TEXTO").setString(caso.dado);
        ASSERT_TRUE(FinalizarTransacao(c.proc, true, true, c.mostrar));
        // The cut shows in the parameter itself after the call, not just in the stored row.
        EXPECT_EQ(c.proc.paramByName("TEXTO").value(), caso.parametro);
        auto linhas = Recebidos();
        ASSERT_EQ(linhas.size(), 1u);
        EXPECT_EQ(linhas[0][1], caso.gravado);
    }
}

TEST_F(Execucao, InteiroNaoDefinidoVaiComoZeroOsDemaisComoNulo)
{
    Chamada c(s_db->params(), "REGISTRA");
    IniciarTransacao(c.proc);
    c.proc.paramByName("INTEIRO").setInteger(7);
    // An explicit zero has to arrive as zero too, the same value an unset integer gets.
    c.proc.paramByName("GRANDE").setInteger(0);
    ASSERT_TRUE(FinalizarTransacao(c.proc, true, true, c.mostrar));
    EXPECT_TRUE(c.mensagens.empty());

    auto linhas = Recebidos();
    ASSERT_EQ(linhas.size(), 1u);
    const auto& r = linhas[0];
    EXPECT_EQ(r[1], Value()) << "texto não definido";
    EXPECT_EQ(r[2], Value::integer(0)) << "SMALLINT não definido";
    EXPECT_EQ(r[3], Value::integer(7)) << "INTEGER definido";
    EXPECT_EQ(r[4], Value::integer(0)) << "BIGINT definido como 0";
    EXPECT_EQ(r[5], Value()) << "data não definida";
    EXPECT_EQ(r[6], Value()) << "decimal não definido";
    EXPECT_EQ(r[7], Value()) << "texto não definido";
    // The zero is put in the parameter before the call is sent, so it is still readable there,
    // while the unset date stays null.
    EXPECT_EQ(c.proc.paramByName("CURTO").value(), Value::integer(0));
    EXPECT_TRUE(c.proc.paramByName("DATA").isNull());
}

struct CasoFlags
{
    bool comitar;
    bool executar;
    bool linhaVisivelDeFora; // committed, so another connection sees it
    bool ativaDepois;
};

TEST_F(Execucao, ExecutarEComitarSaoIndependentes)
{
    // Executing without committing leaves the row invisible from outside and the transaction
    // active; committing without executing ends the transaction with no row stored.
    const CasoFlags kCasos[] = {
        {true, true, true, false},
        {false, true, false, true},
        {true, false, false, false},
        {false, false, false, true},
    };
    for (const auto& caso : kCasos) {
        SCOPED_TRACE(
            std::string("comitar ") + (caso.comitar ? "sim" : "não") + ", executar " + (caso.executar ? "sim" : "não"));
        s_db->execute("DELETE FROM RECEBIDOS");
        Chamada c(s_db->params(), "REGISTRA");
        IniciarTransacao(c.proc);
        c.proc.paramByName("LIVRE").setString("nota");
        // Skipping the execution is not a failure: the result is true for the four combinations.
        EXPECT_TRUE(FinalizarTransacao(c.proc, caso.comitar, caso.executar, c.mostrar));
        EXPECT_TRUE(c.mensagens.empty());
        EXPECT_EQ(Recebidos().size(), caso.linhaVisivelDeFora ? 1u : 0u);
        EXPECT_EQ(c.transacao.active(), caso.ativaDepois);
        if (caso.executar && !caso.comitar) {
            // Left open, the work is still there to be committed by the next call's frame.
            IniciarTransacao(c.proc);
            // Commits without executing again, so the count of 1 is the row from the earlier call;
            // a second execution would have made it 2.
            ASSERT_TRUE(FinalizarTransacao(c.proc, true, false, c.mostrar));
            EXPECT_EQ(Recebidos().size(), 1u);
        }
    }
}

TEST_F(Execucao, FalhaDesfazTudoDaChamadaEMostraAMensagem)
{
    // The expected message is the fixed text, a line break and the server's own error, taken from
    // the same call made without the frame.
    const std::string esperada = std::string("Falha na operação!!! Anote a mensagem abaixo e envie para o suporte: ")
        + "\r\n" + ErroDireto(s_db->params(), "FALHA", "LIVRE", "antes");
    // Makes sure the direct call failed for the intended reason; otherwise two equal but wrong
    // messages could pass.
    ASSERT_NE(esperada.find("Estoque bloqueado pelo teste"), std::string::npos) << esperada;

    Chamada c(s_db->params(), "FALHA");
    IniciarTransacao(c.proc);
    c.proc.paramByName("LIVRE").setString("antes");
    EXPECT_FALSE(FinalizarTransacao(c.proc, true, true, c.mostrar));
    ASSERT_EQ(c.mensagens.size(), 1u);
    EXPECT_EQ(c.mensagens[0], esperada);
    // Although a commit was asked for, the error ends the transaction by rollback.
    EXPECT_FALSE(c.transacao.active());
    EXPECT_TRUE(Recebidos().empty()) << "a linha gravada antes da exceção foi desfeita";

    // The next call starts a new transaction and works.
    Chamada outra(s_db->params(), "REGISTRA");
    // Runs on a connection of its own, with REGISTRA in place of the procedure that raises.
    IniciarTransacao(outra.proc);
    EXPECT_TRUE(FinalizarTransacao(outra.proc, true, true, outra.mostrar));
    EXPECT_EQ(Recebidos().size(), 1u);
}

TEST_F(Execucao, FalhaDesfazTambemOQueAChamadaAnteriorDeixouSemCommit)
{
    Chamada c(s_db->params(), "REGISTRA");
    IniciarTransacao(c.proc);
    c.proc.paramByName("LIVRE").setString("pendente");
    // Executed but not committed: the row "pendente" now waits in the open transaction.
    ASSERT_TRUE(FinalizarTransacao(c.proc, false, true, c.mostrar));

    // Same transaction, a call that cannot be bound: an error of the layer is caught like one of the server.
    IniciarTransacao(c.proc);
    // Four characters fit easily in VARCHAR(10), so the length is not what fails; the message is
    // expected to name the euro sign.
    c.proc.paramByName("LIVRE").setString("€ 10");
    EXPECT_FALSE(FinalizarTransacao(c.proc, true, true, c.mostrar));
    ASSERT_EQ(c.mensagens.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The text after the line break is not fixed here.
    EXPECT_EQ(c.mensagens[0].rfind("Falha na operação!!! Anote a mensagem abaixo e envie para o suporte: \r\n", 0), 0u)
        << c.mensagens[0];
    EXPECT_NE(c.mensagens[0].find("€"), std::string::npos) << c.mensagens[0];
    EXPECT_FALSE(c.transacao.active());
    // The rollback covers the whole transaction, so the row left by the successful first call is
    // lost along with the failed one.
    EXPECT_TRUE(Recebidos().empty());
}

TEST_F(Execucao, DuasChamadasNaoMisturamValoresNemTransacoes)
{
    Chamada c(s_db->params(), "REGISTRA");
    IniciarTransacao(c.proc);
    c.proc.paramByName("TEXTO").setString("AB");
    c.proc.paramByName("INTEIRO").setInteger(7);
    c.proc.paramByName("VALOR").setCurrency(Currency::parse("12.34"));
    ASSERT_TRUE(FinalizarTransacao(c.proc, true, true, c.mostrar));

    // The same procedure object is used again and only LIVRE is set this time. Had the first
    // call's values survived, the second row would repeat AB, 7 and 12.34.
    IniciarTransacao(c.proc);
    c.proc.paramByName("LIVRE").setString("segunda");
    ASSERT_TRUE(FinalizarTransacao(c.proc, true, true, c.mostrar));

    auto linhas = Recebidos();
    ASSERT_EQ(linhas.size(), 2u);
    // The first commit ended its transaction, so the second call must have started another with a
    // different number.
    EXPECT_NE(linhas[0][0], linhas[1][0]) << "cada chamada na sua transação";
    EXPECT_EQ(linhas[0][1], Value::text("AB"));
    EXPECT_EQ(linhas[0][3], Value::integer(7));
    EXPECT_EQ(linhas[0][6], Value::amount(Currency::parse("12.34")));
    EXPECT_EQ(linhas[0][7], Value());
    EXPECT_EQ(linhas[1][1], Value());
    // Zero and not 7: the earlier value was cleared, and an integer left unset is sent as zero.
    EXPECT_EQ(linhas[1][3], Value::integer(0));
    EXPECT_EQ(linhas[1][6], Value());
    EXPECT_EQ(linhas[1][7], Value::text("segunda"));
}
