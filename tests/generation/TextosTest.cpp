#include "generation/Textos.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Textos, ContagemComMilhares)
{
    struct Caso
    {
        std::size_t n;
        const char* texto;
    };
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
