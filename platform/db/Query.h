#pragma once
// A statement with its rows, read and written by column name.

#include "platform/db/Param.h"
#include "platform/db/Statement.h"
#include "platform/db/Value.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace db {

class Connection;
class Transaction;
class UpdateSql;
class Query;
template <const auto& Names>
class Fields;

// A fixed list of field names whose positions a query finds once per layout of its rows and keeps, instead of
// looking every name up at every use (code reaches it through Fields, the update object through its parameters).
// Each list has an identity of its own for the life of the program.
class FieldList
{
public:
    explicit FieldList(std::vector<std::string> names);
    const std::vector<std::string>& names() const { return m_names; }
    std::uint64_t id() const { return m_id; }

private:
    std::vector<std::string> m_names;
    std::uint64_t m_id;
};

// The current row's column of a query, read and written by name.
class Field
{
public:
    Field(Query& query, std::size_t index)
        : m_query(&query)
        , m_index(index)
    {
    }

    const std::string& name() const;
    const Value& value() const;
    bool isNull() const { return value().isNull(); }
    std::int64_t asInteger() const { return value().asInteger(); }
    std::int32_t asInt32() const { return value().asInt32(); }
    std::string asString() const { return value().asString(); }
    Currency asCurrency() const { return value().asCurrency(); }
    Date asDate() const { return value().asDate(); }

    void setValue(Value v);
    void setInteger(std::int64_t v) { setValue(Value::integer(v)); }
    void setString(std::string v) { setValue(Value::text(std::move(v))); }
    void setCurrency(Currency v) { setValue(Value::amount(v)); }
    void setDate(Date v) { setValue(Value::date(v)); }
    void clear() { setValue(Value()); }

private:
    Query* m_query;
    std::size_t m_index;
};

// A statement with its rows. Opening fetches every row, so the record count is the total. Rows can be appended
// and posted through an update object; a hook runs before every post and can fail it.
class Query
{
public:
    enum class State { Inactive, Browse, Insert, Edit };

    explicit Query(Connection& connection);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Connection& connection() const { return m_connection; }
    void setTransaction(Transaction* t); // nullptr: the connection's default read transaction
    Transaction* ownTransaction() const { return m_transaction; } // nullptr: the connection's default
    void setUpdateTransaction(Transaction* t) { m_updateTransaction = t; }
    Transaction* ownUpdateTransaction() const { return m_updateTransaction; } // nullptr: the connection's default
    Transaction& transaction() const;
    Transaction& updateTransaction() const;

    // Statement text as lines. Changing it closes the query and unprepares it.
    const std::vector<std::string>& sqlLines() const { return m_lines; }
    std::string sqlText() const; // the lines joined by line breaks
    void setSql(std::string_view text);
    void setSqlLines(std::vector<std::string> lines);
    void clearSql() { setSqlLines({}); }
    void addSql(std::string line);

    std::vector<Param>& params() { return m_params; }
    Param& paramByName(std::string_view name); // UsageError for a name the statement does not hold
    Param* findParam(std::string_view name);

    void prepare();
    void unprepare();
    bool prepared() const { return m_statement.prepared(); }

    void open();
    void close();
    bool active() const { return m_state != State::Inactive; }
    void setActive(bool on) { on ? open() : close(); }
    void refresh(); // runs the statement again
    // Empties the row set without asking the server, for a caller that knows the statement would find no row now.
    void clearRows();
    void execSql(); // a statement without rows

    std::size_t recordCount() const { return m_view.size(); }
    bool isEmpty() const { return m_view.empty(); }
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    std::size_t recNo() const { return m_cursor; } // 0-based position in the current order
    void setRecNo(std::size_t n);

    // A column is found by its name, without regard to case, in one index the query makes for each layout of its
    // rows: a name it does not have is a UsageError that names it. For many columns of every row, db::Fields.
    std::size_t fieldCount() const { return m_fields.size(); }
    const std::vector<ColumnInfo>& fieldDefs() const { return m_fields; }
    Field fieldByName(std::string_view name) { return field(fieldIndex(name)); }
    Field field(std::size_t index) { return Field(*this, index); }
    std::size_t fieldIndex(std::string_view name) const;
    // The same lookup for a column that may be missing (a query not yet opened has none).
    std::optional<std::size_t> findField(std::string_view name) const;
    // A cell in the current order, for views over the rows.
    const Value& valueAt(std::size_t row, std::size_t column) const;

    State state() const { return m_state; }
    void append();
    void edit();
    void post();
    void cancel();
    void setBeforePost(std::function<void(Query&)> hook) { m_beforePost = std::move(hook); }
    const std::function<void(Query&)>& beforePost() const { return m_beforePost; }
    void setUpdateObject(UpdateSql* update) { m_update = update; }
    UpdateSql* updateObject() const { return m_update; }

    // Cached updates: a posted new row runs the hook and joins the row set, but its insert waits in a queue and
    // goes to the server with others, `packSize` rows per round trip, as soon as that many wait and when
    // applyUpdates() is called. Edits are still stored as they are posted. Off by default.
    void setCachedUpdates(bool on, std::size_t packSize = 1);
    bool cachedUpdates() const { return m_cachedUpdates; }
    // Sends every waiting insert, in the order posted. On failure they stay waiting (cancelUpdates drops them).
    void applyUpdates();
    // Drops the waiting inserts, and their rows from the row set.
    void cancelUpdates();
    std::size_t updatesPending() const { return m_pending.size(); }
    // The values of the i-th waiting insert, in the order posted.
    const std::vector<Value>& pendingValues(std::size_t i) const { return m_rows.at(m_pending.at(i)); }

    // Rows kept compactly, for a query that is only read: the values that repeat in a column (a unit, a tax class,
    // a price) are kept once and each cell refers to its value, so that tens of thousands of rows take a fraction
    // of the memory. Reading is the same; appending and editing are refused. Set before the query is opened.
    void setCompactRows(bool on);
    bool compactRows() const { return m_compact; }

    // Storage only: the rows are never filtered by it.
    void setFilter(std::string text) { m_filter = std::move(text); }
    const std::string& filter() const { return m_filter; }

    // Orders the fetched rows without running the statement again: "NOME", "NOME:D", "UF;NOME"; empty is the
    // statement's own order.
    void setIndexFieldNames(std::string names);
    const std::string& indexFieldNames() const { return m_indexFieldNames; }

    // --- for the update object ---
    const std::vector<Value>& currentValues() const;
    const std::vector<Value>& oldValues() const { return m_old; }

private:
    friend class Field;
    friend class UpdateSql;
    template <const auto& Names>
    friend class Fields;
    // The positions of the list's names in this query's columns, in the list's order; kept until the columns
    // change. UsageError for a name the query does not have.
    const std::vector<std::size_t>& positions(const FieldList& list) const;
    void applyStatementText();
    void fetch();
    void applyOrder();
    void position(std::size_t n);
    std::vector<const Value*> paramValues() const;
    const Value& current(std::size_t column) const;
    void requireBrowse(const char* what) const;
    void requireFullRows(const char* what) const;
    std::size_t storedRows() const { return m_compact ? m_compactRows.rows : m_rows.size(); }
    // A cell by its place among the rows as fetched.
    const Value& stored(std::size_t row, std::size_t column) const
    {
        return m_compact ? m_compactRows.at(row, column) : m_rows[row][column];
    }

    Connection& m_connection;
    Transaction* m_transaction = nullptr;
    Transaction* m_updateTransaction = nullptr;
    std::vector<std::string> m_lines;
    bool m_textDirty = false;
    Statement m_statement;
    std::vector<Param> m_params;

    State m_state = State::Inactive;
    std::vector<ColumnInfo> m_fields;
    // A name already in upper case, as the program writes them, is looked up without making a copy of it.
    struct NameHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view> {}(name); }
    };
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> m_fieldIndex; // upper-case name → column
    // By FieldList id; a deque, so that a position list handed out stays valid while others are added.
    mutable std::deque<std::pair<std::uint64_t, std::vector<std::size_t>>> m_positions;
    std::vector<std::vector<Value>> m_rows; // in fetch order
    // setCompactRows: each column's distinct values (those that did not repeat kept each as it came), and each
    // row's cells as indexes into them, row after row.
    struct CompactRows
    {
        std::size_t rows = 0;
        std::size_t columns = 0;
        std::vector<std::vector<Value>> values;
        std::vector<std::uint32_t> cells;
        const Value& at(std::size_t row, std::size_t column) const
        {
            return values[column][cells[row * columns + column]];
        }
    };
    class Compactor;
    bool m_compact = false;
    CompactRows m_compactRows;
    std::vector<std::size_t> m_view; // current order → m_rows
    std::size_t m_cursor = 0;
    bool m_eof = true;
    bool m_bof = true;
    std::vector<Value> m_buffer; // the row being inserted or edited
    std::vector<Value> m_old; // the edited row as read

    std::function<void(Query&)> m_beforePost;
    UpdateSql* m_update = nullptr;
    bool m_cachedUpdates = false;
    std::size_t m_packSize = 1;
    std::vector<std::size_t> m_pending; // rows posted and not yet sent, as indexes into m_rows
    std::string m_filter;
    std::string m_indexFieldNames;
};

} // namespace db
