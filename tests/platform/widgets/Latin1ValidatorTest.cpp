#include "platform/widgets/Latin1Validator.h"
#include "platform/widgets/MaskedEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string s(const QString& text) { return text.toStdString(); }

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
    { "ã", true }, { "Ç", true }, { "ÿ", true }, { "º", true }, { "a", true }, { "€", false }, { "ő", false },
    { "😀", false }, { "—", false }, // em dash, as word processors type it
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
    EXPECT_EQ(s(edit.text()), "ãÇÿºa");

    edit.clear();
    paste(&edit, QStringLiteral("São Paulo"));
    paste(&edit, QString::fromUtf8(" 10 €")); // refused whole: nothing of it goes in
    EXPECT_EQ(s(edit.text()), "São Paulo");
}

TEST(Latin1Validator, CaixaMascaradaFicaComSuaMascara)
{
    MaskedEdit cep(QStringLiteral("00000\\-999;1;_"));
    RestrictToLatin1(&cep);
    static_cast<QLineEdit&>(cep).setText(QStringLiteral("01310100"));
    EXPECT_EQ(s(static_cast<QLineEdit&>(cep).text()), "01310-100"); // shown on the mask, not as given
}

struct Caixa
{
    Latin1Validator::LetterCase letterCase;
    const char* typed;
    const char* text;
};

constexpr Caixa kCaixas[] = {
    { Latin1Validator::LetterCase::Upper, "são joão", "SÃO JOÃO" },
    { Latin1Validator::LetterCase::Upper, "ÿß µ", "ÿß µ" }, // their capitals are not in ISO 8859-1
    { Latin1Validator::LetterCase::Lower, "Ana.Souza@Exemplo.COM.BR", "ana.souza@exemplo.com.br" },
    { Latin1Validator::LetterCase::Lower, "ÇÃO", "ção" },
    { Latin1Validator::LetterCase::AsTyped, "Ana ÇÃO", "Ana ÇÃO" },
};

TEST(Latin1Validator, AcertaAsLetrasAoDigitar)
{
    for (const auto& c : kCaixas) {
        SCOPED_TRACE(c.typed);
        QLineEdit edit;
        RestrictToLatin1(&edit, c.letterCase);
        for (const QChar ch : QString::fromUtf8(c.typed))
            typeText(&edit, QString(ch));
        EXPECT_EQ(s(edit.text()), c.text);
    }
}

template <typename Memo> void memoRecusa(Memo& memo)
{
    RestrictToLatin1(&memo);
    memo.show();
    memo.setFocus();
    for (const auto& c : kCaracteres)
        typeText(&memo, QString::fromUtf8(c.utf8));
    EXPECT_EQ(s(memo.toPlainText()), "ãÇÿºa");

    memo.clear();
    paste(&memo, QString::fromUtf8("a€b\nőc😀d"));
    EXPECT_EQ(s(memo.toPlainText()), "ab\ncd"); // the line break stays
    memo.setPlainText(QString::fromUtf8("x—y"));
    EXPECT_EQ(s(memo.toPlainText()), "xy");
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
        EXPECT_EQ(s(edit.text()), "Rua A");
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
        EXPECT_EQ(s(memo.toPlainText()), "linha 1\nlinha 2");
        memo.setPlainText(comControle("a", c, "b"));
        EXPECT_EQ(s(memo.toPlainText()), "ab");
    }
    QPlainTextEdit memo;
    RestrictToLatin1(&memo);
    paste(&memo, QStringLiteral("a\r\nb"));
    EXPECT_EQ(s(memo.toPlainText()), "a\nb");
}

struct CasoDeLimite
{
    const char* nome;
    int limite;
    const char* antes; // already in the memo, the caret at its end
    const char* colado; // then pasted
    const char* digitado; // then typed, key by key
    const char* depois;
};

// Line breaks are sent as "\r\n": each counts two of the limit, and goes whole or not at all.
constexpr CasoDeLimite kLimites[] = {
    {"digitado além do limite", 10, "", "", "abcdefghijkl", "abcdefghij"},
    {"colado além do limite", 10, "abcdef", "123456789", "", "abcdef1234"},
    {"quebra de linha conta dois", 10, "", "12345\n678", "x", "12345\n678"},
    {"quebra de linha que não cabe sai inteira", 10, "abcdef", "123\n45", "", "abcdef123"},
    {"dentro do limite", 10, "ab", "c\nd", "ef", "abc\ndef"},
    {"quebra de linha até o limite exato", 6, "abcd", "\n", "e", "abcd\n"},
};

TEST(Latin1Validator, MemoComLimiteContandoAsQuebrasComoDois)
{
    for (const auto& c : kLimites) {
        SCOPED_TRACE(c.nome);
        QPlainTextEdit memo;
        RestrictToLatin1(&memo);
        LimitSentLength(&memo, c.limite);
        memo.show();
        memo.setFocus();
        paste(&memo, QString::fromUtf8(c.antes));
        paste(&memo, QString::fromUtf8(c.colado));
        for (const QChar ch : QString::fromUtf8(c.digitado))
            typeText(&memo, QString(ch));
        EXPECT_EQ(s(memo.toPlainText()), c.depois);
    }
}

TEST(Latin1Validator, MemoComLimiteCortaOColadoNoMeioEOTextoLongo)
{
    QPlainTextEdit memo;
    RestrictToLatin1(&memo);
    memo.setPlainText(QStringLiteral("inicio-fim"));
    LimitSentLength(&memo, 8); // a text already longer loses its end
    EXPECT_EQ(s(memo.toPlainText()), "inicio-f");

    // A paste in the middle keeps what fits of it, and everything that was there.
    memo.setPlainText(QStringLiteral("ab"));
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(1);
    memo.setTextCursor(cursor);
    memo.show();
    memo.setFocus();
    paste(&memo, QStringLiteral("123456789"));
    EXPECT_EQ(s(memo.toPlainText()), "a123456b");

    // Ten thousand characters become the limit's.
    LimitSentLength(&memo, 5000);
    memo.clear();
    paste(&memo, QString(10000, QLatin1Char('x')));
    EXPECT_EQ(memo.toPlainText().size(), 5000);
    memo.setPlainText(QString(6000, QLatin1Char('y')));
    EXPECT_EQ(memo.toPlainText().size(), 5000);
}

} // namespace
