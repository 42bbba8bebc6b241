#include "app/Gauge.h"
#include "platform/widgets/MaskedEdit.h"
#include "platform/widgets/Messages.h"
#include "tests/app/JanelaAberta.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

using testsupport::TestDatabase;

namespace {

// A store with a company row, two note types and as many products as each test asks for.
constexpr const char* kLoja = R"(
INSERT INTO PADRAO (CODIGO, RAZAOSOCIAL, ESTADO, SPEDREGIMETRIBUTARIO, ENTERPARAPESQUISAR)
VALUES (1, 'FARMACIA TESTE', 'SP', 'LP', 'N');
INSERT INTO CONFIGURACAONOTASFISCAIS (CODIGO, DESCRICAO, NATUREZA, EMISSOR, CFOPMESMOESTADO, CFOPOUTROESTADO)
VALUES (1, 'VENDA', 'S', 'P', 5102, 6102);
INSERT INTO CONFIGURACAONOTASFISCAIS (CODIGO, DESCRICAO, NATUREZA, EMISSOR, CFOPMESMOESTADO, CFOPOUTROESTADO)
VALUES (2, 'TRANSFERENCIA', 'S', 'P', 5152, 6152);
CREATE EXCEPTION E_TESTE_FALHA 'falha de teste na nota';
CREATE SEQUENCE G_TESTE_NOTAS;
CREATE SEQUENCE G_TESTE_FALHAR_EM;
COMMIT;
SET TERM ^;
-- Fails the registration whose number (counted across rollbacks) equals G_TESTE_FALHAR_EM; 0 never fails.
CREATE TRIGGER T_TESTE_FALHA FOR NOTASENTRADASESAIDAS BEFORE INSERT AS
BEGIN
  IF (GEN_ID(G_TESTE_NOTAS, 1) = GEN_ID(G_TESTE_FALHAR_EM, 0)) THEN EXCEPTION E_TESTE_FALHA;
END^
SET TERM ;^
-- The window runs as the program's user, whose rights are the README's only: the test's trigger brings its own.
GRANT USAGE ON SEQUENCE G_TESTE_NOTAS TO TRIGGER T_TESTE_FALHA;
GRANT USAGE ON SEQUENCE G_TESTE_FALHAR_EM TO TRIGGER T_TESTE_FALHA;
GRANT USAGE ON EXCEPTION E_TESTE_FALHA TO TRIGGER T_TESTE_FALHA;
COMMIT;
)";

class Lancamento : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = new TestDatabase();
        // Loaded as a script, not by execute, because it holds many statements and switches the
        // terminator around the trigger's body.
        s_db->runScript(kLoja);
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }

    void SetUp() override
    {
        s_db->execute("DELETE FROM NOTASENTRADASESAIDAS");
        s_db->execute("DELETE FROM AUXCADASTRANOTA");
        s_db->execute("DELETE FROM PRODUTOS");
        s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 0");
        s_db->execute("SET GENERATOR G_TESTE_NOTAS TO 0");
        pasta.escreverComoPrograma(*s_db);
        std::filesystem::remove_all(pasta.dados()); // a workstation that never ran before
    }

    // n products with stock 2 and cost 1.50 (codes 1..n), plus products that never enter a note.
    static void produtos(int n)
    {
        s_db->runScript("SET TERM ^;\nEXECUTE BLOCK AS DECLARE I INT = 1; BEGIN WHILE (I <= " + std::to_string(n)
            + ") DO BEGIN INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, PRECOVENDA, TRIBUTACAO, ALIQUOTA, "
              "ESTOQUEATUAL) VALUES (:I, 'PRODUTO ' || :I, 1.50, 3.00, 'Isenta', 18, 2); I = I + 1; END END^\n"
              "SET TERM ;^\n"
              "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, ESTOQUEATUAL) VALUES (900001, 'SEM ESTOQUE', 1, 0);\n"
              "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, ESTOQUEATUAL) VALUES (900002, 'SEM VALOR', 0.001, "
              "5);\n"
              "COMMIT;\n");
    }

    // Gives a window ready for the button, with every check satisfied; a test then spoils just the
    // field it is about. Rows the run should find may be added before or after this call.
    std::unique_ptr<TFrmPrincipal> janelaPreenchida()
    {
        // Has to come first: it returns once the start-up has run, and the note types are loaded
        // into the combo by that start-up. Before it, index 0 would select nothing.
        auto j = abrirJanela(pasta);
        j->RBVenda->setChecked(true);
        j->IB_LookupCombo1->setCurrentIndex(0);
        j->EdtDestinatario->setText(QStringLiteral("Farmácia Destino Ltda"));
        j->EdtEndereco->setText(QStringLiteral("Avenida Paulista"));
        j->EdtNumero->setText(QStringLiteral("1000"));
        j->EdtBairro->setText(QStringLiteral("Bela Vista"));
        j->EdtCodIBGE->setText(QStringLiteral("3550308"));
        j->EdtCidade->setText(QStringLiteral("São Paulo"));
        j->EdtEstado->setText(QStringLiteral("SP"));
        j->EdtCEP->setMaskedText(QStringLiteral("01310100"));
        j->EdtCPFCNPJ->setMaskedText(QStringLiteral("11222333000181"));
        j->EdtIE->setText(QStringLiteral("110.042.490.114"));
        return j;
    }

    static std::int64_t contar(const std::string& sql) { return s_db->scalar(sql).asInteger(); }

    // Items per note, in the order the notes were registered.
    static std::vector<std::int64_t> itensPorNota()
    {
        // The items are counted in a subquery for each note, not through a join, so a note
        // registered without items would show up as 0 instead of dropping out of the list.
        std::vector<std::int64_t> v;
        for (const auto& r : s_db->rows("SELECT N.SEQUENCIAL, (SELECT COUNT(*) FROM NOTASENTRADASESAIDASITENS I "
                                        "WHERE I.SEQUENCIAL = N.SEQUENCIAL) FROM NOTASENTRADASESAIDAS N "
                                        "ORDER BY N.SEQUENCIAL"))
            v.push_back(r[1].asInteger());
        return v;
    }

    static TestDatabase* s_db;
    PastaDeConfiguracao pasta;
    // Takes the place of the message boxes, which would otherwise wait for an operator in the
    // middle of a click.
    MessageCapture mensagens;
};

TestDatabase* Lancamento::s_db = nullptr;

// Each press fails one check further on than the last: profile, then note type, then address. The
// leftover row planted beforehand shows whether a refused press touched the pending items.
TEST_F(Lancamento, VerificacoesNaOrdemNaoMudamNada)
{
    produtos(3);
    s_db->execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, CODIGOPRODUTO) VALUES (888888, 1, 'SOBRA')");
    auto j = janelaPreenchida();
    // Qt does not let the checked button of an auto-exclusive group be unchecked, so without this
    // the next line would have no effect and the first check would pass.
    j->RBVenda->setAutoExclusive(false);
    j->RBVenda->setChecked(false);
    j->BTNLancar->click();
    j->RBVenda->setChecked(true);
    j->IB_LookupCombo1->setCurrentIndex(-1);
    j->BTNLancar->click();
    j->IB_LookupCombo1->setCurrentIndex(0);
    // Three spaces, not an empty text: a blank address has to be refused like a missing one.
    j->EdtEndereco->setText(QStringLiteral("   "));
    j->BTNLancar->click();
    EXPECT_EQ(mensagens.texts(),
        (QStringList {QStringLiteral("Nenhum perfil de nota foi selecionado!!!"),
            QStringLiteral("Nenhum tipo de nota foi selecionado!!!"),
            QStringLiteral("É obrigado o preenchimento do endereço do destinatário!!!")}));
    EXPECT_EQ(QApplication::focusWidget(), j->EdtEndereco);
    // A run that gets past the checks clears the leftovers of register 888888. This one is still
    // here, so the checks come before that clearing.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CODIGOPRODUTO = 'SOBRA'"), 1);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 0);
}

TEST_F(Lancamento, NotasDeDuzentosItensEUmaParaOResto)
{
    struct Caso
    {
        int produtos;
        std::vector<std::int64_t> notas;
    };
    const Caso kCasos[] = {{1, {1}}, {200, {200}}, {201, {200, 1}}, {450, {200, 200, 50}}};
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.produtos);
        SetUp();
        produtos(c.produtos);
        // A leftover of an interrupted run, and a pending item of another cash register.
        s_db->execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, CODIGOPRODUTO) VALUES (888888, 1, 'SOBRA')");
        s_db->execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, CODIGOPRODUTO) VALUES (5, 1, 'OUTRO CAIXA')");
        auto j = janelaPreenchida();
        int noDesfecho = -1; // the gauge behind the outcome's box
        mensagens.onShow([&](const QString&) { noDesfecho = j->Gauge1->progress(); });
        mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
        j->BTNLancar->click();
        mensagens.onShow(nullptr);
        ASSERT_EQ(mensagens.questions().size(), 1);
        EXPECT_TRUE(
            mensagens.questions()[0].startsWith(PerguntaDaGeracao(static_cast<int>(c.notas.size()), c.produtos)))
            << mensagens.questions()[0].toStdString();
        ASSERT_EQ(mensagens.texts().size(), 1);
        EXPECT_TRUE(mensagens.texts()[0].startsWith(SucessoCom(static_cast<int>(c.notas.size()), c.produtos)))
            << mensagens.texts()[0].toStdString();
        mensagens.clear();
        EXPECT_EQ(itensPorNota(), c.notas);
        EXPECT_EQ(j->Gauge1->maxValue(), c.produtos);
        EXPECT_EQ(noDesfecho, c.produtos);
        EXPECT_EQ(j->Gauge1->progress(), 0); // empty again once the outcome is read
        EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), 0);
        EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 5"), 1);
        EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDASITENS WHERE CODIGOPRODUTO = 'SOBRA'"), 0);
        EXPECT_EQ(contar("SELECT COUNT(DISTINCT CODIGOPRODUTO) FROM NOTASENTRADASESAIDASITENS"), c.produtos);
        EXPECT_TRUE(j->BTNLancar->isEnabled());
        EXPECT_TRUE(j->EdtDestinatario->isEnabled());
    }
}

TEST_F(Lancamento, SemProdutoComEstoque)
{
    // The table is not empty even so: the product without stock and the one with the 0.001 cost
    // are there, and neither may count as something to put in a note.
    produtos(0);
    s_db->execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, CODIGOPRODUTO) VALUES (888888, 1, 'SOBRA')");
    auto j = janelaPreenchida();
    // Moved off zero first, so that the 0 expected after the press proves a reset and not just an
    // untouched gauge.
    j->Gauge1->setProgress(40);
    j->BTNLancar->click();
    EXPECT_EQ(mensagens.texts(), QStringList {QStringLiteral("Nenhum produto com estoque!!!")});
    EXPECT_EQ(j->Gauge1->progress(), 0);
    // Unlike a press refused by the checks, a run that finds no products has already cleared the
    // leftovers.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 0);
}

TEST_F(Lancamento, SerieDaUltimaNotaOuUm)
{
    struct Caso
    {
        const char* notas; // earlier notes, as SQL
        const char* serie;
    };
    const Caso kCasos[] = {
        {"", "1"},
        {"INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, ENTRADASAIDA, MODELONOTAFISCAL, EMISSAO, SERIENOTAFISCAL) "
         "VALUES (-2, 'S', '55', 'P', '   ');",
            "1"},
        {"INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, ENTRADASAIDA, MODELONOTAFISCAL, EMISSAO, SERIENOTAFISCAL) "
         "VALUES (-3, 'S', '55', 'P', '2');"
         "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, ENTRADASAIDA, MODELONOTAFISCAL, EMISSAO, SERIENOTAFISCAL) "
         "VALUES (-2, 'S', '55', 'P', '7');"
         "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, ENTRADASAIDA, MODELONOTAFISCAL, EMISSAO, SERIENOTAFISCAL) "
         "VALUES (-1, 'S', '65', 'P', '9');",
            "7"},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.serie);
        SetUp();
        produtos(201);
        if (*c.notas)
            s_db->runScript(std::string(c.notas) + "\nCOMMIT;\n");
        auto j = janelaPreenchida();
        mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
        j->BTNLancar->click();
        auto series = s_db->rows("SELECT SERIENOTAFISCAL FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL > 0");
        ASSERT_EQ(series.size(), 2u);
        for (const auto& r : series)
            EXPECT_EQ(r[0].asString(), c.serie);
    }
}

TEST_F(Lancamento, RegistroQueFalhaInterrompeAGeracao)
{
    produtos(450);
    s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 2");
    auto j = janelaPreenchida();
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNLancar->click();
    ASSERT_EQ(mensagens.texts().size(), 2) << mensagens.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(mensagens.texts()[0].startsWith(
        QStringLiteral("Falha na operação!!! Anote a mensagem abaixo e envie para o suporte: \r\n")));
    EXPECT_TRUE(mensagens.texts()[0].contains(QStringLiteral("falha de teste na nota")));
    EXPECT_EQ(mensagens.texts()[1],
        QStringLiteral(
            "Geração interrompida: 1 nota(s) cadastrada(s); 250 produto(s) ficaram sem nota. Foram "
            "cadastradas 1 nota(s) (nota 1), com 200 produto(s), total R$\u00A0600,00. “Continuar” gera notas "
            "só para os produtos que ficaram sem nota; “Lançar Items na Nota” geraria de novo notas para "
            "todos os produtos."));
    EXPECT_EQ(itensPorNota(), (std::vector<std::int64_t> {200}));
    // The failed note's items stay for the next run to clear; nothing past them was stored.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), 200);
    EXPECT_TRUE(j->BTNLancar->isEnabled());
    EXPECT_TRUE(j->RBVenda->isEnabled());

    // The window is usable: the next run, once the operator confirms that it repeats the registered note, clears
    // the leftovers and registers everything.
    mensagens.clear();
    mensagens.queueAnswer(Answer::Yes);
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?", asked last
    j->BTNLancar->click();
    ASSERT_EQ(mensagens.questions().size(), 2);
    EXPECT_TRUE(mensagens.questions()[0].contains(QStringLiteral("200 produto(s) já estão nas notas")));
    EXPECT_TRUE(mensagens.questions()[1].startsWith(PerguntaDaGeracao(3, 450)))
        << mensagens.questions()[1].toStdString();
    ASSERT_EQ(mensagens.texts().size(), 1);
    EXPECT_TRUE(mensagens.texts()[0].startsWith(SucessoCom(3, 450))) << mensagens.texts()[0].toStdString();
    EXPECT_EQ(itensPorNota(), (std::vector<std::int64_t> {200, 200, 200, 50}));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), 0);
}

TEST_F(Lancamento, SegundaGeracaoLeOEstoqueAtual)
{
    produtos(1);
    auto j = janelaPreenchida();
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNLancar->click();
    s_db->execute("UPDATE PRODUTOS SET ESTOQUEATUAL = 7 WHERE CODIGO = 1");
    mensagens.queueAnswer(Answer::Yes); // the run just completed: the operator means to run it again
    mensagens.queueAnswer(Answer::Yes);
    j->BTNLancar->click();
    auto quantidades = s_db->rows("SELECT QUANTIDADE FROM NOTASENTRADASESAIDASITENS ORDER BY SEQUENCIAL");
    ASSERT_EQ(quantidades.size(), 2u);
    EXPECT_EQ(quantidades[0][0].asCurrency(), Currency::parse("2"));
    EXPECT_EQ(quantidades[1][0].asCurrency(), Currency::parse("7"));
}

TEST_F(Lancamento, DuranteAGeracaoNadaIniciaOutraNemFechaAJanela)
{
    produtos(201);
    auto j = janelaPreenchida();
    const QString kFechar = QStringLiteral(
        "Uma geração de notas está em andamento: pressione “Parar” e aguarde o fim dela para fechar a janela.");
    bool tentou = false;
    bool fechou = true;
    bool botaoHabilitado = true;
    bool pararDurante = false;
    QStringList avisosDurante;
    bool pararNoDesfecho = true;
    QStringList avisosNoDesfecho {QStringLiteral("(nenhum desfecho)")};
    // Runs inside the run's own message processing, once the operator has confirmed it.
    auto tentar = [&] {
        tentou = true;
        botaoHabilitado = j->BTNLancar->isEnabled();
        pararDurante = j->BTNParar->isEnabled();
        j->BTNLancar->click();
        j->BTNLancarClick();
        fechou = j->close();
        j->close(); // a second try adds no second word
        avisosDurante = mensagens.openNotices();
    };
    mensagens.onShow([&](const QString& texto) {
        if (texto.startsWith(PerguntaDaGeracao(2, 201)))
            QTimer::singleShot(0, j.get(), tentar);
        if (texto.startsWith(QStringLiteral("Notas cadastradas"))) {
            pararNoDesfecho = j->BTNParar->isEnabled();
            avisosNoDesfecho = mensagens.openNotices();
        }
    });
    mensagens.queueAnswer(Answer::Yes);
    j->BTNLancar->click();
    mensagens.onShow(nullptr);
    EXPECT_TRUE(tentou);
    EXPECT_FALSE(botaoHabilitado);
    EXPECT_TRUE(pararDurante);
    EXPECT_FALSE(fechou);
    EXPECT_EQ(itensPorNota(), (std::vector<std::int64_t> {200, 1}));
    // Closing was refused with a word on how to stop the run, up while the run lasted and gone before its outcome;
    // "Parar" is off behind the outcome too.
    EXPECT_EQ(avisosDurante, QStringList {kFechar});
    EXPECT_EQ(avisosNoDesfecho, QStringList {});
    EXPECT_FALSE(pararNoDesfecho);
    ASSERT_EQ(mensagens.texts().size(), 2);
    EXPECT_EQ(mensagens.texts()[0], kFechar);
    EXPECT_TRUE(mensagens.texts()[1].startsWith(SucessoCom(2, 201))) << mensagens.texts()[1].toStdString();
    EXPECT_TRUE(j->isVisible());
    EXPECT_TRUE(j->close()); // after the run it closes
}

// While the run goes the window says which note, how many products and about how long is left; after it, the
// outcome stays written until the next action.
TEST_F(Lancamento, AndamentoDuranteEDesfechoDepois)
{
    produtos(2000); // ten notes
    auto j = janelaPreenchida();
    QStringList vistos; // every progress line, as the window writes it
    j->aoMudarSituacao = [&](const QString& agora) {
        if (agora.startsWith(QStringLiteral("Nota ")))
            vistos << agora;
    };
    mensagens.queueAnswer(Answer::Yes);
    j->BTNLancar->click();
    j->aoMudarSituacao = nullptr;
    ASSERT_EQ(mensagens.texts().size(), 1);
    ASSERT_TRUE(mensagens.texts()[0].startsWith(SucessoCom(10, 2000))) << mensagens.texts()[0].toStdString();

    ASSERT_FALSE(vistos.isEmpty());
    const QRegularExpression forma(
        QStringLiteral("^Nota (\\d+) de 10 · ([\\d.]+) de 2\\.000 produtos( · cerca de (\\d+) s)?$"));
    int comTempo = 0;
    for (const QString& visto : vistos) {
        SCOPED_TRACE(visto.toStdString());
        const QRegularExpressionMatch m = forma.match(visto);
        ASSERT_TRUE(m.hasMatch());
        const int nota = m.captured(1).toInt();
        const int feitos = QString(m.captured(2)).remove(QLatin1Char('.')).toInt();
        // The note under way holds the product just built; the 200th completes its note, then registered.
        EXPECT_EQ(nota, std::max(1, (feitos + 199) / 200));
        // How long is left is told once a note has been registered, while items are still to be built.
        EXPECT_EQ(m.hasCaptured(3), feitos > 200 && feitos < 2000);
        if (m.hasCaptured(3)) {
            EXPECT_GE(m.captured(4).toInt(), 1);
            ++comTempo;
        }
    }
    // A line for every note at least, each after the first with the time left.
    EXPECT_GE(vistos.size(), 10) << vistos.join(QStringLiteral(" | ")).toStdString();
    EXPECT_GE(comTempo, 9) << vistos.join(QStringLiteral(" | ")).toStdString();

    // The outcome, as its box said it, stays in the window; the next action takes it away.
    EXPECT_EQ(j->LblSituacao->text(), mensagens.texts()[0]);
    EXPECT_TRUE(j->LblSituacao->isVisible());
    mensagens.clear();
    j->EdtDestinatario->clear();
    j->BTNLancar->click();
    EXPECT_EQ(mensagens.texts(), QStringList {QStringLiteral("É obrigado o preenchimento do nome do destinatário!!!")});
    EXPECT_EQ(j->LblSituacao->text(), QString());
}

TEST_F(Lancamento, ErroNaoTratadoEncerraAGeracaoEDevolveAJanela)
{
    produtos(3);
    // A product whose item the database refuses: a code longer than any item can hold is cut, so use a
    // pending-items constraint instead.
    s_db->execute("ALTER TABLE AUXCADASTRANOTA ADD CONSTRAINT CK_TESTE CHECK (CODIGOPRODUTO <> '2')");
    auto j = janelaPreenchida();
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    QMetaObject::invokeMethod(j->BTNLancar, "click", Qt::QueuedConnection);
    QApplication::processEvents();
    s_db->execute("ALTER TABLE AUXCADASTRANOTA DROP CONSTRAINT CK_TESTE");
    // The error's own text, then what the run did.
    ASSERT_EQ(mensagens.texts().size(), 2);
    EXPECT_TRUE(mensagens.texts()[0].contains(QStringLiteral("CK_TESTE"))) << mensagens.texts()[0].toStdString();
    EXPECT_TRUE(mensagens.texts()[1].startsWith(
        QStringLiteral("Geração interrompida: 0 nota(s) cadastrada(s); 3 produto(s) ficaram sem nota.")))
        << mensagens.texts()[1].toStdString();
    EXPECT_TRUE(j->BTNLancar->isEnabled());
    EXPECT_FALSE(j->emExecucao());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 0);
}

} // namespace
