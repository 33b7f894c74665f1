// The agent type of a completed backup job, from its history row.
#include "AppTypeLookupsSupport.h"

// Both binding modes: the suite is instantiated in admin_job_history_test.cpp.
TEST_P(AppTypeLookups, ACompletedBackupHandsBackTheDatabaseCode)
{
    int type = -1;
    EXPECT_EQ(0, db.GetAppTypeForCompletedBackupJob(2, type, 0));
    EXPECT_EQ(25, type);
    EvLogCapture capture;
    type = -1;
    EXPECT_EQ(DB_NO_DATA, db.GetAppTypeForCompletedBackupJob(1, type, kLocalZorbit));
    EXPECT_EQ(-1, type);
    ASSERT_EQ(1u, capture.size()) << "a missing row is logged";
    EXPECT_EQ(lineOf("%s, Failed to get one row for job [%lld], Error [%d] = [%s].",
                     "KMManageDBForJM::GetAppTypeForCompletedBackupJob", 1LL, DB_NO_DATA,
                     DBtable::getErrorStr(DB_NO_DATA).c_str()),
              capture.texts()[0]);
    kmdb::injectFault(kmdb::FaultKind::Read, "JMBkpStats", DB_DEADLOCK);
    EXPECT_EQ(DB_DEADLOCK, db.GetAppTypeForCompletedBackupJob(2, type, 0));
}
