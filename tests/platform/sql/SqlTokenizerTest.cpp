/*
 * Feeds short SQL texts to tokenizeSql and compares the tokens that come back with a table, field
 * by field. The rows pair each lexical form with its awkward ends: doubled quotes, unterminated
 * strings and comments, stray parentheses, empty input. Many of them hide a keyword such as WHERE
 * inside a string, quoted name, comment or longer word, where it must not surface as a token of
 * its own.
 */
#include "platform/sql/SqlTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using K = SqlTokenKind;

// The defaults stand for a token outside parentheses that is properly ended, so a row spells out
// depth or closed only where one of them matters.
struct Expected
{
    K kind;
    std::string_view text;
    std::size_t depth = 0;
    bool closed = true;
};

struct Case
{
    std::string_view text;
    std::vector<Expected> tokens;
};

// An opening parenthesis carries the depth outside it, and its closing partner carries the same
// number: "(a(b))c" gives 0, 1, 1, 2, 1, 0, 0. A surplus ")" leaves the depth at 0 instead of
// wrapping below it.
const std::vector<Case> kCases = {
    {"", {}},
    {" \t\r\n ", {}},
    {"'it''s WHERE' x", {{K::String, "'it''s WHERE'"}, {K::Word, "x"}}},
    {"''''", {{K::String, "''''"}}},
    {"'a''", {{K::String, "'a''", 0, false}}}, // the doubled quote does not close
    {R"("a""b WHERE"ORDER)", {{K::QuotedName, R"("a""b WHERE")"}, {K::Word, "ORDER"}}},
    {R"("WHERE)", {{K::QuotedName, R"("WHERE)", 0, false}}},
    {"a--WHERE\r\nb", {{K::Word, "a"}, {K::Comment, "--WHERE"}, {K::Word, "b"}}},
    {"a -- WHERE \t", {{K::Word, "a"}, {K::Comment, "-- WHERE"}}},
    {"-- x \t\nb", {{K::Comment, "-- x"}, {K::Word, "b"}}},
    {"a-b", {{K::Word, "a"}, {K::Symbol, "-"}, {K::Word, "b"}}},
    {"/* WHERE */b", {{K::Comment, "/* WHERE */"}, {K::Word, "b"}}},
    {"/**/", {{K::Comment, "/**/"}}},
    {"/*/ WHERE", {{K::Comment, "/*/ WHERE", 0, false}}},
    {"/* '( */ x", {{K::Comment, "/* '( */"}, {K::Word, "x"}}}, // a quote or parenthesis in a comment is inert
    {":NOME,: x", {{K::Parameter, ":NOME"}, {K::Symbol, ","}, {K::Symbol, ":"}, {K::Word, "x"}}},
    {":_a1$ A[1:2]",
        {{K::Parameter, ":_a1$"}, {K::Word, "A"}, {K::Symbol, "["}, {K::Word, "1"}, {K::Symbol, ":"}, {K::Word, "2"},
            {K::Symbol, "]"}}}, // a slice's bound is no parameter
    {"q'{it's WHERE}' x", {{K::String, "q'{it's WHERE}'"}, {K::Word, "x"}}},
    {"Q'!a'b!'", {{K::String, "Q'!a'b!'"}}},
    {"Q'<a>'", {{K::String, "Q'<a>'"}}},
    {"q'", {{K::String, "q'", 0, false}}},
    {"q'(x", {{K::String, "q'(x", 0, false}}},
    {"xq'a'", {{K::Word, "xq"}, {K::String, "'a'"}}}, // only a lone q opens the alternative form
    {"SOMEWHERE ORDER_BY ROWSX $1",
        {{K::Word, "SOMEWHERE"}, {K::Word, "ORDER_BY"}, {K::Word, "ROWSX"}, {K::Word, "$1"}}},
    {"MUNICÍPIOWHERE", {{K::Word, "MUNICÍPIOWHERE"}}},
    {"1.5e-3", {{K::Word, "1"}, {K::Symbol, "."}, {K::Word, "5e"}, {K::Symbol, "-"}, {K::Word, "3"}}},
    {"(a(b))c",
        {{K::Symbol, "("}, {K::Word, "a", 1}, {K::Symbol, "(", 1}, {K::Word, "b", 2}, {K::Symbol, ")", 1},
            {K::Symbol, ")"}, {K::Word, "c"}}},
    {"))a(", {{K::Symbol, ")"}, {K::Symbol, ")"}, {K::Word, "a"}, {K::Symbol, "("}}},
    {"(')' \")\" x", {{K::Symbol, "("}, {K::String, "')'", 1}, {K::QuotedName, "\")\"", 1}, {K::Word, "x", 1}}},
};

TEST(SqlTokenizer, KindsTextsDepths)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.text));
        const auto tokens = tokenizeSql(c.text);
        // Must be an ASSERT: the loop below indexes both vectors with one counter, so a difference
        // in length would read past the shorter one.
        ASSERT_EQ(tokens.size(), c.tokens.size());
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(tokens[i].kind, c.tokens[i].kind);
            EXPECT_EQ(tokens[i].text, c.tokens[i].text);
            EXPECT_EQ(tokens[i].depth, c.tokens[i].depth);
            EXPECT_EQ(tokens[i].closed, c.tokens[i].closed);
            // Ties offset to the input: in "a--WHERE\r\nb" the last token must report 10, since
            // the skipped line break still counts.
            EXPECT_EQ(c.text.substr(tokens[i].offset, tokens[i].text.size()), tokens[i].text);
        }
    }
}

} // namespace
