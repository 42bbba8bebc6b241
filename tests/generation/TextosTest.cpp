/*
 * Pins down how amounts, quantities, counts and stored times are written: dots between thousands,
 * a comma before the decimals, the day first. Each test walks its own table of inputs and expected
 * texts; SCOPED_TRACE names the row, and EXPECT_EQ lets the rows after a mismatch still run.
 * Decimals go in as text, so no double literal blurs a tie such as 0.0150.
 */
#include "generation/Textos.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// The space between "R$" and the number, one that never breaks a line.
constexpr std::string_view kEspacoFixo = "\xC2\xA0";

// The sign goes ahead of the symbol: Real("1,50", "-") puts the minus before R$, not beside the
// number.
std::string Real(std::string_view numero, std::string_view sinal = {})
{
    std::string texto(sinal);
    texto += "R$";
    texto += kEspacoFixo;
    texto += numero;
    return texto;
}

TEST(Textos, ReaisComDuasCasasSemQuebrarALinha)
{
    struct Caso
    {
        const char* valor;
        std::string esperado;
    };
    // Around the ties, 0.0150 goes up to the even 0,02, 0.0250 comes down to it, and 0.0251 is
    // past the tie and gives 0,03. 999.9950 lies between 999,99 and 1.000,00 and takes the even
    // one.
    const Caso kCasos[] = {
        {"638309.3712", Real("638.309,37")}, {"0", Real("0,00")}, {"7", Real("7,00")},
        {"0.0050", Real("0,00")}, // ties to even, as every rounding of an amount here
        {"0.0150", Real("0,02")}, {"0.0250", Real("0,02")}, {"0.0251", Real("0,03")},
        {"999.9950", Real("1.000,00")}, // the rounding carries into the thousands
        {"1000000", Real("1.000.000,00")}, {"-1.5", Real("1,50", "-")},
        {"-0.0040", Real("0,00")}, // nothing left to be negative
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(Reais(Currency::parse(c.valor)), c.esperado);
    }
}

TEST(Textos, QuantidadeSemZerosAMais)
{
    struct Caso
    {
        const char* valor;
        const char* esperado;
    };
    // Decimals appear as far as they are needed, here down to the fourth, and the comma goes when
    // none is left.
    constexpr Caso kCasos[] = {
        {"15", "15"},
        {"15.0000", "15"},
        {"1.5", "1,5"},
        {"1294.25", "1.294,25"},
        {"0.0001", "0,0001"},
        {"0", "0"},
        {"-2", "-2"},
        {"1000", "1.000"},
        {"-1234567.125", "-1.234.567,125"},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(Quantidade(Currency::parse(c.valor)), c.esperado);
    }
}

TEST(Textos, ContagemComMilhares)
{
    struct Caso
    {
        std::size_t n;
        const char* texto;
    };
    // 999 and 1000 stand on either side of the first dot.
    constexpr Caso kCasos[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1.000"},
        {1294, "1.294"},
        {100000, "100.000"},
        {1234567, "1.234.567"},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(Contagem(c.n), c.texto);
    }
}

TEST(Textos, ValorComMilharesEVirgula)
{
    struct Caso
    {
        const char* valor;
        const char* texto;
    };
    // At least two decimals, more where they are not zero, and no rounding: 999.999 stays 999,999.
    constexpr Caso kCasos[] = {
        {"12461464.4081", "12.461.464,4081"},
        {"600", "600,00"},
        {"1000", "1.000,00"},
        {"0", "0,00"},
        {"1.5", "1,50"},
        {"1.23", "1,23"},
        {"1.2300", "1,23"}, // zeros beyond the cents go
        {"999.999", "999,999"},
        {"0.0001", "0,0001"},
        {"-600", "-600,00"},
        {"-1234.5", "-1.234,50"},
        {"-0.5", "-0,50"},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(ValorComMilhares(Currency::parse(c.valor)), c.texto);
    }
}

TEST(Textos, DataEHoraComoOBalconistaLe)
{
    struct Caso
    {
        const char* iso;
        const char* texto;
    };
    // Seconds are cut, not rounded: 03:03:59 gives 03:03, not 03:04.
    constexpr Caso kCasos[] = {
        {"2026-12-16 20:31", "16/12/2026 20:31"},
        {"2027-01-04 03:03:59", "04/01/2027 03:03"}, // seconds are not shown
        {"2026-12-16", "2026-12-16"}, // not a time as the record writes it: left as it is
        {"", ""},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.iso);
        EXPECT_EQ(DataHora(c.iso), c.texto);
    }
}

} // namespace
