// libFuzzer harness for SqlSplitter. The input is a statement, optionally followed by a NUL byte and a clause to
// set; without one, the search dialog's clause is set.

#include "platform/sql/SqlSplitter.h"
#include "platform/sql/SqlTokenizer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// abort() makes libFuzzer keep the input that broke the rule.
void check(bool ok, const char* rule)
{
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", rule);
        std::abort();
    }
}

// A copy of one token that owns its text, so lists taken from different strings can be compared
// after those strings are gone. Offsets are not kept: equality looks at kind, text, depth and
// closure, not at where the token stood.
struct Token
{
    SqlTokenKind kind;
    std::string text;
    std::size_t depth;
    bool closed;
    bool operator==(const Token&) const = default;
};

std::vector<Token> tokensOf(std::string_view text)
{
    std::vector<Token> result;
    for (const auto& t : tokenizeSql(text))
        result.push_back({t.kind, std::string(t.text), t.depth, t.closed});
    return result;
}

// For "  A B " the first non-blank is at 2 and the last at 4, so three characters are kept, the
// inner blank among them.
std::string trimmed(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

// Folds a to z by hand, so the locale plays no part, and looks at the first five characters only;
// what follows them is not checked.
bool startsWithWhere(std::string_view text)
{
    if (text.size() < 5)
        return false;
    for (std::size_t i = 0; i < 5; ++i) {
        const char c = text[i];
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != "WHERE"[i])
            return false;
    }
    return true;
}

// Nothing open at the end: no string, quoted name or block comment, no parenthesis.
bool wellFormed(std::string_view text)
{
    const auto tokens = tokenizeSql(text);
    if (tokens.empty())
        return true;
    const auto& last = tokens.back();
    // A final "(" leaves a parenthesis open even when that token's own depth is 0, so it is tested
    // apart from the depth.
    const bool opens = last.kind == SqlTokenKind::Symbol && last.text == "(";
    return last.closed && last.depth == 0 && !opens;
}

// Standing alone, the text is read as one whole WHERE clause and leaves nothing open.
bool isWholeWhereClause(std::string_view clause)
{
    const std::string c = trimmed(clause);
    // The clause found must equal the whole trimmed text, so a text with anything before the
    // clause or after its end is refused.
    return !c.empty() && wellFormed(c) && SqlSplitter(c).whereClause() == c;
}

// Checks a removal by tokens: finds the length k of the common start, takes the difference in
// length as the run removed, and requires the rest to match. With 11 tokens before, 7 after and
// the first 4 alike, k is 4 and after[4] must equal before[8].
void checkRemove(const std::string& statement, const std::string& where, const SqlSplitter& removed)
{
    check(removed.whereClause().empty(), "no WHERE clause after remove");
    if (where.empty()) {
        check(removed.statement() == statement, "remove without a clause changes nothing");
        return;
    }

    // The tokens left are the original ones with one run taken out, and that run starts with WHERE.
    const auto before = tokensOf(statement);
    const auto after = tokensOf(removed.statement());
    // This also keeps before[k] in range below, even when k reaches the end of the shorter list.
    check(after.size() < before.size(), "remove takes tokens out");
    std::size_t k = 0;
    while (k < after.size() && after[k] == before[k])
        ++k;
    const std::size_t gone = before.size() - after.size();
    for (std::size_t i = k; i < after.size(); ++i)
        check(after[i] == before[i + gone], "tokens after the clause stay as they were");
    check(before[k].kind == SqlTokenKind::Word && startsWithWhere(before[k].text), "the run taken out is WHERE...");
    if (wellFormed(statement)) {
        const auto clause = tokensOf(where);
        // Both ends of both ranges are given, so a clause with more or fewer tokens than the run
        // also fails.
        check(std::equal(clause.begin(), clause.end(), before.begin() + static_cast<std::ptrdiff_t>(k),
                  before.begin() + static_cast<std::ptrdiff_t>(k + gone)),
            "the run taken out is the clause returned");
    }

    SqlSplitter again(removed.statement());
    again.removeWhereClause();
    check(again.statement() == removed.statement(), "remove is idempotent");
}

// Sets the clause on a fresh splitter and checks the result against `removed`, which must be the
// same statement after removeWhereClause().
void checkSet(const std::string& statement, const std::string& clause, const SqlSplitter& removed)
{
    SqlSplitter s(statement);
    s.setWhereClause(clause);
    const std::string once = s.statement();

    const std::string c = trimmed(clause);
    if (c.empty()) {
        check(once == removed.statement(), "a blank clause only removes");
        return;
    }
    // The rules below hold only for a clause that is whole by itself and a statement with nothing
    // open; an open string or comment could swallow the clause put after it.
    if (!isWholeWhereClause(c) || !wellFormed(removed.statement()))
        return;

    check(s.whereClause() == c, "whereClause() gives back the clause set");
    // The first call got the clause as given and this one gets it trimmed, so blanks around a
    // clause must make no difference either.
    s.setWhereClause(c);
    check(s.statement() == once, "setting the same clause twice changes nothing");
    s.removeWhereClause();
    // Tokens are compared and not text, so the blanks left around the clause's place may differ.
    check(tokensOf(s.statement()) == tokensOf(removed.statement()), "remove after set leaves the statement without it");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    // Without a NUL the length is npos and the whole input is the statement. Only the first NUL
    // divides: later ones stay in the clause, and a NUL at the very end gives an empty clause.
    const std::string statement = input.substr(0, nul);
    const std::string clause = nul == std::string::npos ? std::string("WHERE UPPER(NOME) STARTING WITH UPPER(:NOME)")
                                                        : input.substr(nul + 1);

    const SqlSplitter original(statement);
    check(original.statement() == statement, "the statement comes back unchanged");
    const std::string where = original.whereClause();
    check(where.empty() || (startsWithWhere(where) && trimmed(where) == where), "a clause is trimmed WHERE...");
    check(where.empty() || statement.find(where) != std::string::npos, "a clause is a piece of the statement");

    // The statement without its clause, made once and used as the reference by all the checks that
    // follow.
    SqlSplitter removed(statement);
    removed.removeWhereClause();
    checkRemove(statement, where, removed);

    // The search dialog's round trip: the parked clause put back gives the same tokens.
    if (!where.empty() && wellFormed(statement)) {
        SqlSplitter restored(removed.statement());
        restored.setWhereClause(where);
        check(tokensOf(restored.statement()) == tokensOf(statement), "remove then set gives the same tokens");
        check(restored.whereClause() == where, "the clause put back is found again");
    }

    checkSet(statement, clause, removed);
    // Sets the statement's own clause over itself; when it has none, this takes the blank clause's
    // path.
    checkSet(statement, where, removed);
    return 0;
}
