// The throttling counts (the throttle procedures and the masks the facade
// hands them) and the active-job totals, also against plain counts: after
// several threads have added jobs, changed their states and operation types,
// deleted them and rolled transactions back at random, each total is the
// COUNT(*) SQLite itself gives for its condition as written.
#include "RunningJobRows.h"
#include "support/OtherProgram.h"

#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "objmodel/KMApplication.h"
#include "platform/db/Database.h"
#include "platform/db/FaultSeam.h"

#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace rj {
namespace {

// The two bkpattributes bits the data and log throttle counts look at; a job with both counts as
// data only, and other bits, like the 1 on job 104, neither add nor take away a job from these
// counts.
constexpr long long kData = 0x0400000000000000LL, kLog = 0x0800000000000000LL;

// Throttle tests on zorbit 2 with four applications, whose client and agent type decide which
// backups a client's counts take in.
class ThrottleCounts : public RunningJobsTest {
protected:
    void SetUp() override
    {
        RunningJobsTest::SetUp();
        // Applications 7 and 8 belong to client 5 with agent types 33 and 22, application 9 to
        // client 6 and application 10 to client 60, both of type 33; every expected count below
        // rests on these pairings.
        application(7, 5, 33);
        application(8, 5, 22);
        application(9, 6, 33);
        application(10, 60, 33);
    }
    // Adds a live backup job in zorbit 2 on the given application, its row carrying the attributes
    // as "bkpattributes=<decimal>"; state 1 is the default, and state 5 is used as a suspended job
    // that the throttle counts skip.
    void backupWith(long long jobId, int appId, long long attributes, int state = 1)
    {
        liveBackup(jobId, 2, appId, state, 1000, "bkpattributes=" + str(attributes));
    }
    // A KMApplication for a client and agent type, with the other two numerics zero; agent type 0
    // stands for every type, so app(5, 0) counts client 5's backups on both applications 7 and 8.
    static KMApplication app(int clientId, int appType)
    {
        KMApplication a;
        a.init("zorbit", "client", static_cast<KMAppType>(appType), "sc", "set");
        a.setNumerics(clientId, 0, 0);
        return a;
    }
    KMManageDBForJM db;
};
// Every test runs twice, once in each binding mode, 1 and 0.
INSTANTIATE_TEST_SUITE_P(Modes, ThrottleCounts, ::testing::Values(1, 0), modeName);

TEST_P(ThrottleCounts, DataAndLogBackupsOfAClientAndAgentType)
{
    // Traced for fs (client 5, type 33) asking as job 1: data counts 101 and 102 but not 105
    // (suspended), 106 (client 6) or 107 (neither bit), giving 2; log counts 103 only, since 104
    // is on the type-22 application, giving 1.
    backupWith(101, 7, kData);
    backupWith(102, 7, kData | kLog);      // counts as data only
    backupWith(103, 7, kLog);
    backupWith(104, 8, kLog | 1);
    backupWith(105, 7, kData, 5);          // suspended
    backupWith(106, 9, kData);             // another client
    backupWith(107, 7, 0);                 // neither
    KMApplication fs = app(5, 33), all = app(5, 0), oracle = app(5, 22);

    const struct {
        KMApplication* app;
        long long asking;
        int data, log;
    } cases[] = {
        {&fs, 1, 2, 1}, {&oracle, 1, 0, 1}, {&all, 1, 2, 2},
        {&fs, 101, 1, 1},                 // never the asking job
        {&fs, 0x100000000LL + 103, 2, 0}, // its id cut to 32 bits
    };
    // The asking job is left out of both counts: asking as 101 drops data to 1, and 0x100000000 +
    // 103 is cut to 103, which drops the log count to 0 while 101 and 102 still give 2.
    for (const auto& c : cases) {
        // Starts at -5 so a call that never writes the count is caught.
        int count = -5;
        EXPECT_TRUE(db.getDataBkpJobCountForThrottle(c.asking, *c.app, count));
        EXPECT_EQ(c.data, count) << c.asking;
        EXPECT_TRUE(db.getLogBkpJobCountForThrottle(c.asking, *c.app, count));
        EXPECT_EQ(c.log, count) << c.asking;
    }
    // The masks as given: both bits asked, none left out.
    int count = 0;
    // An explicit mask matches a job with any of its bits: 101, 102 and 103 each have one or both,
    // so fs counts 3, with 102 counted once.
    EXPECT_TRUE(db.getBkpJobCountForThrottle(1, fs, kData | kLog, 0, count));
    EXPECT_EQ(3, count);
    // Bit 1 alone is only on 104, on the type-22 application, so fs counts 0 while the all-types
    // application counts 1.
    EXPECT_TRUE(db.getBkpJobCountForThrottle(1, fs, 1, 0, count));
    EXPECT_EQ(0, count);
    EXPECT_TRUE(db.getBkpJobCountForThrottle(1, all, 1, 0, count));
    EXPECT_EQ(1, count);

    // Removing the procedure's row makes opening it fail with error 1001; the count becomes -1 and
    // the error is logged under the "Database  " tag with job id 0, not the asking job's 1.
    exec("DELETE FROM KMDBProcedure WHERE name = 'JMGetBkpJobCountForThrottle'");
    EvLogCapture capture;
    EXPECT_FALSE(db.getDataBkpJobCountForThrottle(1, fs, count));
    EXPECT_EQ(-1, count);
    const EvLogRecord* line = lineStarting(capture,
                                           "KMManageDBForJM::getBkpJobCountForThrottle(), Error [1001] in opening proc "
                                           "JMGetBkpJobCountForThrottle. [");
    ASSERT_NE(nullptr, line) << lines(capture);
    EXPECT_EQ("Database  ", line->tag);
    EXPECT_EQ(0, line->jobId);
}

TEST_P(ThrottleCounts, AClientsCountsAndTheGroupWhoseLimitsApply)
{
    backupWith(101, 7, kData);
    backupWith(102, 8, kLog);
    backupWith(103, 10, kData);  // client 60, a member of group 3
    // Group 3 holds clients 5 and 60, so a count over the group also takes in job 103 of client
    // 60.
    exec("INSERT INTO APP_ClientGroup (id, name) VALUES (3, 'nightly')");
    exec("INSERT INTO APP_ClientGroupAssoc (clientGroupId, clientId) VALUES (3, 5), (3, 60)");

    // In a settings row entity type 1 names a client and 2 a client group; only the group's row
    // brings a group id and name into the answer, and the flag decides whether the counts cover
    // the whole group (data 2, with job 103) or client 5 alone (data 1).
    const struct {
        const char* what;
        const char* settings;
        bool flag;
        int data, log, group;
        const char* name;
    } cases[] = {
        {"no settings", "", true, 1, 1, 0, ""},
        {"the client's own", "(1, 5, 1, 4, 2)", true, 1, 1, 0, ""},
        {"the group's, counted over the group", "(2, 3, 1, 9, 9)", true, 2, 1, 3, "nightly"},
        {"the group's, counted for the client", "(2, 3, 1, 9, 9)", false, 1, 1, 3, "nightly"},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty settings table so an earlier case's row cannot decide a
        // later one.
        exec("DELETE FROM APP_JobThrottleSettings");
        if (*c.settings)
            exec(std::string("INSERT INTO APP_JobThrottleSettings (entityType, entityId, throttleFlags, dataThreshold, "
                             "logThreshold) VALUES ") +
                 c.settings);
        int data = 0, log = 0, group = 0;
        // Starts as "old" to show the name is always written, and emptied when no group applies.
        std::string name = "old";
        EvLogCapture capture;
        EXPECT_TRUE(db.getBkpJobCountForThrottle(77, 5, data, log, group, name, c.flag)) << c.what;
        EXPECT_EQ(c.data, data) << c.what;
        EXPECT_EQ(c.log, log) << c.what;
        EXPECT_EQ(c.group, group) << c.what;
        EXPECT_EQ(c.name, name) << c.what;
        // Every successful call logs its results at level 5 with the asking job's id, 77 here.
        const EvLogRecord* line = findLine(capture,
                                           "KMManageDBForJM::getBkpJobCountForThrottle, got data count [" + str(data) +
                                               "] log count [" + str(log) + "] client group ID [" + str(group) + "]");
        ASSERT_NE(nullptr, line) << lines(capture);
        EXPECT_EQ(5, line->level);
        EXPECT_EQ(77, line->jobId);
    }

    // With the client-throttle procedure gone, every out-value is reset: counts and group id to -1
    // and the name to empty.
    exec("DELETE FROM KMDBProcedure WHERE name = 'JMGetClientThrottleInfo'");
    int data = 0, log = 0, group = 0;
    std::string name = "old";
    EvLogCapture capture;
    EXPECT_FALSE(db.getBkpJobCountForThrottle(77, 5, data, log, group, name, true));
    EXPECT_EQ(-1, data);
    EXPECT_EQ(-1, log);
    EXPECT_EQ(-1, group);
    EXPECT_EQ("", name);
    EXPECT_NE(nullptr, lineStarting(capture, "KMManageDBForJM::getBkpJobCountForThrottle(), Error [1001] in opening "
                                             "proc JMGetClientThrottleInfo. ["))
        << lines(capture);
}

TEST_P(ThrottleCounts, ActiveJobTotalsOfTheLocalZorbit)
{
    // live takes the job id, zorbit, operation type and state; jobs of zorbits other than 2, like
    // 7 and 8, never count.
    live(1, 2, 4, 1, 0);
    live(2, 2, 17, 1, 0);   // report
    live(3, 2, 33, 3, 0);
    live(4, 2, 4, 5, 0);    // suspended
    live(5, 2, 4, 20, 0);
    live(6, 2, 0, 1, 0);    // operation type 0
    live(7, 3, 4, 1, 0);    // another zorbit never counts
    live(8, 0, 4, 1, 0);

    // With the first flag false, operation types 33 and 17 are left out; with the second true,
    // states 5, 14 and 20 are; (true, false) instead leaves out operation type 0, which is why job
    // 6 counts in three totals but not in that one.
    EXPECT_EQ(4, db.getTotalNumberOfJobsActiveJobs(true, true));    // 1, 2, 3, 6
    EXPECT_EQ(5, db.getTotalNumberOfJobsActiveJobs(true, false));   // all but 6
    EXPECT_EQ(2, db.getTotalNumberOfJobsActiveJobs(false, true));   // 1, 6
    EXPECT_EQ(4, db.getTotalNumberOfJobsActiveJobs(false, false));  // 1, 4, 5, 6

    // A read fault armed on the row-count cursor turns the total into -1 and logs the cursor
    // error.
    kmdb::injectFault(kmdb::FaultKind::Read, "JMGetRowCount", DB_STATEMENT);
    EvLogCapture capture;
    EXPECT_EQ(-1, db.getTotalNumberOfJobsActiveJobs(true, true));
    EXPECT_NE(nullptr, lineStarting(capture, "KMManageDBForJM::getTotalNumberOfJobsActiveJobs(), Error in opening "
                                             "cursor JMGetRowCount. ["))
        << lines(capture);
}

TEST_P(ThrottleCounts, RunningAndWaitingBackups)
{
    // Starts at 7 to show an empty database sets it to 0.
    unsigned long count = 7;
    EXPECT_TRUE(db.GetRunningAndWaitingBackupCount(0, count));
    EXPECT_EQ(0ul, count);
    // States 1 and 3 count as running or waiting, so 101 and 102 do while suspended 103 does not;
    // 104 counts from zorbit 3 even with no application row, and 105 has no backup row, giving 3.
    backupWith(101, 7, 0, 1);
    backupWith(102, 7, 0, 3);
    backupWith(103, 7, 0, 5);
    liveBackup(104, 3, 99, 1);  // any zorbit, even without an application row
    live(105, 2, 4, 1, 0);      // no backup row: not a running backup
    // The first argument, 12345 here and 0 elsewhere, does not narrow the count in these tests.
    EXPECT_TRUE(db.GetRunningAndWaitingBackupCount(12345, count));
    EXPECT_EQ(3ul, count);

    kmdb::injectFault(kmdb::FaultKind::Read, "JMGetRowCount", DB_STATEMENT);
    EvLogCapture capture;
    EXPECT_FALSE(db.GetRunningAndWaitingBackupCount(0, count));
    // On failure false is returned and the count set to all bits, ~0ul.
    EXPECT_EQ(~0ul, count);
    EXPECT_NE(nullptr, lineStarting(capture, "KMManageDBForJM::GetRunningAndWaitingBackupCount(), Error in opening "
                                             "cursor JMGetRowCount. ["))
        << lines(capture);
}

// A throttle procedure that answers no row (100) fails like any other error:
// false and -1 counts, logged with the code. The totals take 100 as no jobs
// (0, not logged) or as all bits set with true; other codes fail and log.
TEST_P(ThrottleCounts, NoRowAndFailedReadsByCode)
{
    backupWith(101, 7, kData);
    KMApplication fs = app(5, 33);
    const struct {
        const char* what;
        int code;
        const char* body;  // a procedure body giving no row, instead of the seam
    } cases[] = {
        {"no row from the procedure's body", DB_NO_DATA, "SELECT 1 AS c WHERE 1 = 0"},
        {"no row", DB_NO_DATA, nullptr},
        {"writer busy", DB_DEADLOCK, nullptr},
        {"storage", DB_STORAGE, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Makes the named procedure fail: either its stored body is rewritten to a query with no
        // row, or a fault returning the case's code is armed for it.
        auto fail = [&](const char* procedure) {
            if (c.body)
                exec(std::string("UPDATE KMDBProcedure SET body = '") + c.body + "' WHERE name = '" + procedure + "'");
            else
                kmdb::injectFault(kmdb::FaultKind::Procedure, procedure, c.code);
        };
        const std::string code = str(c.code);
        // Starts at 5 so the -1 written on failure is seen.
        int count = 5;
        EvLogCapture capture;
        fail("JMGetBkpJobCountForThrottle");
        // A procedure answering no row fails like any other error, its code shown in the log line.
        EXPECT_FALSE(db.getDataBkpJobCountForThrottle(1, fs, count));
        EXPECT_EQ(-1, count);
        EXPECT_NE(nullptr, lineStarting(capture, "KMManageDBForJM::getBkpJobCountForThrottle(), Error [" + code +
                                                     "] in opening proc JMGetBkpJobCountForThrottle. ["))
            << lines(capture);

        int data = 5, log = 5, group = 5;
        std::string name = "old";
        capture.clear();
        fail("JMGetClientThrottleInfo");
        EXPECT_FALSE(db.getBkpJobCountForThrottle(77, 5, data, log, group, name, true));
        EXPECT_EQ(-1, data);
        EXPECT_EQ(-1, log);
        EXPECT_EQ(-1, group);
        EXPECT_EQ("", name);
        EXPECT_NE(nullptr, lineStarting(capture, "KMManageDBForJM::getBkpJobCountForThrottle(), Error [" + code +
                                                     "] in opening proc JMGetClientThrottleInfo. ["))
            << lines(capture);
        if (c.body)
            continue;  // the totals run no procedure

        capture.clear();
        // Each total gets its own armed read fault, since one read uses up one fault, as the last
        // check of the loop confirms.
        kmdb::injectFault(kmdb::FaultKind::Read, "JMGetRowCount", c.code);
        const int total = db.getTotalNumberOfJobsActiveJobs(false, true);
        unsigned long backups = 7;
        kmdb::injectFault(kmdb::FaultKind::Read, "JMGetRowCount", c.code);
        const bool counted = db.GetRunningAndWaitingBackupCount(0, backups);
        // The backup count is all bits set after no row and after a real failure alike; only the
        // returned flag tells them apart.
        EXPECT_EQ(~0ul, backups);
        const EvLogRecord* totalLine = lineStarting(
            capture, "KMManageDBForJM::getTotalNumberOfJobsActiveJobs(), Error in opening cursor JMGetRowCount. [");
        const EvLogRecord* backupLine = lineStarting(
            capture, "KMManageDBForJM::GetRunningAndWaitingBackupCount(), Error in opening cursor JMGetRowCount. [");
        // No row is taken as nothing to count: the total is 0, true is returned and nothing is
        // logged; other codes give -1 and false and log both cursor errors.
        if (c.code == DB_NO_DATA) {
            EXPECT_EQ(0, total);
            EXPECT_TRUE(counted);
            EXPECT_TRUE(capture.empty()) << lines(capture);
        } else {
            EXPECT_EQ(-1, total);
            EXPECT_FALSE(counted);
            ASSERT_NE(nullptr, totalLine) << lines(capture);
            ASSERT_NE(nullptr, backupLine) << lines(capture);
            EXPECT_EQ("Database  ", backupLine->tag);
            EXPECT_EQ(0, backupLine->jobId);
        }
        EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, "JMGetRowCount")) << "each total read once";
    }
}

}  // namespace
}  // namespace rj

namespace rj {
namespace {

// Checks the facade's totals against COUNT(*) queries that SQLite runs on a separate read-only
// connection.
class ActiveTotals : public RunningJobsTest {
protected:
    // COUNT(*) of a condition, on a plain connection of the test's own.
    long long plainCount(const std::string& from, const std::string& condition)
    {
        sqlite3* raw = nullptr;
        long long n = -1;
        // Opens main.db in the test's folder read-only, as another program would; -1 is returned
        // when opening, preparing or stepping fails.
        if (openAsOtherProgram((m_folder + "/main.db").c_str(), &raw, SQLITE_OPEN_READONLY) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            const std::string sql = "SELECT COUNT(*) FROM " + from + " WHERE " + condition;
            if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                n = sqlite3_column_int64(stmt, 0);
            // sqlite3_finalize and sqlite3_close take a null handle as a harmless no-op, so both
            // run whether or not the earlier steps succeeded.
            sqlite3_finalize(stmt);
        }
        sqlite3_close(raw);
        return n;
    }
    void expectPlainCounts()
    {
        // Each pair of flags beside the SQL condition its total must equal; these are the rules
        // traced in ActiveJobTotalsOfTheLocalZorbit.
        const struct {
            bool all, ignoreSuspended;
            const char* condition;
        } totals[] = {
            {true, true, "zorbitId = 2 AND state NOT IN (5,14,20)"},
            {true, false, "zorbitId = 2 AND opType <> 0"},
            {false, true, "zorbitId = 2 AND opType NOT IN (33,17) AND state NOT IN (5,14,20)"},
            {false, false, "zorbitId = 2 AND opType NOT IN (33,17)"},
        };
        for (const auto& t : totals)
            EXPECT_EQ(plainCount("JMJobInfo", t.condition), db.getTotalNumberOfJobsActiveJobs(t.all, t.ignoreSuspended))
                << t.condition;
        unsigned long running = 0;
        EXPECT_TRUE(db.GetRunningAndWaitingBackupCount(0, running));
        // The running-and-waiting count must equal the RunningBackups rows in state 1 or 3.
        EXPECT_EQ(plainCount("RunningBackups", "state IN(1,3)"), static_cast<long long>(running));
    }
    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, ActiveTotals, ::testing::Values(1, 0), modeName);

// One thread's random work on jobs of its own (ids from `first` on). Every
// write that fails would show as a difference, so each is checked.
void randomWork(int first, unsigned seed, int steps)
{
    // Seeded per thread so each thread's own sequence repeats from run to run; how threads
    // interleave still varies.
    std::mt19937 rng(seed);
    // Picks uniformly among the listed values, so a repeated value weighs more: zorbit 2 comes
    // three times in four.
    auto pick = [&rng](std::initializer_list<int> values) {
        return *(values.begin() + std::uniform_int_distribution<size_t>(0, values.size() - 1)(rng));
    };
    std::vector<int> jobs;
    // Inserts the JMJobStats row before the JMJobInfo row, then half the time a JMBkpJobInfo row
    // on application 7, all in the same zorbit and the given transaction.
    auto addJob = [&](DBtran* tran, int jobId) {
        JMJobStats master(tran);
        master.getDataPtr()->jobId = jobId;
        master.getDataPtr()->zorbitId = pick({2, 2, 2, 3});
        JMJobInfo info(tran);
        info.getDataPtr()->jobId = jobId;
        info.getDataPtr()->zorbitId = master.getDataPtr()->zorbitId;
        info.getDataPtr()->opType = pick({0, 4, 4, 11, 17, 33});
        info.getDataPtr()->state = pick({1, 1, 3, 5, 14, 20, 21});
        EXPECT_EQ(0, master.rowInsert(false));
        EXPECT_EQ(0, info.rowInsert(false));
        if (pick({0, 1}) == 1) {
            JMBkpJobInfo backup(tran);
            backup.getDataPtr()->jobId = jobId;
            backup.getDataPtr()->zorbitId = master.getDataPtr()->zorbitId;
            backup.getDataPtr()->applicationId = 7;
            EXPECT_EQ(0, backup.rowInsert(false));
        }
    };
    // Updates one column of a job's JMJobInfo row; no row matched (DB_NO_DATA) is accepted as well
    // as success.
    auto change = [&](DBtran* tran, int jobId, const char* column, int value) {
        JMJobInfo info(tran);
        info.setWhere("jobId = %d", jobId);
        const int rc = info.rowUpdate("%s = %d", column, value);
        EXPECT_TRUE(rc == 0 || rc == DB_NO_DATA) << rc;
    };
    for (int step = 0, next = first; step < steps; ++step) {
        // With no job yet the step always adds one; otherwise adding and state changes are each
        // twice as likely as each of the other four kinds.
        const int what = jobs.empty() ? 0 : pick({0, 0, 1, 1, 2, 3, 4, 5});
        // A job picked here is one this thread still holds, since ids are per thread and deleted
        // jobs leave the list.
        const int job = jobs.empty() ? 0 : jobs[std::uniform_int_distribution<size_t>(0, jobs.size() - 1)(rng)];
        switch (what) {
        case 0:  // a new job, on its own or in a transaction
            if (pick({0, 1}) == 1) {
                DBtran tran;
                ASSERT_EQ(0, tran.startTran());
                addJob(&tran, next);
                ASSERT_EQ(0, tran.commitTran(false));
            } else {
                addJob(nullptr, next);
            }
            // Ids are taken in order from first, and a job is remembered only after its inserts.
            jobs.push_back(next++);
            break;
        case 1:
            change(nullptr, job, "state", pick({1, 3, 5, 14, 20, 21}));
            break;
        case 2:
            change(nullptr, job, "opType", pick({0, 4, 17, 33}));
            break;
        case 3: {  // the job goes, its rows with it
            JMJobStats master(nullptr);
            master.setWhere("jobId = %d", job);
            // Deleting the JMJobStats row is expected to take the job's other rows with it, so the
            // job leaves the list.
            EXPECT_EQ(0, master.rowDelete());
            jobs.erase(std::find(jobs.begin(), jobs.end(), job));
            break;
        }
        case 4: {  // only its backup row goes
            JMBkpJobInfo backup(nullptr);
            backup.setWhere("jobId = %d", job);
            const int rc = backup.rowDelete();
            // DB_NO_DATA is accepted because half the jobs never had a backup row and a row may
            // already have been deleted.
            EXPECT_TRUE(rc == 0 || rc == DB_NO_DATA) << rc;
            break;
        }
        default: {  // work that is rolled back
            DBtran tran;
            ASSERT_EQ(0, tran.startTran());
            // Adds a job 500000 past the next id, outside every thread's range, changes a job and
            // deletes it, then rolls all of it back, so none of it may show in the totals.
            addJob(&tran, next + 500000);
            change(&tran, job, "state", 1);
            JMJobStats master(&tran);
            master.setWhere("jobId = %d", job);
            EXPECT_EQ(0, master.rowDelete());
            ASSERT_EQ(0, tran.rollbackTran());
        }
        }
    }
}

TEST_P(ActiveTotals, EqualPlainCountsAfterRandomWorkOfSeveralThreads)
{
    application(7, 5, 33);
    // A long writer timeout so four threads queuing to write wait rather than fail.
    kmdb::setWriterTimeoutMs(60000);
    constexpr int kThreads = 4, kSteps = 120;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(randomWork, (round * kThreads + t + 1) * 10000, 1000u * round + t, kSteps);
        for (std::thread& t : threads)
            t.join();
        SCOPED_TRACE(round);
        expectPlainCounts();
    }
    // Guards against the totals matching only because nothing was left in zorbit 2.
    EXPECT_GT(plainCount("JMJobInfo", "zorbitId = 2"), 0) << "the work left jobs to count";
}

}  // namespace
}  // namespace rj
