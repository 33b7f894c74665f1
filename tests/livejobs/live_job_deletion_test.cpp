// Deleting a live job: every single-table deleter removes exactly the rows
// of that job in that zorbit, the job-kind deleters work in their own or the
// caller's transaction, and failures are reported, never taken for success.
//
// The deadlock retry of the deleters runs against a really busy database:
// another thread holds the writer, so a delete waits out the writer timeout
// and gets 1025. Where the retry is to succeed, the first 1025 comes through
// the fault seam and the writer timeout is long: the holder lets go when the
// deleter's deadlock line reaches the log file, and the retry waits for it
// however slowly the holder gets there.
#include "support/BusyWriter.h"
#include "JobLifeTestSupport.h"

#include "platform/db/FaultSeam.h"
#include "platform/event/EvEvent.h"
#include "platform/log/EvDebug.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace {

using TableDeleter = bool (KMManageDBForJM::*)(long long, DBtran*, unsigned long);

// Tests the KMManageDBForJM deleters of live job rows in both database modes. These are nine
// single-table deleters called through member-function pointers, deleteAllDataLinks, and three
// job-kind deleters that remove either the master row or the job information row and leave the
// rest to database cascades. Each test seeds rows with insertJobRows and insertLink, usually for a
// neighbouring job and another zorbit as well, and compares row counts or liveRowCounts snapshots
// after the call. Failures are forced by temporary triggers, by the kmdb fault seam, or by a
// BusyWriter thread that holds the writer while the writer timeout runs out. The DeadlockRetry
// fixture sends the log to a file that BusyWriter watches.
struct DeleterCase {
    const char* name;
    TableDeleter deleter;
    const char* table;
    bool missingIsFailure;
};

// missingIsFailure is set only for the administrative job information table. Finding no row there
// is reported as a failure; for the other eight tables it is success.
const DeleterCase kDeleters[] = {
    {"deleteCommonInfoFromDB", &KMManageDBForJM::deleteCommonInfoFromDB, "JMJobInfo", false},
    {"deleteJMJobStatsInfoFromDB", &KMManageDBForJM::deleteJMJobStatsInfoFromDB, "JMJobStats", false},
    {"deleteBkpJobInfoFromDB", &KMManageDBForJM::deleteBkpJobInfoFromDB, "JMBkpJobInfo", false},
    {"deleteBkpAttemptInfoFromDB", &KMManageDBForJM::deleteBkpAttemptInfoFromDB, "JMBkpAttemptInfo", false},
    {"deleteBkpStreamInfoFromDB", &KMManageDBForJM::deleteBkpStreamInfoFromDB, "JMJobStreams", false},
    {"deleteRstJobInfoFromDB", &KMManageDBForJM::deleteRstJobInfoFromDB, "JMRstJobInfo", false},
    {"deleteRstAttemptInfoFromDB", &KMManageDBForJM::deleteRstAttemptInfoFromDB, "JMRstAttemptInfo", false},
    {"deleteAdminJobInfoFromDB", &KMManageDBForJM::deleteAdminJobInfoFromDB, "JMAdminJobInfoTable", true},
    {"deleteAdminJobAttemptInfoFromDB", &KMManageDBForJM::deleteAdminJobAttemptInfoFromDB,
     "JMAdminJobAttemptInfoTable", false},
};

using KindDeleter = bool (KMManageDBForJM::*)(long long, DBtran*, bool, unsigned long);

struct KindCase {
    const char* name;
    KindDeleter deleter;
    bool eventOnStartFailure;
};

// eventOnStartFailure is true for the restore deleter alone. This matches the last test, where
// only that deleter raises the event when its transaction cannot start.
const KindCase kKinds[] = {
    {"deleteBkpJobFromDB", &KMManageDBForJM::deleteBkpJobFromDB, false},
    {"deleteRstJobFromDB", &KMManageDBForJM::deleteRstJobFromDB, true},
    {"deleteAdminJobFromDB", &KMManageDBForJM::deleteAdminJobFromDB, false},
};

// Builds the line a failed single-table delete logs, with the code and its error string, as
// checked for DB_NO_DATA on the administrative row.
std::string failureText(const char* table, int code)
{
    return std::string("Failed to delete rows from table [") + table + "]. Error [" + std::to_string(code) +
           "] = " + DBtable::getErrorStr(code);
}

} // namespace

class LiveJobDeletion : public LiveJobTest {};
INSTANTIATE_TEST_SUITE_P(Modes, LiveJobDeletion, ::testing::Values(0, 1), modeName);

TEST_P(LiveJobDeletion, EachDeleterRemovesExactlyThatJobsRowsOfItsTable)
{
    int job = 10;
    for (const DeleterCase& c : kDeleters) {
        SCOPED_TRACE(c.name);
        // Steps of ten keep job and job + 1 of one case clear of the next case's jobs.
        job += 10;
        // The job, its neighbour, and the same job id in another zorbit.
        ASSERT_EQ(0, insertJobRows(job, kLocalZorbit));
        ASSERT_EQ(0, insertJobRows(job + 1, kLocalZorbit));
        ASSERT_EQ(0, insertJobRows(job, 3));
        // The snapshots are taken before the delete. Equal snapshots afterwards show that only the
        // job's rows in the local zorbit went.
        const std::string neighbour = liveRowCounts(job + 1, kLocalZorbit);
        const std::string otherZorbit = liveRowCounts(job, 3);
        ASSERT_GT(countRows(c.table, jobCondition(job, kLocalZorbit)), 0);

        KMManageDBForJM db;
        EvLogCapture log;
        EXPECT_TRUE((db.*c.deleter)(job, nullptr, kLocalZorbit));
        EXPECT_EQ(0, countRows(c.table, jobCondition(job, kLocalZorbit)));
        EXPECT_EQ(neighbour, liveRowCounts(job + 1, kLocalZorbit));
        EXPECT_EQ(otherZorbit, liveRowCounts(job, 3));
        EXPECT_FALSE(anyLineContains(log, "Failed")) << ::testing::PrintToString(log.texts());
    }
}

TEST_P(LiveJobDeletion, NoRowIsSuccessExceptForTheAdministrativeJobRow)
{
    KMManageDBForJM db;
    for (const DeleterCase& c : kDeleters) {
        SCOPED_TRACE(c.name);
        EvLogCapture log;
        // Job 77 has no rows anywhere.
        EXPECT_EQ(!c.missingIsFailure, (db.*c.deleter)(77, nullptr, kLocalZorbit));
        if (c.missingIsFailure) {
            ASSERT_EQ(1u, log.size());
            EXPECT_EQ(failureText(c.table, DB_NO_DATA), log.records()[0].text);
            EXPECT_EQ("Database  ", log.records()[0].tag);
            EXPECT_EQ(77, log.records()[0].jobId);
        } else {
            EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log.texts());
        }
    }
    EvLogCapture log;
    // Missing links are also success, with nothing logged.
    EXPECT_TRUE(db.deleteAllDataLinks(77, nullptr, kLocalZorbit));
    EXPECT_TRUE(log.empty());
}

TEST_P(LiveJobDeletion, ZorbitZeroIsTheLocalZorbitOnlyForTheMasterRowAndTheLinks)
{
    ASSERT_EQ(0, insertJobRows(5, kLocalZorbit));
    ASSERT_EQ(0, insertJobRows(6, kLocalZorbit));
    ASSERT_EQ(0, insertLink(5, 6, kLocalZorbit));
    KMManageDBForJM db;
    // Some deleters use zorbit 0 as given and find nothing, so the master row and backup row of
    // job 5 stay. Others map 0 to the local zorbit: job 6's links go, and so does job 5's master
    // row, while job 6's master row stays.
    EXPECT_TRUE(db.deleteCommonInfoFromDB(5, nullptr, 0)) << "no row of zorbit 0: success";
    EXPECT_EQ(1, countRows("JMJobInfo", jobCondition(5, kLocalZorbit)));
    EXPECT_TRUE(db.deleteBkpJobInfoFromDB(5, nullptr, 0));
    EXPECT_EQ(1, countRows("JMBkpJobInfo", jobCondition(5, kLocalZorbit)));

    EXPECT_TRUE(db.deleteAllDataLinks(6, nullptr, 0));
    EXPECT_EQ(0, countRows("JMJobDataLink", "1 = 1"));
    EXPECT_TRUE(db.deleteJMJobStatsInfoFromDB(5, nullptr, 0));
    EXPECT_EQ(0, countRows("JMJobStats", jobCondition(5, kLocalZorbit)));
    EXPECT_EQ(1, countRows("JMJobStats", jobCondition(6, kLocalZorbit)));
}

TEST_P(LiveJobDeletion, OnlyTheLow32BitsOfTheJobIdSelectRows)
{
    ASSERT_EQ(0, insertJobRows(5, kLocalZorbit));
    KMManageDBForJM db;
    // (1 << 32) + 5 selects job 5's rows, so the high 32 bits of the id do not take part in
    // selecting rows.
    EXPECT_TRUE(db.deleteBkpStreamInfoFromDB((1LL << 32) + 5, nullptr, kLocalZorbit));
    EXPECT_EQ(0, countRows("JMJobStreams", jobCondition(5, kLocalZorbit)));
    EXPECT_TRUE(db.deleteJMJobStatsInfoFromDB((1LL << 32) + 5, nullptr, kLocalZorbit));
    // The whole table emptying shows that job 5's row was the only one in it.
    EXPECT_EQ(0, countRows("JMJobStats", "1 = 1"));
}

TEST_P(LiveJobDeletion, StreamDeletionIsLoggedWhenRowsWentOnly)
{
    ASSERT_EQ(0, insertJobRows(5, kLocalZorbit));
    KMManageDBForJM db;
    EvLogCapture log;
    EXPECT_TRUE(db.deleteBkpStreamInfoFromDB(5, nullptr, kLocalZorbit));
    EXPECT_TRUE(db.deleteBkpStreamInfoFromDB(5, nullptr, kLocalZorbit));
    ASSERT_EQ(1u, log.size()) << "the second call found nothing to delete";
    // The local zorbit shows as 2 in this line and in the link conditions below.
    EXPECT_EQ("[JMJobStreams] deleted for bkp job ID [5] and zorbitId [2].", log.records()[0].text);
    EXPECT_EQ(3, log.records()[0].level);
}

TEST_P(LiveJobDeletion, DataLinksOfTheJobGoBothWaysOthersStay)
{
    for (int job : {5, 6, 7, 8})
        ASSERT_EQ(0, insertJobRows(job, kLocalZorbit));
    ASSERT_EQ(0, insertJobRows(5, 3));
    ASSERT_EQ(0, insertJobRows(6, 3));
    ASSERT_EQ(0, insertLink(5, 6, kLocalZorbit));  // parent
    ASSERT_EQ(0, insertLink(7, 5, kLocalZorbit));  // child
    ASSERT_EQ(0, insertLink(6, 8, kLocalZorbit));  // not the job's
    ASSERT_EQ(0, insertLink(5, 6, 3));             // another zorbit
    KMManageDBForJM db;
    EXPECT_TRUE(db.deleteAllDataLinks(5, nullptr, kLocalZorbit));
    // The job's links go whether it is the parent or the child, while the 6-to-8 link and zorbit
    // 3's link stay.
    EXPECT_EQ(0, countRows("JMJobDataLink", "zorbitId = 2 AND (parentJobId = 5 OR childJobId = 5)"));
    EXPECT_EQ(1, countRows("JMJobDataLink", "zorbitId = 2 AND parentJobId = 6 AND childJobId = 8"));
    EXPECT_EQ(1, countRows("JMJobDataLink", "zorbitId = 3"));
}

TEST_P(LiveJobDeletion, AFailedParentLinkDeleteLeavesTheChildLinks)
{
    for (int job : {5, 6, 7})
        ASSERT_EQ(0, insertJobRows(job, kLocalZorbit));
    ASSERT_EQ(0, insertLink(5, 6, kLocalZorbit));
    ASSERT_EQ(0, insertLink(7, 5, kLocalZorbit));
    // The trigger refuses only rows whose parent is 5. The call returns false with the parent-link
    // failure line, and both the parent link and job 7's child link remain.
    exec("CREATE TEMP TRIGGER refuse_parent BEFORE DELETE ON JMJobDataLink WHEN old.parentJobId = 5 "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    KMManageDBForJM db;
    EvLogCapture log;
    EXPECT_FALSE(db.deleteAllDataLinks(5, nullptr, kLocalZorbit));
    EXPECT_EQ(2, countRows("JMJobDataLink", "1 = 1"));
    ASSERT_EQ(1u, log.size());
    EXPECT_THAT(log.records()[0].text,
                ::testing::StartsWith("Failed to delete parent link rows from table [JMJobDataLink]. Error ["));
}

TEST_P(LiveJobDeletion, JobKindDeletersDeleteTheMasterRowOrTheJobInformationRow)
{
    int job = 10;
    for (const KindCase& k : kKinds) {
        // With master true, the deleter removes the JMJobStats row and none of the job is left.
        // With false, it removes the JMJobInfo row, leaving the master row and its two stream
        // rows.
        for (bool master : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (master ? " master row" : " job information row"));
            ++job;
            ASSERT_EQ(0, insertJobRows(job, kLocalZorbit));
            ASSERT_EQ(0, insertJobRows(job + 100, kLocalZorbit));
            const std::string neighbour = liveRowCounts(job + 100, kLocalZorbit);
            KMManageDBForJM db;
            EXPECT_TRUE((db.*k.deleter)(job, nullptr, master, kLocalZorbit));
            // The database's cascades take what hangs on the deleted row.
            EXPECT_EQ(master ? 0 : 1, countRows("JMJobStats", jobCondition(job, kLocalZorbit)));
            EXPECT_EQ(0, countRows("JMJobInfo", jobCondition(job, kLocalZorbit)));
            EXPECT_EQ(master ? 0 : 2, countRows("JMJobStreams", jobCondition(job, kLocalZorbit)));
            EXPECT_EQ(neighbour, liveRowCounts(job + 100, kLocalZorbit));
        }
    }
}

TEST_P(LiveJobDeletion, JobKindDeletersWithZorbitZero)
{
    ASSERT_EQ(0, insertJobRows(5, kLocalZorbit));
    KMManageDBForJM db;
    EXPECT_TRUE(db.deleteAdminJobFromDB(5, nullptr, false, 0)) << "no job information row in zorbit 0";
    EXPECT_EQ(1, countRows("JMJobInfo", jobCondition(5, kLocalZorbit)));
    EXPECT_TRUE(db.deleteAdminJobFromDB(5, nullptr, true, 0)) << "the local zorbit's master row";
    EXPECT_EQ(0, countRows("JMJobStats", "1 = 1"));
}

TEST_P(LiveJobDeletion, InTheCallersTransactionNothingIsCommittedOrRolledBack)
{
    ASSERT_EQ(0, insertJobRows(5, kLocalZorbit));
    KMManageDBForJM db;
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.name);
        // The caller starts the transaction, and the deleter neither commits nor ends it. The
        // caller's rollback then restores both the master row and the information row before the
        // next kind runs.
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        EXPECT_TRUE((db.*k.deleter)(5, &tran, true, kLocalZorbit));
        EXPECT_TRUE(tran.isActive());
        EXPECT_EQ(0, countRows("JMJobStats", "1 = 1")) << "seen inside the transaction";
        EXPECT_EQ(0, tran.rollbackTran());
        EXPECT_EQ(1, countRows("JMJobStats", "1 = 1"));
        EXPECT_EQ(1, countRows("JMJobInfo", "1 = 1"));
    }
}

TEST_P(LiveJobDeletion, AFailedDeleteRollsBackItsOwnTransactionAndLeavesTheCallersOpen)
{
    ASSERT_EQ(0, insertJobRows(5, kLocalZorbit));
    // The trigger makes every master-row delete fail, whichever of the three kinds issues it.
    exec("CREATE TEMP TRIGGER refuse_stats BEFORE DELETE ON JMJobStats BEGIN SELECT RAISE(ABORT, 'refused'); END");
    KMManageDBForJM db;
    // If a failed call left the writer held, another thread's insert would give up after 200 ms,
    // so the check below cannot hang.
    kmdb::setWriterTimeoutMs(200);
    int other = 900;
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.name);
        EvLogCapture log;
        EXPECT_FALSE((db.*k.deleter)(5, nullptr, true, kLocalZorbit));
        ASSERT_EQ(1u, log.size());
        EXPECT_THAT(log.records()[0].text, ::testing::StartsWith("Failed to delete rows from table [JMJobStats]. Error ["));
        // Rolled back and ended: another thread writes at once.
        int rc = -1;
        // Another thread's insert succeeds only if the failed call ended its own transaction and
        // released the writer.
        std::thread([&] { rc = insertRow<JMJobStats>(++other, kLocalZorbit); }).join();
        EXPECT_EQ(0, rc);
    }
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // In the caller's transaction a failure leaves the transaction active. The insert and commit
    // that follow succeed, and job 5's master row is still there.
    EXPECT_FALSE(db.deleteBkpJobFromDB(5, &tran, true, kLocalZorbit));
    EXPECT_TRUE(tran.isActive()) << "the caller's transaction stays the caller's";
    EXPECT_EQ(0, insertRow<JMJobStats>(999, kLocalZorbit, &tran));
    EXPECT_EQ(0, tran.commitTran(false));
    EXPECT_EQ(1, countRows("JMJobStats", jobCondition(999, kLocalZorbit)));
    EXPECT_EQ(1, countRows("JMJobStats", jobCondition(5, kLocalZorbit)));
}

TEST_P(LiveJobDeletion, AFailedCommitIsAFailureAndDeletesNothing)
{
    ASSERT_EQ(0, insertJobRows(5, kLocalZorbit));
    // The commit fault makes the commit fail after the deletes have run. Both rows remain, and
    // another thread can write afterwards, so the transaction did not stay open.
    kmdb::injectFault(kmdb::FaultKind::Commit, "", DB_STORAGE);
    KMManageDBForJM db;
    EvLogCapture log;
    EXPECT_FALSE(db.deleteBkpJobFromDB(5, nullptr, true, kLocalZorbit));
    ASSERT_EQ(1u, log.size());
    EXPECT_THAT(log.records()[0].text, ::testing::StartsWith("Failed to commit a database transaction. Error ["));
    EXPECT_EQ(1, countRows("JMJobStats", jobCondition(5, kLocalZorbit)));
    EXPECT_EQ(1, countRows("JMJobInfo", jobCondition(5, kLocalZorbit)));
    kmdb::setWriterTimeoutMs(200);
    int other = -1;
    std::thread([&] { other = insertRow<JMJobStats>(900, kLocalZorbit); }).join();
    EXPECT_EQ(0, other) << "nothing left open";
}

namespace {

// Each wait on the held writer lasts this long before a delete gets 1025, so two waits take at
// least 600 ms.
constexpr int kWriterTimeoutMs = 300;

using TableDeleter = bool (KMManageDBForJM::*)(long long, DBtran*, unsigned long);

struct RetryCase {
    const char* method;
    TableDeleter deleter;
    const char* table;
};

// These four deleters retry once after a 1025; the five in kNotRetrying report it at once.
const RetryCase kRetrying[] = {
    {"deleteCommonInfoFromDB", &KMManageDBForJM::deleteCommonInfoFromDB, "JMJobInfo"},
    {"deleteJMJobStatsInfoFromDB", &KMManageDBForJM::deleteJMJobStatsInfoFromDB, "JMJobStats"},
    {"deleteAdminJobInfoFromDB", &KMManageDBForJM::deleteAdminJobInfoFromDB, "JMAdminJobInfoTable"},
    {"deleteAdminJobAttemptInfoFromDB", &KMManageDBForJM::deleteAdminJobAttemptInfoFromDB,
     "JMAdminJobAttemptInfoTable"},
};

const RetryCase kNotRetrying[] = {
    {"deleteBkpJobInfoFromDB", &KMManageDBForJM::deleteBkpJobInfoFromDB, "JMBkpJobInfo"},
    {"deleteBkpAttemptInfoFromDB", &KMManageDBForJM::deleteBkpAttemptInfoFromDB, "JMBkpAttemptInfo"},
    {"deleteBkpStreamInfoFromDB", &KMManageDBForJM::deleteBkpStreamInfoFromDB, "JMJobStreams"},
    {"deleteRstJobInfoFromDB", &KMManageDBForJM::deleteRstJobInfoFromDB, "JMRstJobInfo"},
    {"deleteRstAttemptInfoFromDB", &KMManageDBForJM::deleteRstAttemptInfoFromDB, "JMRstAttemptInfo"},
};

// The line a retrying deleter logs before its second attempt.
std::string deadlockText(const char* method)
{
    return std::string("KMManageDBForJM::") + method + "(). Deadlock occurred. Retrying the query.";
}

// The line logged when a delete finally ends with code 1025.
std::string deadlockFailure(const char* table)
{
    return std::string("Failed to delete rows from table [") + table + "]. Error [1025] = " +
           DBtable::getErrorStr(DB_DEADLOCK);
}

} // namespace

class DeadlockRetry : public LiveJobTest {
protected:
    void SetUp() override
    {
        LiveJobTest::SetUp();
        // The log goes to a file in the test folder so that BusyWriter can watch it for the
        // deadlock line.
        m_log = m_folder + "/jm.log";
        ASSERT_TRUE(EvDebug::setLogFile(m_log));
        kmdb::setWriterTimeoutMs(kWriterTimeoutMs);
    }
    void TearDown() override
    {
        // Clears the log file setting before the base class tears down the test.
        EvDebug::setLogFile("");
        LiveJobTest::TearDown();
    }
    std::string m_log;
};
INSTANTIATE_TEST_SUITE_P(Modes, DeadlockRetry, ::testing::Values(0, 1), modeName);

TEST_P(DeadlockRetry, ARetryingDeleterSucceedsWhenTheWriterIsFreedMeanwhile)
{
    // With a one-minute timeout, the retry's wait ends when the holder lets go rather than by
    // timing out.
    kmdb::setWriterTimeoutMs(60000);
    int job = 10;
    for (const RetryCase& c : kRetrying) {
        SCOPED_TRACE(c.method);
        ASSERT_EQ(0, insertJobRows(++job, kLocalZorbit));
        KMManageDBForJM db;
        EvLogCapture log(true);
        {
            // This holder frees the writer once the deadlock line for this case's method appears
            // in the log file.
            BusyWriter busy(m_log, deadlockText(c.method) + "");
            ASSERT_EQ(0, busy.startCode());
            // The injected 1025 is what the first delete gets. The retry then waits on the really
            // held writer until it is released.
            kmdb::injectFault(kmdb::FaultKind::Delete, c.table, DB_DEADLOCK);
            // Each deadlock line is new: the holder waits for this call's.
            EXPECT_TRUE((db.*c.deleter)(job, nullptr, kLocalZorbit));
            // No armed fault is left, which shows the injected one was used up.
            EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Delete, c.table));
        }
        ASSERT_EQ(1u, log.size()) << ::testing::PrintToString(log.texts());
        EXPECT_EQ(deadlockText(c.method), log.records()[0].text);
        EXPECT_EQ("Database  ", log.records()[0].tag);
        EXPECT_EQ(job, log.records()[0].jobId);
        EXPECT_EQ(0, countRows(c.table, jobCondition(job, kLocalZorbit)));
        // Emptying the file keeps this case's deadlock line from freeing the next case's holder at
        // once.
        std::ofstream(m_log, std::ios::trunc).close();
    }
}

TEST_P(DeadlockRetry, TwoDeadlocksInARowFailWithTheDeadlockCode)
{
    ASSERT_EQ(0, insertJobRows(5, kLocalZorbit));
    KMManageDBForJM db;
    EvLogCapture log;
    // Nothing is injected here. The first attempt and the retry each wait the full 300 ms on the
    // held writer and get 1025, which gives the retry line followed by the failure line.
    BusyWriter busy(m_log, "");
    ASSERT_EQ(0, busy.startCode());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(db.deleteJMJobStatsInfoFromDB(5, nullptr, kLocalZorbit));
    const auto waited = std::chrono::steady_clock::now() - start;
    busy.release();
    // Each wait gives up only once the clock is past its deadline, which it
    // sets as it starts: two whole timeouts, however busy the machine.
    EXPECT_GE(waited, std::chrono::milliseconds(2 * kWriterTimeoutMs)) << "two full waits";
    ASSERT_EQ(2u, log.size()) << ::testing::PrintToString(log.texts());
    EXPECT_EQ(deadlockText("deleteJMJobStatsInfoFromDB"), log.records()[0].text);
    EXPECT_EQ(deadlockFailure("JMJobStats"), log.records()[1].text);
    EXPECT_EQ(1, countRows("JMJobStats", jobCondition(5, kLocalZorbit)));
}

TEST_P(DeadlockRetry, OtherDeletersReportTheDeadlockAtOnce)
{
    ASSERT_EQ(0, insertJobRows(5, kLocalZorbit));
    ASSERT_EQ(0, insertJobRows(6, kLocalZorbit));
    ASSERT_EQ(0, insertLink(5, 6, kLocalZorbit));
    KMManageDBForJM db;
    BusyWriter busy(m_log, "");
    ASSERT_EQ(0, busy.startCode());
    for (const RetryCase& c : kNotRetrying) {
        SCOPED_TRACE(c.method);
        EvLogCapture log;
        // A fault for a second delete of the table, which a retry would take.
        kmdb::injectFault(kmdb::FaultKind::Delete, c.table, DB_STORAGE, 1, 1);
        EXPECT_FALSE((db.*c.deleter)(5, nullptr, kLocalZorbit));
        EXPECT_EQ(1, kmdb::armedFaults(kmdb::FaultKind::Delete, c.table)) << "one delete: one wait, no retry";
        // Drops the unused fault so it cannot carry over into later cases.
        kmdb::clearFaults();
        ASSERT_EQ(1u, log.size()) << ::testing::PrintToString(log.texts());
        EXPECT_EQ(deadlockFailure(c.table), log.records()[0].text);
    }
    EvLogCapture log;
    // deleteAllDataLinks does not retry either: its parent-link delete fails with 1025 at once.
    EXPECT_FALSE(db.deleteAllDataLinks(5, nullptr, kLocalZorbit));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("Failed to delete parent link rows from table [JMJobDataLink]. Error [1025] = " +
                  DBtable::getErrorStr(DB_DEADLOCK),
              log.records()[0].text);
    busy.release();
    EXPECT_EQ(1, countRows("JMJobDataLink", "1 = 1"));
    // Job 5's live rows match those of job 6, which nothing touched, in every table.
    EXPECT_EQ(liveRowCounts(6, kLocalZorbit), liveRowCounts(5, kLocalZorbit)) << "job 5 untouched";
}

// The job-kind deleters meet the busy writer when their transaction starts.
TEST_P(DeadlockRetry, AJobKindDeleterRetriesItsTransactionStartOnce)
{
    ASSERT_EQ(0, insertJobRows(5, kLocalZorbit));
    ASSERT_EQ(0, insertJobRows(6, kLocalZorbit));
    KMManageDBForJM db;
    {
        kmdb::setWriterTimeoutMs(60000);
        EvLogCapture log(true);
        // The holder waits for the retry line that names deleteJMJobStatsInfoFromDB. The restore
        // deleter leaves that line when its transaction start gets the injected 1025.
        BusyWriter busy(m_log, deadlockText("deleteJMJobStatsInfoFromDB"));
        ASSERT_EQ(0, busy.startCode());
        kmdb::injectFault(kmdb::FaultKind::TransactionStart, "", DB_DEADLOCK);
        EXPECT_TRUE(db.deleteRstJobFromDB(5, nullptr, true, kLocalZorbit));
        EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::TransactionStart, ""));
        busy.release();
        kmdb::setWriterTimeoutMs(kWriterTimeoutMs);
        ASSERT_EQ(1u, log.size()) << ::testing::PrintToString(log.texts());
        EXPECT_EQ(deadlockText("deleteJMJobStatsInfoFromDB"), log.records()[0].text);
        EXPECT_EQ(0, countRows("JMJobStats", jobCondition(5, kLocalZorbit)));
    }
    std::ofstream(m_log, std::ios::trunc).close();
    {
        EvEventRecorder::clear();
        EvLogCapture log;
        BusyWriter busy(m_log, "");
        ASSERT_EQ(0, busy.startCode());
        // Without injection, the transaction start waits on the held writer. The log holds three
        // lines, starting with the retry line named for deleteCommonInfoFromDB and ending with the
        // start failure, and job 6's information row stays.
        EXPECT_FALSE(db.deleteRstJobFromDB(6, nullptr, false, kLocalZorbit));
        busy.release();
        ASSERT_EQ(3u, log.size()) << ::testing::PrintToString(log.texts());
        EXPECT_EQ(deadlockText("deleteCommonInfoFromDB"), log.records()[0].text);
        EXPECT_EQ("Failed to start a database transaction. Error [" + DBtable::getErrorStr(DB_DEADLOCK) + "]",
                  log.records()[2].text);
        int raised = 0;
        // Counts only events with this id, Major severity, job 6 and argument 0; the restore
        // deleter raises exactly one.
        for (const EvRecordedEvent& e : EvEventRecorder::events())
            if (e.id == 0x1300004B && e.severity == EvSeverity::Major && e.jobId == 6 && e.argument == 0)
                ++raised;
        EXPECT_EQ(1, raised) << "the restore deleter raises the event";
        EXPECT_EQ(1, countRows("JMJobInfo", jobCondition(6, kLocalZorbit)));
    }
    {
        EvEventRecorder::clear();
        BusyWriter busy(m_log, "");
        ASSERT_EQ(0, busy.startCode());
        // The backup and administrative deleters fail in the same way but raise no event with that
        // id.
        EXPECT_FALSE(db.deleteBkpJobFromDB(6, nullptr, false, kLocalZorbit));
        EXPECT_FALSE(db.deleteAdminJobFromDB(6, nullptr, false, kLocalZorbit));
        busy.release();
        for (const EvRecordedEvent& e : EvEventRecorder::events())
            EXPECT_NE(0x1300004Bu, e.id) << "only the restore deleter raises it";
    }
}
