// Job dependencies with 10,000 jobs waiting on one live job: the time of one
// addDependency (a new job waiting on it; and the awaited job itself waiting,
// whose cycle check walks all 10,000 waiters) and of one trigger firing that
// frees all 10,000.
#include "BenchDatabase.h"
#include "Db/KMDBSchema.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "jobmanager/dependencies/jmjobdependency/JMJobDependency.h"
#include "platform/db/Database.h"
#include "platform/log/EvDebug.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kAwaited = 1;
constexpr int kWaiting = 10000;
constexpr int kFirstWaiting = 100000;
std::string g_folder;

using bench::run;

// One code-8 trigger on the awaited job and 10,000 waits on it.
void addWaiters()
{
    run("INSERT INTO JMDependencyTriggerTable (jobId, triggerCode, triggerDesc, isVolatile, clientId, clientName) "
        "VALUES (" + std::to_string(kAwaited) + ", 8, '', 0, 0, '')");
    run("WITH RECURSIVE n(x) AS (SELECT " + std::to_string(kFirstWaiting) + " UNION ALL SELECT x + 1 FROM n WHERE x < " +
        std::to_string(kFirstWaiting + kWaiting - 1) +
        ") INSERT INTO JMDependencyTable (jobId, triggerId, dirtyFlag) SELECT x, (SELECT MAX(id) FROM "
        "JMDependencyTriggerTable WHERE jobId = " + std::to_string(kAwaited) + " AND triggerCode = 8), 1 FROM n");
}

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("dependencies");
    JMJobStats stats(nullptr);
    stats.getDataPtr()->jobId = kAwaited;
    stats.getDataPtr()->zorbitId = 2;
    stats.rowInsert(true);
    JMJobInfo info(nullptr);
    info.getDataPtr()->jobId = kAwaited;
    info.getDataPtr()->zorbitId = 2;
    info.rowInsert(true);
    addWaiters();
    run("PRAGMA wal_checkpoint(TRUNCATE)");
}

// A new job waits on the job that 10,000 already wait on (shared trigger).
void BM_AddDependency_NewJobJoins10000Waiters(benchmark::State& state)
{
    JMJobDependency dep;
    long long job = 200000;
    for (auto _ : state) {
        int triggerId = 0;
        dep.addDependency(++job, kAwaited, JMDEP_JOB, false, false, "", &triggerId);
        benchmark::DoNotOptimize(triggerId);
    }
    run("DELETE FROM JMDependencyTable WHERE jobId >= 200000");
}
BENCHMARK(BM_AddDependency_NewJobJoins10000Waiters)->Unit(benchmark::kMicrosecond);

// The job that 10,000 wait on waits on another: its cycle check lists them all.
void BM_AddDependency_AwaitedJobWithItsWaiters(benchmark::State& state)
{
    JMJobDependency dep;
    long long other = 300000;
    for (auto _ : state) {
        int triggerId = 0;
        dep.addDependency(kAwaited, ++other, JMDEP_CONDITION, false, false, "", &triggerId);
        benchmark::DoNotOptimize(triggerId);
    }
    run("DELETE FROM JMDependencyTriggerTable WHERE jobId >= 300000");
    run("DELETE FROM JMDependencyTable WHERE jobId = " + std::to_string(kAwaited));
}
BENCHMARK(BM_AddDependency_AwaitedJobWithItsWaiters)->Unit(benchmark::kMillisecond);

// The awaited job ends: one removal frees all 10,000 waits.
void BM_FireTrigger_Frees10000Waiters(benchmark::State& state)
{
    JMJobDependency dep;
    bool first = true;
    for (auto _ : state) {
        if (!first) {
            state.PauseTiming();
            addWaiters();
            state.ResumeTiming();
        }
        first = false;
        if (!dep.removeDependencyOnJob(kAwaited, JMDEP_JOB))
            state.SkipWithError("removal failed");
    }
    addWaiters();
}
BENCHMARK(BM_FireTrigger_Frees10000Waiters)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    EvDebug::setLogLevel(1);  // the level-5 removal lines stay out of the timings
    setUpDatabase();
    benchmark::RunSpecifiedBenchmarks();
    bench::closeAndRemove(g_folder);
    benchmark::Shutdown();
    return 0;
}
