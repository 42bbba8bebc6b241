// One field or parameter value, and the connection's rules for reading it.
#include "platform/db/Value.h"

#include "platform/Errors.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <type_traits>

namespace db {

namespace {

    // Strips spaces only, so a tab or line break stays in and makes Currency::parse throw. A text
    // of nothing but spaces comes back empty, which asInteger and asCurrency read as zero.
    std::string trimmedNumberText(const std::string& s)
    {
        std::size_t b = s.find_first_not_of(' ');
        std::size_t e = s.find_last_not_of(' ');
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    }

    std::string formatDate(Date d)
    {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%02u/%02u/%04d", static_cast<unsigned>(d.day()),
            static_cast<unsigned>(d.month()), static_cast<int>(d.year()));
        return buffer;
    }

    std::string formatTime(std::chrono::seconds sinceMidnight)
    {
        std::chrono::hh_mm_ss time(sinceMidnight);
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%02d:%02d", static_cast<int>(time.hours().count() % 100),
            static_cast<int>(time.minutes().count()));
        return buffer;
    }

    // Upper case without accents, for the Latin-1 letters a UTF-8 text can carry.
    std::string collationKey(const std::string& s)
    {
        std::string key;
        key.reserve(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            auto c = static_cast<unsigned char>(s[i]);
            if (c < 0x80) {
                key.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
                continue;
            }
            // In UTF-8 the letters U+00C0 to U+00FF are the byte 0xC3 and one more, whose low six
            // bits pick the entry in kBase. For "é", C3 A9, the index is 0x29 = 41, which holds
            // 'E', so one key byte replaces two. The table must keep its 64 entries in code order.
            if (c == 0xC3 && i + 1 < s.size()) {
                unsigned code = 0xC0u | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
                static const char kBase[] = "AAAAAAACEEEEIIIIDNOOOOO*OUUUUYTSAAAAAAACEEEEIIIIDNOOOOO/OUUUUYTY";
                key.push_back(kBase[code - 0xC0u]);
                ++i;
                continue;
            }
            key.push_back(static_cast<char>(c));
        }
        return key;
    }

} // namespace

std::int64_t Value::asInteger() const
{
    switch (kind()) {
    case Kind::Null:
        return 0;
    case Kind::Integer:
        return std::get<std::int64_t>(m_v);
    case Kind::Amount: {
        Currency c = std::get<Currency>(m_v);
        // The check comes first because the division below truncates: 12.0000 is 120000 units and
        // gives 12, while 12.5000 would silently lose its half.
        if (!c.isInteger())
            throw ConversionError("'" + c.toString() + "' não é um número inteiro");
        return c.units() / Currency::kOne;
    }
    case Kind::Double: {
        double d = std::get<double>(m_v);
        // NaN differs from itself, so the first test rejects it, and infinity falls to the second.
        // The limit lies below 2^63, about 9.22e18, which keeps the cast below defined.
        if (d != std::trunc(d) || std::fabs(d) > 9.0e18)
            throw ConversionError("'" + asString() + "' não é um número inteiro");
        return static_cast<std::int64_t>(d);
    }
    case Kind::Text: {
        std::string t = trimmedNumberText(std::get<std::string>(m_v));
        if (t.empty())
            return 0;
        // Text goes through the four-decimal type, so "12.00" reads as 12, but the range is
        // narrower than for a stored integer: beyond 922337203685477 parse throws OverflowError.
        Currency c = Currency::parse(t);
        if (!c.isInteger())
            throw ConversionError("'" + t + "' não é um número inteiro");
        return c.units() / Currency::kOne;
    }
    case Kind::Date:
    case Kind::Timestamp:
    case Kind::Time:
        break;
    }
    throw ConversionError("Uma data ou hora não é um número inteiro");
}

std::int32_t Value::asInt32() const
{
    // The range test runs in 64 bits, before the narrowing cast, so 2147483648 throws instead of
    // wrapping.
    std::int64_t v = asInteger();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw OverflowError("O valor " + std::to_string(v) + " não cabe num inteiro de 32 bits");
    return static_cast<std::int32_t>(v);
}

Currency Value::asCurrency() const
{
    switch (kind()) {
    case Kind::Null:
        return Currency();
    case Kind::Integer:
        return Currency::fromInteger(std::get<std::int64_t>(m_v));
    case Kind::Amount:
        return std::get<Currency>(m_v);
    case Kind::Double:
        return Currency::fromDouble(std::get<double>(m_v));
    case Kind::Text: {
        std::string t = trimmedNumberText(std::get<std::string>(m_v));
        return t.empty() ? Currency() : Currency::parse(t);
    }
    case Kind::Date:
    case Kind::Timestamp:
    case Kind::Time:
        break;
    }
    throw ConversionError("Uma data ou hora não é um valor numérico");
}

double Value::asDouble() const
{
    if (kind() == Kind::Double)
        return std::get<double>(m_v);
    // Integers skip the detour through Currency, whose range is 10000 times smaller and would make
    // large ones throw. The remaining kinds take it: a text of "0.12345" reads as 0.1234, and a
    // date throws.
    if (kind() == Kind::Integer)
        return static_cast<double>(std::get<std::int64_t>(m_v));
    return asCurrency().toDouble();
}

std::string Value::asString() const
{
    switch (kind()) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return std::to_string(std::get<std::int64_t>(m_v));
    case Kind::Amount: {
        // Plain decimal text without trailing zeros: 2.5000 reads "2.5", 100.0000 reads "100".
        std::string s = std::get<Currency>(m_v).toString();
        // toString writes four decimals after a point, so the loop stops at the point at the
        // latest and the zeros of the whole part survive.
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
        return s;
    }
    case Kind::Double: {
        char buffer[32];
        // Fifteen significant digits hide binary noise, so 0.1 reads "0.1"; from 1e15 up %g
        // changes to exponent form, "1e+15".
        std::snprintf(buffer, sizeof buffer, "%.15g", std::get<double>(m_v));
        return buffer;
    }
    case Kind::Text:
        return std::get<std::string>(m_v);
    case Kind::Date:
        return formatDate(std::get<Date>(m_v));
    case Kind::Timestamp: {
        auto tp = std::get<std::chrono::sys_seconds>(m_v);
        // floor, not a truncating cast, so that moments before 1970 keep their own day: one second
        // before the epoch is 31/12/1969 23:59, not a negative time on 01/01/1970.
        auto day = std::chrono::floor<std::chrono::days>(tp);
        return formatDate(Date(day)) + " " + formatTime(tp - day);
    }
    case Kind::Time:
        return formatTime(std::get<std::chrono::seconds>(m_v));
    }
    return {};
}

Date Value::asDate() const
{
    if (kind() == Kind::Date)
        return std::get<Date>(m_v);
    if (kind() == Kind::Timestamp)
        return Date(std::chrono::floor<std::chrono::days>(std::get<std::chrono::sys_seconds>(m_v)));
    // NULL gives a value-initialised Date instead of an error; a caller that must tell it from a
    // real date asks isNull() first. Text is not parsed as a date and throws below.
    if (kind() == Kind::Null)
        return Date();
    throw ConversionError("'" + asString() + "' não é uma data");
}

std::chrono::seconds Value::asTimeOfDay() const
{
    if (kind() == Kind::Time)
        return std::get<std::chrono::seconds>(m_v);
    if (kind() == Kind::Timestamp) {
        auto tp = std::get<std::chrono::sys_seconds>(m_v);
        return tp - std::chrono::floor<std::chrono::days>(tp);
    }
    if (kind() == Kind::Null)
        return {};
    throw ConversionError("'" + asString() + "' não é uma hora");
}

int compareValues(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    auto numeric = [](Value::Kind k) {
        return k == Value::Kind::Integer || k == Value::Kind::Amount || k == Value::Kind::Double;
    };
    if (numeric(a.kind()) && numeric(b.kind())) {
        double x = a.asDouble(), y = b.asDouble();
        // Integer and Amount are compared exactly, in units of 1/10000: 2 against 2.5000 is 20000
        // against 25000. As doubles, two large amounts that differ only in the last decimals could
        // come out equal.
        if (a.kind() != Value::Kind::Double && b.kind() != Value::Kind::Double) {
            Currency cx = a.asCurrency(), cy = b.asCurrency();
            return cx < cy ? -1 : (cy < cx ? 1 : 0);
        }
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (a.kind() == Value::Kind::Date && b.kind() == Value::Kind::Date) {
        auto x = a.asDate(), y = b.asDate();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (a.kind() == Value::Kind::Time && b.kind() == Value::Kind::Time) {
        auto x = a.asTimeOfDay(), y = b.asTimeOfDay();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    std::string x = a.asString(), y = b.asString();
    int c = collationKey(x).compare(collationKey(y));
    // The raw bytes settle ties between keys, so 0 means identical text. "jose" and "José" share
    // the key JOSE, and 'J' before 'j' then puts "José" first.
    if (c == 0)
        c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::size_t Value::hash() const
{
    // if constexpr compiles only the branch that suits each alternative. A date is packed without
    // overlap, the day in five bits, the month in four and the year above: 15/03/2024 gives 2024 *
    // 512 + 3 * 32 + 15 = 1036399. The last branch takes the timestamp.
    const std::size_t of = std::visit(
        [](const auto& v) -> std::size_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<T,
                                   std::int64_t> || std::is_same_v<T, double> || std::is_same_v<T, std::string>)
                return std::hash<T> {}(v);
            else if constexpr (std::is_same_v<T, Currency>)
                return std::hash<std::int64_t> {}(v.units());
            else if constexpr (std::is_same_v<T, Date>)
                return std::hash<std::int64_t> {}((static_cast<std::int64_t>(static_cast<int>(v.year())) << 9)
                    | (static_cast<unsigned>(v.month()) << 5) | static_cast<unsigned>(v.day()));
            else if constexpr (std::is_same_v<T, std::chrono::seconds>)
                return std::hash<std::int64_t> {}(v.count());
            else
                return std::hash<std::int64_t> {}(v.time_since_epoch().count());
        },
        m_v);
    // Mixes in the kind, so an integer 60 and a time of 60 seconds, the same number underneath,
    // hash apart.
    return of ^ (m_v.index() * 0x9E3779B97F4A7C15ull);
}

} // namespace db
