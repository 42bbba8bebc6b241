/*
 * Checks, on a real QLineEdit, that text set through DefinirTextoInteiro is kept whole even past
 * maxLength, while typing stays bound by the limit the box was given. One test runs a table of
 * cases through set, erase, type and compare; the other reuses one box for a long and then a short
 * text.
 */
#include "search/TextoInteiro.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Caso
{
    int limite;
    const char* programa; // what the program writes
    int apagar; // then the operator's Backspaces at the end
    const char* digitado; // and what the operator types
    const char* esperado;
};

const Caso kCasos[] = {
    {30, "Vila Bela da Santíssima Trindade", 0, "", "Vila Bela da Santíssima Trindade"},
    {30, "Vila Bela da Santíssima Trindade", 0, "x", "Vila Bela da Santíssima Trindade"}, // full: typing adds nothing
    {30, "Vila Bela da Santíssima Trindade", 5, "abcdef", "Vila Bela da Santíssima Triabc"}, // back to 30 at most
    {30, "Ariquemes", 0, "xxxxxxxxxxxxxxxxxxxxxxxxx", "Ariquemesxxxxxxxxxxxxxxxxxxxxx"}, {2, "MT", 0, "X", "MT"},
    {0, "5105507", 0, "", "5105507"}, // no limit: QLineEdit's own default stays
};

TEST(TextoInteiro, TextoDoProgramaInteiroDigitacaoLimitada)
{
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.programa);
        QLineEdit caixa;
        if (c.limite > 0)
            caixa.setMaxLength(c.limite);
        // Read before the program's text goes in, because afterwards LimiteProjetado must still
        // report this value, whatever the text's length.
        const int projetado = caixa.maxLength();
        DefinirTextoInteiro(&caixa, QString::fromUtf8(c.programa));
        EXPECT_EQ(caixa.text(), QString::fromUtf8(c.programa));
        // The 32-character name less 5 leaves 27, so only "abc" of "abcdef" fits under 30.
        for (int i = 0; i < c.apagar; ++i)
            QTest::keyClick(&caixa, Qt::Key_Backspace);
        QTest::keyClicks(&caixa, QString::fromLatin1(c.digitado));
        EXPECT_EQ(caixa.text(), QString::fromUtf8(c.esperado));
        EXPECT_EQ(LimiteProjetado(&caixa), projetado);
    }
}

TEST(TextoInteiro, NomeCurtoDepoisDeUmLongoDevolveOLimite)
{
    QLineEdit caixa;
    caixa.setMaxLength(30);
    DefinirTextoInteiro(&caixa, QStringLiteral("São Francisco de Assis do Piauí"));
    // One character over the limit of 30, so a cut would show here.
    EXPECT_EQ(caixa.text().size(), 31);
    DefinirTextoInteiro(&caixa, QStringLiteral("Óleo"));
    EXPECT_EQ(caixa.text(), QStringLiteral("Óleo"));
    EXPECT_EQ(caixa.maxLength(), 30);
    // Four characters are in the box, so 26 of these 40 keys are taken.
    QTest::keyClicks(&caixa, QString(40, u'y'));
    EXPECT_EQ(caixa.text().size(), 30);
}

} // namespace
