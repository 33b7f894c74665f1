// The open database: options, the per-thread connections, opening and
// closing.
#include "platform/db/Database.h"

#include "platform/db/AfterFork.h"
#include "platform/db/CachedStatement.h"
#include "platform/db/Checkpoint.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionState.h"
#include "platform/db/DbFunctions.h"
#include "platform/db/FaultSeam.h"
#include "platform/db/HistoryMove.h"
#include "platform/db/KeptCounts.h"
#include "platform/db/LayerObjects.h"
#include "platform/db/SqlFunctions.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/db/TextCollationUpgrade.h"
#include "platform/db/Upkeep.h"
#include "platform/process/ForkHold.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kmdb {

namespace {

struct Environment {
    std::mutex mutex;
    DatabaseOptions options;
    bool open = false;
    std::atomic<uint64_t> generation{0};
    std::atomic<int> writerTimeoutMs{30000};
    std::atomic<size_t> cursorMemoryBytes{4u << 20};
    std::string setupSql;
    std::atomic<uint64_t> setupVersion{0};
};

std::atomic<Environment*> g_env{nullptr};

// Before a fork, with the environment's lock held: an open database is the
// parent's alone.
void findOpenAtFork()
{
    if (g_env.load(std::memory_order_acquire)->open)
        forkFindsOpen();
}

// Made once, for the process; its lock is held across every fork, so a
// child's copy of the options and the host's set-up is whole.
Environment& env()
{
    static Environment* const made = [] {
        Environment* e = new Environment();
        g_env.store(e, std::memory_order_release);
        holdAcrossFork(ForkHold{ForkRank::Database, &e->mutex, findOpenAtFork, nullptr, nullptr});
        return e;
    }();
    return *made;
}

// Holds the thread's connection. Only its own thread closes it: when the
// thread ends (an open transaction is rolled back and the writer freed) or
// finds the database reopened. Connections never checkpoint on close
// (checkpoints run behind the writer lock: by the upkeep thread, and in
// closeDatabase).
struct ThreadSlot {
    std::shared_ptr<Connection> conn;
    ~ThreadSlot()
    {
        if (conn)
            conn->close();
    }
};
thread_local ThreadSlot t_slot;
// A transaction begun as plain SQL was open on the thread's connection when
// it was dropped (the database closed): its thread's next connection refuses
// its writes until the thread ends that transaction.
thread_local bool t_nativeRolledBack = false;

void dropThreadConnection()
{
    Connection* c = t_slot.conn.get();
    if (c && c->inherited()) {
        c->close(); // left to the parent, untouched
        t_slot.conn.reset();
        return;
    }
    if (c && c->db() && c->txDepth == 0 && (c->nativeRolledBack || !sqlite3_get_autocommit(c->db()))) {
        t_nativeRolledBack = true;
        // The transaction ends here, on its own thread, with the writer lock,
        // whatever still holds the connection (a cursor, a table object's
        // last read): reads still open on it go on or fail at their next step.
        NoCancel hold;
        if (!sqlite3_get_autocommit(c->db()))
            c->exec("ROLLBACK");
        c->settle();
    }
    t_slot.conn.reset();
}

int execOnHandle(sqlite3* db, const std::string& sql, std::string* error)
{
    char* msg = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        if (error)
            *error = msg ? msg : sqlite3_errstr(rc);
        sqlite3_free(msg);
    }
    return rc;
}

std::string mainPath(const DatabaseOptions& o) { return o.folder + "/main.db"; }
std::string lockPath(const DatabaseOptions& o) { return o.folder + "/writer.lock"; }

// Opens one connection with our settings. Its busy handler is in place
// before its first statement: a file another process is creating, recovering
// or closing is waited for like any other busy wait.
int openConnection(const DatabaseOptions& o, uint64_t generation, std::shared_ptr<Connection>* out)
{
    NoCancel hold; // SQLite is never unwound through
    sqlite3* db = nullptr;
    sqliteHandleOpening(); // counted gone as SQLite frees it
    int rc = sqlite3_open_v2(mainPath(o).c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK)
        rc = countGoneWhenFreed(db);
    if (rc != SQLITE_OK) {
        const int code = mapSqliteResult(rc, db);
        sqlite3_close_v2(db);
        sqliteHandleGone();
        return code;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    auto conn = std::make_shared<Connection>(db, generation, o.statementCacheSize);
    watchLog(*conn);
    watchStatements(db);
    watchNativeStatements(*conn);
    registerSqlFunctions(db);
    registerDbFunctions(db);
    registerKeptCounts(*conn);
    // Large read-ahead results go to temporary files, not to memory. With
    // recursive triggers on, the rows a REPLACE removes fire their delete
    // triggers, which the kept counts rely on.
    OwnSetUp settings(*conn);
    const int code = conn->exec("PRAGMA foreign_keys = ON; PRAGMA recursive_triggers = ON; "
                                "PRAGMA synchronous = NORMAL; PRAGMA temp_store = FILE;");
    if (code != DB_OK) {
        conn->close();
        return code;
    }
    *out = std::move(conn);
    return DB_OK;
}

bool makeFolder(const std::string& path)
{
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
        if (i < path.size())
            partial += path[i];
    }
    return true;
}

// The layer's own objects: stored procedure bodies and global settings, in
// a catalogue with the kind and the number that earlier layouts lacked. A
// file whose catalogue still has NOCASE predates the text collation.
const char* const kLayerTables =
    "CREATE TABLE IF NOT EXISTS KMDBProcedure (name TEXT PRIMARY KEY COLLATE TSQL_CI_AS,"
    " params TEXT NOT NULL DEFAULT '', body TEXT NOT NULL, kind TEXT NOT NULL DEFAULT 'tsql',"
    " number INTEGER);"
    "CREATE TABLE IF NOT EXISTS KMGlobalParam (name TEXT PRIMARY KEY COLLATE TSQL_CI_AS,"
    " value TEXT COLLATE TSQL_CI_AS);"
    // A stamp that every change of the procedure catalogue moves on: a
    // connection keeps the bodies it read until it does (Procedures.cpp).
    "CREATE TABLE IF NOT EXISTS kmdb_catalog (id INTEGER PRIMARY KEY CHECK (id = 1), version INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO kmdb_catalog VALUES (1, 0);"
    "CREATE TRIGGER IF NOT EXISTS kmdb_catalog_insert AFTER INSERT ON KMDBProcedure"
    " BEGIN UPDATE kmdb_catalog SET version = version + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS kmdb_catalog_update AFTER UPDATE ON KMDBProcedure"
    " BEGIN UPDATE kmdb_catalog SET version = version + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS kmdb_catalog_delete AFTER DELETE ON KMDBProcedure"
    " BEGIN UPDATE kmdb_catalog SET version = version + 1; END;";
const char* const kProcedureNumberIndex =
    "CREATE INDEX IF NOT EXISTS ix_KMDBProcedure_number ON KMDBProcedure (number)";

// The layer's own objects by name (lower case, sorted): these tables and
// the schema's; false in a program without the schema.
bool layerObjectNames(std::vector<std::string>* names)
{
    std::string schema;
    if (!schemaDdlGiven(&schema))
        return false;
    *names = objectsNamed(std::string(kLayerTables) + ";" + kProcedureNumberIndex + ";" + kTextOrderTable + ";" +
                          schema);
    return true;
}

// Whether opening has anything to create, convert, build again or move; a
// read only, without the writer lock. 0 or a result code.
int needsSetUp(Connection& conn, const DatabaseOptions& o, bool* needed)
{
    NoCancel hold;
    *needed = true;
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string(
        "SELECT (SELECT journal_mode FROM pragma_journal_mode) = 'wal',"
        " (SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('KMDBProcedure', 'KMGlobalParam')),"
        " (SELECT COUNT(*) FROM pragma_table_info('KMDBProcedure') WHERE name IN ('kind', 'number')),"
        " (SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'ix_KMDBProcedure_number'),"
        " (SELECT COUNT(*) FROM sqlite_master WHERE name IN ('kmdb_catalog', 'kmdb_catalog_insert',"
        " 'kmdb_catalog_update', 'kmdb_catalog_delete')), ") + kTextCollationPending;
    int src = sqlite3_prepare_v2(conn.db(), sql.c_str(), -1, &stmt, nullptr);
    if (src == SQLITE_OK)
        src = sqlite3_step(stmt);
    if (src == SQLITE_ROW) {
        *needed = sqlite3_column_int(stmt, 0) != 1 || sqlite3_column_int(stmt, 1) != 2 ||
                  sqlite3_column_int(stmt, 2) != 2 || sqlite3_column_int(stmt, 3) != 1 ||
                  sqlite3_column_int(stmt, 4) != 4 || sqlite3_column_int(stmt, 5) != 0 ||
                  access((o.folder + "/history.db").c_str(), F_OK) == 0;
        src = SQLITE_OK;
    }
    int code = src == SQLITE_OK ? DB_OK : mapSqliteResult(src, conn.db());
    sqlite3_finalize(stmt);
    // Text indexes in the order of another version of the collation.
    bool current = false;
    if (code == DB_OK && !*needed && (code = textOrderCurrent(conn, &current)) == DB_OK)
        *needed = !current;
    return code;
}

// Runs work() on the opening's connection behind the writer lock, as any
// other write: only the wait in line may be cancelled. 0 or a result code.
template <class Work>
int behindWriterLock(Connection& conn, Work work)
{
    const SteadyTime deadline = writerDeadline();
    int rc = writerLock().acquire(conn.thread(), deadline);
    if (rc != DB_OK)
        return rc;
    NoCancel hold;
    conn.busyDeadline = deadline;
    rc = work();
    conn.busyDeadline = SteadyTime{};
    writerLock().release(conn.thread());
    return rc;
}

// Creates what is missing, converts a file made before the text collation (or
// builds its text indexes again in this version's order) and moves an old
// history file in.
int setUpDatabase(Connection& conn, const DatabaseOptions& o)
{
    return behindWriterLock(conn, [&] {
        int rc = conn.exec("PRAGMA journal_mode = WAL");
        // A file without the layer's tables has no text indexes to build.
        bool fresh = false;
        if (rc == DB_OK)
            rc = readRows(conn,
                          "SELECT COUNT(*) = 0 FROM main.sqlite_master WHERE type = 'table' AND name = 'KMDBProcedure'",
                          {}, [&](sqlite3_stmt* s) { fresh = sqlite3_column_int(s, 0) != 0; });
        if (rc == DB_OK)
            rc = conn.exec(kLayerTables);
        if (rc == DB_OK) {
            // Catalogues of an earlier layout lack the kind and the number.
            execOnHandle(conn.db(), "ALTER TABLE KMDBProcedure ADD COLUMN kind TEXT NOT NULL DEFAULT 'tsql'", nullptr);
            execOnHandle(conn.db(), "ALTER TABLE KMDBProcedure ADD COLUMN number INTEGER", nullptr);
            rc = conn.exec(kProcedureNumberIndex);
        }
        std::vector<std::string> ours;
        if (rc == DB_OK)
            rc = upgradeTextCollation(conn, layerObjectNames(&ours) ? &ours : nullptr, fresh);
        if (rc == DB_OK)
            rc = moveHistoryFile(conn, o.folder);
        return rc;
    });
}

void applySetup(Connection& conn)
{
    NoCancel hold;
    Environment& e = env();
    std::string sql;
    uint64_t version;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        sql = e.setupSql;
        version = e.setupVersion.load();
    }
    if (!sql.empty()) {
        OwnSetUp host(conn); // temporary triggers too: every connection gets them (setupVersion)
        std::string error;
        if (execOnHandle(conn.db(), sql, &error) != SQLITE_OK)
            setLastError(DB_STATEMENT, "connection setup failed: " + error);
    }
    conn.setupVersion = version;
}

} // namespace

void leaveClosedOpening()
{
    if (forkedWhileOpen())
        return; // the parent's connection is left as it is
    if (t_slot.conn && t_slot.conn->generation() != env().generation.load(std::memory_order_acquire))
        dropThreadConnection();
}

int writerTimeoutMs() { return env().writerTimeoutMs.load(); }
size_t cursorMemoryBytes() { return env().cursorMemoryBytes.load(); }
void setWriterTimeoutMs(int ms) { env().writerTimeoutMs = ms; }

void setConnectionSetupSql(const std::string& sql)
{
    Environment& e = env();
    std::lock_guard<std::mutex> lock(e.mutex);
    e.setupSql = sql;
    e.setupVersion.fetch_add(1, std::memory_order_release);
}

namespace {
// In a child forked while the database was open, nothing: SQLite's
// bookkeeping of the file is the parent's there.
std::shared_ptr<Connection> refusedInChild(int* rc)
{
    const int code = refuseForkedChild();
    if (rc)
        *rc = code;
    return nullptr;
}
} // namespace

std::shared_ptr<Connection> threadConnection(int* rc)
{
    if (forkedWhileOpen())
        return refusedInChild(rc);
    Environment& e = env();
    const uint64_t gen = e.generation.load(std::memory_order_acquire);
    if (t_slot.conn && t_slot.conn->generation() == gen && t_slot.conn->db()) {
        NoCancel hold; // a rollback left by another thread runs here
        t_slot.conn->runRequests();
        if (t_slot.conn->setupVersion != e.setupVersion.load(std::memory_order_acquire))
            applySetup(*t_slot.conn);
        return t_slot.conn;
    }
    // A connection of an earlier opening stays with a transaction still on it.
    dropThreadConnection();
    DatabaseOptions options;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        if (!e.open) {
            const int code = refuseNoDatabase();
            if (rc)
                *rc = code;
            return nullptr;
        }
        options = e.options;
    }
    std::shared_ptr<Connection> conn;
    const int code = openConnection(options, gen, &conn);
    if (code != DB_OK) {
        if (rc)
            *rc = code;
        return nullptr;
    }
    applySetup(*conn);
    conn->nativeRolledBack = t_nativeRolledBack;
    t_nativeRolledBack = false;
    t_slot.conn = conn;
    return conn;
}

int refuseNoDatabase()
{
    setLastError(DB_MISUSE, "no database is open");
    return DB_MISUSE;
}

std::shared_ptr<Connection> currentThreadConnection(int* rc)
{
    if (forkedWhileOpen())
        return refusedInChild(rc);
    if (t_slot.conn && t_slot.conn->db())
        return t_slot.conn;
    return threadConnection(rc);
}

int openDatabase(const DatabaseOptions& options)
{
    if (forkedWhileOpen())
        return refuseForkedChild();
    NoCancel hold; // the whole opening, its waits too
    closeDatabase();
    if (options.folder.empty() || !makeFolder(options.folder)) {
        setLastError(DB_STORAGE, "cannot create the database folder '" + options.folder + "'");
        return DB_STORAGE;
    }
    Environment& e = env();
    e.writerTimeoutMs = options.writerTimeoutMs;
    e.cursorMemoryBytes = options.cursorMemoryBytes;
    writerLock().setLockFile(lockPath(options));
    forgetLog();
    // An existing, complete database opens with a read; creating the file or
    // the layer's tables, or moving an old history file in, is a write like
    // any other.
    std::shared_ptr<Connection> conn;
    int rc = openConnection(options, 0, &conn);
    if (rc != DB_OK)
        return rc;
    bool needed = true;
    rc = needsSetUp(*conn, options, &needed);
    if (rc == DB_OK && needed)
        rc = setUpDatabase(*conn, options);
    std::vector<StrayCount> strays;
    if (rc == DB_OK)
        rc = strayKeptCounts(*conn, &strays);
    conn->close();
    if (rc != DB_OK)
        return rc;
    const bool mend = !strays.empty();
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        e.options = options;
        e.open = true;
        rememberStrayCounts(std::move(strays), e.generation.fetch_add(1, std::memory_order_release) + 1);
    }
    // Counts another program left wrong are counted afresh by the upkeep
    // thread, which waits in line for the writer lock; until then they are
    // answered from the rows.
    resumeUpkeep();
    if (mend)
        askUpkeep();
    return DB_OK;
}

void closeDatabase()
{
    if (forkedWhileOpen())
        return; // nothing of the parent's is touched
    NoCancel hold;
    Environment& e = env();
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        if (!e.open)
            return;
    }
    // The upkeep thread ends first, while the database is still open: it
    // gives up a wait in line for the writer lock, finishes a checkpoint or
    // count it runs, and counts afresh what is still to count when the lock
    // is free at once.
    stopUpkeep();
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        if (!e.open)
            return;
        e.open = false;
        e.generation.fetch_add(1, std::memory_order_release);
        folder = e.options.folder;
    }
    // Other threads close their own connections when they next reach the
    // layer or end; a statement still running on one finishes on the old file.
    dropThreadConnection();
    // Fold the log into the database file and cut it to nothing, behind the
    // writer lock when it is free at once: a writer of this process or
    // another is not waited for, and a reader still on the log keeps it. The
    // log is then left to the checkpoints of the writers that go on.
    const uint64_t me = currentThreadToken();
    if (writerLock().tryAcquire(me)) {
        foldAndCutLog(folder + "/main.db");
        writerLock().release(me);
    }
    forgetLog();
}

bool isDatabaseOpen()
{
    if (forkedWhileOpen())
        return false;
    std::lock_guard<std::mutex> lock(env().mutex);
    return env().open;
}

DatabaseOptions databaseOptions()
{
    std::lock_guard<std::mutex> lock(env().mutex);
    return env().options;
}

} // namespace kmdb
