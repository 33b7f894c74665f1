// Deleting the history of completed jobs: exactly the selected jobs go, with
// every row that hangs on their master rows; other jobs stay.
#include "support/HistoryRows.h"

#include <functional>
#include <vector>

namespace {

// The row tally that rowsOf gives for a job made by backup() and left untouched: the master row,
// one backup row, two attempt rows, one data-copied row and one reference-copy row. An empty
// string stands for a job with no row left in any of these tables.
const char* const kFullBackup = "JMJobStats=1 JMBkpStats=1 JMBkpAtmptStats=2 JMDataCopiedStatsTable=1 "
                                "JMReferenceCopyJobStats=1";

}  // namespace

// Adds nothing to HistoryRowsTest; each test runs once per mode value 0 and 1.
class HistoryDeletion : public HistoryRowsTest {};
INSTANTIATE_TEST_SUITE_P(Modes, HistoryDeletion, ::testing::Values(0, 1), modeName);

// Each job id exists in both zorbit 2 and zorbit 3, so every case checks that only the job of the
// named zorbit goes. Passing zorbit 0 acts on the zorbit 2 copy, which is why those cases expect
// zorbitOfJob 2.
TEST_P(HistoryDeletion, SingleJobFormsDeleteTheJobWithItsCascadedRows)
{
    struct Case {
        const char* name;
        std::function<bool(KMManageDBForJM&, long long, DBtran*)> call;
        int zorbitOfJob;
    };
    const Case cases[] = {
        {"backup, zorbit 0 is local", [](KMManageDBForJM& d, long long j, DBtran* t) { return d.deleteBkpJobHistory(j, t, 0); }, 2},
        {"backup, zorbit 3", [](KMManageDBForJM& d, long long j, DBtran* t) { return d.deleteBkpJobHistory(j, t, 3); }, 3},
        {"restore, zorbit 0 is local", [](KMManageDBForJM& d, long long j, DBtran* t) { return d.deleteRstJobHistory(j, t, 0); }, 2},
        {"restore, zorbit 3", [](KMManageDBForJM& d, long long j, DBtran* t) { return d.deleteRstJobHistory(j, t, 3); }, 3},
        {"admin, always local", [](KMManageDBForJM& d, long long j, DBtran* t) { return d.deleteAdminJobHistory(j, t); }, 2},
    };
    // Incremented before use, so the cases get job ids 11 to 15 and never see rows left by an
    // earlier case.
    int jobId = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++jobId;
        backup(jobId, 2);
        backup(jobId, 3);
        KMManageDBForJM db;
        // In the caller's transaction: nothing is committed by the deleter.
        {
            DBtran tran(false);
            // The deleter returns true inside this open transaction; the rollback below must then
            // bring back every row, which shows the deleter committed nothing on its own.
            ASSERT_EQ(0, tran.startTran());
            EXPECT_TRUE(c.call(db, jobId, &tran));
            ASSERT_EQ(0, tran.rollbackTran());
        }
        EXPECT_EQ(kFullBackup, rowsOf(jobId, c.zorbitOfJob)) << "rolled back with the caller's transaction";
        // With no transaction passed, the deleter works and commits by itself, so the rows are
        // gone when it returns.
        EXPECT_TRUE(c.call(db, jobId, nullptr));
        EXPECT_EQ("", rowsOf(jobId, c.zorbitOfJob));
        // 5 - zorbitOfJob gives the other zorbit (2 becomes 3, 3 becomes 2), whose copy of the
        // same job id must stay whole.
        EXPECT_EQ(kFullBackup, rowsOf(jobId, 5 - c.zorbitOfJob)) << "the other zorbit's job";
        // A job that is not there: nothing to do is success.
        EXPECT_TRUE(c.call(db, jobId, nullptr));
    }
}

// The third argument of backup() is the application, so jobs are selected by zorbit and
// application together.
TEST_P(HistoryDeletion, BackupHistoryOfOneApplication)
{
    backup(1, 2, 1002);
    backup(2, 2, 1002);
    backup(3, 2, 1001);
    backup(4, 3, 1002);
    KMManageDBForJM db;
    EXPECT_TRUE(db.deleteBkpHistory(2, 1002, nullptr));
    EXPECT_EQ("", rowsOf(1, 2));
    EXPECT_EQ("", rowsOf(2, 2));
    EXPECT_EQ(kFullBackup, rowsOf(3, 2)) << "another application";
    EXPECT_EQ(kFullBackup, rowsOf(4, 3)) << "another zorbit";
    // The zorbit id is used as passed: 0 matches no row.
    EXPECT_TRUE(db.deleteBkpHistory(0, 1001, nullptr));
    // Unlike the single-job deleters above, passing 0 here does not stand for zorbit 2: job 3 of
    // application 1001 keeps all its rows.
    EXPECT_EQ(kFullBackup, rowsOf(3, 2));
    // An application with no jobs still counts as success.
    EXPECT_TRUE(db.deleteBkpHistory(2, 9999, nullptr)) << "no rows";
}

// Worked example for "type and client, source or destination": client 10 with type 33 matches job
// 1 (destination 10), job 4 (source 10) and job 6 (destination 10). Job 5 would never go, because
// it lives in zorbit 3.
TEST_P(HistoryDeletion, RestoreHistoryFollowsTheFirstFilterThatApplies)
{
    struct Case {
        const char* name;
        unsigned long bkpSet, client, appType, instance;
        std::vector<int> deleted;  // of jobs 1..6 below
    };
    // job: set, src, dest, type, instance
    // 1: 200, 11, 10, 33, 100   2: 201, 11, 11, 33, 100   3: 200, 12, 12, 34, 100
    // 4: 202, 10, 12, 33, 101   5: 200, 11, 11, 33, 100 (zorbit 3)   6: 201, 12, 10, 33, 100
    const Case cases[] = {
        {"backup set wins over the rest", 200, 11, 34, 101, {1, 3}},
        {"type, client and instance", 0, 12, 33, 101, {4}},
        {"type and client, source or destination", 0, 10, 33, 0, {1, 4, 6}},
        {"client alone, type and instance ignored", 0, 12, 0, 777, {3, 4, 6}},
        {"instance without type is ignored", 0, 11, 0, 101, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears all rows so that each case starts from the same six restores and six stub
        // recalls; the stub recall table is cleared on its own.
        sql("DELETE FROM JMJobStats");
        sql("DELETE FROM JMStubRecallJobs");
        restore(1, 2, 200, 11, 10, 33, 100);
        restore(2, 2, 201, 11, 11, 33, 100);
        restore(3, 2, 200, 12, 12, 34, 100);
        restore(4, 2, 202, 10, 12, 33, 101);
        restore(5, 3, 200, 11, 11, 33, 100);
        restore(6, 2, 201, 12, 10, 33, 100);
        // The stub recalls mirror jobs 1..6 by RecallId.
        sql("INSERT INTO JMStubRecallJobs (RecallId, zorbitId, bkpSetID, srcClientId, destClientId, appType, instanceID) "
            "VALUES (1, 2, 200, 11, 10, 33, 100), (2, 2, 201, 11, 11, 33, 100), (3, 2, 200, 12, 12, 34, 100), "
            "(4, 2, 202, 10, 12, 33, 101), (5, 3, 200, 11, 11, 33, 100), (6, 2, 201, 12, 10, 33, 100)");
        KMManageDBForJM db;
        // The arguments are zorbit 2, backup set, client, application type, no transaction and
        // instance. The same filter must decide both the restore history and the stub recalls.
        EXPECT_TRUE(db.deleteRstHistory(2, c.bkpSet, c.client, c.appType, nullptr, c.instance));
        for (int j = 1; j <= 6; ++j) {
            const bool gone = std::find(c.deleted.begin(), c.deleted.end(), j) != c.deleted.end();
            // Job 5 is the only one in zorbit 3, so a deleter called for zorbit 2 leaves it in
            // every case.
            const int zorbit = j == 5 ? 3 : 2;
            EXPECT_EQ(gone ? "" : "JMJobStats=1 JMRestoreStats=1", rowsOf(j, zorbit)) << "job " << j;
            EXPECT_EQ(gone ? 0 : 1, countRows("JMStubRecallJobs", "RecallId = " + std::to_string(j))) << "recall " << j;
        }
    }
}

// With neither a backup set nor a client given, both calls refuse even though type and instance
// are set. Each logs one line and deletes nothing.
TEST_P(HistoryDeletion, RestoreAndStubRecallDeletionRefuseAFilterWithoutSetOrClient)
{
    restore(1, 2, 200, 11, 10, 33, 100);
    sql("INSERT INTO JMStubRecallJobs (RecallId, zorbitId, bkpSetID) VALUES (1, 2, 200)");
    KMManageDBForJM db;
    EvLogCapture log;
    EXPECT_FALSE(db.deleteRstHistory(2, 0, 0, 33, nullptr, 100));
    EXPECT_FALSE(db.deleteStubRecallJobHistory(2, 0, 0, 33, nullptr, 100));
    EXPECT_EQ((std::vector<std::string>{"Function::deleteRstHistory received Invalid parameters",
                                        "Function::deleteStubRecallJobHistory received Invalid parameters"}),
              log.texts());
    EXPECT_EQ("JMJobStats=1 JMRestoreStats=1", rowsOf(1, 2));
    EXPECT_EQ(1, countRows("JMStubRecallJobs", "RecallId = 1"));
}

TEST_P(HistoryDeletion, ListOfJobsDeletesExactlyTheListedJobsOfTheZorbit)
{
    struct Case {
        const char* name;
        std::vector<long long> ids;
        unsigned long zorbit;
        std::vector<int> deletedLocal;  // of jobs 1..4 of zorbit 2
    };
    const Case cases[] = {
        {"two of them, zorbit 0 is local", {1, 3}, 0, {1, 3}},
        {"any job type, ids not there ignored", {2, 4, 77}, 2, {2, 4}},
        {"another zorbit", {1, 2, 3, 4}, 3, {}},
        {"empty list", {}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM JMJobStats");
        restore(1, 2, 200, 11, 10, 33, 100);
        restore(2, 2, 200, 11, 10, 33, 100);
        backup(3, 2);
        // The list deleter removes admin and backup jobs too, not only restores, as the second
        // case shows with jobs 2 and 4.
        admin(4, 2, 1001, 10, 20, 5, 0);
        restore(1, 3, 200, 11, 10, 33, 100);
        KMManageDBForJM db;
        const std::vector<long long> ids = c.ids;
        EXPECT_TRUE(db.deleteMultipleRstJobHistory(ids, nullptr, c.zorbit));
        EXPECT_EQ(c.ids, ids) << "the list is left as it was";
        for (int j = 1; j <= 4; ++j) {
            const bool gone = std::find(c.deletedLocal.begin(), c.deletedLocal.end(), j) != c.deletedLocal.end();
            EXPECT_EQ(gone, countRows("JMJobStats", job(j, 2)) == 0) << "job " << j << ": " << rowsOf(j, 2);
        }
        // When backup job 3 has lost its master row, this compares "" with whatever rows are left
        // for it; when the master row is still there, it compares "" with "". So it fails only if
        // cascaded rows outlive the master row.
        EXPECT_EQ("", rowsOf(3, 2).find("JMJobStats") == std::string::npos ? rowsOf(3, 2) : "")
            << "no cascaded row outlives its master row";
        EXPECT_EQ(c.zorbit == 3 ? "" : "JMJobStats=1 JMRestoreStats=1", rowsOf(1, 3));
    }
}

TEST_P(HistoryDeletion, ListOfJobsLongerThanOneStatementIsDeletedInOneTransaction)
{
    // 12,001 restores: three statements of at most 5000 ids.
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12001) "
        "INSERT INTO JMJobStats (jobId, zorbitId) SELECT i, 2 FROM n");
    // Gives every one of the 12,001 master rows its restore row, all in zorbit 2.
    sql("INSERT INTO JMRestoreStats (jobId, zorbitId) SELECT jobId, zorbitId FROM JMJobStats");
    // Job 12002 is not in the list; it is the single zorbit 2 row expected to remain after each
    // deletion.
    sql("INSERT INTO JMJobStats (jobId, zorbitId) VALUES (12002, 2)");
    std::vector<long long> ids;
    for (long long j = 1; j <= 12001; ++j)
        ids.push_back(j);
    KMManageDBForJM db;
    {
        DBtran tran(false);
        ASSERT_EQ(0, tran.startTran());
        EXPECT_TRUE(db.deleteMultipleRstJobHistory(ids, &tran, 2));
        // Inside the caller's open transaction, all 12,001 listed jobs are already gone before
        // anything is committed.
        EXPECT_EQ(1, countRows("JMJobStats", "zorbitId = 2"));
        ASSERT_EQ(0, tran.rollbackTran());
    }
    EXPECT_EQ(12002, countRows("JMJobStats", "zorbitId = 2")) << "the caller's rollback undoes every statement";
    EXPECT_TRUE(db.deleteMultipleRstJobHistory(ids, nullptr, 2));
    EXPECT_EQ(1, countRows("JMJobStats", "zorbitId = 2"));
    // The restore rows of all listed jobs go with their master rows, so none of zorbit 2 is left.
    EXPECT_EQ(0, countRows("JMRestoreStats", "zorbitId = 2"));
}

// Trace of "instance and backup set": instance 100 and set 200 match applications 1001 and 1004,
// so jobs 1 and 3 go, and job 4 goes too because it is application 1001 in zorbit 3.
TEST_P(HistoryDeletion, AdminHistoryByApplicationTakesLinksAndEachRowsOwnZorbit)
{
    struct Case {
        const char* name;
        unsigned long client, appType, instance, bkpSet, appId;
        std::vector<int> deleted;  // of jobs 1..4
    };
    // job: app (client/type/instance/set)
    // 1: 1001 (11/33/100/200) zorbit 2   2: 1002 (11/33/100/201) zorbit 2
    // 3: 1004 (10/33/100/200) zorbit 2   4: 1001 zorbit 3
    const Case cases[] = {
        {"client", 11, 0, 0, 0, 0, {1, 2, 4}},
        {"client and type", 10, 33, 0, 0, 0, {3}},
        {"instance and backup set", 0, 0, 100, 200, 0, {1, 3, 4}},
        {"application", 0, 0, 0, 0, 1002, {2}},
        {"nothing matches", 12, 0, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM JMJobStats");
        sql("DELETE FROM JMJobDataLink");
        admin(1, 2, 1001, 0, 0, 5, 0);
        admin(2, 2, 1002, 0, 0, 5, 0);
        admin(3, 2, 1004, 0, 0, 5, 0);
        admin(4, 3, 1001, 0, 0, 5, 0);
        KMManageDBForJM db;
        // The first argument is 99 here, yet jobs of zorbit 2 and zorbit 3 are deleted; each row's
        // own zorbit decides which row goes.
        EXPECT_TRUE(db.deleteAdminHistory(99, c.client, c.appType, c.instance, c.bkpSet, c.appId, nullptr));
        for (int j = 1; j <= 4; ++j) {
            const bool gone = std::find(c.deleted.begin(), c.deleted.end(), j) != c.deleted.end();
            // An admin job counts as deleted only when its master row, its admin row and its data
            // link are all gone.
            EXPECT_EQ(gone ? "" : "JMJobStats=1 JMAdminJobStatsTable=1 JMJobDataLink=1", rowsOf(j, j == 4 ? 3 : 2))
                << "job " << j;
        }
    }
    KMManageDBForJM db;
    EvLogCapture log;
    // With every criterion zero, nothing is deleted; the call returns false and logs one line.
    EXPECT_FALSE(db.deleteAdminHistory(2, 0, 0, 0, 0, 0, nullptr));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("Database  ", log.records()[0].tag);
    EXPECT_EQ("KMManageDBForJM::deleteAdminHistory(), No criteria specified for deleting admin history.",
              log.records()[0].text);
}

// Trace: opType 1 with window 100 to 200 takes jobs 1 (100 to 200), 3 (120 to 180) and 4 (110 to
// 190), so 1 matches any type here. With opType 5 and window 100 to 300, job 3 (type 6) stays and
// job 2 (ending at 300) goes.
TEST_P(HistoryDeletion, AdminHistoryByTimeAndStoragePolicyDeleteTheSelectedRowsInTheirOwnZorbit)
{
    struct Case {
        const char* name;
        std::function<bool(KMManageDBForJM&)> call;
        std::vector<int> deleted;  // of jobs 1..5 below
    };
    // job (zorbit): start, end, opType, storage policy
    // 1 (2): 100, 200, 5, 7    2 (2): 150, 300, 5, 7    3 (2): 120, 180, 6, 8
    // 4 (3): 110, 190, 5, 9    5 (2): 400, 500, 5, 9 - and job 4 of zorbit 2 outside everything
    const Case cases[] = {
        {"any type inside the window", [](KMManageDBForJM& d) { return d.deleteAdminHistoryByTime(static_cast<KMOpType>(1), 100, 200, nullptr); }, {1, 3, 4}},
        {"one type inside the window", [](KMManageDBForJM& d) { return d.deleteAdminHistoryByTime(static_cast<KMOpType>(5), 100, 300, nullptr); }, {1, 2, 4}},
        {"empty window", [](KMManageDBForJM& d) { return d.deleteAdminHistoryByTime(static_cast<KMOpType>(1), 600, 700, nullptr); }, {}},
        {"storage policy", [](KMManageDBForJM& d) { return d.deleteAdminHistoryByAG(9, nullptr); }, {4, 5}},
        {"storage policy without jobs", [](KMManageDBForJM& d) { return d.deleteAdminHistoryByAG(42, nullptr); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM JMJobStats");
        admin(1, 2, 1001, 100, 200, 5, 7);
        admin(2, 2, 1001, 150, 300, 5, 7);
        admin(3, 2, 1001, 120, 180, 6, 8);
        admin(4, 3, 1001, 110, 190, 5, 9);
        admin(5, 2, 1001, 400, 500, 5, 9);
        admin(4, 2, 1001, 1000, 2000, 5, 1);
        KMManageDBForJM db;
        EXPECT_TRUE(c.call(db));
        for (int j = 1; j <= 5; ++j) {
            const bool gone = std::find(c.deleted.begin(), c.deleted.end(), j) != c.deleted.end();
            // Checks both the admin row and the master row, each keyed by job and zorbit.
            EXPECT_EQ(gone, countRows("JMAdminJobStatsTable", job(j, j == 4 ? 3 : 2)) == 0) << "job " << j;
            EXPECT_EQ(gone, countRows("JMJobStats", job(j, j == 4 ? 3 : 2)) == 0) << "job " << j;
        }
        EXPECT_EQ(1, countRows("JMJobStats", job(4, 2))) << "the local job 4 is another job";
    }
}
