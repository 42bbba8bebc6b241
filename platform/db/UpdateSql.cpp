#include "platform/db/UpdateSql.h"

#include "platform/Errors.h"
#include "platform/db/Query.h"

namespace db {

UpdateSql::UpdateSql(Connection& connection)
    : m_slots {Slot(connection), Slot(connection), Slot(connection), Slot(connection)}
{
}

void UpdateSql::setSql(Kind kind, std::string sql)
{
    Slot& slot = m_slots[index(kind)];
    slot.text = std::move(sql);
    slot.statement.setSql(slot.text);
    slot.query = nullptr;
}

void UpdateSql::apply(Kind kind, Query& query)
{
    Slot& slot = m_slots[index(kind)];
    if (slot.text.empty())
        throw UsageError("Comando de gravação não definido");
    // Map each parameter to its column once per layout of the query's rows.
    if (slot.query != &query || slot.layout != query.layoutVersion()) {
        slot.sources.clear();
        for (const std::string& name : slot.statement.paramNames()) {
            std::string column = name;
            bool old = false;
            if (column.size() > 4 && (column.compare(0, 4, "NEW_") == 0 || column.compare(0, 4, "new_") == 0)) {
                column = column.substr(4);
            } else if (column.size() > 4 && (column.compare(0, 4, "OLD_") == 0 || column.compare(0, 4, "old_") == 0)) {
                column = column.substr(4);
                old = true;
            }
            auto at = query.fieldIndex(column);
            if (!at)
                throw UsageError("O parâmetro " + name + " não corresponde a nenhum campo da consulta");
            slot.sources.push_back({old, *at});
        }
        slot.query = &query;
        slot.layout = query.layoutVersion();
    }
    const std::vector<Value>& now = query.currentValues();
    const std::vector<Value>& before = query.oldValues();
    std::vector<const Value*> values;
    values.reserve(slot.sources.size());
    for (const Source& s : slot.sources)
        values.push_back(s.old ? (s.column < before.size() ? &before[s.column] : nullptr) : &now[s.column]);
    slot.statement.execute(query.updateTransaction(), values);
}

} // namespace db
