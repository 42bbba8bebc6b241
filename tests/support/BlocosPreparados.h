#pragma once
// The insert blocks an attachment holds prepared, as the server has their texts.

#include "tests/support/TestDatabase.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Per EXECUTE BLOCK of inserts prepared on the attachment: how many inserts it holds and how many values it takes (its
// markers), fewest inserts first. From MON$STATEMENTS, through SYSDBA's own attachment.
inline std::vector<std::pair<std::int64_t, std::int64_t>> BlocosPreparados(const TestDatabase& db, std::int64_t anexo)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> blocos;
    for (const auto& r :
        db.rows("SELECT (CHAR_LENGTH(MON$SQL_TEXT) - CHAR_LENGTH(REPLACE(MON$SQL_TEXT, 'INSERT', ''))) / 6, "
                "CHAR_LENGTH(MON$SQL_TEXT) - CHAR_LENGTH(REPLACE(MON$SQL_TEXT, '?', '')) "
                "FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = "
            + std::to_string(anexo)
            + " AND MON$SQL_TEXT STARTING WITH 'EXECUTE BLOCK' AND MON$SQL_TEXT CONTAINING 'INSERT' ORDER BY 1, 2"))
        blocos.emplace_back(r[0].asInteger(), r[1].asInteger());
    return blocos;
}

} // namespace testsupport
