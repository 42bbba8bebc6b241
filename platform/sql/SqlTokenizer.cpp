// The lexical pieces of a Firebird statement.
#include "platform/sql/SqlTokenizer.h"

#include <algorithm>

namespace {

constexpr auto npos = std::string_view::npos;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Non-ASCII bytes count as letters, so a UTF-8 name that ends in "WHERE" is not taken for the keyword.
bool isWordChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
        || u >= 0x80;
}

// A parameter's name starts as an unquoted name does; a ':' before a digit is an array slice's ("A[1:2]").
bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

std::size_t endOfWord(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && isWordChar(text[pos]))
        ++pos;
    return pos;
}

// From the opening quote to just past the closing one; a doubled quote stands for itself and does not close.
std::size_t endOfQuoted(std::string_view text, std::size_t pos)
{
    const char quote = text[pos];
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] != quote)
            continue;
        if (i + 1 < text.size() && text[i + 1] == quote) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return npos;
}

// q'<delimiter>...<delimiter>' where an opening bracket is closed by its partner; pos is at the quote.
std::size_t endOfAlternativeString(std::string_view text, std::size_t pos)
{
    if (pos + 1 >= text.size())
        return npos;
    char close = text[pos + 1];
    switch (close) {
    case '(':
        close = ')';
        break;
    case '[':
        close = ']';
        break;
    case '{':
        close = '}';
        break;
    case '<':
        close = '>';
        break;
    default:
        break;
    }
    for (std::size_t i = pos + 2; i + 1 < text.size(); ++i) {
        if (text[i] == close && text[i + 1] == '\'')
            return i + 2;
    }
    return npos;
}

} // namespace

std::vector<SqlToken> tokenizeSql(std::string_view text)
{
    std::vector<SqlToken> tokens;
    std::size_t depth = 0;
    std::size_t pos = 0;
    const auto add = [&](SqlTokenKind kind, std::size_t end) {
        const bool closed = end != npos;
        if (!closed)
            end = text.size();
        tokens.push_back({kind, text.substr(pos, end - pos), pos, depth, closed});
        pos = end;
    };

    while (pos < text.size()) {
        const char c = text[pos];
        const char next = pos + 1 < text.size() ? text[pos + 1] : '\0';
        if (isBlank(c)) {
            ++pos;
        } else if (c == '-' && next == '-') {
            // Blanks before the line break are not the comment's, so trimming a text never cuts into one.
            std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
            while (isBlank(text[end - 1]))
                --end;
            add(SqlTokenKind::Comment, end);
        } else if (c == '/' && next == '*') {
            const std::size_t end = text.find("*/", pos + 2);
            add(SqlTokenKind::Comment, end == npos ? npos : end + 2);
        } else if (c == '\'') {
            add(SqlTokenKind::String, endOfQuoted(text, pos));
        } else if (c == '"') {
            add(SqlTokenKind::QuotedName, endOfQuoted(text, pos));
        } else if (c == ':' && isNameStart(next)) {
            add(SqlTokenKind::Parameter, endOfWord(text, pos + 1));
        } else if (isWordChar(c)) {
            const std::size_t end = endOfWord(text, pos);
            if (end == pos + 1 && (c == 'q' || c == 'Q') && end < text.size() && text[end] == '\'')
                add(SqlTokenKind::String, endOfAlternativeString(text, end));
            else
                add(SqlTokenKind::Word, end);
        } else if (c == '(') {
            add(SqlTokenKind::Symbol, pos + 1);
            ++depth;
        } else {
            if (c == ')' && depth > 0)
                --depth;
            add(SqlTokenKind::Symbol, pos + 1);
        }
    }
    return tokens;
}
