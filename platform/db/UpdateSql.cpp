#include "platform/db/UpdateSql.h"

#include "platform/Errors.h"
#include "platform/db/Query.h"
#include "platform/text/Ascii.h"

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
    std::vector<std::string> columns;
    slot.old.clear();
    for (const std::string& name : slot.statement.paramNames()) {
        std::string prefix = upperAscii(name.substr(0, 4));
        bool prefixed = name.size() > 4 && (prefix == "NEW_" || prefix == "OLD_");
        columns.push_back(prefixed ? name.substr(4) : name);
        slot.old.push_back(prefixed && prefix == "OLD_");
    }
    slot.columns = FieldList(std::move(columns));
}

void UpdateSql::apply(Kind kind, Query& query)
{
    Slot& slot = m_slots[index(kind)];
    if (slot.text.empty())
        throw UsageError("Comando de gravação não definido");
    const std::vector<std::size_t>* at = nullptr;
    try {
        at = &query.positions(slot.columns);
    } catch (const UsageError&) {
        for (const std::string& column : slot.columns.names())
            if (!query.fieldIndex(column))
                throw UsageError("O parâmetro de " + column + " não corresponde a nenhum campo da consulta");
        throw;
    }
    const std::vector<Value>& now = query.currentValues();
    const std::vector<Value>& before = query.oldValues();
    std::vector<const Value*> values;
    values.reserve(at->size());
    for (std::size_t i = 0; i < at->size(); ++i) {
        std::size_t column = (*at)[i];
        values.push_back(slot.old[i] ? (column < before.size() ? &before[column] : nullptr) : &now[column]);
    }
    slot.statement.execute(query.updateTransaction(), values);
}

} // namespace db
