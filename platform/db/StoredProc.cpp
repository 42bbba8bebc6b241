#include "platform/db/StoredProc.h"

#include "platform/Errors.h"
#include "platform/text/Ascii.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <cctype>

namespace db {

namespace {

bool plainName(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
    });
}

} // namespace

StoredProc::StoredProc(Connection& connection)
    : m_connection(connection)
    , m_statement(connection)
{
}

void StoredProc::setProcName(std::string name)
{
    m_statement.unprepare();
    m_params.clear();
    m_name = std::move(name);
}

Transaction& StoredProc::transaction() const
{
    Transaction* t = m_transaction ? m_transaction : m_connection.defaultUpdateTransaction();
    if (!t)
        throw UsageError("O procedimento não tem transação");
    return *t;
}

void StoredProc::prepare()
{
    if (m_statement.prepared())
        return;
    // The name becomes part of the statement text: only a plain identifier is accepted.
    std::string name = upperAscii(m_name);
    if (!plainName(name))
        throw UsageError("Nome de procedimento inválido: " + m_name);

    Query declaration(m_connection);
    declaration.setTransaction(&transaction());
    declaration.setSql("SELECT TRIM(RDB$PARAMETER_NAME) AS NOME FROM RDB$PROCEDURE_PARAMETERS\n"
                       "WHERE RDB$PROCEDURE_NAME = :NOME AND RDB$PARAMETER_TYPE = 0\n"
                       "ORDER BY RDB$PARAMETER_NUMBER");
    declaration.paramByName("NOME").setString(name);
    declaration.open();
    std::vector<std::string> names;
    for (declaration.first(); !declaration.eof(); declaration.next())
        names.push_back(declaration.fieldByName("NOME").asString());

    std::string sql = "EXECUTE PROCEDURE " + name;
    if (!names.empty()) {
        sql += " (";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!plainName(names[i]))
                throw UsageError("Parâmetro de procedimento com nome inesperado: " + names[i]);
            sql += (i ? ", :" : ":") + names[i];
        }
        sql += ")";
    }
    m_statement.setSql(sql);
    m_statement.prepare(transaction());

    std::vector<Param> params;
    for (std::size_t i = 0; i < names.size(); ++i) {
        Param p(names[i]);
        for (const auto& old : m_params)
            if (old.name() == names[i])
                p.setValue(old.value()); // prepared again after a lost connection: the values stay
        const ColumnInfo* info = m_statement.inputFor(i);
        p.setDeclared(info ? std::optional<ColumnInfo>(*info) : std::nullopt);
        params.push_back(std::move(p));
    }
    m_params = std::move(params);
}

Param& StoredProc::paramByName(std::string_view name)
{
    std::string key = upperAscii(name);
    for (auto& p : m_params)
        if (upperAscii(p.name()) == key)
            return p;
    throw UsageError("O procedimento " + m_name + " não tem o parâmetro '" + std::string(name) + "'");
}

void StoredProc::clearParams()
{
    for (auto& p : m_params)
        p.clear();
}

void StoredProc::execProc()
{
    prepare();
    std::vector<const Value*> values;
    values.reserve(m_params.size());
    for (const auto& p : m_params)
        values.push_back(&p.value());
    std::vector<Value> outputs; // the procedure's outputs, if any, are not used
    m_statement.execute(transaction(), values, &outputs);
}

} // namespace db
