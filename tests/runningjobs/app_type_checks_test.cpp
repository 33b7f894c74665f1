// Whether jobs of an agent type run: backups and restores by type, type 72 as
// an administrative job of operation type 39, types above 999 against each
// running administrative job.
#include "RunningJobRows.h"

#include "platform/db/FaultSeam.h"

#include <algorithm>
#include <vector>

namespace rj {
namespace {

// Applications 7, 8, 9 and 12 have types 33, 22, 1500 and 1600. There is a backup of 7 in zorbit 3
// and a restore of type 22. Three type-11 administrative jobs have appID 12, 0 and 9.
class AppTypeChecks : public RunningJobsTest {
protected:
    void SetUp() override
    {
        RunningJobsTest::SetUp();
        application(7, 5, 33);
        application(8, 5, 22);
        application(9, 5, 1500);
        application(12, 5, 1600);
        liveBackup(101, 3, 7);  // another zorbit still counts
        liveRestore(201, 2, "appType=22|srcClientId=5");
        liveAdmin(301, 2, 11, "appID=12");
        liveAdmin(302, 2, 11, "appID=0");
        liveAdmin(303, 2, 11, "appID=9");  // the match is not the list's first row
    }
    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, AppTypeChecks, ::testing::Values(1, 0), modeName);

TEST_P(AppTypeChecks, AnswersByType)
{
    // Type 0 matches any backup or restore but no administrative job. Types above 999 are answered
    // only through the administrative jobs' appID. Backup 101 in zorbit 3 counts when zorbit 2 is
    // asked.
    const struct {
        int type;
        bool backup, restore, admin, any;
    } cases[] = {
        {0, true, true, false, true},       // no type filter: any backup or restore
        {33, true, false, false, true},
        {22, false, true, false, true},
        {34, false, false, false, false},
        {1500, false, false, true, true},   // a later row of the administrative list
        {1600, false, false, true, true},
        {1700, false, false, false, false},
        {72, false, false, false, false},   // no type-39 job yet
    };
    for (const auto& c : cases) {
        const KMAppType t = static_cast<KMAppType>(c.type);
        // Each flag starts true, so each method must write false when its query succeeds.
        bool failed = true;
        EXPECT_EQ(c.backup, db.isBackupJobRunningForAppType(t, &failed, 2)) << c.type;
        EXPECT_FALSE(failed);
        failed = true;
        EXPECT_EQ(c.restore, db.isRestoreJobRunningForAppType(t, &failed, 2)) << c.type;
        EXPECT_FALSE(failed);
        failed = true;
        EXPECT_EQ(c.admin, db.isAdminJobRunningForAppType(t, &failed, 2)) << c.type;
        EXPECT_FALSE(failed);
        failed = true;
        EXPECT_EQ(c.any, db.isJobRunningForAppType(t, &failed, 2)) << c.type;
        EXPECT_FALSE(failed);
        // A null flag with zorbit 0 gives the same answer as the call above.
        EXPECT_EQ(c.any, db.isJobRunningForAppType(t, nullptr, 0)) << c.type;
    }
}

TEST_P(AppTypeChecks, Type72IsAnOperationType39JobOfTheLocalZorbit)
{
    // 304 is an operation-type-39 job in zorbit 3, and it only answers when zorbit 3 is asked.
    liveAdmin(304, 3, 39);
    EXPECT_FALSE(db.isAdminJobRunningForAppType(static_cast<KMAppType>(72), nullptr, 2)) << "zorbit 3 is not asked";
    liveAdmin(305, 2, 39);
    // Zorbits 0 and 2 both find 305.
    for (unsigned long zorbit : {0ul, 2ul}) {
        bool failed = true;
        EXPECT_TRUE(db.isAdminJobRunningForAppType(static_cast<KMAppType>(72), &failed, zorbit)) << zorbit;
        EXPECT_FALSE(failed);
        EXPECT_TRUE(db.isJobRunningForAppType(static_cast<KMAppType>(72), &failed, zorbit)) << zorbit;
        EXPECT_FALSE(failed);
    }
    EXPECT_TRUE(db.isAdminJobRunningForAppType(static_cast<KMAppType>(72), nullptr, 3));
}

TEST_P(AppTypeChecks, FailedQueriesSetTheFlag)
{
    // Restores can no longer be listed; backups and administrative jobs can.
    breakColumn("JMRstJobInfo", "totBytes2Xfer");
    bool failed = false;
    EXPECT_TRUE(db.isJobRunningForAppType(static_cast<KMAppType>(33), &failed, 2));
    EXPECT_FALSE(failed) << "the restore check is not reached after a running backup";
    // Type 34 has no backup, so the restore list is read. Its failure sets the flag and the answer
    // is false.
    EXPECT_FALSE(db.isJobRunningForAppType(static_cast<KMAppType>(34), &failed, 2));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(db.isRestoreJobRunningForAppType(static_cast<KMAppType>(22), &failed, 2));
    EXPECT_TRUE(failed);
    // The flag was true before this call. A check that runs no query still writes false.
    EXPECT_FALSE(db.isRestoreJobRunningForAppType(static_cast<KMAppType>(72), &failed, 2));
    EXPECT_FALSE(failed) << "no query for type 72";
    EXPECT_FALSE(db.isRestoreJobRunningForAppType(static_cast<KMAppType>(1500), &failed, 2));
    EXPECT_FALSE(failed) << "no query above 999";

    // The administrative list is read only for type 72 and types above 999, so only those two
    // calls see the broken column.
    breakColumn("JMAdminJobInfoTable", "ER_BkpLevel");
    EXPECT_FALSE(db.isAdminJobRunningForAppType(static_cast<KMAppType>(72), &failed, 2));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(db.isAdminJobRunningForAppType(static_cast<KMAppType>(1500), &failed, 2));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(db.isAdminJobRunningForAppType(static_cast<KMAppType>(33), &failed, 2));
    EXPECT_FALSE(failed) << "no query at or below 999 but 72";
}

// A list that fails after some rows: the check still answers from the rows
// that came, and its flag tells of the failure.
TEST_P(AppTypeChecks, AFailureAfterSomeRowsStillCountsTheRowsBeforeIt)
{
    // Where job 303, the one of type 1500, stands in the administrative list.
    std::vector<JMGetRunningAdminJobs_t> admins;
    // Lists the running administrative jobs of zorbit 2 to learn how many rows come before 303.
    ASSERT_TRUE(db.GetRunningAdminJobs(admins, 0, 0, 2));
    const auto at = std::find_if(admins.begin(), admins.end(), [](const auto& j) { return j.jobID == 303; });
    ASSERT_NE(admins.end(), at);
    const int adminRowsBefore303 = static_cast<int>(at - admins.begin());
    ASSERT_GT(adminRowsBefore303, 0) << "the match is not the first row";

    using Check = bool (KMManageDBForJM::*)(KMAppType, bool*, unsigned long);
    const struct {
        const char* what;
        Check check;
        int type;
        const char* cursor;
        int rows;  // read before the failure
        bool running;
    } cases[] = {
        {"backup, its row read", &KMManageDBForJM::isBackupJobRunningForAppType, 33, "JMGetRunningBackupJobs", 1, true},
        {"backup, no row read", &KMManageDBForJM::isBackupJobRunningForAppType, 33, "JMGetRunningBackupJobs", 0, false},
        {"restore, its row read", &KMManageDBForJM::isRestoreJobRunningForAppType, 22, "JMGetRunningRestoreJobs", 1,
         true},
        {"admin, the match read", &KMManageDBForJM::isAdminJobRunningForAppType, 1500, "JMGetRunningAdminJobs",
         adminRowsBefore303 + 1, true},
        {"admin, the rows before the match read", &KMManageDBForJM::isAdminJobRunningForAppType, 1500,
         "JMGetRunningAdminJobs", adminRowsBefore303, false},
        {"any kind, a backup read", &KMManageDBForJM::isJobRunningForAppType, 33, "JMGetRunningBackupJobs", 1, true},
        {"any kind, the administrative match not read", &KMManageDBForJM::isJobRunningForAppType, 1500,
         "JMGetRunningAdminJobs", adminRowsBefore303, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last argument, 1 plus rows, lets the cursor open and read that many rows before the
        // fault fires.
        kmdb::injectFault(kmdb::FaultKind::Read, c.cursor, DB_STORAGE, 1, 1 + c.rows);
        bool failed = false;
        // The answer comes only from rows read before the fault. If the match was not reached, the
        // answer is false even though it exists.
        EXPECT_EQ(c.running, (db.*c.check)(static_cast<KMAppType>(c.type), &failed, 2));
        EXPECT_TRUE(failed);
        // Each case's fault fires within its own call and is not carried into the next.
        EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, c.cursor));
    }
}

}  // namespace
}  // namespace rj
