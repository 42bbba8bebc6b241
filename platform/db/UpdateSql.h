#pragma once
// The explicit statements that store a query's posted rows.

#include "platform/db/DeclaredTypes.h"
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
    // own, typed as the insert's. A parameter that is NULL in every row of a pack is written as NULL in the block
    // instead: the server has that much less to receive and convert. Such statements are prepared once per number
    // of rows and set of NULL parameters, and kept (a few per number of rows; other packs use the statement with
    // every parameter). In the query's update transaction; rows go in the order given.
    void applyInserts(Query& query, const std::vector<const std::vector<Value>*>& rows, std::size_t pack);

    // Columns whose value is the same in every row stored, as the caller knows from where the values come (never
    // guessed from the rows): in a block each one's parameter is declared once and every row's insert takes it,
    // so its value travels once per round trip instead of once per row. Every row of one applyInserts must hold
    // that one value (NULL and an empty text count as the same); otherwise nothing is sent and it is a UsageError
    // that names the column. A name the insert takes no value from is a UsageError when rows are stored.
    void setOncePerBlock(std::vector<std::string> columns);

    // The most rows one block has carried since the server refused (or could not take) a larger one.
    std::size_t rowsPerBlock() const { return m_rowsPerBlock; }
    // The longest statement text the server takes, found out on first use; a test may set a smaller one.
    void setStatementTextLimit(std::size_t bytes) { m_textLimit = bytes; }

private:
    struct Slot
    {
        explicit Slot(Connection& c)
            : statement(c)
        {
        }
        std::string text;
        Statement statement;
        FieldList columns {{}}; // the column each parameter name takes its value from
        std::vector<bool> old; // per parameter name: the value as last read, not as posted
    };
    static std::size_t index(Kind kind) { return static_cast<std::size_t>(kind); }
    const std::vector<std::size_t>& columnsIn(Slot& slot, Query& query);
    // Per parameter name of the insert: declared once per block.
    const std::vector<bool>& oncePerBlock();
    void requireSameOnceValues(
        const std::vector<const std::vector<Value>*>& rows, const std::vector<std::size_t>& at) const;
    // The prepared block for that many rows, or nullptr when its text would pass the server's limit.
    Statement* insertBlock(
        std::size_t rows, const std::vector<bool>& nulls, Transaction& transaction, std::size_t textLimit);
    std::size_t statementTextLimit(Transaction& transaction);

    Connection& m_connection;
    std::array<Slot, 4> m_slots;
    // By rows per block and the parameters written as NULL.
    std::map<std::pair<std::size_t, std::vector<bool>>, std::unique_ptr<Statement>> m_insertBlocks;
    DeclaredTypes m_types;
    std::vector<bool> m_everyParameter; // no parameter written as NULL
    std::vector<std::string> m_onceColumns;
    std::vector<bool> m_once; // worked out from m_onceColumns on first use
    bool m_onceKnown = false;
    std::size_t m_rowsPerBlock = static_cast<std::size_t>(-1);
    std::size_t m_textLimit = 0; // 0: not asked yet
    std::size_t m_rowsThatFit = 0; // after a block's text was too long: the rows the limit holds at its length
};

} // namespace db
