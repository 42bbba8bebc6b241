#pragma once

#include "platform/db/Query.h"
#include "platform/db/Statement.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace db {

class Connection;
class Query;
class Transaction;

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

    // Stores rows of the query (its values, column by column) with the insert statement, up to `pack` rows per
    // round trip: one EXECUTE BLOCK that holds the insert once per row, each row's values in parameters of their
    // own, typed as the insert's. One such statement is prepared per number of rows and kept. In the query's
    // update transaction; rows go in the order given.
    void applyInserts(Query& query, const std::vector<const std::vector<Value>*>& rows, std::size_t pack);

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
    const std::vector<std::size_t>& columnsIn(Slot& slot, Query& query);
    Statement& insertBlock(std::size_t rows, Transaction& transaction);
    std::string typeText(const ColumnInfo& column, Transaction& transaction);

    Connection& m_connection;
    std::array<Slot, 4> m_slots;
    std::map<std::size_t, std::unique_ptr<Statement>> m_insertBlocks; // by rows per block
    std::map<unsigned, std::pair<std::string, unsigned>> m_charSets;  // id → name, bytes per character
};

} // namespace db
