#pragma once
// Money, quantities and percentages as fixed-point numbers with four decimals.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

__extension__ typedef __int128 Int128; // exact products before the one rounding

// A money amount, quantity or percentage: the value times 10 000 in a signed 64-bit integer.
// Products and quotients are exact and rounded once to four places, ties to even.
// Every operation that leaves the range throws OverflowError.
class Currency
{
public:
    static constexpr int kDecimals = 4;
    static constexpr std::int64_t kOne = 10'000;

    constexpr Currency() = default;

    static constexpr Currency fromUnits(std::int64_t units)
    {
        Currency c;
        c.m_units = units;
        return c;
    }
    static Currency fromInteger(std::int64_t value);
    // Plain decimal text: optional sign, digits, optional point and decimals (extra decimals round to even).
    static Currency parse(std::string_view text);
    // A Firebird scaled integer: the value is v * 10^scale (scale as the server gives it: -2 for NUMERIC(x,2)).
    static Currency fromScaled(std::int64_t v, int scale);
    // Nearest amount, ties to even; NaN and infinities are errors.
    static Currency fromDouble(double value);

    std::int64_t units() const { return m_units; }
    // The value as a Firebird scaled integer of the given scale, rounded ties to even where digits are lost.
    std::int64_t toScaled(int scale) const;
    double toDouble() const;
    bool isInteger() const { return m_units % kOne == 0; }
    bool isZero() const { return m_units == 0; }

    // Two decimal places through a binary double: the value times 100, rounded to the nearest whole number with
    // ties to even (whatever the floating-point rounding mode), times 0.01. Used for the item cost price only.
    Currency roundedToCents() const;

    // "-12.3400": always four decimals, a point, no grouping.
    std::string toString() const;

    auto operator<=>(const Currency&) const = default;

    friend Currency operator+(Currency a, Currency b);
    friend Currency operator-(Currency a, Currency b);
    friend Currency operator-(Currency a);
    friend Currency operator*(Currency a, Currency b);
    friend Currency operator/(Currency a, Currency b); // division by zero throws ConversionError
    Currency& operator+=(Currency other) { return *this = *this + other; }
    Currency& operator-=(Currency other) { return *this = *this - other; }

private:
    std::int64_t m_units = 0;
};

// Rounds numerator / denominator to the nearest integer, ties to even. denominator > 0.
std::int64_t divideRoundingToEven(Int128 numerator, Int128 denominator);
