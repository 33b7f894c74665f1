// The fault-injection seam: armed faults in a list under a lock, and a count
// the statements look at first.
#include "platform/db/FaultSeam.h"

#include "platform/db/Errors.h"
#include "platform/db/NoCancel.h"
#include "platform/process/ForkHold.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <strings.h>
#include <vector>

namespace kmdb {

namespace detail {
// Count of armed faults, stored with relaxed order under g_mutex after each change so it always
// follows g_faults.size(); the list itself is only read under the lock.
std::atomic<int> g_armedFaults{0};
}

namespace {

// An armed fault: an empty object matches every statement of its kind, code is what each failing
// statement returns, and left counts failures still due before the fault is removed.
struct Fault {
    FaultKind kind;
    std::string object;
    int code;
    int left;
    int skip; // matching statements still to let through
};

std::mutex g_mutex;
std::vector<Fault> g_faults; // in the order armed: the oldest matching fault goes first
// Hands the mutex to holdAcrossFork with rank FaultSeam during static initialisation; the comma
// expression lets a const bool initializer make the call.
const bool g_faultsHeld = (holdAcrossFork(ForkHold{ForkRank::FaultSeam, &g_mutex}), true);

const char* kindName(FaultKind kind)
{
    switch (kind) {
    case FaultKind::Read: return "read";
    case FaultKind::Insert: return "insert";
    case FaultKind::Update: return "update";
    case FaultKind::Delete: return "delete";
    case FaultKind::Procedure: return "procedure call";
    case FaultKind::TransactionStart: return "transaction start";
    case FaultKind::Commit: return "commit";
    case FaultKind::GroupCommit: return "group commit";
    }
    return "statement";
}

// A name as SQL gives it: "dbo.X", "history.X" and [X] name X.
std::string bareName(const char* object)
{
    std::string name = object ? object : "";
    // The last dot is used, so "history.[Jobs]" becomes "[Jobs]" and then "Jobs"; a null object
    // gives an empty name.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(0, dot + 1);
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    return name;
}

} // namespace

void injectFault(FaultKind kind, const std::string& object, int code, int count, int skip)
{
    // A fault with no count or a zero code could never fail a statement, so it is not armed; a
    // negative skip counts as zero.
    if (count <= 0 || code == 0)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_faults.push_back(Fault{kind, bareName(object.c_str()), code, count, skip > 0 ? skip : 0});
    detail::g_armedFaults.store(static_cast<int>(g_faults.size()), std::memory_order_relaxed);
}

void clearFaults()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_faults.clear();
    detail::g_armedFaults.store(0, std::memory_order_relaxed);
}

// Sums only the failures still left, not the skips, and matches names exactly, so a fault armed
// for every object is counted only when asked for with an empty name.
int armedFaults(FaultKind kind, const std::string& object)
{
    const std::string name = bareName(object.c_str());
    std::lock_guard<std::mutex> lock(g_mutex);
    int left = 0;
    for (const Fault& f : g_faults)
        if (f.kind == kind && strcasecmp(f.object.c_str(), name.c_str()) == 0)
            left += f.left;
    return left;
}

int detail::takeFault(FaultKind kind, const char* object)
{
    const std::string name = bareName(object);
    int code = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (auto it = g_faults.begin(); it != g_faults.end(); ++it) {
            // Names compare case-insensitively; only the first matching fault in the list is ever
            // looked at per statement.
            if (it->kind != kind || (!it->object.empty() && strcasecmp(it->object.c_str(), name.c_str()) != 0))
                continue;
            if (it->skip > 0) {
                --it->skip; // this statement runs; a younger fault does not take it either
                break;
            }
            code = it->code;
            // The erase is followed straight by break, so the invalidated iterator is never used.
            if (--it->left == 0)
                g_faults.erase(it);
            break;
        }
        g_armedFaults.store(static_cast<int>(g_faults.size()), std::memory_order_relaxed);
    }
    // The last error is recorded after the lock is released.
    if (code != 0)
        setLastError(code, std::string("injected fault on ") + kindName(kind) + (name.empty() ? "" : " of " + name));
    return code;
}

namespace {

std::atomic<bool> g_checkCancellation{false};

// SQLite trace callback run as each statement starts; it aborts the process when the thread does
// not hold NoCancel.
int statementStarts(unsigned, void*, void* stmt, void*)
{
    if (!NoCancel::held()) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        std::fprintf(stderr, "SQLite entered with cancellation allowed: %s\n", sql ? sql : "?");
        std::abort();
    }
    return 0;
}

} // namespace

// Connections passed to watchStatements before this call stay unwatched, so it must come before
// they open.
void checkCancellationHeld() { g_checkCancellation = true; }

void watchStatements(sqlite3* db)
{
    if (g_checkCancellation)
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, statementStarts, nullptr);
}

} // namespace kmdb
