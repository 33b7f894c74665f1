// The admission checks by agent type and by media agent over a busy database:
// 10,000 live backups, 1,000 restores and 1,000 administrative jobs.
#include "BenchDatabase.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/settings/KMGlobalParam.h"
#include "platform/config/KMPlatformInfo.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// The counts match the row ranges inserted below: jobs 1..10000 are backups, 10001..11000 restores
// and 11001..12000 administrative jobs, over subclients 1..1000.
constexpr int kBackups = 10000, kRestores = 1000, kAdmins = 1000, kApplications = 1000;
// Subclients 1..10 carry this type; backup i runs on subclient i % 1000 + 1, so the ten values i %
// 1000 = 0..9 recur once per thousand jobs, giving 10 × 10 = 100 backups.
constexpr int kBusyType = 500;   // ten subclients, 100 running backups
constexpr int kIdleType = 501;   // no running job
std::string g_folder;

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("jobs_by_type");
    // Every row below carries zorbitId 2, the same value set here as this host's zorbit id.
    KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2");
    using bench::run;
    // One transaction around all the inserts, so the twelve thousand jobs' rows are committed
    // once.
    run("BEGIN");
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) "
        "SELECT i, (i - 1) / 10 + 1, CASE WHEN i <= 10 THEN 500 ELSE 33 END, 1, 1, 'subclient ' || i FROM n");
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
        "INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT i, 2, 4 FROM n");
    // Every job is live (state 1); opType follows the id ranges of the per-kind tables: 4 for
    // backups, 6 for restores, 11 for administrative jobs.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
        "INSERT INTO JMJobInfo (jobId, zorbitId, opType, state, jobStartTime, failureReason) "
        "SELECT i, 2, CASE WHEN i <= 10000 THEN 4 WHEN i <= 11000 THEN 6 ELSE 11 END, 1, 1000 + i, '' FROM n");
    // Media agent names cycle through ma-0..ma-49, so each name serves one job in fifty of every
    // kind.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId, mediaAgentName) "
        "SELECT i, 2, i % 1000 + 1, 'ma-' || (i % 50) FROM n");
    run("WITH RECURSIVE n(i) AS (SELECT 10001 UNION ALL SELECT i + 1 FROM n WHERE i < 11000) "
        "INSERT INTO JMRstJobInfo (jobId, zorbitId, appType, srcClientId, destClientId, mediaAgent) "
        "SELECT i, 2, 33, i % 100 + 1, i % 100 + 1, 'ma-' || (i % 50) FROM n");
    run("WITH RECURSIVE n(i) AS (SELECT 11001 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
        "INSERT INTO JMAdminJobInfoTable (jobId, zorbitId, opType, appID, srcMediaAgent, destMediaAgent) "
        "SELECT i, 2, 11, i % 1000 + 1, 'ma-' || (i % 50), 'ma-' || (i % 50) FROM n");
    run("COMMIT");
    // ANALYZE gives the query planner row statistics, and the checkpoint moves the write-ahead log
    // into the database file before timing starts.
    run("ANALYZE");
    run("PRAGMA wal_checkpoint(TRUNCATE)");
}

// Type 501 is given to no subclient, so no job of it can be found.
void BM_IsJobRunningForAppType_NoneRunning(benchmark::State& state)
{
    KMManageDBForJM db;
    for (auto _ : state)
        if (db.isJobRunningForAppType(static_cast<KMAppType>(kIdleType), nullptr, 2))
            state.SkipWithError("an idle type answered yes");
}
BENCHMARK(BM_IsJobRunningForAppType_NoneRunning)->Unit(benchmark::kMicrosecond);

void BM_IsJobRunningForAppType_HundredRunning(benchmark::State& state)
{
    KMManageDBForJM db;
    for (auto _ : state)
        if (!db.isJobRunningForAppType(static_cast<KMAppType>(kBusyType), nullptr, 2))
            state.SkipWithError("a busy type answered no");
}
BENCHMARK(BM_IsJobRunningForAppType_HundredRunning)->Unit(benchmark::kMicrosecond);

// A media agent without jobs: every one of the five reads runs.
void BM_AreJobsRunningForMediaAgent_None(benchmark::State& state)
{
    KMManageDBForJM db;
    for (auto _ : state)
        if (db.areJobsRunningForMediaAgent("ma-idle", 0, true))
            state.SkipWithError("an idle media agent answered yes");
}
BENCHMARK(BM_AreJobsRunningForMediaAgent_None)->Unit(benchmark::kMicrosecond);

// ma-7 appears on jobs whose id leaves 7 modulo 50, among backups, restores and administrative
// jobs alike.
void BM_AreJobsRunningForMediaAgent_Busy(benchmark::State& state)
{
    KMManageDBForJM db;
    for (auto _ : state)
        if (!db.areJobsRunningForMediaAgent("ma-7", 0, true))
            state.SkipWithError("a busy media agent answered no");
}
BENCHMARK(BM_AreJobsRunningForMediaAgent_Busy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The database is built after the benchmark flags are parsed and removed only after every
    // benchmark has run.
    setUpDatabase();
    // The figures printed are the constants, which the inserts above produce.
    std::printf("%d live backups, %d restores, %d administrative jobs over %d subclients\n", kBackups, kRestores,
                kAdmins, kApplications);
    benchmark::RunSpecifiedBenchmarks();
    bench::closeAndRemove(g_folder);
    benchmark::Shutdown();
    return 0;
}
