// The running-backup listing over a busy database: 10,000 live backup jobs and
// 100,000 completed ones, read the ways the job manager asks for them.
#include "BenchDatabase.h"
#include "Db/Cursor/JMGetRunningBackupJobs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kLive = 10000;
constexpr int kCompleted = 100000;
constexpr int kApplications = 1000; // 100 clients of 10 subclients each
std::string g_folder;

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("running");
    using bench::run;
    run("BEGIN");
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
        "INSERT INTO APP_Client (id, name) SELECT i, 'client ' || i FROM n");
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) "
        "SELECT i, (i - 1) / 10 + 1, 33, 1, 1, 'subclient ' || i FROM n");
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
        "INSERT INTO archGroup (id, name) SELECT i, 'policy ' || i FROM n");
    // completed jobs 1..100000, live jobs after them
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 110000) "
        "INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT i, 2, 4 FROM n");
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "INSERT INTO JMBkpStats (jobId, zorbitId, appId, opType, dataArchGrpId, logArchGrpId, servStartDate, status, "
        "failureReason) SELECT i, 2, i % 1000 + 1, 4, i % 20, 0, 1000000 + i, 1, '' FROM n");
    run("WITH RECURSIVE n(i) AS (SELECT 100001 UNION ALL SELECT i + 1 FROM n WHERE i < 110000) "
        "INSERT INTO JMJobInfo (jobId, zorbitId, opType, state, jobStartTime, failureReason) "
        "SELECT i, 2, 4, 1, 2000000 + i, '' FROM n");
    run("WITH RECURSIVE n(i) AS (SELECT 100001 UNION ALL SELECT i + 1 FROM n WHERE i < 110000) "
        "INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId, currentPolicy) "
        "SELECT i, 2, i % 1000 + 1, i % 20 FROM n");
    run("COMMIT");
    run("ANALYZE");
    run("PRAGMA wal_checkpoint(TRUNCATE)");
}

// Reads every row of one listing; the count, or -1 on an error.
int list(const std::string& live, int top, const std::string& completed)
{
    JMGetRunningBackupJobs c(nullptr);
    c.setValues(0, live, top, completed);
    int state = 0, rows = 0, rc;
    while ((rc = getNextRow(&c, &state, -1, 0)) == 0)
        ++rows;
    c.closeCursor();
    return rc == 100 ? rows : -1;
}

// One job by id, live or completed: what a job-detail request reads.
void BM_RunningBackups_OneJob(benchmark::State& state)
{
    int job = 0;
    for (auto _ : state) {
        job = job % (kLive + kCompleted) + 1;
        const std::string id = std::to_string(job);
        if (list("JMJobInfo.jobId = " + id, 1, "JMBkpStats.jobId = " + id + " AND JMBkpStats.zorbitId = 2") != 1)
            state.SkipWithError("one-job listing failed");
    }
}
BENCHMARK(BM_RunningBackups_OneJob)->Unit(benchmark::kMicrosecond);

// The running jobs of one client (100 of them) and its newest 100 completed.
void BM_RunningBackups_OneClient(benchmark::State& state)
{
    int client = 0;
    for (auto _ : state) {
        client = client % 100 + 1;
        const std::string c = "APP_application.clientId = " + std::to_string(client);
        if (list(c, 100, c) != 200)
            state.SkipWithError("client listing failed");
    }
}
BENCHMARK(BM_RunningBackups_OneClient)->Unit(benchmark::kMillisecond);

// Every running job: the job controller's whole view.
void BM_RunningBackups_AllLive(benchmark::State& state)
{
    for (auto _ : state)
        if (list(" 1 = 1 ", 0, " 0 = 0 ") != kLive)
            state.SkipWithError("live listing failed");
}
BENCHMARK(BM_RunningBackups_AllLive)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    setUpDatabase();
    std::printf("%d live and %d completed backup jobs over %d subclients\n", kLive, kCompleted, kApplications);
    benchmark::RunSpecifiedBenchmarks();
    bench::closeAndRemove(g_folder);
    benchmark::Shutdown();
    return 0;
}
