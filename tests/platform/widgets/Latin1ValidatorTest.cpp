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

} // namespace
