// Clean-up of a job's migration bookkeeping rows across the three tables.
#include "support/HistoryFixture.h"

#include "Db/Cursor/JMGetRowCount.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/log/EvLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The order here has to match the order in which cleanUpZMBookKeepingTables deletes.
// TheFirstFailureStopsTheCleanUp indexes this array and expects the tables before the failing one
// to be emptied, and the failing one and those after it to keep their rows.
const char* const kTables[] = {"ZMCaptureEntities", "HLX_SubclientTrackingInfo", "ZMMergeDumpFiles"};

class MigrationCleanupTest : public DbModeTest {
protected:
    // An empty string from runSql means the statement succeeded; any other text is the error, and
    // it is printed with the failed assertion.
    void sql(const std::string& text) { ASSERT_EQ("", runSql(text)); }
    // Two rows of the job in each table.
    void rowsOf(int jobId)
    {
        const std::string j = std::to_string(jobId);
        for (int i = 0; i < 2; ++i) {
            sql("INSERT INTO ZMCaptureEntities (type, value, priority, status, jobid, reservedint, reservedchar, defaultsc) "
                "VALUES (1, 'client" + std::to_string(i) + "', 0, 0, " + j + ", 0, '', NULL)");
            sql("INSERT INTO HLX_SubclientTrackingInfo (jobId, zorbitId, subclientId, trackingId, trackingTime) VALUES (" +
                j + ", 2, " + std::to_string(1000 + i) + ", 5, 6)");
            sql("INSERT INTO ZMMergeDumpFiles (dumpfilename, priority, status, jobid, type, directory, reservedint, "
                "reservedchar) VALUES ('dump" + std::to_string(i) + "', 0, 0, " + j + ", 0, '/d', 0, '')");
        }
    }
    // Returns the job's row count, or the negated result code when the query fails. Negating keeps
    // a failure from looking like a real count of 0 or 2.
    static int count(const char* table, int jobId)
    {
        JMGetRowCount c(nullptr);
        // The one lower-case "jobid" filter serves all three tables because SQL identifiers are
        // case-insensitive.
        const std::string where = "jobid = " + std::to_string(jobId);
        c.setValues(table, where.c_str());
        const int rc = getOneRow(&c, false, -1, 0);
        return rc == 0 ? c.getDataPtr()->rowCount : -rc;
    }
    KMManageDBForJM db;
};

TEST_P(MigrationCleanupTest, DeletesTheJobsRowsOnlyWhateverTheOperationType)
{
    // The same outcome is expected for each of these operation values, given as plain ints cast to
    // KMOpType.
    for (int opType : {0, 4, 87}) {
        rowsOf(70);
        // Job 71 is the control: its rows must survive the clean-up of job 70.
        rowsOf(71);
        EXPECT_TRUE(db.cleanUpZMBookKeepingTables(70, static_cast<KMOpType>(opType), nullptr)) << opType;
        for (const char* t : kTables) {
            EXPECT_EQ(0, count(t, 70)) << t << " op " << opType;
            EXPECT_EQ(2, count(t, 71)) << t << ": another job's rows stay";
        }
        // Emptying the tables resets each iteration. Without it, job 71 would have 4 rows on the
        // second pass and the count of 2 would fail.
        sql("DELETE FROM ZMCaptureEntities; DELETE FROM HLX_SubclientTrackingInfo; DELETE FROM ZMMergeDumpFiles");
    }
}

TEST_P(MigrationCleanupTest, AJobWithoutRowsIsCleanedUp)
{
    EvLogCapture capture;
    // Finding no rows to delete still counts as success and writes no log line.
    EXPECT_TRUE(db.cleanUpZMBookKeepingTables(72, static_cast<KMOpType>(4), nullptr));
    EXPECT_TRUE(capture.empty()) << allLines(capture);
}

TEST_P(MigrationCleanupTest, TheLow32BitsOfTheJobIdSelectTheRows)
{
    rowsOf(73);
    // (1LL << 32) + 73 = 4294967369. The rows of job 73 still go, so only the low 32 bits take
    // part in the match.
    EXPECT_TRUE(db.cleanUpZMBookKeepingTables((1LL << 32) + 73, static_cast<KMOpType>(4), nullptr));
    for (const char* t : kTables)
        EXPECT_EQ(0, count(t, 73)) << t;
}

TEST_P(MigrationCleanupTest, TheFirstFailureStopsTheCleanUp)
{
    for (int failing = 0; failing < 3; ++failing) {
        rowsOf(74);
        // RAISE(ABORT) makes every DELETE on the chosen table fail. The loop moves the failure
        // across all three tables in turn.
        sql(std::string("CREATE TRIGGER refuse BEFORE DELETE ON ") + kTables[failing] +
            " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        EvLogCapture capture;
        EXPECT_FALSE(db.cleanUpZMBookKeepingTables(74, static_cast<KMOpType>(4), nullptr)) << kTables[failing];
        // With no transaction passed, the earlier deletes stay done. For example, when failing =
        // 1, ZMCaptureEntities has 0 rows while the other two tables keep 2.
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ(t < failing ? 0 : 2, count(kTables[t], 74))
                << kTables[t] << " when " << kTables[failing] << " fails";
        ASSERT_EQ(1u, capture.size()) << allLines(capture);
        const EvLogRecord& line = capture.records()[0];
        const std::string start =
            std::string(" Error. Failed to cleanup ZM book keeping tables[") + kTables[failing] + "]. Error [";
        // rfind(start, 0) returns 0 only when the text begins with start.
        EXPECT_EQ(0u, line.text.rfind(start, 0)) << line.text;
        EXPECT_EQ("cleanUpZMBookKeepingTables", line.tag);
        EXPECT_EQ(EvDebug::kErrorLevel, line.level);
        EXPECT_EQ(0, line.jobId) << "the error lines carry no job";
        // Dropping the trigger and emptying the tables lets the next iteration fail on a different
        // table from a clean state.
        sql("DROP TRIGGER refuse");
        sql("DELETE FROM ZMCaptureEntities; DELETE FROM HLX_SubclientTrackingInfo; DELETE FROM ZMMergeDumpFiles");
    }
}

TEST_P(MigrationCleanupTest, UnderATransactionTheCallerDecides)
{
    rowsOf(75);
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // With the caller's transaction passed in, the deletes join it. Rolling it back therefore
    // restores all six rows.
    ASSERT_TRUE(db.cleanUpZMBookKeepingTables(75, static_cast<KMOpType>(4), &tran));
    ASSERT_EQ(0, tran.rollbackTran());
    for (const char* t : kTables)
        EXPECT_EQ(2, count(t, 75)) << t;
}

INSTANTIATE_TEST_SUITE_P(Modes, MigrationCleanupTest, ::testing::Values(1, 0), modeName);

}  // namespace
