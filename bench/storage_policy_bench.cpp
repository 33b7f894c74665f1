// The storage-policy lookups of a running backup: the per-job cache read and
// the data-policy lookup that consults it, with 10,000 live jobs holding four
// cache entries each and 10,000 subclients. The cache read is also set
// against the same read in raw SQLite (counter vs_raw).
#include "BenchDatabase.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/db/TextCollation.h"
#include "platform/records/ArchiveGroupKinds.h"
#include "platform/settings/KMGlobalParam.h"
#include "platform/config/KMPlatformInfo.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Each job gets rows in JMJobStats, JMJobInfo and four JMJobOptions entries. The benchmarks step i
// through 0 .. kJobs - 1, so every read lands on a seeded job.
constexpr int kJobs = 10000;
constexpr int kSubclients = 10000;
// Job ids run from kFirstJob to kFirstJob + kJobs - 1, which is 100000 .. 109999.
constexpr int kFirstJob = 100000;
std::string g_folder;
// Written once by measureRawRead before any benchmark runs. BM_GetArchGroupIdForJobHit divides by
// it and reports no vs_raw while it is still 0.
double g_rawSecondsPerRead = 0;

using bench::run;

// These are plain casts of the integer codes that also appear in the seeded rows and in the cache
// entry names, such as op 4 and levels 1 and 2.
KMOpType op(int v) { return static_cast<KMOpType>(v); }
KMBkpLevel level(int v) { return static_cast<KMBkpLevel>(v); }

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("storage_policy");
    // Every seeded row carries zorbitId 2, which is the same value written to this setting.
    KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2");
    const std::string jobs = std::to_string(kJobs);
    const std::string first = std::to_string(kFirstJob);
    run("BEGIN");
    // This creates 100 policies with ids 2 .. 101. The subclients' policy columns, 2 + i % 100,
    // also fall in 2 .. 101, so each one names an existing policy.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
        "INSERT INTO archGroup (id, defaultCopy, name, maxStreams) SELECT i + 1, 0, 'policy ' || i, 2 FROM n");
    // Subclients 1 .. 10000 are spread ten per client as (i - 1) / 10 + 1. For example, i = 1 ..
    // 10 gives client 1 and i = 10000 gives client 1000. The log policy is the data policy's
    // neighbour modulo 100.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kSubclients) +
        ") INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, dataArchGrpID, logArchGrpID, "
        "subclientName) SELECT i, (i - 1) / 10 + 1, 33, 1, 1, 2 + i % 100, 2 + (i + 1) % 100, 'subclient ' || i FROM n");
    // Every job gets a stats row here and an info row on the next statement, both with op 4, the
    // op the benchmarks pass.
    run("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + jobs +
        " - 1) INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT " + first + " + i, 2, 4 FROM n");
    run("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + jobs +
        " - 1) INSERT INTO JMJobInfo (jobId, zorbitId, opType) SELECT " + first + " + i, 2, 4 FROM n");
    // Four entries per job: data and index kind of a full and an incremental.
    run("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + jobs +
        " - 1), k(lvl, kind) AS (VALUES (1, 1), (1, 2), (2, 1), (2, 2)) "
        "INSERT INTO JMJobOptions (jobId, zorbitId, attributeId, attributeName, attributeValueInt) "
        "SELECT " + first + " + i, 2, 48, 'CachedStoragePolicyFor:4:' || lvl || ':' || kind, 2 + i % 100 FROM n, k");
    // A single transaction covers all the inserts, so the setup is not paid per row.
    run("COMMIT");
    // This gives the query planner statistics on the freshly filled tables before anything is
    // timed.
    run("ANALYZE");
}

// The same cache read on a plain SQLite connection with a prepared statement.
void measureRawRead()
{
    sqlite3* db = nullptr;
    // This opens a read-only connection to the same main.db the library uses.
    sqlite3_open_v2((g_folder + "/main.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // SQLite refuses to prepare statements on columns whose declared collation is not registered,
    // so the raw connection registers it like the library's.
    kmdb::registerTextCollation(db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT jobId, zorbitId, attributeId, attributeName, attributeValueInt, attributeValue, id "
                       "FROM JMJobOptions WHERE jobId = ? AND zorbitId = ? AND attributeId = ? AND attributeName = ? "
                       "ORDER BY id LIMIT 1",
                       -1, &stmt, nullptr);
    // 50,000 reads cycle five times through the 10,000 jobs.
    constexpr int kReads = 50000;
    long long sum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReads; ++i) {
        sqlite3_bind_int(stmt, 1, kFirstJob + i % kJobs);
        sqlite3_bind_int(stmt, 2, 2);
        sqlite3_bind_int(stmt, 3, 48);
        // Every raw read asks for the level 1, kind 1 entry that setup wrote as
        // 'CachedStoragePolicyFor:4:1:1'. SQLITE_STATIC is enough because the literal outlives the
        // statement.
        sqlite3_bind_text(stmt, 4, "CachedStoragePolicyFor:4:1:1", -1, SQLITE_STATIC);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            sum += sqlite3_column_int64(stmt, 4);
        // The reset is needed before the statement can be stepped again on the next round.
        sqlite3_reset(stmt);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // This is the average seconds per read, the denominator of vs_raw.
    g_rawSecondsPerRead = took.count() / kReads;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    std::printf("raw SQLite cache read: %.2f us (checksum %lld)\n", g_rawSecondsPerRead * 1e6, sum);
}

void BM_GetArchGroupIdForJobHit(benchmark::State& state)
{
    KMManageDBForJM db;
    int i = 0;
    long long reads = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        int policy = 0;
        // Setup wrote a level 1 entry for every job, so a false return here means the read missed.
        if (!db.getArchGroupIdForJob(kFirstJob + i, op(4), level(1), KM_DATA_ARCHIVE_GROUP, policy))
            state.SkipWithError("cache miss");
        benchmark::DoNotOptimize(policy);
        i = (i + 1) % kJobs;
        ++reads;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // The ratio is library time per read over raw time per read. For example, 3 us against 1.5 us
    // gives vs_raw 2.0. The library's time also includes the benchmark loop's own overhead.
    if (reads > 0 && g_rawSecondsPerRead > 0)
        state.counters["vs_raw"] = took.count() / reads / g_rawSecondsPerRead;
}
BENCHMARK(BM_GetArchGroupIdForJobHit)->Unit(benchmark::kMicrosecond);

void BM_GetDataTargArchGrpIDHit(benchmark::State& state)
{
    JMAppMgr app;
    int i = 0;
    for (auto _ : state) {
        unsigned long policy = 0;
        bool fromCache = false;
        // With i = 0 .. 9999 this forms "2:1" .. "2:10000", so job kFirstJob + i is paired with
        // subclient i + 1.
        const std::string number = "2:" + std::to_string(1 + i % kSubclients);
        // Level 2 entries exist for every job, so the call must both succeed and report that the
        // policy came from the cache.
        if (!app.getDataTargArchGrpID(kFirstJob + i, number.c_str(), &policy, op(4), level(2), fromCache) ||
            !fromCache)
            state.SkipWithError("no cached policy");
        benchmark::DoNotOptimize(policy);
        i = (i + 1) % kJobs;
    }
}
BENCHMARK(BM_GetDataTargArchGrpIDHit)->Unit(benchmark::kMicrosecond);

void BM_GetDataTargArchGrpIDMiss(benchmark::State& state)
{
    JMAppMgr app;
    int i = 0;
    for (auto _ : state) {
        unsigned long policy = 0;
        bool fromCache = false;
        // The pairing is the same as in the hit case. Here success with fromCache false is the
        // expected outcome, and fromCache true counts as an error.
        const std::string number = "2:" + std::to_string(1 + i % kSubclients);
        // Level 4 was never cached: the configuration answers.
        if (!app.getDataTargArchGrpID(kFirstJob + i, number.c_str(), &policy, op(4), level(4), fromCache) ||
            fromCache)
            state.SkipWithError("expected the configuration's policy");
        benchmark::DoNotOptimize(policy);
        i = (i + 1) % kJobs;
    }
}
BENCHMARK(BM_GetDataTargArchGrpIDMiss)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setUpDatabase();
    // The raw read runs before the benchmarks so that vs_raw has its denominator when the hit
    // benchmark finishes.
    measureRawRead();
    // Initialize runs after setup, so the database is built and measured even if the flags select
    // no benchmark.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // This deletes the benchmark's database folder once every run is done.
    bench::closeAndRemove(g_folder);
    return 0;
}
