// The status change of one client of a software-update job of 10,000 clients,
// among 1,000,000 status rows: each call on a new facade that first fills its
// category lists (as the host does), the row found by client id, updated, and
// the job stamped. Beside it the same look-up, update and stamp on raw SQLite
// (prepared statements, each in its own autocommit); the library's counter
// "vs_raw" is its time per call over raw's.
#include "BenchDatabase.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/db/TextCollation.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/log/EvDebug.h"
#include "platform/settings/KMGlobalParam.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int kJob = 500;       // the measured job: clients 1 .. 10,000
constexpr int kClients = 10000;
constexpr int kOtherJobs = 99;  // 99 more jobs of 10,000 clients each
std::string g_folder;
// Set by the raw benchmark, which is registered first. The library benchmark reports vs_raw only
// once this is above 0.
double g_rawSecondsPerCall = 0;

using bench::run;

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("update_status");
    // The host's configuration: the local zorbit is 2.
    KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2");
    // Jobs 500 .. 599 are 100 jobs: the measured one and the 99 others.
    for (int job = kJob; job <= kJob + kOtherJobs; ++job) {
        // The job rows go in through the library's table classes. The JMJobInfo row is the one
        // each status change stamps.
        JMJobStats stats(nullptr);
        stats.getDataPtr()->jobId = job;
        stats.getDataPtr()->zorbitId = 2;
        stats.rowInsert(true);
        JMJobInfo info(nullptr);
        info.getDataPtr()->jobId = job;
        info.getDataPtr()->zorbitId = 2;
        info.getDataPtr()->opType = 35;
        info.rowInsert(true);
    }
    // Here x runs 0 .. 999,999, with job 500 + x / 10000 and client 1 + x % 10000. For example, x
    // = 10000 gives job 501, client 1, so job 500 holds clients 1 .. 10000 once each.
    run("WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < " +
        std::to_string((kOtherJobs + 1) * kClients - 1) +
        ") INSERT INTO JMFerlinUpdateStatus (jobId, zorbitId, clientId, clientName, status, category, ostype, "
        "discoverPhaseStatus, foreignZorbitName, statusMessage, transferStatus) SELECT " +
        std::to_string(kJob) + " + x / " + std::to_string(kClients) + ", 2, 1 + x % " + std::to_string(kClients) +
        ", 'client-' || (1 + x % " + std::to_string(kClients) + "), 0, 0, 0, 0, '', '', 0 FROM n");
    // This empties the write-ahead log so the first timed writes do not inherit setup's log.
    run("PRAGMA wal_checkpoint(TRUNCATE)");
}

void BM_UpdateStatusById_Library(benchmark::State& state)
{
    int client = 0;
    long long calls = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Starting at 0, this yields clients 1, 2, ... 10000 and then 1 again.
        client = client % kClients + 1;
        // A new facade and its category lists are built inside the timed loop on every call, so
        // their cost is part of the measured time.
        KMManageDBForJM db;
        db.PopulateJMStatusList();
        // Odd clients get 8 and even ones 2036. A client's parity fixes its value, so after the
        // first 10,000 calls each call writes the status the row already holds.
        if (!db.updateFerlinUpdateStatus(kJob, static_cast<unsigned long>(client),
                                         static_cast<JobManager::KMFerlinUpdateStatus>(client % 2 ? 8 : 2036), nullptr,
                                         0, nullptr))
            state.SkipWithError("update failed");
        ++calls;
    }
    // This is measured around the whole loop, so the benchmark loop's own overhead is included in
    // the time per call.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (g_rawSecondsPerCall > 0 && calls > 0)
        state.counters["vs_raw"] = seconds / static_cast<double>(calls) / g_rawSecondsPerCall;
}

void BM_UpdateStatusById_RawSQLite(benchmark::State& state)
{
    sqlite3* db = nullptr;
    // This is a separate read-write connection to the library's main.db.
    sqlite3_open_v2((g_folder + "/main.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    kmdb::registerTextCollation(db);
    // A lock held by another connection is waited for up to 30 seconds instead of failing the step
    // at once.
    sqlite3_busy_timeout(db, 30000);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* stamp = nullptr;
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement is reused many times. All three
    // statements are prepared once, outside the timing.
    sqlite3_prepare_v3(db,
                       "SELECT jobId, zorbitId, clientId, clientName, status, category, ostype, discoverPhaseStatus, "
                       "foreignZorbitName, clientRegistry, installedUpdates, statusMessage, transferStatus FROM "
                       "JMFerlinUpdateStatus WHERE jobId = ? AND clientId = ? AND zorbitId = ? LIMIT 1",
                       -1, SQLITE_PREPARE_PERSISTENT, &find, nullptr);
    sqlite3_prepare_v3(db,
                       "UPDATE JMFerlinUpdateStatus SET status = ?, category = ? WHERE jobId = ? AND clientId = ? "
                       "AND zorbitId = ?",
                       -1, SQLITE_PREPARE_PERSISTENT, &update, nullptr);
    sqlite3_prepare_v3(db, "UPDATE JMJobInfo SET lastStateChangeTime = ? WHERE jobId = ? AND zorbitId = ?", -1,
                       SQLITE_PREPARE_PERSISTENT, &stamp, nullptr);
    int client = 0;
    long long calls = 0, sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        client = client % kClients + 1;
        sqlite3_bind_int(find, 1, kJob);
        sqlite3_bind_int(find, 2, client);
        sqlite3_bind_int(find, 3, 2);
        // All 13 columns are read. Text adds its byte length and other columns add their integer
        // value, so the fetched values are used.
        while (sqlite3_step(find) == SQLITE_ROW)
            for (int c = 0; c < 13; ++c)
                sink += sqlite3_column_type(find, c) == SQLITE_TEXT ? sqlite3_column_bytes(find, c)
                                                                     : sqlite3_column_int(find, c);
        sqlite3_reset(find);
        sqlite3_bind_int(update, 1, client % 2 ? 8 : 2036);
        sqlite3_bind_int(update, 2, client % 2 ? 1 : 7);
        sqlite3_bind_int(update, 3, kJob);
        sqlite3_bind_int(update, 4, client);
        sqlite3_bind_int(update, 5, 2);
        if (sqlite3_step(update) != SQLITE_DONE)
            state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(update);
        // The stamp is the current time in milliseconds since the epoch, taken fresh on each call.
        sqlite3_bind_int64(stamp, 1,
                           std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count());
        sqlite3_bind_int(stamp, 2, kJob);
        sqlite3_bind_int(stamp, 3, 2);
        if (sqlite3_step(stamp) != SQLITE_DONE)
            state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(stamp);
        ++calls;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Only a run that made calls sets the denominator. Registration order puts this run before the
    // library's.
    if (calls > 0)
        g_rawSecondsPerCall = seconds / static_cast<double>(calls);
    benchmark::DoNotOptimize(sink);
    sqlite3_finalize(find);
    sqlite3_finalize(update);
    sqlite3_finalize(stamp);
    // close_v2 is called after all three statements have been finalized.
    sqlite3_close_v2(db);
}

// Raw first: the library's run reports its ratio to it.
BENCHMARK(BM_UpdateStatusById_RawSQLite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateStatusById_Library)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The log level is set before setup and the runs, so logging above that level stays out of the
    // timings.
    EvDebug::setLogLevel(1);
    setUpDatabase();
    benchmark::RunSpecifiedBenchmarks();
    bench::closeAndRemove(g_folder);
    benchmark::Shutdown();
    return 0;
}
