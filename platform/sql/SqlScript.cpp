// A script cut into the statements a client sends, as isql does.
#include "platform/sql/SqlScript.h"

#include "platform/sql/SqlTokenizer.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

std::string upper(std::string_view s)
{
    std::string u(s);
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return u;
}

// What follows SET in isql's own commands. Every other SET (GENERATOR, TRANSACTION, STATISTICS, and the session
// settings of newer servers) goes to the server.
constexpr std::array<std::string_view, 12> kClientSettings = {
    "SQL",
    "BAIL",
    "AUTODDL",
    "AUTO",
    "NAMES",
    "ECHO",
    "LIST",
    "COUNT",
    "HEADING",
    "WARNINGS",
    "STATS",
    "PLAN",
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::vector<ScriptStep> splitSqlScript(std::string_view script)
{
    const std::vector<SqlToken> tokens = tokenizeSql(script);
    std::vector<ScriptStep> steps;
    std::string terminator = ";";
    std::vector<const SqlToken*> piece; // the words and symbols of the step being read, comments left out
    bool closed = true;

    const auto finish = [&](bool terminated) {
        // Comments at the end of the piece are not the step's.
        while (!piece.empty() && piece.back()->kind == SqlTokenKind::Comment && piece.back()->closed)
            piece.pop_back();
        if (piece.empty())
            return;
        const std::size_t begin = piece.front()->offset;
        const std::size_t end = piece.back()->offset + piece.back()->text.size();
        ScriptStep step {ScriptStepKind::Statement, std::string(script.substr(begin, end - begin)),
            static_cast<std::size_t>(
                std::count(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(begin), '\n'))
                + 1,
            terminated && closed};
        const auto word = [&](std::size_t i) {
            return i < piece.size() && piece[i]->kind == SqlTokenKind::Word ? upper(piece[i]->text) : std::string();
        };
        const std::string first = word(0);
        const bool alone = piece.size() == 1 || (piece.size() == 2 && word(1) == "WORK");
        if (first == "SET" && word(1) == "TERM" && piece.size() > 2) {
            // The new terminator is the text after TERM up to a blank: "!!" is one terminator, not two symbols.
            std::string_view rest = script.substr(piece[2]->offset, end - piece[2]->offset);
            std::size_t length = 0;
            while (length < rest.size() && !isBlank(rest[length]))
                ++length;
            terminator = std::string(rest.substr(0, length));
            piece.clear();
            closed = true;
            return;
        }
        if (first == "SET"
            && (word(1) == "TERM"
                || std::find(kClientSettings.begin(), kClientSettings.end(), word(1)) != kClientSettings.end()))
            step.kind = ScriptStepKind::ClientSetting;
        else if (first == "COMMIT" && alone)
            step.kind = ScriptStepKind::Commit;
        else if (first == "ROLLBACK" && alone)
            step.kind = ScriptStepKind::Rollback;
        steps.push_back(std::move(step));
        piece.clear();
        closed = true;
    };

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        const bool inert
            = t.kind == SqlTokenKind::Comment || t.kind == SqlTokenKind::String || t.kind == SqlTokenKind::QuotedName;
        if (!inert && script.compare(t.offset, terminator.size(), terminator) == 0) {
            const std::size_t after = t.offset + terminator.size();
            while (i + 1 < tokens.size() && tokens[i + 1].offset < after)
                ++i;
            finish(true);
            continue;
        }
        if (!t.closed)
            closed = false;
        // A comment before a step is not its; one that never closes swallows the script's end.
        if (t.kind != SqlTokenKind::Comment || !piece.empty() || !t.closed)
            piece.push_back(&t);
    }
    finish(false);
    return steps;
}
