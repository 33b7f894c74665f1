// The admission checks by application and the throttling counts over a busy
// database: 10,000 live backups over 1,000 applications.
#include "BenchDatabase.h"
#include "jobmanager/KMManageDBForJM.h"
#include "objmodel/KMApplication.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/settings/KMGlobalParam.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The set-up SQL writes 10000 and 1000 as literals rather than using these constants, so changing
// a count means changing both.
constexpr int kBackups = 10000, kApplications = 1000;
std::string g_folder;

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("application_checks");
    // Every row inserted below carries zorbitId 2, the same value stored in this setting.
    KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2");
    using bench::run;
    // All inserts share one transaction. A failing statement makes bench::run exit, so no timing
    // ever runs over a half-filled database.
    run("BEGIN");
    // 100 clients of 10 applications; a backup set per client
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) "
        "SELECT i, (i - 1) / 10 + 1, 33, 1, (i - 1) / 10 + 1, 'subclient ' || i FROM n");
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT i, 2, 4 FROM n");
    // states 1 and 3 mostly, a few suspended; every tenth a synthetic full
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO JMJobInfo (jobId, zorbitId, opType, state, jobStartTime, currentContext, failureReason) "
        "SELECT i, 2, CASE WHEN i % 10 = 0 THEN 14 ELSE 4 END, CASE i % 7 WHEN 0 THEN 5 WHEN 1 THEN 3 ELSE 1 END, "
        "1000 + i, 0, '' FROM n");
    // Job i belongs to application i % 1000 + 1, so each application gets ten jobs: application 11
    // owns jobs 10, 1010, …, 9010.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId, bkpattributes) "
        "SELECT i, 2, i % 1000 + 1, CASE WHEN i % 3 = 0 THEN 576460752303423488 ELSE 288230376151711744 END FROM n");
    run("COMMIT");
    // The planner gets statistics for these row counts before any timing starts.
    run("ANALYZE");
    // Truncating the write-ahead log first means every benchmark starts with all rows in the main
    // database file.
    run("PRAGMA wal_checkpoint(TRUNCATE)");
}

void BM_AreJobsRunningForAppIdOfOpType(benchmark::State& state)
{
    KMManageDBForJM db;
    int app = 0;
    for (auto _ : state) {
        // The application cycles through 1..1000 and starts at 1.
        app = app % kApplications + 1;
        long long job = 0;
        // the asking job is the application's last; its earlier backups match
        const int opType = (app - 1) % 10 == 0 ? 14 : 4;  // every tenth job is a synthetic full
        if (!db.areJobsRunningForAppIdOfOpType(app, static_cast<KMOpType>(opType), 9000 + app - 1, &job, nullptr))
            state.SkipWithError("no running backup found");
    }
}
BENCHMARK(BM_AreJobsRunningForAppIdOfOpType)->Unit(benchmark::kMicrosecond);

void BM_AreJobsRunningForBackupsetIds(benchmark::State& state)
{
    KMManageDBForJM db;
    int set = 0;
    for (auto _ : state) {
        // The set cycles through 1..100, which are the backup sets the set-up gives to clients
        // 1..100.
        set = set % 100 + 1;
        // No application has backup set 500, since the set-up only writes sets 1..100, so only the
        // first id can match a running backup.
        const std::vector<unsigned long> sets{static_cast<unsigned long>(set), 500ul};
        if (!db.areJobsRunningForBackupsetIds(sets, true))
            state.SkipWithError("no running backup found");
    }
}
BENCHMARK(BM_AreJobsRunningForBackupsetIds)->Unit(benchmark::kMicrosecond);

void BM_GetDataBkpJobCountForThrottle(benchmark::State& state)
{
    KMManageDBForJM db;
    KMApplication app;
    app.init("zorbit", "client", static_cast<KMAppType>(33), "sc", "set");
    int client = 0;
    for (auto _ : state) {
        // The client cycles through 1..100, and each of these clients has ten applications in the
        // set-up.
        client = client % 100 + 1;
        app.setNumerics(client, 0, 0);
        int count = 0;
        if (!db.getDataBkpJobCountForThrottle(1, app, count) || count == 0)
            state.SkipWithError("no count");
    }
}
BENCHMARK(BM_GetDataBkpJobCountForThrottle)->Unit(benchmark::kMicrosecond);

void BM_GetTotalNumberOfJobsActiveJobs(benchmark::State& state)
{
    KMManageDBForJM db;
    for (auto _ : state)
        if (db.getTotalNumberOfJobsActiveJobs(false, true) <= 0)
            state.SkipWithError("no count");
}
BENCHMARK(BM_GetTotalNumberOfJobsActiveJobs)->Unit(benchmark::kMicrosecond);

void BM_GetRunningAndWaitingBackupCount(benchmark::State& state)
{
    KMManageDBForJM db;
    for (auto _ : state) {
        unsigned long count = 0;
        if (!db.GetRunningAndWaitingBackupCount(0, count) || count == 0)
            state.SkipWithError("no count");
    }
}
BENCHMARK(BM_GetRunningAndWaitingBackupCount)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    setUpDatabase();
    std::printf("%d live backups over %d applications\n", kBackups, kApplications);
    benchmark::RunSpecifiedBenchmarks();
    // The folder is deleted only because it starts with /tmp/jmdb_bench_, the prefix
    // openFreshDatabase gives it.
    bench::closeAndRemove(g_folder);
    benchmark::Shutdown();
    return 0;
}
