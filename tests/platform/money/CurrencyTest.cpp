/*
 * Pins down the arithmetic of a decimal money type that counts ten-thousandths in a signed 64-bit
 * integer. Results that need more than four decimals are rounded once, ties going to the even
 * digit, and a result that does not fit is an error and never wraps. Nearly all operands and
 * expected values are written as text and parsed, so a fault in parsing would show up in the other
 * tests as well.
 */
#include "platform/money/Currency.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Keeps the tables readable. It throws on malformed or too large text, which some tests below rely
// on.
Currency c(std::string_view text)
{
    return Currency::parse(text);
}

// Results are compared as amounts and not as text, so esperado may leave out trailing zeros.
struct Produto
{
    std::string_view a, b, esperado;
};

// The factors fit in four decimals, so the only rounding is that of the product. 0.0001 x 0.6 is
// 0.00006, past the tie, and goes up.
constexpr Produto kProdutos[] = {
    {"1.25", "0.125", "0.1562"}, // 0.15625: the tie goes to the even 2
    {"0.35", "0.125", "0.0438"}, // 0.04375: the tie goes to the even 8
    {"2.50", "40", "100"},
    {"-1.25", "0.125", "-0.1562"},
    {"-0.35", "0.125", "-0.0438"},
    {"0.0001", "0.5", "0"}, // 0.00005 → even 0
    {"0.0003", "0.5", "0.0002"}, // 0.00015 → even 2
    {"0.0001", "0.6", "0.0001"},
    {"-0.0003", "-0.5", "0.0002"},
    {"123456.789", "1000", "123456789"},
};

TEST(Currency, ProdutoExatoArredondadoUmaVezParaPar)
{
    for (const auto& p : kProdutos) {
        SCOPED_TRACE(std::string(p.a) + " x " + std::string(p.b));
        EXPECT_EQ(c(p.a) * c(p.b), c(p.esperado));
    }
}

TEST(Currency, IcmsDestacadoArredondaUmaVez)
{
    // 1.05 × 12.5 = 13.125, / 100 = 0.13125: one rounding, to the even 0.1312.
    EXPECT_EQ(c("1.05") * c("12.5") / c("100"), c("0.1312"));
    EXPECT_EQ(c("100") * c("18") / c("100"), c("18"));
}

struct Divisao
{
    std::string_view a, b, esperado;
};

// 0.0003 / 2 is 0.00015, a tie that goes to the even 2, while 0.0001 / 2 and 0.0005 / -10 are ties
// that go to zero.
constexpr Divisao kDivisoes[] = {
    {"1", "3", "0.3333"},
    {"2", "3", "0.6667"},
    {"-2", "3", "-0.6667"},
    {"0.0001", "2", "0"},
    {"0.0003", "2", "0.0002"},
    {"1", "-8", "-0.125"},
    {"0.0005", "-10", "0"},
};

TEST(Currency, QuocienteArredondaParaPar)
{
    for (const auto& d : kDivisoes) {
        SCOPED_TRACE(std::string(d.a) + " / " + std::string(d.b));
        EXPECT_EQ(c(d.a) / c(d.b), c(d.esperado));
    }
    // Division by zero is reported as a conversion error, not as an overflow.
    EXPECT_THROW(c("1") / c("0"), ConversionError);
}

TEST(Currency, SomaExataEEstouroEhErro)
{
    EXPECT_EQ(c("0.1") + c("0.2"), c("0.3"));
    EXPECT_EQ(c("10.00") - c("15.50"), c("-5.5"));
    // The largest amount is 9223372036854775807 units, that is 922337203685477.5807.
    auto maior = Currency::fromUnits(std::numeric_limits<std::int64_t>::max());
    auto menor = Currency::fromUnits(std::numeric_limits<std::int64_t>::min());
    EXPECT_THROW(maior + Currency::fromUnits(1), OverflowError);
    EXPECT_THROW(menor - Currency::fromUnits(1), OverflowError);
    // The negative range reaches one unit further than the positive one, so the lowest amount has
    // no opposite.
    EXPECT_THROW(-menor, OverflowError);
    EXPECT_THROW(maior * c("2"), OverflowError);
    // Dividing by a half doubles the amount, so a quotient can overflow too.
    EXPECT_THROW(maior / c("0.5"), OverflowError);
    // A whole number is multiplied by 10000 to become units, which leaves far less room than the
    // integer type suggests.
    EXPECT_THROW(Currency::fromInteger(std::numeric_limits<std::int64_t>::max()), OverflowError);
    EXPECT_THROW(c("922337203685478"), OverflowError);
    EXPECT_EQ(c("922337203685477.5807"), maior);
}

// Digits past the fourth decimal are rounded to even on parsing: 1.23455 becomes 1.2346 and
// 1.23445 becomes 1.2344. A negative amount that rounds to zero is written without its sign.
TEST(Currency, TextoParaValorEVolta)
{
    struct Caso
    {
        std::string_view texto, formatado;
    };
    constexpr Caso kCasos[] = {
        {"0", "0.0000"},
        {"12", "12.0000"},
        {"-12.3", "-12.3000"},
        {"+0.5", "0.5000"},
        {".25", "0.2500"},
        {"1.23456", "1.2346"},
        {"1.23455", "1.2346"},
        {"1.23445", "1.2344"},
        {"-0.00005", "0.0000"},
        {"-0.00015", "-0.0002"},
        {"007.10", "7.1000"},
    };
    for (const auto& k : kCasos) {
        SCOPED_TRACE(std::string(k.texto));
        EXPECT_EQ(c(k.texto).toString(), k.formatado);
    }
    // Blanks are not trimmed, the decimal comma is refused and so are exponents.
    for (std::string_view ruim : {"", "-", ".", "1,5", "1.2.3", " 1", "1 ", "abc", "1e3"}) {
        SCOPED_TRACE(std::string(ruim));
        EXPECT_THROW(c(ruim), ConversionError);
    }
}

TEST(Currency, InteirosEscaladosDoFirebird)
{
    struct Caso
    {
        std::int64_t valor;
        // The power of ten that multiplies valor: 1234 with -2 is 12.34, and 5 with 2 is 500.
        // Below -4 digits are lost and rounded to even, so 123450 with -6 is 0.12345 and gives
        // 0.1234.
        int escala;
        std::string_view esperado;
    };
    constexpr Caso kCasos[] = {
        {1234, -2, "12.34"},
        {-1234, -2, "-12.34"},
        {5, 0, "5"},
        {5, 2, "500"},
        {123456, -6, "0.1235"},
        {123450, -6, "0.1234"},
        {123550, -6, "0.1236"},
        {-123450, -6, "-0.1234"},
        {15625, -5, "0.1562"},
        {1, -20, "0"},
        {12345678, -4, "1234.5678"},
    };
    for (const auto& k : kCasos) {
        SCOPED_TRACE(std::to_string(k.valor) + "e" + std::to_string(k.escala));
        EXPECT_EQ(Currency::fromScaled(k.valor, k.escala), c(k.esperado));
    }
    EXPECT_EQ(c("12.345").toScaled(-2), 1234); // tie to even
    EXPECT_EQ(c("12.355").toScaled(-2), 1236);
    EXPECT_EQ(c("-12.345").toScaled(-2), -1234);
    // A scale finer than four decimals only appends zeros: 123456 units times 100.
    EXPECT_EQ(c("12.3456").toScaled(-6), 12345600);
    EXPECT_EQ(c("2.5").toScaled(0), 2);
    EXPECT_THROW(Currency::fromScaled(std::numeric_limits<std::int64_t>::max(), 0), OverflowError);
    // The amount itself fits, but multiplied by 10 to the eighth it no longer does.
    EXPECT_THROW(c("922337203685477").toScaled(-8), OverflowError);
}

TEST(Currency, DeDouble)
{
    EXPECT_EQ(Currency::fromDouble(0.12), c("0.12"));
    EXPECT_EQ(Currency::fromDouble(-18.5), c("-18.5"));
    EXPECT_EQ(Currency::fromDouble(0.00005), c("0.0001")); // the double lies just above the tie
    EXPECT_EQ(Currency::fromDouble(1.0 / 3.0), c("0.3333"));
    EXPECT_THROW(Currency::fromDouble(1e300), OverflowError);
    // Not a number is a conversion error, where a number too large is an overflow.
    EXPECT_THROW(Currency::fromDouble(std::numeric_limits<double>::quiet_NaN()), ConversionError);
}

// 0.125 and 0.375 are exact in binary and so are true ties: 12.5 cents go to 12 and 37.5 to 38.
// 12.3451 lies past the tie and goes up.
TEST(Currency, CustoArredondadoAosCentavosPorDoubleEmpatePar)
{
    struct Caso
    {
        std::string_view valor, esperado;
    };
    constexpr Caso kCasos[] = {
        {"0.125", "0.12"},
        {"0.375", "0.38"},
        {"12.3451", "12.35"},
        {"0", "0"},
        {"-0.125", "-0.12"},
        {"2.5", "2.5"},
        {"0.005", "0.00"},
        {"0.015", "0.02"},
        // 1.005 is 1.00499999999999989... as a double: the binary value decides, not the decimal text.
        {"1.005", "1.00"},
    };
    for (const auto& k : kCasos) {
        SCOPED_TRACE(std::string(k.valor));
        EXPECT_EQ(c(k.valor).roundedToCents(), c(k.esperado));
    }
}

} // namespace
