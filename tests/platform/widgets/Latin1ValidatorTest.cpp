#include "platform/widgets/Latin1Validator.h"
#include "platform/widgets/MaskedEdit.h"
#include "platform/widgets/Messages.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A key carrying its text, the way a keyboard layout delivers "ã".
void typeText(QWidget* w, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

void paste(QWidget* w, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
}

struct Caractere
{
    const char* utf8;
    bool accepted;
};

constexpr Caractere kCaracteres[] = {
    {"ã", true}, {"Ç", true}, {"ÿ", true}, {"º", true}, {"a", true}, {"€", false}, {"ő", false}, {"😀", false},
    {"—", false}, // em dash, as word processors type it
};

TEST(Latin1Validator, SoOQueCabeEmIso88591)
{
    const Latin1Validator validator;
    for (const auto& c : kCaracteres) {
        SCOPED_TRACE(c.utf8);
        QString text = QStringLiteral("Jo") + QString::fromUtf8(c.utf8);
        int pos = 0;
        EXPECT_EQ(validator.validate(text, pos), c.accepted ? QValidator::Acceptable : QValidator::Invalid);
        EXPECT_EQ(IsLatin1(text), c.accepted);
    }
}

TEST(Latin1Validator, CaixaDeTextoRecusaODigitadoEOColado)
{
    QLineEdit edit;
    RestrictToLatin1(&edit);
    for (const auto& c : kCaracteres)
        typeText(&edit, QString::fromUtf8(c.utf8));
    EXPECT_EQ(utf8(edit.text()), "ãÇÿºa");

    edit.clear();
    paste(&edit, QStringLiteral("São Paulo"));
    paste(&edit, QString::fromUtf8(" 10 €")); // refused whole: nothing of it goes in
    EXPECT_EQ(utf8(edit.text()), "São Paulo");
}

TEST(Latin1Validator, CaixaMascaradaFicaComSuaMascara)
{
    MaskedEdit cep(QStringLiteral("00000\\-999;1;_"));
    RestrictToLatin1(&cep);
    static_cast<QLineEdit&>(cep).setText(QStringLiteral("01310100"));
    EXPECT_EQ(utf8(static_cast<QLineEdit&>(cep).text()), "01310-100"); // shown on the mask, not as given
}

struct Caixa
{
    Latin1Validator::LetterCase letterCase;
    const char* typed;
    const char* text;
};

constexpr Caixa kCaixas[] = {
    {Latin1Validator::LetterCase::Upper, "são joão", "SÃO JOÃO"},
    {Latin1Validator::LetterCase::Upper, "ÿß µ", "ÿß µ"}, // their capitals are not in ISO 8859-1
    {Latin1Validator::LetterCase::Lower, "Ana.Souza@Exemplo.COM.BR", "ana.souza@exemplo.com.br"},
    {Latin1Validator::LetterCase::Lower, "ÇÃO", "ção"},
    {Latin1Validator::LetterCase::AsTyped, "Ana ÇÃO", "Ana ÇÃO"},
};

TEST(Latin1Validator, AcertaAsLetrasAoDigitar)
{
    for (const auto& c : kCaixas) {
        SCOPED_TRACE(c.typed);
        QLineEdit edit;
        RestrictToLatin1(&edit, c.letterCase);
        for (const QChar ch : QString::fromUtf8(c.typed))
            typeText(&edit, QString(ch));
        EXPECT_EQ(utf8(edit.text()), c.text);
    }
}

template <typename Memo>
void memoRecusa(Memo& memo)
{
    RestrictToLatin1(&memo);
    memo.show();
    memo.setFocus();
    for (const auto& c : kCaracteres)
        typeText(&memo, QString::fromUtf8(c.utf8));
    EXPECT_EQ(utf8(memo.toPlainText()), "ãÇÿºa");

    memo.clear();
    paste(&memo, QString::fromUtf8("a€b\nőc😀d"));
    EXPECT_EQ(utf8(memo.toPlainText()), "ab\ncd"); // the line break stays
    memo.setPlainText(QString::fromUtf8("x—y"));
    EXPECT_EQ(utf8(memo.toPlainText()), "xy");
}

TEST(Latin1Validator, MemoDeTextoSimples)
{
    QPlainTextEdit memo;
    memoRecusa(memo);
}

TEST(Latin1Validator, MemoDeTextoRico)
{
    QTextEdit memo;
    memoRecusa(memo);
}

// Controls an NF-e cannot carry, as a paste brings them: C0 (a tab, line breaks, NUL, 0x01), DEL and C1.
const char16_t kControles[] = {u'\t', u'\r', u'\n', u'\0', u'\x01', u'\x1f', u'\x7f', u'\x80', u'\x85', u'\x9f'};

QString comControle(const char* antes, char16_t controle, const char* depois)
{
    return QString::fromUtf8(antes) + QChar(controle) + QString::fromUtf8(depois);
}

TEST(Latin1Validator, CaixaDeTextoRecusaCaracteresDeControle)
{
    const Latin1Validator validator;
    for (char16_t c : kControles) {
        SCOPED_TRACE(static_cast<int>(c));
        QString texto = comControle("Ana", c, "Souza");
        int pos = 0;
        EXPECT_EQ(validator.validate(texto, pos), QValidator::Invalid);

        QLineEdit edit;
        RestrictToLatin1(&edit);
        paste(&edit, QStringLiteral("Rua A"));
        paste(&edit, comControle(" ", c, "B")); // refused whole
        typeText(&edit, QString(QChar(c)));
        EXPECT_EQ(utf8(edit.text()), "Rua A");
    }
    // The non-breaking space is a printable Latin-1 character: the recipient checks count it as blank.
    QString nbsp = QString::fromUtf8("Ana\u00A0Souza");
    int pos = 0;
    EXPECT_EQ(validator.validate(nbsp, pos), QValidator::Acceptable);
}

TEST(Latin1Validator, MemoTiraCaracteresDeControleEDeixaAsQuebrasDeLinha)
{
    for (char16_t c : kControles) {
        if (c == u'\n' || c == u'\r')
            continue; // a pasted line break is a line break of the memo
        SCOPED_TRACE(static_cast<int>(c));
        QPlainTextEdit memo;
        RestrictToLatin1(&memo);
        memo.show();
        memo.setFocus();
        paste(&memo, comControle("linha 1", c, "\nlinha 2"));
        EXPECT_EQ(utf8(memo.toPlainText()), "linha 1\nlinha 2");
        memo.setPlainText(comControle("a", c, "b"));
        EXPECT_EQ(utf8(memo.toPlainText()), "ab");
    }
    QPlainTextEdit memo;
    RestrictToLatin1(&memo);
    paste(&memo, QStringLiteral("a\r\nb"));
    EXPECT_EQ(utf8(memo.toPlainText()), "a\nb");
}

struct CasoDeLimite
{
    const char* nome;
    int limite;
    const char* antes; // already in the memo, the caret at its end
    const char* colado; // then pasted
    const char* digitado; // then typed, key by key
    const char* depois;
    int bipes; // one per refused key or paste
};

// What does not fit is refused whole, typed or pasted, with the same beep. Line breaks are sent as "\r\n": each
// counts two of the limit.
constexpr CasoDeLimite kLimites[] = {
    {"digitado além do limite", 10, "", "", "abcdefghijkl", "abcdefghij", 2},
    {"colado além do limite", 10, "abcdef", "123456789", "", "abcdef", 1},
    {"colado recusado, o digitado depois cabe", 10, "abcdef", "12345", "xy", "abcdefxy", 1},
    {"colado até o limite exato", 10, "abcdef", "12\n", "x", "abcdef12\n", 1},
    {"quebra de linha conta dois", 10, "", "12345\n678", "x", "12345\n678", 1},
    {"quebra de linha que não cabe recusa o colado", 10, "abcdef", "123\n45", "", "abcdef", 1},
    {"dentro do limite", 10, "ab", "c\nd", "ef", "abc\ndef", 0},
    {"quebra de linha até o limite exato", 6, "abcd", "\n", "e", "abcd\n", 1},
};

TEST(Latin1Validator, MemoComLimiteRecusaComUmBipeOQueNaoCabe)
{
    for (const auto& c : kLimites) {
        SCOPED_TRACE(c.nome);
        QPlainTextEdit memo;
        RestrictToLatin1(&memo);
        LimitSentLength(&memo, c.limite);
        memo.show();
        memo.setFocus();
        paste(&memo, QString::fromUtf8(c.antes));
        BeepCount bipes;
        paste(&memo, QString::fromUtf8(c.colado));
        for (const QChar ch : QString::fromUtf8(c.digitado))
            typeText(&memo, QString(ch));
        EXPECT_EQ(utf8(memo.toPlainText()), c.depois);
        EXPECT_EQ(bipes.count(), c.bipes);
    }
}

// A refused paste leaves the memo exactly as it was: what a selection held, the caret, and the undo history.
TEST(Latin1Validator, MemoComLimiteRecusaOColadoNoMeioENaSelecao)
{
    QPlainTextEdit memo;
    RestrictToLatin1(&memo);
    memo.setPlainText(QStringLiteral("inicio-fim"));
    LimitSentLength(&memo, 8); // a text already longer loses its end
    EXPECT_EQ(utf8(memo.toPlainText()), "inicio-f");
    memo.show();
    memo.setFocus();

    BeepCount bipes;
    memo.setPlainText(QStringLiteral("ab"));
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(1);
    memo.setTextCursor(cursor);
    paste(&memo, QStringLiteral("1234567"));
    EXPECT_EQ(utf8(memo.toPlainText()), "ab");
    EXPECT_EQ(memo.textCursor().position(), 1);
    EXPECT_EQ(bipes.count(), 1);

    // Over a selection: the selected text stays.
    memo.setPlainText(QString::fromUtf8("ab\u00A0d\nfg"));
    cursor.setPosition(2);
    cursor.setPosition(5, QTextCursor::KeepAnchor); // "\u00A0d\n"
    memo.setTextCursor(cursor);
    paste(&memo, QStringLiteral("12345"));
    // Compared raw: the plain text turns the no-break space into a blank.
    EXPECT_EQ(memo.document()->toRawText(), QString::fromUtf8("ab\u00A0d\u2029fg"));
    EXPECT_EQ(bipes.count(), 2);

    // Undo and redo never bring a refused paste back, and undo still reaches the edits before it.
    memo.clear();
    paste(&memo, QStringLiteral("abc"));
    paste(&memo, QStringLiteral("123456"));
    EXPECT_EQ(utf8(memo.toPlainText()), "abc");
    std::vector<std::string> desfeitos;
    for (const bool refazer : {false, false, true, true}) {
        QTest::keyClick(&memo, Qt::Key_Z, refazer ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        desfeitos.push_back(utf8(memo.toPlainText()));
    }
    EXPECT_EQ(desfeitos, (std::vector<std::string> {"abc", "", "abc", "abc"}));

    // The program's own text is held to the limit the same way (setting it empties the memo first).
    memo.setPlainText(QStringLiteral("abc"));
    memo.setPlainText(QStringLiteral("123456789"));
    EXPECT_EQ(utf8(memo.toPlainText()), "");

    // Ten thousand characters where five thousand fit: nothing of them goes in.
    LimitSentLength(&memo, 5000);
    memo.clear();
    const int antes = bipes.count();
    paste(&memo, QString(10000, QLatin1Char('x')));
    EXPECT_EQ(memo.toPlainText().size(), 0);
    EXPECT_EQ(bipes.count(), antes + 1);
    paste(&memo, QString(5000, QLatin1Char('x')));
    EXPECT_EQ(memo.toPlainText().size(), 5000);
}

} // namespace
