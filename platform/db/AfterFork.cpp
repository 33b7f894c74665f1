#include "platform/db/AfterFork.h"

#include "platform/db/DBResult.h"
#include "platform/db/Errors.h"
#include "platform/db/Upkeep.h"
#include "platform/process/ForkHold.h"

#include <sqlite3.h>

#include <mutex>

namespace kmdb {

namespace {

std::mutex g_handleMutex;
long long g_handles = 0; // under g_handleMutex
std::atomic<bool> g_refused{false};
std::atomic<uint64_t> g_generation{0};
// What the fork in progress found; written and read with g_handleMutex held
// by the forking thread.
bool g_openAtFork = false;

void findHandles() { g_openAtFork = g_handles > 0 || g_refused.load() || upkeepAlive(); }

void startChild()
{
    g_generation.fetch_add(1, std::memory_order_relaxed);
    if (g_openAtFork)
        g_refused.store(true, std::memory_order_release);
    g_openAtFork = false;
}

void endFork() { g_openAtFork = false; }

const bool g_handlesHeld = [] {
    holdAcrossFork(ForkHold{ForkRank::Handles, &g_handleMutex, findHandles, endFork, startChild});
    return true;
}();

} // namespace

bool forkedWhileOpen() { return g_refused.load(std::memory_order_acquire); }

int refuseForkedChild()
{
    setLastError(DB_MISUSE, "this process was forked while its parent had the database open, and SQLite forbids a "
                            "child to use what its parent opened: close the database before forking (the child then "
                            "opens it), or start a new program with exec");
    return DB_MISUSE;
}

void forkFindsOpen() { g_openAtFork = true; }

void sqliteHandleOpening()
{
    std::lock_guard<std::mutex> lock(g_handleMutex);
    ++g_handles;
}

void sqliteHandleGone()
{
    std::lock_guard<std::mutex> lock(g_handleMutex);
    --g_handles;
}

namespace {

// Run by SQLite as it frees a handle countGoneWhenFreed watches, or at once
// when it cannot register the watch (then the handle stays counted).
void handleFreed(void* p)
{
    auto* watching = static_cast<std::atomic<bool>*>(p);
    if (watching->load(std::memory_order_acquire))
        sqliteHandleGone();
    delete watching;
}

// The watch's function, should a statement call it: nothing.
void answerNothing(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_null(ctx); }

} // namespace

int countGoneWhenFreed(sqlite3* db)
{
    auto* watching = new std::atomic<bool>(false);
    const int rc = sqlite3_create_function_v2(db, "kmdb_handle_watch", 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, watching,
                                              answerNothing, nullptr, nullptr, handleFreed);
    if (rc == SQLITE_OK)
        watching->store(true, std::memory_order_release);
    return rc;
}

void onForkedChild(void (*fn)())
{
    (void)g_handlesHeld;
    holdAcrossFork(ForkHold{ForkRank::Handles, nullptr, nullptr, nullptr, fn});
}

uint64_t forkGeneration() { return g_generation.load(std::memory_order_relaxed); }

} // namespace kmdb
