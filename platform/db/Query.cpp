// A statement with its rows, read and written by column name.
#include "platform/db/Query.h"

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"
#include "platform/text/Ascii.h"

#include <ibase.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace db {

namespace {

    // Query::current() returns a reference, so the NULL it gives when there is no current row must
    // outlive the call.
    const Value kNull;

} // namespace

FieldList::FieldList(std::vector<std::string> names)
    : m_names(std::move(names))
{
    // Positions are cached by this id and not by the list's address, which another list could take
    // over later. The counter is atomic because lists may be built on several threads.
    static std::atomic<std::uint64_t> next {1};
    m_id = next++;
}

bool Param::isPlainText() const
{
    return m_declared && m_declared->category() == ColumnInfo::Category::Text && m_declared->charSet != 1;
}

bool Param::isInteger() const
{
    return m_declared && m_declared->category() == ColumnInfo::Category::Integer;
}

const std::string& Field::name() const
{
    return m_query->m_fields[m_index].name;
}

// A Field holds only its column, so the same object follows the cursor from row to row, and reads
// the edit buffer while a row is being inserted or edited.
const Value& Field::value() const
{
    return m_query->current(m_index);
}

void Field::setValue(Value v)
{
    Query& q = *m_query;
    if (q.m_state != Query::State::Insert && q.m_state != Query::State::Edit)
        throw UsageError("O campo " + name() + " só pode ser alterado durante a inclusão ou a edição");
    // Only the buffer changes here: the stored row stays as it was until post() replaces it, which
    // is what lets cancel() simply drop the buffer.
    q.m_buffer[m_index] = std::move(v);
}

Query::Query(Connection& connection)
    : m_connection(connection)
    , m_statement(connection)
{
}

// Inserts still waiting in m_pending are not sent on destruction; applyUpdates() has to come
// first.
Query::~Query() = default;

void Query::setTransaction(Transaction* t)
{
    // A statement prepared under one transaction is not carried over to another. This also closes
    // the query, so the rows and any waiting inserts go; setting the same pointer again keeps
    // everything.
    if (t != m_transaction)
        unprepare();
    m_transaction = t;
}

Transaction& Query::transaction() const
{
    Transaction* t = m_transaction ? m_transaction : m_connection.defaultReadTransaction();
    if (!t)
        throw UsageError("A consulta não tem transação");
    return *t;
}

Transaction& Query::updateTransaction() const
{
    Transaction* t = m_updateTransaction ? m_updateTransaction : m_connection.defaultUpdateTransaction();
    if (!t)
        throw UsageError("A consulta não tem transação de gravação");
    return *t;
}

std::string Query::sqlText() const
{
    std::string text;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (i)
            text += '\n';
        text += m_lines[i];
    }
    return text;
}

// Splits at line feeds and drops one carriage return before each, so "a\r\nb\n" becomes the three
// lines "a", "b" and "". An empty text gives one empty line, not an empty list as clearSql() does.
void Query::setSql(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    setSqlLines(std::move(lines));
}

void Query::setSqlLines(std::vector<std::string> lines)
{
    // Closing comes before the comparison, so the query ends up closed even when the text is the
    // same.
    close();
    if (lines == m_lines)
        return; // the same text again: it stays prepared, with its parameters' values
    m_lines = std::move(lines);
    applyStatementText();
}

void Query::addSql(std::string line)
{
    close();
    m_lines.push_back(std::move(line));
    applyStatementText();
}

void Query::applyStatementText()
{
    // The statement works out its parameter names from the whole text, so each added line goes
    // through this again.
    m_statement.setSql(sqlText());
    // Values of parameters that keep their name survive the new text.
    std::vector<Param> params;
    for (const auto& name : m_statement.paramNames()) {
        Param p(name);
        // findParam() still searches the old list here, which is why the new one is built aside
        // and moved in last. That move invalidates any Param pointer or reference obtained
        // earlier.
        if (Param* old = findParam(name))
            p.setValue(old->value());
        params.push_back(std::move(p));
    }
    m_params = std::move(params);
}

Param* Query::findParam(std::string_view name)
{
    std::string key = upperAscii(name);
    for (auto& p : m_params)
        if (upperAscii(p.name()) == key)
            return &p;
    return nullptr;
}

Param& Query::paramByName(std::string_view name)
{
    if (Param* p = findParam(name))
        return *p;
    throw UsageError("Parâmetro '" + std::string(name) + "' não encontrado");
}

void Query::prepare()
{
    if (m_statement.prepared())
        return;
    m_statement.prepare(transaction());
    for (std::size_t i = 0; i < m_params.size(); ++i) {
        // Parameters are matched by position: m_params was built in the order of the statement's
        // paramNames(). One without a description gets nullopt, so its size() reads 0.
        const ColumnInfo* info = m_statement.inputFor(i);
        m_params[i].setDeclared(info ? std::optional<ColumnInfo>(*info) : std::nullopt);
    }
}

void Query::unprepare()
{
    close();
    m_statement.unprepare();
}

// The pointers lead into m_params and hold only while that list is unchanged, so they are gathered
// afresh for each run.
std::vector<const Value*> Query::paramValues() const
{
    std::vector<const Value*> values;
    values.reserve(m_params.size());
    for (const auto& p : m_params)
        values.push_back(&p.value());
    return values;
}

// Builds compact rows as they are fetched. A column shares its values while they repeat; one whose values are
// mostly new (a code, a name) soon stops looking them up and keeps each as it comes, so that looking up costs no
// more than a few thousand entries per column.
class Query::Compactor final : public Statement::RowSink
{
public:
    // Must run before the object is used again after take(), which moves the vectors out but
    // leaves the row count behind.
    void begin() override
    {
        rows = {};
        m_seen.clear();
        m_sharing.clear();
    }
    void row(std::vector<Value>& values) override
    {
        // The first row fixes the number of columns; with no rows at all it stays 0.
        if (rows.rows == 0) {
            rows.columns = values.size();
            rows.values.assign(values.size(), {});
            m_seen.assign(values.size(), {});
            m_sharing.assign(values.size(), true);
        }
        if (values.size() != rows.columns)
            throw UsageError("Linha com outro número de colunas");
        for (std::size_t c = 0; c < values.size(); ++c) {
            std::vector<Value>& distinct = rows.values[c];
            if (distinct.size() >= std::numeric_limits<std::uint32_t>::max())
                throw UsageError("Linhas demais para uma consulta compacta");
            const auto next = static_cast<std::uint32_t>(distinct.size());
            // Sharing has ended for this column: the value is appended unseen, and the cell points
            // at it. Cells written earlier stay valid, since values are only ever added at the
            // end.
            if (!m_sharing[c]) {
                rows.cells.push_back(next);
                distinct.push_back(std::move(values[c]));
                continue;
            }
            // The index is the place the value will take in `distinct` if it is new; a repeat gets
            // the place of its first occurrence and stores nothing more.
            auto [at, added] = m_seen[c].try_emplace(values[c], next);
            rows.cells.push_back(at->second);
            if (!added)
                continue;
            distinct.push_back(std::move(values[c]));
            // Past 4096 distinct values, sharing goes on only while each has served four cells or
            // more on average. At the 4097th, a column with fewer than 16388 rows so far, this one
            // included, gives up its lookup table for the rest of the fetch.
            if (distinct.size() > kMostLookedUp && distinct.size() * 4 > rows.rows + 1) {
                m_sharing[c] = false;
                m_seen[c] = {};
            }
        }
        ++rows.rows;
    }
    // The rows, their slack given back.
    CompactRows take()
    {
        for (auto& distinct : rows.values)
            distinct.shrink_to_fit();
        rows.cells.shrink_to_fit();
        return std::move(rows);
    }

    CompactRows rows;

private:
    static constexpr std::size_t kMostLookedUp = 4096;
    struct Hash
    {
        std::size_t operator()(const Value& v) const noexcept { return v.hash(); }
    };
    std::vector<std::unordered_map<Value, std::uint32_t, Hash>> m_seen;
    std::vector<bool> m_sharing;
};

void Query::setCompactRows(bool on)
{
    // stored() and storedRows() choose the storage by this flag, so switching it with rows loaded
    // would make them read the container that is empty.
    if (active())
        throw UsageError("A forma das linhas só muda com a consulta fechada");
    m_compact = on;
}

void Query::fetch()
{
    Connection::Busy busy(m_connection);
    prepare();
    // Rows arrive in locals, so if the statement fails during a refresh the previous rows are
    // still in place.
    std::vector<std::vector<Value>> rows;
    CompactRows compact;
    if (m_compact) {
        Compactor compactor;
        m_statement.fetchInto(transaction(), paramValues(), compactor);
        compact = compactor.take();
    } else {
        m_statement.fetchAll(transaction(), paramValues(), rows);
    }
    const auto& outputs = m_statement.outputs();
    // With the same names and types in the same order, the name index and the cached positions are
    // kept, and Fields objects made earlier remain valid across a refresh.
    bool sameLayout = outputs.size() == m_fields.size()
        && std::equal(outputs.begin(), outputs.end(), m_fields.begin(),
            [](const ColumnInfo& a, const ColumnInfo& b) { return a.name == b.name && a.type == b.type; });
    if (!sameLayout) {
        m_fields = outputs;
        m_fieldIndex.clear();
        for (std::size_t i = 0; i < m_fields.size(); ++i)
            m_fieldIndex.emplace(upperAscii(m_fields[i].name), i);
        // Ends the life of the position lists that Fields objects point to.
        m_positions.clear();
    }
    m_rows = std::move(rows);
    m_compactRows = std::move(compact);
    m_pending.clear();
    m_buffer.clear();
    m_old.clear();
    m_state = State::Browse;
    applyOrder();
    position(0);
}

void Query::open()
{
    if (active())
        return;
    fetch();
}

// Drops waiting inserts without sending them. The columns and their index stay, so names can still
// be looked up and reopening with the same layout reuses them.
void Query::close()
{
    m_state = State::Inactive;
    m_pending.clear();
    m_rows.clear();
    m_compactRows = {};
    m_view.clear();
    m_buffer.clear();
    m_old.clear();
    m_cursor = 0;
    m_eof = m_bof = true;
}

void Query::refresh()
{
    if (!active())
        throw UsageError("A consulta não está aberta");
    fetch();
}

void Query::clearRows()
{
    if (!active())
        throw UsageError("A consulta não está aberta");
    m_rows.clear();
    m_compactRows = {};
    m_pending.clear();
    m_buffer.clear();
    m_old.clear();
    m_state = State::Browse;
    applyOrder();
    position(0);
}

void Query::execSql()
{
    close();
    Connection::Busy busy(m_connection);
    prepare();
    m_statement.execute(transaction(), paramValues());
}

void Query::position(std::size_t n)
{
    if (m_view.empty()) {
        m_cursor = 0;
        m_eof = m_bof = true;
        return;
    }
    // A position past the end lands on the last row: 50 in a set of 10 rows gives 9.
    m_cursor = std::min(n, m_view.size() - 1);
    m_eof = m_bof = false;
}

void Query::requireBrowse(const char* what) const
{
    if (m_state == State::Inactive)
        throw UsageError(std::string("A consulta não está aberta: ") + what);
}

void Query::first()
{
    requireBrowse("first");
    position(0);
}

void Query::last()
{
    requireBrowse("last");
    position(m_view.empty() ? 0 : m_view.size() - 1);
}

void Query::next()
{
    requireBrowse("next");
    // At the end the cursor stays on the last row and only eof changes, so fields still read that
    // row. A loop tests eof() before each row and calls next() after it.
    if (m_view.empty() || m_cursor + 1 >= m_view.size()) {
        m_eof = true;
        return;
    }
    ++m_cursor;
    m_bof = false;
}

void Query::prior()
{
    requireBrowse("prior");
    if (m_view.empty() || m_cursor == 0) {
        m_bof = true;
        return;
    }
    --m_cursor;
    m_eof = false;
}

void Query::setRecNo(std::size_t n)
{
    requireBrowse("recNo");
    position(n);
}

std::optional<std::size_t> Query::findField(std::string_view name) const
{
    // A name without lower-case ASCII letters already matches the form of the keys and is searched
    // as it is; others are converted first.
    const bool upper = std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    const auto it = upper ? m_fieldIndex.find(name) : m_fieldIndex.find(upperAscii(name));
    if (it == m_fieldIndex.end())
        return std::nullopt;
    return it->second;
}

std::size_t Query::fieldIndex(std::string_view name) const
{
    const auto index = findField(name);
    if (!index)
        throw UsageError("Campo '" + std::string(name) + "' não encontrado");
    return *index;
}

const std::vector<std::size_t>& Query::positions(const FieldList& list) const
{
    for (const auto& [id, found] : m_positions)
        if (id == list.id())
            return found;
    std::vector<std::size_t> found;
    found.reserve(list.names().size());
    for (const std::string& name : list.names())
        found.push_back(fieldIndex(name));
    // Reached only when every name was found, so a list that fails is not cached and is looked up
    // again next time.
    m_positions.emplace_back(list.id(), std::move(found));
    return m_positions.back().second;
}

// Reads stored rows only: changes in the edit buffer do not show here until they are posted.
const Value& Query::valueAt(std::size_t row, std::size_t column) const
{
    if (!m_compact)
        return m_rows.at(m_view.at(row)).at(column);
    const std::size_t at = m_view.at(row);
    // CompactRows::at() does not check its indexes, so the column is checked here to fail as the
    // vector's at() does above.
    if (column >= m_compactRows.columns)
        throw std::out_of_range("Query::valueAt: coluna " + std::to_string(column));
    return m_compactRows.at(at, column);
}

const std::vector<Value>& Query::currentValues() const
{
    if (m_state == State::Insert || m_state == State::Edit)
        return m_buffer;
    // A compact row exists only as indexes into the columns' values, so there is no vector to
    // return a reference to.
    requireFullRows("dar a linha atual inteira");
    if (m_view.empty())
        throw UsageError("A consulta não tem registro atual");
    return m_rows[m_view[m_cursor]];
}

const Value& Query::current(std::size_t column) const
{
    if (m_state == State::Insert || m_state == State::Edit)
        return m_buffer[column];
    if (m_state == State::Inactive || m_view.empty())
        return kNull; // no current row: reads as NULL, like an empty row set
    return stored(m_view[m_cursor], column);
}

void Query::requireFullRows(const char* what) const
{
    if (m_compact)
        throw UsageError(
            std::string("A consulta guarda as linhas de forma compacta, só para leitura: não pode ") + what);
}

void Query::append()
{
    requireBrowse("append");
    requireFullRows("incluir");
    m_buffer.assign(m_fields.size(), Value());
    // An insert has no earlier values; NULLs keep m_old as long as the buffer, so it can be read
    // by the same column positions. The cursor does not move, and cancel() returns to the row it
    // was on.
    m_old.assign(m_fields.size(), Value());
    m_state = State::Insert;
}

void Query::edit()
{
    requireBrowse("edit");
    requireFullRows("editar");
    if (m_view.empty())
        throw UsageError("A consulta não tem registro para editar");
    // Both copies are needed: m_old keeps the row as read for the update object, while m_buffer
    // takes the changes.
    m_old = m_rows[m_view[m_cursor]];
    m_buffer = m_old;
    m_state = State::Edit;
}

void Query::cancel()
{
    if (m_state == State::Insert || m_state == State::Edit) {
        m_state = State::Browse;
        m_buffer.clear();
        m_old.clear();
    }
}

void Query::post()
{
    if (m_state != State::Insert && m_state != State::Edit)
        throw UsageError("Não há registro em inclusão ou edição");
    // The hook runs while the row is still in Insert or Edit, so it can change fields; if it
    // throws, the row stays open with its values.
    if (m_beforePost)
        m_beforePost(*this);
    if (!m_update)
        throw UsageError("A consulta não tem comandos de gravação");
    bool inserting = m_state == State::Insert;
    bool queued = inserting && m_cachedUpdates;
    // The server goes first. If it refuses, nothing in memory has changed and the row can be
    // corrected and posted again.
    if (!queued)
        m_update->apply(inserting ? UpdateSql::Kind::Insert : UpdateSql::Kind::Modify, *this);
    // Stored and committed: the row joins the row set.
    if (inserting) {
        m_rows.push_back(std::move(m_buffer));
        // The new row goes to the end of the current order, whatever the sort fields say, and
        // becomes the current one. It takes its sorted place when applyOrder() next runs.
        m_view.push_back(m_rows.size() - 1);
        m_cursor = m_view.size() - 1;
        if (queued)
            m_pending.push_back(m_rows.size() - 1);
    } else {
        m_rows[m_view[m_cursor]] = std::move(m_buffer);
    }
    m_buffer.clear();
    m_old.clear();
    m_state = State::Browse;
    m_eof = m_bof = false;
    // The row is posted; a failure to send it (and the others) comes from here, with the queue kept.
    if (queued && m_pending.size() >= m_packSize)
        applyUpdates();
}

void Query::setCachedUpdates(bool on, std::size_t packSize)
{
    // Turned off with rows waiting, later inserts would reach the server ahead of earlier ones.
    if (!on && !m_pending.empty())
        throw UsageError("Há inclusões ainda não gravadas");
    m_cachedUpdates = on;
    // A pack size of 0 becomes 1, and each new row is then sent by the post() that queued it.
    m_packSize = std::max<std::size_t>(1, packSize);
}

void Query::applyUpdates()
{
    if (m_pending.empty())
        return;
    if (!m_update)
        throw UsageError("A consulta não tem comandos de gravação");
    std::vector<const std::vector<Value>*> rows;
    rows.reserve(m_pending.size());
    // Pointers into m_rows: the row set must not grow or shrink until applyInserts() returns.
    for (std::size_t i : m_pending)
        rows.push_back(&m_rows[i]);
    m_update->applyInserts(*this, rows, m_packSize);
    m_pending.clear();
}

void Query::cancelUpdates()
{
    if (m_pending.empty())
        return;
    // Removing rows shifts the indexes of those after them, so the view is rebuilt below. With
    // five rows and 1 and 3 waiting, rows 0, 2 and 4 become 0, 1 and 2.
    std::vector<bool> drop(m_rows.size(), false);
    for (std::size_t i : m_pending)
        drop[i] = true;
    std::vector<std::vector<Value>> kept;
    kept.reserve(m_rows.size() - m_pending.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (!drop[i])
            kept.push_back(std::move(m_rows[i]));
    m_rows = std::move(kept);
    m_pending.clear();
    // An edit under way is given up, since its row may be among those dropped and the cursor moves
    // to the first row.
    if (m_state == State::Insert || m_state == State::Edit)
        cancel();
    applyOrder();
    position(0);
}

void Query::setIndexFieldNames(std::string names)
{
    m_indexFieldNames = std::move(names);
    // During an insert or edit the order is only noted: moving the cursor then would make post()
    // write an edited row over another. It applies when the rows are next ordered.
    if (active() && m_state == State::Browse) {
        applyOrder();
        position(0);
    }
}

// Sorts the view, never the rows, so the indexes in m_pending stay right and an empty list of
// fields restores the fetch order.
void Query::applyOrder()
{
    m_view.resize(storedRows());
    std::iota(m_view.begin(), m_view.end(), std::size_t {0});
    if (m_indexFieldNames.empty())
        return;
    struct Key
    {
        std::size_t column;
        bool descending;
    };
    std::vector<Key> keys;
    std::size_t start = 0;
    while (start <= m_indexFieldNames.size()) {
        std::size_t end = m_indexFieldNames.find(';', start);
        std::string item = m_indexFieldNames.substr(start, end == std::string::npos ? end : end - start);
        // Going one past the size ends the loop after the last item. "UF;NOME:D" has 9 characters:
        // the first item leaves start at 3, the second at 10.
        start = end == std::string::npos ? m_indexFieldNames.size() + 1 : end + 1;
        if (item.empty())
            continue;
        bool descending = false;
        auto colon = item.find(':');
        if (colon != std::string::npos) {
            std::string option = upperAscii(item.substr(colon + 1));
            // The option means descending if it has a D in either case; anything else after the
            // colon sorts ascending.
            descending = option.find('D') != std::string::npos;
            item.resize(colon);
        }
        auto index = findField(item);
        if (!index)
            throw UsageError("Campo de ordenação '" + item + "' não encontrado");
        keys.push_back({*index, descending});
    }
    // Stable, so rows equal in every key keep the order they were fetched in. Later keys count
    // only when the earlier ones tie.
    std::stable_sort(m_view.begin(), m_view.end(), [&](std::size_t a, std::size_t b) {
        for (const Key& k : keys) {
            int c = compareValues(stored(a, k.column), stored(b, k.column));
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return false;
    });
}

} // namespace db
