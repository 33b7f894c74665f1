#include "platform/db/Connection.h"

#include "platform/db/AfterFork.h"
#include "platform/db/Database.h"

#include <algorithm>
#include <thread>

namespace kmdb {

// SQLite's busy wait: until the deadline of the writer that is starting, or
// for the current timeout (read anew, so a changed timeout reaches open
// connections).
int busyHandler(void* p, int count)
{
    Connection& c = *static_cast<Connection*>(p);
    const SteadyTime now = std::chrono::steady_clock::now();
    if (count == 0)
        c.m_busyStart = now;
    const SteadyTime deadline = c.busyDeadline != SteadyTime{}
                                    ? c.busyDeadline
                                    : c.m_busyStart + std::chrono::milliseconds(writerTimeoutMs());
    if (now >= deadline)
        return 0;
    const auto pause = std::chrono::milliseconds(count < 10 ? 1 : 5);
    NoCancel hold; // never unwound through SQLite's frames
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    return 1;
}

Connection::Connection(sqlite3* db, uint64_t generation, unsigned cacheSize)
    : m_db(db), m_generation(generation), m_thread(currentThreadToken()), m_fork(forkGeneration()),
      m_cacheSize(cacheSize == 0 ? 1 : cacheSize)
{
    sqlite3_busy_handler(m_db, busyHandler, this);
}

Connection::~Connection()
{
    close();
    // Statements another thread gave back once the handle had closed: the
    // last of them frees it, and nothing else holds this connection now.
    for (sqlite3_stmt* s : m_orphans)
        finalize(s);
}

namespace {
// A connection of the parent's, in a forked child: refused before SQLite.
int refuseInherited()
{
    return forkedWhileOpen() ? refuseForkedChild() : (setLastError(DB_MISUSE, "the database is closed"), DB_MISUSE);
}
} // namespace

int Connection::exec(const char* sql)
{
    if (inherited())
        return refuseInherited();
    char* msg = nullptr;
    const int src = sqlite3_exec(m_db, sql, nullptr, nullptr, &msg);
    int code = DB_OK;
    if (src != SQLITE_OK) {
        code = mapSqliteResult(src, m_db);
        if (msg)
            setLastError(code, msg);
    }
    sqlite3_free(msg);
    return code;
}

int Connection::execOne(const std::string& sql)
{
    if (inherited())
        return refuseInherited();
    sqlite3_stmt* stmt = nullptr;
    int rc = checkout(sql, &stmt);
    if (rc != DB_OK)
        return rc;
    const int src = sqlite3_step(stmt);
    rc = src == SQLITE_DONE || src == SQLITE_ROW ? DB_OK : mapSqliteResult(src, m_db);
    checkin(sql, stmt);
    return rc;
}

bool Connection::inherited() const { return m_fork != forkGeneration(); }

void Connection::abandon()
{
    // The handle is the parent's: kept, never closed nor freed here.
    static auto* const parents = new std::vector<sqlite3*>();
    parents->push_back(m_db);
    m_db = nullptr;
    m_cache.clear();
    for (auto& kv : m_plans) {
        kv.second->idle = nullptr;
        kv.second->kept = false;
    }
    m_plans.clear();
    schemaStops = SchemaStops();
    // What other threads left to it stays: nothing runs it without a handle,
    // and their mutex may be as a thread of the parent left it.
    txDepth = 0;
    levelOwners.clear();
    writerHeld = nativeWriter = nativeOpen = false;
}

void Connection::close()
{
    if (!m_db)
        return;
    if (inherited()) {
        abandon(); // the parent's locks and writer lock are not this process's
        return;
    }
    // Also run at the end of a cancelled thread, from a destructor, which
    // must not unwind.
    NoCancel hold;
    runRequests();
    // The thread ends inside a transaction: undo it (unless SQLite has) and
    // free the writer.
    if ((txDepth > 0 || nativeWriter) && !sqlite3_get_autocommit(m_db))
        exec("ROLLBACK");
    if (txDepth > 0)
        abortLevels();
    if (nativeWriter) {
        nativeWriter = false;
        writerLock().release(m_thread);
    }
    for (auto& kv : m_cache)
        for (sqlite3_stmt* s : kv.second.idle)
            sqlite3_finalize(s);
    m_cache.clear();
    dropPlans();
    takeBackLent();
    schemaStops.forget();
    // Statements still out (an open cursor's) keep the handle until the
    // last is finalized, whoever finalizes it: SQLite counts it gone as it
    // frees it (countGoneWhenFreed).
    FreeingHandle freeing;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void Connection::finalize(sqlite3_stmt* stmt)
{
    if (!stmt || inherited())
        return;
    if (m_db) {
        sqlite3_finalize(stmt);
        return;
    }
    FreeingHandle freeing; // the last statement of a closed handle frees it
    sqlite3_finalize(stmt);
}

std::shared_ptr<LentStatement> Connection::lend()
{
    auto lent = std::make_shared<LentStatement>();
    if (!m_db) {
        lent->takeBack(); // closed: it keeps nothing
        return lent;
    }
    std::lock_guard<std::mutex> lock(m_requestMutex);
    if (m_lent.size() >= m_lentPrune) {
        m_lent.erase(std::remove_if(m_lent.begin(), m_lent.end(),
                                    [](const std::weak_ptr<LentStatement>& w) { return w.expired(); }),
                     m_lent.end());
        m_lentPrune = std::max<size_t>(16, 2 * m_lent.size());
    }
    m_lent.push_back(lent);
    return lent;
}

void Connection::takeBackLent()
{
    std::vector<std::weak_ptr<LentStatement>> lent;
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        lent.swap(m_lent);
    }
    for (const auto& w : lent)
        if (const std::shared_ptr<LentStatement> l = w.lock())
            if (sqlite3_stmt* s = l->takeBack())
                sqlite3_finalize(s);
}

int Connection::checkout(const std::string& sql, sqlite3_stmt** stmt)
{
    *stmt = nullptr;
    if (!m_db || inherited())
        return refuseInherited();
    auto it = m_cache.find(sql);
    if (it != m_cache.end() && !it->second.idle.empty()) {
        *stmt = it->second.idle.back();
        it->second.idle.pop_back();
        it->second.lastUse = ++m_clock;
        return DB_OK;
    }
    const int rc = sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      stmt, nullptr);
    if (rc != SQLITE_OK) {
        const int code = mapSqliteResult(rc, m_db);
        *stmt = nullptr;
        return code == DB_OK ? DB_STATEMENT : code;
    }
    if (*stmt == nullptr) {
        setLastError(DB_STATEMENT, "empty statement");
        return DB_STATEMENT;
    }
    return DB_OK;
}

void Connection::checkin(const std::string& sql, sqlite3_stmt* stmt)
{
    if (!stmt || inherited()) // the parent's statement: never reset nor finalized here
        return;
    sqlite3_reset(stmt); // every user binds all its parameters again
    if (!m_db || sql.size() > 64 * 1024) { // huge one-off texts are not worth keeping
        finalize(stmt);
        return;
    }
    Entry& e = m_cache[sql];
    e.lastUse = ++m_clock;
    if (e.idle.size() >= 4) {
        sqlite3_finalize(stmt);
        return;
    }
    e.idle.push_back(stmt);
    if (m_cache.size() > m_cacheSize)
        evict();
}

std::shared_ptr<ReadPlan> Connection::readPlan(const std::string& key) const
{
    auto it = m_plans.find(key);
    return it == m_plans.end() ? nullptr : it->second;
}

void Connection::keepReadPlan(const std::string& key, std::shared_ptr<ReadPlan> plan)
{
    if (!m_db)
        return;
    if (m_plans.size() >= m_cacheSize)
        dropPlans();
    plan->kept = true;
    m_plans[key] = std::move(plan);
}

void Connection::checkin(ReadPlan& plan, sqlite3_stmt* stmt)
{
    if (!stmt || inherited())
        return;
    if (!m_db || plan.idle || !plan.kept) {
        checkin(plan.sql, stmt);
        return;
    }
    sqlite3_reset(stmt);
    plan.idle = stmt;
}

// A plan still in a cursor's hands keeps its statement there: the cursor
// gives it back to the statement cache.
void Connection::dropPlans()
{
    for (auto& kv : m_plans) {
        if (kv.second->idle)
            sqlite3_finalize(kv.second->idle);
        kv.second->idle = nullptr;
        kv.second->kept = false;
    }
    m_plans.clear();
}

void Connection::evict()
{
    // Drop the least recently used quarter in one pass.
    std::vector<uint64_t> uses;
    uses.reserve(m_cache.size());
    for (auto& kv : m_cache)
        uses.push_back(kv.second.lastUse);
    std::nth_element(uses.begin(), uses.begin() + uses.size() / 4, uses.end());
    const uint64_t cutoff = uses[uses.size() / 4];
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (it->second.lastUse <= cutoff) {
            for (sqlite3_stmt* s : it->second.idle)
                sqlite3_finalize(s);
            it = m_cache.erase(it);
        } else {
            ++it;
        }
    }
}

int Connection::fail(int sqliteRc)
{
    const int code = mapSqliteResult(sqliteRc, m_db);
    if (!transactionIntact())
        appendLastError(code, "the database rolled the transaction back");
    else
        settle();
    return code;
}

void Connection::settle()
{
    if (!m_db)
        return;
    if (txDepth > 0) {
        transactionIntact();
        return;
    }
    if (!sqlite3_get_autocommit(m_db))
        return;
    if (nativeOpen) {
        nativeOpen = false;
        nativeRolledBack = true;
    }
    if (nativeWriter) {
        nativeWriter = false;
        writerLock().release(m_thread);
    }
}

int Connection::refuseRolledBackNative() const
{
    if (!nativeRolledBack || txDepth > 0)
        return DB_OK;
    setLastError(DB_MISUSE, "the transaction begun as plain SQL was rolled back: its ROLLBACK or COMMIT ends it");
    return DB_MISUSE;
}

bool Connection::transactionIntact()
{
    if (txDepth == 0 || !m_db || !sqlite3_get_autocommit(m_db))
        return true;
    abortLevels();
    return false;
}

void Connection::abortLevels()
{
    m_aborted.insert(m_aborted.end(), levelOwners.begin(), levelOwners.end());
    levelOwners.clear();
    nativeSavepoints.clear();
    txDepth = 0;
    if (writerHeld)
        writerLock().release(m_thread);
    writerHeld = false;
    if (foreignKeysOnAtEnd)
        foreignKeysBackOn();
}

void Connection::foreignKeysBackOn()
{
    if (!setBasedCascades)
        return;
    NoCancel hold;
    exec("PRAGMA foreign_keys = ON");
    setBasedCascades = false;
    foreignKeysOnAtEnd = false;
}

bool Connection::wasAborted(uint64_t tranId) const
{
    return std::find(m_aborted.begin(), m_aborted.end(), tranId) != m_aborted.end();
}

void Connection::forgetAborted(uint64_t tranId)
{
    m_aborted.erase(std::remove(m_aborted.begin(), m_aborted.end(), tranId), m_aborted.end());
}

void Connection::requestRollback(int level, uint64_t tranId)
{
    std::lock_guard<std::mutex> lock(m_requestMutex);
    m_requests.emplace_back(level, tranId);
    m_hasRequests.store(true, std::memory_order_release);
}

void Connection::releaseLater(sqlite3_stmt* stmt)
{
    std::lock_guard<std::mutex> lock(m_requestMutex);
    m_orphans.push_back(stmt);
    m_hasRequests.store(true, std::memory_order_release);
}

void Connection::runRequests()
{
    if (!m_hasRequests.load(std::memory_order_acquire))
        return;
    std::vector<std::pair<int, uint64_t>> requests;
    std::vector<sqlite3_stmt*> orphans;
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        requests.swap(m_requests);
        orphans.swap(m_orphans);
        m_hasRequests.store(false, std::memory_order_release);
    }
    for (sqlite3_stmt* stmt : orphans)
        sqlite3_finalize(stmt);
    // The outermost abandoned level that is still open takes the others with it.
    int outermost = 0;
    for (const auto& r : requests)
        if (r.first >= 1 && static_cast<size_t>(r.first) <= levelOwners.size() &&
            levelOwners[static_cast<size_t>(r.first) - 1] == r.second && (outermost == 0 || r.first < outermost))
            outermost = r.first;
    for (const auto& r : requests)
        forgetAborted(r.second);
    if (outermost > 0)
        endLevel(outermost, false);
}

// ---- WriteScope ----

int Connection::ensureWriter()
{
    if (txDepth == 0 || writerHeld)
        return DB_OK;
    const SteadyTime deadline = writerDeadline();
    const int rc = writerLock().acquire(m_thread, deadline);
    if (rc != DB_OK)
        return rc;
    writerHeld = true;
    return DB_OK;
}

WriteScope::WriteScope(Connection& conn, bool writes, bool endsRolledBack)
{
    if (!writes)
        return;
    if (conn.txDepth > 0) {
        rc = conn.ensureWriter();
        return;
    }
    if (!endsRolledBack && (rc = conn.refuseRolledBackNative()) != DB_OK)
        return;
    const SteadyTime deadline = writerDeadline();
    rc = writerLock().acquire(conn.thread(), deadline);
    if (rc != DB_OK)
        return;
    m_conn = &conn;
    conn.busyDeadline = deadline;
}

WriteScope::~WriteScope()
{
    if (!m_conn)
        return;
    m_conn->busyDeadline = SteadyTime{};
    m_conn->releaseWriter();
    m_conn->checkpointIfDue();
}

void Connection::releaseWriter()
{
    if (m_db && txDepth == 0 && sqlite3_txn_state(m_db, "main") == SQLITE_TXN_WRITE) {
        if (nativeWriter)
            writerLock().release(m_thread);
        nativeWriter = true; // the first hold stays the transaction's
        return;
    }
    if (nativeWriter) {
        nativeWriter = false;
        writerLock().release(m_thread);
    }
    writerLock().release(m_thread, this);
}

} // namespace kmdb
