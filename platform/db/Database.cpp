// The open database: options, the per-thread connections, opening, closing
// and the move of an earlier history file into the main file.
#include "platform/db/Database.h"

#include "platform/db/Connection.h"
#include "platform/db/DbFunctions.h"
#include "platform/db/SqlFunctions.h"
#include "platform/db/TSqlAdapter.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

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

Environment& env()
{
    static Environment* e = new Environment(); // lives for the process: threads may outlive statics
    return *e;
}

// Holds the thread's connection. Only its own thread closes it: when the
// thread ends (an open transaction is rolled back and the writer freed) or
// finds the database reopened. Connections never checkpoint on close
// (checkpoints run at commit, behind the writer lock).
struct ThreadSlot {
    std::shared_ptr<Connection> conn;
    ~ThreadSlot()
    {
        if (conn)
            conn->close();
    }
};
thread_local ThreadSlot t_slot;

int execOn(sqlite3* db, const std::string& sql, std::string* error)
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

// Opens one connection with our settings.
int openConnection(const DatabaseOptions& o, sqlite3** out)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(mainPath(o).c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const int code = mapSqliteResult(rc, db);
        sqlite3_close_v2(db);
        return code;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    std::string error;
    // Large read-ahead results go to temporary files, not to memory.
    rc = execOn(db, "PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL; PRAGMA temp_store = FILE;", &error);
    if (rc != SQLITE_OK) {
        setLastError(DB_STORAGE, error);
        sqlite3_close_v2(db);
        return DB_STORAGE;
    }
    registerSqlFunctions(db);
    registerDbFunctions(db);
    *out = db;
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

// An earlier layout kept the history tables in history.db beside main.db.
// Their rows move into main.db in one transaction; the old file is then
// renamed, so the move happens once and loses nothing.
int moveHistoryFile(sqlite3* db, const DatabaseOptions& o)
{
    const std::string path = o.folder + "/history.db";
    if (access(path.c_str(), F_OK) != 0)
        return DB_OK;
    std::string error;
    auto failed = [&](const char* step) {
        setLastError(DB_STORAGE, std::string("moving history.db into main.db: ") + step + ": " + error);
        execOn(db, "ROLLBACK", nullptr);
        execOn(db, "DETACH DATABASE kmdb_old_history", nullptr);
        return DB_STORAGE;
    };
    if (execOn(db, "ATTACH DATABASE '" + escapeSqlText(path) + "' AS kmdb_old_history", &error) != SQLITE_OK)
        return failed("attach");
    if (execOn(db, "BEGIN IMMEDIATE", &error) != SQLITE_OK)
        return failed("begin");
    sqlite3_stmt* tables = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT t.name, t.sql, (SELECT COUNT(*) FROM main.sqlite_master m WHERE m.type = 'table' "
                       "AND m.name = t.name) FROM kmdb_old_history.sqlite_master t WHERE t.type = 'table' AND "
                       "t.name NOT LIKE 'sqlite%'",
                       -1, &tables, nullptr);
    std::vector<std::string> moves;
    while (tables && sqlite3_step(tables) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
        const unsigned char* ddl = sqlite3_column_text(tables, 1);
        if (sqlite3_column_int(tables, 2) == 0 && ddl)
            moves.push_back(reinterpret_cast<const char*>(ddl));
        moves.push_back("INSERT INTO main.\"" + name + "\" SELECT * FROM kmdb_old_history.\"" + name + "\"");
    }
    sqlite3_finalize(tables);
    for (const std::string& sql : moves)
        if (execOn(db, sql, &error) != SQLITE_OK)
            return failed("copy");
    if (execOn(db, "COMMIT", &error) != SQLITE_OK)
        return failed("commit");
    execOn(db, "PRAGMA kmdb_old_history.wal_checkpoint(TRUNCATE); DETACH DATABASE kmdb_old_history", nullptr);
    if (std::rename(path.c_str(), (path + ".moved").c_str()) != 0) {
        setLastError(DB_STORAGE, "cannot rename history.db after moving its rows");
        return DB_STORAGE;
    }
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    return DB_OK;
}

void applySetup(Connection& conn)
{
    Environment& e = env();
    std::string sql;
    uint64_t version;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        sql = e.setupSql;
        version = e.setupVersion.load();
    }
    if (!sql.empty()) {
        std::string error;
        if (execOn(conn.db(), sql, &error) != SQLITE_OK)
            setLastError(DB_STATEMENT, "connection setup failed: " + error);
    }
    conn.setupVersion = version;
}

} // namespace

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

std::shared_ptr<Connection> threadConnection(int* rc)
{
    Environment& e = env();
    const uint64_t gen = e.generation.load(std::memory_order_acquire);
    if (t_slot.conn && t_slot.conn->generation() == gen && t_slot.conn->db()) {
        t_slot.conn->runRequests();
        if (t_slot.conn->setupVersion != e.setupVersion.load(std::memory_order_acquire))
            applySetup(*t_slot.conn);
        return t_slot.conn;
    }
    // A connection of an earlier opening stays with a transaction still on it.
    t_slot.conn.reset();
    DatabaseOptions options;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        if (!e.open) {
            setLastError(DB_MISUSE, "no database is open");
            if (rc)
                *rc = DB_MISUSE;
            return nullptr;
        }
        options = e.options;
    }
    sqlite3* db = nullptr;
    const int code = openConnection(options, &db);
    if (code != DB_OK) {
        if (rc)
            *rc = code;
        return nullptr;
    }
    auto conn = std::make_shared<Connection>(db, gen, options.statementCacheSize);
    applySetup(*conn);
    t_slot.conn = conn;
    return conn;
}

std::shared_ptr<Connection> currentThreadConnection(int* rc)
{
    if (t_slot.conn && t_slot.conn->db())
        return t_slot.conn;
    return threadConnection(rc);
}

int openDatabase(const DatabaseOptions& options)
{
    closeDatabase();
    if (options.folder.empty() || !makeFolder(options.folder)) {
        setLastError(DB_STORAGE, "cannot create the database folder '" + options.folder + "'");
        return DB_STORAGE;
    }
    Environment& e = env();
    e.writerTimeoutMs = options.writerTimeoutMs;
    e.cursorMemoryBytes = options.cursorMemoryBytes;
    // Creating the file and the layer's tables is a write like any other.
    writerLock().setLockFile(lockPath(options));
    const uint64_t me = currentThreadToken();
    int rc = writerLock().acquire(me, writerDeadline());
    if (rc != DB_OK)
        return rc;
    struct Release {
        uint64_t owner;
        ~Release() { writerLock().release(owner); }
    } release{me};
    sqlite3* db = nullptr;
    rc = openConnection(options, &db);
    if (rc != DB_OK)
        return rc;
    std::string error;
    // The layer's own objects: stored procedure bodies and global settings.
    const char* setup = "PRAGMA journal_mode = WAL;"
                        "CREATE TABLE IF NOT EXISTS KMDBProcedure (name TEXT PRIMARY KEY COLLATE NOCASE,"
                        " params TEXT NOT NULL DEFAULT '', body TEXT NOT NULL, kind TEXT NOT NULL DEFAULT 'tsql',"
                        " number INTEGER);"
                        "CREATE TABLE IF NOT EXISTS KMGlobalParam (name TEXT PRIMARY KEY COLLATE NOCASE,"
                        " value TEXT);";
    if (execOn(db, setup, &error) != SQLITE_OK) {
        sqlite3_close_v2(db);
        setLastError(DB_STORAGE, error);
        return DB_STORAGE;
    }
    // Catalogues of an earlier layout lack the kind and the number.
    execOn(db, "ALTER TABLE KMDBProcedure ADD COLUMN kind TEXT NOT NULL DEFAULT 'tsql'", nullptr);
    execOn(db, "ALTER TABLE KMDBProcedure ADD COLUMN number INTEGER", nullptr);
    execOn(db, "CREATE INDEX IF NOT EXISTS ix_KMDBProcedure_number ON KMDBProcedure (number)", nullptr);
    rc = moveHistoryFile(db, options);
    sqlite3_close_v2(db);
    if (rc != DB_OK)
        return rc;
    std::lock_guard<std::mutex> lock(e.mutex);
    e.options = options;
    e.open = true;
    e.generation.fetch_add(1, std::memory_order_release);
    return DB_OK;
}

void closeDatabase()
{
    Environment& e = env();
    std::string folder;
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
    t_slot.conn.reset();
    // Fold the log into the database file, behind the writer lock; a writer
    // busy past the timeout leaves that to a later checkpoint.
    const uint64_t me = currentThreadToken();
    if (writerLock().acquire(me, writerDeadline()) != DB_OK)
        return;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
        SQLITE_OK) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        execOn(db, "PRAGMA main.wal_checkpoint(PASSIVE);", nullptr);
    }
    sqlite3_close_v2(db);
    writerLock().release(me);
}

bool isDatabaseOpen()
{
    std::lock_guard<std::mutex> lock(env().mutex);
    return env().open;
}

DatabaseOptions databaseOptions()
{
    std::lock_guard<std::mutex> lock(env().mutex);
    return env().options;
}

int executeNative(const std::string& sql, std::string* error)
{
    int rc = DB_OK;
    std::shared_ptr<Connection> conn = threadConnection(&rc);
    if (!conn)
        return rc;
    std::string msg;
    int src;
    {
        WriteScope write(*conn);
        if (write.rc != DB_OK)
            return write.rc;
        src = execOn(conn->db(), sql, &msg);
    }
    if (src != SQLITE_OK) {
        const int code = conn->fail(src);
        setLastError(code, msg);
        if (error)
            *error = msg;
        return code;
    }
    return DB_OK;
}

} // namespace kmdb
