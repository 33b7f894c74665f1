#pragma once
// Internal to the database layer: per-thread connections, the process-wide
// writer lock and the prepared-statement cache.
#include "platform/db/DBResult.h"

#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kmdb {

// Serialises every write and checkpoint of the process (SQLite 3.40 can
// corrupt a WAL database when two connections write or checkpoint at once).
// Recursive for its owning thread.
class WriterLock {
public:
    // 0, or DB_DEADLOCK after timeoutMs.
    int acquire(int timeoutMs);
    void acquireBlocking();
    void release();
    bool heldByCurrentThread() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::thread::id m_owner;
    int m_count = 0;
};

class Connection {
public:
    Connection(sqlite3* db, uint64_t generation, unsigned cacheSize);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Takes a prepared statement for sql out of the cache (or prepares one).
    // Returns 0 or a result code (error text set for the thread).
    int checkout(const std::string& sql, sqlite3_stmt** stmt);
    // Gives it back, reset, for the next user of the same text.
    void checkin(const std::string& sql, sqlite3_stmt* stmt);
    void close();

    sqlite3* db() const { return m_db; }
    uint64_t generation() const { return m_generation; }

    int txDepth = 0;            // open DBtran levels on this connection
    // The DBtran owning each open level, outermost first: a DBtran whose level
    // an outer rollback has undone no longer finds itself here.
    std::vector<uint64_t> levelOwners;
    uint64_t nextTranId = 1;
    uint64_t setupVersion = 0;  // connection setup SQL applied

private:
    void evict();

    struct Entry {
        std::vector<sqlite3_stmt*> idle;
        uint64_t lastUse = 0;
    };
    sqlite3* m_db;
    uint64_t m_generation;
    unsigned m_cacheSize;
    uint64_t m_clock = 0;
    std::unordered_map<std::string, Entry> m_cache;
};

// The calling thread's connection to the open database (opened on first use).
// Null with *rc set when no database is open or the open failed.
std::shared_ptr<Connection> threadConnection(int* rc);

WriterLock& writerLock();
int writerTimeoutMs();

// Holds the writer lock for a write made outside a transaction (a transaction
// holds it already). rc is 0, or 1025 with the thread's error text set.
class WriteScope {
public:
    WriteScope(const Connection& conn, bool writes = true);
    ~WriteScope();
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

    int rc = DB_OK;

private:
    bool m_held = false;
};

// Maps a SQLite result to a result code and records the detail text as the
// thread's last error.
int mapSqliteResult(int sqliteRc, sqlite3* db);
void setLastError(int code, const std::string& detail);
// The detail recorded for code on this thread, or empty.
std::string lastErrorDetail(int code);

} // namespace kmdb
