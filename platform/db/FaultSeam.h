#pragma once
// A test hook: the next N statements of one kind against one database object
// return a chosen result code and change nothing. Tests reach the error paths
// of the code above the layer with exactly the code a path is about (100,
// 101, 1025, ...). Unarmed, a statement pays one relaxed atomic load.
#include <atomic>
#include <string>

struct sqlite3;

namespace kmdb {

enum class FaultKind {
    Read,             // a table, view or cursor read: open, getOneRow, fetch, count
    Insert,
    Update,
    Delete,
    Procedure,        // a stored procedure call (openCursor of a procedure object)
    TransactionStart, // DBtran::startTran
    Commit,           // DBtran::commitTran: the transaction stays open
    GroupCommit,      // the commit of writes one writer ran for several
                      // threads together: rolled back, each of them fails
};

// Arms the next `count` statements of `kind` against `object` (the database
// object a table object names, without case; empty: any object) to return
// `code`. Transaction starts and commits (of groups too) name no object: pass "". Armed
// faults add up; they are shared by all threads, each taken once. With
// `skip`, the first `skip` matching statements run first: a cursor that fails
// after k rows is (open + k fetches) skipped.
void injectFault(FaultKind kind, const std::string& object, int code, int count = 1, int skip = 0);
// Disarms every fault.
void clearFaults();
// Statements still to fail for exactly this kind and object.
int armedFaults(FaultKind kind, const std::string& object);

// A test hook: every connection opened from now on stops the process, naming
// the statement, when a statement starts on it outside a NoCancel scope
// (SQLite's file calls are cancellation points: a thread cancelled there
// would unwind through SQLite).
void checkCancellationHeld();
// For the layer, as it opens a connection.
void watchStatements(sqlite3* db);

namespace detail {
extern std::atomic<int> g_armedFaults;
int takeFault(FaultKind kind, const char* object);
} // namespace detail

// For the layer, before a statement runs: 0, or the code of an armed fault
// the statement takes (the thread's error text then says it was injected).
inline int takeFault(FaultKind kind, const char* object)
{
    if (detail::g_armedFaults.load(std::memory_order_relaxed) == 0)
        return 0;
    return detail::takeFault(kind, object);
}

} // namespace kmdb
