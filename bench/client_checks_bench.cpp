// The client-level admission checks, the job activity levels and the checks
// by instance and before an update over a busy database: 10,000 live jobs over 1,000 clients, 1,000 of them backups of
// virtual-server subclients run through proxies.
#include "BenchDatabase.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/log/EvDebug.h"
#include "platform/settings/KMGlobalParam.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kJobs = 10000, kClients = 1000;
std::string g_folder;

void setUpDatabase()
{
    // The folder is kept globally so main can close and remove the database after the run; the log
    // file set next lives in it and goes with it.
    g_folder = bench::openFreshDatabase("client_checks");
    EvDebug::setLogFile(g_folder + "/jm.log");  // as a host logs: to its file
    // Zorbit 2 is stored as the central server's zorbit id, the same zorbitId every job row below
    // carries.
    KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2");
    using bench::run;
    // All inserts share this one transaction, ended by the COMMIT after the administrative jobs.
    run("BEGIN");
    // Clients get ids 101 to 1,100, which is why the loops below add 100 to client numbers 1 to
    // 1,000.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO APP_Client (id, name, net_hostname) SELECT 100 + i, 'client ' || i, 'client' || i || '.corp' FROM n");
    // three subclients a client: 5, 33 and 106 (proxied by the next client)
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) "
        "SELECT i, 100 + (i - 1) / 3 + 1, CASE i % 3 WHEN 0 THEN 5 WHEN 1 THEN 33 ELSE 106 END, (i - 1) / 30 + 1, 1, "
        "'sc ' || i FROM n");
    // Each type 106 application gets a proxy client id as text, clientId % 1000 + 101: client 101
    // gives '202' and client 1000 gives '101', so every value is one of the ids 101 to 1,100.
    run("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrType, attrVal, created, modified) "
        "SELECT id, 'Virtual Server Proxy Client', 0, CAST(clientId % 1000 + 101 AS TEXT), 0, 0 "
        "FROM APP_Application WHERE appTypeId = 106");
    // Every job from 1 to 10,000 gets a stats row with zorbitId 2.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT i, 2, 4 FROM n");
    // jobs 1..1000 back up type 106 subclients; the rest types 5 and 33,
    // restores and administrative jobs
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO JMJobInfo (jobId, zorbitId, opType, state, jobStartTime, currentContext, failureReason) "
        "SELECT i, 2, CASE WHEN i <= 8000 THEN 4 WHEN i <= 9000 THEN 6 ELSE 11 END, 1, 1000 + i, 0, '' FROM n");
    // Jobs 1 to 1,000 take applications 2, 5, ..., 2,999, all type 106 since their id % 3 is 2;
    // jobs above 1,000 take (i % 1000) * 3 + 1, always type 33, so no backup points at a type 5
    // application. Job 1,001 takes application 4.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8000) "
        "INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId) "
        "SELECT i, 2, CASE WHEN i <= 1000 THEN (i - 1) * 3 + 2 ELSE (i % 1000) * 3 + 1 END FROM n");
    // Each restore uses one client as source and destination: job 8,001 gives client 102 and job
    // 9,000 gives client 101.
    run("WITH RECURSIVE n(i) AS (SELECT 8001 UNION ALL SELECT i + 1 FROM n WHERE i < 9000) "
        "INSERT INTO JMRstJobInfo (jobId, zorbitId, appType, srcClientId, destClientId) "
        "SELECT i, 2, 33, 100 + i % 1000 + 1, 100 + i % 1000 + 1 FROM n");
    // Administrative jobs name type 33 applications by the same formula as the backups above
    // 1,000.
    run("WITH RECURSIVE n(i) AS (SELECT 9001 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO JMAdminJobInfoTable (jobId, zorbitId, opType, appID) SELECT i, 2, 11, (i % 1000) * 3 + 1 FROM n");
    run("COMMIT");
    // the activity-level settings, so that their reads go to the end
    KMGlobalParam settings;
    // All five activity-level settings hold 50, so each Get...Settings benchmark finds its values.
    for (const char* name : {JM_JOB_ACTIVITY_LEVEL_LOW_WATER_MARK, JM_JOB_ACTIVITY_LEVEL_HIGH_WATER_MARK,
                             JM_CURRENT_JOB_ACTIVITY_LEVEL, JM_CURRENT_SRMJOB_ACTIVITY_LEVEL,
                             JM_SRMJOB_ACTIVITY_LEVEL_HIGH_WATER_MARK})
        settings.set(name, 50);
    // Gives the query planner statistics for the freshly filled tables before any benchmark runs
    // its queries.
    run("ANALYZE");
    // Copies the setup's pages from the write-ahead log into the database file and empties the log
    // before timing starts.
    run("PRAGMA wal_checkpoint(TRUNCATE)");
}

// A client without jobs of agent type 5, asked for that type: every read
// runs and finds nothing.
void BM_AreJobsRunningForClient_PlainType5(benchmark::State& state)
{
    // One object serves every iteration, so its construction stays outside the timed loop.
    KMManageDBForJM db;
    int client = 0;
    for (auto _ : state) {
        // Cycles client numbers 1 to 1,000: from 0 it gives 1, and from 1,000 it wraps back to 1,
        // so ids 101 to 1,100 are asked in turn.
        client = client % kClients + 1;
        // A true result means a job was found, which setup rules out: no backup points at a type 5
        // application.
        if (db.areJobsRunningForClient(100 + client, static_cast<KMAppType>(5), 0, true, false, false, true))
            state.SkipWithError("a type 5 job was found");
    }
}
BENCHMARK(BM_AreJobsRunningForClient_PlainType5)->Unit(benchmark::kMicrosecond);

// Every agent type of a client that has no job of its own: the proxy step
// walks the 1,000 running type 106 backups.
void BM_AreJobsRunningForClient_AllTypesThroughProxies(benchmark::State& state)
{
    KMManageDBForJM db;
    // Client 5000 has no row in APP_Client, whose ids run from 101 to 1,100, so a true result is
    // reported as an error.
    for (auto _ : state)
        if (db.areJobsRunningForClient(5000, static_cast<KMAppType>(0), 0, true, false, false, true))
            state.SkipWithError("a job was found");
}
BENCHMARK(BM_AreJobsRunningForClient_AllTypesThroughProxies)->Unit(benchmark::kMillisecond);

void BM_GetJobActivityLevel(benchmark::State& state)
{
    KMManageDBForJM db;
    int level = 0;
    for (auto _ : state)
        if (!db.GetJobActivityLevel(level))
            state.SkipWithError("failed");
}
BENCHMARK(BM_GetJobActivityLevel)->Unit(benchmark::kMicrosecond);

void BM_GetSRMJobActivityLevel(benchmark::State& state)
{
    KMManageDBForJM db;
    int level = 0;
    for (auto _ : state)
        if (!db.GetSRMJobActivityLevel(level))
            state.SkipWithError("failed");
}
BENCHMARK(BM_GetSRMJobActivityLevel)->Unit(benchmark::kMicrosecond);

void BM_GetSYNTHFULLJobActivityLevel(benchmark::State& state)
{
    KMManageDBForJM db;
    int count = 0;
    for (auto _ : state)
        if (!db.GetSYNTHFULLJobActivityLevel(count, false))
            state.SkipWithError("failed");
}
BENCHMARK(BM_GetSYNTHFULLJobActivityLevel)->Unit(benchmark::kMicrosecond);

void BM_GetReportJobActivityLevel(benchmark::State& state)
{
    KMManageDBForJM db;
    int count = 0;
    for (auto _ : state)
        if (!db.GetReportJobActivityLevel(count))
            state.SkipWithError("failed");
}
BENCHMARK(BM_GetReportJobActivityLevel)->Unit(benchmark::kMicrosecond);

void BM_GetInstallUpdateJobActivityLevel(benchmark::State& state)
{
    KMManageDBForJM db;
    int count = 0;
    for (auto _ : state)
        if (!db.GetInstallUpdateJobActivityLevel(count))
            state.SkipWithError("failed");
}
BENCHMARK(BM_GetInstallUpdateJobActivityLevel)->Unit(benchmark::kMicrosecond);

void BM_GetJobActivityLevelSettings(benchmark::State& state)
{
    KMManageDBForJM db;
    int current = 0, high = 0, low = 0;
    // Setup stored all three settings, so a false return means a read failed.
    for (auto _ : state)
        if (!db.GetJobActivityLevelSettings(current, high, low))
            state.SkipWithError("a setting was not read");
}
BENCHMARK(BM_GetJobActivityLevelSettings)->Unit(benchmark::kMicrosecond);

void BM_GetSRMJobActivityLevelSettings(benchmark::State& state)
{
    KMManageDBForJM db;
    int current = 0, high = 0;
    for (auto _ : state)
        if (!db.GetSRMJobActivityLevelSettings(current, high))
            state.SkipWithError("a setting was not read");
}
BENCHMARK(BM_GetSRMJobActivityLevelSettings)->Unit(benchmark::kMicrosecond);

// Before a central-server update, with 10,000 jobs of the local zorbit running.
void BM_CheckJobsRunningBeforeFerlinUpdate_Zorbit(benchmark::State& state)
{
    KMManageDBForJM db;
    for (auto _ : state) {
        bool report = false, op33 = false;
        // With 10,000 jobs of zorbit 2 in JMJobInfo, a false return is taken to mean the check
        // found no running job.
        if (!db.checkJobsRunningBeforeFerlinUpdate(0, true, false, false, &report, nullptr, &op33, false, false))
            state.SkipWithError("no running job found");
    }
}
BENCHMARK(BM_CheckJobsRunningBeforeFerlinUpdate_Zorbit)->Unit(benchmark::kMicrosecond);

// 100 instances of 30 subclients (about 80 running backups each); instance
// 200 has none.
void BM_AreBackupsRunningForInstance(benchmark::State& state)
{
    KMManageDBForJM db;
    for (auto _ : state)
        if (!db.areBackupsRunningForInstance(1, 0) || db.areBackupsRunningForInstance(200, 0))
            state.SkipWithError("wrong answer");
}
BENCHMARK(BM_AreBackupsRunningForInstance)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Parses the benchmark flags out of argc and argv before the setup runs.
    benchmark::Initialize(&argc, argv);
    setUpDatabase();
    std::printf("%d live jobs over %d clients\n", kJobs, kClients);
    benchmark::RunSpecifiedBenchmarks();
    // The database is closed and its folder removed after every benchmark has finished with it,
    // before Shutdown.
    bench::closeAndRemove(g_folder);
    benchmark::Shutdown();
    return 0;
}
