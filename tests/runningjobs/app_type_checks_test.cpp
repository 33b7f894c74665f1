// Whether jobs of an agent type run: backups and restores by type, type 72 as
// an administrative job of operation type 39, types above 999 against each
// running administrative job.
#include "RunningJobRows.h"

namespace rj {
namespace {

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
        EXPECT_EQ(c.any, db.isJobRunningForAppType(t, nullptr, 0)) << c.type;
    }
}

TEST_P(AppTypeChecks, Type72IsAnOperationType39JobOfTheLocalZorbit)
{
    liveAdmin(304, 3, 39);
    EXPECT_FALSE(db.isAdminJobRunningForAppType(static_cast<KMAppType>(72), nullptr, 2)) << "zorbit 3 is not asked";
    liveAdmin(305, 2, 39);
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
    EXPECT_FALSE(db.isJobRunningForAppType(static_cast<KMAppType>(34), &failed, 2));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(db.isRestoreJobRunningForAppType(static_cast<KMAppType>(22), &failed, 2));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(db.isRestoreJobRunningForAppType(static_cast<KMAppType>(72), &failed, 2));
    EXPECT_FALSE(failed) << "no query for type 72";
    EXPECT_FALSE(db.isRestoreJobRunningForAppType(static_cast<KMAppType>(1500), &failed, 2));
    EXPECT_FALSE(failed) << "no query above 999";

    breakColumn("JMAdminJobInfoTable", "ER_BkpLevel");
    EXPECT_FALSE(db.isAdminJobRunningForAppType(static_cast<KMAppType>(72), &failed, 2));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(db.isAdminJobRunningForAppType(static_cast<KMAppType>(1500), &failed, 2));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(db.isAdminJobRunningForAppType(static_cast<KMAppType>(33), &failed, 2));
    EXPECT_FALSE(failed) << "no query at or below 999 but 72";
}

}  // namespace
}  // namespace rj
