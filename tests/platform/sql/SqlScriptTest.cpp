/*
 * Checks how a script is cut into steps, each with its kind, its text, the line it starts on and
 * whether a terminator closed it. Changing the terminator with SET TERM affects the steps that
 * follow and gives no step of its own; neither do empty statements or closed comments standing
 * alone.
 */
#include "platform/sql/SqlScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using K = ScriptStepKind;

// The defaults suit a closed statement on the first line, so a case spells out only what differs.
// The line counts from 1 and is that of the statement's own first word, not of a comment before
// it; complete is false where the script ends before a terminator.
struct Expected
{
    K kind;
    std::string_view text;
    std::size_t line = 1;
    bool complete = true;
};

struct Case
{
    std::string_view script;
    std::vector<Expected> steps;
};

const std::vector<Case> kCases = {
    {"", {}},
    {" /* only */ -- comments\n ; ;", {}},
    {"SELECT 1 FROM RDB$DATABASE;", {{K::Statement, "SELECT 1 FROM RDB$DATABASE"}}},
    {"/* before */ INSERT INTO T VALUES (1) /* after */ ;\n-- x\nINSERT INTO T VALUES (2);",
        {{K::Statement, "INSERT INTO T VALUES (1)"}, {K::Statement, "INSERT INTO T VALUES (2)", 3}}},
    // A terminator inside a string, quoted name or comment ends nothing.
    {"INSERT INTO T VALUES ('a;b', q'{c;}'); SELECT \"x;\" /* ; */ FROM T;",
        {{K::Statement, "INSERT INTO T VALUES ('a;b', q'{c;}')"}, {K::Statement, "SELECT \"x;\" /* ; */ FROM T"}}},
    // A body keeps its own semicolons under another terminator, which may be two characters.
    {"SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN X = 1; END^\nSET TERM ; ^\nCOMMIT;",
        {{K::Statement, "CREATE PROCEDURE P AS BEGIN X = 1; END", 2}, {K::Commit, "COMMIT", 4}}},
    {"set term !! ;\nEXECUTE BLOCK AS BEGIN END!!\nset term ;!!\nSELECT 1 FROM RDB$DATABASE;",
        {{K::Statement, "EXECUTE BLOCK AS BEGIN END", 2}, {K::Statement, "SELECT 1 FROM RDB$DATABASE", 4}}},
    {"SET TERM ^;\nEXECUTE BLOCK AS BEGIN END^SET TERM ;^", {{K::Statement, "EXECUTE BLOCK AS BEGIN END", 2}}},
    // Old terminator: no longer one.
    {"SET TERM ^ ;\nSELECT 1 FROM A; SELECT 2 FROM B^", {{K::Statement, "SELECT 1 FROM A; SELECT 2 FROM B", 2}}},
    {"SET SQL DIALECT 3;\nSET BAIL ON;\nset autoddl on;\nSET NAMES UTF8;",
        {{K::ClientSetting, "SET SQL DIALECT 3"}, {K::ClientSetting, "SET BAIL ON", 2},
            {K::ClientSetting, "set autoddl on", 3}, {K::ClientSetting, "SET NAMES UTF8", 4}}},
    // SETs the server knows go to it.
    {"SET GENERATOR G TO 5; SET TRANSACTION READ COMMITTED; SET STATISTICS INDEX I;",
        {{K::Statement, "SET GENERATOR G TO 5"}, {K::Statement, "SET TRANSACTION READ COMMITTED"},
            {K::Statement, "SET STATISTICS INDEX I"}}},
    {"SET TERM ;", {{K::ClientSetting, "SET TERM"}}}, // no new terminator: left to the client to refuse
    {"commit work; ROLLBACK; COMMIT RETAINING; ROLLBACK TO SAVEPOINT S;",
        {{K::Commit, "commit work"}, {K::Rollback, "ROLLBACK"}, {K::Statement, "COMMIT RETAINING"},
            {K::Statement, "ROLLBACK TO SAVEPOINT S"}}},
    // The script's end is no terminator.
    {"SELECT 1 FROM A;\nSELECT 2 FROM B -- x\n",
        {{K::Statement, "SELECT 1 FROM A"}, {K::Statement, "SELECT 2 FROM B", 2, false}}},
    {"SET TERM ^ ;\nSELECT 1 FROM A;", {{K::Statement, "SELECT 1 FROM A;", 2, false}}},
    {"INSERT INTO T VALUES ('a;", {{K::Statement, "INSERT INTO T VALUES ('a;", 1, false}}},
    {"SELECT 1 FROM A; /* open ;", {{K::Statement, "SELECT 1 FROM A"}, {K::Statement, "/* open ;", 1, false}}},
};

TEST(SqlScript, StepsOfScripts)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.script));
        const auto steps = splitSqlScript(c.script);
        // Fatal, because the loop below indexes both lists with the same counter.
        ASSERT_EQ(steps.size(), c.steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(steps[i].kind, c.steps[i].kind);
            EXPECT_EQ(steps[i].text, c.steps[i].text);
            EXPECT_EQ(steps[i].line, c.steps[i].line);
            EXPECT_EQ(steps[i].complete, c.steps[i].complete);
        }
    }
}

} // namespace
