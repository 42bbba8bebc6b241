// The WHERE section of a statement found, removed and replaced.
#include "platform/sql/SqlSplitter.h"

#include "platform/sql/SqlTokenizer.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kBlanks = " \t\r\n\f\v";

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string_view rightTrimmed(std::string_view text)
{
    const std::size_t last = text.find_last_not_of(kBlanks);
    return last == std::string_view::npos ? std::string_view {} : text.substr(0, last + 1);
}

// word is in capitals; only ASCII letters fold, as in Firebird's keywords.
bool isWord(const SqlToken& token, std::string_view word)
{
    const auto sameLetter = [](char a, char b) { return (a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) == b; };
    return token.kind == SqlTokenKind::Word && std::ranges::equal(token.text, word, sameLetter);
}

struct ClauseKeyword
{
    std::string_view first, second; // second empty: one word is enough
};

// FETCH starts FETCH FIRST n ROWS ONLY; it is reserved, so never a column.
constexpr ClauseKeyword kClauseKeywords[] = {
    {"GROUP", "BY"},
    {"HAVING", ""},
    {"UNION", ""},
    {"PLAN", ""},
    {"ORDER", "BY"},
    {"ROWS", ""},
    {"FOR", "UPDATE"},
    {"WITH", "LOCK"},
    {"FETCH", ""},
};

// tokens holds no comments, so the second word of a pair is simply the next token.
bool startsClause(const std::vector<SqlToken>& tokens, std::size_t i)
{
    const SqlToken& token = tokens[i];
    if (token.kind == SqlTokenKind::Symbol)
        return token.text == ";";
    const SqlToken* next = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
    for (const auto& k : kClauseKeywords) {
        if (isWord(token, k.first))
            return k.second.empty() || (next && isWord(*next, k.second));
    }
    // OFFSET is not reserved and may name a column ("WHERE OFFSET > 0"); the clause always has a value next.
    if (isWord(token, "OFFSET") && next) {
        return next->kind == SqlTokenKind::Parameter || next->text == "?" || next->text == "("
            || (next->kind == SqlTokenKind::Word && next->text[0] >= '0' && next->text[0] <= '9');
    }
    return false;
}

} // namespace

SqlSplitter::SqlSplitter(std::string statement)
    : m_statement(std::move(statement))
{
}

SqlSplitter::Sections SqlSplitter::sections() const
{
    std::vector<SqlToken> tokens = tokenizeSql(m_statement);
    std::erase_if(tokens, [](const SqlToken& t) { return t.kind == SqlTokenKind::Comment; });

    Sections s {std::nullopt, m_statement.size()};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].depth != 0)
            continue;
        if (startsClause(tokens, i)) {
            s.end = tokens[i].offset;
            break;
        }
        if (!s.where && isWord(tokens[i], "WHERE"))
            s.where = tokens[i].offset;
    }
    return s;
}

std::string SqlSplitter::whereClause() const
{
    const Sections s = sections();
    if (!s.where)
        return {};
    return std::string(trimmed(std::string_view(m_statement).substr(*s.where, s.end - *s.where)));
}

void SqlSplitter::removeWhereClause()
{
    const Sections s = sections();
    if (!s.where)
        return;
    const std::string_view text = m_statement;
    const std::string_view head = text.substr(0, *s.where);
    if (s.end == text.size())
        m_statement = std::string(rightTrimmed(head));
    else
        m_statement = std::string(head).append(text.substr(s.end));
}

void SqlSplitter::setWhereClause(std::string_view clause)
{
    removeWhereClause();
    clause = trimmed(clause);
    if (clause.empty())
        return;

    // Without its WHERE the statement's first clause keyword is where the old clause ended, or where a new one
    // belongs after the FROM section.
    const std::size_t at = sections().end;
    const std::string_view text = m_statement;
    const std::string_view head = rightTrimmed(text.substr(0, at));
    const std::string_view tail = text.substr(at);

    std::string result(head);
    if (!result.empty())
        result += '\n';
    result += clause;
    if (!tail.empty())
        result.append("\n").append(tail);
    m_statement = std::move(result);
}
