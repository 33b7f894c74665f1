// Pruning years of history while the job manager keeps writing live rows:
// 1,000,000 completed backups with their attempt rows, restores and
// administrative jobs. Each pruning path runs through the library and, in
// the same iterations, as raw SQLite: the statements the library ran for one
// recorded call, prepared once and issued again on other rows, in the same
// transactions. A live-row update runs beside both, every millisecond.
// Figures: rows pruned per second (master rows with their cascaded rows),
// the ratio of the two, and the longest wait of a live update beside the
// library.
#include "BenchDatabase.h"
#include "Db/KMDBSchema.h"
#include "SqlReplay.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/db/Database.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kApplications = 10000;
constexpr int kBackups = 1000000;
constexpr int kRestores = 500000;  // jobs 2,000,001...
constexpr int kAdmins = 200000;    // jobs 3,000,001..., one a second of servStart
// Where each side takes its rows: the library, the raw statements and the
// recorded call each have their own.
// Restores: 4 calls of 5000 ids, then 4 of 50000, a side.
constexpr int kLibraryRestores = 2000001, kRawRestores = 2220001, kRecordedRestores = 2440001;
constexpr int kLibraryApps = 1, kRawApps = 5001, kRecordedApp = 9000;
// The administrative windows of the two sides take turns: selecting a window
// ("servStart >= a AND servEnd <= b") reads the rows above it, so neither
// side may have its windows lower down than the other's.
constexpr long kLibraryWindows = 3000001, kRawWindows = 3001001, kRecordedWindow = 3190001;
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

// ---- the three paths, each as a call the library makes and its mapping ----

std::vector<long long> restoreIds(int from, int count)
{
    std::vector<long long> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(from + i);
    return ids;
}

bool restores(int from, int count) { return KMManageDBForJM().deleteMultipleRstJobHistory(restoreIds(from, count), nullptr, 2); }
bool backups(int app) { return KMManageDBForJM().deleteBkpHistory(2, static_cast<unsigned long>(app), nullptr); }
bool admins(long from) { return KMManageDBForJM().deleteAdminHistoryByTime(static_cast<KMOpType>(1), from, from + 999, nullptr); }

// The recorded values of a call moved to another call's rows.
replay::Mapping restoreMapping(int recorded, int count, int to)
{
    return [recorded, count, to](long long v) { return v >= recorded && v < recorded + count ? v - recorded + to : v; };
}
replay::Mapping backupMapping(int app)
{
    // Application a holds the jobs j with j % 10000 + 1 = a.
    return [app](long long v) {
        if (v == kRecordedApp)
            return static_cast<long long>(app);
        if (v >= 1 && v <= kBackups && v % kApplications == kRecordedApp - 1)
            return v + app - kRecordedApp;
        return v;
    };
}
replay::Mapping adminMapping(long from)
{
    // Job ids and start times of the administrative jobs are the same numbers.
    return [from](long long v) {
        return v >= kRecordedWindow && v < kRecordedWindow + 1000 ? v - kRecordedWindow + from : v;
    };
}

std::vector<replay::Statement> g_restores5000, g_restores50000, g_backups, g_admins;

// ---- live updates beside the pruning ----

// Updates the live row in a loop until stopped, through the library or raw;
// keeps the longest wait.
class LiveWriter {
public:
    explicit LiveWriter(bool raw)
    {
        m_thread = std::thread([this, raw] {
            std::unique_ptr<replay::RawConnection> conn;
            if (raw)
                conn.reset(new replay::RawConnection(g_folder));
            long n = 0;
            while (!m_stop.load()) {
                const std::string sql = "UPDATE JMJobInfo SET state = " + std::to_string(++n % 7) +
                                        " WHERE jobId = 9000001 AND zorbitId = 2";
                const auto start = Clock::now();
                if (conn)
                    conn->exec(sql);
                else
                    kmdb::executeNative(sql);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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

// ---- measuring ----

struct Figure {
    std::string name;
    double library = 0, raw = 0, ratio = 0; // rows a second and library over raw: medians of the iterations
    double liveMaxMs = 0;
    bool batched = true; // the deletion rules let it commit batch by batch
};
std::vector<Figure> g_figures;

// Each iteration runs the library's call and the raw statements on rows of
// their own, alternating which goes first; an even number of iterations, so
// that each side meets the pages the other left cached as often.
void measure(benchmark::State& state, const std::string& name, bool batched, long rowsPerCall,
             const std::function<bool(int)>& library, const std::vector<replay::Statement>& recorded,
             const std::function<replay::Mapping(int)>& rawMapping)
{
    replay::RawConnection raw(g_folder);
    raw.prepare(recorded);
    double liveMax = 0;
    std::vector<double> libTimes, rawTimes, ratios;
    int n = 0;
    for (auto _ : state) {
        double lib = 0, rawTime = 0;
        for (int side = 0; side < 2; ++side) {
            const bool libraryTurn = (side == 0) == (n % 2 == 0);
            LiveWriter live(!libraryTurn);
            const auto start = Clock::now();
            const bool ok = libraryTurn ? library(n) : raw.run(recorded, rawMapping(n));
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            const double waited = live.stop();
            if (!ok)
                state.SkipWithError(libraryTurn ? "the library call failed" : raw.error().c_str());
            (libraryTurn ? lib : rawTime) = seconds;
            if (libraryTurn)
                liveMax = std::max(liveMax, waited);
        }
        state.SetIterationTime(lib);
        libTimes.push_back(lib);
        rawTimes.push_back(rawTime);
        ratios.push_back(lib / rawTime);
        ++n;
    }
    // Medians throughout: one iteration that meets a checkpoint moves none.
    const double libRate = static_cast<double>(rowsPerCall) / replay::median(libTimes);
    const double rawRate = static_cast<double>(rowsPerCall) / replay::median(rawTimes);
    state.counters["lib_rows_per_s"] = libRate;
    state.counters["raw_rows_per_s"] = rawRate;
    state.counters["ratio"] = replay::median(ratios);
    state.counters["live_max_wait_ms"] = liveMax;
    g_figures.push_back({name, libRate, rawRate, replay::median(ratios), liveMax, batched});
}

// Restores of a list, 5000 ids a statement, one transaction a call.
void BM_DeleteMultipleRstJobHistory(benchmark::State& state)
{
    const int perCall = static_cast<int>(state.range(0));
    const int libraryFrom = kLibraryRestores + (perCall == 5000 ? 0 : 20000);
    const int rawFrom = kRawRestores + (perCall == 5000 ? 0 : 20000);
    measure(
        state, "deleteMultipleRstJobHistory (" + std::to_string(perCall) + " ids a call)", false, perCall,
        [&](int n) { return restores(libraryFrom + n * perCall, perCall); },
        perCall == 5000 ? g_restores5000 : g_restores50000,
        [&](int n) { return restoreMapping(perCall == 5000 ? kRecordedRestores : kRecordedRestores + 5000, perCall,
                                           rawFrom + n * perCall); });
}
BENCHMARK(BM_DeleteMultipleRstJobHistory)->Arg(5000)->Arg(50000)->Iterations(4)->Unit(benchmark::kMillisecond)->UseManualTime();

// The backups of one application (100 jobs with their attempts), job by job.
void BM_DeleteBkpHistory(benchmark::State& state)
{
    measure(
        state, "deleteBkpHistory (100 jobs of one application)", true, kBackups / kApplications,
        [](int n) { return backups(kLibraryApps + n); }, g_backups,
        [](int n) { return backupMapping(kRawApps + n); });
}
BENCHMARK(BM_DeleteBkpHistory)->Iterations(20)->Unit(benchmark::kMillisecond)->UseManualTime();

// Administrative jobs of a time window of 1000 jobs.
void BM_DeleteAdminHistoryByTime(benchmark::State& state)
{
    measure(
        state, "deleteAdminHistoryByTime (1000 jobs a window)", true, 1000,
        [](int n) { return admins(kLibraryWindows + n * 2000L); }, g_admins,
        [](int n) { return adminMapping(static_cast<long>(kRawWindows + n * 2000L)); });
}
BENCHMARK(BM_DeleteAdminHistoryByTime)->Iterations(6)->Unit(benchmark::kMillisecond)->UseManualTime();

void printSummary()
{
    std::printf("\nHistory pruning (1,000,000 completed backups with their attempts; master rows with their cascaded "
                "rows), library against the same statements as raw SQLite:\n");
    std::printf("  %-48s %12s %12s %7s %16s\n", "path", "library/s", "raw SQL/s", "ratio", "live wait (ms)");
    double worst = 0, longestBatched = 0, longestOne = 0;
    for (const Figure& f : g_figures) {
        std::printf("  %-48s %12.0f %12.0f %7.2f %16.1f\n", f.name.c_str(), f.library, f.raw, f.ratio, f.liveMaxMs);
        worst = std::max(worst, f.ratio);
        (f.batched ? longestBatched : longestOne) = std::max(f.batched ? longestBatched : longestOne, f.liveMaxMs);
    }
    std::printf("pruning, library over raw SQL: %.2fx on the slowest path (goal 1.3x at most); longest live-update "
                "wait %.1f ms on the paths that commit batch by batch (goal 50 ms at most), %.1f ms beside the "
                "restore list, one transaction as the deletion rules require\n",
                worst, longestBatched, longestOne);
}

}  // namespace

int main(int argc, char** argv)
{
    setUpDatabase();
    // One call of each path, recorded on rows of its own; then the database
    // opens anew, without the recording.
    replay::withTracedDatabase([] {
        g_restores5000 = replay::record([] { return restores(kRecordedRestores, 5000); });
        g_restores50000 = replay::record([] { return restores(kRecordedRestores + 5000, 50000); });
        g_backups = replay::record([] { return backups(kRecordedApp); });
        g_admins = replay::record([] { return admins(kRecordedWindow); });
    });

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    bench::closeAndRemove(g_folder);
    return 0;
}
