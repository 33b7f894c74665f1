// The archive-index parameters of a backup job and the valid-archive-file
// test of a cycle, with 10,000 live jobs, 1,000,000 completed backups and
// 1,000,000 archive files of 10,000 subclients in 1,000 backup sets.
// The cycle test's subquery selects the jobs of a cycle number across every
// subclient (the number is each subclient's own count, so about a tenth of
// all backups share it here): its cost grows with the history, index or not.
#include "BenchDatabase.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/settings/KMGlobalParam.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kSubclients = 10000;
constexpr int kLiveJobs = 10000;
constexpr int kCompleted = 1000000;
constexpr int kFirstLiveJob = 2000000;
std::string g_folder;

using bench::run;

std::string n(int v) { return std::to_string(v); }

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("archive_index");
    KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2");
    KMGlobalParam().set("Indexing Version", "2");
    const std::string seq = "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ";
    run("BEGIN");
    run("INSERT INTO APP_Client (id, name, net_hostname, kmdPort, evmgrcPort) VALUES "
        "(1, 'idx-a', 'idx-a.corp', 8400, 8401), (2, 'idx-b', 'idx-b.corp', 8500, 8501)");
    run(seq + "1000) INSERT INTO APP_BackupSetName (id, name, GUID) SELECT i, 'set ' || i, 'BS-' || i FROM s");
    run(seq + "1000) INSERT INTO IdxDbInfo (dbKey, serverName, engineType, dbPath) "
              "SELECT 'BS-' || i, CASE WHEN i % 2 = 0 THEN 'idx-a' ELSE 'idx-b' END, 1, '/db/' || i FROM s");
    run(seq + n(kSubclients) + ") INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, "
        "dataArchGrpID, subclientName, GUID) SELECT i, 100 + i % 50, 33, 1, 1 + i % 1000, 2, 'sc ' || i, 'SC-' || i "
        "FROM s");
    // Each subclient: 100 completed backups in cycles of 10, one archive file each.
    run(seq + n(kCompleted) + ") INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT i, 2, 4 FROM s");
    run(seq + n(kCompleted) + ") INSERT INTO JMBkpStats (jobId, zorbitId, appId, opType, status, bkpLevel, "
        "servStartDate, servEndDate, fullCycleNum, failureReason) SELECT i, 2, 1 + i % " + n(kSubclients) +
        ", 4, 1, 1, 1000 + i, 1100 + i, 1 + (i / " + n(kSubclients) + ") / 10, '' FROM s");
    run(seq + n(kCompleted) + ") INSERT INTO archFile (id, name, zorbitId, archGroupId, appId, jobId, isValid) "
        "SELECT i, 'f', 2, 2, 1 + i % " + n(kSubclients) + ", i, 1 FROM s");
    run(seq + n(kLiveJobs) + ") INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT " + n(kFirstLiveJob) +
        " + i, 2, 4 FROM s");
    run(seq + n(kLiveJobs) + ") INSERT INTO JMJobInfo (jobId, zorbitId, opType, jobStartTime, currentPhase, "
        "runAttempts) SELECT " + n(kFirstLiveJob) + " + i, 2, 4, 5000, 2, 1 FROM s");
    run(seq + n(kLiveJobs) + ") INSERT INTO JMBkpJobInfo (jobId, zorbitId) SELECT " + n(kFirstLiveJob) +
        " + i, 2 FROM s");
    run("COMMIT");
    run("ANALYZE");
}

void BM_GetArchiveIndexParamXMLForJob(benchmark::State& state)
{
    KMManageDBForJM db;
    int i = 1;
    for (auto _ : state) {
        JobManager::ArchiveIndexParam param;
        if (!db.GetArchiveIndexParamXMLForJob(kFirstLiveJob + i, 1 + i % kSubclients, param, 2))
            state.SkipWithError("the parameters could not be filled");
        benchmark::DoNotOptimize(param);
        i = i % kLiveJobs + 1;
    }
}
BENCHMARK(BM_GetArchiveIndexParamXMLForJob)->Unit(benchmark::kMicrosecond);

void BM_IsAFileValidInCurrentCycle(benchmark::State& state)
{
    KMManageDBForJM db;
    int app = 1;
    for (auto _ : state) {
        bool valid = false;
        if (db.IsAFileValidInCurrentCycle(0, app, 2, valid) != 0 || !valid)
            state.SkipWithError("expected a valid archive file");
        app = app % kSubclients + 1;
    }
}
BENCHMARK(BM_IsAFileValidInCurrentCycle)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setUpDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::closeAndRemove(g_folder);
    return 0;
}
