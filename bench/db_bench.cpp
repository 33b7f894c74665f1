// What the database layer costs: a point read through a table object against
// the same query as a raw prepared SQLite statement, a small write
// transaction, and a row count over 10,000 rows.
#include "BenchDatabase.h"
#include "Db/Cursor/JMGetRowCount.h"
#include "Db/KMDBFamily.h"
#include "Db/KMDBSchema.h"
#include "Db/Tbl/JMJobStats.h"
#include "platform/db/TextCollation.h"
#include "platform/db/Database.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <map>
#include <string>
#include <unistd.h>

// Any batch, pasted whole: the same rows read as a batch program and as one
// plain statement.
#define BenchBatch_COLUMNS(COL) COL(jobId, i) COL(status, i) COL(foreignToken, s, 65)
// Declares a row struct of three columns, two integers and a 65-character string, matching the
// i|i|s65| structDef below.
KMDB_ROW_STRUCT(BenchBatch, BenchBatch_COLUMNS, KMDB_COPY_NONE);
struct BenchBatch_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(BenchBatch);
    static constexpr const char* name = "BenchBatch";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "bench/BenchBatch";
    static constexpr const char* columnList = "jobId, status, foreignToken";
    static constexpr const char* structDef = "i|i|s65|";
    // The template is a bare %s, filled with the one string readAll hands to setValues, so any
    // statement or batch text runs through this cursor.
    static constexpr const char* cursorTemplate = "%s";
};
KMDB_SCHEMA_CLASS(BenchBatch);
// Takes the same constructor arguments as KMDBCursor.
class BenchBatch : public KMDBCursor<BenchBatch_def, BenchBatch_t2, kmdb::CurBatch> {
public:
    using KMDBCursor::KMDBCursor;
};

namespace {

constexpr int kJobs = 10000;
std::string g_folder;

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("layer");
    // All 10,000 inserts share one transaction, committed once after the loop.
    DBtran tran;
    tran.startTran();
    for (int i = 1; i <= kJobs; ++i) {
        JMJobStats t(&tran);
        JMJobStats_t& r = *t.getDataPtr();
        r.jobId = i;
        r.zorbitId = 2;
        // Status is always 0, 1 or 2 and opType always 4, so the row count's status <> 7 and both
        // batch queries match all 10,000 rows.
        r.status = i % 3;
        r.opType = 4;
        // jobDescription is a plain char pointer; the static buffer stays valid for every insert
        // without an allocation per row.
        static char description[] = "backup of the file system";
        r.jobDescription = description;
        // The copy is bounded by the field size, so job 1 gets 'token-1'.
        std::snprintf(r.foreignToken, sizeof r.foreignToken, "token-%d", i);
        t.rowInsert(true);
        r.jobDescription = nullptr; // not ours to free
    }
    tran.commitTran(false);
    // Moves the inserted pages from the write-ahead log into the database file and empties the log
    // before timing starts.
    kmdb::executeNative("PRAGMA wal_checkpoint(TRUNCATE)");
}

void BM_PointRead_RawSqlite(benchmark::State& state)
{
    sqlite3* db = nullptr;
    // Opens a second connection to main.db directly through SQLite; only the layer's text
    // collation is added to it.
    sqlite3_open_v2((g_folder + "/main.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    kmdb::registerTextCollation(db);
    sqlite3_stmt* stmt = nullptr;
    // The statement is prepared once, outside the loop; SQLITE_PREPARE_PERSISTENT tells SQLite it
    // will be reused many times.
    sqlite3_prepare_v3(db,
                       "SELECT jobId, status, opType, zorbitId, jobCategory, jobDescription, xmlJobInfo, subOpType, "
                       "foreignToken FROM JMJobStats WHERE jobId = ?1 AND zorbitId = ?2 ORDER BY jobId, zorbitId",
                       -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    JMJobStats_t row;
    int key = 0;
    for (auto _ : state) {
        key = key % kJobs + 1;
        sqlite3_bind_int(stmt, 1, key);
        sqlite3_bind_int(stmt, 2, 2);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            row.jobId = sqlite3_column_int(stmt, 0);
            row.status = sqlite3_column_int(stmt, 1);
            row.opType = sqlite3_column_int(stmt, 2);
            row.zorbitId = sqlite3_column_int(stmt, 3);
            row.jobCategory = sqlite3_column_int(stmt, 4);
            // The two text columns are freed and copied on each row as owned strings of n bytes
            // plus the NUL; a NULL column leaves the pointer at nullptr.
            for (int c : {5, 6}) {
                char*& owned = c == 5 ? row.jobDescription : row.xmlJobInfo;
                delete[] owned;
                owned = nullptr;
                if (const unsigned char* t = sqlite3_column_text(stmt, c)) {
                    const int n = sqlite3_column_bytes(stmt, c);
                    owned = new char[n + 1];
                    std::memcpy(owned, t, static_cast<size_t>(n) + 1);
                }
            }
            row.subOpType = sqlite3_column_int(stmt, 7);
            kmstrcpy(row.foreignToken, reinterpret_cast<const char*>(sqlite3_column_text(stmt, 8)),
                     sizeof row.foreignToken);
        }
        // Reset is needed before the next bind: after a row, the statement is still mid-run, and
        // sqlite3_bind on it fails with SQLITE_MISUSE.
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(row.status);
    }
    // Finalize comes before close, since sqlite3_close returns SQLITE_BUSY while a statement is
    // still unfinalized.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_PointRead_RawSqlite);

void pointRead(benchmark::State& state, int mode)
{
    // b_newDBBase is a static member of DBtable, so it affects every table object while it is set:
    // 0 for the text-list benchmark and 1 for the typed one. It is set back to 1 on exit.
    DBtable::b_newDBBase = mode;
    JMJobStats t(nullptr);
    int key = 0;
    for (auto _ : state) {
        key = key % kJobs + 1;
        t.getDataPtr()->jobId = key;
        t.getDataPtr()->zorbitId = 2;
        // Rebuilds the where clause from the key fields just set, so each read asks for the new
        // key.
        t.setPrimaryWhere();
        if (getOneRow(&t, false, -1, 0) != 0)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(t.getDataPtr()->status);
    }
    DBtable::b_newDBBase = 1;
}
void BM_PointRead_TableObject_TextList(benchmark::State& state) { pointRead(state, 0); }
void BM_PointRead_TableObject_Typed(benchmark::State& state) { pointRead(state, 1); }
BENCHMARK(BM_PointRead_TableObject_TextList);
BENCHMARK(BM_PointRead_TableObject_Typed);

// As the library's operations do it: a fresh table object per read.
void BM_PointRead_NewTableObjectPerRead(benchmark::State& state)
{
    int key = 0;
    for (auto _ : state) {
        key = key % kJobs + 1;
        // The table object is built and destroyed inside the timed loop, unlike in pointRead.
        JMJobStats t(nullptr);
        t.getDataPtr()->jobId = key;
        t.getDataPtr()->zorbitId = 2;
        t.setPrimaryWhere();
        if (getOneRow(&t, false, -1, 0) != 0)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(t.getDataPtr()->status);
    }
}
BENCHMARK(BM_PointRead_NewTableObjectPerRead);

void BM_InsertUpdateDeleteInTransaction(benchmark::State& state)
{
    // Keys start above 1,000,000, clear of jobs 1 to 10,000, and each iteration deletes its own
    // row, so the table keeps 10,000 rows for the row count.
    int key = 1000000;
    for (auto _ : state) {
        ++key;
        DBtran tran;
        tran.startTran();
        JMJobStats t(&tran);
        t.getDataPtr()->jobId = key;
        t.getDataPtr()->zorbitId = 2;
        int rc = t.rowInsert(true);
        t.setPrimaryWhere();
        // rc gathers the codes with |, so any failure shows as nonzero, though which step failed
        // is lost.
        rc |= t.rowUpdate("status = %d", 3);
        rc |= t.rowDelete();
        rc |= tran.commitTran(false);
        if (rc != 0)
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_InsertUpdateDeleteInTransaction);

void BM_RowCount_10000Rows(benchmark::State& state)
{
    for (auto _ : state) {
        JMGetRowCount c(nullptr);
        c.setIsolationType(4);
        c.setValues("JMJobStats", "zorbitId = 2 AND status <> 7");
        // Counts rows with zorbitId 2 and a status other than 7; every setup row has status 0 to
        // 2, so the count must be 10,000.
        if (getOneRow(&c, false, -1, 0) != 0 || c.getDataPtr()->rowCount != kJobs)
            state.SkipWithError("count failed");
    }
}
BENCHMARK(BM_RowCount_10000Rows);

// Reads every row a batch yields; the count, or -1 on an error.
int readAll(const char* batch)
{
    BenchBatch c(nullptr);
    c.setValues(batch);
    // getNextRow returns 0 for each row and 100 at the end; any other code ends the loop and gives
    // -1, and an empty result gives 0.
    int state = 0, rows = 0, rc;
    while ((rc = getNextRow(&c, &state, -1, 0)) == 0)
        ++rows;
    // The cursor is closed on both paths before the result is chosen.
    c.closeCursor();
    return rc == 100 ? rows : -1;
}

// The batch engine's own cost: variables, an IF, and the result read row by
// row, against the same SELECT as one plain statement.
const char* const kBatch = "SET NOCOUNT ON DECLARE @zorbit int, @op int SET @zorbit = 2 SET @op = 4 "
                           "IF @zorbit > 0 BEGIN SELECT jobId, status, foreignToken FROM JMJobStats WITH (NOLOCK) "
                           "WHERE zorbitId = @zorbit AND opType = @op ORDER BY jobId END SET NOCOUNT OFF";
// Reads the same rows as kBatch's SELECT, with the variables written as literals.
const char* const kPlain = "SELECT jobId, status, foreignToken FROM JMJobStats WITH (NOLOCK) "
                           "WHERE zorbitId = 2 AND opType = 4 ORDER BY jobId";

void BM_Batch_10000Rows(benchmark::State& state)
{
    for (auto _ : state)
        if (readAll(kBatch) != kJobs)
            state.SkipWithError("batch failed");
}
void BM_Batch_PlainStatement_10000Rows(benchmark::State& state)
{
    for (auto _ : state)
        if (readAll(kPlain) != kJobs)
            state.SkipWithError("statement failed");
}
BENCHMARK(BM_Batch_10000Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Batch_PlainStatement_10000Rows)->Unit(benchmark::kMillisecond);

// The whole schema of every family, views and procedures, into a fresh folder.
void BM_InstallSchemaFresh(benchmark::State& state)
{
    // The bench database's options are kept so it can be reopened after the loop, for the later
    // benchmarks and for closeAndRemove in main.
    const kmdb::DatabaseOptions keep = kmdb::databaseOptions();
    for (auto _ : state) {
        // Folder creation stays out of the timing; only opening the database and installing the
        // schema are timed.
        state.PauseTiming();
        // mkdtemp overwrites XXXXXX in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/jmdb_bench_install_XXXXXX";
        const std::string folder = mkdtemp(pattern);
        kmdb::DatabaseOptions options;
        options.folder = folder;
        state.ResumeTiming();
        if (kmdb::openDatabase(options) != 0 || kmdb::installSchema() != 0)
            state.SkipWithError("install failed");
        state.PauseTiming();
        kmdb::closeDatabase();
        // Removes the fresh folder, untimed, once its database is closed.
        std::system(("rm -rf '" + folder + "'").c_str());
        state.ResumeTiming();
    }
    kmdb::openDatabase(keep);
}
BENCHMARK(BM_InstallSchemaFresh)->Unit(benchmark::kMillisecond)->Iterations(5);

// Keeps each run's time per iteration so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // For a plain run, the first non-big-O result of a name is kept; for aggregates, only the
    // median is kept. With the default five repetitions reported as aggregates only, each name
    // maps to its median.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The median of the repetitions when there are several, else the one run.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration ? !r.report_big_o && times.count(r.run_name.function_name) == 0
                                                : r.aggregate_name == "median")
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Holds the adjusted real time per iteration, keyed by function name; a benchmark that did not
    // run has no entry.
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    // Syscall-bound timings vary from run to run: by default repeat and compare medians.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    // Five repetitions with aggregates only are added when there are no arguments, or when the one
    // argument begins with the 20 characters --benchmark_counters.
    if (argc == 1 || (argc == 2 && std::strncmp(argv[1], "--benchmark_counters", 20) == 0)) {
        args.push_back(repetitions);
        args.push_back(aggregates);
    }
    // argc and argv now point into args, whose strings live until main returns.
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    setUpDatabase();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // operator[] gives 0 for a benchmark that did not run, and the raw > 0 test catches that.
    const double raw = reporter.times["BM_PointRead_RawSqlite"];
    for (const char* name : {"BM_PointRead_TableObject_TextList", "BM_PointRead_TableObject_Typed",
                             "BM_PointRead_NewTableObjectPerRead"})
        if (raw > 0 && reporter.times.count(name))
            std::printf("point read, %s / raw SQLite: %.2f\n", name + 3, reporter.times[name] / raw);
    const double plain = reporter.times["BM_Batch_PlainStatement_10000Rows"];
    if (plain > 0 && reporter.times.count("BM_Batch_10000Rows"))
        std::printf("batch / the same SELECT as one statement: %.2f\n", reporter.times["BM_Batch_10000Rows"] / plain);
    bench::closeAndRemove(g_folder);
    benchmark::Shutdown();
    return 0;
}
