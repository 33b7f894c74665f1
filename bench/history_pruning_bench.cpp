// Pruning years of history while the job manager keeps writing live rows:
// 1,000,000 completed backups with their attempt rows, restores and
// administrative jobs. Counters: rows pruned per second (master rows with
// their cascaded rows) and the longest wait of a live-row update that
// another thread issues while pruning runs.
#include "BenchDatabase.h"
#include "Db/KMDBSchema.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/db/Database.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kApplications = 10000;
constexpr int kBackups = 1000000;
constexpr int kRestores = 200000;  // jobs 2,000,001...
constexpr int kAdmins = 200000;    // jobs 3,000,001..., one a second of servStart
std::string g_folder;

using bench::run;

std::string numbers(int from, int count)
{
    return "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(from + count - 1) + ") ";
}

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("pruning");
    run("BEGIN");
    run("INSERT INTO APP_Zorbit (id, number) VALUES (2, 1)");
    run(numbers(1, kBackups) + "INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT i, 2, 4 FROM n");
    run(numbers(1, kBackups) + "INSERT INTO JMBkpStats (jobId, zorbitId, appId, appType, servStartDate, servEndDate) "
                               "SELECT i, 2, i % " + std::to_string(kApplications) + " + 1, 33, i, i + 100 FROM n");
    run(numbers(1, kBackups) + "INSERT INTO JMBkpAtmptStats (jobId, zorbitId, number, phase, copyId) "
                               "SELECT i, 2, 1, 4, 0 FROM n");
    run(numbers(2000001, kRestores) + "INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT i, 2, 1 FROM n");
    run(numbers(2000001, kRestores) + "INSERT INTO JMRestoreStats (jobId, zorbitId, bkpSetID) SELECT i, 2, 1 FROM n");
    run(numbers(3000001, kAdmins) + "INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT i, 2, 5 FROM n");
    run(numbers(3000001, kAdmins) + "INSERT INTO JMAdminJobStatsTable (jobId, zorbitId, appID, servStart, servEnd, "
                                    "opType) SELECT i, 2, 1, i, i, 5 FROM n");
    // The live row that another thread keeps updating.
    run("INSERT INTO JMJobStats (jobId, zorbitId, opType) VALUES (9000001, 2, 4)");
    run("INSERT INTO JMJobInfo (jobId, zorbitId) VALUES (9000001, 2)");
    run("COMMIT");
    run("ANALYZE");
}

void tearDownDatabase()
{
    bench::closeAndRemove(g_folder);
}

// Updates the live row in a loop until stopped; keeps the longest wait.
class LiveWriter {
public:
    LiveWriter()
    {
        m_thread = std::thread([this] {
            long n = 0;
            while (!m_stop.load()) {
                const auto start = std::chrono::steady_clock::now();
                std::string error;
                kmdb::executeNative("UPDATE JMJobInfo SET state = " + std::to_string(++n % 7) +
                                        " WHERE jobId = 9000001 AND zorbitId = 2",
                                    &error);
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                m_maxMs.store(std::max(m_maxMs.load(), ms));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    double stop()
    {
        m_stop = true;
        m_thread.join();
        return m_maxMs.load();
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_maxMs{0};
    std::thread m_thread;
};

// What the summary at the end prints: per benchmark run, its rows a second
// and the longest live-update wait.
struct Figure {
    std::string name;
    double rowsPerSecond;
    double liveMaxMs;
};
std::vector<Figure> g_figures;

void report(benchmark::State& state, const std::string& name, long rows, double liveMaxMs,
            std::chrono::steady_clock::time_point start)
{
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
    state.counters["live_max_wait_ms"] = liveMaxMs;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_figures.push_back({name, seconds > 0 ? static_cast<double>(rows) / seconds : 0, liveMaxMs});
}

void printSummary()
{
    std::printf("\nHistory pruning (1,000,000 completed backups with their attempts; master rows with their cascaded rows):\n");
    double longest = 0;
    for (const Figure& f : g_figures) {
        std::printf("  %-44s %12.0f rows/s   longest live-update wait %8.1f ms\n", f.name.c_str(), f.rowsPerSecond,
                    f.liveMaxMs);
        longest = std::max(longest, f.liveMaxMs);
    }
    std::printf("  longest live-update wait while pruning: %.1f ms\n", longest);
}

// Restores of a list, 5000 ids a statement, one transaction a call.
void BM_DeleteMultipleRstJobHistory(benchmark::State& state)
{
    KMManageDBForJM db;
    const int perCall = static_cast<int>(state.range(0));
    int next = 2000001;
    long rows = 0;
    LiveWriter live;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::vector<long long> ids;
        for (int i = 0; i < perCall; ++i)
            ids.push_back(next++);
        if (!db.deleteMultipleRstJobHistory(ids, nullptr, 2))
            state.SkipWithError("deleteMultipleRstJobHistory failed");
        rows += perCall;
    }
    report(state, "deleteMultipleRstJobHistory (" + std::to_string(perCall) + " ids a call)", rows, live.stop(),
           start);
}
BENCHMARK(BM_DeleteMultipleRstJobHistory)->Arg(5000)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The backups of one application (100 jobs with their attempts), job by job.
void BM_DeleteBkpHistory(benchmark::State& state)
{
    KMManageDBForJM db;
    unsigned long app = 1;
    long rows = 0;
    LiveWriter live;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!db.deleteBkpHistory(2, app++, nullptr))
            state.SkipWithError("deleteBkpHistory failed");
        rows += kBackups / kApplications;
    }
    report(state, "deleteBkpHistory (100 jobs of one application)", rows, live.stop(), start);
}
BENCHMARK(BM_DeleteBkpHistory)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Administrative jobs of a time window of 1000 jobs.
void BM_DeleteAdminHistoryByTime(benchmark::State& state)
{
    KMManageDBForJM db;
    long from = 3000001;
    long rows = 0;
    LiveWriter live;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!db.deleteAdminHistoryByTime(static_cast<KMOpType>(1), from, from + 999, nullptr))
            state.SkipWithError("deleteAdminHistoryByTime failed");
        from += 1000;
        rows += 1000;
    }
    report(state, "deleteAdminHistoryByTime (1000 jobs a window)", rows, live.stop(), start);
}
BENCHMARK(BM_DeleteAdminHistoryByTime)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    setUpDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    tearDownDatabase();
    return 0;
}
