// Status and file counts of a restore job: the running row first where the
// reader says so, else the completed row with its split 64-bit counters.
#include "support/HistoryRows.h"
#include "AppTypeLookupsSupport.h"

class RestoreHistory : public HistoryRowsTest {};
INSTANTIATE_TEST_SUITE_P(Modes, RestoreHistory, ::testing::Values(0, 1), modeName);

TEST_P(RestoreHistory, StatusComesFromTheCompletedRow)
{
    restore(1, 2, 200, 11, 10, 33, 100);
    sql("UPDATE JMRestoreStats SET status = 3 WHERE jobId = 1");
    KMManageDBForJM db;
    KMJobStatus status = static_cast<KMJobStatus>(77);
    EXPECT_TRUE(db.getStatusForRestoreJob(9, 1, 0, status)) << "zorbit 0 is local";
    EXPECT_EQ(3, static_cast<int>(status));
    EvLogCapture quiet;
    status = static_cast<KMJobStatus>(77);
    EXPECT_FALSE(db.getStatusForRestoreJob(9, 1, 3, status));
    EXPECT_EQ(77, static_cast<int>(status));
}

TEST_P(RestoreHistory, FileCountsJoinTheSplitCountersOfTheCompletedRow)
{
    restore(1, 2, 200, 11, 10, 33, 100);
    // restored 1 * 2^31 + 5, to transfer 1 * 2^31 + 100, skipped 7: failed 88.
    sql("UPDATE JMRestoreStats SET totSuccess_h = 1, totSuccess_l = 5, totFiles2Xfer_h = 1, totFiles2Xfer_l = 100, "
        "totSkipped = 7, totFailed = 999 WHERE jobId = 1");
    KMManageDBForJM db;
    long long restored = -1, failed = -1, skipped = -1;
    EXPECT_TRUE(db.getFilesTransferredForRestoreJob(1, restored, failed, skipped, 0));
    EXPECT_EQ(2147483653LL, restored);
    EXPECT_EQ(88, failed);
    EXPECT_EQ(7, skipped);
    // No row anywhere: false, silent, outs kept.
    EvLogCapture log;
    restored = failed = skipped = -1;
    EXPECT_FALSE(db.getFilesTransferredForRestoreJob(2, restored, failed, skipped, 0));
    EXPECT_EQ(-1, restored);
    EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log.texts());
}

TEST_P(RestoreHistory, FileCountsOfARunningRestoreComeFromItsLiveRow)
{
    master(4, 2);
    sql("INSERT INTO JMJobInfo (jobId, zorbitId) VALUES (4, 2)");
    sql("INSERT INTO JMRstJobInfo (jobId, zorbitId, totSuccess, totFailures, totSkipped) VALUES (4, 2, 10, 2, 3)");
    KMManageDBForJM db;
    long long restored = 0, failed = 0, skipped = 0;
    EXPECT_TRUE(db.getFilesTransferredForRestoreJob(4, restored, failed, skipped, 2));
    EXPECT_EQ(10, restored);
    EXPECT_EQ(2, failed);
    EXPECT_EQ(3, skipped);
}

// Both binding modes: the suite is instantiated in admin_job_history_test.cpp.
TEST_P(AppTypeLookups, ARestoreAnswersFromItsLiveRowThenItsHistory)
{
    int type = -1;
    EXPECT_TRUE(db.GetAppTypeForRestoreJob(1, type, kLocalZorbit));
    EXPECT_EQ(13, type);
    EXPECT_TRUE(db.GetAppTypeForRestoreJob(2, type, 0));
    EXPECT_EQ(24, type);

    EvLogCapture capture;
    type = -1;
    EXPECT_FALSE(db.GetAppTypeForRestoreJob(7, type, kLocalZorbit));
    EXPECT_EQ(-1, type);
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ("GetAppTypeForRestoreJob", capture.records()[0].tag);
    EXPECT_EQ("Failed to get apptype for restore job ID [7]", capture.texts()[0]);

    // A database error on the live row sends the lookup to the history.
    kmdb::injectFault(kmdb::FaultKind::Read, "JMRstJobInfo", DB_STORAGE);
    EXPECT_TRUE(db.GetAppTypeForRestoreJob(1, type, kLocalZorbit));
    EXPECT_EQ(14, type);
}
