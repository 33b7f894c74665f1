// Set-based cascades against SQLite's own: the same rows go, in every table
// that hangs on a job row (two levels deep for backup attempts, both ends of
// a job link), and foreign keys are back on afterwards whatever happened.
#include "support/HistoryRows.h"

#include "platform/db/CascadeDelete.h"

#include <map>
#include <string>

namespace {

const char* const kCascadeTables[] = {"JMJobStats",           "JMBkpStats",           "JMBkpAtmptStats",
                               "JMRestoreStats",       "JMAdminJobStatsTable", "JMDataCopiedStatsTable",
                               "JMReferenceCopyJobStats", "JMJobDataLink",     "JMJobInfo"};

// Counts every row of each table ("1 = 1" matches all of them). Comparing whole maps shows a
// difference in any single table.
std::map<std::string, int> totals()
{
    std::map<std::string, int> out;
    for (const char* t : kCascadeTables)
        out[t] = countRows(t, "1 = 1");
    return out;
}

// Deletes the master rows by a table object; its result code.
int deleteMasters(const char* where, DBtran* tran)
{
    // setWhere is given "%s" so the where text is never read as a format string. rowDelete returns
    // 0 when rows were deleted and DB_NO_DATA when none matched.
    JMJobStats table(tran);
    table.setWhere("%s", where);
    return table.rowDelete();
}

}  // namespace

class SetBasedCascadesTest : public HistoryRowsTest {
protected:
    // The rows cover several cases: job 1 in zorbits 2 and 3 checks zorbit scoping, 50 links to 2
    // as its parent, and only jobs 2 and 3 get JMJobInfo rows.
    void fill()
    {
        backup(1, 2);
        backup(2, 2);
        backup(3, 2);
        backup(1, 3);  // the same number in another zorbit
        restore(10, 2, 200, 11, 10, 33, 100);
        restore(11, 2, 200, 11, 10, 33, 100);
        admin(20, 2, 1002, 100, 200, 5, 7);  // links 20 -> 100020
        master(50, 2);
        sql("INSERT INTO JMJobDataLink (zorbitId, parentJobId, childJobId) VALUES (2, 50, 2)");  // 2 is a child
        sql("INSERT INTO JMJobInfo (jobId, zorbitId) VALUES (2, 2), (3, 2)");
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, SetBasedCascadesTest, ::testing::Values(0, 1), modeName);

TEST_P(SetBasedCascadesTest, DeletesExactlyWhatTheForeignKeysWould)
{
    fill();
    const char* where = "zorbitId = 2 AND jobId IN (2, 10, 20)";
    const std::map<std::string, int> before = totals();
    std::map<std::string, int> byForeignKeys;
    {
        // The reference run uses SQLite's own foreign-key cascades inside a transaction. Its
        // result is recorded, then rolled back.
        DBtran tran(false);
        ASSERT_EQ(0, tran.startTran());
        ASSERT_EQ(0, deleteMasters(where, &tran));
        byForeignKeys = totals();
        ASSERT_EQ(0, tran.rollbackTran());
    }
    // Confirms the rollback restored every table, so the set-based run starts from the same rows.
    ASSERT_EQ(before, totals());
    {
        kmdb::SetBasedCascades cascades;
        // active() is true here because no transaction is open when the object is made. The test
        // at the end shows it is false inside an open one.
        ASSERT_TRUE(cascades.active());
        DBtran tran(false);
        ASSERT_EQ(0, tran.startTran());
        ASSERT_EQ(0, deleteMasters(where, &tran));
        ASSERT_EQ(0, tran.commitTran(false));
    }
    // Both ways of deleting must leave the same per-table counts.
    EXPECT_EQ(byForeignKeys, totals());
    EXPECT_EQ("", rowsOf(2, 2));
    EXPECT_EQ("", rowsOf(10, 2));
    EXPECT_EQ("", rowsOf(20, 2));
    EXPECT_EQ(0, countRows("JMJobInfo", job(2, 2)));
    EXPECT_EQ(0, countRows("JMJobDataLink", "childJobId = 2")) << "a link naming the job as its child goes too";
    EXPECT_EQ("JMJobStats=1", rowsOf(100020, 2)) << "the linked job itself stays";
    EXPECT_EQ("JMJobStats=1 JMBkpStats=1 JMBkpAtmptStats=2 JMDataCopiedStatsTable=1 JMReferenceCopyJobStats=1",
              rowsOf(1, 2));
    // Zorbit 3's job 1 keeps the same rows as zorbit 2's untouched job 1.
    EXPECT_EQ(rowsOf(1, 2), rowsOf(1, 3));
    EXPECT_EQ(1, countRows("JMJobInfo", job(3, 2)));
    EXPECT_EQ("JMJobStats=1 JMRestoreStats=1", rowsOf(11, 2));
}

TEST_P(SetBasedCascadesTest, WorksOutsideATransactionAndAnswersNoRowWhenNothingMatches)
{
    fill();
    const std::map<std::string, int> before = totals();
    {
        kmdb::SetBasedCascades cascades;
        ASSERT_TRUE(cascades.active());
        // No matching row means DB_NO_DATA and no change in any table.
        EXPECT_EQ(DB_NO_DATA, deleteMasters("zorbitId = 2 AND jobId IN (7, 8)", nullptr));
        EXPECT_EQ(before, totals());
        EXPECT_EQ(0, deleteMasters("zorbitId = 2 AND jobId = 3", nullptr));
    }
    EXPECT_EQ("", rowsOf(3, 2));
    EXPECT_EQ(0, countRows("JMJobInfo", job(3, 2)));
}

TEST_P(SetBasedCascadesTest, RollbackUndoesTheCascadedRowsToo)
{
    fill();
    const std::map<std::string, int> before = totals();
    {
        kmdb::SetBasedCascades cascades;
        DBtran tran(false);
        ASSERT_EQ(0, tran.startTran());
        // This removes every master row of zorbit 2. The attempt rows, two levels down, are
        // already gone inside the transaction, and rollback must bring them back too.
        ASSERT_EQ(0, deleteMasters("zorbitId = 2", &tran));
        EXPECT_EQ(0, countRows("JMBkpAtmptStats", "zorbitId = 2"));
        ASSERT_EQ(0, tran.rollbackTran());
    }
    EXPECT_EQ(before, totals());
}

TEST_P(SetBasedCascadesTest, ForeignKeysAreBackOnAfterwards)
{
    fill();
    {
        kmdb::SetBasedCascades cascades;
        ASSERT_EQ(0, deleteMasters("zorbitId = 2 AND jobId = 1", nullptr));
    }
    // A plain statement that is no table object's delete: SQLite's own
    // cascades take the children only when foreign keys are on.
    sql("DELETE FROM JMJobStats WHERE zorbitId = 2 AND jobId = 2");
    // The plain DELETE cascaded to the children, which shows foreign keys were switched back on
    // once the cascades object ended.
    EXPECT_EQ("", rowsOf(2, 2));

    // Ended while its transaction is still open: back on when that ends.
    {
        DBtran tran(false);
        {
            kmdb::SetBasedCascades cascades;
            ASSERT_TRUE(cascades.active());
            ASSERT_EQ(0, tran.startTran());
        }
        // The cascades object ended before this delete, but the delete still takes the child rows
        // of job 3.
        ASSERT_EQ(0, deleteMasters("zorbitId = 2 AND jobId = 3", &tran));
        ASSERT_EQ(0, tran.commitTran(false));
    }
    EXPECT_EQ("", rowsOf(3, 2));
    // Runs after the commit. It cascades only if foreign keys were restored when the transaction
    // ended.
    sql("DELETE FROM JMJobStats WHERE zorbitId = 3 AND jobId = 1");
    EXPECT_EQ("", rowsOf(1, 3));
}

TEST_P(SetBasedCascadesTest, InsideAnOpenTransactionDeletesCascadeAsAlways)
{
    fill();
    DBtran outer(false);
    ASSERT_EQ(0, outer.startTran());
    {
        kmdb::SetBasedCascades cascades;
        // Inside an already open transaction the object is inactive. The delete then relies on
        // SQLite's foreign-key cascades.
        EXPECT_FALSE(cascades.active());
        ASSERT_EQ(0, deleteMasters("zorbitId = 2 AND jobId = 1", &outer));
    }
    EXPECT_EQ("", rowsOf(1, 2));
    ASSERT_EQ(0, outer.commitTran(false));
    sql("DELETE FROM JMJobStats WHERE zorbitId = 2 AND jobId = 2");
    EXPECT_EQ("", rowsOf(2, 2));
}
