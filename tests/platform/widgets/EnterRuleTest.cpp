/*
 * Checks what the Enter key does in a window where EnterRule is installed: it moves the focus
 * along the tab order, presses a focused button, or goes to the control itself when that control
 * has tag 1 or an open list. The fixture builds and activates one window per test; a test then
 * sets the focus by name, sends a key to whatever has the focus, and reads the name of the control
 * focused afterwards. Control names are therefore the keys that tie the tables to the window.
 */
#include "platform/widgets/EnterRule.h"
#include "platform/widgets/MaskedEdit.h"
#include "platform/widgets/Messages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

std::string focusName()
{
    const QWidget* focused = QApplication::focusWidget();
    return focused ? utf8(focused->objectName()) : std::string("(nenhum)");
}

// A window with one control of each kind, in tab order top to bottom; the hidden and the disabled ones and the
// button without a tab stop are never reached by Enter.
class EnterRuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        // Returns the widget so that a call can go on with hide(), setEnabled() or setTag(). The
        // layout hands it to the window, which then owns it.
        auto add = [&](QWidget* w, const char* name) {
            w->setObjectName(QString::fromLatin1(name));
            layout->addWidget(w);
            return w;
        };
        add(new QLineEdit, "EdtDestinatario");
        add(new QLineEdit, "EdtOculto")->hide();
        add(new QLineEdit, "EdtDesabilitado")->setEnabled(false);
        add(new QRadioButton(QStringLiteral("Nota Fiscal de Venda")), "RBVenda");
        add(new QCheckBox(QStringLiteral("Destacar ICMS")), "ChkDestacarICMS");
        auto* combo = static_cast<QComboBox*>(add(new QComboBox, "IB_LookupCombo1"));
        combo->addItems({QStringLiteral("Venda"), QStringLiteral("Transferência"), QStringLiteral("Devolução")});
        add(new MaskedEdit(QStringLiteral("00000\\-999;1;_")), "EdtCEP");
        add(new QPushButton(QStringLiteral("?")), "BitBtn7")->setFocusPolicy(Qt::ClickFocus); // no tab stop
        // Tag 1 makes the rule leave Enter to this box, so that it can act on the key itself.
        setTag(add(new QLineEdit, "IB_SearchEdit1"), 1);
        add(new QPlainTextEdit, "Memo1");
        add(new QToolButton, "BotaoImagem");
        add(new QPushButton(QStringLiteral("Lançar Items na Nota")), "BTNLancar");
        EnterRule::install(m_window.get());
        m_window->show();
        // The application has no focus widget until a window is active, and press() needs one. A
        // fatal failure here also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    // A name that is not in the window, or whose control is not a T, gives null.
    template <typename T = QWidget>
    T* control(const char* name) const
    {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }

    // Sets the focus with a reason other than Tab, so a line edit does not select its text. The
    // assertion checks that the control really took the focus, since a hidden or disabled one
    // would not. It ends only this helper, not the test that called it.
    void focus(const char* name) const
    {
        control(name)->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(focusName(), name);
    }

    // The key goes where a real one would: to the focused control.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    std::unique_ptr<QWidget> m_window;
};

struct Passo
{
    const char* from;
    const char* to;
};

// The search box and the buttons do not appear as a starting point, because they keep Enter for
// themselves. Each row sets its own starting focus, so the rows can stand in any order.
constexpr Passo kPassos[] = {
    {"EdtDestinatario", "RBVenda"}, // past the hidden and the disabled box
    {"RBVenda", "ChkDestacarICMS"},
    {"ChkDestacarICMS", "IB_LookupCombo1"},
    {"IB_LookupCombo1", "EdtCEP"},
    {"EdtCEP", "IB_SearchEdit1"}, // past the button without a tab stop
    {"Memo1", "BotaoImagem"},
};

TEST_F(EnterRuleTest, EnterLevaAoProximoControleDaOrdemDeTab)
{
    for (const auto& p : kPassos) {
        SCOPED_TRACE(p.from);
        focus(p.from);
        press(Qt::Key_Return);
        EXPECT_EQ(focusName(), p.to);
    }
}

TEST_F(EnterRuleTest, EnterDoTecladoNumericoTambem)
{
    focus("EdtDestinatario");
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(focusName(), "RBVenda");
}

TEST_F(EnterRuleTest, DoUltimoControleVoltaAoPrimeiro)
{
    // The last control is a button, which Enter presses; make the memo the last one that moves on.
    control("BotaoImagem")->setFocusPolicy(Qt::ClickFocus);
    // With both buttons out of the tab order, nothing follows the memo and the search wraps round
    // to the top.
    control("BTNLancar")->setFocusPolicy(Qt::ClickFocus);
    focus("Memo1");
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), "EdtDestinatario");
}

TEST_F(EnterRuleTest, NoMemoEnterNaoAbreLinha)
{
    focus("Memo1");
    QTest::keyClicks(control("Memo1"), QStringLiteral("linha"));
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), "BotaoImagem");
    // The first Enter took the focus away, so the memo needs it again. Shift+Enter would normally
    // break the line in a text edit too, and the unchanged text shows that it does not here.
    control("Memo1")->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(utf8(control<QPlainTextEdit>("Memo1")->toPlainText()), "linha");
}

TEST_F(EnterRuleTest, EnterNaCaixaDeSelecaoENoRadioNaoMarca)
{
    focus("ChkDestacarICMS");
    press(Qt::Key_Return);
    focus("RBVenda");
    press(Qt::Key_Return);
    EXPECT_FALSE(control<QCheckBox>("ChkDestacarICMS")->isChecked());
    EXPECT_FALSE(control<QRadioButton>("RBVenda")->isChecked());
}

TEST_F(EnterRuleTest, EnterPressionaOBotaoEmFoco)
{
    // The last of these has no tab stop: Enter never moves onto it, but still presses it once it
    // has the focus.
    for (const char* name : {"BTNLancar", "BotaoImagem", "BitBtn7"}) {
        SCOPED_TRACE(name);
        auto* button = control<QAbstractButton>(name);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        focus(name);
        press(Qt::Key_Return);
        EXPECT_EQ(clicked.count(), 1);
        EXPECT_EQ(focusName(), name);
    }
}

TEST_F(EnterRuleTest, BotaoDeDialogoEPressionadoUmaVezSo)
{
    // The dialog becomes the active window in place of the fixture's, so press() now reaches its
    // controls. It owns both of them through the layout.
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QLineEdit;
    auto* button = new QPushButton(QStringLiteral("Selecionar"));
    button->setObjectName(QStringLiteral("BitBtn1"));
    layout->addWidget(edit);
    layout->addWidget(button);
    EnterRule::install(&dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // This is the condition under test: with Qt ready to press the button by itself, a second
    // press from the rule would make the count 2.
    ASSERT_TRUE(button->autoDefault()); // in a dialog Qt presses it on Enter by itself
    QSignalSpy clicked(button, &QPushButton::clicked);
    button->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);

    edit->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), "BitBtn1"); // moved on; the dialog's default button was not pressed
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(EnterRuleTest, ControleDeTagUmRecebeOEnter)
{
    auto* search = control<QLineEdit>("IB_SearchEdit1");
    // returnPressed shows that the key reached the box, which the unmoved focus alone would not
    // prove.
    QSignalSpy returned(search, &QLineEdit::returnPressed);
    focus("IB_SearchEdit1");
    press(Qt::Key_Return);
    EXPECT_EQ(returned.count(), 1);
    EXPECT_EQ(focusName(), "IB_SearchEdit1");
    EXPECT_EQ(tag(search), 1);
    EXPECT_EQ(tag(control("EdtDestinatario")), 0);
}

TEST_F(EnterRuleTest, OutrasTeclasChegamAoControle)
{
    focus("EdtDestinatario");
    QTest::keyClicks(control("EdtDestinatario"), QStringLiteral("Ana"));
    press(Qt::Key_Tab); // Tab itself is Qt's
    EXPECT_EQ(focusName(), "RBVenda");
    EXPECT_EQ(utf8(control<QLineEdit>("EdtDestinatario")->text()), "Ana");

    focus("Memo1");
    QTest::keyClicks(control("Memo1"), QStringLiteral("x y"));
    EXPECT_EQ(utf8(control<QPlainTextEdit>("Memo1")->toPlainText()), "x y");
    EXPECT_EQ(focusName(), "Memo1");
}

TEST_F(EnterRuleTest, CepIncompletoSeguraOFoco)
{
    // Collects the messages so that the test can compare them. The full list is compared, so a
    // second warning for the same key would fail too.
    MessageCapture messages;
    focus("EdtCEP");
    QTest::keyClicks(control("EdtCEP"), QStringLiteral("123"));
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), "EdtCEP");
    EXPECT_EQ(messages.texts(),
        QStringList {
            QStringLiteral("Valor de entrada inválido. Complete o campo ou tecle Esc para desfazer a alteração.")});
}

TEST_F(EnterRuleTest, ListaAbertaEscolheOItemComEnter)
{
    auto* combo = control<QComboBox>("IB_LookupCombo1");
    focus("IB_LookupCombo1");
    combo->showPopup();
    // An open list takes the keys in its own view, so they are sent there and not to the combo.
    // Down goes from row 0 to row 1 and Enter picks it; the same Enter must not also move the
    // focus on.
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(focusName(), "IB_LookupCombo1");
}

TEST_F(EnterRuleTest, ProximoControleSemOutroDisponivel)
{
    QWidget alone;
    auto* edit = new QLineEdit(&alone);
    // The search must not come back to the control it started from, so a window with a single
    // control gives null.
    EXPECT_EQ(EnterRule::nextControl(edit), nullptr);
}

} // namespace
