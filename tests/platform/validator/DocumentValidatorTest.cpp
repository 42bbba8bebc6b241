/*
 * Checks DocumentValidator against tables of postal codes (CEP), company numbers (CNPJ) and state
 * registrations (IE) with known verdicts. Most tests walk a table and pass each row through one
 * helper, which builds a fresh validator, so rows cannot influence each other. Other tests derive
 * bad numbers from the good rows by changing a digit or the length, which means a new valid row in
 * the reference table is also picked up by those tests. The last test keeps one object and changes
 * it step by step, so there the order of the calls matters.
 */
#include "platform/validator/DocumentValidator.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace {

using Kind = DocumentValidator::Kind;

// Takes the complement before the document, as the table rows do, while the constructor wants the
// document first. Both are string views, so swapping them at a call would still compile and merely
// give wrong verdicts. Empty documents are forbidden unless the caller says otherwise.
bool valida(Kind kind, std::string_view complement, std::string_view document, bool emptyForbidden = true)
{
    return DocumentValidator(kind, std::string(document), std::string(complement), emptyForbidden).validate();
}

std::string nome(Kind kind)
{
    // The switch has no default, which lets compilers that check enum coverage warn when a kind is
    // added without a label. The return after it serves values that match no case.
    switch (kind) {
    case Kind::Cep:
        return "CEP";
    case Kind::Cnpj:
        return "CNPJ";
    case Kind::StateRegistration:
        return "IE";
    }
    return "?";
}

// One row: the input and the verdict expected for it. The views point at string literals, which
// live as long as the program, so the tables can be constexpr without owning any text.
struct Exemplo
{
    Kind kind;
    // The complement is the two-letter state code. It selects the rule for a state registration,
    // narrows a CEP to that state's ranges, and has no effect on a CNPJ. Left empty, it lets a CEP
    // match a range of any state but makes a state registration fail.
    std::string_view complement, document;
    bool valid;
};

// The reference's example table, row for row.
constexpr Exemplo kTabelaDeReferencia[] = {
    {Kind::Cep, "", "01310100", true},
    {Kind::Cep, "SP", "01310100", true},
    {Kind::Cep, "RJ", "01310100", false},
    {Kind::Cep, "DF", "73000000", true},
    {Kind::Cep, "GO", "72800000", true},
    {Kind::Cep, "DF", "72800000", false},
    {Kind::Cep, "AM", "69400000", true},
    {Kind::Cep, "RR", "69350000", true},
    {Kind::Cep, "", "78950000", false},
    {Kind::Cep, "", "00999999", false},
    {Kind::Cep, "SP", "0131010", false},
    {Kind::Cep, "SP", "01310", false},
    {Kind::Cep, "XX", "01310100", false},
    {Kind::Cnpj, "", "11222333000181", true},
    {Kind::Cnpj, "", "00000000000191", true},
    {Kind::Cnpj, "", "60701190000104", true},
    {Kind::Cnpj, "", "11222333000182", false},
    {Kind::Cnpj, "", "11222333000191", false},
    {Kind::Cnpj, "", "00000000000000", false},
    {Kind::Cnpj, "", "11111111111111", false},
    {Kind::Cnpj, "", "1122233300018", false},
    {Kind::Cnpj, "", "12345678909", false},
    {Kind::StateRegistration, "", "110042490114", false},
    {Kind::StateRegistration, "XX", "110042490114", false},
    {Kind::StateRegistration, "AC", "0100482300112", true},
    {Kind::StateRegistration, "AC", "0169622924234", true},
    {Kind::StateRegistration, "AC", "0169622924214", false},
    {Kind::StateRegistration, "AC", "0294209308312", false},
    {Kind::StateRegistration, "AC", "100482300112", false},
    {Kind::StateRegistration, "AL", "240000048", true},
    {Kind::StateRegistration, "AL", "243839898", true},
    {Kind::StateRegistration, "AL", "248756931", true},
    {Kind::StateRegistration, "AL", "243839892", false},
    {Kind::StateRegistration, "AL", "257181270", false},
    {Kind::StateRegistration, "AM", "041234561", true},
    {Kind::StateRegistration, "AM", "569951518", true},
    {Kind::StateRegistration, "AM", "971466866", true},
    {Kind::StateRegistration, "AM", "569951516", false},
    {Kind::StateRegistration, "AP", "030123459", true},
    {Kind::StateRegistration, "AP", "030187691", true},
    {Kind::StateRegistration, "AP", "030170071", true},
    {Kind::StateRegistration, "AP", "030000020", true},
    {Kind::StateRegistration, "AP", "034665030", true},
    {Kind::StateRegistration, "AP", "030037337", false},
    {Kind::StateRegistration, "AP", "015971279", false},
    {Kind::StateRegistration, "BA", "12345663", true},
    {Kind::StateRegistration, "BA", "61234557", true},
    {Kind::StateRegistration, "BA", "100000306", true},
    {Kind::StateRegistration, "BA", "299016629", true},
    {Kind::StateRegistration, "BA", "58263398", false},
    {Kind::StateRegistration, "BA", "12345636", false},
    {Kind::StateRegistration, "CE", "060000015", true},
    {Kind::StateRegistration, "CE", "065906160", true},
    {Kind::StateRegistration, "CE", "803754256", true},
    {Kind::StateRegistration, "CE", "065906165", false},
    {Kind::StateRegistration, "DF", "0730000100109", true},
    {Kind::StateRegistration, "DF", "0750562365835", true},
    {Kind::StateRegistration, "DF", "0750562365865", false},
    {Kind::StateRegistration, "DF", "0995146757398", false},
    {Kind::StateRegistration, "ES", "081234562", true},
    {Kind::StateRegistration, "ES", "686631579", true},
    {Kind::StateRegistration, "ES", "686631571", false},
    {Kind::StateRegistration, "GO", "109876547", true},
    {Kind::StateRegistration, "GO", "115794840", true},
    {Kind::StateRegistration, "GO", "154820067", true},
    {Kind::StateRegistration, "GO", "101031051", true},
    {Kind::StateRegistration, "GO", "101030860", true},
    {Kind::StateRegistration, "GO", "110944020", true},
    {Kind::StateRegistration, "GO", "101031050", false},
    {Kind::StateRegistration, "GO", "102569867", false},
    {Kind::StateRegistration, "GO", "145986306", false},
    {Kind::StateRegistration, "MA", "120000385", true},
    {Kind::StateRegistration, "MA", "122964640", true},
    {Kind::StateRegistration, "MA", "122964648", false},
    {Kind::StateRegistration, "MA", "219562067", false},
    {Kind::StateRegistration, "MG", "0623079040081", true},
    {Kind::StateRegistration, "MG", "9939471302322", true},
    {Kind::StateRegistration, "MG", "9939471302342", false},
    {Kind::StateRegistration, "MG", "623079040081", false},
    {Kind::StateRegistration, "MS", "283456787", true},
    {Kind::StateRegistration, "MS", "282312579", true},
    {Kind::StateRegistration, "MS", "282312571", false},
    {Kind::StateRegistration, "MS", "185979173", false},
    {Kind::StateRegistration, "MT", "00130000019", true},
    {Kind::StateRegistration, "MT", "60030060668", true},
    {Kind::StateRegistration, "MT", "60030060661", false},
    {Kind::StateRegistration, "MT", "0130000019", false},
    {Kind::StateRegistration, "PA", "159999995", true},
    {Kind::StateRegistration, "PA", "152609733", true},
    {Kind::StateRegistration, "PA", "152609734", false},
    {Kind::StateRegistration, "PA", "164763899", false},
    {Kind::StateRegistration, "PB", "161234569", true},
    {Kind::StateRegistration, "PB", "191932191", true},
    {Kind::StateRegistration, "PB", "191932194", false},
    {Kind::StateRegistration, "PE", "032141840", true},
    {Kind::StateRegistration, "PE", "457837489", true},
    {Kind::StateRegistration, "PE", "18100100000049", true},
    {Kind::StateRegistration, "PE", "457837499", false},
    {Kind::StateRegistration, "PE", "18100100000048", false},
    {Kind::StateRegistration, "PI", "012345679", true},
    {Kind::StateRegistration, "PI", "015267849", true},
    {Kind::StateRegistration, "PI", "015267847", false},
    {Kind::StateRegistration, "PR", "1234567850", true},
    {Kind::StateRegistration, "PR", "8308935044", true},
    {Kind::StateRegistration, "PR", "8308935014", false},
    {Kind::StateRegistration, "RJ", "81234566", true},
    {Kind::StateRegistration, "RJ", "52534410", true},
    {Kind::StateRegistration, "RJ", "52534415", false},
    {Kind::StateRegistration, "RN", "200400401", true},
    {Kind::StateRegistration, "RN", "2000400400", true},
    {Kind::StateRegistration, "RN", "203512367", true},
    {Kind::StateRegistration, "RN", "203512368", false},
    {Kind::StateRegistration, "RN", "2192830440", false},
    {Kind::StateRegistration, "RO", "00000000625213", true},
    {Kind::StateRegistration, "RO", "00000000236641", true},
    {Kind::StateRegistration, "RO", "00000046936220", true},
    {Kind::StateRegistration, "RO", "101625213", true},
    {Kind::StateRegistration, "RO", "00000000236640", false},
    {Kind::StateRegistration, "RO", "00000046936221", false},
    {Kind::StateRegistration, "RO", "101625214", false},
    {Kind::StateRegistration, "RR", "240066281", true},
    {Kind::StateRegistration, "RR", "240061536", true},
    {Kind::StateRegistration, "RR", "240765421", false},
    {Kind::StateRegistration, "RR", "140694520", false},
    {Kind::StateRegistration, "RS", "2243658792", true},
    {Kind::StateRegistration, "RS", "8917492000", true},
    {Kind::StateRegistration, "RS", "8917492009", false},
    {Kind::StateRegistration, "SC", "251040852", true},
    {Kind::StateRegistration, "SC", "473777533", true},
    {Kind::StateRegistration, "SC", "473777534", false},
    {Kind::StateRegistration, "SE", "271234563", true},
    {Kind::StateRegistration, "SE", "561663173", true},
    {Kind::StateRegistration, "SE", "561663176", false},
    {Kind::StateRegistration, "SP", "110042490114", true},
    {Kind::StateRegistration, "SP", "617022986664", true},
    {Kind::StateRegistration, "SP", "617022983664", false},
    {Kind::StateRegistration, "SP", "011004243002", false},
    {Kind::StateRegistration, "TO", "29010227836", true},
    {Kind::StateRegistration, "TO", "290227836", true},
    {Kind::StateRegistration, "TO", "24018956248", true},
    {Kind::StateRegistration, "TO", "24018956242", false},
    {Kind::StateRegistration, "TO", "65905849530", false},
};

// Kept apart from the tables on purpose of comparison: the tests below use it to find a state that
// has no rows, and to try a CEP against each state that does not own it.
constexpr std::array<std::string_view, 27> kEstados = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG",
    "MS", "MT", "PA", "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

TEST(DocumentValidator, TabelaDeExemplosDaReferencia)
{
    for (const auto& e : kTabelaDeReferencia) {
        // The whole table runs inside one test, so the trace is what identifies a failing row, for
        // example "IE [SP] 110042490114". EXPECT rather than ASSERT lets the rows after a failure
        // still run.
        SCOPED_TRACE(nome(e.kind) + " [" + std::string(e.complement) + "] " + std::string(e.document));
        EXPECT_EQ(valida(e.kind, e.complement, e.document), e.valid);
    }
}

// Guards the table rather than the validator. A state with valid rows only would not notice a rule
// that accepts everything, and one with invalid rows only would not notice a rule that refuses
// everything, so each state needs at least one of both.
TEST(DocumentValidator, TabelaCobreAsVinteESeteUnidades)
{
    for (auto uf : kEstados) {
        SCOPED_TRACE(std::string(uf));
        int validos = 0;
        int invalidos = 0;
        for (const auto& e : kTabelaDeReferencia) {
            // CEP rows carry state codes too, so the kind has to be compared as well; otherwise a
            // CEP row for SP would count as cover for its registration rule. The conditional below
            // yields the counter itself, not a copy, which is why it can be incremented.
            if (e.kind == Kind::StateRegistration && e.complement == uf)
                ++(e.valid ? validos : invalidos);
        }
        EXPECT_GE(validos, 1);
        EXPECT_GE(invalidos, 1);
    }
}

// Every final digit but the right one fails: the last digit is a check digit in every state's rule.
TEST(DocumentValidator, InscricaoComUltimoDigitoTrocadoFalha)
{
    for (const auto& e : kTabelaDeReferencia) {
        // Only valid registrations are useful as a base: changing the last digit of an invalid one
        // could happen to make it valid.
        if (e.kind != Kind::StateRegistration || !e.valid)
            continue;
        // Tries the ten digits and skips the one already there, leaving nine variants for each
        // row. Length and prefix stay as they were, so a refusal can only come from the check
        // digit.
        for (char d = '0'; d <= '9'; ++d) {
            std::string outro(e.document);
            if (outro.back() == d)
                continue;
            outro.back() = d;
            // The table holds 110944020 as a valid Goiás number, and the loop turns it into
            // 110944021, which is valid as well. Without this exemption the test would fail on a
            // correct validator. The other eight variants of that number are still expected to
            // fail.
            if (e.complement == "GO" && outro == "110944021")
                continue; // the one Goiás registration that takes 0 or 1
            SCOPED_TRACE(std::string(e.complement) + " " + outro);
            EXPECT_FALSE(valida(Kind::StateRegistration, e.complement, outro));
        }
    }
}

// No padding, no cutting: one digit more or less is a length the state does not accept. BA (8 or 9) and RN
// (9 or 10) accept two neighbouring lengths and have cases of their own below.
TEST(DocumentValidator, InscricaoComUmDigitoAMaisOuAMenosFalha)
{
    for (const auto& e : kTabelaDeReferencia) {
        // Adding or dropping a digit in these two states can land on the other accepted length,
        // where the result may be valid: BA accepts 12345663 and also 012345663. States whose two
        // lengths lie further apart need no exemption: for TO, with 9 and 11, the variants have 8,
        // 10 or 12 digits.
        if (e.kind != Kind::StateRegistration || !e.valid || e.complement == "BA" || e.complement == "RN")
            continue;
        const std::string doc(e.document);
        // Works at both ends of the number. A zero in front or a missing first digit would expose
        // a validator that pads or trims leading zeros, while the changes at the back would expose
        // one that reads only as many digits as it needs. The copy in doc is there because a
        // string_view cannot be joined with +.
        for (const std::string& outro : {"0" + doc, doc + "0", doc.substr(1), doc.substr(0, doc.size() - 1)}) {
            SCOPED_TRACE(std::string(e.complement) + " " + outro);
            EXPECT_FALSE(valida(Kind::StateRegistration, e.complement, outro));
        }
    }
}

// Fixed cases for lengths just outside the accepted ones. BA is tried with 7 and 10 digits and RN
// with 8 and 11, which closes the gap left by the test above. Several rows are a valid number with
// a zero added or removed, such as 011222333000181, so that accepting one would mean the validator
// had adjusted the length.
constexpr Exemplo kComprimentos[] = {
    {Kind::StateRegistration, "BA", "1234566", false},
    {Kind::StateRegistration, "BA", "2345663", false},
    {Kind::StateRegistration, "BA", "1000003060", false},
    {Kind::StateRegistration, "BA", "0100000306", false},
    {Kind::StateRegistration, "BA", "012345663", true}, // a valid 8-digit number with a 0 before it is a valid 9
    {Kind::StateRegistration, "RN", "20040040", false},
    {Kind::StateRegistration, "RN", "20004004000", false},
    {Kind::StateRegistration, "RN", "02000400400", false},
    {Kind::StateRegistration, "MT", "130000019", false}, // the 9-digit form the state now writes: not padded
    {Kind::StateRegistration, "RO", "0000000625213", false},
    {Kind::StateRegistration, "RO", "625213", false},
    {Kind::StateRegistration, "TO", "2901022783", false},
    {Kind::StateRegistration, "TO", "2902278", false},
    {Kind::StateRegistration, "PE", "1810010000004", false},
    {Kind::StateRegistration, "PE", "181001000000049", false},
    {Kind::Cep, "SP", "013101000", false},
    {Kind::Cep, "", "0131010", false},
    {Kind::Cnpj, "", "112223330001810", false},
    {Kind::Cnpj, "", "011222333000181", false},
    {Kind::Cnpj, "", "1222333000181", false},
    {Kind::Cnpj, "", "12ABC34501DE3", false},
    {Kind::Cnpj, "", "12ABC34501DE350", false},
};

TEST(DocumentValidator, ComprimentosVizinhos)
{
    // The table mixes the three kinds, so the kind comes from the row and is named in the trace.
    for (const auto& e : kComprimentos) {
        SCOPED_TRACE(nome(e.kind) + " [" + std::string(e.complement) + "] " + std::string(e.document));
        EXPECT_EQ(valida(e.kind, e.complement, e.document), e.valid);
    }
}

// All equal digits get no special treatment in the IE: the state's formula alone decides.
constexpr Exemplo kZeros[] = {
    {Kind::StateRegistration, "AC", "0000000000000", false}, // prefix 01
    {Kind::StateRegistration, "AL", "000000000", false}, // prefix 24
    {Kind::StateRegistration, "AM", "000000000", false}, // S = 0: the branch S < 11 gives 11, no digit
    {Kind::StateRegistration, "AP", "000000000", false}, // prefix 03
    {Kind::StateRegistration, "BA", "00000000", true},
    {Kind::StateRegistration, "BA", "000000000", true},
    {Kind::StateRegistration, "CE", "000000000", true},
    {Kind::StateRegistration, "DF", "0000000000000", false}, // prefix 07 or 08
    {Kind::StateRegistration, "ES", "000000000", true},
    {Kind::StateRegistration, "GO", "000000000", false},
    {Kind::StateRegistration, "MA", "000000000", false},
    {Kind::StateRegistration, "MG", "0000000000000", true},
    {Kind::StateRegistration, "MS", "000000000", false},
    {Kind::StateRegistration, "MT", "00000000000", true},
    {Kind::StateRegistration, "PA", "000000000", false},
    {Kind::StateRegistration, "PB", "000000000", true},
    {Kind::StateRegistration, "PE", "000000000", true},
    {Kind::StateRegistration, "PE", "00000000000000", false}, // r = 0 gives 1
    {Kind::StateRegistration, "PE", "00000000000001", true},
    {Kind::StateRegistration, "PI", "000000000", true},
    {Kind::StateRegistration, "PR", "0000000000", true},
    {Kind::StateRegistration, "RJ", "00000000", true},
    {Kind::StateRegistration, "RN", "000000000", false},
    {Kind::StateRegistration, "RO", "00000000000000", false}, // r = 0 gives 1
    {Kind::StateRegistration, "RO", "00000000000001", true},
    {Kind::StateRegistration, "RO", "000000000", false},
    {Kind::StateRegistration, "RR", "000000000", false},
    {Kind::StateRegistration, "RS", "0000000000", true},
    {Kind::StateRegistration, "SC", "000000000", true},
    {Kind::StateRegistration, "SE", "000000000", true},
    {Kind::StateRegistration, "SP", "000000000000", true},
    {Kind::StateRegistration, "TO", "000000000", true},
    {Kind::StateRegistration, "TO", "00000000000", false}, // type 00
    {Kind::Cep, "", "00000000", false},
    {Kind::Cep, "SP", "00000000", false},
    {Kind::Cnpj, "", "00000000000000", false},
};

// With nothing but zeros a weighted sum is 0, so the outcome rests on what a state does with
// remainder 0 and on whether it demands a prefix. The 14-digit PE form turns that remainder into
// 1, so fourteen zeros fail and 00000000000001 passes, while SP accepts its twelve zeros. A shared
// shortcut that refuses repeated digits would break the rows marked true. For CNPJ the all-zero
// number is refused.
TEST(DocumentValidator, SoZeros)
{
    for (const auto& e : kZeros) {
        SCOPED_TRACE(nome(e.kind) + " [" + std::string(e.complement) + "] " + std::string(e.document));
        EXPECT_EQ(valida(e.kind, e.complement, e.document), e.valid);
    }
}

// More numbers worked by hand from the state rules, for the recent changes and the special branches.
constexpr Exemplo kRegrasRecentes[] = {
    {Kind::StateRegistration, "GO", "200000004", true}, // S = 18, r = 7: prefix 20 since 2023
    {Kind::StateRegistration, "GO", "290000009", true}, // S = 90, r = 2: the 2022 page's 21-29
    {Kind::StateRegistration, "GO", "190000007", false}, // prefix 19 is no Goiás prefix (check digit right)
    {Kind::StateRegistration, "GO", "300000001", false},
    {Kind::StateRegistration, "GO", "110944021", true}, // the special registration takes 1 as well as 0
    {Kind::StateRegistration, "GO", "110944022", false},
    {Kind::StateRegistration, "GO", "101199971", true}, // last of the special range: S = 144, r = 1
    {Kind::StateRegistration, "DF", "0800000100049", true}, // prefix 08, same check digits as 07
    {Kind::StateRegistration, "DF", "0800000100040", false},
    {Kind::StateRegistration, "DF", "0600000100003", false}, // prefix 06 (check digits right)
    {Kind::StateRegistration, "AC", "0800000100049", false}, // DF's 08 is no Acre prefix
    {Kind::StateRegistration, "MS", "500000000", true}, // prefix 50 since 2024: S = 45, r = 1
    {Kind::StateRegistration, "PA", "750000007", true}, // prefix 75 since 2024
    {Kind::StateRegistration, "PA", "790000008", true},
    {Kind::StateRegistration, "PA", "740000004", false}, // 74 is not among them (check digit right)
    {Kind::StateRegistration, "AL", "241000009",
        false}, // type digit 1 is not in the published list (check digit right)
    {Kind::StateRegistration, "AL", "243000006", true},
    {Kind::StateRegistration, "AL", "245000003", true},
    {Kind::StateRegistration, "AL", "247000000", true},
    {Kind::StateRegistration, "AL", "248000004", true},
    {Kind::StateRegistration, "RR", "240066281", true}, // the same prefix as AL: the complement decides
    {Kind::StateRegistration, "AL", "240066281", false},
    {Kind::StateRegistration, "AP", "030000000", false}, // B = 3000000 takes p = 0: S = 24, D = 9
    {Kind::StateRegistration, "AP", "030000009", true},
    {Kind::StateRegistration, "CE", "803754256", true}, // no prefix is required in Ceará
    {Kind::StateRegistration, "SP", "P011004243002", false}, // the caller keeps digits only
    {Kind::StateRegistration, "SP", "11004249011.4", false},
};

// A traced row: GO 200000004 has one non-zero digit before the check digit, 2 with weight 9, so S
// = 18, r = 18 mod 11 = 7, and 11 - 7 = 4 is the last digit. Rows noted as having the right check
// digit isolate the prefix: GO 190000007 gives S = 81, r = 4 and digit 7, so only its prefix 19
// can make it fail. When a state opens a new prefix, such a row may have to change its verdict.
TEST(DocumentValidator, RegrasRecentesERamosEspeciais)
{
    for (const auto& e : kRegrasRecentes) {
        SCOPED_TRACE(nome(e.kind) + " [" + std::string(e.complement) + "] " + std::string(e.document));
        EXPECT_EQ(valida(e.kind, e.complement, e.document), e.valid);
    }
}

// The postal service's ranges: for each, who owns the number just below and just above ("" for no one).
struct Faixa
{
    // first and last both belong to the range. below and above are the numbers directly outside
    // it, with their owners. An empty owner means that no state has the number, whereas an empty
    // above means that there is no such eight-digit number, as after 99999999.
    std::string_view uf, first, last, below, above, belowOwner, aboveOwner;
};

// Rows are in ascending order, and above is the first number of the next row, except after MT,
// where 78900000 to 78999999 belongs to no state. AM, DF and GO have two ranges each, hence 30
// rows for 27 states. Moving a border means editing both neighbours: the last, above, first and
// below fields all repeat it.
constexpr Faixa kFaixas[] = {
    {"SP", "01000000", "19999999", "00999999", "20000000", "", "RJ"},
    {"RJ", "20000000", "28999999", "19999999", "29000000", "SP", "ES"},
    {"ES", "29000000", "29999999", "28999999", "30000000", "RJ", "MG"},
    {"MG", "30000000", "39999999", "29999999", "40000000", "ES", "BA"},
    {"BA", "40000000", "48999999", "39999999", "49000000", "MG", "SE"},
    {"SE", "49000000", "49999999", "48999999", "50000000", "BA", "PE"},
    {"PE", "50000000", "56999999", "49999999", "57000000", "SE", "AL"},
    {"AL", "57000000", "57999999", "56999999", "58000000", "PE", "PB"},
    {"PB", "58000000", "58999999", "57999999", "59000000", "AL", "RN"},
    {"RN", "59000000", "59999999", "58999999", "60000000", "PB", "CE"},
    {"CE", "60000000", "63999999", "59999999", "64000000", "RN", "PI"},
    {"PI", "64000000", "64999999", "63999999", "65000000", "CE", "MA"},
    {"MA", "65000000", "65999999", "64999999", "66000000", "PI", "PA"},
    {"PA", "66000000", "68899999", "65999999", "68900000", "MA", "AP"},
    {"AP", "68900000", "68999999", "68899999", "69000000", "PA", "AM"},
    {"AM", "69000000", "69299999", "68999999", "69300000", "AP", "RR"},
    {"RR", "69300000", "69399999", "69299999", "69400000", "AM", "AM"},
    {"AM", "69400000", "69899999", "69399999", "69900000", "RR", "AC"},
    {"AC", "69900000", "69999999", "69899999", "70000000", "AM", "DF"},
    {"DF", "70000000", "72799999", "69999999", "72800000", "AC", "GO"},
    {"GO", "72800000", "72999999", "72799999", "73000000", "DF", "DF"},
    {"DF", "73000000", "73699999", "72999999", "73700000", "GO", "GO"},
    {"GO", "73700000", "76799999", "73699999", "76800000", "DF", "RO"},
    {"RO", "76800000", "76999999", "76799999", "77000000", "GO", "TO"},
    {"TO", "77000000", "77999999", "76999999", "78000000", "RO", "MT"},
    {"MT", "78000000", "78899999", "77999999", "78900000", "TO", ""}, // 789xxxxx: the withdrawn RO range
    {"MS", "79000000", "79999999", "78999999", "80000000", "", "PR"},
    {"PR", "80000000", "87999999", "79999999", "88000000", "MS", "SC"},
    {"SC", "88000000", "89999999", "87999999", "90000000", "PR", "RS"},
    {"RS", "90000000", "99999999", "89999999", "", "SC", ""},
};

TEST(DocumentValidator, CepDentroEForaDasFaixasDeCadaUnidade)
{
    for (const auto& f : kFaixas) {
        SCOPED_TRACE(std::string(f.uf) + " " + std::string(f.first) + "-" + std::string(f.last));
        // The two ends of a range are where an off-by-one comparison shows. Each must pass with
        // its own state and with no state, and must fail with the other 26, which also proves that
        // no two states share an end.
        for (auto cep : {f.first, f.last}) {
            EXPECT_TRUE(valida(Kind::Cep, f.uf, cep)) << cep;
            EXPECT_TRUE(valida(Kind::Cep, "", cep)) << cep;
            for (auto outra : kEstados) {
                if (outra != f.uf) {
                    EXPECT_FALSE(valida(Kind::Cep, outra, cep)) << cep << " " << outra;
                }
            }
        }
        // Looks across both borders. For SP, 00999999 has no owner and must fail even without a
        // state, while 20000000 must fail for SP yet pass for RJ and with an empty complement. The
        // refusal for the row's own state holds for split states too, because their two ranges
        // never touch: 72800000 follows the first DF range but belongs to GO.
        const std::pair<std::string_view, std::string_view> vizinhos[]
            = {{f.below, f.belowOwner}, {f.above, f.aboveOwner}};
        for (const auto& [cep, dono] : vizinhos) {
            // Only the RS row gets here, with its missing upper neighbour. The empty text has to
            // be skipped because it stands for no number at all and would only test the rule for
            // empty documents.
            if (cep.empty())
                continue;
            EXPECT_FALSE(valida(Kind::Cep, f.uf, cep)) << cep;
            EXPECT_EQ(valida(Kind::Cep, "", cep), !dono.empty()) << cep;
            if (!dono.empty()) {
                EXPECT_TRUE(valida(Kind::Cep, dono, cep)) << cep << " " << dono;
            }
        }
    }
}

// The range test above walks the rows of kFaixas, so a state left out of that table would go
// without its positive checks and nothing there would say so. This test closes that hole from the
// side of the state list, and also checks that each code in the list is recognised by isStateCode.
TEST(DocumentValidator, TodaUnidadeTemFaixaDeCep)
{
    for (auto uf : kEstados) {
        bool tem = false;
        for (const auto& f : kFaixas)
            tem = tem || f.uf == uf;
        EXPECT_TRUE(tem) << uf;
        EXPECT_TRUE(DocumentValidator::isStateCode(uf)) << uf;
    }
}

TEST(DocumentValidator, CepForaDeQualquerFaixa)
{
    // Samples the two stretches without an owner: the numbers below 01000000, and 78900000 to
    // 78999999 between MT and MS. Naming RO or MT must not bring the second stretch back to life,
    // although MT ends right before it.
    for (auto cep : {"00000000", "00000001", "00999999", "78900000", "78950000", "78999999"}) {
        EXPECT_FALSE(valida(Kind::Cep, "", cep)) << cep;
        EXPECT_FALSE(valida(Kind::Cep, "RO", cep)) << cep;
        EXPECT_FALSE(valida(Kind::Cep, "MT", cep)) << cep;
    }
}

// Only capitals, exactly two letters, one of the 27 codes.
TEST(DocumentValidator, ComplementoQueNaoNomeiaUnidade)
{
    // Both documents used in this loop are valid for SP, so a refusal can only be due to the
    // complement. The variants of SP with a space, a third letter or lower case show that the code
    // is compared as given, without trimming or changing case.
    for (auto c : {"XX", "EX", "BR", "S", "sp", "Sp", "SPX", " SP", "SP ", "S P", "00"}) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(DocumentValidator::isStateCode(c));
        EXPECT_FALSE(valida(Kind::Cep, c, "01310100"));
        EXPECT_FALSE(valida(Kind::StateRegistration, c, "110042490114"));
    }
    // An empty complement is no wildcard here, unlike for a CEP, because without a state there is
    // no rule to apply. The second call shows that allowing empty input concerns the document
    // only: a document that is present is still judged in full.
    EXPECT_FALSE(valida(Kind::StateRegistration, "", "110042490114"));
    EXPECT_FALSE(valida(Kind::StateRegistration, "", "110042490114", false));
}

// In the alphanumeric CNPJ a character counts as its ASCII code minus 48, so A is 17. For
// 12ABC34501DE the weights 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2 give 459, remainder 8 modulo 11, and
// 11 - 8 = 3. With that 3 appended and the weights starting at 6, the sum is 424, remainder 6, and
// the second digit is 5: hence the ending 35.
constexpr Exemplo kCnpjAlfanumerico[] = {
    {Kind::Cnpj, "", "12ABC34501DE35", true},
    {Kind::Cnpj, "", "A1B2C3D4E5F668", true},
    {Kind::Cnpj, "", "AB12CD34000184", true},
    {Kind::Cnpj, "", "12ABC34501DE36", false}, // d14 changed
    {Kind::Cnpj, "", "12ABC34501DE45", false}, // d13 changed
    {Kind::Cnpj, "", "AB12CD34000185", false},
    {Kind::Cnpj, "", "AB12CD34000194", false},
    {Kind::Cnpj, "", "A1B2C3D4E5F669", false},
    {Kind::Cnpj, "", "12ABC34501DE3A", false}, // a check digit must be a digit
    {Kind::Cnpj, "", "12ABC34501DEA5", false},
    {Kind::Cnpj, "", "12abc34501de35", false}, // never lower case: the entry box gives capitals
    {Kind::Cnpj, "", "12ABC34501De35", false},
    {Kind::Cnpj, "", "12.ABC.345/01DE-35", false}, // the caller strips the punctuation
    {Kind::Cnpj, "", "12ABC3450-DE35", false},
    {Kind::Cnpj, "", "12ÁBC34501DE35", false},
    {Kind::Cnpj, "XX", "12ABC34501DE35", true}, // the complement plays no part
    {Kind::Cnpj, "SP", "11222333000181", true},
};

TEST(DocumentValidator, CnpjAlfanumerico)
{
    // The trace leaves out the complement, so the two rows for 12ABC34501DE35, with an empty one
    // and with XX, look alike in a failure message.
    for (const auto& e : kCnpjAlfanumerico) {
        SCOPED_TRACE(std::string(e.document));
        EXPECT_EQ(valida(e.kind, e.complement, e.document), e.valid);
    }
}

TEST(DocumentValidator, CnpjComDigitoVerificadorTrocadoFalha)
{
    for (std::string_view valido :
        {"11222333000181", "00000000000191", "60701190000104", "12ABC34501DE35", "A1B2C3D4E5F668", "AB12CD34000184"}) {
        // Stops the test if the starting number is itself refused, since the refusals expected
        // below would then prove nothing.
        ASSERT_TRUE(valida(Kind::Cnpj, "", valido)) << valido;
        // Counting from 0, positions 12 and 13 are the two check digits. They are changed one at a
        // time, giving 18 variants per number, so a validator that compares only one of the two
        // would be caught. Changing the first also alters the input of the second, but the first
        // mismatch alone is enough for a refusal.
        for (std::size_t pos : {std::size_t {12}, std::size_t {13}}) {
            for (char d = '0'; d <= '9'; ++d) {
                std::string outro(valido);
                if (outro[pos] == d)
                    continue;
                outro[pos] = d;
                EXPECT_FALSE(valida(Kind::Cnpj, "", outro)) << outro;
            }
        }
    }
}

// A lone letter where the digit used to be changes the value by 17 or more, so a root letter matters too.
TEST(DocumentValidator, CnpjComLetraNaRaizTrocadaFalha)
{
    // Turning C into D adds 1 at weight 9: the first sum goes from 459 to 468, whose remainder 6
    // calls for a 5 where the number has a 3.
    EXPECT_FALSE(valida(Kind::Cnpj, "", "12ABD34501DE35"));
    EXPECT_FALSE(valida(Kind::Cnpj, "", "B1B2C3D4E5F668"));
    // Compared with the valid 11222333000181, the first sum rises by 80 for the leading A and
    // falls by 3 for the third character. The difference of 77 is a multiple of 11, so the first
    // check digit still fits and only the second one, 8 instead of 1, exposes the change.
    EXPECT_FALSE(valida(Kind::Cnpj, "", "A1122333000181"));
}

// An empty document is decided by the flag alone, in the same way for the three kinds and whatever
// the complement says.
TEST(DocumentValidator, DocumentoVazio)
{
    for (Kind k : {Kind::Cep, Kind::Cnpj, Kind::StateRegistration}) {
        SCOPED_TRACE(nome(k));
        EXPECT_FALSE(valida(k, "SP", "", true));
        EXPECT_FALSE(valida(k, "", "", true));
        // Allowed empty: nothing was given, so nothing is wrong; even a complement that names no state.
        EXPECT_TRUE(valida(k, "SP", "", false));
        // XX would make a CEP or a state registration fail if there were a document, so passing
        // here shows that the empty case is settled before the complement counts.
        EXPECT_TRUE(valida(k, "XX", "", false));
    }
    // The static checks take no such flag, so for them an empty document is simply invalid. They
    // expect the document first and the complement second, the reverse of the helper used in these
    // tests.
    EXPECT_FALSE(DocumentValidator::isValidCep("", ""));
    EXPECT_FALSE(DocumentValidator::isValidCnpj(""));
    EXPECT_FALSE(DocumentValidator::isValidStateRegistration("", "SP"));
}

// The validator gets a digit string and does not strip or trim it itself.
TEST(DocumentValidator, CaracteresQueNaoSaoDigitos)
{
    EXPECT_FALSE(valida(Kind::Cep, "SP", "01310-100"));
    // This text and 0131010A have exactly the eight characters of a CEP, so a length check lets
    // them through and only a look at each character can refuse them. The same goes for the twelve
    // characters of 11004249011A below.
    EXPECT_FALSE(valida(Kind::Cep, "SP", "0131010 "));
    EXPECT_FALSE(valida(Kind::Cep, "SP", " 01310100"));
    EXPECT_FALSE(valida(Kind::Cep, "SP", "0131010A"));
    EXPECT_FALSE(valida(Kind::Cnpj, "", "11.222.333/0001-81"));
    EXPECT_FALSE(valida(Kind::StateRegistration, "SP", "110.042.490.114"));
    EXPECT_FALSE(valida(Kind::StateRegistration, "SP", "11004249011A"));
    // The explicit length of 8 keeps the NUL inside the view; built from the literal alone, the
    // view would end after seven digits. With it the text has the length RJ expects, so the NUL
    // itself must be refused as a non-digit. The helper's copy into a std::string preserves it.
    EXPECT_FALSE(valida(Kind::StateRegistration, "RJ", std::string_view("8123456\0", 8)));
}

// Uses one object throughout, and each step relies on the values left by the steps before it. The
// verdict has to follow the current fields on each call, so a result remembered from an earlier
// validate would show up here.
TEST(DocumentValidator, ObjetoGuardaOQueRecebe)
{
    DocumentValidator v;
    EXPECT_EQ(v.kind(), Kind::Cep);
    EXPECT_TRUE(v.emptyForbidden());
    // A default object has an empty document and forbids empty ones, so it fails before anything
    // is set.
    EXPECT_FALSE(v.validate());

    v.setKind(Kind::StateRegistration);
    v.setDocument("110042490114");
    EXPECT_FALSE(v.validate()); // no complement yet
    v.setComplement("SP");
    EXPECT_TRUE(v.validate());
    // The document stays the same and only the state changes: twelve digits suit SP, but RJ takes
    // eight.
    v.setComplement("RJ");
    EXPECT_FALSE(v.validate());

    // The complement is still RJ from the step above, and 20040002 lies in its range 20000000 to
    // 28999999. Clearing the complement afterwards widens the check to the ranges of all states,
    // so the number stays valid.
    v.setKind(Kind::Cep);
    v.setDocument("20040002");
    EXPECT_TRUE(v.validate());
    v.setComplement("");
    EXPECT_TRUE(v.validate());

    v.setKind(Kind::Cnpj);
    // Setting an empty text counts as no document, just as in a new object, so the verdict turns
    // on the flag: refused at first, accepted once empty input is allowed.
    v.setDocument("");
    EXPECT_FALSE(v.validate());
    v.setEmptyForbidden(false);
    EXPECT_TRUE(v.validate());
    EXPECT_FALSE(v.emptyForbidden());
    EXPECT_EQ(v.document(), "");
    EXPECT_EQ(v.complement(), "");
}

} // namespace
