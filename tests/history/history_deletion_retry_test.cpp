// The one retry of the history deleters on 1025, against a really busy
// database: another thread holds the writer, so a delete waits out the writer
// timeout and gets 1025. Where the retry is to succeed, the first 1025 comes
// through the fault seam and the writer timeout is long: the holder lets go
// when the deleter's deadlock line reaches the log file, and the retry waits
// for it however slowly the holder gets there.
#include "support/BusyWriter.h"
#include "support/HistoryRows.h"

#include "platform/db/FaultSeam.h"
#include "platform/log/EvDebug.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

namespace {

constexpr int kWriterTimeoutMs = 300;

std::string deadlockText(const char* method)
{
    return std::string("KMManageDBForJM::") + method + "(). Deadlock occurred. Retrying the query.";
}

struct RetryCase {
    const char* name;
    const char* deadlockMethod;
    std::string failureLine;  // after the second 1025
    std::function<bool(KMManageDBForJM&)> call;
    const char* table;  // whose rows it deletes
    const char* condition;
    kmdb::FaultKind first;  // the statement that meets the writer first, and its object
    const char* firstObject;
};

// Stands in a failure line for the deadlock's text as the thread has it when
// the line is checked: with the detail of what the writer waited for.
constexpr const char* kBusyText = "<deadlock text>";

std::vector<RetryCase> retryCases()
{
    const std::string busy = kBusyText;
    return {
        {"restores of a backup set", "deleteRstHistory", "Failed to delete rows from table [JMJobStats]. Error [1025] = " + busy,
         [](KMManageDBForJM& d) { return d.deleteRstHistory(2, 200, 0, 0, nullptr, 0); }, "JMRestoreStats", "bkpSetID = 200",
         kmdb::FaultKind::Read, "JMDeleteJMJobStats"},
        {"stub recalls of a backup set", "deleteStubRecallJobHistory",
         "Failed to delete rows from table [JMStubRecallJobs]. Error [1025] = " + busy,
         [](KMManageDBForJM& d) { return d.deleteStubRecallJobHistory(2, 200, 0, 0, nullptr, 0); }, "JMStubRecallJobs",
         "bkpSetID = 200", kmdb::FaultKind::Delete, "JMStubRecallJobs"},
        {"list of jobs", "deleteMultipleRstJobHistory", "Failed to start a database transaction. Error [" + busy + "]",
         [](KMManageDBForJM& d) { return d.deleteMultipleRstJobHistory({1, 2}, nullptr, 2); }, "JMRestoreStats",
         "jobId IN (1, 2)", kmdb::FaultKind::TransactionStart, ""},
        {"one backup job", "deleteJMJobStatsInfoFromDB", "Failed to start a database transaction. Error [" + busy + "]",
         [](KMManageDBForJM& d) { return d.deleteBkpJobHistory(3, nullptr, 0); }, "JMBkpAtmptStats", "jobId = 3",
         kmdb::FaultKind::TransactionStart, ""},
    };
}

}  // namespace

class HistoryDeletionRetry : public HistoryRowsTest {
protected:
    void SetUp() override
    {
        HistoryRowsTest::SetUp();
        m_log = m_folder + "/jm.log";
        ASSERT_TRUE(EvDebug::setLogFile(m_log));
        kmdb::setWriterTimeoutMs(kWriterTimeoutMs);
    }
    void TearDown() override
    {
        EvDebug::setLogFile("");
        HistoryRowsTest::TearDown();
    }
    void fill()
    {
        sql("DELETE FROM JMJobStats");
        sql("DELETE FROM JMStubRecallJobs");
        restore(1, 2, 200, 11, 10, 33, 100);
        restore(2, 2, 200, 11, 10, 33, 100);
        backup(3, 2);
        sql("INSERT INTO JMStubRecallJobs (RecallId, zorbitId, bkpSetID) VALUES (1, 2, 200)");
    }
    std::string m_log;
};
INSTANTIATE_TEST_SUITE_P(Modes, HistoryDeletionRetry, ::testing::Values(0, 1), modeName);

TEST_P(HistoryDeletionRetry, SucceedsWhenTheWriterIsFreedDuringTheRetry)
{
    kmdb::setWriterTimeoutMs(60000);
    for (const RetryCase& c : retryCases()) {
        SCOPED_TRACE(c.name);
        fill();
        std::ofstream(m_log, std::ios::trunc).close();
        KMManageDBForJM db;
        EvLogCapture log(true);
        {
            BusyWriter busy(m_log, deadlockText(c.deadlockMethod));
            ASSERT_EQ(0, busy.startCode());
            kmdb::injectFault(c.first, c.firstObject, DB_DEADLOCK);
            EXPECT_TRUE(c.call(db));
            EXPECT_EQ(0, kmdb::armedFaults(c.first, c.firstObject));
        }
        ASSERT_EQ(1u, log.size()) << ::testing::PrintToString(log.texts());
        EXPECT_EQ("Database  ", log.records()[0].tag);
        EXPECT_EQ(deadlockText(c.deadlockMethod), log.records()[0].text);
        EXPECT_EQ(0, countRows(c.table, c.condition));
    }
}

TEST_P(HistoryDeletionRetry, FailsAfterOneRetryWhenTheWriterStaysBusy)
{
    for (const RetryCase& c : retryCases()) {
        SCOPED_TRACE(c.name);
        fill();
        const int before = countRows(c.table, c.condition);
        ASSERT_GT(before, 0);
        KMManageDBForJM db;
        EvLogCapture log;
        {
            BusyWriter busy(m_log, "");
            ASSERT_EQ(0, busy.startCode());
            EXPECT_FALSE(c.call(db));
        }
        ASSERT_EQ(2u, log.size()) << ::testing::PrintToString(log.texts());
        EXPECT_EQ(deadlockText(c.deadlockMethod), log.records()[0].text);
        std::string expected = c.failureLine;
        expected.replace(expected.find(kBusyText), std::strlen(kBusyText), DBtable::getErrorStr(DB_DEADLOCK));
        EXPECT_EQ(expected, log.records()[1].text);
        EXPECT_EQ(before, countRows(c.table, c.condition));
    }
}
