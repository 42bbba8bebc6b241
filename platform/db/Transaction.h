#pragma once
// A transaction on the connection: started when needed, committed or rolled back.

#include "platform/db/Fb.h"

#include <string>

namespace db {

class Connection;

// A read-committed transaction on the connection.
// Automatic start: a statement that needs it starts it. Auto-commit on a read-write transaction is done by the
// server (the transaction is started with isc_tpb_autocommit), so each statement is committed without a round
// trip of its own. With auto-commit off, only start(), commit() and rollback() begin and end it.
class Transaction
{
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Connection& connection() const { return m_connection; }

    void setReadOnly(bool on) { m_readOnly = on; }
    bool readOnly() const { return m_readOnly; }
    void setAutoStart(bool on) { m_autoStart = on; }
    void setAutoStop(bool on) { m_autoStop = on; }
    void setAutoCommit(bool on) { m_autoCommit = on; }
    bool autoStart() const { return m_autoStart; }
    bool autoStop() const { return m_autoStop; }
    bool autoCommit() const { return m_autoCommit; }
    // How long a statement waits for a row another transaction holds, in seconds (at least 1), from the next
    // start on; then it fails with a lock time-out.
    void setLockTimeout(int seconds) { m_lockTimeout = seconds < 1 ? 1 : seconds; }
    int lockTimeout() const { return m_lockTimeout; }
    // Without waiting: a row another transaction holds fails the statement at once, from the next start on.
    void setNoWait(bool on) { m_noWait = on; }
    // The table (its name as the catalogue has it) reserved for protected read from the next start on: while this
    // transaction lives no other one writes it, and the start itself fails (or waits) while another one is writing
    // it; other protected reads of it are compatible. Empty: none.
    void setProtectedRead(std::string table) { m_protectedRead = std::move(table); }
    const std::string& protectedRead() const { return m_protectedRead; }

    void start();
    // A transaction whose attachment was lost while it held work (read-write, not auto-committed) has lost that
    // work: its commit, and every statement in it, fail as a lost connection, never starting afresh as if nothing
    // had happened, until it is rolled back or started again.
    void commit();
    // Commits what was done and goes on in the same transaction, without the round trip of starting another.
    void commitRetaining();
    void rollback();
    bool active() const;
    // Started and not yet ended: active, or holding work that its lost attachment took with it.
    bool pending() const { return active() || m_workLost; }

    // --- for the layer's own objects ---
    // The handle a statement runs in: started now if automatic start is on; UsageError if inactive otherwise.
    Firebird::ITransaction* forStatement();
    // A statement failed because the attachment is gone: this transaction went with it.
    void lost();

private:
    bool serverAutoCommit() const { return m_autoCommit && !m_readOnly; }
    [[noreturn]] void throwWorkLost() const;

    Connection& m_connection;
    FbRef<Firebird::ITransaction> m_handle;
    unsigned m_epoch = 0;
    bool m_readOnly = false;
    bool m_autoStart = true;
    bool m_autoStop = true;
    bool m_autoCommit = true;
    int m_lockTimeout = 30; // a locked row waits this long, not forever
    bool m_noWait = false;
    std::string m_protectedRead;
    bool m_workLost = false;
    bool m_dirty = false; // statements ran since the last commit: there is work to lose
};

} // namespace db
