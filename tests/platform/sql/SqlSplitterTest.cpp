/*
 * Checks that the WHERE clause of a statement's outermost first select can be found, taken out and
 * put back while the rest of the statement keeps its meaning. One table of cases drives the
 * reading, the removal and the round trip, so a new case is tried in all three. A second table
 * covers where a new clause is placed and which line breaks surround it, and a third covers
 * malformed text, for which only reading and removal are checked.
 */
#include "platform/sql/SqlSplitter.h"
#include "platform/sql/SqlTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The clause stands on a line of its own, the layout that setting a clause also produces. That is
// what lets the round trip below demand identical text.
constexpr std::string_view kDialog = "SELECT ID\n"
                                     "     , NOME\n"
                                     "     , IDUF\n"
                                     "FROM MUNICIPIOS\n"
                                     "WHERE UPPER(NOME) STARTING WITH UPPER(:NOME)\n"
                                     "ORDER BY NOME";

constexpr std::string_view kDialogWithout = "SELECT ID\n"
                                            "     , NOME\n"
                                            "     , IDUF\n"
                                            "FROM MUNICIPIOS\n"
                                            "ORDER BY NOME";

// Comments count: a clause put back must bring its comments along.
std::vector<std::pair<SqlTokenKind, std::string_view>> tokens(std::string_view text)
{
    // The pairs hold views and not copies, so the text passed in must outlive the result.
    std::vector<std::pair<SqlTokenKind, std::string_view>> result;
    for (const auto& t : tokenizeSql(text))
        result.emplace_back(t.kind, t.text);
    return result;
}

// where is the clause as it stands in the statement, empty if the first select has none; without
// is the statement once the clause is gone.
struct Case
{
    std::string_view statement, where, without;
};

// The clause ends at the next clause keyword outside parentheses, strings, quoted names and
// comments, so the ORDER BY inside an IN (...) does not end it, and neither does a longer word
// such as ROWSX. On removal the blanks before the clause stay and those after it go: "T\nWHERE A =
// 1\n  ORDER" becomes "T\nORDER". With nothing after the clause, the blanks before it go as well.
constexpr Case kCases[] = {
    {kDialog, "WHERE UPPER(NOME) STARTING WITH UPPER(:NOME)", kDialogWithout},
    {"SELECT IDUF, COUNT(*) FROM MUNICIPIOS WHERE ID > 0 GROUP BY IDUF HAVING COUNT(*) > 1", "WHERE ID > 0",
        "SELECT IDUF, COUNT(*) FROM MUNICIPIOS GROUP BY IDUF HAVING COUNT(*) > 1"},
    {"SELECT COUNT(*) FROM T WHERE A = 1 HAVING COUNT(*) > 0", "WHERE A = 1",
        "SELECT COUNT(*) FROM T HAVING COUNT(*) > 0"},
    // the second select's WHERE belongs to it, not to the statement
    {"SELECT ID FROM A WHERE X = 1 UNION ALL SELECT ID FROM B WHERE Y = 2", "WHERE X = 1",
        "SELECT ID FROM A UNION ALL SELECT ID FROM B WHERE Y = 2"},
    {"SELECT ID FROM A UNION SELECT ID FROM B WHERE Y = 2", "", "SELECT ID FROM A UNION SELECT ID FROM B WHERE Y = 2"},
    {"SELECT * FROM T WHERE A = 1 PLAN (T NATURAL)", "WHERE A = 1", "SELECT * FROM T PLAN (T NATURAL)"},
    {"SELECT * FROM T WHERE A = 1 ROWS 10 TO 20", "WHERE A = 1", "SELECT * FROM T ROWS 10 TO 20"},
    {"SELECT * FROM T WHERE A = 1 FOR UPDATE OF B", "WHERE A = 1", "SELECT * FROM T FOR UPDATE OF B"},
    {"SELECT * FROM T WHERE A = 1 WITH LOCK", "WHERE A = 1", "SELECT * FROM T WITH LOCK"},
    {"SELECT * FROM T WHERE A = 1 FETCH FIRST 5 ROWS ONLY", "WHERE A = 1", "SELECT * FROM T FETCH FIRST 5 ROWS ONLY"},
    // a column named OFFSET, then the clause
    {"SELECT * FROM T WHERE OFFSET > 0 OFFSET :N ROWS", "WHERE OFFSET > 0", "SELECT * FROM T OFFSET :N ROWS"},
    {"SELECT * FROM T WHERE A = 1;", "WHERE A = 1", "SELECT * FROM T ;"},
    {"SELECT * FROM T\nWHERE A = 1\n  ORDER  \n BY A", "WHERE A = 1", "SELECT * FROM T\nORDER  \n BY A"},
    {"SELECT * FROM T WHERE A = 1 ORDER/* by name */BY A", "WHERE A = 1", "SELECT * FROM T ORDER/* by name */BY A"},
    {"SELECT * FROM T WHERE A = 1 ORDER -- by name\nBY A", "WHERE A = 1", "SELECT * FROM T ORDER -- by name\nBY A"},
    {"SELECT * FROM T WHERE A IN (SELECT B FROM U WHERE C = 1 UNION SELECT B FROM V ORDER BY 1 ROWS 2) ORDER BY A",
        "WHERE A IN (SELECT B FROM U WHERE C = 1 UNION SELECT B FROM V ORDER BY 1 ROWS 2)",
        "SELECT * FROM T ORDER BY A"},
    {"SELECT A, (SELECT FIRST 1 B FROM U WHERE U.X = T.X ORDER BY B) AS B FROM T ORDER BY A", "",
        "SELECT A, (SELECT FIRST 1 B FROM U WHERE U.X = T.X ORDER BY B) AS B FROM T ORDER BY A"},
    {"SELECT A, (SELECT MAX(B) FROM U WHERE U.X = T.X GROUP BY U.Y) FROM T WHERE A > 0 ORDER BY A", "WHERE A > 0",
        "SELECT A, (SELECT MAX(B) FROM U WHERE U.X = T.X GROUP BY U.Y) FROM T ORDER BY A"},
    {"SELECT * FROM (SELECT * FROM U WHERE X = 1 ORDER BY X ROWS 5) D WHERE D.X > 0 ORDER BY 1", "WHERE D.X > 0",
        "SELECT * FROM (SELECT * FROM U WHERE X = 1 ORDER BY X ROWS 5) D ORDER BY 1"},
    // WITH opening a common table expression is not WITH LOCK
    {"WITH X AS (SELECT A FROM T WHERE B = 1) SELECT A FROM X WHERE A > 2", "WHERE A > 2",
        "WITH X AS (SELECT A FROM T WHERE B = 1) SELECT A FROM X"},
    {"SELECT 'WHERE' FROM T WHERE A = 'it''s ORDER BY' ORDER BY A", "WHERE A = 'it''s ORDER BY'",
        "SELECT 'WHERE' FROM T ORDER BY A"},
    {"SELECT * FROM T WHERE A = q'{it's ORDER BY}' ORDER BY A", "WHERE A = q'{it's ORDER BY}'",
        "SELECT * FROM T ORDER BY A"},
    {"SELECT A -- WHERE here\nFROM T /* WHERE A */ WHERE B = 1 -- ORDER BY B\nORDER BY A", "WHERE B = 1 -- ORDER BY B",
        "SELECT A -- WHERE here\nFROM T /* WHERE A */ ORDER BY A"},
    {R"(SELECT "WHERE" FROM "ORDER" WHERE "ROWS" = 1 AND "UNION" = 2 ORDER BY "WHERE")",
        R"(WHERE "ROWS" = 1 AND "UNION" = 2)", R"(SELECT "WHERE" FROM "ORDER" ORDER BY "WHERE")"},
    {"SELECT SOMEWHERE FROM T WHERE ROWSX = ORDER_BY AND GROUP_BY = :ROWS ORDER BY ROWSX",
        "WHERE ROWSX = ORDER_BY AND GROUP_BY = :ROWS", "SELECT SOMEWHERE FROM T ORDER BY ROWSX"},
    {"select id from municipios where upper(nome) containing upper(:nome) order by nome",
        "where upper(nome) containing upper(:nome)", "select id from municipios order by nome"},
    {"Select * From T Where A = 1 Group By A", "Where A = 1", "Select * From T Group By A"},
    {"SELECT ID FROM MUNICIPIOS ORDER BY NOME", "", "SELECT ID FROM MUNICIPIOS ORDER BY NOME"},
    {"SELECT * FROM T WHERE", "WHERE", "SELECT * FROM T"},
    {"SELECT * FROM T\r\nWHERE A = 1\r\n\r\n", "WHERE A = 1", "SELECT * FROM T"},
    {"SELECT *\r\nFROM T\r\nWHERE A = 1\r\nORDER BY A", "WHERE A = 1", "SELECT *\r\nFROM T\r\nORDER BY A"},
    {"UPDATE T SET A = 1 WHERE B = 2", "WHERE B = 2", "UPDATE T SET A = 1"},
    // found by the fuzzer: trimming before the clause cut the blanks off the end of a line comment
    {"SELECT * FROM T -- all rows \t\nWHERE A = 1", "WHERE A = 1", "SELECT * FROM T -- all rows"},
};

// Keywords are recognised in any case, but the clause comes back in the statement's own spelling.
TEST(SqlSplitter, WhereClause)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.statement));
        EXPECT_EQ(SqlSplitter(std::string(c.statement)).whereClause(), c.where);
    }
}

TEST(SqlSplitter, RemoveTakesOnlyTheWhereClause)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.statement));
        SqlSplitter s {std::string(c.statement)};
        s.removeWhereClause();
        EXPECT_EQ(s.statement(), c.without);
        // In a union the second select's WHERE is still in the text at this point and must not be
        // taken for the statement's own.
        EXPECT_EQ(s.whereClause(), "");
    }
}

// Compares tokens and not text, because a clause put back goes on its own line even where the
// statement was written on one.
TEST(SqlSplitter, RemoveThenSetGivesTheSameTokens)
{
    for (const auto& c : kCases) {
        // Without a clause of its own the statement has nothing to put back.
        if (c.where.empty())
            continue;
        SCOPED_TRACE(std::string(c.statement));
        SqlSplitter s {std::string(c.statement)};
        s.removeWhereClause();
        s.setWhereClause(c.where);
        EXPECT_EQ(tokens(s.statement()), tokens(c.statement));
        // The clause must be found again in its new place, or the next replacement would add a
        // second one.
        EXPECT_EQ(s.whereClause(), c.where);

        // Every search puts the parked clause back: it must replace, never pile up.
        const std::string once = s.statement();
        s.setWhereClause(c.where);
        EXPECT_EQ(s.statement(), once);
    }
}

TEST(SqlSplitter, DialogStatementComesBackAsDesigned)
{
    SqlSplitter s {std::string(kDialog)};
    // Kept before the removal, after which whereClause gives an empty text.
    const std::string clause = s.whereClause();
    s.removeWhereClause();
    s.setWhereClause(clause);
    // Stricter than the token comparison above: line breaks and indentation must come back as
    // well.
    EXPECT_EQ(s.statement(), kDialog);
}

// clause is passed as written here, stray blanks included; result is the whole statement expected
// afterwards.
struct SetCase
{
    std::string_view statement, clause, result;
};

// The clause is trimmed and set off by one line break on each side, replacing the blanks that were
// there: "T\n\n" is followed by the clause after a single break. No break is added at the start of
// an empty statement or after a clause that ends the text. In a union the clause goes before
// UNION, so it filters the first select only, and an existing clause is replaced.
constexpr SetCase kSetCases[] = {
    {kDialogWithout, "WHERE UPPER(NOME) CONTAINING UPPER(:NOME)",
        "SELECT ID\n     , NOME\n     , IDUF\nFROM MUNICIPIOS\nWHERE UPPER(NOME) CONTAINING UPPER(:NOME)\nORDER BY "
        "NOME"},
    {"SELECT ID FROM MUNICIPIOS ORDER BY NOME", "WHERE ID = 1",
        "SELECT ID FROM MUNICIPIOS\nWHERE ID = 1\nORDER BY NOME"},
    {"SELECT * FROM T WHERE A = 1 ORDER BY A", " \n WHERE B = 2\t\n", "SELECT * FROM T\nWHERE B = 2\nORDER BY A"},
    {"SELECT * FROM T", "WHERE A = 1", "SELECT * FROM T\nWHERE A = 1"},
    {"SELECT * FROM T\n\n", "WHERE A = 1", "SELECT * FROM T\nWHERE A = 1"},
    // the line break ends the comments before and inside the clause
    {"SELECT * FROM T -- all rows", "WHERE A = 1", "SELECT * FROM T -- all rows\nWHERE A = 1"},
    {"SELECT * FROM T -- all rows \nORDER BY A", "WHERE A = 1", "SELECT * FROM T -- all rows\nWHERE A = 1\nORDER BY A"},
    {"SELECT * FROM T ORDER BY A", "WHERE A = 1 -- active only",
        "SELECT * FROM T\nWHERE A = 1 -- active only\nORDER BY A"},
    {"SELECT A FROM T UNION SELECT A FROM U WHERE B = 1", "WHERE A = 2",
        "SELECT A FROM T\nWHERE A = 2\nUNION SELECT A FROM U WHERE B = 1"},
    {"SELECT * FROM (SELECT * FROM U ORDER BY X) D ROWS 3", "WHERE D.X > 0",
        "SELECT * FROM (SELECT * FROM U ORDER BY X) D\nWHERE D.X > 0\nROWS 3"},
    {"SELECT * FROM T WHERE A = 1 ORDER BY A", " \r\n ", "SELECT * FROM T ORDER BY A"}, // blank: only removes
    {"", "WHERE A = 1", "WHERE A = 1"},
    {"UPDATE T SET A = 1", "WHERE B = 2", "UPDATE T SET A = 1\nWHERE B = 2"},
};

// Reads the clause back as well, so the placement and the search must agree on where it begins and
// ends.
TEST(SqlSplitter, SetPlacesTheClauseAfterFrom)
{
    for (const auto& c : kSetCases) {
        SCOPED_TRACE(std::string(c.statement) + " + " + std::string(c.clause));
        SqlSplitter s {std::string(c.statement)};
        s.setWhereClause(c.clause);
        EXPECT_EQ(s.statement(), c.result);
        // Works out the trimmed clause independently of the splitter. For " \n WHERE B = 2\t\n"
        // first is 3 and last is 13, which gives the 11 characters of the clause.
        const auto first = std::string(c.clause).find_first_not_of(" \t\r\n");
        const auto last = std::string(c.clause).find_last_not_of(" \t\r\n");
        // A blank clause has no first character to find; the check for npos must come before
        // substr, which would throw on that position.
        EXPECT_EQ(s.whereClause(), first == std::string::npos ? "" : c.clause.substr(first, last - first + 1));
    }
}

// What malformed text gives: documented in SqlSplitter.h, and never a crash or a loop.
constexpr Case kMalformed[] = {
    {"", "", ""},
    {"WHERE", "WHERE", ""},
    {"SELECT * FROM T WHERE A = 'x ORDER BY A", "WHERE A = 'x ORDER BY A", "SELECT * FROM T"},
    {R"(SELECT * FROM T WHERE "A ORDER BY A)", R"(WHERE "A ORDER BY A)", "SELECT * FROM T"},
    {"SELECT * FROM T WHERE A IN (1, 2 ORDER BY A", "WHERE A IN (1, 2 ORDER BY A", "SELECT * FROM T"},
    {"SELECT * FROM T /* WHERE A = 1", "", "SELECT * FROM T /* WHERE A = 1"},
    {"SELECT * FROM T) WHERE A = 1) ORDER BY A", "WHERE A = 1)", "SELECT * FROM T) ORDER BY A"},
    {")))WHERE(((", "WHERE(((", ")))"},
    {"SELECT * FROM T ORDER BY A WHERE B = 1", "", "SELECT * FROM T ORDER BY A WHERE B = 1"},
    {"SELECT 1 WHERE 1 = 1 ROWS 1", "WHERE 1 = 1", "SELECT 1 ROWS 1"},
};

// A string, quoted name or parenthesis left open reaches the end of the text, so the clause takes
// the ORDER BY with it. A surplus closing parenthesis does not hide the keywords after it: "T)
// WHERE A = 1) ORDER BY A" still ends its clause at ORDER BY. A WHERE that comes after ORDER BY is
// not accepted as the clause, and removal then leaves the statement as it was.
TEST(SqlSplitter, MalformedStatements)
{
    for (const auto& c : kMalformed) {
        SCOPED_TRACE(std::string(c.statement));
        SqlSplitter s {std::string(c.statement)};
        // Read before the removal, on the same object, so both answers concern one and the same
        // search result.
        EXPECT_EQ(s.whereClause(), c.where);
        s.removeWhereClause();
        EXPECT_EQ(s.statement(), c.without);
    }
}

} // namespace
