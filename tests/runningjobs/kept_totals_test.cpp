// The active-job totals and the running and waiting backups, which the
// schema's kept counts answer: right after rows are replaced, so that a
// zorbit without jobs reads as one (and its central server's client as
// idle); and a failed read when what they count is gone, however they were
// answered before.
#include "RunningJobRows.h"

#include <string>

namespace rj {
namespace {

class KeptTotals : public RunningJobsTest {
protected:
    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, KeptTotals, ::testing::Values(1, 0), modeName);

TEST_P(KeptTotals, ReplacedRowsLeaveNoJobCountedOnceEveryJobIsGone)
{
    application(20, kLocalZorbit, 33);  // client 2 is the central server's own
    liveBackup(501, 2, 20, 1);
    liveBackup(502, 2, 20, 3);
    live(503, 2, 11, 1, 0);
    exec("INSERT OR REPLACE INTO JMJobInfo (jobId, zorbitId, opType, state, jobStartTime, failureReason, "
         "currentContext) VALUES (501, 2, 4, 3, 0, '', 0)");
    exec("REPLACE INTO JMBkpJobInfo (jobId, zorbitId, applicationId) VALUES (502, 2, 20)");
    exec("UPDATE OR REPLACE JMJobInfo SET state = 1 WHERE jobId = 502");

    EXPECT_EQ(3, db.getTotalNumberOfJobsActiveJobs(true, true));
    unsigned long running = 0;
    EXPECT_TRUE(db.GetRunningAndWaitingBackupCount(0, running));
    EXPECT_EQ(1ul, running) << "job 501's backup row went with the job row it replaced; 502's is there once";
    EXPECT_TRUE(db.areJobsRunningForClient(2, static_cast<KMAppType>(0), 0, false, false, false, false));

    exec("UPDATE OR REPLACE JMJobInfo SET jobId = 501 WHERE jobId = 503");
    EXPECT_EQ(2, db.getTotalNumberOfJobsActiveJobs(true, true));

    exec("DELETE FROM JMJobStats");
    for (bool all : {true, false})
        for (bool ignoreSuspended : {true, false})
            EXPECT_EQ(0, db.getTotalNumberOfJobsActiveJobs(all, ignoreSuspended)) << all << ignoreSuspended;
    EXPECT_TRUE(db.GetRunningAndWaitingBackupCount(0, running));
    EXPECT_EQ(0ul, running);
    EXPECT_FALSE(db.areJobsRunningForClient(2, static_cast<KMAppType>(0), 0, false, false, false, false));
    EXPECT_FALSE(db.areJobsRunningForClient(2, static_cast<KMAppType>(0), 0, true, false, false, false));
}

TEST_P(KeptTotals, WhatTheyCountGoneTheReadFails)
{
    liveBackup(501, 2, 20, 1);
    liveBackup(502, 2, 20, 3);
    live(503, 2, 11, 1, 0);
    unsigned long running = 0;
    ASSERT_EQ(3, db.getTotalNumberOfJobsActiveJobs(true, true));
    ASSERT_TRUE(db.GetRunningAndWaitingBackupCount(0, running));
    ASSERT_EQ(2ul, running);

    exec("DROP VIEW RunningBackups");
    EvLogCapture capture;
    EXPECT_FALSE(db.GetRunningAndWaitingBackupCount(0, running));
    EXPECT_EQ(~0ul, running);
    EXPECT_NE(nullptr, lineStarting(capture, "KMManageDBForJM::GetRunningAndWaitingBackupCount(), Error in opening "
                                             "cursor JMGetRowCount. ["))
        << lines(capture);

    exec("DROP TABLE JMJobInfo");
    capture.clear();
    EXPECT_EQ(-1, db.getTotalNumberOfJobsActiveJobs(true, true));
    EXPECT_NE(nullptr, lineStarting(capture, "KMManageDBForJM::getTotalNumberOfJobsActiveJobs(), Error in opening "
                                             "cursor JMGetRowCount. ["))
        << lines(capture);
}

}  // namespace
}  // namespace rj
