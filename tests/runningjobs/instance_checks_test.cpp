// The backups of an instance, a backup set or a subclient: running at all,
// command-line, logs-only online fulls, in a phase, inactive, synthetic fulls
// and selective online fulls.
#include "RunningJobRows.h"

#include <algorithm>
#include <list>
#include <vector>

namespace rj {
namespace {

// instance 30: subclients 7 (zorbit 2, set 40), 8 (zorbit 3, set 40);
// instance 31: subclient 9 (set 41), of client 5, agent type 22.
class InstanceChecks : public RunningJobsTest {
protected:
    // application takes subclient, client, agent type, instance and backup set.
    void SetUp() override
    {
        RunningJobsTest::SetUp();
        application(7, 5, 22, 30, 40);
        application(8, 5, 22, 30, 40);
        application(9, 5, 22, 31, 41);
        // Moves subclient 8's application to zorbit 3 while its jobs below are written with zorbit
        // 2, so the tests can tell the application's zorbit apart from the job row's.
        exec("UPDATE APP_Application SET zorbitId = 3 WHERE id = 8");
    }
    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, InstanceChecks, ::testing::Values(1, 0), modeName);

TEST_P(InstanceChecks, InstanceAndBackupSetByTheApplicationsZorbit)
{
    liveBackup(101, 2, 8);  // a job row of zorbit 2 for an application of zorbit 3
    // Zorbit 0 acts as the local zorbit 2. Neither zorbit finds job 101, because the checks go by
    // the application's zorbit 3, which does find it below.
    for (unsigned long zorbit : {0ul, 2ul}) {
        EXPECT_FALSE(db.areBackupsRunningForInstance(30, zorbit)) << zorbit;
        EXPECT_FALSE(db.areBackupsRunningForBackupset(40, zorbit)) << zorbit;
    }
    EXPECT_TRUE(db.areBackupsRunningForInstance(30, 3));
    EXPECT_TRUE(db.areBackupsRunningForBackupset(40, 3));
    // Job 102 on subclient 7, whose application is of zorbit 2, is found by zorbit 0 and zorbit 2
    // alike.
    liveBackup(102, 2, 7);
    for (unsigned long zorbit : {0ul, 2ul}) {
        EXPECT_TRUE(db.areBackupsRunningForInstance(30, zorbit)) << zorbit;
        EXPECT_TRUE(db.areBackupsRunningForBackupset(40, zorbit)) << zorbit;
    }
    EXPECT_FALSE(db.areBackupsRunningForInstance(31, 0));
    EXPECT_FALSE(db.areBackupsRunningForBackupset(41, 0));

    // breakColumn renames the column, so the one-row reads fail: both checks answer false and log
    // under their own names.
    breakColumn("JMBkpJobInfo", "bkpLevel");
    EvLogCapture capture;
    EXPECT_FALSE(db.areBackupsRunningForInstance(30, 0));
    EXPECT_FALSE(db.areBackupsRunningForBackupset(40, 0));
    EXPECT_NE(nullptr, lineStarting(capture, "KMManageDBForJM::areBackupsRunningForInstance() Get one row failed. "
                                             "Error [1001] = "))
        << lines(capture);
    EXPECT_NE(nullptr, lineStarting(capture, "KMManageDBForJM::areBackupsRunningForBackupset() Get one row failed. "
                                             "Error [1001] = "))
        << lines(capture);
}

TEST_P(InstanceChecks, CommandLineBackupsOfAnyZorbit)
{
    // An ordinary backup on instance 31 is not a command-line one.
    liveBackup(101, 2, 9);
    EXPECT_FALSE(db.areCommandLineBackupsRunningForInstance(31));
    // Operation type 18 on subclient 8 is found for instance 30 even though the job and its
    // application are both of zorbit 3; the check takes no zorbit.
    liveBackup(102, 3, 8, 1, 1000, "", 18);
    EXPECT_TRUE(db.areCommandLineBackupsRunningForInstance(30));
    EXPECT_FALSE(db.areCommandLineBackupsRunningForInstance(31));

    breakColumn("JMBkpJobInfo", "bkpLevel");
    EvLogCapture capture;
    EXPECT_FALSE(db.areCommandLineBackupsRunningForInstance(30));
    EXPECT_NE(nullptr, lineStarting(capture, "KMManageDBForJM::areCommandLineBackupsRunningForInstance() Read failed. "
                                             "Error [1001] = "))
        << lines(capture);
}

TEST_P(InstanceChecks, LogsOnlyOnlineFullsAndJobsInAPhase)
{
    liveBackup(101, 2, 7, 1, 1000, "bkpattributes=256");
    liveBackup(102, 3, 8, 1, 1000, "bkpattributes=256 + 1");
    liveBackup(103, 2, 7, 1, 1000, "bkpattributes=256 + 32");  // a selective online full
    liveBackup(104, 2, 9, 1, 1000, "bkpattributes=256");        // another instance

    std::list<long long> ids{1};
    // 9 is the job id the check logs under, as the error line below shows. Attributes of 256 alone
    // and 256 + 1 count, 256 + 32 does not, and 104 is on instance 31; the ids are appended after
    // the starting 1.
    EXPECT_TRUE(db.getLogsOnlyOnlineFullBackupsRunningForInstance(9, 30, ids));
    ids.sort();
    EXPECT_EQ((std::list<long long>{1, 101, 102}), ids);
    ids.clear();
    EXPECT_TRUE(db.getLogsOnlyOnlineFullBackupsRunningForInstance(9, 32, ids));
    EXPECT_TRUE(ids.empty());

    // All jobs go to phase 4, then 103 moves to phase 2; 106 is a zorbit-3 job on instance 31.
    exec("UPDATE JMJobInfo SET currentPhase = 4");
    exec("UPDATE JMJobInfo SET currentPhase = 2 WHERE jobId = 103");
    liveBackup(106, 3, 9, 1, 1000, "", 4);
    exec("UPDATE JMJobInfo SET currentPhase = 4 WHERE jobId = 106");
    const struct {
        unsigned long instance;
        int opType, phase;
        std::vector<long long> expected;
    } cases[] = {
        {30, 4, 4, {101, 102}},
        {30, 4, 2, {103}},
        {31, 4, 4, {104, 106}},
        {0, 4, 4, {101, 104}},  // the whole local zorbit
        {30, 14, 4, {}},
    };
    // Trace for instance 0: only zorbit-2 jobs in phase 4 count, which are 101 and 104; 102 and
    // 106 are of zorbit 3, and 103 is in phase 2. The 7 in front stays, and only what follows it
    // is sorted.
    for (const auto& c : cases) {
        std::vector<long long> jobs{7};
        EXPECT_TRUE(db.getJobsInPhaseForInstance(9, c.instance, static_cast<KMOpType>(c.opType), c.phase, jobs));
        std::sort(jobs.begin() + 1, jobs.end());
        std::vector<long long> expected{7};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(expected, jobs) << c.instance << " " << c.opType << " " << c.phase;
    }

    breakColumn("JMBkpJobInfo", "bkpLevel");
    EvLogCapture capture;
    EXPECT_FALSE(db.getLogsOnlyOnlineFullBackupsRunningForInstance(9, 30, ids));
    // The database layer runs the statement at the first fetch.
    const EvLogRecord* line = lineStarting(capture, "Fetch cursor failed. Error [1001] = ");
    ASSERT_NE(nullptr, line) << lines(capture);
    EXPECT_EQ("KMManageDBForJM::getLogsOnlyOnlineFullBackupsRunningForInstance()", line->tag);
    EXPECT_EQ(9, line->jobId);
    // Breaking currentPhase makes the phase query fail in the same way.
    breakColumn("JMJobInfo", "currentPhase");
    capture.clear();
    std::vector<long long> jobs;
    EXPECT_FALSE(db.getJobsInPhaseForInstance(9, 30, static_cast<KMOpType>(4), 4, jobs));
    line = lineStarting(capture, "Fetch cursor failed. Error [1001] = ");
    ASSERT_NE(nullptr, line) << lines(capture);
    EXPECT_EQ("KMManageDBForJM::getJobsInPhaseForInstance()", line->tag);
}

TEST_P(InstanceChecks, SubclientBackupsSyntheticFullsAndInactiveJobs)
{
    // Job 101 is suspended, 102 is a synthetic full on subclient 9, and 103 and 104 are inactive
    // jobs of zorbits 3 and 2.
    liveBackup(101, 2, 7, 5);
    liveBackup(102, 2, 9, 1, 1000, "bkpLevel=64", 14);
    liveBackup(103, 3, 9, 21);
    liveBackup(104, 2, 9, 21);
    const struct {
        unsigned long subclient;
        bool ignoreSuspended, ignoreSynthFull, expected;
    } cases[] = {{7, false, false, true}, {7, true, false, false}, {9, false, true, true},
                 {9, true, true, true} /* inactive is not suspended */, {8, false, false, false}};
    // Subclient 7's only job is suspended, so ignoreSuspended turns its answer false; subclient 8
    // has no job yet.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, db.areBackupsRunningForSubClient(c.subclient, c.ignoreSuspended, c.ignoreSynthFull,
                                                               nullptr))
            << c.subclient << c.ignoreSuspended << c.ignoreSynthFull;
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    liveBackup(105, 2, 8);
    // Job 105 is added after the transaction began, and it is found when that transaction is
    // passed in.
    EXPECT_TRUE(db.areBackupsRunningForSubClient(8, true, true, &tran));
    tran.rollbackTran();

    // The third argument is the job id the error line carries (44 below).
    EXPECT_TRUE(db.IsSynthFullJobRunningForSubClient(9, 0, 1));
    EXPECT_FALSE(db.IsSynthFullJobRunningForSubClient(7, 0, 1));

    std::vector<long long> ids{5};
    EXPECT_TRUE(db.getInactiveJobsForSubclient(1, 9, ids));
    std::sort(ids.begin() + 1, ids.end());
    EXPECT_EQ((std::vector<long long>{5, 103, 104}), ids);
    // Subclient 7 has no inactive job, so ids keeps its three entries; the list is appended to and
    // never cleared.
    EXPECT_TRUE(db.getInactiveJobsForSubclient(1, 7, ids));
    EXPECT_EQ(3u, ids.size());

    breakColumn("JMBkpJobInfo", "mediaAgentName");
    EvLogCapture capture;
    EXPECT_TRUE(db.IsSynthFullJobRunningForSubClient(7, 0, 44)) << "a failed read counts as running";
    const EvLogRecord* line = lineStarting(capture, "Failed to retrieve job ID for appId [7]: ");
    ASSERT_NE(nullptr, line) << lines(capture);
    EXPECT_EQ("Database  ", line->tag);
    EXPECT_EQ(44, line->jobId);
    // A failed read leaves ids as it was.
    EXPECT_FALSE(db.getInactiveJobsForSubclient(44, 9, ids));
    EXPECT_EQ(3u, ids.size());
    EXPECT_NE(nullptr, lineStarting(capture, "KMManageDBForJM::getInactiveJobsForSubclient(), Failed to get multiple "
                                             "rows from table [JMBkpJobInfo], Error [1001], ["))
        << lines(capture);
    // With the JMChkBkpJobRunningForSC procedure gone, the subclient check answers false and logs
    // a one-row error.
    exec("DELETE FROM KMDBProcedure WHERE name = 'JMChkBkpJobRunningForSC'");
    EXPECT_FALSE(db.areBackupsRunningForSubClient(7, false, false, nullptr));
    EXPECT_NE(nullptr, lineStarting(capture, "KMManageDBForJM::areBackupsRunningForSubClient() Get one row failed. "
                                             "Error [1001] = "))
        << lines(capture);
}

TEST_P(InstanceChecks, SelectiveOnlineFulls)
{
    std::list<long long> ids{1};
    EXPECT_FALSE(db.isSelectiveOnlineFullInProgress(9, 5, static_cast<KMAppType>(22), 0, 30, ids))
        << "the row of zeros is passed over";
    EXPECT_EQ(1u, ids.size());

    // Subclient 7 is client 5's type 22 agent on instance 30 in zorbit 2, so zorbit 0 and zorbit 2
    // both find job 101.
    liveBackup(101, 2, 7, 1, 1000, "bkpattributes=32");
    for (int zorbit : {0, 2}) {
        ids.assign(1, 1);
        EXPECT_TRUE(db.isSelectiveOnlineFullInProgress(9, 5, static_cast<KMAppType>(22), zorbit, 30, ids)) << zorbit;
        EXPECT_EQ((std::list<long long>{1, 101}), ids);
    }
    ids.clear();
    // Instance 31 and zorbit 3 both miss the job, and ids stays empty.
    EXPECT_FALSE(db.isSelectiveOnlineFullInProgress(9, 5, static_cast<KMAppType>(22), 0, 31, ids));
    EXPECT_FALSE(db.isSelectiveOnlineFullInProgress(9, 5, static_cast<KMAppType>(22), 3, 30, ids));
    EXPECT_TRUE(ids.empty());

    // With bkpattributes cleared, the extended attribute alone still marks job 101.
    exec("UPDATE JMBkpJobInfo SET bkpattributes = 0, bkpAttributesEx = 1048576 WHERE jobId = 101");
    EXPECT_TRUE(db.isSelectiveOnlineFullInProgress(9, 5, static_cast<KMAppType>(22), 0, 30, ids))
        << "the extended attribute marks one too";
    EXPECT_EQ(std::list<long long>{101}, ids);

    // A broken column makes the row loop fail; the check answers false and logs getNextRow's error
    // under its own tag.
    breakColumn("JMBkpJobInfo", "bkpAttributesEx");
    EvLogCapture capture;
    EXPECT_FALSE(db.isSelectiveOnlineFullInProgress(9, 5, static_cast<KMAppType>(22), 0, 30, ids));
    const EvLogRecord* line = lineStarting(capture, "getNextRow failed. Error [1001] = ");
    ASSERT_NE(nullptr, line) << lines(capture);
    EXPECT_EQ("KMManageDBForJM::isSelectiveOnlineFullInProgress()", line->tag);
}

}  // namespace
}  // namespace rj
