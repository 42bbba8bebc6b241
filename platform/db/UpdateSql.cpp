// The explicit statements that store a query's posted rows.
#include "platform/db/UpdateSql.h"

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <ibase.h>

#include "platform/text/Ascii.h"
#include <algorithm>

namespace db {

namespace {

    // What the server stores as NULL: an empty text is sent as NULL.
    bool storedAsNull(const Value& v)
    {
        return v.isNull() || (v.kind() == Value::Kind::Text && v.asString().empty());
    }

} // namespace

UpdateSql::UpdateSql(Connection& connection)
    : m_connection(connection)
    , m_slots {Slot(connection), Slot(connection), Slot(connection), Slot(connection)}
    , m_types(connection)
{
}

void UpdateSql::setSql(Kind kind, std::string sql)
{
    Slot& slot = m_slots[index(kind)];
    slot.text = std::move(sql);
    slot.statement.setSql(slot.text);
    std::vector<std::string> columns;
    slot.old.clear();
    for (const std::string& name : slot.statement.paramNames()) {
        std::string prefix = upperAscii(name.substr(0, 4));
        bool prefixed = name.size() > 4 && (prefix == "NEW_" || prefix == "OLD_");
        columns.push_back(prefixed ? name.substr(4) : name);
        slot.old.push_back(prefixed && prefix == "OLD_");
    }
    slot.columns = FieldList(std::move(columns));
    if (kind == Kind::Insert) {
        m_insertBlocks.clear();
        m_onceKnown = false;
    }
}

void UpdateSql::setOncePerBlock(std::vector<std::string> columns)
{
    for (std::string& c : columns)
        c = upperAscii(c);
    m_onceColumns = std::move(columns);
    m_insertBlocks.clear();
    m_onceKnown = false;
}

const std::vector<bool>& UpdateSql::oncePerBlock()
{
    const Slot& slot = m_slots[index(Kind::Insert)];
    const std::vector<std::string>& names = slot.columns.names();
    if (m_onceKnown)
        return m_once;
    std::vector<bool> once(names.size(), false);
    for (const std::string& column : m_onceColumns) {
        bool found = false;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (!slot.old[i] && upperAscii(names[i]) == column)
                once[i] = found = true;
        if (!found)
            throw UsageError("A coluna " + column + " não recebe valor no comando de inclusão");
    }
    m_once = std::move(once);
    m_onceKnown = true;
    return m_once;
}

// Checked over every row before any is sent: a pack that went before a wrong row would be in the transaction.
void UpdateSql::requireSameOnceValues(
    const std::vector<const std::vector<Value>*>& rows, const std::vector<std::size_t>& at) const
{
    auto same = [](const Value& a, const Value& b) { return a == b || (storedAsNull(a) && storedAsNull(b)); };
    for (std::size_t i = 0; i < m_once.size(); ++i) {
        if (!m_once[i])
            continue;
        const Value& first = (*rows.front())[at[i]];
        for (const std::vector<Value>* row : rows)
            if (!same((*row)[at[i]], first))
                throw UsageError("A coluna " + m_slots[index(Kind::Insert)].columns.names()[i]
                    + " tem valores diferentes nas linhas gravadas, e o comando de inclusão a leva uma vez por bloco");
    }
}

const std::vector<std::size_t>& UpdateSql::columnsIn(Slot& slot, Query& query)
{
    if (slot.text.empty())
        throw UsageError("Comando de gravação não definido");
    try {
        return query.positions(slot.columns);
    } catch (const UsageError&) {
        for (const std::string& column : slot.columns.names())
            if (!query.findField(column))
                throw UsageError("O parâmetro de " + column + " não corresponde a nenhum campo da consulta");
        throw;
    }
}

void UpdateSql::apply(Kind kind, Query& query)
{
    Slot& slot = m_slots[index(kind)];
    const std::vector<std::size_t>& at = columnsIn(slot, query);
    const std::vector<Value>& now = query.currentValues();
    const std::vector<Value>& before = query.oldValues();
    std::vector<const Value*> values;
    values.reserve(at.size());
    for (std::size_t i = 0; i < at.size(); ++i) {
        std::size_t column = at[i];
        // Old values may be missing or shorter than the row; a null pointer then stands in. The
        // other pointers refer to the query's own rows, which must not change until the statement
        // has run.
        values.push_back(slot.old[i] ? (column < before.size() ? &before[column] : nullptr) : &now[column]);
    }
    slot.statement.execute(query.updateTransaction(), values);
}

void UpdateSql::applyInserts(Query& query, const std::vector<const std::vector<Value>*>& rows, std::size_t pack)
{
    if (rows.empty())
        return;
    if (pack == 0)
        throw UsageError("Pacote de gravação vazio");
    Slot& slot = m_slots[index(Kind::Insert)];
    const std::vector<std::size_t>& at = columnsIn(slot, query);
    Transaction& transaction = query.updateTransaction();
    Connection::Busy busy(m_connection);
    slot.statement.prepare(transaction); // the block's parameters take the insert's types
    const std::size_t limit = statementTextLimit(transaction);
    const std::vector<bool>& once = oncePerBlock();
    requireSameOnceValues(rows, at);
    std::vector<const Value*> values;
    std::size_t first = 0;
    while (first < rows.size()) {
        std::size_t count = std::min({pack, m_rowsPerBlock, rows.size() - first});
        std::vector<bool> nulls;
        Statement* block = nullptr;
        while (!block) {
            nulls.assign(at.size(), true);
            for (std::size_t i = 0; i < at.size(); ++i) {
                if (!slot.old[i])
                    for (std::size_t r = first; r < first + count && nulls[i]; ++r)
                        nulls[i] = storedAsNull((*rows[r])[at[i]]);
            }
            // A block the server cannot take (its text too long for it, or any other limit of its own) is
            // made smaller, for good: preparing changes nothing, so it is simply tried again.
            try {
                block = insertBlock(count, nulls, transaction, limit);
            } catch (const DbError& e) {
                if (e.isConnectionLost() || count == 1)
                    throw;
            }
            if (!block) {
                if (count == 1)
                    throw UsageError("O comando de inclusão não cabe no limite de texto do servidor");
                // A text too long: as many rows as the limit holds at the length of the one refused; any other
                // refusal: half as many.
                count = m_rowsThatFit > 0 && m_rowsThatFit < count ? m_rowsThatFit : count / 2;
                m_rowsThatFit = 0;
                m_rowsPerBlock = count;
            }
        }
        const std::vector<bool>& written = m_insertBlocks.count({count, nulls}) ? nulls : m_everyParameter;
        values.clear();
        // The block's variables in the order declared: those of the whole block, then each row's.
        for (std::size_t i = 0; i < at.size(); ++i)
            if (once[i] && !written[i])
                values.push_back(&(*rows[first])[at[i]]);
        for (std::size_t r = first; r < first + count; ++r)
            for (std::size_t i = 0; i < at.size(); ++i)
                if (!written[i] && !once[i])
                    values.push_back(slot.old[i] ? nullptr : &(*rows[r])[at[i]]); // a new row has no old values
        block->execute(transaction, values);
        first += count;
    }
}

// Statement texts are limited to 64 KB before Firebird 3 (10 MB since): asked of the server once.
std::size_t UpdateSql::statementTextLimit(Transaction& transaction)
{
    if (m_textLimit == 0) {
        Query version(m_connection);
        version.setTransaction(&transaction);
        version.setSql("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') AS VERSAO FROM RDB$DATABASE");
        version.open();
        const std::string text = version.field(0).asString(); // "3.0.11"; none before 2.1
        // "3.0.11" gives 10 MB; a text starting with "2", or none, gives 65535 bytes.
        const bool fromThree = !text.empty() && text[0] >= '3' && text[0] <= '9';
        m_textLimit = fromThree ? std::size_t {10} * 1024 * 1024 : std::size_t {65535};
    }
    return m_textLimit;
}

Statement* UpdateSql::insertBlock(
    std::size_t rows, const std::vector<bool>& nulls, Transaction& transaction, std::size_t textLimit)
{
    // A handful of NULL patterns per size: beyond that, the statement that takes every parameter.
    constexpr std::size_t kPatternsPerSize = 4;
    const Statement& insert = m_slots[index(Kind::Insert)].statement;
    const std::size_t names = insert.paramNames().size();
    m_everyParameter.assign(names, false);
    std::size_t patterns = 0;
    for (const auto& [key, statement] : m_insertBlocks)
        patterns += key.first == rows;
    const bool known = m_insertBlocks.count({rows, nulls}) > 0;
    const std::vector<bool>& pattern = known || patterns < kPatternsPerSize ? nulls : m_everyParameter;
    auto& block = m_insertBlocks[{rows, pattern}];
    if (block && block->prepared())
        return block.get();
    const std::string& text = insert.positionalText();
    const std::vector<std::size_t>& offsets = insert.markerOffsets();
    const std::vector<std::size_t>& nameAt = insert.positions();

    std::vector<std::string> types(names);
    for (std::size_t n = 0; n < names; ++n) {
        const ColumnInfo* column = insert.inputFor(n);
        if (!column)
            throw UsageError("Parâmetro sem tipo no comando de inclusão: " + insert.paramNames()[n]);
        if (!pattern[n])
            types[n] = m_types.text(*column, transaction);
    }
    // The block's variables are named after the row and the parameter; inside it they take a colon, which the
    // server reads, so the text goes as it stands.
    // Appended in place, with no temporary string per piece (GCC 12 takes a literal put before a temporary for an
    // overlapping copy).
    auto addVariable = [](std::string& to, std::size_t r, std::size_t n) {
        to += 'R';
        to += std::to_string(r);
        to += '_';
        to += std::to_string(n);
    };
    auto addOnce = [](std::string& to, std::size_t n) {
        to += "C_";
        to += std::to_string(n);
    };
    std::string declarations;
    std::string body;
    for (std::size_t n = 0; n < names; ++n) {
        if (pattern[n] || !m_once[n])
            continue;
        if (!declarations.empty())
            declarations += ",\n";
        addOnce(declarations, n);
        declarations += ' ';
        declarations += types[n];
        declarations += " = ?";
    }
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t n = 0; n < names; ++n) {
            if (pattern[n] || m_once[n])
                continue;
            if (!declarations.empty())
                declarations += ",\n";
            addVariable(declarations, r, n);
            declarations += ' ';
            declarations += types[n];
            declarations += " = ?";
        }
        std::size_t from = 0;
        for (std::size_t p = 0; p < offsets.size(); ++p) {
            body.append(text, from, offsets[p] - from);
            if (pattern[nameAt[p]]) {
                body += "NULL";
            } else if (m_once[nameAt[p]]) {
                body += ':';
                addOnce(body, nameAt[p]);
            } else {
                body += ':';
                addVariable(body, r, nameAt[p]);
            }
            from = offsets[p] + 1;
        }
        body.append(text, from, std::string::npos);
        body += ";\n";
    }
    std::string sql = "EXECUTE BLOCK (\n" + declarations + ")\nAS\nBEGIN\n" + body + "END";
    if (sql.size() > textLimit) {
        m_insertBlocks.erase({rows, pattern});
        m_rowsThatFit = std::max<std::size_t>(1, rows * textLimit / sql.size());
        return nullptr;
    }
    if (!block)
        block = std::make_unique<Statement>(m_connection);
    block->setPositionalSql(std::move(sql));
    try {
        block->prepare(transaction);
    } catch (...) {
        m_insertBlocks.erase({rows, pattern});
        throw;
    }
    return block.get();
}

} // namespace db
