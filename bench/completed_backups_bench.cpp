// The last successful backup of an application over years of history:
// 1,000,000 completed backups of 10,000 applications.
#include "BenchDatabase.h"
#include "Db/KMDBSchema.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/db/Database.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kApplications = 10000;
constexpr int kCompleted = 1000000;
std::string g_folder;

using bench::run;

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("completed");
    run("BEGIN");
    // Applications 1 to 10,000 are all type 33, ten to a client: applications 1 to 10 belong to
    // client 1, and 10,000 belongs to client 1,000.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kApplications) +
        ") INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) "
        "SELECT i, (i - 1) / 10 + 1, 33, 1, 1, 'subclient ' || i FROM n");
    // Each of the 1,000,000 backup rows inserted next has a stats row of the same jobId.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kCompleted) +
        ") INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT i, 2, 4 FROM n");
    // Every application gets 100 jobs over time; a tenth of them failed.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kCompleted) +
        ") INSERT INTO JMBkpStats (jobId, zorbitId, appId, appType, opType, bkpLevel, servStartDate, servEndDate, "
        "status, fullCycleNum, failureReason) SELECT i, 2, i % " + std::to_string(kApplications) +
        " + 1, 33, 4, CASE WHEN (i / 10000) % 7 = 0 THEN 1 ELSE 2 END, 1000000 + i, 1000100 + i, "
        "CASE WHEN (i / 10000) % 10 = 9 THEN 2 ELSE 1 END, i / 70000, '' FROM n");
    run("COMMIT");
    run("ANALYZE");
}

void tearDownDatabase()
{
    bench::closeAndRemove(g_folder);
}

void BM_GetLastSuccessfulBackupJob(benchmark::State& state)
{
    KMManageDBForJM db;
    int app = 1;
    for (auto _ : state) {
        long long jobId = 0;
        KMBkpLevel level = static_cast<KMBkpLevel>(0);
        long start = 0;
        KMJobStatus status = static_cast<KMJobStatus>(0);
        // Application a gets every job i with i % 10000 = a - 1, so application 1 gets jobs
        // 10,000, 20,000 and so on. Status 2 covers only the blocks where (i / 10000) % 10 is 9,
        // which leaves each application 90 jobs of status 1, so a nonzero rc is an error.
        const int rc = db.getLastSuccessfulBackupJob(app, 2, &jobId, &level, &start, &status, nullptr);
        if (rc != 0)
            state.SkipWithError(("no last successful backup: " + std::to_string(rc)).c_str());
        benchmark::DoNotOptimize(jobId);
        // Cycles applications 1 to 10,000 so that successive calls read different rows.
        app = app % kApplications + 1;
    }
}
BENCHMARK(BM_GetLastSuccessfulBackupJob)->Unit(benchmark::kMicrosecond);

void BM_GetLastSuccessfulJobForAppId(benchmark::State& state)
{
    KMManageDBForJM db;
    int app = 1;
    // Level 1 is given to jobs whose (i / 10000) % 7 is 0, such as jobs 1 to 9,999; the const_cast
    // only fits the non-const pointer parameter.
    const KMBkpLevel full = static_cast<KMBkpLevel>(1);
    for (auto _ : state) {
        long long jobId = 0;
        const int rc = db.getLastSuccessfulJobForAppId(0, 2, static_cast<unsigned long>(app), nullptr,
                                                       const_cast<KMBkpLevel*>(&full), nullptr, nullptr, jobId);
        // Both 0 and 100 pass, and any other return code skips the benchmark.
        if (rc != 0 && rc != 100)
            state.SkipWithError("query failed");
        benchmark::DoNotOptimize(jobId);
        app = app % kApplications + 1;
    }
}
BENCHMARK(BM_GetLastSuccessfulJobForAppId)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // The data is in place before the benchmarks run, and it is removed only after Shutdown.
    setUpDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tearDownDatabase();
    return 0;
}
