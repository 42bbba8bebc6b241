/*
 * Tests the main window from the outside: its drawn layout, tab order, start-up lists, masked
 * boxes, Enter key and error reports. A test writes a configuration folder, opens a window from
 * it, drives the widgets with clicks and keystrokes, and then reads widget state and the captured
 * messages. The database is shared by the whole suite, so a change one test makes to it is still
 * there for the next, while the folder and the captured messages start fresh in each test. The
 * configuration has to be written before the window opens, because opening is what connects and
 * fills the lists.
 */
#include "app/Gauge.h"
#include "platform/db/DbError.h"
#include "platform/widgets/MaskedEdit.h"
#include "platform/widgets/Messages.h"
#include "tests/app/JanelaAberta.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using testsupport::TestDatabase;

namespace {

// GoogleTest builds a new fixture object for each test, so pasta and mensagens are per test and
// s_db, being static, is not. The tests hold their window in a local variable, which is destroyed
// before these members, so a window never outlives its folder or the message capture.
class Principal : public ::testing::Test
{
protected:
    // Loads the demo data once for the suite; a test that alters rows must leave them usable for
    // the others.
    static void SetUpTestSuite() { s_db = new TestDatabase({"db/demo-data.sql"}); }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }

    // Writes settings for the shared database first and then opens the window on them. A test that
    // needs other settings, such as a wrong password, has to write them itself and call
    // abrirJanela directly.
    std::unique_ptr<TFrmPrincipal> abrir()
    {
        pasta.escreverComoPrograma(*s_db);
        return abrirJanela(pasta);
    }

    static TestDatabase* s_db;
    PastaDeConfiguracao pasta;
    MessageCapture mensagens;
};

TestDatabase* Principal::s_db = nullptr;

// Sends the main Return key; Qt reports the keypad's Enter under a different key code, which is
// not exercised here.
void enter(QWidget* w)
{
    QTest::keyClick(w, Qt::Key_Return);
}

TEST_F(Principal, JanelaComoDesenhada)
{
    auto j = abrir();
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Velmora"));
    // Laid out, not placed: the drawn size is the window at 100% where the screen has room, and the smaller
    // screens get it fitted (TelasTest).
    EXPECT_FALSE(j->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(j->windowFlags() & Qt::WindowMaximizeButtonHint);
    struct Controle
    {
        const char* nome;
        const char* pai;
        const char* texto;
    };
    // The text is compared just for group boxes and buttons, so the empty strings of the combo,
    // the memo and the gauge are placeholders and assert nothing.
    const Controle kControles[] = {
        {"GroupBox2", "FrmPrincipal", "Perfil da Nota"},
        {"RBVenda", "GroupBox2", "Nota Fiscal de Venda"},
        {"RBTransferencia", "GroupBox2", "Nota Fiscal de Transferência"},
        {"GroupBox3", "FrmPrincipal", "Outros"},
        {"IB_LookupCombo1", "GroupBox3", ""},
        {"ChkDestacarICMS", "GroupBox3", "Destacar ICMS"},
        {"GroupBox1", "FrmPrincipal", "Dados do Destinatário"},
        {"GroupBox4", "FrmPrincipal", "Informações Adicionais"},
        {"Memo1", "GroupBox4", ""},
        {"Gauge1", "FrmPrincipal", ""},
        {"BTNLancar", "FrmPrincipal", "&Lançar Items na Nota"},
    };
    for (const auto& c : kControles) {
        SCOPED_TRACE(c.nome);
        auto* w = j->findChild<QWidget*>(QString::fromUtf8(c.nome));
        // ASSERT rather than EXPECT, since the lines below dereference both pointers and a missing
        // control would crash the test instead of failing it.
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->parentWidget(), nullptr);
        EXPECT_EQ(w->parentWidget()->objectName().toStdString(), c.pai);
        // geometry() is in the parent's coordinates, as is the parent's rect(), so this catches a
        // control that the layout clips or pushes outside its box.
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()));
        QString texto = QString::fromUtf8(c.texto);
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            EXPECT_EQ(g->title(), texto);
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(b->text(), texto);
        }
    }
    // Top to bottom and left to right as drawn: the profile beside the other options, then the recipient, the
    // additional information, the gauge and the run button, at the right.
    struct Ordem
    {
        QWidget* antes;
        QWidget* depois;
        // True when antes stands to the left of depois on the same row, false when it stands above
        // it.
        bool aoLado;
    };
    // Positions are relative to the parent, so the two widgets of a pair must share one; comparing
    // a control inside a group box with one outside it would mean nothing.
    const Ordem kOrdem[] = {
        {j->GroupBox2, j->GroupBox3, true},
        {j->RBVenda, j->RBTransferencia, true},
        {j->IB_LookupCombo1, j->ChkDestacarICMS, true},
        {j->GroupBox3, j->GroupBox1, false},
        {j->GroupBox1, j->GroupBox4, false},
        {j->GroupBox4, j->Gauge1, false},
        {j->Gauge1, j->BTNLancar, false},
        {j->BTNVisualizar, j->BTNLancar, true},
    };
    for (const auto& o : kOrdem) {
        SCOPED_TRACE(o.antes->objectName().toStdString() + " / " + o.depois->objectName().toStdString());
        if (o.aoLado) {
            EXPECT_LE(o.antes->geometry().right(), o.depois->geometry().left());
            // Controls on one row may differ in height, so their vertical centres are compared,
            // with less than 12 pixels of difference allowed.
            EXPECT_LT(std::abs(o.antes->geometry().center().y() - o.depois->geometry().center().y()), 12);
        } else {
            // QRect::bottom() is top + height - 1: a box at y 10 with height 20 ends at 29, so a
            // neighbour starting at 30 passes.
            EXPECT_LE(o.antes->geometry().bottom(), o.depois->geometry().top());
        }
    }
    EXPECT_GE(j->BTNLancar->geometry().right(), j->width() - 12);
    EXPECT_FALSE(j->RBVenda->isChecked());
    EXPECT_FALSE(j->RBTransferencia->isChecked());
    EXPECT_TRUE(j->ChkDestacarICMS->isChecked());
    EXPECT_EQ(j->Gauge1->progress(), 0);
    EXPECT_EQ(j->Gauge1->maxValue(), 100);
    EXPECT_EQ(j->BitBtn7->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(j->BitBtn7->accessibleName(), QStringLiteral("Pesquisar município"));
    EXPECT_EQ(j->EdtDestinatario->accessibleName(), QStringLiteral("Nome/Razão Social"));
    EXPECT_EQ(j->EdtCEP->accessibleName(), QStringLiteral("CEP"));

    struct Caixa
    {
        QLineEdit* edit;
        int maximo;
        bool somenteLeitura;
    };
    // 32767 is QLineEdit's own default length, so EdtCodIBGE is expected to have no limit of its
    // own. The three read-only boxes must also carry the tooltip telling the operator which button
    // fills them.
    const Caixa kCaixas[] = {{j->EdtDestinatario, 60, false}, {j->EdtEndereco, 70, false},
        {j->EdtComplemento, 25, false}, {j->EdtBairro, 25, false}, {j->EdtCidade, 30, true}, {j->EdtEstado, 2, true},
        {j->EdtEmail, 45, false}, {j->EdtCodIBGE, 32767, true}};
    for (const auto& c : kCaixas) {
        SCOPED_TRACE(c.edit->objectName().toStdString());
        EXPECT_EQ(c.edit->maxLength(), c.maximo);
        EXPECT_EQ(c.edit->isReadOnly(), c.somenteLeitura);
        if (c.somenteLeitura) {
            EXPECT_EQ(c.edit->toolTip(),
                QStringLiteral("Para preencher os campos CÓD.IBGE, CIDADE E ESTADO clique no botão com interrogação "
                               "ao lado."));
        }
    }
}

TEST_F(Principal, OrdemDeTabulacao)
{
    auto j = abrir();
    // BTNLancar is both first and last, which proves that the chain closes into a circle. The loop
    // starts at index 1 because index 0 is the starting point.
    const char* kOrdem[] = {"BTNLancar", "EdtDestinatario", "EdtEndereco", "EdtNumero", "EdtComplemento", "EdtBairro",
        "EdtCodIBGE", "EdtCidade", "EdtEstado", "EdtCEP", "EdtCPFCNPJ", "EdtIE", "EdtTelefone", "EdtEmail", "RBVenda",
        "RBTransferencia", "ChkDestacarICMS", "IB_LookupCombo1", "Memo1", "BTNLancar"};
    QWidget* w = j->BTNLancar;
    for (std::size_t i = 1; i < std::size(kOrdem); ++i) {
        // Qt's focus chain also holds widgets that Tab passes over, so those without a focus
        // policy or hidden in the window are skipped. The chain is circular, so the walk comes
        // back to BTNLancar at the latest as long as that button is visible and focusable.
        do
            w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(j.get()));
        EXPECT_EQ(w->objectName().toStdString(), kOrdem[i]) << "depois de " << kOrdem[i - 1];
    }
}

TEST_F(Principal, InicioListaOsTiposDeNotaSemSelecionarNenhum)
{
    auto j = abrir();
    EXPECT_TRUE(mensagens.texts().isEmpty()) << mensagens.texts().join(QStringLiteral("|")).toStdString();
    QStringList tipos;
    for (int i = 0; i < j->IB_LookupCombo1->count(); ++i)
        tipos << j->IB_LookupCombo1->itemText(i);
    // The expected list comes straight from the table, so the test follows the demo data. ORDER BY
    // matters because the entries are compared position by position.
    auto esperado = s_db->rows("SELECT DESCRICAO FROM CONFIGURACAONOTASFISCAIS WHERE EMISSOR = 'P' AND "
                               "NATUREZA = 'S' AND CODIGO > 0 ORDER BY CODIGO");
    // The sizes must match before the loop indexes both lists, and at least two entries are needed
    // for the choice of index 1 further down.
    ASSERT_EQ(tipos.size(), static_cast<qsizetype>(esperado.size()));
    ASSERT_GE(tipos.size(), 2);
    for (std::size_t i = 0; i < esperado.size(); ++i)
        EXPECT_EQ(tipos[static_cast<qsizetype>(i)].toStdString(), esperado[i][0].asString());
    EXPECT_EQ(j->IB_LookupCombo1->currentIndex(), -1);
    // With nothing selected the key is 0, which cannot be mistaken for a listed type because the
    // query takes just CODIGO > 0.
    EXPECT_EQ(j->IB_LookupCombo1KeyValue(), 0);
    EXPECT_TRUE(j->dados().TBAuxCadNota.active());
    EXPECT_EQ(j->dados().TBAuxCadNota.paramByName("CAIXA").asInteger(), 888888);
    // Choosing a description makes its row the current note type.
    j->IB_LookupCombo1->setCurrentIndex(1);
    EXPECT_EQ(j->IB_LookupCombo1KeyValue(), j->dados().TBTipoNota.fieldByName("CODIGO").asInteger());
}

TEST_F(Principal, RegimeSNEscondeDestacarICMS)
{
    struct Caso
    {
        const char* valor; // SQL literal
        bool visivel;
    };
    // The regime is matched exactly: 'SN' hides the box, while lower case, a trailing blank, an
    // empty value and NULL leave it visible.
    const Caso kCasos[]
        = {{"'SN'", false}, {"'sn'", true}, {"'SN '", true}, {"''", true}, {"NULL", true}, {"'LP'", true}};
    // A wider column than the demo's, so that "SN " can be stored with its blank.
    s_db->execute("ALTER TABLE PADRAO ALTER SPEDREGIMETRIBUTARIO TYPE VARCHAR(3)");
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.valor);
        // The value is pasted in as an SQL literal with its own quotes, which lets NULL be written
        // as well as text. The update comes before abrir() because a new window is what picks up
        // the regime.
        s_db->execute(std::string("UPDATE PADRAO SET SPEDREGIMETRIBUTARIO = ") + c.valor);
        auto j = abrir();
        EXPECT_EQ(j->ChkDestacarICMS->isVisible(), c.visivel);
        // Hiding the box must not untick it: it stays checked even under 'SN'.
        EXPECT_TRUE(j->ChkDestacarICMS->isChecked());
    }
    // The database outlives this test, so the column is left holding a regime under which the box
    // is visible.
    s_db->execute("UPDATE PADRAO SET SPEDREGIMETRIBUTARIO = 'LP'");
}

TEST_F(Principal, SenhaErradaDaUmaSoMensagemEAJanelaFicaAberta)
{
    // Writes the settings directly, since abrir() would replace them with ones that work.
    pasta.escrever(*s_db, "senha-errada");
    auto j = abrirJanela(pasta);
    ASSERT_EQ(mensagens.texts().size(), 1);
    EXPECT_TRUE(mensagens.texts()[0].startsWith(QStringLiteral("Falha na conexão: ")));
    // The connection error is shown to the operator, so it must not repeat the password.
    EXPECT_FALSE(mensagens.texts()[0].contains(QStringLiteral("senha-errada")));
    EXPECT_TRUE(j->isVisible());
    EXPECT_EQ(j->IB_LookupCombo1->count(), 0);
    EXPECT_TRUE(j->ChkDestacarICMS->isVisible());
    // The run stops at the note type at the latest.
    mensagens.clear();
    // The profile is checked before the note type; without this choice the click would stop at the
    // profile message that EnterAvancaComoTab expects.
    j->RBVenda->setChecked(true);
    j->BTNLancar->click();
    EXPECT_EQ(mensagens.texts(), QStringList {QStringLiteral("Nenhum tipo de nota foi selecionado!!!")});
}

TEST_F(Principal, EnterAvancaComoTab)
{
    auto j = abrir();
    // QApplication::focusWidget() reports a widget of the active window, so the window is
    // activated before focus is followed.
    j->activateWindow();
    j->EdtDestinatario->setFocus();
    enter(j->EdtDestinatario);
    EXPECT_EQ(QApplication::focusWidget(), j->EdtEndereco);

    // In the memo Enter never adds a line; it moves on, wrapping to the first control.
    j->Memo1->setFocus();
    QTest::keyClicks(j->Memo1, QStringLiteral("linha"));
    enter(j->Memo1);
    EXPECT_EQ(j->Memo1->toPlainText(), QStringLiteral("linha"));
    EXPECT_EQ(QApplication::focusWidget(), j->BTNLancar);

    // On the run button Enter presses it: nothing is chosen, so the first check answers.
    enter(j->BTNLancar);
    EXPECT_EQ(mensagens.texts(), QStringList {QStringLiteral("Nenhum perfil de nota foi selecionado!!!")});

    // Other keys reach the control.
    j->EdtNumero->setFocus();
    QTest::keyClicks(j->EdtNumero, QStringLiteral("12"));
    EXPECT_EQ(j->EdtNumero->text(), QStringLiteral("12"));
}

TEST_F(Principal, CaixasMascaradas)
{
    auto j = abrir();
    struct Caso
    {
        MaskedEdit* edit;
        const char* digitado;
        const char* texto;
    };
    // Only digits are typed and the mask supplies the separators, with blanks for open positions:
    // 12345 gives "12345-" plus three blanks, and 1132145678 gives (11)3214-5678.
    const Caso kCasos[] = {
        {j->EdtCEP, "", "     -   "},
        {j->EdtCPFCNPJ, "", "  .   .   /    -  "},
        {j->EdtTelefone, "", "(  )    -    "},
        {j->EdtCEP, "12345", "12345-   "},
        {j->EdtCEP, "12345678", "12345-678"},
        {j->EdtCPFCNPJ, "11222333000181", "11.222.333/0001-81"},
        {j->EdtTelefone, "1132145678", "(11)3214-5678"},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.digitado);
        // EdtCEP appears in several rows, so the digits of the previous one are removed. The
        // cursor then goes to the start, because typing fills the mask from the cursor onwards.
        c.edit->clearMaskedText();
        c.edit->setFocus();
        c.edit->setCursorPosition(0);
        QTest::keyClicks(c.edit, QString::fromLatin1(c.digitado));
        EXPECT_EQ(c.edit->maskedText(), QString::fromUtf8(c.texto));
    }
    // An edited CEP still lacking a required digit keeps the focus; an untouched one lets it go.
    j->EdtCEP->clearMaskedText();
    j->EdtCEP->setFocus();
    QTest::keyClicks(j->EdtCEP, QStringLiteral("123"));
    // Cleared here so that the single message counted below is the one raised by trying to leave
    // the incomplete box.
    mensagens.clear();
    enter(j->EdtCEP);
    EXPECT_EQ(QApplication::focusWidget(), j->EdtCEP);
    EXPECT_EQ(mensagens.texts().size(), 1);
    j->EdtTelefone->clearMaskedText();
    j->EdtTelefone->setFocus();
    enter(j->EdtTelefone);
    EXPECT_EQ(QApplication::focusWidget(), j->EdtEmail);
}

TEST_F(Principal, ErroNaoTratadoMostraAMensagemEAJanelaContinua)
{
    auto j = abrir();
    // A statement that fails inside a handler: the general error report shows the server's text.
    j->dados().TBPadrao.close();
    j->dados().TBPadrao.setSql("SELECT NAO_EXISTE FROM PADRAO");
    EXPECT_THROW(j->FormShow(), db::DbError); // called directly, the error reaches the caller
    mensagens.clear();
    // A queued call does not run here; it waits for processEvents(), so the exception arises
    // inside event delivery and not in this test's own call.
    QMetaObject::invokeMethod(
        j.get(), [&] { j->FormShow(); }, Qt::QueuedConnection);
    QApplication::processEvents();
    // Invoked from the event loop, the error is caught by the application and shown.
    EXPECT_EQ(mensagens.texts().size(), 1);
    EXPECT_TRUE(mensagens.texts()[0].contains(QStringLiteral("NAO_EXISTE"))) << mensagens.texts()[0].toStdString();
    EXPECT_TRUE(j->isVisible());
}

} // namespace
