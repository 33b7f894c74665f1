// Transactions: DBtran and the levels it opens on its thread's connection,
// and the critical section table objects join them under.
#include "platform/db/Connection.h"
#include "platform/db/DBtable.h"
#include "platform/db/Database.h"
#include "platform/db/AfterFork.h"
#include "platform/db/FaultSeam.h"
#include "platform/process/ForkHold.h"
#include "platform/strings/KmString.h"

#include <new>
#include <string>

// ---- FXCriticalSection ----

void FXLockableResource::SetLockOwner() { m_owner = static_cast<uint32_t>(GetCurrentThreadId()); }

void FXCriticalSection::Lock()
{
    try {
        m_held.mutex.lock();
    } catch (const boost::interprocess::interprocess_exception&) {
        return;
    }
    m_holder.store(kmdb::currentThreadToken(), std::memory_order_relaxed);
    ++m_depth;
    SetLockOwner();
}

void FXCriticalSection::Unlock()
{
    // Only a Lock that took the mutex is undone.
    if (m_holder.load(std::memory_order_relaxed) != kmdb::currentThreadToken() || m_depth == 0)
        return;
    if (--m_depth == 0) {
        m_holder.store(0, std::memory_order_relaxed);
        ClearLockOwner();
    }
    m_held.mutex.unlock();
}

void FXCriticalSection::StartAfreshInChild()
{
    new (&m_held.mutex) boost::interprocess::interprocess_recursive_mutex();
    m_holder.store(0, std::memory_order_relaxed);
    m_depth = 0;
    ClearLockOwner();
}

namespace {
// A table object joins its transaction under the critical section: held
// across a fork, so that no child finds a transaction's objects half-joined
// or the section held by a thread it lacks.
const bool g_tableJoinsHeld = [] {
    kmdb::holdAcrossFork(kmdb::ForkHold{kmdb::ForkRank::TableJoin, nullptr, [] { DBtable::DBCriticalSection.Lock(); },
                                        [] { DBtable::DBCriticalSection.Unlock(); },
                                        [] { DBtable::DBCriticalSection.StartAfreshInChild(); }});
    return true;
}();
} // namespace

// ---- transaction levels on a connection ----

namespace kmdb {

int Connection::beginLevel(uint64_t tranId, bool readOnly)
{
    NoCancel hold(NoCancel::Waits::Cancellable); // but for the wait in line for the writer lock
    runRequests();
    transactionIntact();
    int rc;
    if (txDepth == 0 && (rc = refuseRolledBackNative()) != DB_OK)
        return rc;
    if (txDepth == 0 && readOnly) {
        // Reads wait for no writer: the lock is taken at the first write.
        rc = execOne("BEGIN DEFERRED");
        if (rc != DB_OK)
            return rc;
    } else if (txDepth == 0) {
        const SteadyTime deadline = writerDeadline();
        rc = writerLock().acquire(m_thread, deadline);
        if (rc != DB_OK)
            return rc;
        busyDeadline = deadline;
        rc = execOne("BEGIN IMMEDIATE");
        busyDeadline = SteadyTime{};
        if (rc != DB_OK) {
            writerLock().release(m_thread);
            return rc;
        }
        writerHeld = true;
    } else {
        if (!readOnly && (rc = ensureWriter()) != DB_OK)
            return rc;
        rc = execOne("SAVEPOINT kmdb_sp" + std::to_string(txDepth + 1));
        if (rc != DB_OK)
            return rc;
    }
    levelOwners.push_back(tranId);
    ++txDepth;
    return DB_OK;
}

int Connection::endLevel(int level, bool commit)
{
    if (level < txDepth && commit) {
        setLastError(DB_MISUSE, "an inner transaction is still open");
        return DB_MISUSE;
    }
    NoCancel hold;
    // Rolling back an outer level undoes the inner ones too.
    txDepth = level;
    // Ending the level's savepoint (or the transaction) ends every one
    // opened inside it.
    while (!nativeSavepoints.empty() && nativeSavepoints.back().depth >= level)
        nativeSavepoints.pop_back();
    int rc;
    if (level == 1) {
        rc = execOne(commit ? "COMMIT" : "ROLLBACK");
        if (rc != DB_OK && commit && !sqlite3_get_autocommit(m_db))
            execOne("ROLLBACK");
        if (foreignKeysOnAtEnd)
            foreignKeysBackOn();
        // Ended: the writes waiting in line may run on this connection
        // before the lock goes on (WriteGroup.h).
        txDepth = 0;
        levelOwners.clear();
        const bool held = writerHeld;
        writerHeld = false;
        if (held)
            writerLock().release(m_thread, this);
        checkpointIfDue();
    } else {
        const std::string name = "kmdb_sp" + std::to_string(level);
        if (commit) {
            rc = execOne("RELEASE " + name);
        } else {
            rc = execOne("ROLLBACK TO " + name);
            const int rel = execOne("RELEASE " + name);
            if (rc == DB_OK)
                rc = rel;
        }
    }
    txDepth = level - 1;
    levelOwners.resize(static_cast<size_t>(txDepth));
    return rc;
}

} // namespace kmdb

// ---- DBtran ----

using kmdb::Connection;

namespace {
int refuse(const char* why)
{
    kmdb::setLastError(DB_MISUSE, why);
    return DB_MISUSE;
}
const char* const kOtherThread = "the transaction belongs to another thread";
const char* const kRolledBack = "the database rolled the transaction back after an earlier error";
constexpr int kReadUncommitted = 4;
} // namespace

DBtran::DBtran(bool) {}

DBtran::~DBtran()
{
    if (m_level <= 0 || !m_conn || kmdb::forkedWhileOpen())
        return; // in a forked child the parent's transaction is left as it is
    if (onOwnerThread()) {
        if (isActive())
            end(false);
        else
            m_conn->forgetAborted(m_id);
    } else {
        // Only the owner may touch its connection: it rolls the level back
        // the next time it reaches the layer, or when it ends.
        m_conn->requestRollback(m_level, m_id);
    }
}

// Open, and on this thread. Other threads read only the owner's token, so
// that their refusal races with nothing the owner does.
bool DBtran::onOwnerThread() const
{
    return m_owner.load(std::memory_order_relaxed) == kmdb::currentThreadToken();
}

void DBtran::reset()
{
    if (m_conn)
        m_conn->forgetAborted(m_id);
    m_owner.store(0, std::memory_order_relaxed);
    m_level = 0;
    m_conn.reset();
}

bool DBtran::isActive() const
{
    if (!onOwnerThread() || m_level <= 0 || !m_conn)
        return false;
    const auto& owners = m_conn->levelOwners;
    return static_cast<size_t>(m_level) <= owners.size() && owners[static_cast<size_t>(m_level) - 1] == m_id;
}

int DBtran::statementConnection(std::shared_ptr<Connection>& conn) const
{
    if (kmdb::forkedWhileOpen())
        return kmdb::refuseForkedChild();
    if (openElsewhere(kmdb::currentThreadToken()))
        return refuse(kOtherThread);
    if (m_level <= 0 || !m_conn)
        return DB_NO_DATA;
    const bool active = isActive();
    if (m_conn->wasAborted(m_id) || (active && !m_conn->transactionIntact()))
        return refuse(kRolledBack);
    if (!active)
        return DB_NO_DATA; // undone by an outer rollback: statements stand alone
    conn = m_conn;
    return DB_OK;
}

int DBtran::startTran()
{
    if (kmdb::forkedWhileOpen())
        return kmdb::refuseForkedChild();
    if (openElsewhere(kmdb::currentThreadToken()))
        return refuse(kOtherThread);
    if (isActive())
        return refuse("the transaction is already started");
    reset();
    if (const int fault = kmdb::takeFault(kmdb::FaultKind::TransactionStart, nullptr))
        return fault;
    int rc = DB_OK;
    kmdb::NoCancel hold(kmdb::NoCancel::Waits::Cancellable); // but for the wait in line, in beginLevel
    std::shared_ptr<Connection> conn = kmdb::threadConnection(&rc);
    if (!conn)
        return rc;
    const uint64_t id = conn->nextTranId++;
    rc = conn->beginLevel(id, m_isolation == kReadUncommitted);
    if (rc != DB_OK)
        return rc;
    m_id = id;
    m_level = conn->txDepth;
    m_conn = std::move(conn);
    m_owner.store(kmdb::currentThreadToken(), std::memory_order_relaxed);
    return DB_OK;
}

int DBtran::end(bool commit)
{
    if (kmdb::forkedWhileOpen())
        return kmdb::refuseForkedChild();
    kmdb::NoCancel hold;
    if (openElsewhere(kmdb::currentThreadToken()))
        return refuse(kOtherThread);
    if (m_level <= 0 || !m_conn)
        return kmdb::isDatabaseOpen() ? refuse("the transaction is not open") : kmdb::refuseNoDatabase();
    if (m_conn->wasAborted(m_id) || (isActive() && !m_conn->transactionIntact())) {
        // Nothing is left to undo; a commit must not look like success.
        reset();
        return commit ? refuse(kRolledBack) : DB_OK;
    }
    if (!isActive()) {
        // Ended already, or undone by an outer rollback.
        reset();
        return refuse("the transaction is not open");
    }
    const int rc = m_conn->endLevel(m_level, commit);
    if (rc == DB_MISUSE && m_conn->txDepth > m_level)
        return rc; // an inner level is still open: nothing changed
    reset();
    return rc;
}

int DBtran::commitTran(bool)
{
    // An injected failure changes nothing: the transaction stays open.
    if (isActive())
        if (const int fault = kmdb::takeFault(kmdb::FaultKind::Commit, nullptr))
            return fault;
    return end(true);
}
int DBtran::rollbackTran() { return end(false); }

void DBtran::addObject(DBtable* table) { m_objects.push_back(table); }
