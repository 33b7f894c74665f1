// The catalog-migration check over a busy database: 10,000 live jobs, of
// which 100 are catalog migrations (operation type 107) whose details name
// their media agent in XML.
#include "BenchDatabase.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/log/EvDebug.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kLive = 10000;
constexpr int kMigrations = 100;  // every 100th live job
std::string g_folder;
// Every 100th job a catalog migration, the others of the usual kinds.
const std::string kOpType = "CASE WHEN i % 100 = 0 THEN 107 ELSE CASE i % 7 WHEN 0 THEN 4 WHEN 1 THEN 6 WHEN 2 THEN 11 "
                            "WHEN 3 THEN 13 WHEN 4 THEN 14 WHEN 5 THEN 59 ELSE 74 END END";

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("catalog");
    using bench::run;
    run("BEGIN");
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kLive) +
        ") INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT i, 2, " + kOpType + " FROM n");
    // Migration i * 100 works for media agent i (1..100); the other jobs are
    // backups with details of their own.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kLive) +
        ") INSERT INTO JMJobInfo (jobId, zorbitId, opType, state, failureReason, xmlJobInfo) "
        "SELECT i, 2, " + kOpType + ", 1, '', "
        "CASE WHEN i % 100 = 0 THEN '<JobManager_AdminJobDetailsXml><catalogMigrationJobInfo>"
        "<mediaAgent mediaAgentId=\"' || (i / 100) || '\" mediaAgentName=\"ma' || (i / 100) || '\"/>"
        "</catalogMigrationJobInfo><options retain=\"1\" verify=\"0\"/></JobManager_AdminJobDetailsXml>' "
        "ELSE '<JobManager_BkpJobDetailsXml><bkp level=\"1\"/></JobManager_BkpJobDetailsXml>' END FROM n");
    run("COMMIT");
    // No ANALYZE: the library never runs it, so the plan is the one a live
    // database gets.
    run("PRAGMA wal_checkpoint(TRUNCATE)");
}

// mediaAgent: 1..100 has one migration; 0 and 500 have none, so every
// candidate's details are read.
void BM_CatalogMigrationForMA(benchmark::State& state)
{
    const unsigned long mediaAgent = static_cast<unsigned long>(state.range(0));
    const bool ignoreSuspended = state.range(1) != 0;
    KMManageDBForJM db;
    long long found = 0;
    for (auto _ : state) {
        long long running = -1;
        const bool busy = db.isCatalogMigrationJobRunningForMA(mediaAgent, 1, running, ignoreSuspended, nullptr);
        benchmark::DoNotOptimize(busy);
        found = running;
    }
    const long long expected = (mediaAgent >= 1 && mediaAgent <= kMigrations) ? static_cast<long long>(mediaAgent) * 100 : -1;
    if (found != expected)
        state.SkipWithError("wrong answer");
}
BENCHMARK(BM_CatalogMigrationForMA)
    ->ArgNames({"mediaAgent", "ignoreSuspended"})
    ->Args({1, 0})
    ->Args({50, 0})
    ->Args({100, 1})
    ->Args({500, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    EvDebug::setLogLevel(0);  // the answer's log line stays out of the timings
    setUpDatabase();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::closeAndRemove(g_folder);
    return 0;
}
