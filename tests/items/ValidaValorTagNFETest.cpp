/*
 * Checks ValidaValorTagNFE directly, without a database: given a tag, a CST and an amount, it
 * returns the amount if the tag admits that code and zero otherwise. One test crosses every listed
 * tag with every case, and the other tries tag names that must not match at all.
 */
#include "items/Normalizacao.h"
#include "tests/items/ImprimirValores.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Same order as kGuardadas in NormalizacaoTest.cpp, so the tag at an index corresponds to the
// column at that index.
constexpr std::string_view kTags[]
    = {"vBC", "pRedBC", "pICMS", "vICMS", "vBCST", "pICMSST", "vICMSST", "vBCSTRet", "pST", "vICMSSTRet",
        "vICMSSubstituto", "pFCP", "vFCP", "pFCPST", "vFCPST", "pFCPSTRet", "vFCPSTRet", "pCredSN", "vCredICMSSN"};

struct Caso
{
    std::string_view cst;
    std::set<std::string_view> mantidas; // the tags that keep their value
};
// Codes are compared as whole texts, and 60 and 500 keep the same six tags.
const Caso kCasos[] = {
    {"00", {"vBC", "pICMS", "vICMS", "pFCP", "vFCP"}},
    {"20", {"vBC", "pRedBC", "pICMS", "vICMS", "pFCP", "vFCP"}},
    {"41", {"vBCSTRet", "vICMSSTRet"}},
    {"60", {"vBCSTRet", "pST", "vICMSSTRet", "vICMSSubstituto", "pFCPSTRet", "vFCPSTRet"}},
    {"500", {"vBCSTRet", "pST", "vICMSSTRet", "vICMSSubstituto", "pFCPSTRet", "vFCPSTRet"}},
    {"900",
        {"vBC", "pRedBC", "pICMS", "vICMS", "vBCST", "pICMSST", "vICMSST", "vBCSTRet", "vICMSSTRet", "pFCPST", "vFCPST",
            "pCredSN", "vCredICMSSN"}},
    {"101", {"pCredSN", "vCredICMSSN"}},
    {"201", {"vBCST", "pICMSST", "vICMSST", "pFCPST", "vFCPST", "pCredSN", "vCredICMSSN"}},
    {"102", {}},
    {"40", {}},
    {"0", {}}, // one digit: "00" is listed, "0" is not
    {"", {}},
    {"-", {}},
};

TEST(ValidaValorTagNFE, MantemOValorSoParaOsCodigosDaTag)
{
    // Negative and with four decimals, so a kept amount must come back with its sign and without
    // rounding.
    const Currency valor = Currency::parse("-12.3456");
    for (const auto& c : kCasos) {
        for (std::string_view tag : kTags) {
            SCOPED_TRACE("CST '" + std::string(c.cst) + "', " + std::string(tag));
            EXPECT_EQ(ValidaValorTagNFE(tag, c.cst, valor), c.mantidas.contains(tag) ? valor : Currency());
        }
    }
}

TEST(ValidaValorTagNFE, TagForaDaTabelaOuComOutraCaixaDaZero)
{
    const Currency valor = Currency::parse("18");
    // Names must match exactly: "vBC" keeps its value with CST 00, but "VBC" and "vBC " with a
    // trailing space give zero.
    for (std::string_view tag : {"vbc", "VBC", "pcredsn", "vBC ", "", "vXYZ", "ICMS"})
        for (std::string_view cst : {"00", "900", "101", "60"}) {
            std::string trace = "'";
            trace += tag;
            trace += "' / ";
            trace += cst;
            SCOPED_TRACE(trace);
            EXPECT_EQ(ValidaValorTagNFE(tag, cst, valor), Currency());
        }
}

} // namespace
