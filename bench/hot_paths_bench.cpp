// The admission checks and the other paths the job manager runs most, at
// 10,000 live jobs and 100,000 completed ones. Each path runs through the
// library and, in the same rounds, as raw SQLite: the statements the library
// ran for one recorded call, prepared once and issued again on a plain
// connection (WAL, synchronous NORMAL), in the same transactions. The rounds
// alternate which side goes first; the figures are medians of the rounds.
// Then job starts a second: one thread running the admission checks and
// writing a new job's rows, each start in its own transaction; and what
// opening the database costs the kept counts: their check against the rows,
// and their recount when another program left them wrong.
#include "BenchDatabase.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "SqlReplay.h"
#include "VMPropRows.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/KeptCounts.h"
#include "platform/log/EvDebug.h"
#include "platform/settings/KMGlobalParam.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLive = 10000, kClients = 1000, kSubclients = 3000;
constexpr int kFirstCompleted = 100001, kCompleted = 100000;
constexpr int kParent = 1, kChildren = 1000;  // live jobs 2..1001 are the per-VM children of job 1
constexpr int kVM = 5001;                     // the virtual machine whose properties are stored
constexpr int kQuietClient = 150;             // a client without jobs of agent type 5
constexpr int kListedClient = 300;            // clients 300..349 have running backups to list
constexpr int kFirstStartedJob = 500001;      // jobs the job-start figure adds
std::string g_folder;

using bench::run;

std::string upTo(int from, int to)
{
    return "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(to) + ") ";
}

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("hot_paths");
    EvDebug::setLogFile(g_folder + "/jm.log");  // as a host logs: to its file
    EvDebug::setLogLevel(1);                    // and at its usual level
    KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2");
    run("BEGIN");
    run(upTo(1, kClients) + "INSERT INTO APP_Client (id, name, net_hostname) "
                            "SELECT 100 + i, 'client ' || i, 'client' || i || '.corp' FROM n");
    // Three subclients a client, of agent types 5, 33 and 106; the last ones
    // are backed up through the next client as their proxy.
    run(upTo(1, kSubclients) + "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, "
                               "subclientName) SELECT i, 100 + (i - 1) / 3 + 1, CASE i % 3 WHEN 0 THEN 5 WHEN 1 "
                               "THEN 33 ELSE 106 END, (i - 1) / 30 + 1, 1, 'sc ' || i FROM n");
    run("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrType, attrVal, created, modified) "
        "SELECT id, 'Virtual Server Proxy Client', 0, CAST(clientId % 1000 + 101 AS TEXT), 0, 0 "
        "FROM APP_Application WHERE appTypeId = 106");
    run(upTo(1, kLive) + "INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT i, 2, 4 FROM n");
    // 8,000 backups (most running, some waiting, suspended or pending), 1,000
    // restores and 1,000 administrative jobs, with reports and install jobs among them.
    run(upTo(1, kLive) + "INSERT INTO JMJobInfo (jobId, zorbitId, opType, state, jobStartTime, currentContext, "
                         "failureReason) SELECT i, 2, CASE WHEN i <= 8000 THEN 4 WHEN i <= 9000 THEN 6 WHEN i % 10 "
                         "= 0 THEN 17 WHEN i % 10 = 1 THEN 33 ELSE 11 END, CASE i % 20 WHEN 0 THEN 5 WHEN 1 THEN 3 "
                         "WHEN 2 THEN 14 WHEN 3 THEN 20 WHEN 4 THEN 3 ELSE 1 END, 1000 + i, 0, '' FROM n");
    run(upTo(1, 8000) + "INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId) "
                        "SELECT i, 2, CASE WHEN i <= 1000 THEN (i - 1) * 3 + 2 ELSE (i % 1000) * 3 + 1 END FROM n");
    run(upTo(8001, 9000) + "INSERT INTO JMRstJobInfo (jobId, zorbitId, appType, srcClientId, destClientId) "
                           "SELECT i, 2, 33, 100 + i % 1000 + 1, 100 + i % 1000 + 1 FROM n");
    run(upTo(9001, kLive) + "INSERT INTO JMAdminJobInfoTable (jobId, zorbitId, opType, appID) "
                            "SELECT i, 2, 11, (i % 1000) * 3 + 1 FROM n");
    // Completed backups: each subclient's about 33, in full cycles of ten
    // counted across the subclients, with one valid archive file each.
    const std::string last = std::to_string(kFirstCompleted + kCompleted - 1);
    run(upTo(kFirstCompleted, kFirstCompleted + kCompleted - 1) +
        "INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT i, 2, 4 FROM n");
    run(upTo(kFirstCompleted, kFirstCompleted + kCompleted - 1) +
        "INSERT INTO JMBkpStats (jobId, zorbitId, appId, opType, status, bkpLevel, servStartDate, servEndDate, "
        "fullCycleNum, targetClientId, failureReason) SELECT i, 2, 1 + i % " + std::to_string(kSubclients) +
        ", 4, 1, 1, i, i + 100, 1 + ((i - " + std::to_string(kFirstCompleted) + ") / " +
        std::to_string(kSubclients) + ") / 10, 0, '' FROM n");
    run(upTo(kFirstCompleted, kFirstCompleted + kCompleted - 1) +
        "INSERT INTO archFile (id, name, zorbitId, archGroupId, appId, jobId, isValid) "
        "SELECT i, 'f', 2, 2, 1 + i % " + std::to_string(kSubclients) + ", i, 1 FROM n");
    // The per-VM children of job 1 (option 53), and other options of other jobs.
    run("INSERT INTO JMJobOptions (jobId, zorbitId, attributeId, attributeName, attributeValue) "
        "SELECT 1, 2, 53, 'child', CAST(i AS TEXT) FROM (" + upTo(2, kChildren + 1) + "SELECT i FROM n)");
    run("INSERT INTO JMJobOptions (jobId, zorbitId, attributeId, attributeName, attributeValue) "
        "SELECT 1, 2, 53, 'child', CAST(i AS TEXT) FROM (" + upTo(kFirstCompleted, kFirstCompleted + 99) +
        "SELECT i FROM n)");
    run("INSERT INTO JMJobOptions (jobId, zorbitId, attributeId, attributeName, attributeValue) "
        "SELECT jobId, 2, 20, 'client', 'client' FROM JMJobInfo WHERE jobId > 1001");
    run("COMMIT");
    // The virtual machine's 52 properties, stored once: the figure is the update path.
    JMVMProp vm(kParent, 2, kVM, kParent, nullptr);
    bench::fillAllVMProperties(vm, kVM);
    if (vm.SetVMPropertiesInDB(true) != 0)
        replay::die("cannot store the virtual machine's properties");
    run("ANALYZE");
    run("PRAGMA wal_checkpoint(TRUNCATE)");
}

// ---- the paths ----

// A new job's rows and the admission checks before them, as one start.
bool startJob(long long jobId)
{
    KMManageDBForJM db;
    unsigned long running = 0;
    if (db.getTotalNumberOfJobsActiveJobs(true, true) < 0 || !db.GetRunningAndWaitingBackupCount(0, running) ||
        db.areJobsRunningForClient(kQuietClient, static_cast<KMAppType>(5), 0, true, false, false, true))
        return false;
    DBtran tran;
    if (tran.startTran() != 0)
        return false;
    JMJobStats master(&tran);
    master.getDataPtr()->jobId = static_cast<int>(jobId);
    master.getDataPtr()->zorbitId = 2;
    master.getDataPtr()->opType = 4;
    JMJobInfo info(&tran);
    info.getDataPtr()->jobId = static_cast<int>(jobId);
    info.getDataPtr()->zorbitId = 2;
    info.getDataPtr()->opType = 4;
    info.getDataPtr()->state = 1;
    JMBkpJobInfo backup(&tran);
    backup.getDataPtr()->jobId = static_cast<int>(jobId);
    backup.getDataPtr()->zorbitId = 2;
    backup.getDataPtr()->applicationId = 3 * kQuietClient;
    if (master.rowInsert(false) != 0 || info.rowInsert(false) != 0 || backup.rowInsert(false) != 0)
        return false;
    return tran.commitTran(false) == 0;
}

struct Path {
    const char* name;
    double goal;  // library over raw at most, or (absolute) microseconds at most when negative
    std::function<bool(int)> library;
    std::vector<replay::Statement> recorded;
    // The recorded call's values moved to call n's (ids the call adds).
    std::function<replay::Mapping(int)> mapping;
};

replay::Mapping same(int) { return [](long long v) { return v; }; }

std::vector<Path>& paths()
{
    static std::vector<Path> list = {
        {"getTotalNumberOfJobsActiveJobs", -1000,
         [](int) { return KMManageDBForJM().getTotalNumberOfJobsActiveJobs(true, true) > 0; }, {}, same},
        {"GetRunningAndWaitingBackupCount", -1000,
         [](int) {
             unsigned long count = 0;
             return KMManageDBForJM().GetRunningAndWaitingBackupCount(0, count) && count > 0;
         },
         {}, same},
        {"GetRunningBackupJobs, one client", 1.3,
         [](int n) {
             std::vector<JMGetRunningBackupJobs_t> jobs;
             return KMManageDBForJM().GetRunningBackupJobs(jobs, 0, 0, kListedClient + n % 50, 0, 0, 0, 0, 2) &&
                    !jobs.empty();
         },
         {},
         [](int n) -> replay::Mapping {
             return [n](long long v) { return v == kListedClient ? kListedClient + n % 50 : v; };
         }},
        {"areJobsRunningForClient", 1.3,
         [](int) {
             return !KMManageDBForJM().areJobsRunningForClient(kQuietClient, static_cast<KMAppType>(5), 0, true, false,
                                                               false, true);
         },
         {}, same},
        {"point read, a new table object", 1.2,
         [](int n) {
             JMJobStats t(nullptr);
             t.getDataPtr()->jobId = 1 + n % kLive;
             t.getDataPtr()->zorbitId = 2;
             t.setPrimaryWhere();
             return getOneRow(&t, false, -1, 0) == 0;
         },
         {}, same},
        {"IsAFileValidInCurrentCycle", -1000,
         [](int) {
             bool valid = false;
             return KMManageDBForJM().IsAFileValidInCurrentCycle(0, 777, 2, valid) == 0 && valid;
         },
         {}, same},
        {"storing a VM's 52 properties", 1.3,
         [](int) {
             JMVMProp vm(kParent, 2, kVM, kParent, nullptr);
             bench::fillAllVMProperties(vm, kVM);
             return vm.SetVMPropertiesInDB(false) == 0;
         },
         {}, same},
        // A text lookup through an index: the host name written in another
        // case than stored, so the text collation folds it.
        {"getClientIdFromHostNameAndPorts", 1.3,
         [](int) { return JMAppMgr().getClientIdFromHostNameAndPorts("Client420.CORP", 0, 0) == 520; }, {}, same},
        {"getActiveVSAPseudoVMJobs", 1.3,
         [](int) {
             std::vector<long long> ids;
             return KMManageDBForJM().getActiveVSAPseudoVMJobs(kParent, ids, 2) && ids.size() == kChildren;
         },
         {}, same},
    };
    return list;
}

// ---- measuring ----

struct Figure {
    std::string name;
    double library = 0, raw = 0, ratio = 0, goal = 0;  // microseconds a call, medians of the rounds
};
std::vector<Figure> g_figures;

// Calls a side makes in a round: about 20 ms of the library's.
int callsPerRound(const std::function<bool(int)>& call)
{
    const auto start = Clock::now();
    int n = 0;
    while (Clock::now() - start < std::chrono::milliseconds(20))
        if (!call(n++))
            replay::die("a library call failed while timing it");
    return n;
}

void measure(benchmark::State& state, Path& path)
{
    replay::RawConnection raw(g_folder);
    raw.prepare(path.recorded);
    const int calls = callsPerRound(path.library);
    std::vector<double> lib, rawTimes, ratios;
    int round = 0;
    for (auto _ : state) {
        double sides[2] = {0, 0};
        for (int turn = 0; turn < 2; ++turn) {
            const bool libraryTurn = (turn == 0) == (round % 2 == 0);
            bool ok = true;
            const auto start = Clock::now();
            for (int i = 0; i < calls && ok; ++i)
                ok = libraryTurn ? path.library(i) : raw.run(path.recorded, path.mapping(i));
            sides[libraryTurn ? 0 : 1] = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
            if (!ok)
                state.SkipWithError(libraryTurn ? "the library call failed" : raw.error().c_str());
        }
        state.SetIterationTime(sides[0] / 1e6);
        lib.push_back(sides[0]);
        rawTimes.push_back(sides[1]);
        ratios.push_back(sides[0] / sides[1]);
        ++round;
    }
    Figure f{path.name, replay::median(lib), replay::median(rawTimes), replay::median(ratios), path.goal};
    state.counters["lib_us"] = f.library;
    state.counters["raw_us"] = f.raw;
    state.counters["ratio"] = f.ratio;
    g_figures.push_back(f);
}

void BM_HotPath(benchmark::State& state) { measure(state, paths()[static_cast<size_t>(state.range(0))]); }

// Job starts a second, library against raw: the recorded start's job id is
// moved to a new one for every start; the rows added go again between rounds.
std::vector<replay::Statement> g_start;
constexpr long long kRecordedStart = 400001;
double g_startsLibrary = 0, g_startsRaw = 0;

void BM_JobStarts(benchmark::State& state)
{
    replay::RawConnection raw(g_folder);
    raw.prepare(g_start);
    constexpr int kStarts = 200;
    long long next = kFirstStartedJob;
    std::vector<double> lib, rawRates;
    int round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool libraryTurn = (turn == 0) == (round % 2 == 0);
            bool ok = true;
            const auto start = Clock::now();
            for (int i = 0; i < kStarts && ok; ++i, ++next) {
                const long long job = next;
                ok = libraryTurn ? startJob(job)
                                 : raw.run(g_start, [job](long long v) { return v == kRecordedStart ? job : v; });
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            (libraryTurn ? lib : rawRates).push_back(kStarts / seconds);
            if (!ok)
                state.SkipWithError(libraryTurn ? "a library start failed" : raw.error().c_str());
            run("DELETE FROM JMJobStats WHERE jobId >= " + std::to_string(kFirstStartedJob));
        }
        state.SetIterationTime(kStarts / lib.back());
        ++round;
    }
    g_startsLibrary = replay::median(lib);
    g_startsRaw = replay::median(rawRates);
    state.counters["lib_starts_per_s"] = g_startsLibrary;
    state.counters["raw_starts_per_s"] = g_startsRaw;
}

// Opening's share of the kept counts, in milliseconds (medians): the check
// alone, and opening the database with the counts right and with counts
// another program left wrong (checked, then counted afresh).
double g_checkMs = 0, g_openMs = 0, g_openRecountMs = 0;
// Of the last: until opening returned.
double g_openedMs = 0;
// The two totals while their counts are known wrong and not yet counted
// afresh (another process held the writer lock at opening): from the rows.
double g_activeFromRowsUs = 0, g_backupsFromRowsUs = 0;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

void measureOpening()
{
    kmdb::DatabaseOptions options = kmdb::databaseOptions();
    std::vector<double> check, open, recount, opened;
    for (int round = 0; round < 7; ++round) {
        {
            std::shared_ptr<kmdb::Connection> conn = kmdb::threadConnection(nullptr);
            std::vector<kmdb::StrayCount> strays;
            const auto start = Clock::now();
            if (!conn || kmdb::strayKeptCounts(*conn, &strays) != 0 || !strays.empty())
                replay::die("the kept counts' check failed");
            check.push_back(msSince(start));
        }
        for (bool wrong : {false, true}) {
            if (wrong)
                run("UPDATE kmdb_count_JMJobInfo SET n = n + 1; UPDATE kmdb_count_RunningBackups SET n = n + 1");
            kmdb::closeDatabase();
            const auto start = Clock::now();
            if (kmdb::openDatabase(options) != 0)
                replay::die("cannot open the database again");
            if (wrong) {
                // Opening returns; the upkeep thread counts them afresh.
                opened.push_back(msSince(start));
                while (kmdb::keptCountsToMend())
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            (wrong ? recount : open).push_back(msSince(start));
        }
    }
    kmdb::rememberStrayCounts({{"jmjobinfo", ""}, {"runningbackups", ""}}, 0);
    std::vector<double> active, backups;
    for (int round = 0; round < 7; ++round) {
        auto start = Clock::now();
        for (int i = 0; i < 20; ++i)
            if (KMManageDBForJM().getTotalNumberOfJobsActiveJobs(true, true) <= 0)
                replay::die("the active jobs could not be counted from the rows");
        active.push_back(msSince(start) * 1000 / 20);
        start = Clock::now();
        unsigned long count = 0;
        for (int i = 0; i < 20; ++i)
            if (!KMManageDBForJM().GetRunningAndWaitingBackupCount(0, count) || count == 0)
                replay::die("the backups could not be counted from the rows");
        backups.push_back(msSince(start) * 1000 / 20);
    }
    kmdb::rememberStrayCounts({}, 0);
    g_activeFromRowsUs = replay::median(active);
    g_backupsFromRowsUs = replay::median(backups);
    g_checkMs = replay::median(check);
    g_openMs = replay::median(open);
    g_openRecountMs = replay::median(recount);
    g_openedMs = replay::median(opened);
}

void printSummary()
{
    std::printf("\nHot paths at %d live jobs and %d completed ones, library against the same statements as raw "
                "SQLite (medians of alternating rounds):\n",
                kLive, kCompleted);
    std::printf("  %-36s %12s %12s %7s   %s\n", "path", "library us", "raw us", "ratio", "goal");
    for (const Figure& f : g_figures) {
        char goal[48];
        if (f.goal < 0)
            std::snprintf(goal, sizeof goal, "under %.0f us", -f.goal);
        else
            std::snprintf(goal, sizeof goal, "%.1fx raw at most", f.goal);
        const bool met = f.goal < 0 ? f.library < -f.goal : f.ratio <= f.goal;
        std::printf("  %-36s %12.1f %12.1f %7.2f   %s%s\n", f.name.c_str(), f.library, f.raw, f.ratio, goal,
                    met ? "" : "  (missed)");
    }
    if (g_startsLibrary > 0)
        std::printf("  %-36s %12.0f %12.0f %7.2f   (a second, admission checks and a new job's rows)\n",
                    "job starts", g_startsLibrary, g_startsRaw, g_startsRaw / g_startsLibrary);
    std::printf("\nOpening the database, kept counts: their check %.2f ms; opening with them right %.2f ms, "
                "left wrong by another program %.2f ms (checked and counted afresh)\n",
                g_checkMs, g_openMs, g_openRecountMs);
    std::printf("  of which opening itself %.2f ms: the upkeep thread counts them afresh after\n", g_openedMs);
    std::printf("Counts known wrong, answered from the rows until counted afresh: getTotalNumberOfJobsActiveJobs "
                "%.0f us, GetRunningAndWaitingBackupCount %.0f us\n",
                g_activeFromRowsUs, g_backupsFromRowsUs);
}

// A call recorded after one that is not: the connection's own set-up stays
// out of the recording.
std::vector<replay::Statement> recordWarm(const std::function<bool()>& call)
{
    if (!call())
        replay::die("a call to record failed");
    return replay::record(call);
}

}  // namespace

BENCHMARK(BM_HotPath)->DenseRange(0, 8)->Iterations(12)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JobStarts)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    setUpDatabase();
    // One call of each path recorded on a traced connection.
    replay::withTracedDatabase([] {
        for (Path& p : paths())
            p.recorded = recordWarm([&p] { return p.library(0); });
        long long recordedJob = kRecordedStart - 1;  // the first start warms up, the second is recorded
        g_start = recordWarm([&recordedJob] { return startJob(recordedJob++); });
        run("DELETE FROM JMJobStats WHERE jobId >= " + std::to_string(kRecordedStart - 1));
    });

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    measureOpening();
    printSummary();
    bench::closeAndRemove(g_folder);
    return 0;
}
