#pragma once
// A failure the Firebird server or client reports, as one exception.

#include <stdexcept>
#include <string>
#include <vector>

namespace Firebird {
class FbException;
class IStatus;
}

namespace db {

// A failure reported by the Firebird server or client library. what() is the server's own text, unchanged.
class DbError : public std::runtime_error
{
public:
    DbError(std::string message, std::vector<long> codes = {}, std::string sql = {});

    static DbError from(const Firebird::FbException& e, const std::string& sql = {});
    static DbError from(const Firebird::IStatus* status, const std::string& sql = {});

    const std::vector<long>& codes() const { return m_codes; }
    bool hasCode(long code) const;
    // The attachment is gone (network failure, server or connection shut down).
    bool isConnectionLost() const;
    const std::string& sql() const { return m_sql; }

private:
    std::vector<long> m_codes;
    std::string m_sql;
};

} // namespace db
