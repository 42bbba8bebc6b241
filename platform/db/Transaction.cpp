// A transaction on the connection: started when needed, committed or rolled back.
#include "platform/db/Transaction.h"

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <ibase.h>

namespace db {

// Keeps one Firebird transaction handle in step with the connection's attachment. A statement asks
// for the handle, which starts the transaction if automatic start is on and marks it as holding
// work. The handle counts as active only while the epoch noted at its start is still the
// connection's. If the attachment goes while uncommitted work is held, m_workLost blocks commits
// and further statements until a rollback or an explicit start clears it.
Transaction::Transaction(Connection& connection)
    : m_connection(connection)
{
    m_connection.addTransaction(this);
}

Transaction::~Transaction()
{
    m_connection.removeTransaction(this);
    // Work still open is rolled back, never committed, and a failure is swallowed because a
    // destructor must not throw.
    if (active()) {
        Status status;
        try {
            m_handle->rollback(&status);
            m_handle.forget();
        } catch (const Firebird::FbException&) {
            m_handle.reset();
        }
    }
}

bool Transaction::active() const
{
    // The handle alone proves nothing: one started in epoch 3 is dead once the connection has
    // reached epoch 4.
    return m_handle && m_epoch == m_connection.epoch();
}

void Transaction::throwWorkLost() const
{
    // Carries the lost-connection code, so callers that test isConnectionLost() handle it like a
    // loss seen directly.
    throw DbError("A conexão com o banco de dados foi perdida e o que esta transação tinha gravado foi desfeito "
                  "pelo servidor.",
        {isc_lost_db_connection});
}

void Transaction::start()
{
    if (active())
        throw UsageError("A transação já está ativa");
    m_workLost = false;
    m_dirty = false;
    Connection::Busy busy(m_connection);
    // Starting changes nothing: after a lost attachment it is tried once more on a fresh one.
    for (int attempt = 0;; ++attempt) {
        m_handle.reset(); // a handle of a lost attachment
        // Fetched anew on each attempt, since a reattachment replaces the one used before.
        Firebird::IAttachment* attachment = m_connection.attachment();
        Status status;
        try {
            FbRef<Firebird::IXpbBuilder> tpb(
                master()->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::TPB, nullptr, 0));
            tpb->insertTag(&status, isc_tpb_read_committed);
            tpb->insertTag(&status, isc_tpb_rec_version);
            tpb->insertTag(&status, m_readOnly ? isc_tpb_read : isc_tpb_write);
            if (m_noWait) {
                tpb->insertTag(&status, isc_tpb_nowait);
            } else {
                tpb->insertTag(&status, isc_tpb_wait);
                // A time-out has meaning only for a transaction that waits, so it is left out with
                // isc_tpb_nowait.
                tpb->insertInt(&status, isc_tpb_lock_timeout, m_lockTimeout);
            }
            if (serverAutoCommit())
                tpb->insertTag(&status, isc_tpb_autocommit);
            if (!m_protectedRead.empty()) {
                // Order matters: the sharing mode that follows applies to the table named just
                // before it.
                tpb->insertString(&status, isc_tpb_lock_read, m_protectedRead.c_str());
                tpb->insertTag(&status, isc_tpb_protected);
            }
            m_handle.reset(
                attachment->startTransaction(&status, tpb->getBufferLength(&status), tpb->getBuffer(&status)));
            m_epoch = m_connection.epoch();
            return;
        } catch (const Firebird::FbException& e) {
            DbError error = DbError::from(e);
            // An error on a living connection, such as a lock conflict on the reserved table, is
            // not retried.
            if (!error.isConnectionLost() && m_connection.alive())
                throw error;
            // Read before connectionLost(), so the decision below rests on the state at the moment
            // of failure.
            bool aborted = m_connection.aborted();
            m_connection.connectionLost();
            if (attempt > 0 || aborted || !m_connection.reattach())
                throw error;
        }
    }
}

void Transaction::commit()
{
    // Tested before active(), which is also false after a loss and would report a mere usage
    // error.
    if (m_workLost)
        throwWorkLost();
    if (!active())
        throw UsageError("Não há transação ativa para confirmar");
    Connection::Busy busy(m_connection);
    Status status;
    try {
        m_handle->commit(&status);
        // A successful commit releases the interface itself, so the pointer is dropped without
        // releasing it again.
        m_handle.forget();
        m_dirty = false;
    } catch (const Firebird::FbException& e) {
        DbError error = DbError::from(e);
        if (error.isConnectionLost() || !m_connection.alive())
            m_connection.connectionLost(); // and this transaction with it
        throw error; // otherwise still active: the caller may roll back
    }
}

void Transaction::commitRetaining()
{
    if (m_workLost)
        throwWorkLost();
    if (!active())
        throw UsageError("Não há transação ativa para confirmar");
    Connection::Busy busy(m_connection);
    Status status;
    try {
        // The handle stays valid and active here; only the record of uncommitted work is reset.
        m_handle->commitRetaining(&status);
        m_dirty = false;
    } catch (const Firebird::FbException& e) {
        DbError error = DbError::from(e);
        if (error.isConnectionLost() || !m_connection.alive())
            m_connection.connectionLost();
        throw error;
    }
}

void Transaction::rollback()
{
    // Cleared before anything can fail: a connection lost during the rollback then finds no work
    // to mourn, and pending() turns false. Without an active transaction this is all that happens,
    // and it is no error.
    m_workLost = false;
    m_dirty = false;
    if (!active()) {
        m_handle.reset();
        return;
    }
    Connection::Busy busy(m_connection);
    Status status;
    try {
        m_handle->rollback(&status);
        m_handle.forget();
    } catch (const Firebird::FbException& e) {
        DbError error = DbError::from(e);
        if (error.isConnectionLost() || !m_connection.alive()) {
            m_connection.connectionLost();
            return; // the server rolls it back with the attachment
        }
        // Unlike a failed commit, a failed rollback leaves the transaction inactive.
        m_handle.reset();
        throw error;
    }
}

Firebird::ITransaction* Transaction::forStatement()
{
    // Without this test, automatic start would open a new transaction and a later commit would
    // store only the second half of the work.
    if (m_workLost)
        throwWorkLost();
    if (!active()) {
        if (!m_autoStart)
            throw UsageError("A transação não foi iniciada");
        start();
    }
    // Set before the statement runs and for reads as well, so a loss in the middle of it already
    // counts.
    m_dirty = true;
    return m_handle.get();
}

void Transaction::lost()
{
    // With auto-commit the server has already committed each finished statement, and a read-only
    // transaction has written nothing, so neither has work to lose.
    if (m_handle && m_dirty && !m_autoCommit && !m_readOnly)
        m_workLost = true;
    m_handle.reset();
}

} // namespace db
