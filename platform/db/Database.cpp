#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/db/TableFunctions.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

namespace kmdb {

namespace {

struct Environment {
    std::mutex mutex;
    DatabaseOptions options;
    bool open = false;
    std::atomic<uint64_t> generation{0};
    std::atomic<int> writerTimeoutMs{30000};
    std::string setupSql;
    std::atomic<uint64_t> setupVersion{0};
};

Environment& env()
{
    static Environment* e = new Environment(); // lives for the process: threads may outlive statics
    return *e;
}

WriterLock& theWriterLock()
{
    static WriterLock* lock = new WriterLock();
    return *lock;
}

thread_local int t_lastCode = 0;
thread_local std::string t_lastDetail;

// Holds the thread's connection. Only its own thread closes it, when the
// thread ends or finds the database reopened; connections never checkpoint on
// close (checkpoints run at commit, behind the writer lock), so closing
// needs no lock.
struct ThreadSlot {
    std::shared_ptr<Connection> conn;
};
thread_local ThreadSlot t_slot;

// ---- SQL Server functions the library's texts call ----

// CAST/CONVERT to varchar(n): texts are cut at n characters; a number that
// does not fit becomes "*" as SQL Server renders it.
void fnVarchar(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const long long n = sqlite3_value_int64(argv[1]);
    const int type = sqlite3_value_type(argv[0]);
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    if (n < 0) {
        sqlite3_result_text(ctx, text, bytes, SQLITE_TRANSIENT);
        return;
    }
    // Count UTF-8 characters up to n.
    int cut = 0;
    long long chars = 0;
    while (cut < bytes && chars < n) {
        const unsigned char c = static_cast<unsigned char>(text[cut]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (cut + len > bytes)
            len = bytes - cut;
        cut += len;
        ++chars;
    }
    if (cut < bytes && type == SQLITE_INTEGER) {
        sqlite3_result_text(ctx, "*", 1, SQLITE_STATIC);
        return;
    }
    if (cut < bytes && type == SQLITE_FLOAT) {
        sqlite3_result_error(ctx, "Arithmetic overflow error converting numeric to data type varchar.", -1);
        return;
    }
    sqlite3_result_text(ctx, text, cut, SQLITE_TRANSIENT);
}

void fnDatalength(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_null(ctx); return;
    case SQLITE_INTEGER: {
        const long long v = sqlite3_value_int64(argv[0]);
        sqlite3_result_int(ctx, v >= INT32_MIN && v <= INT32_MAX ? 4 : 8);
        return;
    }
    case SQLITE_FLOAT: sqlite3_result_int(ctx, 8); return;
    default: sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
    }
}

// LEN ignores trailing blanks.
void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const unsigned char* s = sqlite3_value_text(argv[0]);
    int bytes = sqlite3_value_bytes(argv[0]);
    while (bytes > 0 && s[bytes - 1] == ' ')
        --bytes;
    long long chars = 0;
    for (int i = 0; i < bytes; ++i)
        if ((s[i] & 0xC0) != 0x80)
            ++chars;
    sqlite3_result_int64(ctx, chars);
}

void fnGetdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    if (sqlite3_user_data(ctx) != nullptr)
        gmtime_r(&secs, &tm);
    else
        localtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03lld", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

void registerFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "tsql_varchar", 2, flags, nullptr, fnVarchar, nullptr, nullptr);
    sqlite3_create_function(db, "DATALENGTH", 1, flags, nullptr, fnDatalength, nullptr, nullptr);
    sqlite3_create_function(db, "LEN", 1, flags, nullptr, fnLen, nullptr, nullptr);
    static int utc = 1; // GETDATE is the server's local time, GETUTCDATE UTC
    sqlite3_create_function(db, "GETDATE", 0, SQLITE_UTF8, nullptr, fnGetdate, nullptr, nullptr);
    sqlite3_create_function(db, "GETUTCDATE", 0, SQLITE_UTF8, &utc, fnGetdate, nullptr, nullptr);
    registerTableFunctions(db);
}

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
std::string historyPath(const DatabaseOptions& o) { return o.folder + "/history.db"; }

// Opens one connection with the history file attached and our settings.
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
    sqlite3_busy_timeout(db, env().writerTimeoutMs.load());
    std::string error;
    const std::string setup = "PRAGMA foreign_keys = ON;"
                              "ATTACH DATABASE '" + escapeSqlText(historyPath(o)) + "' AS " + kHistorySchema + ";"
                              "PRAGMA main.synchronous = NORMAL;"
                              "PRAGMA history.synchronous = NORMAL;"
                              "PRAGMA temp_store = MEMORY;";
    rc = execOn(db, setup, &error);
    if (rc != SQLITE_OK) {
        setLastError(DB_STORAGE, error);
        sqlite3_close_v2(db);
        return DB_STORAGE;
    }
    registerFunctions(db);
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

} // namespace

// ---- WriterLock ----

int WriterLock::acquire(int timeoutMs)
{
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_count > 0 && m_owner == me) {
        ++m_count;
        return DB_OK;
    }
    if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_count == 0; }))
        return DB_DEADLOCK;
    m_owner = me;
    m_count = 1;
    return DB_OK;
}

void WriterLock::acquireBlocking()
{
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_count > 0 && m_owner == me) {
        ++m_count;
        return;
    }
    m_cv.wait(lock, [this] { return m_count == 0; });
    m_owner = me;
    m_count = 1;
}

void WriterLock::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == 0 || m_owner != std::this_thread::get_id())
            return;
        if (--m_count > 0)
            return;
        m_owner = std::thread::id();
    }
    m_cv.notify_one();
}

bool WriterLock::heldByCurrentThread() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count > 0 && m_owner == std::this_thread::get_id();
}

WriterLock& writerLock() { return theWriterLock(); }

WriteScope::WriteScope(const Connection& conn, bool writes)
{
    if (!writes || conn.txDepth > 0)
        return;
    if (theWriterLock().acquire(writerTimeoutMs()) != DB_OK) {
        setLastError(DB_DEADLOCK, "timed out waiting for another writer");
        rc = DB_DEADLOCK;
        return;
    }
    m_held = true;
}

WriteScope::~WriteScope()
{
    if (m_held)
        theWriterLock().release();
}
int writerTimeoutMs() { return env().writerTimeoutMs.load(); }

// ---- Connection ----

Connection::Connection(sqlite3* db, uint64_t generation, unsigned cacheSize)
    : m_db(db), m_generation(generation), m_cacheSize(cacheSize == 0 ? 1 : cacheSize)
{
}

Connection::~Connection() { close(); }

void Connection::close()
{
    if (!m_db)
        return;
    for (auto& kv : m_cache)
        for (sqlite3_stmt* s : kv.second.idle)
            sqlite3_finalize(s);
    m_cache.clear();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

int Connection::checkout(const std::string& sql, sqlite3_stmt** stmt)
{
    *stmt = nullptr;
    if (!m_db) {
        setLastError(DB_MISUSE, "the database is closed");
        return DB_MISUSE;
    }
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
    if (!stmt)
        return;
    sqlite3_reset(stmt); // every user binds all its parameters again
    if (!m_db || sql.size() > 64 * 1024) { // huge one-off texts are not worth keeping
        sqlite3_finalize(stmt);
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

namespace {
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
        if (t_slot.conn->setupVersion != e.setupVersion.load(std::memory_order_acquire))
            applySetup(*t_slot.conn);
        return t_slot.conn;
    }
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

// ---- errors ----

void setLastError(int code, const std::string& detail)
{
    t_lastCode = code;
    t_lastDetail = detail;
}

std::string lastErrorDetail(int code) { return code == t_lastCode ? t_lastDetail : std::string(); }

int mapSqliteResult(int rc, sqlite3* db)
{
    int code;
    switch (rc) {
    case SQLITE_OK:
    case SQLITE_ROW:
        return DB_OK;
    case SQLITE_DONE:
        return DB_NO_DATA;
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
        code = DB_DUP_PRIMARY;
        break;
    case SQLITE_CONSTRAINT_UNIQUE:
        code = DB_DUP_UNIQUE;
        break;
    default:
        switch (rc & 0xff) {
        case SQLITE_CONSTRAINT: code = DB_CONSTRAINT; break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: code = DB_DEADLOCK; break;
        case SQLITE_ERROR:
        case SQLITE_RANGE:
        case SQLITE_MISMATCH:
        case SQLITE_TOOBIG:
        case SQLITE_SCHEMA: code = DB_STATEMENT; break;
        case SQLITE_MISUSE: code = DB_MISUSE; break;
        default: code = DB_STORAGE; break;
        }
    }
    setLastError(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    return code;
}

// ---- environment ----

int openDatabase(const DatabaseOptions& options)
{
    closeDatabase();
    if (options.folder.empty() || !makeFolder(options.folder)) {
        setLastError(DB_STORAGE, "cannot create the database folder '" + options.folder + "'");
        return DB_STORAGE;
    }
    Environment& e = env();
    e.writerTimeoutMs = options.writerTimeoutMs;
    // Creating the files and the layer's tables is a write like any other.
    theWriterLock().acquireBlocking();
    struct Release {
        ~Release() { theWriterLock().release(); }
    } release;
    sqlite3* db = nullptr;
    int rc = openConnection(options, &db);
    if (rc != DB_OK)
        return rc;
    std::string error;
    // The layer's own objects: stored procedure bodies and global settings.
    const char* setup = "PRAGMA main.journal_mode = WAL; PRAGMA history.journal_mode = WAL;"
                        "CREATE TABLE IF NOT EXISTS KMDBProcedure (name TEXT PRIMARY KEY COLLATE NOCASE,"
                        " params TEXT NOT NULL DEFAULT '', body TEXT NOT NULL);"
                        "CREATE TABLE IF NOT EXISTS KMGlobalParam (name TEXT PRIMARY KEY COLLATE NOCASE,"
                        " value TEXT);";
    if (execOn(db, setup, &error) != SQLITE_OK) {
        sqlite3_close_v2(db);
        setLastError(DB_STORAGE, error);
        return DB_STORAGE;
    }
    sqlite3_close_v2(db);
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
    // layer or end; a statement still running on one finishes on the old files.
    t_slot.conn.reset();
    // Fold the log into the database files, behind the writer lock.
    theWriterLock().acquireBlocking();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
        SQLITE_OK) {
        std::string ignored;
        execOn(db, "ATTACH DATABASE '" + escapeSqlText(folder + "/history.db") + "' AS " + kHistorySchema +
                       "; PRAGMA main.wal_checkpoint(PASSIVE); PRAGMA history.wal_checkpoint(PASSIVE);",
               &ignored);
    }
    sqlite3_close_v2(db);
    theWriterLock().release();
}

bool isDatabaseOpen()
{
    std::lock_guard<std::mutex> lock(env().mutex);
    return env().open;
}

const DatabaseOptions& databaseOptions() { return env().options; }

void setWriterTimeoutMs(int ms) { env().writerTimeoutMs = ms; }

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
        const int code = mapSqliteResult(src, conn->db());
        setLastError(code, msg);
        if (error)
            *error = msg;
        return code;
    }
    return DB_OK;
}

} // namespace kmdb
