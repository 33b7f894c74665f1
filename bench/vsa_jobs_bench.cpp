// The per-VM lookups of virtual-server jobs over a busy database: 10,000 live
// backup jobs, one of them a per-VM parent with 1,000 live per-VM children,
// and 100,000 completed backups (the last 100 of them per-VM children of the
// same parent).
#include "BenchDatabase.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/virtualization/managedbforjm/VSAParentAndPerVMJobs.h"
#include "platform/db/TextCollation.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/log/EvDebug.h"
#include "platform/settings/KMGlobalParam.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Completed backups are jobs 1..100000 (JMBkpStats only) and live jobs are the next kLive ids,
// 100001..110000, which also get JMJobInfo and JMBkpJobInfo rows.
constexpr int kLive = 10000;
constexpr int kCompleted = 100000;
// The live per-VM children are jobs 100002..101001, right after the parent.
constexpr int kChildren = 1000;
constexpr int kParent = 100001;          // live jobs are 100001..110000
// Live child k (0-based) targets client 1001 + k, so clients 1001..2000. Clients 2001..2100 have
// no live child, only a completed one.
constexpr int kFirstVm = 1001;           // VM clients 1001..2100
constexpr int kCompletedChildVm = 2001;  // completed children's VMs 2001..2100
std::string g_folder;

// All the inserts run in one transaction. ANALYZE then gives the planner statistics for the
// queries being timed. The checkpoint copies the write-ahead log into main.db and truncates it, so
// the timings start without a large log.
void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("vsa");
    // Set to 2 to match the zorbitId 2 written in every row below and passed to each lookup.
    KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2");
    using bench::run;
    run("BEGIN");
    // Clients 1..2100, enough for the VM clients up to 2100.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2100) "
        "INSERT INTO APP_Client (id, name) SELECT i, 'client ' || i FROM n");
    // Applications 1..1000 of type 33, ten per client: application i belongs to client (i - 1) /
    // 10 + 1, so 1..10 are on client 1 and 1000 is on client 100.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) "
        "SELECT i, (i - 1) / 10 + 1, 33, 1, 1, 'subclient ' || i FROM n");
    // Application 2001, of type 106, is the one the parent and all its children point at.
    run("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) "
        "VALUES (2001, 1, 106, 1, 1, 'vsa')");
    // Every job id, completed or live, gets a JMJobStats row.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 110000) "
        "INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT i, 2, 4 FROM n");
    // Completed backups: every VM has many, of other parents.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "INSERT INTO JMBkpStats (jobId, zorbitId, appId, opType, targetClientId, servStartDate, status, "
        "failureReason) SELECT i, 2, i % 1000 + 1, 4, 1001 + i % 1100, 1000000 + i, 1, '' FROM n");
    // The last 100 completed jobs become the parent's completed children: job 99901 targets client
    // 2001 and job 100000 targets client 2100. All other completed jobs target 1001 + i % 1100, so
    // each VM has many completed backups of other applications.
    run("UPDATE JMBkpStats SET targetClientId = 2001 + jobId - 99901, appId = 2001 WHERE jobId > 99900");
    // Every live job whose id is a multiple of 7 gets opType 89 and the rest get 4.
    // BM_IsRevivoJobRunning expects true for exactly those ids, and BM_IsVSABackupJob expects
    // false for them.
    run("WITH RECURSIVE n(i) AS (SELECT 100001 UNION ALL SELECT i + 1 FROM n WHERE i < 110000) "
        "INSERT INTO JMJobInfo (jobId, zorbitId, opType, state, jobStartTime, failureReason) "
        "SELECT i, 2, CASE WHEN i % 7 = 0 THEN 89 ELSE 4 END, 1, 2000000 + i, '' FROM n");
    run("WITH RECURSIVE n(i) AS (SELECT 100001 UNION ALL SELECT i + 1 FROM n WHERE i < 110000) "
        "INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId, currentPolicy) "
        "SELECT i, 2, i % 1000 + 1, i % 20 FROM n");
    // The parent moves to application 2001, with a bkpAttributesEx value different from its
    // children's.
    run("UPDATE JMBkpJobInfo SET applicationId = 2001, bkpAttributesEx = 1073741824 WHERE jobId = 100001");
    // Each child's target client is 1001 + (jobId - 100002): job 100002 targets 1001 and job
    // 101001 targets 2000.
    run("UPDATE JMBkpJobInfo SET applicationId = 2001, bkpAttributesEx = 67108864, "
        "targetClientId = 1001 + jobId - 100002 WHERE jobId BETWEEN 100002 AND 101001");
    // Links from the parent to its 1,000 live children, each with linkType 7.
    run("INSERT INTO JMJobDataLink (zorbitId, parentJobId, childJobId, parentAppid, childAppid, linkType) "
        "SELECT 2, 100001, jobId, 2001, 2001, 7 FROM JMBkpJobInfo WHERE jobId BETWEEN 100002 AND 101001");
    // Links from the parent to its 100 completed children, giving 1,100 links in all.
    run("INSERT INTO JMJobDataLink (zorbitId, parentJobId, childJobId, parentAppid, childAppid, linkType) "
        "SELECT 2, 100001, jobId, 2001, 2001, 7 FROM JMBkpStats WHERE jobId > 99900");
    // Option 53 for every child, live or completed, and other options of other jobs.
    run("INSERT INTO JMJobOptions (jobId, zorbitId, attributeId, attributeName, attributeValue) "
        "SELECT 100001, 2, 53, 'child', CAST(childJobId AS TEXT) FROM JMJobDataLink WHERE parentJobId = 100001");
    // Option 20 for live jobs 101002..110000 puts 8,999 rows of other jobs into JMJobOptions
    // beside the parent's 1,100 option-53 rows.
    run("INSERT INTO JMJobOptions (jobId, zorbitId, attributeId, attributeName, attributeValue) "
        "SELECT jobId, 2, 20, 'client', 'client' FROM JMJobInfo WHERE jobId > 101001");
    run("COMMIT");
    run("ANALYZE");
    run("PRAGMA wal_checkpoint(TRUNCATE)");
}

// The job ids cycle over all 10,000 live jobs. Only job offsets 0..1000 (the parent and its
// children) should answer true, unless the id is a multiple of 7. For example, 100002 = 7 × 14286
// gives false, and 101002 gives false as a plain job.
void BM_IsVSABackupJob(benchmark::State& state)
{
    KMManageDBForJM db;
    int job = 0;
    for (auto _ : state) {
        job = job % kLive;
        const int id = 100001 + job;
        // The parent and its children, but the Revivo jobs among them.
        if (db.isVSABackupJob(id) != (job <= kChildren && id % 7 != 0))
            state.SkipWithError("wrong answer");
        ++job;
    }
}
BENCHMARK(BM_IsVSABackupJob)->Unit(benchmark::kMicrosecond);

// The per-VM job of a VM: live children, then completed ones (the fallback).
void BM_GetVSAPseudoVMJob_Live(benchmark::State& state)
{
    KMManageDBForJM db;
    int vm = 0;
    for (auto _ : state) {
        long long child = 0;
        // VM offsets 0..999 cycle, so client 1001 + vm should give live child 100002 + vm; client
        // 1006, for example, gives 100007.
        vm = vm % kChildren;
        if (!db.getVSAPseudoVMJob(kParent, kFirstVm + vm, child, 2) || child != 100002 + vm)
            state.SkipWithError("live child not found");
        ++vm;
    }
}
BENCHMARK(BM_GetVSAPseudoVMJob_Live)->Unit(benchmark::kMicrosecond);

void BM_GetVSAPseudoVMJob_Completed(benchmark::State& state)
{
    KMManageDBForJM db;
    int vm = 0;
    for (auto _ : state) {
        long long child = 0;
        // Clients 2001..2100 have no live child, so the lookup must fall back to the completed
        // children. Client 2050 should give 99950, which follows from the update that set
        // targetClientId = 2001 + jobId - 99901.
        vm = vm % 100;
        if (!db.getVSAPseudoVMJob(kParent, kCompletedChildVm + vm, child, 2) || child != 99901 + vm)
            state.SkipWithError("completed child not found");
        ++vm;
    }
}
BENCHMARK(BM_GetVSAPseudoVMJob_Completed)->Unit(benchmark::kMicrosecond);

// All 1,000 live children of the parent (of 1,100 option-53 rows).
void BM_GetActiveVSAPseudoVMJobs(benchmark::State& state)
{
    KMManageDBForJM db;
    for (auto _ : state) {
        std::vector<long long> ids;
        // The reserve sits inside the loop, as in the raw version below, so both timings include
        // the same allocation.
        ids.reserve(kChildren);
        // Of the 1,100 option-53 rows, only the 1,000 that name live children may come back.
        if (!db.getActiveVSAPseudoVMJobs(kParent, ids, 2) || ids.size() != kChildren)
            state.SkipWithError("children not read");
    }
}
BENCHMARK(BM_GetActiveVSAPseudoVMJobs)->Unit(benchmark::kMicrosecond);

// The same statement on raw SQLite, each row's seven columns read where the
// statement leaves them: what the database itself costs, without the
// layer's copy of every row (the read-ahead of a cursor outside a
// transaction) and its hand-out row by row.
void BM_GetActiveVSAPseudoVMJobs_RawSqlite(benchmark::State& state)
{
    // The WHERE clause is built from the same format the layer uses, filled with the parent,
    // zorbit 2 and the per-VM child option.
    char where[512];
    std::snprintf(where, sizeof where, vsajobs::kActivePseudoVMJobsWhere, static_cast<long long>(kParent), 2,
                  vsajobs::kPerVMChildOption);
    // The adapted statement carries its literals separately, in a.literals, to be bound in order
    // as parameters 1, 2, and so on. A non-empty a.error means the adaptation failed.
    const kmdb::AdaptedSql a = kmdb::adaptTSql(
        std::string("SELECT jobId, zorbitId, attributeId, attributeName, attributeValueInt, attributeValue, id "
                    "FROM JMJobOptions WHERE ") +
        where + " ORDER BY id");
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // The steps short-circuit in order: the text collation is registered before the prepare
    // because a statement that needs it cannot compile without it. SQLITE_PREPARE_PERSISTENT marks
    // the statement as one that is kept and reused across all iterations.
    if (!a.error.empty() ||
        sqlite3_open_v2((g_folder + "/main.db").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK ||
        kmdb::registerTextCollation(db) != SQLITE_OK ||
        sqlite3_prepare_v3(db, a.sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError("raw statement");
        // sqlite3_close_v2 is harmless on a null handle, so this path covers a failure at any of
        // the steps.
        sqlite3_close_v2(db);
        return;
    }
    for (int i = 0; i < static_cast<int>(a.literals.size()); ++i) {
        const kmdb::SqlLiteral& v = a.literals[static_cast<size_t>(i)];
        if (v.kind == kmdb::SqlLiteral::Text)
            sqlite3_bind_text(stmt, i + 1, v.text.c_str(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_int64(stmt, i + 1, v.i);
    }
    for (auto _ : state) {
        std::vector<long long> ids;
        ids.reserve(kChildren);
        // The sum of the integer columns and of column 3's byte length makes each row's seven
        // columns actually get read. DoNotOptimize keeps the compiler from dropping that work.
        long long sink = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c : {0, 1, 2, 4, 6})
                sink += sqlite3_column_int64(stmt, c);
            sink += sqlite3_column_bytes(stmt, 3);
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 5));
            // The child id is parsed from the attributeValue text with base 0, and a null text
            // counts as 0.
            ids.push_back(text != nullptr ? std::strtoll(text, nullptr, 0) : 0);
        }
        // The reset rewinds the statement for the next iteration but keeps its bindings, so
        // binding happens only once, before the loop.
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(sink);
        if (ids.size() != kChildren)
            state.SkipWithError("children not read");
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
}
BENCHMARK(BM_GetActiveVSAPseudoVMJobs_RawSqlite)->Unit(benchmark::kMicrosecond);

void BM_IsRevivoJobRunning(benchmark::State& state)
{
    KMManageDBForJM db;
    int job = 0;
    for (auto _ : state) {
        job = job % kLive;
        const int id = 100001 + job;
        // The expected answer is true exactly for the ids written with opType 89 at setup: 100002
        // gives true and 100003 gives false.
        if (db.isRevivoJobRunning(id, 2) != (id % 7 == 0))
            state.SkipWithError("wrong answer");
        ++job;
    }
}
BENCHMARK(BM_IsRevivoJobRunning)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Setup runs at the default log level, and only the timed part runs with the lowered level.
    setUpDatabase();
    EvDebug::setLogLevel(1);  // the level-5 line per child stays out of the timings
    std::printf("%d live backup jobs (a per-VM parent with %d live children) and %d completed\n", kLive, kChildren,
                kCompleted);
    benchmark::RunSpecifiedBenchmarks();
    bench::closeAndRemove(g_folder);
    benchmark::Shutdown();
    return 0;
}
