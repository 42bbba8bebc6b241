#include "platform/widgets/Messages.h"
#include "search/FPesquisaIBGE.h"
#include "tests/app/JanelaAberta.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using testsupport::TestDatabase;

namespace {

// The keyboard of the main window: where the focus starts, the profile's arrows, the search's function key.
class Teclado : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = new TestDatabase({"db/demo-data.sql"}); }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }

    std::unique_ptr<TFrmPrincipal> abrir()
    {
        auto j = abrirJanela(pasta);
        j->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(j.get()));
        return j;
    }

    static TestDatabase* s_db;
    PastaDeConfiguracao pasta;
    MessageCapture mensagens;
};

TestDatabase* Teclado::s_db = nullptr;

std::string nome(const QWidget* w)
{
    return w ? w->objectName().toStdString() : std::string("nenhum");
}

// Whatever the tab order puts first (the run button), typing goes to the first choice: the profile. Also when the
// connection failed, and Enter then moves on instead of pressing the run button.
TEST_F(Teclado, NoInicioOFocoEstaNoPerfil)
{
    for (const bool conecta : {true, false}) {
        SCOPED_TRACE(conecta ? "conectada" : "sem conexão");
        if (conecta)
            pasta.escreverComoPrograma(*s_db);
        else
            pasta.escrever(*s_db, "errada");
        mensagens.clear();
        auto j = abrir();
        EXPECT_EQ(mensagens.texts().size(), conecta ? 0 : 1);
        EXPECT_EQ(nome(QApplication::focusWidget()), "RBVenda");
        // Enter leaves the profile's group, as Tab does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(nome(QApplication::focusWidget()), "ChkDestacarICMS");
        EXPECT_EQ(mensagens.texts().size(), conecta ? 0 : 1); // the run button was not pressed
    }
}

// The arrows on the profile choose as they move: no press leaves the note without a profile.
TEST_F(Teclado, SetasNoPerfilSelecionamAoMover)
{
    pasta.escreverComoPrograma(*s_db);
    auto j = abrir();
    enum class Marcado { Nenhum, Venda, Transferencia };
    struct Caso
    {
        const char* nome;
        Marcado antes;
        bool daVenda; // the focus starts on RBVenda, else on RBTransferencia
        Qt::Key tecla;
        Marcado depois;
    };
    const Caso kCasos[] = {
        {"direita sem nada marcado", Marcado::Nenhum, true, Qt::Key_Right, Marcado::Transferencia},
        {"abaixo sem nada marcado", Marcado::Nenhum, true, Qt::Key_Down, Marcado::Transferencia},
        {"esquerda sem nada marcado", Marcado::Nenhum, true, Qt::Key_Left, Marcado::Venda},
        {"esquerda da transferência", Marcado::Transferencia, false, Qt::Key_Left, Marcado::Venda},
        {"acima da transferência", Marcado::Transferencia, false, Qt::Key_Up, Marcado::Venda},
        {"direita na transferência", Marcado::Nenhum, false, Qt::Key_Right, Marcado::Transferencia},
        {"direita da venda marcada", Marcado::Venda, true, Qt::Key_Right, Marcado::Transferencia},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        j->RBVenda->setAutoExclusive(false);
        j->RBTransferencia->setAutoExclusive(false);
        j->RBVenda->setChecked(c.antes == Marcado::Venda);
        j->RBTransferencia->setChecked(c.antes == Marcado::Transferencia);
        j->RBVenda->setAutoExclusive(true);
        j->RBTransferencia->setAutoExclusive(true);
        QRadioButton* inicio = c.daVenda ? j->RBVenda : j->RBTransferencia;
        inicio->setFocus(Qt::TabFocusReason);
        QTest::keyClick(inicio, c.tecla);
        QRadioButton* esperado = c.depois == Marcado::Venda ? j->RBVenda : j->RBTransferencia;
        EXPECT_TRUE(esperado->isChecked());
        EXPECT_FALSE((esperado == j->RBVenda ? j->RBTransferencia : j->RBVenda)->isChecked());
        EXPECT_EQ(QApplication::focusWidget(), esperado);
    }
}

// F3 opens the municipality search from any box, as the question-mark button does, and says so in its tooltip.
TEST_F(Teclado, F3AbreAPesquisaDeMunicipio)
{
    pasta.escreverComoPrograma(*s_db);
    auto j = abrir();
    EXPECT_TRUE(j->BitBtn7->toolTip().contains(QStringLiteral("F3"))) << j->BitBtn7->toolTip().toStdString();
    QWidget* const kDe[] = {j->EdtDestinatario, j->Memo1, j->RBVenda};
    for (QWidget* de : kDe) {
        SCOPED_TRACE(de->objectName().toStdString());
        j->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(j.get()));
        de->setFocus(Qt::TabFocusReason);
        bool aberto = false;
        QTimer::singleShot(0, [&] {
            auto* dialogo = qobject_cast<TFrmPesquisaIBGE*>(QApplication::activeModalWidget());
            if (!dialogo)
                return;
            aberto = dialogo->focusWidget() == dialogo->findChild<QLineEdit*>(QStringLiteral("IB_SearchEdit1"));
            dialogo->close();
        });
        QTest::keyClick(de, Qt::Key_F3);
        QApplication::processEvents(); // the check runs here if nothing opened
        EXPECT_TRUE(aberto) << "a pesquisa não abriu";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(nome(j->focusWidget()), "EdtCEP");
    }
    // Locked with the recipient group (during a run), the key opens nothing.
    j->GroupBox1->setEnabled(false);
    j->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.get()));
    j->Memo1->setFocus(Qt::TabFocusReason);
    bool abriu = false;
    QTimer::singleShot(0, [&] {
        if (auto* d = QApplication::activeModalWidget()) {
            abriu = true;
            d->close();
        }
    });
    QTest::keyClick(j->Memo1, Qt::Key_F3);
    QApplication::processEvents();
    EXPECT_FALSE(abriu);
}

} // namespace
