#pragma once
// The WHERE section of a statement found, removed and replaced.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Finds, removes and replaces the WHERE section of one statement's top level, so a search query can park its
// condition and put it back. Only keywords outside strings, quoted names, comments and parentheses count, in
// any letter case; a clause keyword made of two words counts with any blanks or comments between them.
//
// The WHERE section runs from the first top-level WHERE up to the next top-level clause keyword (GROUP BY,
// HAVING, UNION, PLAN, ORDER BY, ROWS, FOR UPDATE, WITH LOCK, FETCH, OFFSET followed by a value, or ';') or
// to the end. A WHERE after such a keyword, like that of the second select of a UNION, is not looked at.
//
// Malformed text never fails and never loops:
// - an unterminated string, quoted name or block comment runs to the end of the text, and an unclosed '('
//   nests everything after it, so the keywords there do not count; a ')' without its '(' is ignored;
// - a statement without FROM (an UPDATE, say) is handled alike: a clause is placed before the first clause
//   keyword, or at the end;
// - setWhereClause() inserts its text as given, only trimmed: a text that is not one whole WHERE clause, or a
//   statement whose end is still inside parentheses or a string, can give a statement where whereClause()
//   finds something else.
class SqlSplitter
{
public:
    explicit SqlSplitter(std::string statement);

    // The section trimmed of blanks and line breaks, keyword included; empty when there is none.
    std::string whereClause() const;

    // Takes the section and the blanks after it out; the blanks before it separate what is left, unless nothing
    // is left after it.
    void removeWhereClause();

    // Replaces the section or, without one, places it after the FROM section, before the first clause keyword.
    // The clause gets a line of its own, so a line comment at its end cannot swallow what follows. A blank text
    // only removes.
    void setWhereClause(std::string_view clause);

    const std::string& statement() const { return m_statement; }

private:
    struct Sections
    {
        std::optional<std::size_t> where; // offset of the keyword WHERE
        std::size_t end; // offset of the clause keyword after it, or the length of the text
    };
    Sections sections() const;

    std::string m_statement;
};
