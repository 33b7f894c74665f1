#pragma once
// Internal to the database layer: one thread's SQLite connection, its
// prepared-statement cache and the transaction levels open on it.
#include "platform/db/DBResult.h"
#include "platform/db/Errors.h"
#include "platform/db/KeptCounts.h"
#include "platform/db/LentStatement.h"
#include "platform/db/NoCancel.h"
#include "platform/db/StatementUnit.h"
#include "platform/db/WriterLock.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kmdb {

struct ProcedureDef;

// A procedure body this connection read, and the catalogue's stamp then.
struct KeptProcedure {
    std::shared_ptr<const ProcedureDef> def;
    long long catalog = -1;
    long long schema = -1;
};

// A table read of one shape (table, columns, TOP and the shape of its
// clauses): its SQL, and between reads its prepared statement, so that a new
// table object reading as an earlier one did adapts and builds nothing.
struct ReadPlan {
    std::string sql;
    sqlite3_stmt* idle = nullptr; // reset, ready for the next read
    bool kept = false;            // still among the connection's plans
};

// A savepoint the caller opened with executeNative inside a DBtran, and the
// number of levels open then.
struct NativeSavepoint {
    std::string name;
    int depth = 0;
};

// SQLite's authorizer callback (sqlite3_set_authorizer).
using Authorizer = int (*)(void*, int, const char*, const char*, const char*, const char*);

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
    // The read plan kept under key, or null; keeps one.
    std::shared_ptr<ReadPlan> readPlan(const std::string& key) const;
    void keepReadPlan(const std::string& key, std::shared_ptr<ReadPlan> plan);
    // Gives a plan's statement back, reset: to the plan when it has none.
    void checkin(ReadPlan& plan, sqlite3_stmt* stmt);
    // Finalizes a statement of this connection's, also once it is closed:
    // the last statement of a closed handle frees it.
    void finalize(sqlite3_stmt* stmt);
    // Where a table object keeps its statement between reads; taken back as
    // the connection closes (LentStatement.h).
    std::shared_ptr<LentStatement> lend();
    // Closes the handle; an open transaction is rolled back first. A
    // connection of the parent, in a forked child, is abandoned instead.
    void close();
    // Opened by the parent of this forked process: SQLite's rule is that the
    // child neither uses nor closes it.
    bool inherited() const;
    // Runs SQLite-dialect statements; 0 or a result code (error text set).
    int exec(const char* sql);
    // Runs one statement through the statement cache: the transaction
    // control statements, prepared once rather than at each use.
    int execOne(const std::string& sql);

    sqlite3* db() const { return m_db; }
    uint64_t generation() const { return m_generation; }
    // The thread the connection belongs to; only that thread uses it.
    uint64_t thread() const { return m_thread; }

    // The result code of a failed SQLite call. When SQLite has rolled the
    // open transaction back by itself (full disk, I/O error, out of memory,
    // a ROLLBACK conflict), the transaction levels end here too.
    int fail(int sqliteRc);
    // False when SQLite has ended the open transaction behind our back.
    bool transactionIntact();
    // After a statement: the transaction levels and the writer lock follow
    // what SQLite did, whoever ended the transaction (a ROLLBACK raised or
    // resolved by a conflict, a full disk). Run by fail() and after writes.
    void settle();
    // 1003 while a transaction begun as plain SQL was rolled back under its
    // thread and not yet ended by it (below), else 0.
    int refuseRolledBackNative() const;
    bool wasAborted(uint64_t tranId) const;
    void forgetAborted(uint64_t tranId);

    // Transaction levels (Transaction.cpp). begin: BEGIN IMMEDIATE behind the
    // writer lock, or a savepoint; a transaction that means to read only
    // (readOnly at the first level) begins deferred, without the lock. end:
    // commit or roll back `level` and every level inside it.
    int beginLevel(uint64_t tranId, bool readOnly = false);
    int endLevel(int level, bool commit);
    // Before a write inside the open transaction: takes the writer lock
    // when it began deferred (0, or 1025 past the writer timeout). Held until
    // the transaction ends.
    int ensureWriter();

    // What other threads leave to the owner, which does it the next time it
    // reaches the layer: the level of a DBtran destroyed elsewhere to roll
    // back, statements of table objects destroyed elsewhere to finalize.
    void requestRollback(int level, uint64_t tranId);
    void releaseLater(sqlite3_stmt* stmt);
    void runRequests();

    int txDepth = 0;            // open DBtran levels on this connection
    bool writerHeld = false;    // the open transaction holds the writer lock
    // A transaction begun as plain SQL (executeNative("BEGIN")) has written:
    // SQLite's write lock is this connection's until it ends, so the writer
    // lock stays with it too, or its own COMMIT would wait behind a writer
    // that waits for it.
    bool nativeWriter = false;
    // A transaction begun as plain SQL is open, as the last statement of
    // executeNative left it.
    bool nativeOpen = false;
    // That transaction was rolled back under its thread: by SQLite itself,
    // or because the database closed. As with a DBtran, nothing meant for it
    // runs on its own: the thread's writes get 1003 until its own ROLLBACK
    // (0) or COMMIT (1003) ends it.
    bool nativeRolledBack = false;
    // Lets go of the writer lock taken for one write outside a DBtran (held
    // on while a transaction begun as plain SQL has written; let go with the
    // hold it kept once that ends), with this connection warm for the writes
    // in line.
    void releaseWriter();
    // The DBtran owning each open level, outermost first: a DBtran whose level
    // an outer rollback has undone no longer finds itself here.
    std::vector<uint64_t> levelOwners;
    // The caller's savepoints open inside the levels, oldest first
    // (NativeSql.cpp): a text ends only those of the innermost level, so a
    // level's rollback undoes all of it. They go with the level they were
    // opened in.
    std::vector<NativeSavepoint> nativeSavepoints;
    uint64_t nextTranId = 1;
    uint64_t setupVersion = 0;  // connection setup SQL applied
    // A statement of the thread's has changed a setting of the connection or
    // its temporary schema (ConnectionState.h); ownSetUp counts the scopes in
    // which the layer does so on purpose.
    bool setUpChanged = false;
    int ownSetUp = 0;
    // While a writer starts its statement, SQLite's own busy waits end at the
    // same deadline as the writer lock's.
    SteadyTime busyDeadline{};
    // Foreign keys are off and table objects' deletes cascade set-based
    // (CascadeDelete.h); they go back on when the open transaction ends when
    // foreignKeysOnAtEnd is set.
    // Procedure bodies read on this connection, by name (Procedures.cpp).
    std::unordered_map<std::string, KeptProcedure> procedures;
    bool setBasedCascades = false;
    bool foreignKeysOnAtEnd = false;
    void foreignKeysBackOn();
    // The log has grown past the mark (Checkpoint.cpp): once the thread has
    // let go of the writer lock with nothing open, it asks the upkeep thread
    // for a checkpoint (and, while kept counts wait to be counted afresh,
    // for that), and goes on.
    bool checkpointDue = false;
    void checkpointIfDue();
    // The counts the schema keeps, as this connection knows them.
    KeptCountStatePtr keptCounts;
    // Whether the schemas can stop a statement part-way (StatementUnit).
    SchemaStops schemaStops;
    // Temporary tables of read-ahead cursors still to drop.
    std::vector<std::string> spillGarbage;
    uint64_t nextSpill = 1;
    // An authorizer of the caller's own, asked after the layer's
    // (setAuthorizer below).
    Authorizer authorizer = nullptr;
    void* authorizerArg = nullptr;

private:
    friend int busyHandler(void*, int);
    void evict();
    void abortLevels();
    // Forgets the handle and its statements without a call into SQLite.
    void abandon();

    struct Entry {
        std::vector<sqlite3_stmt*> idle;
        uint64_t lastUse = 0;
    };
    sqlite3* m_db;
    uint64_t m_generation;
    uint64_t m_thread;
    uint64_t m_fork; // forkGeneration() when opened
    unsigned m_cacheSize;
    uint64_t m_clock = 0;
    SteadyTime m_busyStart{};
    std::unordered_map<std::string, Entry> m_cache;
    std::unordered_map<std::string, std::shared_ptr<ReadPlan>> m_plans;
    void dropPlans();
    std::vector<uint64_t> m_aborted;   // DBtran ids SQLite rolled back
    std::mutex m_requestMutex;
    std::vector<std::pair<int, uint64_t>> m_requests;
    std::vector<sqlite3_stmt*> m_orphans;
    // What it lent to table objects (under m_requestMutex), the records
    // their objects let go of dropped as the list outgrows m_lentPrune.
    std::vector<std::weak_ptr<LentStatement>> m_lent;
    size_t m_lentPrune = 16;
    void takeBackLent();
    std::atomic<bool> m_hasRequests{false};
};

// The calling thread's connection to the open database (opened on first use).
// Null with *rc set when no database is open or the open failed.
std::shared_ptr<Connection> threadConnection(int* rc);
// 1003, the thread's last error saying that no database is open: what every
// call answers then, whatever else it would find wrong.
int refuseNoDatabase();
// The thread's connection as it is, without opening one or running what
// other threads left to it: for lookups made in the middle of a statement.
std::shared_ptr<Connection> currentThreadConnection(int* rc);

// For a call that runs on a connection it kept (a cursor's fetch): once the
// database has been closed under the thread's connection, lets go of it as
// the thread's next statement would, ending its transaction begun as plain
// SQL (rolled back, the writer lock freed) whatever still holds it.
void leaveClosedOpening();

// The layer's authorizer on conn's handle, put there as it opens
// (NativeSql.cpp): executeNative reads what each statement does from it.
void watchNativeStatements(Connection& conn);
// Has SQLite also ask fn (null: none) as statements are prepared on conn,
// after the layer's own authorizer, which sqlite3_set_authorizer would put
// out.
void setAuthorizer(Connection& conn, Authorizer fn, void* arg);

// Holds the writer lock for a write made outside a transaction (a transaction
// holds it already, or takes it here when it began as a read), and holds off
// cancellation from then on; only the wait in line may be cancelled. rc is
// 0, or 1025 with the thread's error text set. At its end the writes waiting
// in line may run on conn (WriteGroup.h): what the caller is told of its own
// statement (rows changed, SQLite's error) is read from conn before that.
class WriteScope {
public:
    // Refuses with 1003 a write on a thread whose transaction begun as plain
    // SQL was rolled back under it, unless endsRolledBack (executeNative,
    // whose ROLLBACK or COMMIT ends it, refuses the rest itself).
    WriteScope(Connection& conn, bool writes = true, bool endsRolledBack = false);
    ~WriteScope();
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

    int rc = DB_OK;

private:
    Connection* m_conn = nullptr;
    NoCancel m_noCancel{NoCancel::Waits::Cancellable}; // but for the wait in line
};

} // namespace kmdb
