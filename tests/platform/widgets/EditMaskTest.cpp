/*
 * Checks how a mask string is parsed into positions and how text is laid onto them, without a
 * widget. The tables pair a mask and an input with the expected result, and each row builds its
 * own EditMask, so rows do not depend on one another. Input goes through cellsFromText or fill
 * into a string of cells, which text, display, firstMissing and firstBlank then read. Positions
 * are zero-based and count the literals too.
 */
#include "platform/widgets/EditMask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A backslash makes the next character a literal. Two fields follow the mask, split by semicolons:
// 1 keeps the literals in the text and 0 drops them, then comes the character shown for a blank. A
// leading "!" puts the blanks of an optional run first.
const QString kCep = QStringLiteral("00000\\-999;1;_");
const QString kCnpj = QStringLiteral("99\\.999\\.999\\/9999\\-99;1;_");
const QString kCnpjAlfanumerico = QStringLiteral("AA\\.AAA\\.AAA\\/AAAA\\-99;1;_");
const QString kTelefone = QStringLiteral("!\\(99\\)0000-0000;1;_");

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// One letter per position: L literal, 0 required digit, 9 optional digit, A optional alphanumeric.
QString kinds(const EditMask& mask)
{
    QString out;
    for (const EditMask::Position& p : mask.positions()) {
        switch (p.kind) {
        case EditMask::Kind::Literal:
            out.append(u'L');
            break;
        case EditMask::Kind::RequiredDigit:
            out.append(u'0');
            break;
        case EditMask::Kind::OptionalDigit:
            out.append(u'9');
            break;
        case EditMask::Kind::OptionalAlphanumeric:
            out.append(u'A');
            break;
        }
    }
    return out;
}

struct Leitura
{
    QString mask;
    const char* kinds;
    const char* vazio; // the text of an untouched field
    bool leadingBlanks, literalsInText;
    char16_t blank;
};

const Leitura kLeituras[] = {
    {kCep, "00000L999", "     -   ", false, true, u'_'},
    {kCnpj, "99L999L999L9999L99", "  .   .   /    -  ", false, true, u'_'},
    {kCnpjAlfanumerico, "AALAAALAAALAAAAL99", "  .   .   /    -  ", false, true, u'_'},
    {kTelefone, "L99L0000L0000", "(  )    -    ", true, true, u'_'},
    {QStringLiteral("00000\\-999;0;*"), "00000L999", "        ", false, false, u'*'},
    {QStringLiteral("00\\;0\\\\9"), "00L0L9", "  ; \\ ", false, true, u'_'}, // escaped ";" and "\"
    {QStringLiteral("90A#!"), "90ALL", "   #!", false, true, u'_'}, // "!" past the start is a literal
};

TEST(EditMask, LeMascaraETextoVazio)
{
    for (const auto& l : kLeituras) {
        SCOPED_TRACE(utf8(l.mask));
        const EditMask mask(l.mask);
        EXPECT_EQ(utf8(kinds(mask)), l.kinds);
        // Blanks are written as spaces, not as the mask's blank character: the CEP mask gives five
        // spaces, the hyphen and three spaces, and the same mask with field 0 gives just eight
        // spaces.
        EXPECT_EQ(utf8(mask.text(mask.blankCells())), l.vazio);
        EXPECT_EQ(mask.leadingBlanks(), l.leadingBlanks);
        EXPECT_EQ(mask.literalsInText(), l.literalsInText);
        EXPECT_EQ(mask.blank(), QChar(l.blank));
    }
}

struct Aceite
{
    QString mask;
    qsizetype position;
    char16_t typed;
    char16_t stored; // 0: refused
};

// In the CEP mask positions 0 to 4 are the required digits, 5 is the hyphen and 6 to 8 are the
// optional digits. In the CNPJ masks the check digits sit at 16 and 17.
const Aceite kAceites[] = {
    {kCep, 0, u'7', u'7'},
    {kCep, 0, u'a', 0},
    {kCep, 0, u' ', 0},
    {kCep, 0, u'\u0663', 0}, // an Arabic-Indic three is a digit to Unicode, not to the database
    {kCep, 5, u'-', 0}, // the literal itself is no input
    {kCep, 6, u'9', u'9'},
    {kCnpjAlfanumerico, 0, u'b', u'B'},
    {kCnpjAlfanumerico, 0, u'Z', u'Z'},
    {kCnpjAlfanumerico, 0, u'\u00e7', 0}, // ç
    {kCnpjAlfanumerico, 16, u'B', 0}, // the check digits are digits only
    {kCnpjAlfanumerico, 17, u'4', u'4'},
};

TEST(EditMask, AceitaSoDigitosOuMaiusculasOndeCabem)
{
    for (const auto& a : kAceites) {
        SCOPED_TRACE(utf8(a.mask) + " @" + std::to_string(a.position) + " " + utf8(QString(QChar(a.typed))));
        // A refusal comes back as the null QChar, which is what a stored value of 0 turns into
        // below.
        const QChar got = EditMask(a.mask).accept(a.position, QChar(a.typed));
        EXPECT_EQ(got, QChar(a.stored));
    }
}

struct Texto
{
    QString mask;
    QString given;
    const char* text;
};

// Text with the mask's literals in place is read position by position. Other text is read as a
// stream: in "12.345-678" the dot is skipped and 345 follows 12. A gap among required digits stays
// where it is, but the characters of an optional run close up, to the left or, with "!", to the
// right.
const Texto kTextos[] = {
    {kCep, QStringLiteral("12345678"), "12345-678"},
    {kCep, QStringLiteral("12345"), "12345-   "},
    {kCep, QStringLiteral("12345-678"), "12345-678"},
    {kCep, QStringLiteral("12.345-678"), "12345-678"}, // not laid out like the mask: characters in order
    {kCep, QStringLiteral("12_45-6__"), "12 45-6  "}, // as the box shows it while editing
    {kCep, QStringLiteral("12345-  8"), "12345-8  "}, // the optional run keeps its blanks last
    {kCep, QStringLiteral("1234567890"), "12345-678"}, // what does not fit is dropped
    {kCep, QString(), "     -   "},
    {kTelefone, QStringLiteral("(1 )3234-5678"), "( 1)3234-5678"}, // "!": the blanks come first
    {kTelefone, QStringLiteral("1132345678"), "(11)3234-5678"},
    {QStringLiteral("\\(99\\)0000-0000;1;_"), QStringLiteral("( 1)3234-5678"), "(1 )3234-5678"},
    {kCnpj, QStringLiteral("12.345.678/0001-95"), "12.345.678/0001-95"},
    {kCnpjAlfanumerico, QStringLiteral("12abc345de0001"), "12.ABC.345/DE00-01"},
    {kCnpjAlfanumerico, QStringLiteral("12ABC345DE00AB"), "12.ABC.345/DE00-  "},
    {QStringLiteral("00000\\-999;0;_"), QStringLiteral("12345-678"), "12345678"},
    {QStringLiteral("00000\\-999;0;_"), QStringLiteral("1234567 "), "1234567 "},
};

TEST(EditMask, TextoDoCampoAPartirDoQueOProgramaDa)
{
    for (const auto& t : kTextos) {
        SCOPED_TRACE(utf8(t.mask) + " <- \"" + utf8(t.given) + "\"");
        const EditMask mask(t.mask);
        EXPECT_EQ(utf8(mask.text(mask.cellsFromText(t.given))), t.text);
    }
}

TEST(EditMask, MostraOCaractereDeVazioSoNasPosicoesDeEntrada)
{
    const EditMask mask(kTelefone);
    EXPECT_EQ(utf8(mask.display(mask.cellsFromText(QStringLiteral("(11)32")), u'_')), "(11)32__-____");
}

struct Falta
{
    QString mask;
    QString given;
    // Both are -1 when there is none. firstMissing looks at required digits only, firstBlank at
    // optional positions too, so an empty CNPJ gives -1 and 0.
    qsizetype firstMissing, firstBlank;
};

const Falta kFaltas[] = {
    {kCep, QString(), 0, 0},
    {kCep, QStringLiteral("123"), 3, 3},
    {kCep, QStringLiteral("12345"), -1, 6}, // the optional tail may stay blank
    {kCep, QStringLiteral("12345678"), -1, -1},
    {kTelefone, QStringLiteral("(11)    -    "), 4, 4},
    {kTelefone, QStringLiteral("(  )3234-5678"), -1, 1}, // the area code is optional
    {kTelefone, QStringLiteral("(11)3234-567 "), 12, 12},
    {kCnpj, QString(), -1, 0},
};

TEST(EditMask, PrimeiraPosicaoObrigatoriaEmBranco)
{
    for (const auto& f : kFaltas) {
        SCOPED_TRACE(utf8(f.mask) + " \"" + utf8(f.given) + "\"");
        const EditMask mask(f.mask);
        const QString cells = mask.cellsFromText(f.given);
        EXPECT_EQ(mask.firstMissing(cells), f.firstMissing);
        EXPECT_EQ(mask.firstBlank(cells), f.firstBlank);
    }
}

TEST(EditMask, PreencheEmOrdemPulandoOQueNaoCabe)
{
    const EditMask mask(kCep);
    QString cells = mask.cellsFromText(QStringLiteral("12"));
    // From position 2, the 3 and the 4 go to 2 and 3 around the skipped dot, the 5 to 4 and the 6
    // to position 6, with the x dropped. The result is the position after the last one filled.
    EXPECT_EQ(mask.fill(cells, 2, u"3.4-5x6"), 7); // past the hyphen, on the first optional digit
    EXPECT_EQ(utf8(mask.text(cells)), "12345-6  ");
    EXPECT_EQ(mask.fill(cells, 9, u"7"), 9); // no position left
}

TEST(EditMask, NavegaPelasPosicoesDeEntrada)
{
    const EditMask mask(kTelefone);
    EXPECT_EQ(mask.nextInput(0), 1);
    EXPECT_EQ(mask.nextInput(3), 4);
    EXPECT_EQ(mask.nextInput(13), -1);
    // The backward search excludes the position given: from 4, itself an input, it finds 2. A
    // start past the end is accepted, so 99 gives the last input, 12.
    EXPECT_EQ(mask.previousInput(4), 2);
    EXPECT_EQ(mask.previousInput(1), -1);
    EXPECT_EQ(mask.previousInput(99), 12);
}

} // namespace
