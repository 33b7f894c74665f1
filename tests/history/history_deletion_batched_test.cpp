// History deletion in bounded transactions: more jobs than one transaction
// takes, runs of zorbits, a batch that fails part-way (the jobs then go one
// by one, as the single-job form would leave them), and the one retry
// against a really busy writer.
#include "support/BusyWriter.h"
#include "support/HistoryRows.h"

#include "platform/db/FaultSeam.h"
#include "platform/log/EvDebug.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kManyJobs = 2500;  // more than two transactions' worth

std::string numbers(int from, int to)
{
    return "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(to) + ") ";
}

const std::string kDeadlockLine = "KMManageDBForJM::deleteJMJobStatsInfoFromDB(). Deadlock occurred. Retrying the query.";

}  // namespace

class BatchedHistoryDeletion : public HistoryRowsTest {
protected:
    // Completed backups from..to of an application, each with two attempts.
    void backups(int from, int to, int zorbitId, int appId)
    {
        const std::string z = std::to_string(zorbitId);
        sql(numbers(from, to) + "INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT i, " + z + ", 4 FROM n");
        sql(numbers(from, to) + "INSERT INTO JMBkpStats (jobId, zorbitId, appId) SELECT i, " + z + ", " +
            std::to_string(appId) + " FROM n");
        sql(numbers(from, to) + "INSERT INTO JMBkpAtmptStats (jobId, zorbitId, number, phase, copyId) SELECT i, " + z +
            ", k, 4, 0 FROM n, (SELECT 1 AS k UNION ALL SELECT 2)");
    }

    // Completed administrative jobs from..to ran at second i, one zorbit.
    void admins(int from, int to, int zorbitId)
    {
        const std::string z = std::to_string(zorbitId);
        sql(numbers(from, to) + "INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT i, " + z + ", 5 FROM n");
        sql(numbers(from, to) + "INSERT INTO JMAdminJobStatsTable (jobId, zorbitId, appID, servStart, servEnd, opType) "
                                "SELECT i, " + z + ", 1002, i, i, 5 FROM n");
    }

    // A job whose master row cannot be deleted: the delete of a batch that
    // holds it fails for real.
    void keep(int jobId)
    {
        sql("CREATE TRIGGER keep_job BEFORE DELETE ON JMJobStats WHEN old.jobId = " + std::to_string(jobId) +
            " BEGIN SELECT RAISE(ABORT, 'kept'); END");
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, BatchedHistoryDeletion, ::testing::Values(0, 1), modeName);

TEST_P(BatchedHistoryDeletion, BackupHistoryOfManyJobsGoesWithItsCascadedRows)
{
    backups(1, kManyJobs, 2, 1002);
    backups(5001, 5010, 2, 1003);
    backups(1, 5, 3, 1002);  // the same numbers and application in another zorbit
    KMManageDBForJM db;
    EvLogCapture log;
    EXPECT_TRUE(db.deleteBkpHistory(2, 1002, nullptr));
    EXPECT_EQ(0u, log.size()) << allLines(log);
    for (const char* t : {"JMJobStats", "JMBkpStats", "JMBkpAtmptStats"})
        EXPECT_EQ(0, countRows(t, "zorbitId = 2 AND jobId <= " + std::to_string(kManyJobs))) << t;
    EXPECT_EQ(10, countRows("JMBkpStats", "zorbitId = 2"));
    EXPECT_EQ(20, countRows("JMBkpAtmptStats", "zorbitId = 2"));
    EXPECT_EQ(5, countRows("JMJobStats", "zorbitId = 3"));
    EXPECT_EQ(10, countRows("JMBkpAtmptStats", "zorbitId = 3"));
}

TEST_P(BatchedHistoryDeletion, AdminHistoryByTimeTakesRunsOfZorbitsEachInItsOwn)
{
    admins(1, 1200, 2);
    admins(1201, 1500, 3);
    admins(1501, 2600, 2);
    admins(2601, 2700, 2);  // after the window
    master(2601, 3);        // the same number in the other zorbit
    admin(100, 3, 1002, 100, 100, 5, 7);  // job 100 of zorbit 3 with a link
    KMManageDBForJM db;
    EvLogCapture log;
    EXPECT_TRUE(db.deleteAdminHistoryByTime(static_cast<KMOpType>(1), 1, 2600, nullptr));
    EXPECT_EQ(0u, log.size()) << allLines(log);
    EXPECT_EQ(0, countRows("JMAdminJobStatsTable", "servStart <= 2600"));
    EXPECT_EQ(100, countRows("JMAdminJobStatsTable", "1 = 1"));
    EXPECT_EQ(100, countRows("JMJobStats", "zorbitId = 2"));
    EXPECT_EQ("JMJobStats=1", rowsOf(2601, 3));
    EXPECT_EQ(0, countRows("JMJobDataLink", "1 = 1")) << "the link goes with its parent job";
    EXPECT_EQ("JMJobStats=1", rowsOf(100100, 3)) << "the linked job stays";
}

TEST_P(BatchedHistoryDeletion, AFailingBatchLeavesWhatTheSingleJobFormWould)
{
    backups(1, kManyJobs, 2, 1002);
    keep(1500);
    KMManageDBForJM db;
    EvLogCapture log;
    EXPECT_FALSE(db.deleteBkpHistory(2, 1002, nullptr));
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_EQ("Database  ", log.records()[0].tag);
    EXPECT_EQ(1500, log.records()[0].jobId);
    EXPECT_EQ(0u, log.records()[0].text.rfind("Failed to delete rows from table [JMJobStats]. Error [", 0))
        << log.records()[0].text;
    // Jobs before the kept one are gone with their rows; it and every later
    // job are whole.
    EXPECT_EQ(0, countRows("JMBkpAtmptStats", "jobId < 1500"));
    EXPECT_EQ(0, countRows("JMJobStats", "jobId < 1500"));
    EXPECT_EQ(kManyJobs - 1499, countRows("JMJobStats", "jobId >= 1500"));
    EXPECT_EQ(kManyJobs - 1499, countRows("JMBkpStats", "jobId >= 1500"));
    EXPECT_EQ(2 * (kManyJobs - 1499), countRows("JMBkpAtmptStats", "jobId >= 1500"));
}

TEST_P(BatchedHistoryDeletion, ListOfJobsStaysOneTransactionWithSetBasedCascades)
{
    sql(numbers(1, 12001) + "INSERT INTO JMJobStats (jobId, zorbitId) SELECT i, 2 FROM n");
    sql("INSERT INTO JMRestoreStats (jobId, zorbitId) SELECT jobId, zorbitId FROM JMJobStats");
    restore(12002, 2, 200, 11, 10, 33, 100);
    std::vector<long long> ids;
    for (long long j = 1; j <= 12001; ++j)
        ids.push_back(j);
    KMManageDBForJM db;
    keep(11000);  // in the third statement
    {
        EvLogCapture log;
        EXPECT_FALSE(db.deleteMultipleRstJobHistory(ids, nullptr, 2));
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ(0u, log.records()[0].text.rfind("Failed to delete rows from table [JMJobStats]. Error [", 0));
    }
    EXPECT_EQ(12002, countRows("JMRestoreStats", "1 = 1")) << "the failed third statement undoes the first two";
    sql("DROP TRIGGER keep_job");
    EXPECT_TRUE(db.deleteMultipleRstJobHistory(ids, nullptr, 2));
    EXPECT_EQ("JMJobStats=1 JMRestoreStats=1", rowsOf(12002, 2));
    EXPECT_EQ(1, countRows("JMJobStats", "1 = 1"));
    EXPECT_EQ(1, countRows("JMRestoreStats", "1 = 1"));
}

// The batch path's one retry of the start against a writer held by another
// thread: released when the deadlock line reaches the log, or held
// throughout. Where it is released, the first 1025 comes through the fault
// seam and the writer timeout is long, so the retry waits for the holder
// however slowly it gets to the line.
class BatchedDeletionRetry : public BatchedHistoryDeletion {
protected:
    void SetUp() override
    {
        BatchedHistoryDeletion::SetUp();
        m_log = m_folder + "/jm.log";
        ASSERT_TRUE(EvDebug::setLogFile(m_log));
        kmdb::setWriterTimeoutMs(300);
    }
    void TearDown() override
    {
        EvDebug::setLogFile("");
        BatchedHistoryDeletion::TearDown();
    }
    struct Case {
        const char* name;
        std::function<bool(KMManageDBForJM&)> call;
        const char* remaining;  // the rows the call deletes
    };
    std::vector<Case> cases()
    {
        return {
            {"backups of an application", [](KMManageDBForJM& d) { return d.deleteBkpHistory(2, 1002, nullptr); },
             "JMBkpAtmptStats"},
            {"administrative jobs of a window",
             [](KMManageDBForJM& d) { return d.deleteAdminHistoryByTime(static_cast<KMOpType>(1), 1, 1000, nullptr); },
             "JMAdminJobStatsTable"},
        };
    }
    void fill()
    {
        sql("DELETE FROM JMJobStats");
        backups(11, 20, 2, 1002);
        admins(31, 40, 2);
    }
    std::string m_log;
};
INSTANTIATE_TEST_SUITE_P(Modes, BatchedDeletionRetry, ::testing::Values(0, 1), modeName);

TEST_P(BatchedDeletionRetry, SucceedsWhenTheWriterIsFreedDuringTheRetry)
{
    kmdb::setWriterTimeoutMs(60000);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        fill();
        std::ofstream(m_log, std::ios::trunc).close();
        KMManageDBForJM db;
        EvLogCapture log(true);
        {
            BusyWriter busy(m_log, kDeadlockLine);
            ASSERT_EQ(0, busy.startCode());
            kmdb::injectFault(kmdb::FaultKind::TransactionStart, "", DB_DEADLOCK);
            EXPECT_TRUE(c.call(db));
            EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::TransactionStart, ""));
        }
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ(kDeadlockLine, log.records()[0].text);
        EXPECT_EQ(std::string(c.name).find("admin") != std::string::npos ? 31 : 11, log.records()[0].jobId);
        EXPECT_EQ(0, countRows(c.remaining, "1 = 1"));
    }
}

TEST_P(BatchedDeletionRetry, FailsAfterOneRetryWhenTheWriterStaysBusy)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        fill();
        const int before = countRows(c.remaining, "1 = 1");
        ASSERT_GT(before, 0);
        KMManageDBForJM db;
        EvLogCapture log;
        {
            BusyWriter busy(m_log, "");
            ASSERT_EQ(0, busy.startCode());
            EXPECT_FALSE(c.call(db));
        }
        ASSERT_EQ(2u, log.size()) << allLines(log);
        EXPECT_EQ(kDeadlockLine, log.records()[0].text);
        EXPECT_EQ(0u, log.records()[1].text.rfind("Failed to start a database transaction. Error [", 0))
            << log.records()[1].text;
        EXPECT_EQ(log.records()[0].jobId, log.records()[1].jobId);
        EXPECT_EQ(before, countRows(c.remaining, "1 = 1"));
    }
}
