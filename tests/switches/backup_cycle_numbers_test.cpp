// Backup cycle numbers and cycle flags of subclients, and synthetic-full
// submission for turbo and reference-copy subclients.
#include "support/CompletedBackupsFixture.h"

#include "Db/Cursor/JMGetRowCount.h"
#include "jobmanager/JMAppMgr.h"
#include "platform/task/EvTask.h"

#include <thread>
#include <vector>

namespace {

namespace prop = kmobj::prop;

// Synthetic-full requests that EvTask keeps are cleared before and after each test, so every test
// sees only the requests it caused.
class CycleNumbers : public CompletedBackupsTest {
protected:
    void SetUp() override
    {
        CompletedBackupsTest::SetUp();
        EvTask::clearSyntheticFullRequests();
    }
    void TearDown() override
    {
        EvTask::clearSyntheticFullRequests();
        CompletedBackupsTest::TearDown();
    }
    // Returns -1 on any read failure, where the shared countRows of RowCount.h returns minus the
    // database code.
    static int countRows(const char* table, const std::string& condition)
    {
        JMGetRowCount count(nullptr);
        count.setValues(table, condition.c_str());
        return getOneRow(&count, false, -1, 0) == 0 ? count.getDataPtr()->rowCount : -1;
    }
    JMAppMgr mgr;
};
// Every test runs twice, with parameter values 1 and 0, and modeName names each run.
INSTANTIATE_TEST_SUITE_P(Modes, CycleNumbers, ::testing::Values(1, 0), modeName);

TEST_P(CycleNumbers, FullCycleNumberReadAndMovedOn)
{
    EXPECT_EQ(0, mgr.getBackupCycleNumber(2, 1002, nullptr, 1)) << "never set reads as 0, told apart from -1";
    setSubclientNumber(1002, prop::kFullBackupCycleNum, 4);
    EXPECT_EQ(4, mgr.getBackupCycleNumber(2, 1002, nullptr, 1));
    // The subclient is given as "zorbit:subclient". An unknown subclient (2:9999) and text that is
    // not a number are both refused with false.
    EXPECT_TRUE(mgr.incrementBackupCycleNumber("2:1002", nullptr));
    // Reading with zorbit 0 still finds subclient 1002's number, now 5 after one increment from 4.
    EXPECT_EQ(5, mgr.getBackupCycleNumber(0, 1002, nullptr, 1));
    EXPECT_FALSE(mgr.incrementBackupCycleNumber("2:9999", nullptr));
    EXPECT_FALSE(mgr.incrementBackupCycleNumber("not a number", nullptr));

    // In the caller's transaction: its own write is seen, and undone with it.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    EXPECT_TRUE(mgr.incrementBackupCycleNumber("2:1002", &tran));
    EXPECT_EQ(6, mgr.getBackupCycleNumber(2, 1002, &tran, 1));
    ASSERT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(5, mgr.getBackupCycleNumber(2, 1002, nullptr, 1));

    EvLogCapture capture;
    // The last argument is the job the log line carries: the 8 passed here comes back as
    // line->jobId.
    EXPECT_EQ(-1, mgr.getBackupCycleNumber(2, 9999, nullptr, 8));
    const EvLogRecord* line =
        findLine(capture, "Could not get application for getBackupCycleNumber for appId = 9999, ret = 100");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("AppManager", line->tag);
    EXPECT_EQ(8, line->jobId);
}

TEST_P(CycleNumbers, ConcurrentIncrementsNeverHandOutOneNumberTwice)
{
    // Four threads, each with its own JMAppMgr, make 10 increments each, 40 in all from 0. The
    // sequence must end at exactly 40. Two threads that stored the same number would leave it
    // lower.
    constexpr int kThreads = 4;
    constexpr int kEach = 10;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &failures] {
            JMAppMgr own;
            for (int i = 0; i < kEach; ++i)
                failures[t] += own.incrementBackupCycleNumberSequence("2:1004", nullptr) ? 0 : 1;
        });
    for (std::thread& t : threads)
        t.join();
    for (int f : failures)
        EXPECT_EQ(0, f);
    EXPECT_EQ(static_cast<unsigned long>(kThreads * kEach), mgr.getBackupCycleNumberSequence(2, 1004, 1, nullptr));
}

TEST_P(CycleNumbers, CycleNumberSequence)
{
    // Set to 41, one increment gives 42. Setting an unknown subclient fails.
    EXPECT_TRUE(mgr.setBackupCycleNumberSequence("2:1001", 41, nullptr));
    EXPECT_TRUE(mgr.incrementBackupCycleNumberSequence("2:1001", nullptr));
    EXPECT_EQ(42u, mgr.getBackupCycleNumberSequence(2, 1001, 1, nullptr));
    EXPECT_FALSE(mgr.setBackupCycleNumberSequence("2:9999", 1, nullptr));

    EvLogCapture capture;
    // An unknown subclient's sequence reads as 0, and the failed lookup is logged.
    EXPECT_EQ(0u, mgr.getBackupCycleNumberSequence(2, 9999, 3, nullptr));
    EXPECT_TRUE(logged(capture, "Could not get application for getBackupCycleNumberSequence for appId = 9999, ret = 100"))
        << allLines(capture);
}

TEST_P(CycleNumbers, FlagsOfTheOwnedSubclient)
{
    EXPECT_FALSE(mgr.getVerifySyntheticFullOnSubclient(1, 2, 1002));
    EXPECT_TRUE(mgr.setVerifySyntheticFullOnSubclient(1, 2, 1002));
    EXPECT_TRUE(mgr.getVerifySyntheticFullOnSubclient(1, 2, 1002));
    EXPECT_TRUE(mgr.clearVerifySyntheticFullOnSubclient(1, 2, 1002));
    EXPECT_FALSE(mgr.getVerifySyntheticFullOnSubclient(1, 2, 1002));
    setSubclientNumber(1002, prop::kVerifySyntheticFull, -3);
    EXPECT_FALSE(mgr.getVerifySyntheticFullOnSubclient(1, 2, 1002)) << "0 or below reads as off";

    // pendingRow is the exact row a reader that bypasses JMAppMgr would look for. Setting the flag
    // true makes one such row, and setting it false removes it again.
    const std::string pendingRow =
        "componentNameId = 1002 AND attrName = N'SynthFullFinishPending' AND attrVal = N'1' AND modified = 0";
    EXPECT_FALSE(mgr.isSynthFullFinishPending(1, 2, 1002));
    EXPECT_TRUE(mgr.setSynthFullFinishPending(1, 2, 1002, true));
    EXPECT_TRUE(mgr.isSynthFullFinishPending(1, 2, 1002));
    EXPECT_EQ(1, countRows("APP_SubClientProp", pendingRow)) << "the row the direct reader looks for";
    EXPECT_TRUE(mgr.setSynthFullFinishPending(1, 2, 1002, false));
    EXPECT_FALSE(mgr.isSynthFullFinishPending(1, 2, 1002));
    EXPECT_EQ(0, countRows("APP_SubClientProp", pendingRow));

    // An uninstalled subclient has no configuration; an unknown one no row.
    for (unsigned long id : {1003UL, 9999UL}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(mgr.setVerifySyntheticFullOnSubclient(1, 2, id));
        EXPECT_FALSE(mgr.clearVerifySyntheticFullOnSubclient(1, 2, id));
        EXPECT_FALSE(mgr.getVerifySyntheticFullOnSubclient(1, 2, id));
        EXPECT_FALSE(mgr.setSynthFullFinishPending(1, 2, id, true));
        EXPECT_FALSE(mgr.isSynthFullFinishPending(1, 2, id));
    }
}

TEST_P(CycleNumbers, FlagsBySubclientId)
{
    EXPECT_FALSE(mgr.getForceToDifferential(1, 1002, nullptr));
    EXPECT_TRUE(mgr.setForceToDifferential(1, 1002, true, nullptr));
    EXPECT_TRUE(mgr.getForceToDifferential(1, 1002, nullptr));

    // The cycle type is stored as given: 3 in, 3 out.
    mgr.setCurrentCycleTypeFlag(1, 1002, 3, nullptr);
    EXPECT_EQ(3u, mgr.getCurrentCycleTypeFlag(1, 1002, nullptr));

    EXPECT_FALSE(mgr.IsIncrementalImageMode(1, 1002, nullptr));
    setSubclientNumber(1002, prop::kUseIncremental, 2);
    EXPECT_TRUE(mgr.IsIncrementalImageMode(1, 1002, nullptr));

    mgr.setFastIncrementalForCurrentCycle(1, 1002, true, nullptr);
    EXPECT_TRUE(mgr.getFastIncrementalForCurrentCycle(1, 1002, nullptr));
    mgr.setFastIncrementalOption(1, 1002, 7, nullptr);
    EXPECT_TRUE(mgr.IsFastIncrementalEnabled(1, 1002, nullptr)) << "any non-zero value stores true";
    mgr.setFastIncrementalOption(1, 1002, 0, nullptr);
    EXPECT_FALSE(mgr.IsFastIncrementalEnabled(1, 1002, nullptr));

    EvLogCapture capture;
    // An unknown subclient's failed read falls back to 1. It logs an error with KM_PROP_NOT_FOUND
    // and a level-5 trace line tagged with the method's name.
    EXPECT_EQ(1u, mgr.getCurrentCycleTypeFlag(4, 9999, nullptr)) << "a failed read gives 1";
    EXPECT_TRUE(logged(capture, "Failed to get current cycle type for subclient [9999] ret = [" +
                                    std::to_string(KM_PROP_NOT_FOUND) + "]"))
        << allLines(capture);
    const EvLogRecord* trace = findLine(capture, " nCycleType = [1]");
    ASSERT_NE(nullptr, trace);
    EXPECT_EQ("getCurrentCycleTypeFlag", trace->tag);
    EXPECT_EQ(5, trace->level);
    EXPECT_FALSE(mgr.setForceToDifferential(4, 9999, true, nullptr));
    EXPECT_TRUE(logged(capture, "Could not set force to differential to 1 for 9999 ret = " +
                                    std::to_string(KM_PROP_NOT_FOUND) + "."))
        << allLines(capture);
}

TEST_P(CycleNumbers, SyntheticFullSubmission)
{
    // lastLevel 0 adds no completed backup. requests is how many synthetic-full requests must
    // reach EvTask, and full is the flag the one request must carry.
    struct Case {
        const char* what;
        bool turbo, refCopy;
        long long firstTurboJob;
        bool refCopyDone;
        int lastLevel;     // 0: no backup
        bool ok;
        int requests;      // 0 or 1
        bool full;
    };
    // From these rows: a turbo subclient with a first turbo job asks for a full after level 1 or
    // 64, and not after level 2 or 128. Level 4, or no backup at all, makes the call fail with
    // nothing sent. A reference copy asks only once its first backup is done, and never for a
    // full.
    const Case cases[] = {
        {"neither turbo nor reference copy", false, false, 0, false, 1, true, 0, false},
        {"turbo without a turbo job yet", true, false, 0, false, 1, true, 0, false},
        {"turbo after a full", true, false, 77, false, 1, true, 1, true},
        {"turbo after a synthetic full of level 64", true, false, 77, false, 64, true, 1, true},
        {"turbo after an incremental", true, false, 77, false, 2, true, 1, false},
        {"turbo after level 128", true, false, 77, false, 128, true, 1, false},
        {"turbo after an unsupported level", true, false, 77, false, 4, false, 0, false},
        {"turbo without any backup", true, false, 77, false, 0, false, 0, false},
        {"both: the turbo path", true, true, 77, true, 1, true, 1, true},
        {"reference copy before its first backup", false, true, 0, false, 1, true, 0, false},
        {"reference copy: never a full", false, true, 0, true, 1, true, 1, false},
    };
    for (const Case& c : cases) {
        CASE_TRACE(c);
        // Requests, subclient properties and job rows are reset for each case, so an earlier
        // case's backup or request cannot decide this one.
        EvTask::clearSyntheticFullRequests();
        sql("DELETE FROM APP_SubClientProp");
        sql("DELETE FROM JMJobStats");
        setSubclientNumber(1002, prop::kTurboMode, c.turbo ? 1 : 0);
        setSubclientNumber(1002, prop::kReferenceCopySubclient, c.refCopy ? 1 : 0);
        setSubclientNumber(1002, prop::kFirstTurboJobId, c.firstTurboJob);
        setSubclientNumber(1002, prop::kRefCopyFirstBackupDone, c.refCopyDone ? 1 : 0);
        if (c.lastLevel != 0) {
            // One completed backup, job 850, at the case's level.
            CompletedBackup b = backup(850, 10, 20);
            b.level = c.lastLevel;
            add(b);
        }
        EXPECT_EQ(c.ok, mgr.submitSyntheticFullForSC(1002, nullptr));
        const std::vector<EvTask::SyntheticFullRequest> sent = EvTask::syntheticFullRequests();
        ASSERT_EQ(static_cast<size_t>(c.requests), sent.size());
        if (c.requests == 1) {
            EXPECT_EQ(1, sent[0].kind);
            EXPECT_EQ(1002, sent[0].subclientId);
            EXPECT_EQ(c.full, sent[0].full);
        }
    }
}

TEST_P(CycleNumbers, SubmissionFailuresAndTheList)
{
    setSubclientNumber(1002, prop::kTurboMode, 1);
    setSubclientNumber(1002, prop::kFirstTurboJobId, 5);
    add(backup(851, 10, 20));
    // With failing turned on, EvTask's start call fails, so submission returns false and logs. The
    // expected text keeps the double space exactly as it is logged.
    EvTask::failSyntheticFullJobs(true);
    EvLogCapture capture;
    EXPECT_FALSE(mgr.submitSyntheticFullForSC(1002, nullptr));
    const EvLogRecord* line =
        findLine(capture, "Error returned from  EvTask::startSyntheticFullJob. for subclient [1002]");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("submitSyntheticFullForSC", line->tag);
    EvTask::failSyntheticFullJobs(false);

    capture.clear();
    EXPECT_FALSE(mgr.submitSyntheticFullForSC(1003, nullptr)) << "an uninstalled subclient has no configuration";
    EXPECT_TRUE(logged(capture, "Failed to construct ApplicationID object for subclient [1003]."));

    capture.clear();
    // The list call returns true even though 1003 and 9999 fail. Each failure is logged, and 1002
    // is still submitted after 1003's failure.
    EXPECT_TRUE(mgr.submitSyntheticFullForSCList({1003, 1002, 9999}, nullptr));
    EXPECT_TRUE(logged(capture, "Error : Failed to submit synthetic full for subclient [1003]"));
    EXPECT_TRUE(logged(capture, "Error : Failed to submit synthetic full for subclient [9999]"));
    ASSERT_EQ(1u, EvTask::syntheticFullRequests().size()) << "the failures did not stop the loop";
    EXPECT_EQ(1002, EvTask::syntheticFullRequests()[0].subclientId);

    capture.clear();
    // An empty list succeeds and logs nothing.
    EXPECT_TRUE(mgr.submitSyntheticFullForSCList({}, nullptr));
    EXPECT_TRUE(capture.empty());
}

}  // namespace
