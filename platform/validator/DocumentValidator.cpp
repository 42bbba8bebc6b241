// The CEP, CNPJ and state registration checks.
#include "platform/validator/DocumentValidator.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <span>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), isDigit);
}

// Callers check the length and that every character is a digit before they read a position.
int at(std::string_view digits, std::size_t index)
{
    return digits[index] - '0';
}

// Weights listed left to right, applied to the digits from position `from` (0-based) on.
int weightedSum(std::string_view digits, std::span<const int> weights, std::size_t from = 0)
{
    int sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i)
        sum += weights[i] * at(digits, from + i);
    return sum;
}

// Weights top, top-1, ..., down to 2 over the whole of `digits` (top - 1 of them).
int descendingSum(std::string_view digits, int top)
{
    int sum = 0;
    int weight = top;
    for (char c : digits)
        sum += (weight--) * (c - '0');
    return sum;
}

// The common modulus-11 digit: 0 for a remainder of 0 or 1, 11 minus the remainder otherwise.
int mod11(int sum)
{
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

// "(S x 10) mod 11, 10 becomes 0", as AL and RN publish it; the same digit as mod11.
int times10Mod11(int sum)
{
    const int d = (sum * 10) % 11;
    return d == 10 ? 0 : d;
}

// RO and old PE: 11 minus the remainder, minus 10 when that leaves no single digit (r = 0 gives 1, r = 1 gives 0).
int elevenMinusRemainder(int sum)
{
    const int d = 11 - sum % 11;
    return d >= 10 ? d - 10 : d;
}

bool hasPrefix(std::string_view digits, std::initializer_list<std::string_view> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return digits.starts_with(p); });
}

// Nine digits, d9 from weights 9..2 over d1..d8 with the common modulus 11; an empty prefix list fixes none.
bool nineDigitsMod11(std::string_view n, std::initializer_list<std::string_view> prefixes = {})
{
    if (n.size() != 9 || (prefixes.size() > 0 && !hasPrefix(n, prefixes)))
        return false;
    return at(n, 8) == mod11(descendingSum(n.substr(0, 8), 9));
}

// AC and DF: 13 digits, d12 and d13 with the common modulus 11.
bool thirteenDigitsTwoChecks(std::string_view n, std::initializer_list<std::string_view> prefixes)
{
    static constexpr int kFirst[] = {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int kSecond[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    return n.size() == 13 && hasPrefix(n, prefixes) && at(n, 11) == mod11(weightedSum(n, kFirst))
        && at(n, 12) == mod11(weightedSum(n, kSecond));
}

bool ieAc(std::string_view n)
{
    return thirteenDigitsTwoChecks(n, {"01"});
}

// 24 is the state, d3 the company type of the published formation: 0, 3, 5, 7 or 8.
bool ieAl(std::string_view n)
{
    return n.size() == 9 && n.starts_with("24") && std::string_view("03578").find(n[2]) != std::string_view::npos
        && at(n, 8) == times10Mod11(descendingSum(n.substr(0, 8), 9));
}

// The published branch for S < 11 gives 11 - S; for S = 0 that is 11, no digit, so an all-zero body fails.
bool ieAm(std::string_view n)
{
    if (n.size() != 9)
        return false;
    const int sum = descendingSum(n.substr(0, 8), 9);
    const int expected = sum < 11 ? 11 - sum : mod11(sum);
    return at(n, 8) == expected;
}

// The constant p and the digit for D = 11 depend on where d1..d8 fall.
bool ieAp(std::string_view n)
{
    if (n.size() != 9 || !n.starts_with("03"))
        return false;
    int body = 0;
    for (char c : n.substr(0, 8))
        body = body * 10 + (c - '0');
    int p = 0;
    int eleven = 0;
    if (body >= 3000001 && body <= 3017000) {
        p = 5;
    } else if (body >= 3017001 && body <= 3019022) {
        p = 9;
        eleven = 1;
    }
    int d = 11 - (p + descendingSum(n.substr(0, 8), 9)) % 11;
    if (d == 10)
        d = 0;
    else if (d == 11)
        d = eleven;
    return at(n, 8) == d;
}

// 8 or 9 digits, each with its own weights; the selector digit picks modulus 10 or 11; the last digit is
// computed first and takes part in the second-to-last.
bool ieBa(std::string_view n)
{
    if (n.size() != 8 && n.size() != 9)
        return false;
    const std::size_t k = n.size() - 2;
    const int selector = at(n, n.size() == 8 ? 0 : 1);
    const bool modulus10 = selector <= 5 || selector == 8;
    const auto checkDigit = [&](int sum) {
        if (modulus10) {
            const int r = sum % 10;
            return r == 0 ? 0 : 10 - r;
        }
        return mod11(sum);
    };
    const std::string_view body = n.substr(0, k);
    const int top = static_cast<int>(k) + 1;
    const int last = checkDigit(descendingSum(body, top));
    if (at(n, k + 1) != last)
        return false;
    const int secondToLast = checkDigit(descendingSum(body, top + 1) + 2 * last);
    return at(n, k) == secondToLast;
}

bool ieCe(std::string_view n)
{
    return nineDigitsMod11(n);
}

// 08 has been issued since the 07 numbers ran out, with the same check digits.
bool ieDf(std::string_view n)
{
    return thirteenDigitsTwoChecks(n, {"07", "08"});
}

bool ieEs(std::string_view n)
{
    return nineDigitsMod11(n);
}

// Prefixes: the union of the 2012 rule (10, 11, 15), IN 1535/22 (20) and the 2022 page (20 to 29).
// Remainder 1 gives 1 only in the special range of the 2012 rule; 11094402 takes 0 or 1.
bool ieGo(std::string_view n)
{
    if (n.size() != 9 || !hasPrefix(n, {"10", "11", "15", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29"}))
        return false;
    const std::string_view body = n.substr(0, 8);
    if (body == "11094402")
        return at(n, 8) <= 1;
    const int r = descendingSum(body, 9) % 11;
    int expected = 11 - r;
    if (r == 0)
        expected = 0;
    else if (r == 1)
        expected = (body >= "10103105" && body <= "10119997") ? 1 : 0;
    return at(n, 8) == expected;
}

bool ieMa(std::string_view n)
{
    return nineDigitsMod11(n, {"12"});
}

// d12: a zero goes in after the municipality, the 12 digits are multiplied by 1, 2, 1, 2, ..., the digits of the
// products are added up, and d12 completes the sum to the next multiple of ten. d13: common modulus 11.
bool ieMg(std::string_view n)
{
    if (n.size() != 13)
        return false;
    std::array<int, 12> withZero {};
    for (std::size_t i = 0, j = 0; i < 11; ++i, ++j) {
        if (i == 3)
            withZero[j++] = 0;
        withZero[j] = at(n, i);
    }
    int sum = 0;
    for (std::size_t i = 0; i < withZero.size(); ++i) {
        const int product = withZero[i] * (i % 2 == 0 ? 1 : 2);
        sum += product / 10 + product % 10;
    }
    if (at(n, 11) != (10 - sum % 10) % 10)
        return false;
    static constexpr int kSecond[] = {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    return at(n, 12) == mod11(weightedSum(n, kSecond));
}

// 50 is on the state's page since 2024.
bool ieMs(std::string_view n)
{
    return nineDigitsMod11(n, {"28", "50"});
}

// 11 digits as published; the 9-digit form the state now writes is not padded here, so it fails.
bool ieMt(std::string_view n)
{
    static constexpr int kWeights[] = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    return n.size() == 11 && at(n, 10) == mod11(weightedSum(n, kWeights));
}

// 75 to 79 are on the state's page since 2024.
bool iePa(std::string_view n)
{
    return nineDigitsMod11(n, {"15", "75", "76", "77", "78", "79"});
}

bool iePb(std::string_view n)
{
    return nineDigitsMod11(n);
}

// 9 digits (eFisco) with two check digits, or the old 14-digit CACEPE number, which has no end date.
bool iePe(std::string_view n)
{
    if (n.size() == 9)
        return at(n, 7) == mod11(descendingSum(n.substr(0, 7), 8))
            && at(n, 8) == mod11(descendingSum(n.substr(0, 8), 9));
    if (n.size() == 14) {
        static constexpr int kWeights[] = {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2};
        return at(n, 13) == elevenMinusRemainder(weightedSum(n, kWeights));
    }
    return false;
}

bool iePi(std::string_view n)
{
    return nineDigitsMod11(n);
}

bool iePr(std::string_view n)
{
    static constexpr int kFirst[] = {3, 2, 7, 6, 5, 4, 3, 2};
    static constexpr int kSecond[] = {4, 3, 2, 7, 6, 5, 4, 3, 2};
    return n.size() == 10 && at(n, 8) == mod11(weightedSum(n, kFirst)) && at(n, 9) == mod11(weightedSum(n, kSecond));
}

bool ieRj(std::string_view n)
{
    static constexpr int kWeights[] = {2, 7, 6, 5, 4, 3, 2};
    return n.size() == 8 && at(n, 7) == mod11(weightedSum(n, kWeights));
}

// 9 digits, or 10 in the extended numbering, the last digit checked in both.
bool ieRn(std::string_view n)
{
    if ((n.size() != 9 && n.size() != 10) || !n.starts_with("20"))
        return false;
    const std::size_t last = n.size() - 1;
    return at(n, last) == times10Mod11(descendingSum(n.substr(0, last), static_cast<int>(n.size())));
}

// 14 digits since 08/2000; the 9-digit form before it leaves the municipality (d1..d3) out of the sum.
bool ieRo(std::string_view n)
{
    if (n.size() == 14) {
        static constexpr int kWeights[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        return at(n, 13) == elevenMinusRemainder(weightedSum(n, kWeights));
    }
    if (n.size() == 9) {
        static constexpr int kWeights[] = {6, 5, 4, 3, 2};
        return at(n, 8) == elevenMinusRemainder(weightedSum(n, kWeights, 3));
    }
    return false;
}

bool ieRr(std::string_view n)
{
    static constexpr int kWeights[] = {1, 2, 3, 4, 5, 6, 7, 8};
    return n.size() == 9 && n.starts_with("24") && at(n, 8) == weightedSum(n, kWeights) % 9;
}

bool ieRs(std::string_view n)
{
    static constexpr int kWeights[] = {2, 9, 8, 7, 6, 5, 4, 3, 2};
    return n.size() == 10 && at(n, 9) == mod11(weightedSum(n, kWeights));
}

bool ieSc(std::string_view n)
{
    return nineDigitsMod11(n);
}

bool ieSe(std::string_view n)
{
    return nineDigitsMod11(n);
}

// Industry and commerce: d9 and d12 are the last digit of S mod 11. A rural producer's number reaches here
// without its P and is judged by the same rule.
bool ieSp(std::string_view n)
{
    static constexpr int kFirst[] = {1, 3, 4, 5, 6, 7, 8, 10};
    static constexpr int kSecond[] = {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    return n.size() == 12 && at(n, 8) == weightedSum(n, kFirst) % 11 % 10
        && at(n, 11) == weightedSum(n, kSecond) % 11 % 10;
}

// 9 digits since 2002; the old 11-digit form has a type in d3d4 that takes no part in the sum.
bool ieTo(std::string_view n)
{
    if (n.size() == 9)
        return nineDigitsMod11(n);
    if (n.size() != 11)
        return false;
    const std::string_view type = n.substr(2, 2);
    if (type != "01" && type != "02" && type != "03" && type != "99")
        return false;
    const int sum = descendingSum(n.substr(0, 2), 9) + descendingSum(n.substr(4, 6), 7);
    return at(n, 10) == mod11(sum);
}

struct State
{
    std::string_view code;
    bool (*registration)(std::string_view digits);
};

constexpr State kStates[] = {
    {"AC", ieAc},
    {"AL", ieAl},
    {"AM", ieAm},
    {"AP", ieAp},
    {"BA", ieBa},
    {"CE", ieCe},
    {"DF", ieDf},
    {"ES", ieEs},
    {"GO", ieGo},
    {"MA", ieMa},
    {"MG", ieMg},
    {"MS", ieMs},
    {"MT", ieMt},
    {"PA", iePa},
    {"PB", iePb},
    {"PE", iePe},
    {"PI", iePi},
    {"PR", iePr},
    {"RJ", ieRj},
    {"RN", ieRn},
    {"RO", ieRo},
    {"RR", ieRr},
    {"RS", ieRs},
    {"SC", ieSc},
    {"SE", ieSe},
    {"SP", ieSp},
    {"TO", ieTo},
};

const State* findState(std::string_view code)
{
    const auto it
        = std::find_if(std::begin(kStates), std::end(kStates), [&](const State& s) { return s.code == code; });
    return it == std::end(kStates) ? nullptr : &*it;
}

// The postal service's ranges, inclusive. 00000000-00999999 and 78900000-78999999 (the withdrawn Rondônia range)
// belong to no state. Eight-digit strings compare like the numbers they write.
struct CepRange
{
    std::string_view state, first, last;
};

constexpr CepRange kCepRanges[] = {
    {"SP", "01000000", "19999999"},
    {"RJ", "20000000", "28999999"},
    {"ES", "29000000", "29999999"},
    {"MG", "30000000", "39999999"},
    {"BA", "40000000", "48999999"},
    {"SE", "49000000", "49999999"},
    {"PE", "50000000", "56999999"},
    {"AL", "57000000", "57999999"},
    {"PB", "58000000", "58999999"},
    {"RN", "59000000", "59999999"},
    {"CE", "60000000", "63999999"},
    {"PI", "64000000", "64999999"},
    {"MA", "65000000", "65999999"},
    {"PA", "66000000", "68899999"},
    {"AP", "68900000", "68999999"},
    {"AM", "69000000", "69299999"},
    {"RR", "69300000", "69399999"},
    {"AM", "69400000", "69899999"},
    {"AC", "69900000", "69999999"},
    {"DF", "70000000", "72799999"},
    {"GO", "72800000", "72999999"}, // the towns around Brasília
    {"DF", "73000000", "73699999"},
    {"GO", "73700000", "76799999"},
    {"RO", "76800000", "76999999"},
    {"TO", "77000000", "77999999"},
    {"MT", "78000000", "78899999"},
    {"MS", "79000000", "79999999"},
    {"PR", "80000000", "87999999"},
    {"SC", "88000000", "89999999"},
    {"RS", "90000000", "99999999"},
};

// Positions 1-12 may hold A-Z since the alphanumeric CNPJ; every character is worth its code minus 48.
int cnpjValue(char c)
{
    return c - '0';
}

bool isCnpjRootCharacter(char c)
{
    return isDigit(c) || (c >= 'A' && c <= 'Z');
}

} // namespace

DocumentValidator::DocumentValidator(Kind kind, std::string document, std::string complement, bool emptyForbidden)
    : m_kind(kind)
    , m_document(std::move(document))
    , m_complement(std::move(complement))
    , m_emptyForbidden(emptyForbidden)
{
}

bool DocumentValidator::validate() const noexcept
{
    if (m_document.empty())
        return !m_emptyForbidden;
    switch (m_kind) {
    case Kind::Cep:
        return isValidCep(m_document, m_complement);
    case Kind::Cnpj:
        return isValidCnpj(m_document);
    case Kind::StateRegistration:
        return isValidStateRegistration(m_document, m_complement);
    }
    return false;
}

bool DocumentValidator::isStateCode(std::string_view code) noexcept
{
    return findState(code) != nullptr;
}

bool DocumentValidator::isValidCep(std::string_view digits, std::string_view complement) noexcept
{
    if (digits.size() != 8 || !allDigits(digits))
        return false;
    if (!complement.empty() && !isStateCode(complement))
        return false;
    return std::any_of(std::begin(kCepRanges), std::end(kCepRanges), [&](const CepRange& r) {
        return (complement.empty() || r.state == complement) && digits >= r.first && digits <= r.last;
    });
}

bool DocumentValidator::isValidCnpj(std::string_view document) noexcept
{
    if (document.size() != 14 || document == "00000000000000")
        return false;
    if (!std::all_of(document.begin(), document.begin() + 12, isCnpjRootCharacter) || !allDigits(document.substr(12)))
        return false;
    static constexpr int kWeights[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    // d13 takes the last twelve weights over d1..d12, d14 all thirteen over d1..d13.
    const auto checkDigit = [&](std::size_t count) {
        int sum = 0;
        for (std::size_t i = 0; i < count; ++i)
            sum += kWeights[13 - count + i] * cnpjValue(document[i]);
        return mod11(sum);
    };
    return at(document, 12) == checkDigit(12) && at(document, 13) == checkDigit(13);
}

bool DocumentValidator::isValidStateRegistration(std::string_view digits, std::string_view complement) noexcept
{
    const State* state = findState(complement);
    if (state == nullptr || digits.empty() || !allDigits(digits))
        return false;
    return state->registration(digits);
}
