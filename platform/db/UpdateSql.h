#pragma once

#include "platform/db/Query.h"
#include "platform/db/Statement.h"

#include <array>
#include <string>
#include <vector>

namespace db {

class Connection;
class Query;

// The explicit statements that store the rows posted through a query. Parameters named NEW_<column> take the
// row's value as posted, OLD_<column> its value as last read, any other name the posted value of that column.
// Each statement is prepared once, on first use.
class UpdateSql
{
public:
    enum class Kind { Insert, Modify, Delete, FetchRow };

    explicit UpdateSql(Connection& connection);

    void setSql(Kind kind, std::string sql);
    const std::string& sql(Kind kind) const { return m_slots[index(kind)].text; }
    // The distinct parameter names of a statement, in order.
    const std::vector<std::string>& paramNames(Kind kind) const { return m_slots[index(kind)].statement.paramNames(); }

    // Runs one statement for the query's current row, in the query's update transaction.
    void apply(Kind kind, Query& query);

private:
    struct Slot {
        explicit Slot(Connection& c)
            : statement(c)
        {
        }
        std::string text;
        Statement statement;
        FieldList columns {{}}; // the column each parameter name takes its value from
        std::vector<bool> old;  // per parameter name: the value as last read, not as posted
    };
    static std::size_t index(Kind kind) { return static_cast<std::size_t>(kind); }

    std::array<Slot, 4> m_slots;
};

} // namespace db
