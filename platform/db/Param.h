#pragma once
// A named parameter of a statement or procedure.

#include "platform/db/Statement.h"
#include "platform/db/Value.h"

#include <optional>
#include <string>

namespace db {

// A named statement or procedure parameter: its value, and once prepared, what the server declared for it.
class Param
{
public:
    explicit Param(std::string name)
        : m_name(std::move(name))
    {
    }

    const std::string& name() const { return m_name; }

    const Value& value() const { return m_value; }
    void setValue(Value v) { m_value = std::move(v); }
    void setInteger(std::int64_t v) { m_value = Value::integer(v); }
    void setString(std::string v) { m_value = Value::text(std::move(v)); }
    void setCurrency(Currency v) { m_value = Value::amount(v); }
    void setDate(Date v) { m_value = Value::date(v); }
    void clear() { m_value = Value(); }

    bool isNull() const { return m_value.isNull(); }
    std::int64_t asInteger() const { return m_value.asInteger(); }
    std::string asString() const { return m_value.asString(); }
    Currency asCurrency() const { return m_value.asCurrency(); }

    // Known after the statement or procedure has been prepared.
    const std::optional<ColumnInfo>& declared() const { return m_declared; }
    void setDeclared(std::optional<ColumnInfo> info) { m_declared = std::move(info); }
    // Plain 8-bit text (CHAR or VARCHAR under a single-byte character set) and its size in characters.
    bool isPlainText() const;
    bool isInteger() const; // SMALLINT, INTEGER or BIGINT
    unsigned size() const { return m_declared ? m_declared->length : 0; }

private:
    std::string m_name;
    Value m_value;
    std::optional<ColumnInfo> m_declared;
};

} // namespace db
