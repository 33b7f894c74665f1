// Whole backup-job lives per second through the library, on one, four and
// eight threads, against the same SQL statements (those the library ran for one
// life) issued as raw prepared SQLite statements on the same database, with
// the cost of each step. The two sides run in alternating rounds, so a busy
// machine slows both alike; the figures are the rounds' medians.
#include "Db/KMDBSchema.h"
#include "SqlReplay.h"
#include "examples/JobLife.h"
#include "platform/db/Database.h"
#include "platform/log/EvDebug.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using replay::die;
constexpr long long kRecordedJobId = 7654321;  // stands out among the values of a life
constexpr double kSecondsPerRound = 1.0;
constexpr int kRounds = 8; // even: each side goes first as often
std::string g_folder;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---- recording the statements of one life ----

struct Script {
    std::vector<replay::Statement> statements;
    std::vector<std::pair<std::string, size_t>> stepEnds;  // step, statements up to here
};
Script g_script;

class StepMarks : public joblife::Observer {
public:
    void onStep(const char* step, const std::string&) override
    {
        g_script.stepEnds.emplace_back(step, replay::Recorder::trace().size());
    }
};

void recordOneLife()
{
    std::string error;
    if (kmdb::executeNative("UPDATE TM_JobIdCounter SET lastJobId = " + std::to_string(kRecordedJobId - 1), &error))
        die("cannot set the job id counter: " + error);
    replay::Recorder::trace().clear();
    StepMarks marks;
    joblife::LifeResult result;
    joblife::LifeOptions options;
    options.verifyGone = false;  // as the measured lives run
    replay::Recorder::on = true;
    const bool ok = joblife::runJobLife(&marks, result, options);
    replay::Recorder::on = false;
    if (!ok || result.jobId != kRecordedJobId)
        die("the recorded life failed at " + std::string(result.failedStep ? result.failedStep : "its job id"));
    g_script.statements = replay::takeRecorded();
}

// ---- the raw replay ----

std::string withJobId(std::string text, long long jobId)
{
    const std::string from = std::to_string(kRecordedJobId), to = std::to_string(jobId);
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Job ids of the raw lives: one range per thread, far from the library's.
long long rawJobId(int thread, long long n) { return 100000000LL + thread * 100000000LL + n; }

thread_local replay::RawConnection* t_raw = nullptr;

replay::RawConnection& rawConnection()
{
    if (!t_raw) {
        t_raw = new replay::RawConnection(g_folder);
        t_raw->prepare(g_script.statements, [](const std::string& sql) { return withJobId(sql, 0); });
    }
    return *t_raw;
}

bool rawRun(size_t from, size_t to, long long jobId)
{
    auto ids = [jobId](long long v) { return v == kRecordedJobId ? jobId : v; };
    auto texts = [jobId](const std::string& sql) { return withJobId(sql, jobId); };
    return rawConnection().run(g_script.statements, from, to, ids, texts);
}

void rawLife(int thread, long long n)
{
    if (!rawRun(0, g_script.statements.size(), rawJobId(thread, n)))
        die("a raw life failed: " + rawConnection().error());
}

void releaseRaw()
{
    delete t_raw;
    t_raw = nullptr;
}

void libraryLife(int, long long)
{
    joblife::LifeResult result;
    joblife::LifeOptions options;
    options.verifyGone = false;
    if (!joblife::runJobLife(nullptr, result, options))
        die("a life failed at " + std::string(result.failedStep) + ": " + result.why);
}

// ---- measuring ----

// Lives per second on `threads` threads, each running lives for a round.
template <class Life>
double livesPerSecond(int threads, Life life, long long& next)
{
    std::atomic<long long> total{0};
    std::vector<std::thread> workers;
    const long long base = next;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            long long n = 0;
            const auto end = Clock::now() + std::chrono::duration<double>(kSecondsPerRound);
            while (Clock::now() < end)
                life(t, base + n++);
            total += n;
            releaseRaw();
        });
    const auto start = Clock::now();
    for (std::thread& w : workers)
        w.join();
    next = base + 1000000;
    return static_cast<double>(total.load()) / seconds(Clock::now() - start);
}

struct Side {
    double library = 0, raw = 0, ratio = 0;  // medians over the rounds
};

// Alternating rounds of the library and the raw statements, each side first
// in every other round.
Side measure(int threads)
{
    std::vector<double> library, raw, ratio;
    long long nextRaw = 0;
    for (int round = 0; round < kRounds; ++round) {
        double lib = 0, rawRate = 0;
        long long unused = 0;
        if (round % 2 == 0) {
            lib = livesPerSecond(threads, libraryLife, unused);
            rawRate = livesPerSecond(threads, rawLife, nextRaw);
        } else {
            rawRate = livesPerSecond(threads, rawLife, nextRaw);
            lib = livesPerSecond(threads, libraryLife, unused);
        }
        library.push_back(lib);
        raw.push_back(rawRate);
        ratio.push_back(rawRate / lib);
    }
    return Side{replay::median(library), replay::median(raw), replay::median(ratio)};
}

// The library's cost of each step, on one thread.
class StepTimer : public joblife::Observer {
public:
    void start() { m_last = Clock::now(); }
    void onStep(const char* step, const std::string&) override
    {
        const auto now = Clock::now();
        m_costs[step] += seconds(now - m_last);
        m_last = Clock::now();
    }
    std::map<std::string, double> m_costs;

private:
    Clock::time_point m_last;
};

} // namespace

int main()
{
    char pattern[] = "/tmp/jmdb_bench_life_XXXXXX";
    g_folder = mkdtemp(pattern);
    replay::Recorder::install();
    kmdb::DatabaseOptions options;
    options.folder = g_folder;
    std::string error;
    if (kmdb::openDatabase(options) != 0 || kmdb::installSchema(&error) != 0)
        die("cannot create the bench database in " + g_folder + ": " + error);
    if (joblife::seedDeployment(&error) != 0)
        die("cannot write the deployment rows: " + error);
    // A host logs at its usual level into its file.
    EvDebug::setLogFile(g_folder + "/jm.log");
    EvDebug::setLogLevel(1);

    for (int i = 0; i < 20; ++i)
        libraryLife(0, i);
    recordOneLife();
    replay::Recorder::uninstall();
    sqlite3_reset_auto_extension();
    // The connections the lives run on from here are opened without the trace.
    std::printf("one life: %zu SQL statements, %zu steps; %d alternating rounds of %.1f s a side\n",
                g_script.statements.size(), g_script.stepEnds.size(), kRounds, kSecondsPerRound);
    for (int i = 0; i < 20; ++i)
        rawLife(0, 90000000 + i);
    releaseRaw();

    const Side one = measure(1);
    const Side four = measure(4);
    const Side eight = measure(8);

    // The cost of each step, on this thread: the library, then the raw statements.
    constexpr int kTimedLives = 300;
    StepTimer timer;
    for (int i = 0; i < kTimedLives; ++i) {
        joblife::LifeResult result;
        joblife::LifeOptions lifeOptions;
        lifeOptions.verifyGone = false;
        timer.start();
        if (!joblife::runJobLife(&timer, result, lifeOptions))
            die("a timed life failed");
    }
    std::map<std::string, double> rawCosts;
    for (int i = 0; i < kTimedLives; ++i) {
        size_t from = 0;
        for (const auto& [step, to] : g_script.stepEnds) {
            const auto start = Clock::now();
            if (!rawRun(from, to, rawJobId(0, 95000000 + i)))
                die("a timed raw life failed: " + rawConnection().error());
            rawCosts[step] += seconds(Clock::now() - start);
            from = to;
        }
    }
    releaseRaw();

    std::printf("\n%-24s %12s %12s %8s\n", "whole life (medians)", "library/s", "raw SQL/s", "ratio");
    std::printf("%-24s %12.0f %12.0f %8.2f\n", "1 thread", one.library, one.raw, one.ratio);
    std::printf("%-24s %12.0f %12.0f %8.2f\n", "4 threads", four.library, four.raw, four.ratio);
    std::printf("%-24s %12.0f %12.0f %8.2f\n", "8 threads", eight.library, eight.raw, eight.ratio);
    std::printf("\n%-24s %10s %10s %10s %8s\n", "step (1 thread)", "statements", "library us", "raw us", "ratio");
    size_t from = 0;
    for (const auto& [step, to] : g_script.stepEnds) {
        const double lib = timer.m_costs[step] / kTimedLives * 1e6, raw = rawCosts[step] / kTimedLives * 1e6;
        std::printf("%-24s %10zu %10.1f %10.1f %8.2f\n", step.c_str(), to - from, lib, raw, lib / raw);
        from = to;
    }
    std::printf("\njob life, library over raw SQL: %.2fx on 1 thread (goal 1.15x at most), %.2fx on 4, %.2fx on 8 "
                "threads (goal 1.3x at most); the library's lives on 8 threads over 1: %.2fx (goal more than 1)\n",
                one.ratio, four.ratio, eight.ratio, eight.library / one.library);
    EvDebug::setLogFile("");
    kmdb::closeDatabase();
    std::system(("rm -rf '" + g_folder + "'").c_str());
    return 0;
}
