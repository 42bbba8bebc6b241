#pragma once
// The declared type of a column or parameter, as SQL.

#include "platform/db/Statement.h"

#include <map>
#include <string>
#include <utility>

namespace db {

class Connection;
class Transaction;

// Types as a statement's own text declares them, so that an EXECUTE BLOCK's variables convert values exactly as the
// column's or parameter's own would. Text types carry their character set, looked up once per set.
class DeclaredTypes
{
public:
    explicit DeclaredTypes(Connection& connection);

    // UsageError for a type the data layer does not support.
    std::string text(const ColumnInfo& column, Transaction& transaction);

private:
    Connection& m_connection;
    std::map<unsigned, std::pair<std::string, unsigned>> m_charSets; // id → name, bytes per character
};

} // namespace db
