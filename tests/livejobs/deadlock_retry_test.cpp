// The deadlock retry of the deleters against a really busy database: another
// thread holds the writer, so a delete waits out the writer timeout and gets
// 1025. The holder lets go when the deleter's deadlock line reaches the log
// file, so the retry meets a free writer whatever the machine's speed.
#include "support/BusyWriter.h"
#include "JobLifeTestSupport.h"

#include "platform/event/EvEvent.h"
#include "platform/log/EvDebug.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace {

// Writer timeout in milliseconds, set through kmdb::setWriterTimeoutMs in SetUp; the two-deadlock
// test expects at least 2 * 300 - 50 = 550 ms, which is two full waits with 50 ms of slack.
constexpr int kWriterTimeoutMs = 300;

using TableDeleter = bool (KMManageDBForJM::*)(long long, DBtran*, unsigned long);

// One deleter under test: its name, used both for SCOPED_TRACE and to build the expected deadlock
// line, its member pointer, and the table whose rows are counted or given an injected failure.
struct RetryCase {
    const char* method;
    TableDeleter deleter;
    const char* table;
};

// Deleters expected to log one deadlock line and retry once; the first test expects each of them
// to succeed once the writer is freed after that line.
const RetryCase kRetrying[] = {
    {"deleteCommonInfoFromDB", &KMManageDBForJM::deleteCommonInfoFromDB, "JMJobInfo"},
    {"deleteJMJobStatsInfoFromDB", &KMManageDBForJM::deleteJMJobStatsInfoFromDB, "JMJobStats"},
    {"deleteAdminJobInfoFromDB", &KMManageDBForJM::deleteAdminJobInfoFromDB, "JMAdminJobInfoTable"},
    {"deleteAdminJobAttemptInfoFromDB", &KMManageDBForJM::deleteAdminJobAttemptInfoFromDB,
     "JMAdminJobAttemptInfoTable"},
};

// Deleters expected to log the deadlock failure after a single wait, with no retry line.
const RetryCase kNotRetrying[] = {
    {"deleteBkpJobInfoFromDB", &KMManageDBForJM::deleteBkpJobInfoFromDB, "JMBkpJobInfo"},
    {"deleteBkpAttemptInfoFromDB", &KMManageDBForJM::deleteBkpAttemptInfoFromDB, "JMBkpAttemptInfo"},
    {"deleteBkpStreamInfoFromDB", &KMManageDBForJM::deleteBkpStreamInfoFromDB, "JMJobStreams"},
    {"deleteRstJobInfoFromDB", &KMManageDBForJM::deleteRstJobInfoFromDB, "JMRstJobInfo"},
    {"deleteRstAttemptInfoFromDB", &KMManageDBForJM::deleteRstAttemptInfoFromDB, "JMRstAttemptInfo"},
};

// Exact log text of a retry, which is also the text BusyWriter waits for;
// "deleteJMJobStatsInfoFromDB" gives "KMManageDBForJM::deleteJMJobStatsInfoFromDB(). Deadlock
// occurred. Retrying the query.".
std::string deadlockText(const char* method)
{
    return std::string("KMManageDBForJM::") + method + "(). Deadlock occurred. Retrying the query.";
}

// Exact failure line with code 1025 followed by the error string of DB_DEADLOCK; the tests compare
// the whole text, so any change in wording breaks them.
std::string deadlockFailure(const char* table)
{
    return std::string("Failed to delete rows from table [") + table + "]. Error [1025] = " +
           DBtable::getErrorStr(DB_DEADLOCK);
}

} // namespace

class DeadlockRetry : public LiveJobTest {
protected:
    // The base SetUp must run first because it provides m_folder. Logging goes to a file in that
    // folder so BusyWriter can watch it, and the short timeout keeps each wait at 300 ms.
    void SetUp() override
    {
        LiveJobTest::SetUp();
        m_log = m_folder + "/jm.log";
        ASSERT_TRUE(EvDebug::setLogFile(m_log));
        kmdb::setWriterTimeoutMs(kWriterTimeoutMs);
    }
    void TearDown() override
    {
        // Logging is pointed away from the folder's file before the base TearDown runs.
        EvDebug::setLogFile("");
        LiveJobTest::TearDown();
    }
    std::string m_log;
};
// Each test runs once for parameter 0 and once for parameter 1, named by modeName.
INSTANTIATE_TEST_SUITE_P(Modes, DeadlockRetry, ::testing::Values(0, 1), modeName);

TEST_P(DeadlockRetry, ARetryingDeleterSucceedsWhenTheWriterIsFreedMeanwhile)
{
    // The job id is pre-incremented, so the four cases use jobs 11 to 14 and no case counts the
    // rows of an earlier one.
    int job = 10;
    for (const RetryCase& c : kRetrying) {
        SCOPED_TRACE(c.method);
        ASSERT_EQ(0, insertJobRows(++job, kLocalZorbit));
        KMManageDBForJM db;
        EvLogCapture log(true);
        {
            // The holder lets go when this text appears in m_log. The inner scope ends the holder
            // before the log and rows are checked.
            BusyWriter busy(m_log, deadlockText(c.method) + "");
            // A start code of 0 means the holder has the writer, so the deleter below is sure to
            // meet a busy writer.
            ASSERT_EQ(0, busy.startCode());
            // Each deadlock line is new: the holder waits for this call's.
            EXPECT_TRUE((db.*c.deleter)(job, nullptr, kLocalZorbit));
        }
        // Exactly one record, the retry line: a second attempt that succeeds logs no failure.
        ASSERT_EQ(1u, log.size()) << ::testing::PrintToString(log.texts());
        EXPECT_EQ(deadlockText(c.method), log.records()[0].text);
        // The tag is compared with both of its trailing spaces.
        EXPECT_EQ("Database  ", log.records()[0].tag);
        EXPECT_EQ(job, log.records()[0].jobId);
        // No rows left for the job, so the retry is what deleted them.
        EXPECT_EQ(0, countRows(c.table, jobCondition(job, kLocalZorbit)));
        // Empties the log file between cases, so the next holder starts from a file with no
        // deadlock line in it.
        std::ofstream(m_log, std::ios::trunc).close();
    }
}

TEST_P(DeadlockRetry, TwoDeadlocksInARowFailWithTheDeadlockCode)
{
    ASSERT_EQ(0, insertJobRows(5, kLocalZorbit));
    KMManageDBForJM db;
    EvLogCapture log;
    // No release text is given here: the test expects the holder to keep the writer through both
    // attempts, until release() below.
    BusyWriter busy(m_log, "");
    ASSERT_EQ(0, busy.startCode());
    // Only the deleter call is timed.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(db.deleteJMJobStatsInfoFromDB(5, nullptr, kLocalZorbit));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The writer is released only after the time is taken, so the measured wait covers both
    // attempts.
    busy.release();
    EXPECT_GE(waited, std::chrono::milliseconds(2 * kWriterTimeoutMs - 50)) << "two full waits";
    // Two records: first the retry line, then the failure line carrying 1025.
    ASSERT_EQ(2u, log.size()) << ::testing::PrintToString(log.texts());
    EXPECT_EQ(deadlockText("deleteJMJobStatsInfoFromDB"), log.records()[0].text);
    EXPECT_EQ(deadlockFailure("JMJobStats"), log.records()[1].text);
    // The row is still there because neither attempt deleted anything.
    EXPECT_EQ(1, countRows("JMJobStats", jobCondition(5, kLocalZorbit)));
}

TEST_P(DeadlockRetry, OtherDeletersReportTheDeadlockAtOnce)
{
    // Jobs 5 and 6 get the same rows and are linked. Job 6 is the yardstick for "job 5 untouched"
    // at the end, and the link gives deleteAllDataLinks a row to fail on.
    ASSERT_EQ(0, insertJobRows(5, kLocalZorbit));
    ASSERT_EQ(0, insertJobRows(6, kLocalZorbit));
    ASSERT_EQ(0, insertLink(5, 6, kLocalZorbit));
    KMManageDBForJM db;
    // One holder is kept for the whole loop, so each deleter meets the busy writer.
    BusyWriter busy(m_log, "");
    ASSERT_EQ(0, busy.startCode());
    for (const RetryCase& c : kNotRetrying) {
        SCOPED_TRACE(c.method);
        EvLogCapture log;
        // A fault for a second delete of the table, which a retry would take.
        kmdb::injectFault(kmdb::FaultKind::Delete, c.table, DB_STORAGE, 1, 1);
        EXPECT_FALSE((db.*c.deleter)(5, nullptr, kLocalZorbit));
        // The armed failure is still armed only if the table saw no second delete, which proves
        // there was no retry.
        EXPECT_EQ(1, kmdb::armedFaults(kmdb::FaultKind::Delete, c.table)) << "one delete: one wait, no retry";
        // Clearing it keeps an armed failure from carrying over to the next table.
        kmdb::clearFaults();
        ASSERT_EQ(1u, log.size()) << ::testing::PrintToString(log.texts());
        // Only the failure line is logged, with no "Retrying" line before it.
        EXPECT_EQ(deadlockFailure(c.table), log.records()[0].text);
    }
    EvLogCapture log;
    EXPECT_FALSE(db.deleteAllDataLinks(5, nullptr, kLocalZorbit));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("Failed to delete parent link rows from table [JMJobDataLink]. Error [1025] = " +
                  DBtable::getErrorStr(DB_DEADLOCK),
              log.records()[0].text);
    busy.release();
    // The condition "1 = 1" counts every link row; the one link made above survives.
    EXPECT_EQ(1, countRows("JMJobDataLink", "1 = 1"));
    // Job 6 was never passed to a deleter, so equal live row counts show that the failed deletes
    // changed nothing of job 5.
    EXPECT_EQ(liveRowCounts(6, kLocalZorbit), liveRowCounts(5, kLocalZorbit)) << "job 5 untouched";
}

// The job-kind deleters meet the busy writer when their transaction starts.
TEST_P(DeadlockRetry, AJobKindDeleterRetriesItsTransactionStartOnce)
{
    ASSERT_EQ(0, insertJobRows(5, kLocalZorbit));
    ASSERT_EQ(0, insertJobRows(6, kLocalZorbit));
    KMManageDBForJM db;
    {
        EvLogCapture log(true);
        // The holder waits for the stats deleter's deadlock line, so the restore job deleter (job
        // 5, flag true) logs that line, retries, and succeeds.
        BusyWriter busy(m_log, deadlockText("deleteJMJobStatsInfoFromDB"));
        ASSERT_EQ(0, busy.startCode());
        EXPECT_TRUE(db.deleteRstJobFromDB(5, nullptr, true, kLocalZorbit));
        busy.release();
        ASSERT_EQ(1u, log.size()) << ::testing::PrintToString(log.texts());
        EXPECT_EQ(deadlockText("deleteJMJobStatsInfoFromDB"), log.records()[0].text);
        // Job 5's stats rows are gone after the retried start.
        EXPECT_EQ(0, countRows("JMJobStats", jobCondition(5, kLocalZorbit)));
    }
    // Empties the log file before the next phase, as between the cases of the first test.
    std::ofstream(m_log, std::ios::trunc).close();
    {
        // Recorded events are cleared so that only this call's events are counted.
        EvEventRecorder::clear();
        EvLogCapture log;
        BusyWriter busy(m_log, "");
        ASSERT_EQ(0, busy.startCode());
        // With the writer held throughout, both transaction starts fail and the call returns
        // false.
        EXPECT_FALSE(db.deleteRstJobFromDB(6, nullptr, false, kLocalZorbit));
        busy.release();
        // Three records: the first is the retry line naming deleteCommonInfoFromDB and the third
        // is the transaction-start failure; the second is left unchecked.
        ASSERT_EQ(3u, log.size()) << ::testing::PrintToString(log.texts());
        EXPECT_EQ(deadlockText("deleteCommonInfoFromDB"), log.records()[0].text);
        EXPECT_EQ("Failed to start a database transaction. Error [" + DBtable::getErrorStr(DB_DEADLOCK) + "]",
                  log.records()[2].text);
        // Counts events matching this id, Major severity, job 6 and argument 0; exactly one such
        // event must have been raised.
        int raised = 0;
        for (const EvRecordedEvent& e : EvEventRecorder::events())
            if (e.id == 0x1300004B && e.severity == EvSeverity::Major && e.jobId == 6 && e.argument == 0)
                ++raised;
        EXPECT_EQ(1, raised) << "the restore deleter raises the event";
        // The job info row of job 6 stays, because the failed start deleted nothing.
        EXPECT_EQ(1, countRows("JMJobInfo", jobCondition(6, kLocalZorbit)));
    }
    {
        // Same busy writer for the backup and admin job deleters: both fail, and the loop below
        // checks that neither recorded that event id.
        EvEventRecorder::clear();
        BusyWriter busy(m_log, "");
        ASSERT_EQ(0, busy.startCode());
        EXPECT_FALSE(db.deleteBkpJobFromDB(6, nullptr, false, kLocalZorbit));
        EXPECT_FALSE(db.deleteAdminJobFromDB(6, nullptr, false, kLocalZorbit));
        busy.release();
        for (const EvRecordedEvent& e : EvEventRecorder::events())
            EXPECT_NE(0x1300004Bu, e.id) << "only the restore deleter raises it";
    }
}
