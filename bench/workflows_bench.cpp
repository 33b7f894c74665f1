// A workflow of 1,000 rows among 10,000 live jobs and 1,000,000 completed
// backups of 10,000 applications: the child-job readers and the completion
// query, each beside the same SELECT in raw SQLite (the ratio is the
// library's cost over it); the window members of the preparation and mining
// queries over windows of 50 jobs.
//   rows 0-299: child running; 300-699: child completed; 700-999: submitted,
//   in neither job table.
#include "BenchDatabase.h"
#include "Db/Cursor/JMGetCompletedSnapTapeJobsForWF.h"
#include "Db/Cursor/JMGetInProcessStartingJobsForWF.h"
#include "Db/Cursor/JMGetRunningSnapTapeJobsForWF.h"
#include "Db/Tbl/JMBkpStats.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/db/TextCollation.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/settings/KMGlobalParam.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <list>
#include <map>
#include <string>

namespace {

// Completed backups are jobs 1..1000000, live jobs are 2000001..2010000 and the workflow is job
// 3000000, so the three ranges never overlap.
constexpr int kCompleted = 1000000;
constexpr int kLive = 10000;
constexpr int kFirstLive = 2000001;
constexpr int kWorkflow = 3000000;
std::string g_folder;
// This separate read-only connection runs the raw SELECTs that the library's readers are compared
// against.
sqlite3* g_raw = nullptr;

using bench::run;

// This matches workflow rows 0-299, whose children 2000001..2000300 have JMJobInfo rows, so it
// yields 300 rows.
const char* const kRunning =
    "SELECT JMJobWF.jobId, JMJobWF.applicationId, JMJobWF.processedJobId, JMJobWF.childJobId, JMJobWF.submitStatus, "
    "JMJobInfo.state, JMJobWF.childOpType, JMJobWF.step, JMJobWF.stepType FROM JMJobWF, JMJobInfo WHERE "
    "JMJobWF.jobId = 3000000 AND JMJobWF.zorbitId = 2 AND JMJobWF.childJobId <> 0 AND JMJobWF.childJobId = "
    "JMJobInfo.jobId AND JMJobWF.zorbitId = JMJobInfo.zorbitId AND 1=1";
// This matches rows 300-699, whose children 900301..900700 are completed backups, so it yields 400
// rows.
const char* const kCompletedChildren =
    "SELECT JMJobWF.jobId, JMJobWF.applicationId, JMJobWF.processedJobId, JMJobWF.childJobId, JMJobWF.submitStatus, "
    "JMBkpStats.status, JMBkpStats.displayStatus, JMJobWF.childOpType, JMJobWF.step, JMJobWF.stepType FROM JMJobWF, "
    "JMBkpStats WHERE JMJobWF.jobId = 3000000 AND JMJobWF.zorbitId = 2 AND JMJobWF.childJobId <> 0 AND "
    "JMJobWF.childJobId = JMBkpStats.jobId AND JMJobWF.zorbitId = JMBkpStats.zorbitId AND 1=1";
// This matches rows 700-999: they are submitted (submitStatus 1) and their children
// 4000700..4000999 are in neither JMJobInfo nor JMBkpStats, so it yields 300 rows.
const char* const kStarting =
    "SELECT WF.jobId, WF.applicationId, WF.processedJobId, WF.bkpOptions, WF.fullCycleNum, WF.servEndDate, "
    "WF.childJobId, WF.submitStatus, WF.childOpType, WF.step, WF.stepType FROM JMJobWF WF WHERE WF.jobId = 3000000 "
    "AND WF.zorbitId = 2 AND WF.submitStatus = 1 AND WF.childJobId <> 0 AND 1=1 AND NOT EXISTS (SELECT * FROM "
    "JMJobInfo JI WHERE WF.childJobId <> 0 AND WF.childJobId = JI.jobId AND WF.zorbitId = JI.zorbitId) AND NOT "
    "EXISTS (SELECT * FROM JMBkpStats JS WHERE WF.childJobId <> 0 AND WF.childJobId = JS.jobId AND WF.zorbitId = "
    "JS.zorbitId) ORDER BY WF.applicationId, WF.step, WF.processedJobId";
// COUNT(*) gives a single row, so the row counter below sees 1, not 1000.
const char* const kCount = "SELECT COUNT(*) FROM JMJobWF WHERE jobId = 3000000 AND zorbitId = 2";

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("workflows");
    // The process exits here because no benchmark can run without the zorbit setting.
    if (KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2") != 0)
        std::exit(1);
    const std::string completed = std::to_string(kCompleted);
    run("BEGIN");
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + completed +
        ") INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT i, 2, 4 FROM n");
    // Application i % 10000 + 1 ends at 1000100 + i. Blocks of 10,000 ids alternate: opType 59
    // when (i / 10000) % 3 == 0 and status 2 when (i / 10000) % 10 == 9. For example, i = 95000
    // gives block 9, which is both.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + completed +
        ") INSERT INTO JMBkpStats (jobId, zorbitId, appId, appType, opType, bkpLevel, servStartDate, servEndDate, "
        "status, fullCycleNum, failureReason, jobIdPrepared) SELECT i, 2, i % 10000 + 1, 33, "
        "CASE WHEN (i / 10000) % 3 = 0 THEN 59 ELSE 4 END, 2, 1000000 + i, 1000100 + i, "
        "CASE WHEN (i / 10000) % 10 = 9 THEN 2 ELSE 1 END, i / 70000, '', 0 FROM n");
    run("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kLive - 1) +
        ") INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT " + std::to_string(kFirstLive) + " + i, 2, 4 FROM n");
    run("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kLive - 1) +
        ") INSERT INTO JMJobInfo (jobId, zorbitId, opType, state) SELECT " + std::to_string(kFirstLive) +
        " + i, 2, 4, 1 FROM n");
    // The workflow job itself has only a JMJobStats row, with opType 59.
    run("INSERT INTO JMJobStats (jobId, zorbitId, opType) VALUES (3000000, 2, 59)");
    // Children: live jobs, completed backups 900,001 and on, or jobs not yet anywhere.
    run("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
        "INSERT INTO JMJobWF (jobId, zorbitId, applicationId, processedJobId, bkpOptions, fullCycleNum, servEndDate, "
        "childJobId, submitStatus, childOpType, processedZorbitId, step, stepType, archGroupId) "
        "SELECT 3000000, 2, i % 10 + 1, i + 1, 2, 1, 1000101 + i, CASE WHEN i < 300 THEN " +
        std::to_string(kFirstLive) + " + i WHEN i < 700 THEN 900001 + i ELSE 4000000 + i END, 1, 59, 2, 1, 0, 0 "
        "FROM n");
    run("COMMIT");
    run("ANALYZE");
    // The raw connection opens after COMMIT and ANALYZE and is read-only. The process exits if it
    // cannot open.
    if (sqlite3_open_v2((g_folder + "/main.db").c_str(), &g_raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::exit(1);
    kmdb::registerTextCollation(g_raw);
}

void tearDownDatabase()
{
    // The raw connection is closed before the folder is removed.
    sqlite3_close(g_raw);
    bench::closeAndRemove(g_folder);
}

// Steps a prepared SELECT to its end (or its first row); the rows seen.
int rawRows(const char* sql, bool firstOnly)
{
    // Statements are prepared once per SQL text and thread, then reused on every later call.
    static thread_local std::map<std::string, sqlite3_stmt*> prepared;
    // This is a reference into the map, so a statement prepared on the next line stays cached.
    sqlite3_stmt*& stmt = prepared[sql];
    // A failed prepare returns -1 and leaves the slot null, so the next call tries again.
    if (stmt == nullptr && sqlite3_prepare_v2(g_raw, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        if (firstOnly)
            break;
    }
    // The reset restarts the statement, so the next call steps from the first row again.
    sqlite3_reset(stmt);
    return rows;
}

template <class Row>
void runReader(benchmark::State& state, int (KMManageDBForJM::*read)(long long, unsigned long, std::list<Row>*),
               int expected)
{
    KMManageDBForJM db;
    // With argument 0 the reader gets a null list and is expected to return 1. With argument 1 it
    // fills the list and should return the full row count.
    const bool withList = state.range(0) != 0;
    for (auto _ : state) {
        std::list<Row> rows;
        const int n = (db.*read)(kWorkflow, 0, withList ? &rows : nullptr);
        if (n != (withList ? expected : 1))
            state.SkipWithError(("unexpected row count " + std::to_string(n)).c_str());
        // This keeps the filled list from being optimized away.
        benchmark::DoNotOptimize(rows);
    }
}

void runRaw(benchmark::State& state, const char* sql, int expected)
{
    // The raw side mirrors the reader: it reads one row when there is no list and every row
    // otherwise.
    const bool all = state.range(0) != 0;
    for (auto _ : state) {
        const int n = rawRows(sql, !all);
        if (n != (all ? expected : 1))
            state.SkipWithError(("unexpected row count " + std::to_string(n)).c_str());
    }
}

// Argument 1: with a list (every row); 0: without (one row).
void BM_GetRunningWFDB(benchmark::State& s) { runReader(s, &KMManageDBForJM::getRunningWFDB, 300); }
void BM_RawRunning(benchmark::State& s) { runRaw(s, kRunning, 300); }
void BM_GetCompletedWFDB(benchmark::State& s) { runReader(s, &KMManageDBForJM::getCompletedWFDB, 400); }
void BM_RawCompleted(benchmark::State& s) { runRaw(s, kCompletedChildren, 400); }
void BM_GetStartingJobsWFDB(benchmark::State& s) { runReader(s, &KMManageDBForJM::getStartingJobsWFDB, 300); }
void BM_RawStarting(benchmark::State& s) { runRaw(s, kStarting, 300); }
BENCHMARK(BM_GetRunningWFDB)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawRunning)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetCompletedWFDB)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawCompleted)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetStartingJobsWFDB)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawStarting)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GetWFCompletionStatus(benchmark::State& state)
{
    KMManageDBForJM db;
    for (auto _ : state) {
        int completed = 0, total = 0;
        // Completed counts only the 400 rows whose child is in JMBkpStats, and total counts all
        // 1,000 rows of the workflow.
        if (!db.getWFCompletionStatus(kWorkflow, 0, completed, total) || completed != 400 || total != 1000)
            state.SkipWithError("unexpected completion");
    }
}
BENCHMARK(BM_GetWFCompletionStatus)->Unit(benchmark::kMicrosecond);

void BM_RawCompletionStatus(benchmark::State& state)
{
    for (auto _ : state) {
        // The row count of the COUNT query is 1, as noted at kCount, while the completed side
        // counts the 400 joined rows.
        const int total = rawRows(kCount, true);
        const int completed = rawRows(kCompletedChildren, false);
        if (total != 1 || completed != 400)
            state.SkipWithError("unexpected completion");
    }
}
BENCHMARK(BM_RawCompletionStatus)->Unit(benchmark::kMicrosecond);

// Application a's jobs end at 1000100 + (a - 1) + 10000 k, k = 0..99 (a
// tenth failed, a third snapshots): a window from the 20th job's end holds
// the next 50 jobs.
void windowOf(int app, long& start, long& end)
{
    // For application 1, start is 1200100 (the end of its job with k = 20) and end is 1700100, 50
    // job spacings later.
    start = 1000100 + (app - 1) + 10000L * 20;
    end = start + 10000L * 50;
}

void BM_UnpreparedJobsToBePreparedWindow(benchmark::State& state)
{
    KMManageDBForJM db;
    int app = 1;
    for (auto _ : state) {
        long start = 0, end = 0;
        windowOf(app, start, end);
        std::list<JMBkpStats_t> jobs;
        // The test asks for at least 40 of the window's jobs, not an exact number.
        if (!db.getUnpreparedJobsToBePrepared(1, app, static_cast<KMAppType>(33), start, end, jobs, 7, nullptr) ||
            jobs.size() < 40)
            state.SkipWithError(("unexpected rows " + std::to_string(jobs.size())).c_str());
        // The application cycles over 1..10000, so consecutive iterations hit different windows.
        app = app % 10000 + 1;
    }
}
BENCHMARK(BM_UnpreparedJobsToBePreparedWindow)->Unit(benchmark::kMicrosecond);

void BM_UnpreparedJobsToBeMinedWindow(benchmark::State& state)
{
    KMManageDBForJM db;
    int app = 1;
    for (auto _ : state) {
        long start = 0, end = 0;
        windowOf(app, start, end);
        std::list<JMBkpStats_t> jobs;
        if (!db.getUnpreparedJobsToBeMined(1, app, static_cast<KMAppType>(33), start, end, jobs, 7, nullptr) ||
            jobs.size() < 10)
            state.SkipWithError(("unexpected rows " + std::to_string(jobs.size())).c_str());
        app = app % 10000 + 1;
    }
}
BENCHMARK(BM_UnpreparedJobsToBeMinedWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // The database is built before the benchmark library starts and torn down after it shuts down.
    setUpDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tearDownDatabase();
    return 0;
}
