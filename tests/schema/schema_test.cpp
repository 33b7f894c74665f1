// The installed schema: ownership between job rows, the objects no family
// declares and the operations' SQL that reads them.
#include "support/DbFixture.h"
#include "Db/Cursor/JMDeleteJMJobStats.h"
#include "Db/Cursor/JMGetRowCount.h"
#include "Db/Tbl/JMRestoreStats.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "Db/Tbl/JMMisc.h"
#include "Db/Tbl/JMPhase.h"

namespace {

// EXPECT instead of ASSERT, because a helper that returns a value can't use ASSERT; on a failed
// read the count returned is whatever the cursor holds.
int count(const char* table, const std::string& condition)
{
    JMGetRowCount c(nullptr);
    c.setIsolationType(4);
    c.setValues(table, condition.c_str());
    const int rc = getOneRow(&c, false, -1, 0);
    EXPECT_EQ(0, rc) << DBtable::getErrorStr(rc);
    return c.getDataPtr()->rowCount;
}

// Works for any table class whose row has jobId and zorbitId; only those two are set, so the other
// columns take the row's initial values.
template <class T> int insertJobRow(int jobId, int zorbitId = 2)
{
    T t(nullptr);
    t.getDataPtr()->jobId = jobId;
    t.getDataPtr()->zorbitId = zorbitId;
    return t.rowInsert(true);
}

} // namespace

// Each test runs for modes 1 and 0, the same two modes as the view tests.
class Schema : public DbModeTest {};
INSTANTIATE_TEST_SUITE_P(Modes, Schema, ::testing::Values(1, 0), modeName);

TEST_P(Schema, InstallsAgainWithoutHarm)
{
    ASSERT_EQ(0, insertJobRow<JMJobStats>(1));
    std::string error;
    EXPECT_EQ(0, kmdb::installSchema(&error)) << error;
    // Reinstalling the schema leaves existing rows as they were.
    EXPECT_EQ(1, count("JMJobStats", "1 = 1"));
}

// A database that has the schema already is not written again: installing
// goes through while another thread holds the writer. One that lost a table
// or a procedure gets it back.
TEST_P(Schema, InstallingWritesOnlyWhatIsMissing)
{
    // installSchema's result while another thread holds a write transaction.
    auto installBesideAWriter = [](int job) {
        // Handshake: holding tells the main thread the writer's transaction is open with its row
        // inserted; done releases the writer to commit.
        std::atomic<bool> holding{false}, done{false};
        std::thread writer([&] {
            DBtran tran;
            EXPECT_EQ(0, tran.startTran());
            EXPECT_EQ(0, insertJobRow<JMJobStats>(job, 2));
            holding = true;
            while (!done)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_EQ(0, tran.commitTran(false));
        });
        while (!holding)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The short timeout makes an install that needs to write give up quickly behind the open
        // transaction. The long value is restored before the writer is released, so later calls
        // are not affected.
        kmdb::setWriterTimeoutMs(200);
        std::string error;
        const int rc = kmdb::installSchema(&error);
        kmdb::setWriterTimeoutMs(30000);
        done = true;
        writer.join();
        return rc;
    };
    // With the schema complete, installing makes no write, so the open transaction does not block
    // it.
    EXPECT_EQ(0, installBesideAWriter(7)) << "nothing to write";
    exec("DELETE FROM KMDBProcedure WHERE name = 'JMUpdateCCR'");
    // A missing procedure needs a write, which waits behind the writer past 200 ms and returns
    // DB_DEADLOCK.
    EXPECT_EQ(DB_DEADLOCK, installBesideAWriter(8)) << "a procedure to put back: a write, behind the writer";

    std::string error;
    ASSERT_EQ(0, kmdb::installSchema(&error)) << error;
    EXPECT_EQ(1, count("KMDBProcedure", "name = 'JMUpdateCCR'"));
    exec("DROP TABLE JMPhase");
    ASSERT_EQ(0, kmdb::installSchema(&error)) << error;
    EXPECT_EQ(1, count("sqlite_master", "type = 'table' AND name = 'JMPhase'"));
    // Both writers' rows are present: each writer commits after the install returns, whether the
    // install succeeded or failed.
    EXPECT_EQ(2, count("JMJobStats", "jobId IN (7, 8)"));
}

TEST_P(Schema, JobRowsGoWithTheirMasterRow)
{
    for (int job : {1, 2}) {
        ASSERT_EQ(0, insertJobRow<JMJobStats>(job));
        ASSERT_EQ(0, insertJobRow<JMJobInfo>(job));
        ASSERT_EQ(0, insertJobRow<JMBkpJobInfo>(job));
        ASSERT_EQ(0, insertJobRow<JMBkpStats>(job));
        JMMisc misc(nullptr);
        misc.getDataPtr()->jobId = job;
        misc.getDataPtr()->zorbitId = 2;
        // JMMisc needs more than the job key, so it is filled by hand instead of through
        // insertJobRow.
        misc.getDataPtr()->itemType = 35;
        ASSERT_EQ(0, misc.rowInsert(true));
        // The serial id is read back into the row object after the insert; with jobs inserted in
        // order into an empty table, it comes out as 1 and then 2.
        EXPECT_EQ(job, misc.getDataPtr()->id) << "serial filled after the insert";
    }
    // Job 3 has no JMJobStats row, so its live row is refused.
    EXPECT_NE(0, insertJobRow<JMJobInfo>(3)) << "no live row without its master row";

    JMJobStats master(nullptr);
    master.setWhere("jobId = %d AND zorbitId = %d", 1, 2);
    // Deleting job 1's master row takes its rows in all four child tables with it, while job 2's
    // rows stay.
    ASSERT_EQ(0, master.rowDelete());
    for (const char* table : {"JMJobInfo", "JMBkpJobInfo", "JMBkpStats", "JMMisc"}) {
        EXPECT_EQ(0, count(table, "jobId = 1")) << table;
        EXPECT_EQ(1, count(table, "jobId = 2")) << table;
    }
}

TEST_P(Schema, PhaseLookupThroughTheOperationTable)
{
    exec("INSERT INTO JMOpTable (id, appTypeType, operation) VALUES (7, 33, 4)");
    std::string error;
    // A second row with the same agent type and operation is refused, so the subselect below can
    // match at most one id.
    EXPECT_NE(0, kmdb::executeNative("INSERT INTO JMOpTable (id, appTypeType, operation) VALUES (8, 33, 4)", &error))
        << "one row per agent type and operation";
    JMPhase phase(nullptr);
    phase.getDataPtr()->opTableId = 7;
    phase.getDataPtr()->phase = 3;
    phase.getDataPtr()->phaseType = 0x80 | 0x100000;
    ASSERT_EQ(0, phase.rowInsert(true));

    JMPhase read(nullptr);
    // The subselect turns agent type 33 and operation 4 into operation row 7, the opTableId the
    // phase was stored under.
    read.setWhere("opTableId = (SELECT id FROM JMOpTable WHERE appTypeType = %d AND operation = %d) AND phase = %d",
                  33, 4, 3);
    read.setIsolationType(4);
    ASSERT_EQ(0, getOneRow(&read, false, -1, 0));
    EXPECT_EQ(0x80 | 0x100000, read.getDataPtr()->phaseType);
}

TEST_P(Schema, InventedObjectsAnswerTheirQueries)
{
    exec("INSERT INTO APP_OvuType (type, isCWEjobValid) VALUES (33, 1), (34, 0)");
    // SQLite names compare without case, so APP_OvuType and App_ovuType are one table.
    EXPECT_EQ(2, count("App_ovuType", "1 = 1")) << "one table under both spellings";
    exec("INSERT INTO APP_AppGroupAppType (appGroupId, appTypeId) VALUES (35, 33), (35, 34), (36, 99)");
    // Group 35 maps to types 33 and 34, and both are in App_ovuType, so 2. Group 40 has no mapping
    // rows, so 0.
    EXPECT_EQ(2, count("App_ovuType", "type IN (SELECT DISTINCT appTypeId FROM GetAppTypesForAppGroup(35,0))"));
    EXPECT_EQ(0, count("App_ovuType", "type IN (SELECT DISTINCT appTypeId FROM GetAppTypesForAppGroup(40,0))"));
    // Called without arguments, the function gives all three mapping rows, across groups 35 and
    // 36.
    EXPECT_EQ(3, count("GetAppTypesForAppGroup", "1 = 1")) << "without arguments: every group";

    // A completed backup counts by the agent type's CWE rule; the unqualified
    // names resolve to the right tables.
    ASSERT_EQ(0, insertJobRow<JMJobStats>(5));
    JMBkpStats b(nullptr);
    b.getDataPtr()->jobId = 5;
    b.getDataPtr()->zorbitId = 2;
    b.getDataPtr()->appId = 12;
    b.getDataPtr()->appType = 33;
    b.getDataPtr()->status = 3;
    b.getDataPtr()->bkpLevel = 1;
    ASSERT_EQ(0, b.rowInsert(true));
    // Status 3 counts only when the job's agent type is marked isCWEjobValid = 1; status 1 counts
    // either way.
    const std::string cwe =
        "appId = 12 AND zorbitId = 2 AND \t\t\t\t\t\t ( \t\t\t\t\t\t   ( exists(select 1 from App_ovuType where type = "
        "appType And isCWEjobValid=1) And status IN (1, 3)) OR \t\t\t\t\t\t   ( exists(select 1 from App_ovuType where "
        "type = appType And isCWEjobValid=0) And status IN (1)) \t\t\t\t\t\t )";
    EXPECT_EQ(1, count("JMBkpStats", cwe));
    exec("UPDATE App_ovuType SET isCWEjobValid = 0 WHERE type = 33");
    // After type 33 loses the mark, the job's status 3 no longer counts.
    EXPECT_EQ(0, count("JMBkpStats", cwe)) << "status 3 counts only for CWE agent types";

    exec("INSERT INTO APP_OVUName (id, clientId, appTypeId) VALUES (1, 12, 33)");
    exec("INSERT INTO JMReferenceCopy (refAppId, refJobId, zorbitId, tempRefTime, flag) VALUES (12, 5, 2, 10, 1)");
    EXPECT_EQ(1, count("JMReferenceCopy", "refAppId=12 and refJobId =5 and zorbitId =2 and tempRefTime > 0 and "
                                          "flag IN (1,2,4)"));
    EXPECT_EQ(1, count("APP_OVUName", "clientId = 12 and appTypeId = 33"));
}

TEST_P(Schema, RestoreHistoryDeletionRunsThroughItsJoin)
{
    // Jobs 1 and 3 are deleted by the list below; only job 1 has a restore row. Job 2 has a
    // restore row but is not in the list.
    for (int job : {1, 2, 3})
        ASSERT_EQ(0, insertJobRow<JMJobStats>(job));
    for (int job : {1, 2})
        ASSERT_EQ(0, insertJobRow<JMRestoreStats>(job));
    JMDeleteJMJobStats del(nullptr);
    del.setValues("JMJobStats.jobId IN (1, 3) AND JMJobStats.zorbitId = 2");
    ASSERT_EQ(0, getOneRow(&del, false, -1, 0)) << DBtable::getErrorStr(DB_STATEMENT);
    EXPECT_EQ(0, del.getDataPtr()->errorCode);
    // The delete runs through a join with the restore rows, so only job 1, which is both listed
    // and a restore job, is removed.
    EXPECT_EQ(0, count("JMJobStats", "jobId = 1")) << "a restore job in the list goes";
    EXPECT_EQ(1, count("JMJobStats", "jobId = 3")) << "a job without restore history stays";
    EXPECT_EQ(0, count("JMRestoreStats", "jobId = 1")) << "its history row goes with it";
    EXPECT_EQ(1, count("JMRestoreStats", "jobId = 2"));
}
