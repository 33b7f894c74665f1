// Questions about one backup cycle: its full job, its last good job, the
// previous cycle's incremental, its data, synthetic fulls, system state and
// committed jobs.
#include "support/CompletedBackupsFixture.h"

#include "Db/Tbl/JMBkpAttemptInfo.h"
#include "jobmanager/KMManageDBForJM.h"

namespace {

// Jobs 901 to 907 of subclient 1002, spread over cycles 2 to 5, serve every query below.
class CycleQueries : public CompletedBackupsTest {
protected:
    void SetUp() override
    {
        CompletedBackupsTest::SetUp();
        // Subclient 1002, configured cycle 4.
        setSubclientNumber(1002, kmobj::prop::kFullBackupCycleNum, 4);
        CompletedBackup b = backup(901, 100, 200);  // full
        b.cycle = 4;
        add(b);
        b = backup(902, 150, 300);                  // synthetic full level, ended last of the fulls
        b.cycle = 4;
        b.level = 64;
        add(b);
        b = backup(903, 350, 400);                  // incremental with the system state
        b.cycle = 4;
        b.level = 2;
        b.attributes = 0x100000;
        add(b);
        b = backup(904, 450, 500);                  // failed only in virtual-machine options
        b.cycle = 4;
        b.level = 2;
        b.attributesEx = 0x200000;
        add(b);
        b = backup(905, 10, 100);                   // the previous cycle's incremental
        b.cycle = 3;
        b.level = 2;
        add(b);
        b = backup(906, 5, 50);                     // an older synthetic full, data deleted
        b.cycle = 2;
        b.level = 64;
        b.opType = 14;
        b.dataStatus = 1;
        add(b);
        b = backup(907, 550, 600);                  // the newest synthetic full opens cycle 5
        b.cycle = 5;
        b.level = 64;
        b.opType = 14;
        add(b);
    }
    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, CycleQueries, ::testing::Values(1, 0), modeName);

TEST_P(CycleQueries, FullAndLastGoodJobOfACycle)
{
    struct Case {
        const char* what;
        bool nonFailedVm;  // else the full job
        int cycle;
        bool ok;
        long long job;
    };
    // In every failing case the output job stays at -1, so a failure never writes it.
    const Case cases[] = {
        {"the full that ended last", false, 4, true, 902},
        {"no full in the cycle", false, 3, false, -1},
        {"the newest good job skips the VM-only failure", true, 4, true, 903},
        {"the previous cycle", true, 3, true, 905},
        {"cycle 0 is refused", false, 0, false, -1},
        {"cycle 0 is refused too", true, 0, false, -1},
    };
    // Despite its name, getFirstSuccessFullJobOfCycle returns the full that ended last. In cycle
    // 4, 902 (end 300) wins over 901 (end 200). For non-failed VM jobs, 904 (end 500) is passed
    // over for its attributesEx bit, which leaves 903 (end 400).
    for (const Case& c : cases) {
        CASE_TRACE(c);
        EvLogCapture capture;
        long long job = -1;
        const bool ok = c.nonFailedVm ? db.getLastSuccessFullNonFailedVMJobOfCycle(1, 7, 1002, c.cycle, job, nullptr)
                                      : db.getFirstSuccessFullJobOfCycle(1, 7, 1002, c.cycle, job, nullptr);
        EXPECT_EQ(c.ok, ok);
        EXPECT_EQ(c.job, job);
        // The "Invalid Cycle number" line is expected exactly when the cycle is 0, for both
        // methods.
        EXPECT_EQ(c.cycle == 0, logged(capture, "Invalid Cycle number received")) << allLines(capture);
    }
}

TEST_P(CycleQueries, LastIncrementalOfThePreviousCycle)
{
    long long incr = -1;
    // Job 903 is in cycle 4, so the previous cycle is 3, whose incremental is 905.
    EXPECT_TRUE(db.getLastSuccessfulIncrInPrevCycle(903, 0, 1002, static_cast<KMOpType>(4), incr, nullptr));
    EXPECT_EQ(905, incr);
    // From 905 (cycle 3), the previous cycle 2 holds only the synthetic full 906, so the call
    // answers true with 0. Asking with op type 59 also gives 0.
    EXPECT_TRUE(db.getLastSuccessfulIncrInPrevCycle(905, 2, 1002, static_cast<KMOpType>(4), incr, nullptr));
    EXPECT_EQ(0, incr) << "cycle 2 has none: true with 0";
    EXPECT_TRUE(db.getLastSuccessfulIncrInPrevCycle(903, 2, 1002, static_cast<KMOpType>(59), incr, nullptr));
    EXPECT_EQ(0, incr);
    incr = -1;
    // An unknown job answers false, but the output is still set to 0 first.
    EXPECT_FALSE(db.getLastSuccessfulIncrInPrevCycle(999, 2, 1002, static_cast<KMOpType>(4), incr, nullptr));
    EXPECT_EQ(0, incr) << "cleared first, also when the job has no row";
}

TEST_P(CycleQueries, DataInTheCycleAndSyntheticFulls)
{
    // Only uncompressed bytes from a cycle-4 job count. 905 is in cycle 3, so its 10 bytes are
    // ignored; the same bytes on 904 make the answer true.
    EXPECT_FALSE(db.isValidDataBeingBackedUpInCycle(1, 2, 1002, nullptr)) << "every job moved 0 bytes";
    sql("UPDATE JMBkpStats SET totalUncompBytes = 10 WHERE jobId = 905");
    EXPECT_FALSE(db.isValidDataBeingBackedUpInCycle(1, 2, 1002, nullptr)) << "another cycle's data";
    sql("UPDATE JMBkpStats SET totalUncompBytes = 10 WHERE jobId = 904");
    EXPECT_TRUE(db.isValidDataBeingBackedUpInCycle(1, 2, 1002, nullptr));
    EXPECT_FALSE(db.isValidDataBeingBackedUpInCycle(1, 0, 1002, nullptr)) << "zorbit 0 matches no row";
    EXPECT_FALSE(db.isValidDataBeingBackedUpInCycle(1, 2, 9999, nullptr)) << "no cycle: -1";

    EvLogCapture capture;
    // Only the newest synthetic full, 907, is examined. The deleted 906 is older and does not
    // count; 907's data status of 0 is logged.
    EXPECT_FALSE(db.isLastSynthFullDeleted(1, 2, 1002)) << "an older deleted one does not count";
    EXPECT_TRUE(logged(capture, " datastatus is [0]")) << allLines(capture);
    sql("UPDATE JMBkpStats SET dataStatus = 2 WHERE jobId = 907");
    EXPECT_TRUE(db.isLastSynthFullDeleted(1, 2, 1002));
    EXPECT_FALSE(db.isLastSynthFullDeleted(1, 2, 1001));
}

TEST_P(CycleQueries, SystemStateInTheConfiguredCycle)
{
    int time = -1;
    // Both methods find 903, which has bit 0x100000 (1048576), and return its start time of 350.
    EXPECT_TRUE(db.IsSystemStateIncrPresentForSynthFull(2, 1002, 1, time, nullptr));
    EXPECT_EQ(350, time);
    time = -1;
    EXPECT_TRUE(db.IsSystemStateJobPresentForSynthFull(2, 1002, 1, time, nullptr));
    EXPECT_EQ(350, time);

    // Only a full carries the bit: a job of any level counts, an incremental does not.
    sql("UPDATE JMBkpStats SET bkpattributes = 0 WHERE jobId = 903");
    // With the bit moved to the full 901, the incremental variant fails and leaves time untouched.
    // The any-level variant finds 901 and returns 100.
    sql("UPDATE JMBkpStats SET bkpattributes = 1048576 WHERE jobId = 901");
    time = -1;
    EXPECT_FALSE(db.IsSystemStateIncrPresentForSynthFull(2, 1002, 1, time, nullptr));
    EXPECT_EQ(-1, time);
    EXPECT_TRUE(db.IsSystemStateJobPresentForSynthFull(2, 1002, 1, time, nullptr));
    EXPECT_EQ(100, time);

    EvLogCapture capture;
    // With the bit cleared everywhere, neither variant can find a job, and the missing job is
    // logged.
    sql("UPDATE JMBkpStats SET bkpattributes = 0");
    EXPECT_FALSE(db.IsSystemStateJobPresentForSynthFull(2, 1002, 1, time, nullptr));
    EXPECT_TRUE(logged(capture, "Previous cycle does not have System State job.")) << allLines(capture);

    // A configured cycle of 0 and a subclient with no cycle (9999) each fail with their own log
    // line.
    setSubclientNumber(1001, kmobj::prop::kFullBackupCycleNum, 0);
    EXPECT_FALSE(db.IsSystemStateIncrPresentForSynthFull(2, 1001, 1, time, nullptr));
    EXPECT_TRUE(logged(capture, "Got previous cycle number as zero. This job does not includes system state backup."));
    EXPECT_FALSE(db.IsSystemStateJobPresentForSynthFull(2, 9999, 1, time, nullptr));
    EXPECT_TRUE(logged(capture, "Failed to previous cycle number."));
}

TEST_P(CycleQueries, PreviousBackupCommitted)
{
    long long job = -1;
    KMBkpLevel level = static_cast<KMBkpLevel>(-1);
    // Sets displayStatus to 16 on 902 and 903. Only the newest job is checked, and 904 does not
    // have 16, so the first call fails with job untouched.
    sql("UPDATE JMBkpStats SET displayStatus = 16 WHERE jobId IN (902, 903)");
    EXPECT_FALSE(db.isPreviousBackupCommitted(1, 1002, job, level)) << "the newest (904) is not committed";
    EXPECT_EQ(-1, job);
    // 1099511627776 is 1 << 40. With this bit in bkpAttributesEx, 904 is skipped, so 903 (level 2)
    // is the job examined.
    sql("UPDATE JMBkpStats SET bkpAttributesEx = 1099511627776 WHERE jobId = 904");
    EXPECT_TRUE(db.isPreviousBackupCommitted(1, 1002, job, level)) << "904 is skipped; 903 is examined";
    EXPECT_EQ(903, job);
    EXPECT_EQ(2, static_cast<int>(level));
    job = -1;
    EXPECT_FALSE(db.isPreviousBackupCommitted(1, 1001, job, level));
    EXPECT_EQ(-1, job);
}

TEST_P(CycleQueries, ADatabaseErrorIsNoCommit)
{
    // Without JMBkpStats every query fails with error 1001. Each method returns false, leaves its
    // outputs as they were, and logs the code with errorText.
    exec("DROP TABLE JMBkpStats");
    EvLogCapture capture;
    long long job = -1;
    KMBkpLevel level = static_cast<KMBkpLevel>(-1);
    EXPECT_FALSE(db.isPreviousBackupCommitted(3, 1002, job, level));
    EXPECT_EQ(-1, job);
    EXPECT_EQ(-1, static_cast<int>(level));
    EXPECT_TRUE(logged(capture, "Failed to get one row from table JMBkpStats to check if previous job was committed, "
                                "Error [1001], [" + errorText(1001) + "]."))
        << allLines(capture);
    int time = 0;
    EXPECT_FALSE(db.IsSystemStateJobPresentForSynthFull(2, 1002, 1, time, nullptr));
    EXPECT_TRUE(logged(capture, "Failed to check if previous cycle has System State job, Error [1001-" +
                                    errorText(1001) + "]"));
    long long full = -1;
    EXPECT_FALSE(db.getFirstSuccessFullJobOfCycle(1, 2, 1002, 4, full, nullptr));
    EXPECT_FALSE(db.getLastSuccessfulIncrInPrevCycle(903, 2, 1002, static_cast<KMOpType>(4), full, nullptr));
}

TEST_P(CycleQueries, UserCommittedJobOfTheCurrentCycle)
{
    sql("UPDATE JMBkpStats SET displayStatus = 16 WHERE jobId IN (901, 902, 905)");
    struct Case {
        const char* what;
        long long jobId;
        int zorbitId;
        bool ok;
        long long committed;
        int level;
    };
    // Unlike isPreviousBackupCommitted, failures here still set committed and level to 0 from -1.
    // In cycle 4 the newest committed job is 902 (level 64). Excluding 902 itself leaves 901
    // (level 1).
    const Case cases[] = {
        {"the newest committed of the job's cycle", 904, 0, true, 902, 64},
        {"the job itself is left out", 902, 2, true, 901, 1},
        {"only the job itself is committed: true with 0", 905, 2, true, 0, 0},
        {"another zorbit has no such job", 907, 3, false, 0, 0},
        {"no such job", 999, 2, false, 0, 0},
    };
    for (const Case& c : cases) {
        CASE_TRACE(c);
        long long committed = -1;
        KMBkpLevel level = static_cast<KMBkpLevel>(-1);
        EXPECT_EQ(c.ok, db.IsUserCommittedJobInCurrentCycle(c.jobId, c.zorbitId, committed, level));
        EXPECT_EQ(c.committed, committed);
        EXPECT_EQ(c.level, static_cast<int>(level));
    }
    long long committed = -1;
    KMBkpLevel level = static_cast<KMBkpLevel>(-1);

    // A running job's cycle is the newest of its application's (4 once 907 is gone).
    sql("DELETE FROM JMJobStats WHERE jobId = 907");
    sql("INSERT INTO JMJobStats (jobId, zorbitId, opType) VALUES (950, 2, 4)");
    sql("INSERT INTO JMJobInfo (jobId, zorbitId, opType, state, jobStartTime, failureReason) "
        "VALUES (950, 2, 4, 1, 700, '')");
    sql("INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId, currentPolicy) VALUES (950, 2, 1002, 0)");
    EvLogCapture capture;
    EXPECT_TRUE(db.IsUserCommittedJobInCurrentCycle(950, 2, committed, level));
    EXPECT_EQ(902, committed);
    const EvLogRecord* line =
        findLine(capture, "The last user committed job in current cycle is [902] backup level [64]");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("IsUserCommittedJobInCurrentCycle", line->tag);
    // The result line is logged at level 3, tagged with the method's name.
    EXPECT_EQ(3, line->level);
}

TEST_P(CycleQueries, RestartStringOfACommittedJobGoesToTheNewestAttempt)
{
    // Job 960 is live with two attempts; the committed job 961 has a restart string.
    sql("INSERT INTO JMJobStats (jobId, zorbitId, opType) VALUES (960, 2, 4), (961, 2, 4), (962, 2, 4)");
    sql("INSERT INTO JMJobInfo (jobId, zorbitId, opType, state, jobStartTime, failureReason, restartString) VALUES "
        "(960, 2, 4, 1, 1, '', NULL), (961, 2, 4, 1, 1, '', 'O''Brien:7'), (962, 2, 4, 1, 1, '', NULL)");
    // Attempt 2 has both the higher number and the later end time (200), so the copy target is the
    // same whichever one decides.
    for (int attempt : {1, 2}) {
        JMBkpAttemptInfo a(nullptr);
        a.getDataPtr()->jobId = 960;
        a.getDataPtr()->zorbitId = 2;
        a.getDataPtr()->attemptNum = attempt;
        a.getDataPtr()->endTime = attempt * 100;
        ASSERT_EQ(0, a.rowInsert(true));
    }
    auto restartOf = [](int attempt) {
        JMBkpAttemptInfo a(nullptr);
        a.setWhere("jobId = 960 AND attemptNum = %d", attempt);
        // The result code is ignored. A null restartString reads back as "(null)", which separates
        // an unwritten attempt from an empty string.
        getOneRow(&a, false, -1, 0);
        const char* text = a.getDataPtr()->restartString;
        return std::string(text ? text : "(null)");
    };
    EXPECT_TRUE(db.copyRestartStringOfCommittedJob(960, 961, 2, nullptr));
    EXPECT_EQ("O'Brien:7", restartOf(2)) << "a quote in the string stays a quote";
    EXPECT_EQ("(null)", restartOf(1)) << "only the newest attempt";
    // Job 962's restart string is NULL, yet the newest attempt reads back as an empty string
    // afterwards.
    EXPECT_TRUE(db.copyRestartStringOfCommittedJob(960, 962, 2, nullptr));
    EXPECT_EQ("", restartOf(2)) << "an empty restart string is written too";

    EvLogCapture capture;
    EXPECT_FALSE(db.copyRestartStringOfCommittedJob(960, 999, 2, nullptr));
    EXPECT_TRUE(logged(capture, "Error : Failed to get restart string for committed job [999]."));
    // Job 963 has no attempts, so the update changes no row. This is reported as error 100 and the
    // call returns false.
    EXPECT_FALSE(db.copyRestartStringOfCommittedJob(963, 961, 2, nullptr)) << "a job without attempts";
    EXPECT_TRUE(logged(capture, "Error : Failed to update restart string from committed job [961] in attempts table. "
                                "Error [100 - " + errorText(100) + "]."))
        << allLines(capture);
}

}  // namespace
