#pragma once
// A script cut into the statements a client sends, as isql does.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A script as isql takes it, cut into what a client sends one at a time. SET TERM is followed here and never
// returned; the transaction's end and isql's own settings are returned apart, for the client to carry out.
enum class ScriptStepKind {
    Statement, // for the server
    Commit, // COMMIT [WORK]
    Rollback, // ROLLBACK [WORK]
    ClientSetting, // isql's own SET commands (SQL DIALECT, BAIL, AUTODDL, NAMES, ...), and a SET TERM without one
};

struct ScriptStep
{
    ScriptStepKind kind;
    std::string text; // from its first word to its terminator, without either's comments and blanks
    std::size_t line; // where its first word is, from 1
    // False when the script ends before its terminator, or inside a string, quoted name or comment.
    bool complete = true;
};

// Never fails: a piece that is only blanks and comments is no step; what is left after the last terminator is a
// step that is not complete.
std::vector<ScriptStep> splitSqlScript(std::string_view script);
