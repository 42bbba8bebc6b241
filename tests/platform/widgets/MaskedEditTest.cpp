/*
 * Drives masked boxes inside a real window with keys, clicks, pastes and program calls, and checks
 * their text, caret, focus and messages. Two readings run through the tests: maskedText(), with
 * spaces for blanks, and QLineEdit's text(), which shows the blank character while the box has the
 * focus. Operator edits set the modified state, and an edited box with required digits missing
 * refuses to let the focus go until it is completed or Escape is pressed. Text set by the program
 * does not count as an edit. Loops clear the box after each row, so that the next one starts
 * untouched.
 */
#include "platform/widgets/MaskedEdit.h"
#include "platform/widgets/EnterRule.h"
#include "platform/widgets/Messages.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Steps that play() turns into keys. A step must equal one of these as a whole: "12<bs>" in one
// piece would be typed character by character.
constexpr std::string_view kBackspace = "<bs>";
constexpr std::string_view kDelete = "<del>";
constexpr std::string_view kHome = "<home>";
constexpr std::string_view kLeft = "<left>";
constexpr std::string_view kRight = "<right>";
constexpr std::string_view kSelectAll = "<all>";
constexpr std::string_view kEscape = "<esc>";

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// Sends the steps in order straight to the widget, whether or not it has the focus, so a test
// enters the box first. A step that names no key is typed as text.
void play(QWidget* w, std::initializer_list<std::string_view> steps)
{
    for (const std::string_view step : steps) {
        if (step == kBackspace)
            QTest::keyClick(w, Qt::Key_Backspace);
        else if (step == kDelete)
            QTest::keyClick(w, Qt::Key_Delete);
        else if (step == kHome)
            QTest::keyClick(w, Qt::Key_Home);
        else if (step == kLeft)
            QTest::keyClick(w, Qt::Key_Left);
        else if (step == kRight)
            QTest::keyClick(w, Qt::Key_Right);
        else if (step == kSelectAll)
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        else if (step == kEscape)
            QTest::keyClick(w, Qt::Key_Escape);
        else
            QTest::keyClicks(w, QString::fromUtf8(step.data(), static_cast<qsizetype>(step.size())));
    }
}

// Puts the character into the event as text with no key code, which lets a letter such as "ç"
// arrive the way a keyboard layout delivers it. The events are sent, not posted, so the box has
// handled them when this returns.
void typeText(QWidget* w, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// The recipient's masked boxes between two plain ones, as in the main window.
class MaskedEditTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        auto add = [&](QWidget* w, const char* name) {
            w->setObjectName(QString::fromLatin1(name));
            layout->addWidget(w);
        };
        add(new QLineEdit, "EdtAntes");
        add(new MaskedEdit(QStringLiteral("00000\\-999;1;_")), "EdtCEP");
        add(new MaskedEdit(QStringLiteral("99\\.999\\.999\\/9999\\-99;1;_")), "EdtCNPJNumerico");
        add(new MaskedEdit(QStringLiteral("AA\\.AAA\\.AAA\\/AAAA\\-99;1;_")), "EdtCPFCNPJ");
        add(new MaskedEdit(QStringLiteral("!\\(99\\)0000-0000;1;_")), "EdtTelefone");
        add(new QPushButton(QStringLiteral("Lançar")), "BTNLancar");
        add(new QLineEdit, "EdtDepois");
        EnterRule::install(m_window.get());
        m_window->show();
        // Focus changes and the messages they cause depend on an active window, so the test body
        // does not run without one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Null when the name belongs to a control that is not a MaskedEdit; the plain boxes and the
    // button are fetched with widget().
    MaskedEdit* field(const char* name) const { return m_window->findChild<MaskedEdit*>(QString::fromLatin1(name)); }
    QWidget* widget(const char* name) const { return m_window->findChild<QWidget*>(QString::fromLatin1(name)); }

    // Enters the box from the one before it, as Tab does.
    MaskedEdit* enter(const char* name) const
    {
        // The Tab reason matters: entered this way, a filled box is selected whole and the first
        // key typed replaces its text. If the box already has the focus, the call changes nothing
        // and no new entry begins.
        MaskedEdit* edit = field(name);
        edit->setFocus(Qt::TabFocusReason);
        return edit;
    }

    // Sends the click to the native window in window coordinates, so Qt finds the target as it
    // does for a real mouse. A click sent straight to the widget would go past whatever the window
    // does first.
    void clickWindowAt(QWidget* target) const
    {
        QTest::mouseClick(
            m_window->windowHandle(), Qt::LeftButton, {}, target->mapTo(m_window.get(), target->rect().center()));
    }

    // Owns every control added to it, including boxes that a test creates with the window as
    // parent.
    std::unique_ptr<QWidget> m_window;
};

struct Leitura
{
    const char* field;
    const char* typed;
    const char* text; // what the program reads
    const char* shown; // what the operator sees while in the box
};

// The two readings differ only in blanks: 1234 in the CNPJ box reads "12.34 ." in the text and
// "12.34_." on the screen. In the alphanumeric box the letters come out as capitals.
constexpr Leitura kLeituras[] = {
    {"EdtCEP", "", "     -   ", "_____-___"},
    {"EdtCEP", "12345", "12345-   ", "12345-___"},
    {"EdtCEP", "12345678", "12345-678", "12345-678"},
    {"EdtCNPJNumerico", "", "  .   .   /    -  ", "__.___.___/____-__"},
    {"EdtCNPJNumerico", "1234", "12.34 .   /    -  ", "12.34_.___/____-__"},
    {"EdtCNPJNumerico", "12345678000195", "12.345.678/0001-95", "12.345.678/0001-95"},
    {"EdtCPFCNPJ", "", "  .   .   /    -  ", "__.___.___/____-__"},
    {"EdtCPFCNPJ", "12abc", "12.ABC.   /    -  ", "12.ABC.___/____-__"},
    {"EdtCPFCNPJ", "12abc345de0001", "12.ABC.345/DE00-01", "12.ABC.345/DE00-01"},
    {"EdtTelefone", "", "(  )    -    ", "(__)____-____"},
    {"EdtTelefone", "11", "(11)    -    ", "(11)____-____"},
    {"EdtTelefone", "1132345678", "(11)3234-5678", "(11)3234-5678"},
};

TEST_F(MaskedEditTest, TextoIntocadoMeioPreenchidoECompleto)
{
    for (const auto& l : kLeituras) {
        SCOPED_TRACE(std::string(l.field) + " \"" + l.typed + "\"");
        MaskedEdit* edit = enter(l.field);
        QTest::keyClicks(edit, QString::fromLatin1(l.typed));
        EXPECT_EQ(utf8(edit->maskedText()), l.text);
        EXPECT_EQ(utf8(static_cast<QLineEdit*>(edit)->text()), l.shown);

        widget("EdtDepois")->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(utf8(static_cast<QLineEdit*>(edit)->text()), l.text); // without the focus the box shows its text
        EXPECT_EQ(utf8(edit->maskedText()), l.text);
        // Several rows use the same box, and this also takes back its edited state.
        edit->clearMaskedText();
    }
}

// The mask's text has names of its own (maskedText, the "maskedText" property); QLineEdit's text, whichever pointer
// reads it, is what the box shows, so code holding a QLineEdit* reads what code holding the box reads.
TEST_F(MaskedEditTest, OTextoDaMascaraTemNomeProprioEOTextoDaCaixaEOMesmoPorQualquerPonteiro)
{
    for (const auto& l : kLeituras) {
        SCOPED_TRACE(std::string(l.field) + " \"" + l.typed + "\"");
        MaskedEdit* edit = enter(l.field);
        // QLineEdit's text() is not virtual, so the pointer's type decides which function runs.
        // Reading through both types, and by property name below, would show a version in
        // MaskedEdit that answers differently.
        QLineEdit* base = edit;
        QTest::keyClicks(edit, QString::fromLatin1(l.typed));
        EXPECT_EQ(utf8(edit->text()), l.shown);
        EXPECT_EQ(utf8(base->text()), l.shown);
        EXPECT_EQ(utf8(edit->property("text").toString()), l.shown);
        EXPECT_EQ(utf8(edit->property("maskedText").toString()), l.text);
        EXPECT_EQ(utf8(edit->maskedText()), l.text);

        // Once the focus is gone the blank character gives way to spaces, and both readings give
        // the same string.
        widget("EdtDepois")->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(utf8(edit->text()), l.text);
        EXPECT_EQ(utf8(edit->property("maskedText").toString()), l.text);
        edit->clearMaskedText();
    }
}

struct Edicao
{
    const char* field;
    // The list refers to an array that it does not own. That array lives as long as the table the
    // row stands in, which is why the rows are spelled out in a namespace-scope constant and read
    // by reference.
    std::initializer_list<std::string_view> steps;
    const char* text;
    // Counted like the mask's positions, literals included: after the fifth CEP digit the caret
    // stands at 6, past the hyphen at 5.
    int caret;
};

// Deleting leaves a blank in place and moves no other digit. In the row with two left steps, the
// caret goes from 6 back to 4, the 9 overwrites the 5 there, and the caret jumps the hyphen to 6
// again. Backspace crosses the hyphen too: from 6 it clears position 4 and stays there.
const Edicao kEdicoes[] = {
    {"EdtCEP", {"123"}, "123  -   ", 3}, {"EdtCEP", {"12345"}, "12345-   ", 6}, // the caret skips the hyphen
    {"EdtCEP", {"12a-x3"}, "123  -   ", 3}, // letters and the literal are refused in digit positions
    {"EdtCEP", {"123456789"}, "12345-678", 9}, {"EdtCEP", {"12345", kBackspace}, "1234 -   ", 4},
    {"EdtCEP", {"123", kBackspace, kBackspace, "9"}, "19   -   ", 2},
    {"EdtCEP", {"12345678", kHome, kDelete}, " 2345-678", 0}, // no digit moves
    {"EdtCEP", {"12345678", kHome, "9"}, "92345-678", 1}, // typing overwrites
    {"EdtCEP", {"12345", kLeft, kLeft, "9"}, "12349-   ", 6}, {"EdtCEP", {"12345678", kSelectAll, "4"}, "4    -   ", 1},
    {"EdtCEP", {"12345678", kSelectAll, kBackspace}, "     -   ", 0}, {"EdtCPFCNPJ", {"ab1"}, "AB.1  .   /    -  ", 4},
    {"EdtCPFCNPJ", {"12ABC345DE00ab"}, "12.ABC.345/DE00-  ", 16}, // the check digits take digits only
    {"EdtTelefone", {"1", kRight, "32345678"}, "( 1)3234-5678", 13}, // "!": the area code's blank comes first
};

TEST_F(MaskedEditTest, DigitacaoApagamentoECursor)
{
    for (const auto& e : kEdicoes) {
        std::string trace = e.field;
        // The steps become part of the trace, because several rows share a box and the name alone
        // would not tell them apart.
        for (const std::string_view step : e.steps) {
            trace += ' ';
            trace += step;
        }
        SCOPED_TRACE(trace);
        MaskedEdit* edit = enter(e.field);
        play(edit, e.steps);
        EXPECT_EQ(utf8(edit->maskedText()), e.text);
        EXPECT_EQ(edit->cursorPosition(), e.caret);
        edit->clearMaskedText();
    }
}

TEST_F(MaskedEditTest, TelefoneSemExclamacaoDeixaOBrancoDoDdDNoFim)
{
    auto* semExclamacao = new MaskedEdit(QStringLiteral("\\(99\\)0000-0000;1;_"), m_window.get());
    // A child added to a window that is already visible stays hidden until it is shown, and a
    // hidden box cannot take the focus.
    semExclamacao->show();
    semExclamacao->setFocus(Qt::TabFocusReason);
    play(semExclamacao, {"1", kRight, "32345678"});
    EXPECT_EQ(utf8(semExclamacao->maskedText()), "(1 )3234-5678");
}

TEST_F(MaskedEditTest, LetraMinusculaVaiMaiusculaECedilhaERecusada)
{
    MaskedEdit* edit = enter("EdtCPFCNPJ");
    // The refused letter must leave the caret where it was, so that the next one still lands on
    // position 0.
    typeText(edit, QStringLiteral("ç"));
    typeText(edit, QStringLiteral("q"));
    EXPECT_EQ(utf8(edit->maskedText()), "Q .   .   /    -  ");
}

struct Colagem
{
    const char* field;
    std::initializer_list<std::string_view> before;
    const char* clipboard;
    const char* text;
};

// Pasted text goes in from the caret, or replaces the selection, and characters that do not fit
// are skipped: in "01.310-100 " the dot and the last space are dropped. In the phone number the
// space after the bracket goes the same way, since position 4 wants a digit.
const Colagem kColagens[] = {
    {"EdtCEP", {}, "01310-100", "01310-100"},
    {"EdtCEP", {}, "01.310-100 ", "01310-100"},
    {"EdtCEP", {"123"}, "45", "12345-   "},
    {"EdtCEP", {"12345678", kSelectAll}, "9", "9    -   "},
    {"EdtCEP", {"123"}, "abc", "123  -   "}, // nothing fits: unchanged
    {"EdtCPFCNPJ", {}, "12.abc.345/de00-01", "12.ABC.345/DE00-01"},
    {"EdtTelefone", {}, "(11) 3234-5678", "(11)3234-5678"},
};

TEST_F(MaskedEditTest, ColarPreencheAsPosicoesEmOrdem)
{
    for (const auto& c : kColagens) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.clipboard);
        MaskedEdit* edit = enter(c.field);
        play(edit, c.before);
        // The clipboard is shared by the whole application, so each row sets its own text just
        // before pasting.
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(utf8(edit->maskedText()), c.text);
        edit->clearMaskedText();
    }
}

// Ways of leaving a box. The trace prints the numeric value, so 0 stands for Tab and 3 for the
// mouse click.
enum class Saida { Tab, Backtab, Enter, Clique };

struct Regra
{
    const char* field;
    std::initializer_list<std::string_view> steps;
    int caret; // where the caret goes when the box keeps the focus; -1: the focus leaves
};

// The caret goes to the first required digit that is blank, wherever it stood before. In the phone
// row it is at the start after Home and must end at 4, past the area code, which may stay blank.
// Deleting the first of five digits gives 0, although the four after it are still there.
const Regra kRegras[] = {
    {"EdtCEP", {}, -1}, // untouched
    {"EdtCEP", {"12345"}, -1}, // the optional digits may stay blank
    {"EdtCEP", {"123"}, 3}, // edited, two required digits missing
    {"EdtCEP", {"12345", kHome, kDelete}, 0}, // a gap before digits that are there
    {"EdtCEP", {"12", kBackspace, kBackspace}, 0}, // emptied again after an edit: still edited
    {"EdtTelefone", {"11", kHome}, 4}, // the area code is optional, the number is not
    {"EdtTelefone", {"1132345678"}, -1}, {"EdtCPFCNPJ", {"12"}, -1}, // nothing required
};

TEST_F(MaskedEditTest, CampoEditadoIncompletoNaoDeixaOFocoSair)
{
    // Every rule is tried with every way out, since keys and clicks reach the box by different
    // routes but must end alike.
    for (const Saida saida : {Saida::Tab, Saida::Backtab, Saida::Enter, Saida::Clique}) {
        for (const auto& r : kRegras) {
            std::string trace = std::string(r.field) + " saida " + std::to_string(static_cast<int>(saida));
            for (const std::string_view step : r.steps) {
                trace += ' ';
                trace += step;
            }
            SCOPED_TRACE(trace);
            // Made anew for each combination, as is the spy below, so the counts cover this one
            // attempt.
            MessageCapture messages;
            MaskedEdit* edit = enter(r.field);
            play(edit, r.steps);
            auto* button = qobject_cast<QPushButton*>(widget("BTNLancar"));
            QSignalSpy clicked(button, &QPushButton::clicked);
            switch (saida) {
            case Saida::Tab:
                QTest::keyClick(edit, Qt::Key_Tab);
                break;
            case Saida::Backtab:
                // Shift+Tab reaches a widget as the Backtab key with Shift held, so both are
                // given.
                QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
                break;
            case Saida::Enter:
                QTest::keyClick(edit, Qt::Key_Return);
                break;
            case Saida::Clique:
                // Goes through the window, so that the box can refuse before the button sees the
                // click.
                clickWindowAt(button);
                break;
            }
            if (r.caret < 0) {
                EXPECT_NE(QApplication::focusWidget(), edit);
                EXPECT_TRUE(messages.texts().isEmpty());
                // The button follows the phone box in the tab order, so Enter there moves the
                // focus onto it. It must not be pressed by that same Enter, hence one click for
                // the mouse and none for the keys.
                EXPECT_EQ(clicked.count(), saida == Saida::Clique ? 1 : 0);
            } else {
                EXPECT_EQ(QApplication::focusWidget(), edit);
                // Comparing the whole list also checks that one attempt gives one message and not
                // two.
                EXPECT_EQ(messages.texts(),
                    QStringList {QStringLiteral(
                        "Valor de entrada inválido. Complete o campo ou tecle Esc para desfazer a alteração.")});
                EXPECT_EQ(edit->cursorPosition(), r.caret);
                EXPECT_EQ(clicked.count(), 0); // the click never reached the button
            }
            // Without this an incomplete edit would carry over, and the box would hold the focus
            // against the next combination.
            edit->clearMaskedText();
        }
    }
}

TEST_F(MaskedEditTest, ComACaixaDeVerdadeOFocoVoltaAoCampo)
{
    MaskedEdit* edit = enter("EdtCEP");
    // Home moves the caret away from the gap, so finding it at 3 afterwards proves that the
    // refusal put it there.
    play(edit, {"123", kHome});
    QString shown;
    QTimer answer; // answers the box as soon as it is up
    answer.setInterval(10);
    // Ticks may come before the box is up; the cast then gives null and the next tick tries again.
    // The text is copied before the click, which closes the box.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start();
    // This call does not return while the message box is open, so the timer has to be running
    // beforehand. Stopping it afterwards keeps the handler, which refers to local variables, from
    // running again.
    QTest::keyClick(edit, Qt::Key_Tab);
    answer.stop();
    EXPECT_EQ(utf8(shown), "Valor de entrada inválido. Complete o campo ou tecle Esc para desfazer a alteração.");
    // Without a window manager nothing activates the window again after the box; its focus is the box's.
    EXPECT_EQ(m_window->focusWidget(), edit);
    EXPECT_EQ(edit->cursorPosition(), 3);
    EXPECT_EQ(utf8(edit->maskedText()), "123  -   ");
}

TEST_F(MaskedEditTest, CliqueQueNaoPassaPelaJanelaDevolveOFoco)
{
    MessageCapture messages;
    MaskedEdit* edit = enter("EdtCEP");
    play(edit, {"12"});
    // Sent straight to the widget and not through the window, so the other box can take the focus
    // before the masked one objects. Running the pending events then lets the masked box take it
    // back.
    QTest::mouseClick(widget("EdtDepois"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(messages.texts().size(), 1);
    // Position 2 is the first required digit still blank after typing 12.
    EXPECT_EQ(edit->cursorPosition(), 2);
    EXPECT_EQ(utf8(edit->maskedText()), "12   -   ");
}

// A box that takes another mask holds the text laid onto it as the operator's edit; Escape gives back the mask and
// the text it had on entry.
TEST_F(MaskedEditTest, OutraMascaraComoEdicaoEEscDevolveAAnterior)
{
    MessageCapture messages;
    MaskedEdit* edit = enter("EdtTelefone");
    play(edit, {"1998765432"});
    // Kept before the change, because mask() describes the new mask from then on.
    const QString fixo = edit->mask().source();
    edit->changeMask(QStringLiteral("!\\(99\\)00000-0000;1;_"), QStringLiteral("(19)98765-4321"));
    EXPECT_EQ(utf8(edit->maskedText()), "(19)98765-4321");
    EXPECT_EQ(utf8(edit->text()), "(19)98765-4321");
    EXPECT_TRUE(edit->isModified());
    // The end of the text: four positions for the area code with its brackets, five digits, the
    // hyphen and four digits make 14.
    EXPECT_EQ(edit->cursorPosition(), 14);
    EXPECT_TRUE(edit->isComplete());
    // The new mask's rules: its ninth digit is required.
    play(edit, {kBackspace});
    EXPECT_FALSE(edit->isComplete());
    play(edit, {kEscape});
    EXPECT_EQ(edit->mask().source(), fixo);
    // Escape goes back to the state on entry, so the digits typed before the mask changed are gone
    // as well, not just those laid onto the new one.
    EXPECT_EQ(utf8(edit->maskedText()), "(  )    -    ");
    EXPECT_FALSE(edit->isModified());
    // With the edit undone the box counts as untouched: it is blank, yet the focus may leave and
    // no message appears.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), edit);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(MaskedEditTest, EscDesfazAEdicaoEDeixaSair)
{
    MessageCapture messages;
    MaskedEdit* edit = enter("EdtCEP");
    play(edit, {"12"});
    QTest::keyClick(edit, Qt::Key_Tab);
    // Fatal, because the rest makes sense only if the box refused this first attempt.
    ASSERT_EQ(QApplication::focusWidget(), edit);
    play(edit, {kEscape});
    EXPECT_EQ(utf8(edit->maskedText()), "     -   ");
    EXPECT_FALSE(edit->isModified());
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), edit);
    EXPECT_EQ(messages.texts().size(), 1); // only the first attempt

    // A box the program filled goes back to the program's text.
    edit->setMaskedText(QStringLiteral("01310-100"));
    enter("EdtCEP");
    // Entering by Tab selected the whole text, so this one digit replaces all of it.
    play(edit, {"9"});
    EXPECT_EQ(utf8(edit->maskedText()), "9    -   ");
    play(edit, {kEscape});
    EXPECT_EQ(utf8(edit->maskedText()), "01310-100");
    EXPECT_FALSE(edit->isModified());
}

struct Atribuicao
{
    const char* field;
    const char* given;
    const char* text;
};

// Digits alone and digits with the literals in place give the same text. A short value such as
// "013" fills from the left, and the phone's "(1 )" becomes "( 1)" because of the "!" in its mask.
constexpr Atribuicao kAtribuicoes[] = {
    {"EdtCEP", "01310100", "01310-100"},
    {"EdtCEP", "01310-100", "01310-100"},
    {"EdtCEP", "013", "013  -   "},
    {"EdtCEP", "", "     -   "},
    {"EdtCPFCNPJ", "12.ABC.345/0001-95", "12.ABC.345/0001-95"},
    {"EdtTelefone", "(11)3234-5678", "(11)3234-5678"},
    {"EdtTelefone", "(1 )3234-5678", "( 1)3234-5678"},
};

TEST_F(MaskedEditTest, ProgramaPreencheOCampoPorQualquerCaminho)
{
    for (const auto& a : kAtribuicoes) {
        SCOPED_TRACE(std::string(a.field) + " <- \"" + a.given + "\"");
        // Taken without giving it the focus: the program fills boxes that the operator is not in.
        MaskedEdit* edit = field(a.field);
        edit->setMaskedText(QString::fromLatin1(a.given));
        EXPECT_EQ(utf8(edit->maskedText()), a.text);
        edit->clearMaskedText();

        // QLineEdit's setText() is not virtual, so this runs the base version, and the mask must
        // still be laid onto what it sets.
        static_cast<QLineEdit*>(edit)->setText(QString::fromLatin1(a.given)); // through the base class
        EXPECT_EQ(utf8(edit->maskedText()), a.text);
        // Set over a box that is already filled, which shows that the given text replaces the old
        // one and is not added to it.
        edit->setProperty("text", QString::fromLatin1(a.given));
        EXPECT_EQ(utf8(edit->maskedText()), a.text);
        edit->clearMaskedText();
        edit->setProperty("maskedText", QString::fromLatin1(a.given));
        EXPECT_EQ(utf8(edit->maskedText()), a.text);
        edit->clearMaskedText();
    }
}

TEST_F(MaskedEditTest, CampoPreenchidoPeloProgramaPodeSerDeixado)
{
    MessageCapture messages;
    MaskedEdit* edit = field("EdtCEP");
    // Leaves two required digits blank, but not through the operator, so the box must not refuse
    // the Tab below.
    edit->setMaskedText(QStringLiteral("013"));
    enter("EdtCEP");
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), edit);
    EXPECT_TRUE(messages.texts().isEmpty());

    // Emptied by the program after the operator's edit, it is untouched again, and Escape keeps it empty.
    enter("EdtCEP");
    play(edit, {"12"});
    ASSERT_TRUE(edit->isModified());
    edit->clearMaskedText();
    EXPECT_FALSE(edit->isModified());
    // Clearing also replaces the text that Escape goes back to; otherwise the 013 the box held on
    // entry would return here.
    play(edit, {kEscape});
    EXPECT_EQ(utf8(edit->maskedText()), "     -   ");
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), edit);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(MaskedEditTest, AvisaQuandoOTextoMuda)
{
    MaskedEdit* edit = enter("EdtCEP");
    // Attached after entering, so the display change on gaining the focus is not recorded.
    QSignalSpy changed(edit, &MaskedEdit::maskedTextChanged);
    play(edit, {"1"});
    widget("EdtDepois")->setFocus(Qt::OtherFocusReason); // the display changes, the text does not
    // Fatal because the next line reads the first record, which would not exist with a count of 0.
    // The value passed on is the masked text with spaces, not what the box shows.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(utf8(changed.at(0).at(0).toString()), "1    -   ");
}

} // namespace
