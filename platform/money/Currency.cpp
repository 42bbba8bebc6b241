// Money, quantities and percentages as fixed-point numbers with four decimals.
#include "platform/money/Currency.h"

#include "platform/Errors.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr Int128 kMax = std::numeric_limits<std::int64_t>::max();
constexpr Int128 kMin = std::numeric_limits<std::int64_t>::min();

// The gate back from 128 to 64 bits. Callers widen to Int128 before they calculate, so an overflow
// is noticed here instead of having already wrapped.
std::int64_t checked(Int128 v)
{
    if (v > kMax || v < kMin)
        throw OverflowError("Valor fora do intervalo dos números de quatro casas decimais");
    return static_cast<std::int64_t>(v);
}

Int128 powerOfTen(int n)
{
    Int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Nearest whole number with ties to even, independent of the FPU rounding mode.
long double roundHalfEven(long double x)
{
    // floor keeps d from 0 up to 1 for negatives too: -2.5 gives f = -3 and d = 0.5, and as -3 is
    // odd the result is -2.
    long double f = std::floor(x);
    long double d = x - f;
    if (d > 0.5L || (d == 0.5L && std::fmod(f, 2.0L) != 0.0L))
        f += 1.0L;
    return f;
}

double roundHalfEven(double x)
{
    double f = std::floor(x);
    double d = x - f;
    if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0.0))
        f += 1.0;
    return f;
}

} // namespace

std::int64_t divideRoundingToEven(Int128 numerator, Int128 denominator)
{
    // Division truncates toward zero and the remainder takes the numerator's sign, hence the
    // absolute value and the signed step. -15 / 10 gives q = -1 and r = -5, a tie with q odd, so
    // -2; 25 / 10 stays at 2.
    Int128 q = numerator / denominator;
    Int128 r = numerator % denominator;
    if (r != 0) {
        Int128 twice = (r < 0 ? -r : r) * 2;
        bool away = twice > denominator || (twice == denominator && (q % 2 != 0));
        if (away)
            q += (numerator < 0) ? -1 : 1;
    }
    return checked(q);
}

Currency Currency::fromInteger(std::int64_t value)
{
    return fromUnits(checked(static_cast<Int128>(value) * kOne));
}

Currency Currency::parse(std::string_view text)
{
    auto fail = [&]() -> Currency { throw ConversionError("'" + std::string(text) + "' não é um número válido"); };
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    Int128 digits = 0;
    int decimals = 0;
    bool anyDigit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return fail();
        anyDigit = true;
        // Checked before the multiplication, so digits stays far inside 128 bits, even after the
        // scaling by up to 10^4 below.
        if (digits > kMax * 10)
            throw OverflowError("'" + std::string(text) + "' está fora do intervalo dos valores");
        digits = digits * 10 + (c - '0');
        if (point)
            ++decimals;
        if (decimals > 30)
            return fail();
    }
    // Rejects "", "-" and ".", while "5." and ".5" pass.
    if (!anyDigit)
        return fail();
    if (negative)
        digits = -digits;
    if (decimals <= kDecimals)
        return fromUnits(checked(digits * powerOfTen(kDecimals - decimals)));
    // "2.00015" has digits 200015 and five decimals; divided by 10 it ties at 20001, which is odd,
    // so it becomes 20002 units, 2.0002.
    return fromUnits(divideRoundingToEven(digits, powerOfTen(decimals - kDecimals)));
}

Currency Currency::fromScaled(std::int64_t v, int scale)
{
    // Firebird's scale is the negated number of decimals: a value of 1234 at scale -2 is 12.34.
    int decimals = -scale;
    if (decimals <= kDecimals) {
        if (kDecimals - decimals > 30)
            throw OverflowError("Escala numérica fora do intervalo");
        return fromUnits(checked(static_cast<Int128>(v) * powerOfTen(kDecimals - decimals)));
    }
    // Past this point any 64-bit v is less than half a unit and rounds to zero, so the power need
    // not be built.
    if (decimals - kDecimals > 30)
        return Currency();
    return fromUnits(divideRoundingToEven(v, powerOfTen(decimals - kDecimals)));
}

std::int64_t Currency::toScaled(int scale) const
{
    int decimals = -scale;
    if (decimals >= kDecimals) {
        if (decimals - kDecimals > 30)
            throw OverflowError("Escala numérica fora do intervalo");
        return checked(static_cast<Int128>(m_units) * powerOfTen(decimals - kDecimals));
    }
    if (kDecimals - decimals > 30)
        return 0;
    return divideRoundingToEven(m_units, powerOfTen(kDecimals - decimals));
}

Currency Currency::fromDouble(double value)
{
    if (!std::isfinite(value))
        throw ConversionError("Valor numérico inválido");
    long double scaled = roundHalfEven(static_cast<long double>(value) * kOne);
    // Tested before the cast, which is undefined for a value outside 64 bits. NaN would slip
    // through here, as its comparisons are false, so it is refused above.
    if (scaled >= 9223372036854775807.0L || scaled < -9223372036854775808.0L)
        throw OverflowError("Valor fora do intervalo dos números de quatro casas decimais");
    return fromUnits(static_cast<std::int64_t>(scaled));
}

double Currency::toDouble() const
{
    return static_cast<double>(m_units) / static_cast<double>(kOne);
}

Currency Currency::roundedToCents() const
{
    // 1.1250 becomes 112.5 and, with 112 even, 112; fromDouble then rounds away the inexactness of
    // 0.01 and gives 1.1200.
    double cents = roundHalfEven(toDouble() * 100.0);
    return fromDouble(cents * 0.01);
}

std::string Currency::toString() const
{
    // Widened so that the smallest 64-bit value can be negated. The sign is printed apart because
    // a whole part of 0 would lose it: -5 units is "-0.0005".
    Int128 v = m_units;
    bool negative = v < 0;
    if (negative)
        v = -v;
    auto whole = static_cast<unsigned long long>(v / kOne);
    auto fraction = static_cast<unsigned long long>(v % kOne);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%s%llu.%04llu", negative ? "-" : "", whole, fraction);
    return buffer;
}

Currency operator+(Currency a, Currency b)
{
    return Currency::fromUnits(checked(static_cast<Int128>(a.m_units) + b.m_units));
}

Currency operator-(Currency a, Currency b)
{
    return Currency::fromUnits(checked(static_cast<Int128>(a.m_units) - b.m_units));
}

Currency operator-(Currency a)
{
    return Currency::fromUnits(checked(-static_cast<Int128>(a.m_units)));
}

Currency operator*(Currency a, Currency b)
{
    // The raw product counts in steps of 1/10^8, and dividing by kOne brings it back to four
    // decimals: 1.5 * 2.25 is 337500000 / 10000 = 33750 units, 3.3750.
    return Currency::fromUnits(divideRoundingToEven(static_cast<Int128>(a.m_units) * b.m_units, Currency::kOne));
}

Currency operator/(Currency a, Currency b)
{
    if (b.m_units == 0)
        throw ConversionError("Divisão por zero");
    Int128 numerator = static_cast<Int128>(a.m_units) * Currency::kOne;
    Int128 denominator = b.m_units;
    // divideRoundingToEven needs a positive denominator, so the sign moves to the numerator; in
    // 128 bits neither negation can overflow.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    return Currency::fromUnits(divideRoundingToEven(numerator, denominator));
}
