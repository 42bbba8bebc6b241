// A call of a stored procedure with the parameters its declaration names.
#include "platform/db/StoredProc.h"

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/text/Ascii.h"

#include <algorithm>
#include <cctype>

namespace db {

namespace {

    // Turns a procedure name into an EXECUTE PROCEDURE statement and runs it. Preparing asks the
    // catalogue for the input parameters, writes one named marker for each into the text and
    // rebuilds m_params in that same order, so that a parameter's index serves both the statement
    // and the list. The name has to be set first. Values are then set by name, which works only
    // after preparing, because m_params is filled nowhere else. Running the call prepares on
    // demand and passes the values by position.
    bool plainName(std::string_view s)
    {
        // The cast matters: std::isalnum is undefined for a negative char, which a byte of an
        // accented letter can be.
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
        });
    }

    // RDB$FIELDS.RDB$FIELD_TYPE of CHAR and VARCHAR.
    constexpr std::int64_t kCatalogueChar = 14;
    constexpr std::int64_t kCatalogueVarchar = 37;

} // namespace

StoredProc::StoredProc(Connection& connection)
    : m_connection(connection)
    , m_statement(connection)
{
}

void StoredProc::setProcName(std::string name)
{
    // prepare() returns at once while the statement is prepared, so without this the old procedure
    // would go on being called. Clearing the parameters also keeps its values from passing to
    // parameters of the same name in the new one.
    m_statement.unprepare();
    m_params.clear();
    m_name = std::move(name);
}

Transaction& StoredProc::transaction() const
{
    // Looked up at each call, so a change of either transaction counts from the next use on; the
    // procedure's own one wins.
    Transaction* t = m_transaction ? m_transaction : m_connection.defaultUpdateTransaction();
    if (!t)
        throw UsageError("O procedimento não tem transação");
    return *t;
}

std::vector<StoredProc::DeclaredParam> StoredProc::declaredInputs()
{
    Transaction& reading
        = m_connection.defaultReadTransaction() ? *m_connection.defaultReadTransaction() : transaction();
    // Firebird 3 keeps the parameters of packaged procedures in the same table, marked by RDB$PACKAGE_NAME; a
    // Firebird 2.5 server has neither packages nor that column, so the filter goes in only where it exists.
    Query packages(m_connection);
    packages.setTransaction(&reading);
    packages.setSql("SELECT COUNT(*) AS N FROM RDB$RELATION_FIELDS\n"
                    "WHERE RDB$RELATION_NAME = 'RDB$PROCEDURE_PARAMETERS' AND RDB$FIELD_NAME = 'RDB$PACKAGE_NAME'");
    packages.open();
    const bool hasPackages = packages.fieldByName("N").asInteger() > 0;

    Query declaration(m_connection);
    declaration.setTransaction(&reading);
    // The character length comes first because the field length counts bytes: a VARCHAR(40) in
    // UTF8 has 40 and 160, and 40 is the size wanted.
    declaration.setSql(std::string("SELECT TRIM(P.RDB$PARAMETER_NAME) AS NOME, F.RDB$FIELD_TYPE AS TIPO,\n"
                                   "       COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) AS TAMANHO\n"
                                   "FROM RDB$PROCEDURE_PARAMETERS P\n"
                                   "LEFT JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE\n"
                                   "WHERE P.RDB$PROCEDURE_NAME = :NOME AND P.RDB$PARAMETER_TYPE = 0\n")
        + (hasPackages ? "AND P.RDB$PACKAGE_NAME IS NULL\n" : "") + "ORDER BY P.RDB$PARAMETER_NUMBER");
    // Unquoted identifiers are stored in upper case, so the name is matched in that form.
    declaration.paramByName("NOME").setString(upperAscii(m_name));
    declaration.open();
    std::vector<DeclaredParam> inputs;
    for (declaration.first(); !declaration.eof(); declaration.next()) {
        const std::int64_t type = declaration.fieldByName("TIPO").asInteger();
        const bool text = type == kCatalogueChar || type == kCatalogueVarchar;
        inputs.push_back({declaration.fieldByName("NOME").asString(),
            text ? static_cast<unsigned>(declaration.fieldByName("TAMANHO").asInteger()) : 0u});
    }
    return inputs;
}

void StoredProc::prepare()
{
    if (m_statement.prepared())
        return;
    // The name becomes part of the statement text: only a plain identifier is accepted.
    std::string name = upperAscii(m_name);
    // An empty name ends here too, as does a dotted one such as PKG.PROC.
    if (!plainName(name))
        throw UsageError("Nome de procedimento inválido: " + m_name);

    std::vector<std::string> names;
    for (auto& declared : declaredInputs())
        names.push_back(std::move(declared.name));

    // With inputs A and B, procedure GRAVA gives "EXECUTE PROCEDURE GRAVA (:A, :B)"; with no
    // inputs the parentheses are left out.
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

    // Built aside and moved in last, so a failure on the way leaves the old parameters and their
    // values in place. The move invalidates references obtained earlier from paramByName().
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
    // Both sides are folded to upper case, so the caller's spelling may differ in case from the
    // declared one.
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
    // Must come before the pointers are collected: preparing may replace m_params, and the
    // pointers lead into its elements.
    prepare();
    std::vector<const Value*> values;
    values.reserve(m_params.size());
    for (const auto& p : m_params)
        values.push_back(&p.value());
    std::vector<Value> outputs; // the procedure's outputs, if any, are not used
    m_statement.execute(transaction(), values, &outputs);
}

} // namespace db
