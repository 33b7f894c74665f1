// The archive-index parameters of a backup job and the valid-archive-file
// test of a cycle, with 10,000 live jobs, 1,000,000 completed backups and
// 1,000,000 archive files of 10,000 subclients in 1,000 backup sets.
// The cycle test's subquery selects the jobs of a cycle number across every
// subclient (the number is each subclient's own count, so about a tenth of
// all backups share it here): SQLite builds that list (100,000 job ids) before
// it tests the first archive file, whatever the indexes, so its cost grows
// with the history. BM_RawCycleFile runs the cycle test's two reads in raw
// SQLite: 0 with the archive-file condition as the system writes it; 1 with
// the subquery tied to the subclient; 2 with the same test correlated to each
// file, which gives the same answers. Only 1 and 2 are under a millisecond.
#include "BenchDatabase.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/db/TextCollation.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/settings/KMGlobalParam.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace {

constexpr int kSubclients = 10000;
constexpr int kLiveJobs = 10000;
constexpr int kCompleted = 1000000;
constexpr int kFirstLiveJob = 2000000;
std::string g_folder;
sqlite3* g_raw = nullptr;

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
    if (sqlite3_open_v2((g_folder + "/main.db").c_str(), &g_raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::exit(1);
    kmdb::registerTextCollation(g_raw);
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

const char* const kNewestBackup = "SELECT fullCycleNum FROM JMBkpStats WHERE appId = ?1 AND zorbitId = 2 AND status "
                                  "IN (1,3,14) AND opType <> 60 ORDER BY servEndDate DESC LIMIT 1";
const char* const kCycleFile[] = {
    "SELECT id FROM archFile WHERE appId = ?1 AND ZorbitId = 2 AND isValid = 1 AND jobid in (Select jobid from "
    "JMbkpstats Where fullCycleNum = ?2 ) LIMIT 1",
    "SELECT id FROM archFile WHERE appId = ?1 AND ZorbitId = 2 AND isValid = 1 AND jobid in (Select jobid from "
    "JMbkpstats Where appId = ?1 and fullCycleNum = ?2 ) LIMIT 1",
    "SELECT id FROM archFile WHERE appId = ?1 AND ZorbitId = 2 AND isValid = 1 AND EXISTS (SELECT 1 FROM JMbkpstats "
    "b WHERE b.jobId = archFile.jobId AND b.fullCycleNum = ?2) LIMIT 1"};

// One row of a prepared statement bound to (application, cycle): its first column, or -1.
int firstValue(sqlite3_stmt* stmt, int app, int cycle)
{
    sqlite3_bind_int(stmt, 1, app);
    if (sqlite3_bind_parameter_count(stmt) > 1)
        sqlite3_bind_int(stmt, 2, cycle);
    const int value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_reset(stmt);
    return value;
}

void BM_RawCycleFile(benchmark::State& state)
{
    sqlite3_stmt* newest = nullptr;
    sqlite3_stmt* file = nullptr;
    if (sqlite3_prepare_v2(g_raw, kNewestBackup, -1, &newest, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(g_raw, kCycleFile[state.range(0)], -1, &file, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(g_raw));
        return;
    }
    int app = 1;
    for (auto _ : state) {
        const int cycle = firstValue(newest, app, 0);
        if (cycle <= 0 || firstValue(file, app, cycle) < 0)
            state.SkipWithError("expected a valid archive file");
        app = app % kSubclients + 1;
    }
    sqlite3_finalize(newest);
    sqlite3_finalize(file);
}
BENCHMARK(BM_RawCycleFile)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setUpDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sqlite3_close(g_raw);
    bench::closeAndRemove(g_folder);
    return 0;
}
