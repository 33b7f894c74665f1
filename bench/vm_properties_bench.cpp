// The per-VM property set over 1,000,000 property rows (2,000 jobs x 10
// virtual machines x 50 properties): storing a virtual machine with all 52
// properties marked, on the insert path (a new virtual machine, add only) and
// on the update path (look-up, then update), and the read of the fixed set;
// each against the same statements as raw prepared SQLite statements on the
// same database, one statement per transaction as the library runs them.
// Then the update path's statements one at a time: the look-up, an update
// that changes the value (a page written), and one that writes the stored
// value again (no page written: the statement's own cost).
#include "BenchDatabase.h"
#include "Db/Tbl/APP_VMProp.h"
#include "VMPropRows.h"
#include "jobmanager/virtualization/jmvmprop/JMVMProp.h"
#include "jobmanager/virtualization/jmvmprop/JMVMPropNames.h"
#include "platform/db/TextCollation.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/log/EvDebug.h"
#include "platform/settings/KMGlobalParam.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// addVMPropRows seeds 2000 jobs of 10 virtual machines, so VM ids 1 .. 10 exist for every job,
// kStoreJob included.
constexpr int kJobs = 2000;
constexpr int kVMs = 10;
constexpr int kStoreJob = 1000;   // the job whose virtual machines are stored
// The library's insert path stores VM ids 101 and up. These have no seeded rows, so every property
// is an add.
constexpr int kFirstNewVM = 100;  // virtual machines without rows start here
std::string g_folder;

// ---- the library ----

void BM_Store52_InsertPath_Library(benchmark::State& state)
{
    // The id is incremented before use, so a run stores VMs 101, 102, ... and none of them twice.
    int vmId = kFirstNewVM;
    for (auto _ : state) {
        JMVMProp vm(kStoreJob, 2, ++vmId, kStoreJob, nullptr);
        bench::fillAllVMProperties(vm, vmId);
        // true selects the insert path. Any nonzero return counts as failure.
        if (vm.SetVMPropertiesInDB(true) != 0)
            state.SkipWithError("store failed");
    }
    state.SetLabel("per VM, 52 rows added");
}
BENCHMARK(BM_Store52_InsertPath_Library)->Unit(benchmark::kMillisecond);

void BM_Store52_UpdatePath_Library(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        // This cycles through VMs 1 .. 10, whose rows exist, so every property takes the
        // look-up-then-update branch.
        const int vmId = 1 + n++ % kVMs;
        JMVMProp vm(kStoreJob, 2, vmId, kStoreJob, nullptr);
        // Each virtual machine reported again with its own values, as the
        // raw side writes its values again: neither writes a changed value.
        bench::fillAllVMProperties(vm, vmId);
        // false selects the update path.
        if (vm.SetVMPropertiesInDB(false) != 0)
            state.SkipWithError("store failed");
    }
    state.SetLabel("per VM, 52 look-ups and updates");
}
BENCHMARK(BM_Store52_UpdatePath_Library)->Unit(benchmark::kMillisecond);

void BM_FetchVMProperties_Library(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        // Because 7 and 2000 share no factor, 1 + 7n % 2000 reaches all 2000 jobs before
        // repeating: n = 0, 1, 2 give jobs 1, 8, 15. VM is 1 + n % 10.
        const int job = 1 + (n * 7) % kJobs;
        const int vmId = 1 + n++ % kVMs;
        JMVMProp vm(job, 2, vmId, 0, nullptr);
        if (vm.FetchVMProperties() != 0)
            state.SkipWithError("fetch failed");
        // Using the status keeps the fetch's result observed.
        benchmark::DoNotOptimize(vm.getVMStatus());
    }
    // That is the 32 fixed properties plus one existence check, matching the raw fetch.
    state.SetLabel("per VM, 33 reads");
}
BENCHMARK(BM_FetchVMProperties_Library)->Unit(benchmark::kMicrosecond);

// The update path's two statements alone, as the store issues them: where
// the time of a property goes.
void BM_LookUpOne_Library(benchmark::State& state)
{
    APP_VMProp t(nullptr);
    int n = 0;
    for (auto _ : state) {
        // n is already incremented when the VM is chosen. The first call reads property 0 on VM 2,
        // the next property 1 on VM 3.
        const int b = n++ % bench::kPropsPerVM;
        t.setWhere("jobId = %d AND zorbitId = %d AND VMclientId = %d AND attrName = '%s'", kStoreJob, 2, 1 + n % kVMs,
                   jmvm::kPropertyNames[b]);
        // A nonzero return means the look-up did not succeed. The seeded rows mean each key should
        // match.
        if (getOneRow(&t, false, -1, 0) != 0)
            state.SkipWithError("look-up failed");
    }
    state.SetLabel("per property");
}
BENCHMARK(BM_LookUpOne_Library)->Unit(benchmark::kMicrosecond);

void BM_UpdateOne_Library(benchmark::State& state)
{
    APP_VMProp t(nullptr);
    int n = 0;
    for (auto _ : state) {
        const int b = n++ % bench::kPropsPerVM;
        t.setWhere("jobId = %d AND zorbitId = %d AND VMclientId = %d AND attrName = '%s'", kStoreJob, 2, 1 + n % kVMs,
                   jmvm::kPropertyNames[b]);
        // The value includes n, which grows each call, so every update stores text that differs
        // from the row's.
        if (t.rowUpdate(" attrVal = N'%s'", std::to_string(b * 1000 + n).c_str()) != 0)
            state.SkipWithError("update failed");
    }
    state.SetLabel("per property");
}
BENCHMARK(BM_UpdateOne_Library)->Unit(benchmark::kMicrosecond);

// The value already stored, written again: SQLite writes no page for it, so
// this is what a statement costs around the work.
void BM_RewriteOne_Library(benchmark::State& state)
{
    APP_VMProp t(nullptr);
    int n = 0;
    for (auto _ : state) {
        const int b = n++ % bench::kPropsPerVM;
        t.setWhere("jobId = %d AND zorbitId = %d AND VMclientId = %d AND attrName = '%s'", kStoreJob, 2, 1 + n % kVMs,
                   jmvm::kPropertyNames[b]);
        // The text depends only on b, so every call writes the same value for a given property.
        if (t.rowUpdate(" attrVal = N'%s'", std::to_string(b).c_str()) != 0)
            state.SkipWithError("update failed");
    }
    state.SetLabel("per property");
}
BENCHMARK(BM_RewriteOne_Library)->Unit(benchmark::kMicrosecond);

// ---- the same statements on raw SQLite ----

class Raw {
public:
    // Any failure to open or prepare ends the process through die, so the benchmarks never run
    // with a half-built Raw.
    Raw()
    {
        if (sqlite3_open_v2((g_folder + "/main.db").c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            die("open");
        // Statements on columns that declare the collation cannot be prepared without it.
        kmdb::registerTextCollation(m_db);
        sqlite3_busy_timeout(m_db, 30000);
        sqlite3_exec(m_db, "PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
        // Each statement is prepared once and reused for every call. The insert fixes attrType to
        // 2 and takes ClientJobId from ?6, which insert binds to the job.
        m_insert = prepare("INSERT INTO APP_VMProp (jobId, zorbitId, VMclientId, attrName, attrType, attrVal, "
                           "ClientJobId) VALUES (?1, ?2, ?3, ?4, 2, ?5, ?6)");
        m_select = prepare("SELECT jobId, zorbitId, VMclientId, attrName, attrType, attrVal, ClientJobId FROM "
                           "APP_VMProp WHERE jobId = ?1 AND zorbitId = ?2 AND VMclientId = ?3 AND attrName = ?4 "
                           "LIMIT 1");
        m_update = prepare("UPDATE APP_VMProp SET attrVal = ?5 WHERE jobId = ?1 AND zorbitId = ?2 AND VMclientId = "
                           "?3 AND attrName = ?4");
        // This statement is keyed only by job, zorbit and VM, so it answers whether the VM has any
        // row at all.
        m_exists = prepare("SELECT jobId, zorbitId, VMclientId, attrName, attrType, attrVal, ClientJobId FROM "
                           "APP_VMProp WHERE jobId = ?1 AND zorbitId = ?2 AND VMclientId = ?3 LIMIT 1");
    }
    ~Raw()
    {
        // All statements are finalized before the connection is closed.
        for (sqlite3_stmt* s : {m_insert, m_select, m_update, m_exists})
            sqlite3_finalize(s);
        sqlite3_close_v2(m_db);
    }
    bool insert(int job, int vm, const char* name, const std::string& value)
    {
        bindKey(m_insert, job, vm, name);
        // SQLITE_TRANSIENT makes SQLite copy the text, since value may be a temporary that is gone
        // before the step.
        sqlite3_bind_text(m_insert, 5, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(m_insert, 6, job);
        // The result is true only when the insert ran to SQLITE_DONE.
        return done(m_insert);
    }
    // Whether a row exists, reading it whole.
    int select(sqlite3_stmt* s)
    {
        // The statement is stepped once, which is enough because both look-ups end in LIMIT 1.
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW)
            for (int c = 0; c < 7; ++c)
                m_sink += sqlite3_column_type(s, c) == SQLITE_TEXT ? sqlite3_column_bytes(s, c) : sqlite3_column_int(s, c);
        sqlite3_reset(s);
        // The return is SQLITE_ROW if a row was read, SQLITE_DONE if none matched, or the error
        // code otherwise.
        return rc;
    }
    // Look-up, then update, or insert when the row is missing (as the library does).
    bool update(int job, int vm, const char* name, const std::string& value)
    {
        bindKey(m_select, job, vm, name);
        const int found = select(m_select);
        // No matching row means the property is missing, so it is inserted instead of updated.
        if (found == SQLITE_DONE)
            return insert(job, vm, name, value);
        // Any code other than ROW or DONE is an error, and the update is not attempted.
        if (found != SQLITE_ROW)
            return false;
        bindKey(m_update, job, vm, name);
        sqlite3_bind_text(m_update, 5, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return done(m_update);
    }
    bool lookUp(int job, int vm, const char* name)
    {
        bindKey(m_select, job, vm, name);
        return select(m_select) == SQLITE_ROW;
    }
    bool updateOnly(int job, int vm, const char* name, const std::string& value)
    {
        bindKey(m_update, job, vm, name);
        sqlite3_bind_text(m_update, 5, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        // sqlite3_changes counts the rows the UPDATE matched, whether or not the value differed. A
        // rewrite of the stored value therefore still passes, and only a missing row fails.
        return done(m_update) && sqlite3_changes(m_db) > 0;
    }
    bool fetch(int job, int vm, const int* bits, int count)
    {
        // The name is null here, so ?4 is left unbound. The existence statement has only three
        // parameters.
        bindKey(m_exists, job, vm, nullptr);
        if (select(m_exists) != SQLITE_ROW)
            return false;
        // Each listed property is looked up in turn and its result is not checked. With count 32
        // this makes 33 statements per VM.
        for (int k = 0; k < count; ++k) {
            bindKey(m_select, job, vm, jmvm::kPropertyNames[bits[k]]);
            select(m_select);
        }
        return true;
    }

private:
    // This prints the connection's own error text with the failing step, then exits.
    [[noreturn]] void die(const char* what)
    {
        std::fprintf(stderr, "raw %s: %s\n", what, sqlite3_errmsg(m_db));
        std::exit(1);
    }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            die(sql);
        return s;
    }
    void bindKey(sqlite3_stmt* s, int job, int vm, const char* name)
    {
        sqlite3_bind_int(s, 1, job);
        // The zorbit is always 2, the id main writes to the settings before seeding.
        sqlite3_bind_int(s, 2, 2);
        sqlite3_bind_int(s, 3, vm);
        if (name)
            sqlite3_bind_text(s, 4, name, -1, SQLITE_STATIC);
    }
    bool done(sqlite3_stmt* s)
    {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        // The statement is reset even on error, so it can be reused. Only SQLITE_DONE counts as
        // success.
        return rc == SQLITE_DONE;
    }
    sqlite3* m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr, *m_select = nullptr, *m_update = nullptr, *m_exists = nullptr;
    // This collects what select reads so the column reads are not skipped.
    long long m_sink = 0;
};

// Texts of the lengths the library writes.
std::vector<std::string> rawValues(int n)
{
    std::vector<std::string> values;
    for (int b = 0; b < jmvm::kPropertyCount; ++b)
        values.push_back(std::to_string(b * 1000 + n));
    return values;
}

void BM_Store52_InsertPath_RawSqlite(benchmark::State& state)
{
    Raw raw;
    const std::vector<std::string> values = rawValues(1);
    // Raw inserts start at VM 100001, away from the library's 101 and up, so the two insert paths
    // never add the same key.
    int vmId = 100000;
    for (auto _ : state) {
        ++vmId;
        for (int b = 0; b < jmvm::kPropertyCount; ++b)
            if (!raw.insert(kStoreJob, vmId, jmvm::kPropertyNames[b], values[b]))
                state.SkipWithError("insert failed");
    }
}
BENCHMARK(BM_Store52_InsertPath_RawSqlite)->Unit(benchmark::kMillisecond);

void BM_Store52_UpdatePath_RawSqlite(benchmark::State& state)
{
    Raw raw;
    // The values are the same on every call, so after the first pass over VMs 1 .. 10 each update
    // rewrites the stored text.
    const std::vector<std::string> values = rawValues(2);
    int n = 0;
    for (auto _ : state) {
        const int vmId = 1 + n++ % kVMs;
        for (int b = 0; b < jmvm::kPropertyCount; ++b)
            if (!raw.update(kStoreJob, vmId, jmvm::kPropertyNames[b], values[b]))
                state.SkipWithError("update failed");
    }
}
BENCHMARK(BM_Store52_UpdatePath_RawSqlite)->Unit(benchmark::kMillisecond);

void BM_FetchVMProperties_RawSqlite(benchmark::State& state)
{
    // These are 32 indexes into jmvm::kPropertyNames, read in this order after the existence
    // check.
    static const int kFixedSet[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 9,  11, 12, 13, 14, 18,
                                    19, 15, 16, 17, 20, 29, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48};
    Raw raw;
    int n = 0;
    for (auto _ : state) {
        const int job = 1 + (n * 7) % kJobs;
        const int vmId = 1 + n++ % kVMs;
        if (!raw.fetch(job, vmId, kFixedSet, 32))
            state.SkipWithError("fetch failed");
    }
}
BENCHMARK(BM_FetchVMProperties_RawSqlite)->Unit(benchmark::kMicrosecond);

void BM_LookUpOne_RawSqlite(benchmark::State& state)
{
    Raw raw;
    int n = 0;
    for (auto _ : state) {
        const int b = n++ % bench::kPropsPerVM;
        // b and the VM come from the same n as in BM_LookUpOne_Library, so both sides visit the
        // same keys in the same order.
        if (!raw.lookUp(kStoreJob, 1 + n % kVMs, jmvm::kPropertyNames[b]))
            state.SkipWithError("look-up failed");
    }
}
BENCHMARK(BM_LookUpOne_RawSqlite)->Unit(benchmark::kMicrosecond);

void BM_UpdateOne_RawSqlite(benchmark::State& state)
{
    Raw raw;
    int n = 0;
    for (auto _ : state) {
        const int b = n++ % bench::kPropsPerVM;
        // The value formula matches BM_UpdateOne_Library, so each call changes the stored text.
        if (!raw.updateOnly(kStoreJob, 1 + n % kVMs, jmvm::kPropertyNames[b], std::to_string(b * 1000 + n)))
            state.SkipWithError("update failed");
    }
}
BENCHMARK(BM_UpdateOne_RawSqlite)->Unit(benchmark::kMicrosecond);

void BM_RewriteOne_RawSqlite(benchmark::State& state)
{
    Raw raw;
    int n = 0;
    for (auto _ : state) {
        const int b = n++ % bench::kPropsPerVM;
        // The value depends only on b, like BM_RewriteOne_Library's.
        if (!raw.updateOnly(kStoreJob, 1 + n % kVMs, jmvm::kPropertyNames[b], std::to_string(b)))
            state.SkipWithError("update failed");
    }
}
BENCHMARK(BM_RewriteOne_RawSqlite)->Unit(benchmark::kMicrosecond);

// This records one time per benchmark function and still prints everything through the console
// reporter.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration ? times.count(r.run_name.function_name) == 0
                                                : r.aggregate_name == "median")
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
    // argv is copied into a vector so that extra flags can be appended.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=3";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    // The flags are added when there are no arguments or just one starting with
    // "--benchmark_counters", such as "--benchmark_counters_tabular=true". Each benchmark then
    // runs three times and reports aggregates only, which gives the reporter its medians.
    if (argc == 1 || (argc == 2 && std::strncmp(argv[1], "--benchmark_counters", 20) == 0)) {
        args.push_back(repetitions);
        args.push_back(aggregates);
    }
    argc = static_cast<int>(args.size());
    argv = args.data();
    // Initialize consumes the benchmark flags and rewrites argc and argv.
    benchmark::Initialize(&argc, argv);
    EvDebug::setLogLevel(1);  // the level-3 lines of every write stay out of the timings
    g_folder = bench::openFreshDatabase("vm_properties");
    KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2");
    // This seeds 2000 x 10 VMs x 50 properties, which is 1,000,000 rows.
    bench::addVMPropRows(kJobs, kVMs);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* what : {"Store52_InsertPath", "Store52_UpdatePath", "FetchVMProperties", "LookUpOne", "UpdateOne",
                             "RewriteOne"}) {
        const std::string lib = std::string("BM_") + what + "_Library", raw = std::string("BM_") + what + "_RawSqlite";
        // Pairs whose library run was not recorded are skipped. operator[] yields 0 for a raw run
        // that is missing, so that pair prints nothing.
        if (reporter.times.count(lib) && reporter.times[raw] > 0)
            std::printf("%s, library / raw SQLite: %.2f\n", what, reporter.times[lib] / reporter.times[raw]);
    }
    // The folder is removed before the library shuts down.
    bench::closeAndRemove(g_folder);
    benchmark::Shutdown();
    return 0;
}
