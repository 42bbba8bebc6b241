// A failure the Firebird server or client reports, as one exception.
#include "platform/db/DbError.h"

#include "platform/db/Fb.h"
#include "platform/text/Latin1.h"

#include <ibase.h>

#include <algorithm>

namespace db {

DbError::DbError(std::string message, std::vector<long> codes, std::string sql)
    : std::runtime_error(std::move(message))
    , m_codes(std::move(codes))
    , m_sql(std::move(sql))
{
}

DbError DbError::from(const Firebird::FbException& e, const std::string& sql)
{
    return from(e.getStatus(), sql);
}

DbError DbError::from(const Firebird::IStatus* status, const std::string& sql)
{
    // One byte of the buffer is held back from formatStatus, and the returned length is clamped to
    // the same 4095, so the string never reads past what the buffer can hold.
    char buffer[4096];
    auto* util = master()->getUtilInterface();
    unsigned length = util->formatStatus(buffer, sizeof buffer - 1, const_cast<Firebird::IStatus*>(status));
    std::string text(buffer, std::min<std::size_t>(length, sizeof buffer - 1));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();

    std::vector<long> codes;
    const intptr_t* vector = const_cast<Firebird::IStatus*>(status)->getErrors();
    // The status vector is a run of kind and value pairs ended by isc_arg_end. Only
    // isc_arg_cstring takes three slots, so its extra one must be skipped or every later pair
    // would be read shifted. A vector of gds, A, string, pointer, gds, B, end gives the codes A
    // and B, in that order.
    for (const intptr_t* p = vector; p && *p != isc_arg_end;) {
        intptr_t kind = *p++;
        intptr_t value = *p++;
        if (kind == isc_arg_gds)
            codes.push_back(static_cast<long>(value));
        else if (kind == isc_arg_cstring)
            ++p; // length, then pointer
    }
    // The server speaks the connection's character set; the program speaks UTF-8.
    return DbError(latin1ToUtf8(text), std::move(codes), sql);
}

bool DbError::hasCode(long code) const
{
    return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end();
}

// One listed code anywhere in the vector is enough. Connection::alive() counts a failed ping as a
// lost attachment only when this returns true, so the list also decides when an attachment is
// dropped.
bool DbError::isConnectionLost() const
{
    static constexpr long kLost[] = {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
        isc_att_shutdown, isc_shutdown, isc_conn_lost};
    return std::any_of(std::begin(kLost), std::end(kLost), [&](long c) { return hasCode(c); });
}

} // namespace db
