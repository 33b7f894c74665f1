// Whether backups run for backup sets, for an application, for an
// application and operation types before the asking job, and whether a
// synthetic full lets incrementals run beside it.
#include "RunningJobRows.h"

#include <vector>

namespace rj {
namespace {

constexpr long long kBigJob = 0x100000000LL;  // ids past 32 bits are cut

// The last argument of application() ties applications 7, 8 and 9 to backup sets 40, 41 and 42.
class ApplicationChecks : public RunningJobsTest {
protected:
    void SetUp() override
    {
        RunningJobsTest::SetUp();
        application(7, 5, 33, 0, 40);
        application(8, 5, 33, 0, 41);
        application(9, 6, 33, 0, 42);
    }
    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, ApplicationChecks, ::testing::Values(1, 0), modeName);

TEST_P(ApplicationChecks, BackupSetsWithAndWithoutSuspendedJobs)
{
    // The backups of 7, 8 and 9 are in states 5, 21 and 14, and 8's is in zorbit 3. Any listed set
    // with a job counts, but none of these counts once suspended jobs are ignored.
    liveBackup(101, 2, 7, 5);
    liveBackup(102, 3, 8, 21);
    liveBackup(103, 2, 9, 14);
    const struct {
        std::vector<unsigned long> sets;
        bool ignoreSuspended, expected;
    } cases[] = {
        {{40}, false, true}, {{40}, true, false}, {{41}, false, true}, {{41}, true, false},
        {{99, 42}, false, true}, {{42, 41, 40}, true, false}, {{99}, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, db.areJobsRunningForBackupsetIds(c.sets, c.ignoreSuspended)) << c.sets[0];
    // 104, application 8 in state 3, counts even when suspended jobs are ignored.
    liveBackup(104, 2, 8, 3);
    EXPECT_TRUE(db.areJobsRunningForBackupsetIds({42, 41}, true));

    breakColumn("JMBkpJobInfo", "bkpLevel");
    EvLogCapture capture;
    // An empty list answers false without querying, so the broken column is never hit.
    EXPECT_FALSE(db.areJobsRunningForBackupsetIds({}, false));
    EXPECT_TRUE(capture.empty()) << "an empty list asks nothing";
    EXPECT_FALSE(db.areJobsRunningForBackupsetIds({40}, false));
    const EvLogRecord* line = lineStarting(capture, "KMManageDBForJM::areJobsRunningForBackupsetIds(). API failed [");
    ASSERT_NE(nullptr, line) << lines(capture);
    EXPECT_EQ("", line->tag);
}

TEST_P(ApplicationChecks, AnApplicationsLowestJobAndAFailedReadCountsAsRunning)
{
    // 105 in zorbit 2 and 103 in zorbit 3 both belong to application 7. The lower id, 103, is
    // reported even though it was added later.
    liveBackup(105, 2, 7);
    liveBackup(103, 3, 7);
    long long job = -1;
    EXPECT_TRUE(db.areJobsRunningForAppId(7, &job, nullptr));
    EXPECT_EQ(103, job);
    job = -1;
    EXPECT_FALSE(db.areJobsRunningForAppId(8, &job, nullptr));
    EXPECT_EQ(-1, job);
    // The job pointer may be null.
    EXPECT_TRUE(db.areJobsRunningForAppId(7, nullptr, nullptr));

    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    liveBackup(101, 2, 8);  // its own statement, inside the thread's transaction
    EXPECT_TRUE(db.areJobsRunningForAppId(8, &job, &tran));
    EXPECT_EQ(101, job);
    // After the rollback, 101 no longer exists for the next read.
    tran.rollbackTran();
    EXPECT_FALSE(db.areJobsRunningForAppId(8, &job, nullptr));

    breakColumn("JMBkpJobInfo", "bkpLevel");
    EvLogCapture capture;
    // A failed read answers true and sets the job to 0, so a failure is reported as running.
    EXPECT_TRUE(db.areJobsRunningForAppId(8, &job, nullptr));
    EXPECT_EQ(0, job);
    EXPECT_NE(nullptr, lineStarting(capture, "Failed to retrieve job ID for appId [8]: ")) << lines(capture);
}

TEST_P(ApplicationChecks, OperationTypeBeforeTheAskingJob)
{
    // asking job 200 started at 5000 (no backup row of its own)
    live(200, 2, 4, 1, 5000);
    // Only jobs that started no later than the asking job count, and the latest start wins. 102 at
    // 4000 beats 101 at 3000, and 103 at 6000 is left out.
    liveBackup(101, 2, 7, 1, 3000);
    liveBackup(102, 2, 7, 1, 4000);                           // the later of two matches
    liveBackup(103, 2, 7, 1, 6000);                           // started after the asking job
    liveBackup(104, 2, 7, 1, 4500, "", 14);                   // another operation type
    liveBackup(105, 2, 8, 1, 4000);
    exec("UPDATE JMJobInfo SET currentContext = 4096 + 1 WHERE jobId = 105");  // context bit: skipped
    liveBackup(kBigJob + 106, 2, 9, 1, 1000);                 // kept as 106

    // Asking as 103, which started at 6000, finds 103 itself. kBigJob plus 200 is read as 200 and
    // kBigJob plus 7 as 7, so both give 102.
    const struct {
        const char* what;
        unsigned long app;
        int opType;
        long long asking;
        bool expected;
        long long job;
    } cases[] = {
        {"the later-started match", 7, 4, 200, true, 102},
        {"the other operation type", 7, 14, 200, true, 104},
        {"the context bit", 8, 4, 200, false, -1},
        {"the asking job itself counts", 7, 4, 103, true, 103},
        {"an asking job without a live row", 7, 4, 999, false, -1},
        {"the asking job's id is cut to 32 bits", 7, 4, kBigJob + 200, true, 102},
        {"so is the application's", kBigJob + 7, 4, 200, true, 102},
        {"nothing of the type", 9, 14, 200, false, -1},
    };
    for (const auto& c : cases) {
        long long job = -1;
        EXPECT_EQ(c.expected, db.areJobsRunningForAppIdOfOpType(c.app, static_cast<KMOpType>(c.opType), c.asking,
                                                                &job, nullptr))
            << c.what;
        // With no match the job stays -1.
        EXPECT_EQ(c.job, job) << c.what;
    }

    exec("DROP TABLE APP_InstanceName");  // a table the view reads
    EvLogCapture capture;
    EXPECT_FALSE(db.areJobsRunningForAppIdOfOpType(7, static_cast<KMOpType>(4), 200, nullptr, nullptr));
    const EvLogRecord* line =
        lineStarting(capture, "Failed to get running backup information for jobId [200] opType [4]. Error [1001-");
    ASSERT_NE(nullptr, line) << lines(capture);
    EXPECT_EQ("Database  ", line->tag);
    EXPECT_EQ(200, line->jobId);
}

TEST_P(ApplicationChecks, OperationTypeListAndTheStatesNotReported)
{
    live(200, 2, 4, 1, 5000);
    liveBackup(101, 2, 7, 1, 3000, "", 14);
    liveBackup(102, 2, 7, 9, 4000);  // the latest match, in a state not reported
    liveBackup(103, 2, 8, 1, 4000, "", 14);
    // This check answers true whenever its query runs, even when it finds nothing; job 0 then
    // means nothing to report. The single-type check instead answers false.
    const struct {
        unsigned long app;
        const char* types;
        long long job;
    } cases[] = {
        {7, "4,14", 0},    // no older match is looked for
        {7, "14", 101},
        {7, " 14 , 18 ", 101},
        {8, "4, 14", 103},
        {9, "4,14", 0},
    };
    // For application 7 with "4,14" the latest match is 102, in state 9. Its job comes back as 0,
    // and 101 is not tried instead.
    for (const auto& c : cases) {
        long long job = -1;
        EXPECT_TRUE(db.areJobsRunningForAppIdOfOpTypes(c.app, c.types, 200, &job, nullptr)) << c.types;
        EXPECT_EQ(c.job, job) << c.app << " " << c.types;
    }
    // Only states 1, 3 and 5 report 102. Every other state gives 0.
    for (int state : {4, 9, 10, 11, 12, 19, 23, 1, 3, 5}) {
        exec("UPDATE JMJobInfo SET state = " + str(state) + " WHERE jobId = 102");
        long long job = -1;
        EXPECT_TRUE(db.areJobsRunningForAppIdOfOpTypes(7, "4", 200, &job, nullptr));
        EXPECT_EQ(state == 1 || state == 3 || state == 5 ? 102 : 0, job) << state;
    }

    // Only numbers reach the condition.
    for (const char* refused : {"4) OR (1=1", "4,", "", "4;DELETE FROM JMJobInfo", "4 14", "0x4"}) {
        // A refused list answers false, leaves the job at -1 and logs error 1004 naming the list.
        EvLogCapture capture;
        long long job = -1;
        EXPECT_FALSE(db.areJobsRunningForAppIdOfOpTypes(7, refused, 200, &job, nullptr)) << refused;
        EXPECT_EQ(-1, job);
        EXPECT_NE(nullptr, lineStarting(capture, "Failed to get running backup information for appId [7] opTypes [" +
                                                     std::string(refused) + "]. Error [1004-"))
            << lines(capture);
    }
    // All four rows remain, so the DELETE text never ran.
    EXPECT_EQ(4, countRows("JMJobInfo"));

    exec("DROP TABLE APP_InstanceName");  // a table the view reads
    EvLogCapture capture;
    long long job = -1;
    // A failed query answers false and leaves the job untouched.
    EXPECT_FALSE(db.areJobsRunningForAppIdOfOpTypes(7, "4", 200, &job, nullptr));
    EXPECT_EQ(-1, job);
    EXPECT_NE(nullptr,
              lineStarting(capture, "Failed to get running backup information for appId [7] opTypes [4]. Error [1001-"))
        << lines(capture);
}

TEST_P(ApplicationChecks, IncrementalsBesideASyntheticFull)
{
    long long job = -1;
    // With no backup of application 7, the check answers false and leaves the job at -1.
    EXPECT_FALSE(db.isAllowIncrWithSyntheticFullJobRunning(1, 7, &job, 0, nullptr));
    EXPECT_EQ(-1, job);

    // 300 is a backup of application 7 with operation type 14, started at 1000.
    liveBackup(300, 2, 7, 1, 1000, "", 14);
    {
        EvLogCapture capture;
        EXPECT_FALSE(db.isAllowIncrWithSyntheticFullJobRunning(1, 7, &job, 0, nullptr));
        EXPECT_EQ(-1, job) << "no option 57: the job is not named";
        const EvLogRecord* line = findLine(capture, "Failed to get Extended Current context for parent job [300]");
        ASSERT_NE(nullptr, line) << lines(capture);
        EXPECT_EQ("Database  ", line->tag);
        EXPECT_EQ(1, line->jobId);
    }
    // Stores option 57 with value 4 for job 300 in zorbit 2.
    ASSERT_TRUE(db.insertJobOptions(2, 300, 57, "Extended Current Context", 4, "", true, nullptr));
    // With value 4 the check answers false but names job 300.
    EXPECT_FALSE(db.isAllowIncrWithSyntheticFullJobRunning(1, 7, &job, 0, nullptr));
    EXPECT_EQ(300, job);
    job = -1;
    ASSERT_TRUE(db.insertJobOptions(2, 300, 57, "Extended Current Context", 8 | 4, "", true, nullptr));
    // With 8 added to the value, the check answers true and leaves the job at -1.
    EXPECT_TRUE(db.isAllowIncrWithSyntheticFullJobRunning(1, 7, &job, 2, nullptr));
    EXPECT_EQ(-1, job);
    EXPECT_FALSE(db.isAllowIncrWithSyntheticFullJobRunning(1, 7, &job, 3, nullptr)) << "the option of zorbit 3";

    exec("DROP TABLE APP_InstanceName");
    EvLogCapture capture;
    // With the view's table gone, the check answers false and logs error 1001 for application 7.
    EXPECT_FALSE(db.isAllowIncrWithSyntheticFullJobRunning(1, 7, &job, 0, nullptr));
    EXPECT_NE(nullptr, lineStarting(capture, "Failed to get running backup information for appId [7] . Error [1001-"))
        << lines(capture);
}

}  // namespace
}  // namespace rj
