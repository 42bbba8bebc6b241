#pragma once
// One attachment to a Firebird database, and what happens when it is lost.

#include "platform/db/Fb.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace db {

class Statement;
class Transaction;

// One attachment to one Firebird database over TCP, configured by name=value parameter lines:
// Database, User_Name, Password, Server, Port, CharacterSet, SQLDialect, OpenMode (only "Open": a missing
// database is an error, never created). The attachment always goes through a server: an empty or blank Server
// means "localhost", never the client library's embedded engine. Other lines (DriverID, Pooled, Protocol,
// ExtendedMetaData) are kept as given; this layer has one driver, no pool and one protocol.
//
// A lost attachment is re-established on its next use; statements and transactions notice it by the epoch.
//
// One thread at a time works through a connection. Another thread may only ask how long the current server call
// has been waiting (waitingFor) and give the connection up for lost (abort).
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::vector<std::string>& params() { return m_params; }
    const std::vector<std::string>& params() const { return m_params; }
    std::string param(std::string_view name) const; // value of the first line with that name, case-insensitive
    // The server it attaches to: the Server line without blanks, "localhost" when that is empty.
    std::string serverAddress() const;

    // The layer never prompts; the switch is kept so the window can state its intent.
    void setLoginPrompt(bool on) { m_loginPrompt = on; }
    bool loginPrompt() const { return m_loginPrompt; }

    void open();
    void close();
    bool connected() const { return m_open; }
    // Open and holding an attachment now: false after a loss, until the next use attaches again.
    bool attached() const;

    void setDefaultReadTransaction(Transaction* t) { m_defaultRead = t; }
    void setDefaultUpdateTransaction(Transaction* t) { m_defaultUpdate = t; }
    Transaction* defaultReadTransaction() const { return m_defaultRead; }
    Transaction* defaultUpdateTransaction() const { return m_defaultUpdate; }

    // Called with true when a statement starts and false when the outermost one ends (the busy cursor).
    void setBusyHook(std::function<void(bool)> hook) { m_busyHook = std::move(hook); }
    const std::function<void(bool)>& busyHook() const { return m_busyHook; }

    // How long the server call under way has been waiting for its answer; zero when none is. Any thread.
    std::chrono::milliseconds waitingFor() const;
    // Gives the attachment up from another thread: its socket is closed on our side, so a call waiting on a server
    // that stopped answering fails at once as a lost connection, and the next use attaches afresh. Any thread.
    void abort();
    // abort() was called and no attachment has been made since: what fails now must not be retried.
    bool aborted() const;
    // While off, a lost attachment is not replaced: every use fails as a lost connection, and nothing is tried
    // again on a fresh attachment, until it is turned back on. Work that must stay on one attachment (a run and
    // its mark) turns it off. On by default.
    void setReattach(bool on) { m_reattach = on; }
    bool reattach() const { return m_reattach; }

    // Before work that must stay on one attachment: asks the server whether the attachment lives (one round trip)
    // and attaches afresh if it does not, or if there is none.
    void ensureAlive();
    // The server's number for the attachment now (attaching when there is none); one round trip the first time.
    std::int64_t attachmentId();
    // Numbers of attachments this connection gave up for lost after asking their number: the server may not have
    // noticed yet (a network that went silent), and keep them, with whatever they hold, for a long while.
    const std::vector<std::int64_t>& lostAttachmentIds() const { return m_lostAttachmentIds; }
    void forgetLostAttachment(std::int64_t id);
    // One given up for lost by an earlier run of the program, as its record says.
    void rememberLostAttachment(std::int64_t id);

    // --- for the layer's own objects ---
    Firebird::IAttachment* attachment(); // re-attaches when the attachment was lost; throws when closed
    unsigned epoch() const { return m_epoch; }
    // Forgets the dead attachment: the client-side objects of its statements and transactions are released
    // first and the attachment last, after its socket is closed, so that no release waits on the network.
    void connectionLost();
    // After a failure: asks the server whether the attachment still lives (one round trip).
    bool alive();
    int dialect() const { return m_dialect; }
    void addTransaction(Transaction* t) { m_transactions.push_back(t); }
    void removeTransaction(Transaction* t);
    void addStatement(Statement* s) { m_statements.push_back(s); }
    void removeStatement(Statement* s);

    class Busy
    {
    public:
        explicit Busy(Connection& c);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        Connection& m_c;
    };

private:
    void attach();
    void dropDependents();

    std::vector<std::string> m_params;
    bool m_loginPrompt = true;
    bool m_open = false;
    mutable std::mutex m_attachmentMutex; // between the working thread and abort()
    FbRef<Firebird::IAttachment> m_attachment;
    bool m_aborted = false;
    bool m_reattach = true;
    unsigned m_epoch = 0;
    int m_dialect = 3;
    std::vector<Transaction*> m_transactions;
    std::vector<Statement*> m_statements;
    Transaction* m_defaultRead = nullptr;
    Transaction* m_defaultUpdate = nullptr;
    std::function<void(bool)> m_busyHook;
    int m_busyDepth = 0;
    std::atomic<std::int64_t> m_callSince {0}; // steady-clock nanoseconds; 0: no call under way
    std::int64_t m_attachmentId = 0;
    unsigned m_attachmentIdEpoch = ~0u; // the epoch m_attachmentId belongs to
    std::vector<std::int64_t> m_lostAttachmentIds;
};

} // namespace db
