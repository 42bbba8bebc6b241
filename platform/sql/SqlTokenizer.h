#pragma once
// The lexical pieces of a Firebird statement.

#include <cstddef>
#include <string_view>
#include <vector>

// The lexical pieces of a Firebird statement, as far as finding its clauses and its named parameters needs them:
// the one lexer of the WHERE splitter and of the data layer's parameter parser.
enum class SqlTokenKind {
    Word, // keyword, unquoted name or number: a run of letters, digits, '_', '$' and non-ASCII bytes
    Parameter, // ":NOME": a ':' and a name that starts with a letter or '_'
    String, // 'it''s', and q'{...}' with any delimiter
    QuotedName, // "WHERE"
    Comment, // -- up to the line break, or /* ... */
    Symbol, // any other single character: ( ) , ; = ...
};

struct SqlToken
{
    SqlTokenKind kind;
    std::string_view text; // a view into the tokenized text
    std::size_t offset;
    // Parentheses open around the token; '(' and ')' themselves count as outside.
    std::size_t depth;
    // False for a string, quoted name or block comment still open at the end of the text.
    bool closed = true;
};

// Never fails: an unterminated string, quoted name or block comment runs to the end of the text, and a ')'
// without its '(' leaves the depth at 0.
std::vector<SqlToken> tokenizeSql(std::string_view text);
