#pragma once
// The database layer: table objects over tables, views, stored procedures and
// cursors, and the transactions they join.
#include "platform/db/DBResult.h"

#include <boost/interprocess/sync/interprocess_recursive_mutex.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class DBtran;
class KMDBRowBase;
class KMDBDataTypeBase;
struct sqlite3_stmt;

namespace kmdb {
enum class PartFault : unsigned char;
class Connection;
struct CursorState;
struct TableReadMemo;
struct SqlLiteral;
struct AdaptedSql;
struct ProcedureDef;
namespace tsql {
struct Program;
}
}

// Where one column of a row struct lives. group is the struct-def letter:
// i f b x t s u; size is N for sN/uN and 0 for the owned texts s/u.
struct KMDBColumnDesc {
    const char* name;
    char group;
    int size;
    size_t offset;
};

// A NULL column is marked with this indicator after a read; setting it before
// a write stores NULL.
constexpr long long KMDB_NULL_DATA = -1;

// Hints a facade leaves on the transaction objects it reads through.
enum DB_Hint : int32_t {
    DB_HINT_NONE = 0,
    DB_HINT_READ_ALONE = 2, // a transaction object of the reader's own, never started
    DB_HINT_READ = 6,       // a read, on the caller's transaction or one of its own
};

class KMSimpleDBConnObject {
public:
    void setExtIndicatorArray(void* p) { m_indicators = static_cast<long long*>(p); }
    long long* indicators() const { return m_indicators; }

private:
    long long* m_indicators = nullptr;
};

class FXLockableResource {
public:
    void SetLockOwner();
    void ClearLockOwner() { m_owner = 0; }
    uint32_t owner() const { return m_owner; }

protected:
    uint32_t m_owner = 0;
};

// Process-wide recursive lock; a failure to lock is swallowed (the caller goes
// on), and the Unlock that follows it then leaves the mutex alone.
class FXCriticalSection : public FXLockableResource {
public:
    void Lock();
    void Unlock();
    // In a child forked while this thread held it (Lock before the fork): the
    // child's thread is another thread to the mutex, so it is made afresh.
    void StartAfreshInChild();

private:
    // Never destroyed: table objects that end as statics go at exit may still
    // join under it, and a forked child makes it afresh over its parent's.
    union Held {
        boost::interprocess::interprocess_recursive_mutex mutex;
        Held() : mutex() {}
        ~Held() {}
    } m_held;
    std::atomic<uint64_t> m_holder{0}; // thread token of the holder
    int m_depth = 0;                   // the holder's Lock calls that took it
};

namespace kmdb {
struct RowLayout;
}

class DBtable {
public:
    // selector: 0 main database, 5 history database.
    DBtable(const char* name, int selector, DBtran* tran);
    virtual ~DBtable();
    DBtable(const DBtable&) = delete;
    DBtable& operator=(const DBtable&) = delete;

    // ---- statement parts ----
    // The condition (without WHERE) of the next read, update or delete.
    int setWhere(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Appends a condition joined by `conjunction` (e.g. " AND ").
    int setCatWhere(const char* conjunction, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void setOrderBy(const char* text);
    void setTop(int rows);   // 0 or less: no limit
    void setIsolationType(int type) { m_isolation = type; }
    const char* getTableName() const { return m_tableName.c_str(); }
    const char* getWhereClause() const { return m_whereText; }

    // ---- statements ----
    int rowInsert(bool fetchSerial = true);
    int rowUpdate();                                   // writes the held row
    int rowUpdate(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int rowDelete();
    long long getRowsInTable(int* code, bool);
    // A cursor is the thread's that opened it until closeCursor (also past
    // its last row) or the object's end: meanwhile every call of another
    // thread on the object answers 1003 and changes nothing. With no cursor
    // open, a call runs on the calling thread's connection (or its DBtran's).
    int openCursor();
    int fetchCursor(bool fetchFlag = true);
    int closeCursor();
    // A procedure's whole result as one text (its first column, row after row).
    int fetchXml(std::string& out);

    static std::string getErrorStr(int code);

    // Typed binding (non-zero) or text-list binding (0) of procedure inputs,
    // and typed column schemas in table objects.
    static int b_newDBBase;
    static FXCriticalSection DBCriticalSection;

    // ---- input binding and text building (generated code) ----
    void ClearBoundInputs();
    int BindInput(KMDBDataTypeBase* value);   // takes ownership
    int valuesClauseCheck(size_t size);
    int querySizeCheck(size_t size, bool);
    int whereClauseCheck(size_t size);
    int CallDBsprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 4, 5)));
    int CallDBsprintfWrapper(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void dataBindClearFirstTime();
    void dataBindClear();
    void setExtIndicatorArray(void* p);
    void setRowLayout(void* row, const KMDBColumnDesc* columns, int count);

    // ---- what was built, for diagnostics and tests ----
    size_t reservedValuesSize() const { return m_valuesReserved; }
    size_t reservedQuerySize() const { return m_queryReserved; }
    size_t reservedWhereSize() const { return m_whereReserved; }
    const std::string& valuesText() const { return m_valuesText; }
    const std::string& queryText() const { return m_queryText; }
    size_t boundInputCount() const { return m_boundInputs.size(); }
    KMDBRowBase* rowSchema() const { return m_rowSchema; }
    DBtran* transaction() const { return m_tran; }
    void* rowData() const { return m_rowPtr; }
    int kind() const { return m_kind; }

protected:
    const char* m_message = nullptr;
    int m_kind = 1;
    const char* m_columnList = "";
    void* m_serialField = nullptr;
    uint64_t m_serialAux = 0;
    const char* m_serialName = nullptr;
    char m_procStamp[21] = {};
    KMDBRowBase* m_rowSchema = nullptr;
    bool m_inputsBound = false;

    DBtran* m_tran;
    std::string m_tableName;
    char* m_whereText;
    size_t m_whereSize;
    KMSimpleDBConnObject* m_conn;

    // A cursor's bare SQL arguments (a condition, a table name), each a
    // statement part of its batch: checked alone as the template is filled,
    // and a fault refused by the next open.
    void checkPastedParts(std::initializer_list<std::pair<const char*, size_t>> parts);

private:
    friend int getOneRow(DBtable*, bool, int, int);
    std::shared_ptr<kmdb::Connection> connection(int* rc);
    kmdb::RowLayout layout() const;
    struct RowStatements {
        std::string insert;
        std::string update; // "UPDATE t SET a = ?1, ... " awaiting its WHERE
        int columns = 0;
    };
    const RowStatements& rowStatements() const;
    bool isSerial(const KMDBColumnDesc& c) const;
    int fail(int code);
    int runWrite(const std::string& sql, int firstLiteral, const void* literals, bool bindRow, bool countChanges);
    int openTableCursor();
    int openBatchCursor(const std::string& batch);
    int startRunner(std::shared_ptr<const kmdb::tsql::Program> program, std::shared_ptr<kmdb::Connection> conn,
                    const std::vector<std::string>* names, const std::vector<kmdb::SqlLiteral>* values);
    int finishRunner();
    int runNative(const kmdb::ProcedureDef& def, std::shared_ptr<kmdb::Connection> conn,
                  const std::vector<kmdb::SqlLiteral>& inputs);
    int openProcedureCursor();
    int stepSource();
    void readAhead();
    int fetchAhead();
    void replaceWhere(const std::string& text);
    std::string tailClauses(bool withOrder) const;
    // 0, or DB_BAD_INPUT with the thread's error text when a statement part
    // of this object is not whole on its own: a piece of its condition, its
    // ORDER BY (withOrder), set (an UPDATE's SET list) when given.
    int refuseParts(bool withOrder, const std::string* set = nullptr) const;
    static int refusePart(kmdb::PartFault fault, const char* text, size_t size);
    // The same for a whole batch or input text holding a value's NUL, shown
    // from a little before it.
    static int refuseCutValue(const std::string& text);
    // The condition's text from `from` on (the whole of it, or the piece
    // setCatWhere added) checked as a part, unless an earlier piece failed.
    void checkWherePiece(size_t from);

    int m_selector;
    int m_isolation = 0;
    int m_top = 0;
    std::string m_orderBy;
    std::vector<char> m_whereBuffer;
    // The condition's formatted length: a NUL it holds (a %c of 0) is part
    // of it, so that the statement holds it too and is refused.
    size_t m_whereLength = 0;
    // The first piece of the condition (setWhere's, or one setCatWhere
    // added) that is not whole on its own: its fault and where it stands in
    // the condition. Pieces are checked as they are set, the rest per statement.
    kmdb::PartFault m_whereFault{};
    size_t m_whereFaultFrom = 0;
    size_t m_whereFaultTo = 0;
    kmdb::PartFault m_orderFault{};
    kmdb::PartFault m_pastedFault{};
    std::string m_pastedRefused; // the cursor argument that failed
    std::string m_valuesText;
    std::string m_queryText;
    size_t m_valuesReserved = 0;
    size_t m_queryReserved = 0;
    size_t m_whereReserved = 0;
    std::vector<std::unique_ptr<KMDBDataTypeBase>> m_boundInputs;
    void* m_rowPtr = nullptr;
    const KMDBColumnDesc* m_columns = nullptr;
    int m_columnCount = 0;
    KMSimpleDBConnObject m_connObject;
    std::unique_ptr<kmdb::CursorState> takeCursor();
    void releaseCursor();
    // At the end: the cursor closed, its state and the read memo kept for
    // the thread's next table objects.
    void shelveSpares();
    // In a child forked while the database was open: what the object holds
    // of the parent's connection (an open cursor, its last read's statement)
    // is left as it is, never reset nor finalized there.
    void leaveParentsStatements();
    kmdb::TableReadMemo& readMemo();
    // An UPDATE or DELETE text adapted: the object's last write's SQL when
    // the text has its shape. Sets sql and literals, or returns the refusal.
    int adaptWrite(const std::string& text, const std::string*& sql, const std::vector<kmdb::SqlLiteral>*& literals,
                   kmdb::AdaptedSql& scratch);

    // One thread at a time is inside the object's calls, and the thread that
    // opened its cursor keeps it until the cursor is closed: the holder's
    // thread token shifted left, the low bit set while the cursor is open.
    // Another thread's call is refused before it touches anything
    // (TableClaim.h).
    class Claim;
    std::atomic<uint64_t> m_holder{0};
    int m_holds = 0; // the holder's calls in progress, one inside another
    // In the destructor on a thread other than the cursor's: what the cursor
    // holds of that thread's connection is left to that thread.
    void leaveCursorToItsThread();

    std::unique_ptr<kmdb::CursorState> m_cursor;
    std::unique_ptr<kmdb::CursorState> m_spareCursor;
    bool m_oneRow = false; // getOneRow: the cursor reads one row, no read-ahead
    std::unique_ptr<kmdb::TableReadMemo> m_readMemo;
    void buildTail(std::string& out, bool withOrder) const;
    void giveBack(kmdb::CursorState& c);
};

// A transaction belongs to the thread that started it: its table objects run
// their statements on that thread's connection, and any other thread gets
// DB_MISUSE from it and changes nothing.
class DBtran {
public:
    explicit DBtran(bool = false);
    ~DBtran();   // an open transaction is rolled back
    DBtran(const DBtran&) = delete;
    DBtran& operator=(const DBtran&) = delete;

    // Begins a write transaction on the calling thread's connection (a
    // savepoint when that thread already has one open). 0 or a result code.
    // Set to isolation type 4 (read uncommitted) first, it begins as a read:
    // it waits for no writer, and takes the writer lock only at its first
    // write (1025 then when another writer has committed since it read).
    int startTran();
    void setIsolationType(int type) { m_isolation = type; }
    int commitTran(bool = false);
    int rollbackTran();
    void addObject(DBtable* table);
    void setHint(DB_Hint h) { m_hint = h; }
    DB_Hint getHint() const { return m_hint; }

    // Started on this thread, and not ended by itself, by an outer rollback
    // or by the database.
    bool isActive() const;
    const std::shared_ptr<kmdb::Connection>& connection() const { return m_conn; }
    // Where a table object's statement runs: 0 in this transaction (conn
    // set), DB_NO_DATA on its own (never started, or ended), or a refusal
    // code (another thread's transaction, or one the database rolled back).
    int statementConnection(std::shared_ptr<kmdb::Connection>& conn) const;

private:
    friend class DBtable;
    int end(bool commit);
    bool onOwnerThread() const;
    void reset();
    // Open on a thread other than the one of this token: read by other
    // threads, which touch nothing else of the object.
    bool openElsewhere(uint64_t thread) const
    {
        const uint64_t owner = m_owner.load(std::memory_order_relaxed);
        return owner != 0 && owner != thread;
    }

    DB_Hint m_hint = DB_HINT_NONE;
    int m_isolation = 0;
    std::shared_ptr<kmdb::Connection> m_conn;
    int m_level = 0;
    uint64_t m_id = 0;
    // Token of the thread that started it while it is open (level and
    // connection set), else 0.
    std::atomic<uint64_t> m_owner{0};
    std::vector<DBtable*> m_objects;
};

// Reads the first matching row into the table object's row: 0 row, 100 none.
int getOneRow(DBtable* table, bool, int, int);
// Reads the next row; *state starts at 0. 0 row, 100 end (then closeCursor).
int getNextRow(DBtable* table, int* state, int, int);
