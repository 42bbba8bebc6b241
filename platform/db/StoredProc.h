#pragma once
// A call of a stored procedure with the parameters its declaration names.

#include "platform/db/Param.h"
#include "platform/db/Statement.h"

#include <string>
#include <string_view>
#include <vector>

namespace db {

class Connection;
class Transaction;

// A call of a stored procedure. Preparing reads the procedure's input parameters (names, types, sizes) from its
// declaration; values are set by name and the call runs in the procedure's own transaction.
class StoredProc
{
public:
    explicit StoredProc(Connection& connection);

    void setProcName(std::string name);
    const std::string& procName() const { return m_name; }
    void setTransaction(Transaction* t) { m_transaction = t; }
    Transaction* ownTransaction() const { return m_transaction; } // nullptr: the connection's default
    Transaction& transaction() const;

    // An input parameter as the catalogue declares it; textLength is the size in characters of a CHAR or
    // VARCHAR, 0 for any other type.
    struct DeclaredParam
    {
        std::string name;
        unsigned textLength = 0;
    };
    // The procedure's input parameters in their order, read from the catalogue in the connection's default read
    // transaction (the procedure's own when there is none). A procedure of the same name inside a package
    // (Firebird 3) is another procedure: none of its parameters is among them.
    std::vector<DeclaredParam> declaredInputs();

    void prepare();
    bool prepared() const { return m_statement.prepared(); }
    void unprepare() { m_statement.unprepare(); }

    std::vector<Param>& params() { return m_params; }
    Param& paramByName(std::string_view name); // UsageError for a name the procedure does not declare
    void clearParams(); // every value back to NULL

    void execProc();

private:
    Connection& m_connection;
    Transaction* m_transaction = nullptr;
    std::string m_name;
    std::vector<Param> m_params;
    Statement m_statement;
};

} // namespace db
