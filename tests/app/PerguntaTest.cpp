/*
 * Drives the main window's run button against a test database and checks that nothing is
 * registered until the operator agrees. The first test answers through a message capture with
 * queued replies, which lets it check which questions come up and in what order; the second lets
 * the real message box open and answers it from a timer, which shows its default and Esc buttons.
 * In both, each case rebuilds the data folder and the shop before opening a window, then counts
 * rows in the database after the click.
 */
#include "platform/widgets/Messages.h"
#include "tests/app/JanelaComLoja.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// Compared in full by the on-screen test, and as the start of the question by the capture test.
// The 30 products are the ones LojaComProdutos is asked for, and 90,00 is the total they reach
// with the sale PreencherVendaDeTeste fills in.
const QString kPergunta = QStringLiteral("Serão cadastradas 1 nota(s) com 30 produto(s), total R$\u00A090,00, para "
                                         "Farmácia Destino Ltda (11.222.333/0001-81).\n\nGerar as notas agora?");
const QString kComRecusados = QStringLiteral(
    "Serão cadastradas 1 nota(s) com 30 produto(s), total R$\u00A090,00, para Farmácia Destino Ltda "
    "(11.222.333/0001-81). 2 produto(s) têm avisos que a SEFAZ recusa (veja “Visualizar”).\n\nGerar as notas agora?");

std::int64_t Contar(const testsupport::TestDatabase& db, const std::string& sql)
{
    return db.scalar(sql).asInteger();
}

// The one question before a run writes anything: what it will register, after the recipient checks and after the
// questions about runs before it; nothing is written unless the operator says "Sim".
class Pergunta : public JanelaComLoja
{
};

TEST_F(Pergunta, DepoisDasVerificacoesEDasOutrasPerguntasENadaSemSim)
{
    struct Caso
    {
        const char* nome;
        bool concluidaHaPouco; // a run completed just before, which the run button asks about first
        std::function<void(TFrmPrincipal&)> preparar;
        std::vector<Answer> respostas;
        QStringList perguntas; // how each question begins, in order
        // Rows added by the click under test alone; the note of an earlier run is not part of it.
        int notasNovas;
    };
    const auto nada = [](TFrmPrincipal&) {};
    // An empty list of answers leaves the question to the capture's own default, which has to
    // count as a refusal. The rows with a recent run show that a "Não" to the first question ends
    // the matter, so the last one is never asked.
    const Caso kCasos[] = {
        {"CNPJ recusado: nada se pergunta", false, [](TFrmPrincipal& j) { j.EdtCPFCNPJ->clearMaskedText(); }, {}, {},
            0},
        {"Não, a resposta padrão", false, nada, {}, {kPergunta}, 0},
        {"Sim", false, nada, {Answer::Yes}, {kPergunta}, 1},
        {"produtos que a SEFAZ recusa", false,
            [this](TFrmPrincipal&) { s_db->execute("UPDATE PRODUTOS SET NCM = '' WHERE CODIGO IN (4, 9)"); }, {},
            {kComRecusados}, 0},
        {"geração recente, Não a ela", true, nada, {Answer::No},
            {QStringLiteral("Uma geração de notas foi concluída neste banco de dados em ")}, 0},
        {"geração recente, Sim a ela e Não à última", true, nada, {Answer::Yes, Answer::No},
            {QStringLiteral("Uma geração de notas foi concluída neste banco de dados em "), kPergunta}, 0},
        {"geração recente, Sim e Sim", true, nada, {Answer::Yes, Answer::Yes},
            {QStringLiteral("Uma geração de notas foi concluída neste banco de dados em "), kPergunta}, 1},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        // Whatever an earlier case left in the data folder goes before the window opens, or it
        // could change which questions this case meets.
        std::filesystem::remove_all(pasta.dados());
        LojaComProdutos(*s_db, 30);
        auto j = abrirJanela(pasta);
        PreencherVendaDeTeste(*j);
        // A real run through the same button makes the "recent run" state. It needs one "Sim" of
        // its own, and if it fails the whole test stops, since the case would then prove nothing.
        if (c.concluidaHaPouco) {
            mensagens.queueAnswer(Answer::Yes);
            j->BTNLancar->click();
            ASSERT_TRUE(UmaNotaCadastrada(mensagens));
        }
        c.preparar(*j);
        // Drops the messages of the setup run, so that questions() holds only those of the click
        // below. The answers are queued after this.
        mensagens.clear();
        const std::int64_t antes = Contar(*s_db, "SELECT COUNT(*) FROM NOTASENTRADASESAIDAS");
        for (Answer r : c.respostas)
            mensagens.queueAnswer(r);
        j->BTNLancar->click();
        // Fatal on purpose: the loop below indexes questions() by the expected list, so the sizes
        // must agree first.
        ASSERT_EQ(mensagens.questions().size(), c.perguntas.size())
            << mensagens.questions().join(QStringLiteral(" | ")).toStdString();
        // Only the beginning is compared, because the question about a recent run goes on with
        // details that vary.
        for (qsizetype i = 0; i < c.perguntas.size(); ++i)
            EXPECT_TRUE(mensagens.questions()[i].startsWith(c.perguntas[i])) << mensagens.questions()[i].toStdString();
        EXPECT_EQ(Contar(*s_db, "SELECT COUNT(*) FROM NOTASENTRADASESAIDAS") - antes, c.notasNovas);
        if (c.notasNovas == 0) {
            // Nothing at all of a run: no pending item, no record of it.
            EXPECT_EQ(Contar(*s_db, "SELECT COUNT(*) FROM AUXCADASTRANOTA"), 0);
            EXPECT_EQ(j->registro(), nullptr);
        }
    }
}

// The question as the operator meets it, a real box: "Não" is its default and Esc's answer, and either writes
// nothing; "Sim" runs.
class PerguntaNaTela : public ComLojaDeTeste
{
protected:
    PastaDeConfiguracao pasta;
};

// A modal box blocks click() until it is closed, so the answer has to come from inside the box's
// own event loop: the timer set up here keeps firing there and plays the operator.
TEST_F(PerguntaNaTela, NaoEOPadraoEARespostaDoEsc)
{
    struct Caso
    {
        const char* nome;
        std::function<void(QMessageBox&)> responder;
        int notas;
    };
    const Caso kCasos[] = {
        {"Esc", [](QMessageBox& caixa) { QTest::keyClick(&caixa, Qt::Key_Escape); }, 0},
        {"Enter", [](QMessageBox& caixa) { QTest::keyClick(&caixa, Qt::Key_Return); }, 0},
        {"Sim",
            [](QMessageBox& caixa) {
                for (QAbstractButton* b : caixa.buttons())
                    if (b->text() == QStringLiteral("Sim"))
                        b->click();
            },
            1},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        std::filesystem::remove_all(pasta.dados());
        LojaComProdutos(*s_db, 30);
        pasta.escreverComoPrograma(*s_db);
        auto j = abrirJanela(pasta);
        PreencherVendaDeTeste(*j);
        QStringList caixas;
        QString padrao, doEsc;
        QTimer operador;
        operador.setInterval(10);
        // Ticks with no visible box are skipped, so a box is noted once, just before it is
        // answered. A box other than the question is closed by its OK button, or rejected if it
        // has none, or else click() would never return.
        QObject::connect(&operador, &QTimer::timeout, [&] {
            auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!caixa || !caixa->isVisible())
                return;
            caixas << caixa->text();
            if (!caixa->text().startsWith(QStringLiteral("Serão cadastradas"))) {
                caixa->button(QMessageBox::Ok) ? caixa->button(QMessageBox::Ok)->click() : caixa->reject();
                return;
            }
            // Read before answering, since the answer closes the box and it may be gone by the
            // time click() returns.
            padrao = caixa->defaultButton() ? caixa->defaultButton()->text() : QString();
            doEsc = caixa->escapeButton() ? caixa->escapeButton()->text() : QString();
            c.responder(*caixa);
        });
        operador.start();
        j->BTNLancar->click();
        // Stopped before the locals its lambda holds by reference are checked.
        operador.stop();
        // The run's own outcome comes after "Sim".
        ASSERT_EQ(caixas.size(), 1 + c.notas) << caixas.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(caixas[0], kPergunta);
        EXPECT_EQ(padrao, QStringLiteral("Não"));
        EXPECT_EQ(doEsc, QStringLiteral("Não"));
        // An absolute count, unlike the capture test's difference: no run comes before the click,
        // so the table must start the case empty.
        EXPECT_EQ(Contar(*s_db, "SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), c.notas);
        EXPECT_EQ(Contar(*s_db, "SELECT COUNT(*) FROM AUXCADASTRANOTA"), 0);
    }
}

} // namespace
