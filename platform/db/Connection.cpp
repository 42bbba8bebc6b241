// One attachment to a Firebird database, and what happens when it is lost.
#include "platform/db/Connection.h"

#include "platform/Errors.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <ibase.h>

#include <algorithm>
#include <cctype>

namespace db {

namespace {

    bool equalsIgnoreCase(std::string_view a, std::string_view b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
            return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
        });
    }

    std::string trimmedBlanks(const std::string& s)
    {
        const char* blanks = " \t\r\n";
        std::size_t b = s.find_first_not_of(blanks);
        return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(blanks) - b + 1);
    }

    constexpr int kConnectTimeoutSeconds = 15;

    // isc_dpb_set_bind, from Firebird 4's headers. Firebird 4 and newer then describe what no client before them knows
    // (a NUMERIC sum in 128 bits, a time with its zone, DECFLOAT) in the types of the servers before; Firebird 3
    // ignores the item (2.5 untested). A second line behind the casts in our own statements.
    constexpr unsigned char kDpbSetBind = 93;
    constexpr const char* kLegacyTypes = "int128 to legacy; decfloat to legacy; time zone to legacy";

    std::int64_t steadyNow()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

} // namespace

Connection::Connection() = default;

Connection::~Connection()
{
    try {
        close();
    } catch (...) {
        // The process may be ending with the server gone; nothing useful to do.
    }
}

std::string Connection::param(std::string_view name) const
{
    for (const auto& line : m_params) {
        auto eq = line.find('=');
        if (eq != std::string::npos && equalsIgnoreCase(std::string_view(line).substr(0, eq), name))
            return line.substr(eq + 1);
    }
    return {};
}

std::string Connection::serverAddress() const
{
    std::string server = trimmedBlanks(param("Server"));
    return server.empty() ? std::string("localhost") : server;
}

void Connection::open()
{
    if (m_open)
        return;
    attach();
    m_open = true;
}

void Connection::attach()
{
    std::string openMode = param("OpenMode");
    if (!openMode.empty() && !equalsIgnoreCase(openMode, "Open"))
        throw UsageError("Modo de abertura não suportado: " + openMode);
    std::string dialect = param("SQLDialect");
    m_dialect = dialect.empty() ? 3 : std::stoi(dialect);

    // Always host/port:path. A bare path would make the client library open the file with its embedded engine:
    // no password check, and the server locked out of its own database while we hold it.
    const std::string server = serverAddress();
    std::string port = trimmedBlanks(param("Port"));
    std::string target = server + (port.empty() ? std::string() : "/" + port) + ":" + param("Database");

    // Timed for waitingFor(), but not shown as busy: the caller decides how attaching looks to the operator.
    struct Timed
    {
        Connection& c;
        bool outermost = c.m_busyDepth == 0 && c.m_callSince.load() == 0;
        explicit Timed(Connection& conn)
            : c(conn)
        {
            if (outermost)
                c.m_callSince.store(steadyNow());
        }
        ~Timed()
        {
            if (outermost)
                c.m_callSince.store(0);
        }
    } timed(*this);
    Status status;
    FbRef<Firebird::IXpbBuilder> dpb;
    try {
        dpb.reset(master()->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0));
        dpb->insertString(&status, isc_dpb_user_name, param("User_Name").c_str());
        dpb->insertString(&status, isc_dpb_password, param("Password").c_str());
        std::string charset = param("CharacterSet");
        dpb->insertString(&status, isc_dpb_lc_ctype, charset.empty() ? "ISO8859_1" : charset.c_str());
        dpb->insertInt(&status, isc_dpb_sql_dialect, m_dialect);
        dpb->insertInt(&status, isc_dpb_connect_timeout, kConnectTimeoutSeconds);
        // The path, the user and the password are UTF-8, as the program keeps every text. Unsaid, the client takes
        // them in the system's code page (Windows' ANSI one) and encodes them again: "Farmácia" reaches the server
        // as "FarmÃ¡cia". Firebird 2.5 knows the item; the clients from 3 on send it to every server anyway.
        dpb->insertTag(&status, isc_dpb_utf8_filename);
        dpb->insertString(&status, kDpbSetBind, kLegacyTypes);
        auto* provider = master()->getDispatcher();
        Firebird::IAttachment* att = nullptr;
        try {
            att = provider->attachDatabase(
                &status, target.c_str(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
        } catch (...) {
            provider->release();
            throw;
        }
        provider->release();
        std::lock_guard lock(m_attachmentMutex);
        m_attachment.reset(att);
        m_aborted = false;
        ++m_epoch;
    } catch (const Firebird::FbException& e) {
        throw DbError::from(e); // no SQL and no password in the text: only the server's message
    }
}

void Connection::removeTransaction(Transaction* t)
{
    m_transactions.erase(std::remove(m_transactions.begin(), m_transactions.end(), t), m_transactions.end());
}

void Connection::removeStatement(Statement* s)
{
    m_statements.erase(std::remove(m_statements.begin(), m_statements.end(), s), m_statements.end());
}

void Connection::dropDependents()
{
    for (Statement* s : m_statements)
        s->dropHandles();
    for (Transaction* t : m_transactions)
        t->lost();
}

void Connection::close()
{
    if (!m_open)
        return;
    // A detach is refused while transactions are open: the automatic ones have nothing left to commit,
    // one under manual control loses its unfinished work.
    for (Transaction* t : m_transactions) {
        try {
            if (t->active())
                t->autoCommit() || t->readOnly() ? t->commit() : t->rollback();
        } catch (const std::exception&) {
        }
    }
    m_open = false;
    ++m_epoch; // every statement and transaction of the old attachment is stale now
    bool aborted;
    {
        std::lock_guard lock(m_attachmentMutex);
        aborted = m_aborted;
    }
    if (aborted) {
        connectionLost();
        return;
    }
    for (Statement* s : m_statements)
        s->dropHandles();
    std::lock_guard lock(m_attachmentMutex);
    if (!m_attachment)
        return;
    Status status;
    try {
        m_attachment->detach(&status);
        m_attachment.forget();
    } catch (const Firebird::FbException&) {
        // Open transactions roll back with the detach; a dead attachment is simply dropped.
        m_attachment.reset();
    }
}

Firebird::IAttachment* Connection::attachment()
{
    if (!m_open)
        throw UsageError("A conexão com o banco de dados não está aberta");
    if (!m_attachment) {
        if (!m_reattach)
            throw DbError("A conexão com o banco de dados foi perdida.", {isc_lost_db_connection});
        attach();
    }
    return m_attachment.get();
}

void Connection::connectionLost()
{
    if (m_attachmentIdEpoch == m_epoch && m_attachment) {
        m_lostAttachmentIds.push_back(m_attachmentId);
        if (m_lostAttachmentIds.size() > 16)
            m_lostAttachmentIds.erase(m_lostAttachmentIds.begin());
    }
    ++m_epoch;
    FbRef<Firebird::IAttachment> dead;
    {
        std::lock_guard lock(m_attachmentMutex);
        dead = std::move(m_attachment);
        if (dead && !m_aborted) {
            // Closing our side first: releasing a transaction of a live socket would ask the server to roll it
            // back and wait for an answer that may never come.
            Status status;
            try {
                dead->cancelOperation(&status, fb_cancel_abort);
            } catch (const Firebird::FbException&) {
            }
        }
    }
    dropDependents();
    dead.reset();
}

void Connection::abort()
{
    std::lock_guard lock(m_attachmentMutex);
    if (!m_attachment || m_aborted)
        return;
    m_aborted = true;
    Status status;
    try {
        m_attachment->cancelOperation(&status, fb_cancel_abort);
    } catch (const Firebird::FbException&) {
        // Already broken: the call under way fails by itself.
    }
}

void Connection::ensureAlive()
{
    Busy busy(*this);
    if (m_attachment && !alive())
        connectionLost();
    attachment();
}

std::chrono::milliseconds Connection::waitingFor() const
{
    std::int64_t since = m_callSince.load();
    if (since == 0)
        return std::chrono::milliseconds(0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(steadyNow() - since));
}

std::int64_t Connection::attachmentId()
{
    const unsigned char items[] = {isc_info_attachment_id, isc_info_end};
    unsigned char buffer[32] = {};
    Busy busy(*this);
    // A question that changes nothing: after a lost attachment it is asked once more of a fresh one.
    for (int attempt = 0;; ++attempt) {
        Firebird::IAttachment* att = attachment();
        if (m_attachmentIdEpoch == m_epoch)
            return m_attachmentId;
        Status status;
        try {
            att->getInfo(&status, sizeof items, items, sizeof buffer, buffer);
            break;
        } catch (const Firebird::FbException& e) {
            DbError error = DbError::from(e);
            if (!error.isConnectionLost() && alive())
                throw error;
            const bool wasAborted = aborted();
            connectionLost();
            if (attempt > 0 || wasAborted || !m_reattach)
                throw error;
        }
    }
    // The item, its length in two bytes, the number in that many (least significant first).
    const auto length = static_cast<short>(buffer[1] | buffer[2] << 8);
    if (buffer[0] != isc_info_attachment_id || length <= 0 || length > 8)
        throw DbError("O servidor não informou o número da conexão");
    m_attachmentId = portableInteger(buffer + 3, length);
    m_attachmentIdEpoch = m_epoch;
    return m_attachmentId;
}

void Connection::forgetLostAttachment(std::int64_t id)
{
    m_lostAttachmentIds.erase(
        std::remove(m_lostAttachmentIds.begin(), m_lostAttachmentIds.end(), id), m_lostAttachmentIds.end());
}

void Connection::rememberLostAttachment(std::int64_t id)
{
    if (id != 0 && std::find(m_lostAttachmentIds.begin(), m_lostAttachmentIds.end(), id) == m_lostAttachmentIds.end())
        m_lostAttachmentIds.push_back(id);
}

bool Connection::attached() const
{
    std::lock_guard lock(m_attachmentMutex);
    return m_open && m_attachment && !m_aborted;
}

bool Connection::aborted() const
{
    std::lock_guard lock(m_attachmentMutex);
    return m_aborted;
}

bool Connection::alive()
{
    if (!m_attachment || aborted())
        return false;
    Status status;
    try {
        m_attachment->ping(&status);
        return true;
    } catch (const Firebird::FbException& e) {
        return !DbError::from(e).isConnectionLost();
    }
}

Connection::Busy::Busy(Connection& c)
    : m_c(c)
{
    if (m_c.m_busyDepth++ == 0) {
        m_c.m_callSince.store(steadyNow());
        if (m_c.m_busyHook)
            m_c.m_busyHook(true);
    }
}

Connection::Busy::~Busy()
{
    if (--m_c.m_busyDepth == 0) {
        m_c.m_callSince.store(0);
        if (m_c.m_busyHook)
            m_c.m_busyHook(false);
    }
}

} // namespace db
