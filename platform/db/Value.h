#pragma once
// One field or parameter value, and the connection's rules for reading it.

#include "platform/money/Currency.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

namespace db {

using Date = std::chrono::year_month_day;

// One field or parameter value as the program sees it. Texts are UTF-8.
// Reading follows the connection's rules: a NULL number reads as 0, a NULL text as an empty text.
class Value
{
public:
    // New kinds go at the end: the order is the storage's.
    enum class Kind { Null, Integer, Amount, Double, Text, Date, Timestamp, Time };

    Value() = default;
    static Value integer(std::int64_t v) { return Value(Storage(v)); }
    static Value amount(Currency v) { return Value(Storage(v)); }
    static Value real(double v) { return Value(Storage(v)); }
    static Value text(std::string v) { return Value(Storage(std::move(v))); }
    static Value date(Date v) { return Value(Storage(v)); }
    static Value timestamp(std::chrono::sys_seconds v) { return Value(Storage(v)); }
    // A time of day (a TIME column): the time since midnight, to the second like a timestamp.
    static Value timeOfDay(std::chrono::seconds sinceMidnight) { return Value(Storage(sinceMidnight)); }

    Kind kind() const { return static_cast<Kind>(m_v.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    std::int64_t asInteger() const; // text is parsed; an amount must be whole; ConversionError otherwise
    std::int32_t asInt32() const; // as asInteger, within the 32-bit range
    Currency asCurrency() const;
    double asDouble() const;
    std::string asString() const; // numbers as plain decimal text, dates as DD/MM/YYYY, times as HH:mm
    Date asDate() const;
    std::chrono::seconds asTimeOfDay() const; // a time, or a timestamp's time of day; NULL reads as midnight

    bool operator==(const Value&) const = default;
    // Equal values hash alike (values of different kinds are never equal).
    std::size_t hash() const;

private:
    using Storage = std::variant<std::monostate, std::int64_t, Currency, double, std::string, Date,
        std::chrono::sys_seconds, std::chrono::seconds>;
    explicit Value(Storage v)
        : m_v(std::move(v))
    {
    }
    Storage m_v;
};

// Sort order for ordering fetched rows: NULL first, numbers by value, texts without regard to case or accents.
int compareValues(const Value& a, const Value& b);

} // namespace db
