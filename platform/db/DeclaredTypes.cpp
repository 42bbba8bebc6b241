/*
 * Turns the type code, scale, length and character set that describe a column or parameter into an
 * SQL type name. Most types follow from the description alone. Text types also need the name and
 * character width of their set, read from the system tables in the caller's transaction and then
 * kept by id for the life of the object.
 */
#include "platform/db/DeclaredTypes.h"

#include "platform/Errors.h"
#include "platform/db/Query.h"

#include <ibase.h>

#include <algorithm>
#include <cstdint>

namespace db {

DeclaredTypes::DeclaredTypes(Connection& connection)
    : m_connection(connection)
{
}

// The declared type of a parameter, as SQL: the block's variables convert the values exactly as the insert's
// own parameters would.
std::string DeclaredTypes::text(const ColumnInfo& c, Transaction& transaction)
{
    // The scale is a negative power of ten: SQL_LONG with scale -2 becomes NUMERIC(9,2). The
    // digits are the most each integer size holds in full.
    auto scaled = [&](const char* integer, int digits) {
        return c.scale == 0 ? std::string(integer)
                            : "NUMERIC(" + std::to_string(digits) + "," + std::to_string(-c.scale) + ")";
    };
    switch (c.type) {
    case SQL_SHORT:
        return scaled("SMALLINT", 4);
    case SQL_LONG:
        return scaled("INTEGER", 9);
    case SQL_INT64:
        return scaled("BIGINT", 18);
    case SQL_FLOAT:
        return "FLOAT";
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return "DOUBLE PRECISION";
    case SQL_TYPE_DATE:
        return "DATE";
    case SQL_TYPE_TIME:
        return "TIME";
    case SQL_TIMESTAMP:
        return "TIMESTAMP";
    case SQL_BOOLEAN:
        return "BOOLEAN";
    case SQL_TEXT:
    case SQL_VARYING: {
        // The low byte is the character set id; the bits above it carry the collation and would
        // match no row.
        const unsigned id = c.charSet & 0xFFu;
        auto known = m_charSets.find(id);
        if (known == m_charSets.end()) {
            Query lookup(m_connection);
            lookup.setTransaction(&transaction);
            lookup.setSql("SELECT TRIM(RDB$CHARACTER_SET_NAME) AS NOME, RDB$BYTES_PER_CHARACTER AS BYTES "
                          "FROM RDB$CHARACTER_SETS WHERE RDB$CHARACTER_SET_ID = :ID");
            lookup.paramByName("ID").setInteger(id);
            lookup.open();
            if (lookup.isEmpty())
                throw UsageError("Conjunto de caracteres desconhecido: " + std::to_string(id));
            // At least 1, since the length is divided by it below.
            const auto bytes = static_cast<unsigned>(std::max<std::int64_t>(1, lookup.field(1).asInteger()));
            known = m_charSets.emplace(id, std::make_pair(lookup.field(0).asString(), bytes)).first;
        }
        // The length is in bytes, the declaration in characters: 40 bytes at 4 per character give
        // 10. A zero length still declares 1.
        const unsigned characters = c.length / known->second.second;
        return std::string(c.type == SQL_TEXT ? "CHAR(" : "VARCHAR(") + std::to_string(std::max(1u, characters))
            + ") CHARACTER SET " + known->second.first;
    }
    case SQL_BLOB:
        return "BLOB SUB_TYPE " + std::to_string(c.subType);
    default:
        throw UsageError("Tipo de parâmetro não suportado pela camada de dados");
    }
}

} // namespace db
