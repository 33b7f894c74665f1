// Triggers fired and cleaned: removal by job, code, id and client with the
// callbacks, moved triggers, dirty flags, and the start-up clean-up.
#include "support/DependencyTestSupport.h"

#include <atomic>

namespace {

// Filled by both callbacks: recordA adds 1000 to the code and recordB adds 2000, so 1008 means
// recordA heard code 8.
std::vector<int> g_fired;
void recordA(JMDependencyCode c) { g_fired.push_back(1000 + c); }
void recordB(JMDependencyCode c) { g_fired.push_back(2000 + c); }

}  // namespace

// Every test runs with recordA registered, and g_fired is emptied first so that each test sees
// only its own calls.
class Triggers : public DependencyTest {
protected:
    void SetUp() override
    {
        DependencyTest::SetUp();
        g_fired.clear();
        JMJobDependency::addCallbackFunction(recordA);
    }
    void TearDown() override
    {
        // recordB is removed twice because a test may register it twice; removing a callback that
        // is not registered does nothing, as CallbacksRunPerRegistrationInOrder checks.
        JMJobDependency::removeCallbackFunction(recordA);
        JMJobDependency::removeCallbackFunction(recordB);
        JMJobDependency::removeCallbackFunction(recordB);
        DependencyTest::TearDown();
    }
    // Points the stored RemoveJMDependencyTrigger procedure at a table that does not exist, so any
    // removal that reaches it fails.
    void failRemovals() { exec("UPDATE KMDBProcedure SET body = 'SELECT x FROM NoSuchTable' WHERE name = 'RemoveJMDependencyTrigger'"); }
};
DB_MODES(Triggers);

TEST_P(Triggers, RemovingByJobAndCodeFreesItsWaiters)
{
    // Job 20 is awaited with every code; 21 with code 8.
    ASSERT_EQ(0, addLiveJob(20));
    ASSERT_EQ(0, addLiveJob(21));
    // The waiting jobs are 11, 14, 18, 26, 74 and 138: 10 plus each code.
    for (int c : {1, 4, 8, 16, 64, 128})
        dep.addDependency(10 + c, 20, code(c), false, false, "", nullptr);
    dep.addDependency(300, 21, code(8), false, false, "", nullptr);

    EvLogCapture capture;
    EXPECT_TRUE(dep.removeDependencyOnJob(20, code(8)));
    // Code 8 takes codes 1 and 16 of the job with it.
    EXPECT_EQ(0, countRows("JMDependencyTriggerTable", "jobId = 20 AND triggerCode IN (1, 8, 16)"));
    // Codes 1, 8 and 16 go, freeing jobs 11, 18 and 26. Codes 4, 64 and 128 stay, and job 300's
    // wait on job 21 is untouched.
    EXPECT_EQ(0, countRows("JMDependencyTable", "jobId IN (11, 18, 26)"));
    EXPECT_EQ(3, countRows("JMDependencyTriggerTable", "jobId = 20"));
    EXPECT_EQ(1, countRows("JMDependencyTable", "jobId = 300"));
    // One callback fires for the call, with the code asked for, though three waits were freed.
    EXPECT_EQ(std::vector<int>{1008}, g_fired);
    ASSERT_EQ(1u, capture.size());
    // The count logged is of waits deleted, at level 5, under the tag "Database  " with its two
    // trailing spaces.
    EXPECT_EQ("JMJobDependency::removeTrigger(), No of dependencies deleted = 3.", capture.records()[0].text);
    EXPECT_EQ(5, capture.records()[0].level);
    EXPECT_EQ("Database  ", capture.records()[0].tag);

    for (int c : {4, 64, 128}) {
        EXPECT_TRUE(dep.removeDependencyOnJob(20, code(c)));
        EXPECT_EQ(0, countRows("JMDependencyTable", "jobId = " + std::to_string(10 + c))) << c;
    }
    // Each later removal fires once, with its own code.
    EXPECT_EQ((std::vector<int>{1008, 1004, 1064, 1128}), g_fired);
    EXPECT_EQ(0, countRows("JMDependencyTriggerTable", "jobId = 20"));
}

TEST_P(Triggers, NothingToRemoveIsSuccessWithoutTheProcedure)
{
    ASSERT_EQ(0, addLiveJob(20));
    dep.addDependency(10, 20, code(4), false, false, "", nullptr);
    // From here on, the stored removal procedure fails.
    failRemovals();
    // The test finds nothing of these codes: the failing procedure never runs.
    for (int c : {1, 8, 32, 64, 128})
        EXPECT_TRUE(dep.removeTrigger(20, code(c), 0, 7)) << c;
    // No code asked for had a trigger on job 20, so each call returned true without running the
    // procedure, and no callback fired.
    EXPECT_TRUE(g_fired.empty());
    // Code 4 has no test: the procedure runs and fails.
    EvLogCapture capture;
    // The code-4 trigger exists, so the failing procedure makes the call return false and the wait
    // survives.
    EXPECT_FALSE(dep.removeDependencyOnJob(20, code(4)));
    ASSERT_EQ(1u, capture.size());
    EXPECT_THAT(capture.records()[0].text,
                ::testing::StartsWith("JMJobDependency::removeTrigger(), Failed to remove dependencies with Error ["));
    EXPECT_EQ(1, countRows("JMDependencyTable"));
}

TEST_P(Triggers, ATriggerNobodyWaitsOnGoesWithoutCallbacks)
{
    int id = 0;
    dep.addDependency(10, 20, code(1), false, false, "", &id);
    // Job 10's wait goes first, so the trigger has no waiter left.
    ASSERT_TRUE(dep.removeJobDependency(10));
    EXPECT_TRUE(dep.removeDependencyOnJob(20, code(1)));
    EXPECT_EQ(0, countRows("JMDependencyTriggerTable"));
    // The trigger was removed, but no callback fires for a trigger that nobody waits on.
    EXPECT_TRUE(g_fired.empty());
}

TEST_P(Triggers, RemovingByIdTellsCodeZero)
{
    int a = 0, b = 0;
    dep.addDependency(10, 20, code(4), false, false, "", &a);
    // a and b are separate triggers on job 20 with code 4, so removing a leaves b and job 11's
    // wait.
    dep.addDependency(11, 20, code(4), false, true, "", &b);
    EXPECT_TRUE(dep.removeTrigger(a));
    // Removal by id tells the callbacks code 0, heard as 1000.
    EXPECT_EQ(std::vector<int>{1000}, g_fired);
    EXPECT_EQ(0, countRows("JMDependencyTable", "jobId = 10"));
    EXPECT_EQ(1, countRows("JMDependencyTable", "jobId = 11"));
    EXPECT_EQ(1, countRows("JMDependencyTriggerTable"));
}

TEST_P(Triggers, JobIdsAboveThirtyTwoBitsMatchTheirRows)
{
    // The rows hold the low 32 bits; the removal's test must look for those.
    const long long big = (1LL << 32) + 77;
    // big is 4294967373; its low 32 bits are 77.
    ASSERT_EQ(0, addLiveJob(77));
    dep.addDependency(10, big, code(8), false, false, "", nullptr);
    // The trigger row holds 77, not the full id.
    ASSERT_EQ(1, countRows("JMDependencyTriggerTable", "jobId = 77"));
    EXPECT_TRUE(dep.removeDependencyOnJob(big, code(8)));
    EXPECT_EQ(0, countRows("JMDependencyTriggerTable"));
    EXPECT_EQ(std::vector<int>{1008}, g_fired);
}

TEST_P(Triggers, CallbacksRunPerRegistrationInOrder)
{
    // With recordA from SetUp and recordB twice, each registration is called once, in the order
    // registered.
    JMJobDependency::addCallbackFunction(recordB);
    JMJobDependency::addCallbackFunction(recordB);
    dep.fireCallbackFunction(code(32));
    EXPECT_EQ((std::vector<int>{1032, 2032, 2032}), g_fired);
    // One removal drops one of recordB's two registrations.
    JMJobDependency::removeCallbackFunction(recordB);
    g_fired.clear();
    dep.fireCallbackFunction(code(8));
    EXPECT_EQ((std::vector<int>{1008, 2008}), g_fired);
    JMJobDependency::removeCallbackFunction(recordB);
    JMJobDependency::removeCallbackFunction(recordB);  // not registered: nothing
    g_fired.clear();
    dep.fireCallbackFunction(code(1));
    EXPECT_EQ(std::vector<int>{1001}, g_fired);
}

TEST_P(Triggers, CallbacksHearOfARemovalBeforeTheCallerCommits)
{
    dep.addDependency(10, 20, code(1), false, false, "", nullptr);
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // The callbacks run during the call, before the caller commits or rolls back.
    EXPECT_TRUE(dep.removeDependencyOnJob(20, code(1), &tran));
    EXPECT_EQ(std::vector<int>{1001}, g_fired);
    ASSERT_EQ(0, tran.rollbackTran());
    // Told, yet the caller's rollback kept the wait.
    EXPECT_EQ(1, countRows("JMDependencyTable", "jobId = 10"));
}

TEST_P(Triggers, AClientOnlineFreesEveryJobWaitingOnIt)
{
    ASSERT_EQ(0, addClient(7, "laptop"));
    ASSERT_EQ(0, addClient(8, "desktop"));
    ASSERT_TRUE(db.addOfflineClientDependency(10, 7, 1, false));
    ASSERT_TRUE(db.addOfflineClientDependency(11, 7, 1, false));
    ASSERT_TRUE(db.addOfflineClientDependency(12, 8, 1, false));
    // Frees the two jobs waiting on client 7 with a single code-32 callback and marks client 7
    // online; client 8 and job 12 are untouched.
    EXPECT_TRUE(dep.setClientOnline(7, code(32)));
    EXPECT_EQ(0, countRows("JMDependencyTriggerTable", "clientId = 7"));
    EXPECT_EQ(0, countRows("JMDependencyTable", "jobId IN (10, 11)"));
    EXPECT_EQ(1, countRows("JMDependencyTable", "jobId = 12"));
    EXPECT_EQ(std::vector<int>{1032}, g_fired);
    bool offline = true;
    ASSERT_TRUE(db.isClientOffline(0, 7, offline));
    EXPECT_FALSE(offline);
    ASSERT_TRUE(db.isClientOffline(0, 8, offline));
    EXPECT_TRUE(offline);
}

TEST_P(Triggers, ReadinessWrittenOnItsOwnIsInsideTheCallersOpenTransaction)
{
    ASSERT_EQ(0, addClient(7, "laptop"));
    ASSERT_TRUE(db.addOfflineClientDependency(10, 7, 1, false));
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    EXPECT_TRUE(dep.setClientOnline(7, code(32), &tran));
    ASSERT_EQ(0, tran.rollbackTran());
    // The readiness update ran without a transaction of its own, so inside
    // the one this thread had open: the rollback took it back too.
    bool offline = false;
    ASSERT_TRUE(db.isClientOffline(0, 7, offline));
    EXPECT_TRUE(offline);
    EXPECT_EQ(1, countRows("JMDependencyTable", "jobId = 10"));
}

TEST_P(Triggers, ReplacingAJobMovesItsTriggers)
{
    int a = 0, b = 0;
    dep.addDependency(10, 20, code(1), false, false, "", &a);
    dep.addDependency(11, 20, code(4), false, false, "", &b);
    // Only job 20's code-4 trigger moves to job 30; the code-1 trigger stays.
    EXPECT_TRUE(dep.replaceJobID(20, 30, code(4)));
    EXPECT_EQ(1, countRows("JMDependencyTriggerTable", "jobId = 30 AND triggerCode = 4"));
    EXPECT_EQ(1, countRows("JMDependencyTriggerTable", "jobId = 20 AND triggerCode = 1"));
    // Code 0 moves every remaining trigger of job 20, here the code-1 one. An unknown job 99 still
    // gives true.
    EXPECT_TRUE(dep.replaceJobID(20, 31, code(0)));
    EXPECT_EQ(1, countRows("JMDependencyTriggerTable", "jobId = 31 AND triggerCode = 1"));
    EXPECT_TRUE(dep.replaceJobID(99, 98, code(0)));
    // The waits keep their triggers.
    EXPECT_EQ(std::vector<std::string>{std::to_string(a) + ":1"}, waitsOf(10));
    EXPECT_EQ(std::vector<std::string>{std::to_string(b) + ":1"}, waitsOf(11));

    refuse("JMDependencyTriggerTable", "UPDATE");
    EvLogCapture capture;
    // With updates refused, the call gives false and files one log record against the new job id.
    EXPECT_FALSE(dep.replaceJobID(31, 32, code(0)));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(32, capture.records()[0].jobId);
    EXPECT_THAT(capture.records()[0].text,
                ::testing::StartsWith("JMJobDependency::replaceJobID(), Failed to replace job id [31] with job id [32], Error ["));
}

TEST_P(Triggers, DirtyFlagsByJobOrAll)
{
    dep.addDependency(10, 20, code(4), false, false, "", nullptr);
    dep.addDependency(11, 20, code(4), false, false, "", nullptr);
    // Job 0 means every wait, so both waits become clean.
    EXPECT_EQ(0, dep.setDirtyFlag(false, 0));
    EXPECT_EQ(0, countRows("JMDependencyTable", "dirtyFlag = 1"));
    // Nothing changes when every wait is already clean, and DB_NO_DATA is returned; the same
    // happens for job 12, which has no waits.
    EXPECT_EQ(DB_NO_DATA, dep.setDirtyFlag(false, 0));
    EXPECT_EQ(0, dep.setDirtyFlag(true, 11));
    EXPECT_EQ(1, countRows("JMDependencyTable", "dirtyFlag = 1 AND jobId = 11"));
    EXPECT_EQ(DB_NO_DATA, dep.setDirtyFlag(true, 12));
    // With job 0, both waits are dirty afterwards.
    EXPECT_EQ(0, dep.setDirtyFlag(true, 0));
    EXPECT_EQ(2, countRows("JMDependencyTable", "dirtyFlag = 1"));
}

TEST_P(Triggers, DeletingWaitsLeavesTriggers)
{
    dep.addDependency(10, 20, code(4), false, false, "", nullptr);
    dep.addDependency(11, 21, code(4), false, false, "", nullptr);
    EXPECT_TRUE(dep.removeJobDependency(10));
    // A second removal with nothing left still returns true.
    EXPECT_TRUE(dep.removeJobDependency(10));
    EXPECT_EQ(1, countRows("JMDependencyTable"));
    // Empties JMDependencyTable, while both rows of JMDependencyTriggerTable remain.
    dep.deleteAllTriggers();
    EXPECT_EQ(0, countRows("JMDependencyTable"));
    EXPECT_EQ(2, countRows("JMDependencyTriggerTable"));
}

TEST_P(Triggers, StartUpCleansWhatARestartLeavesStale)
{
    // On empty tables, start-up succeeds.
    EXPECT_TRUE(dep.initialize());  // empty tables

    ASSERT_EQ(0, addLiveJob(10));
    ASSERT_EQ(0, addLiveJob(11));
    ASSERT_EQ(0, addLiveJob(20));
    // The waits made are: job 10 on job 20 with code 8 (live8) and on job 21 with code 1 (gone1),
    // and job 11 on job 20 with code 1 and on job 22 with code 4, made with the fourth argument
    // true (volatile4). Jobs 21 and 22 never get a live row.
    int live8 = 0, gone8 = 0, gone1 = 0, volatile4 = 0;
    dep.addDependency(10, 20, code(8), false, false, "", &live8);
    dep.addDependency(11, 20, code(1), false, false, "", nullptr);
    dep.addDependency(10, 21, code(1), false, false, "", &gone1);
    dep.addDependency(11, 22, code(4), true, false, "", &volatile4);
    // Job 23's trigger of code 8, made while it ran, and a waiting job 12
    // that no longer runs.
    ASSERT_EQ(0, addLiveJob(23));
    dep.addDependency(11, 23, code(8), false, false, "", &gone8);
    dep.addDependency(12, 20, code(1), false, false, "", nullptr);
    exec("DELETE FROM JMJobInfo WHERE jobId = 23");
    // All waits start clean, so the dirty flags checked afterwards come from initialize.
    ASSERT_EQ(0, dep.setDirtyFlag(false, 0));

    EXPECT_TRUE(dep.initialize());
    // Dropped are the trigger made with the fourth argument true and the code-8 trigger of job 23,
    // which is gone from JMJobInfo.
    EXPECT_EQ(0, countRows("JMDependencyTriggerTable", "id IN (" + std::to_string(volatile4) + ", " + std::to_string(gone8) + ")"));
    EXPECT_EQ(1, countRows("JMDependencyTriggerTable", "id = " + std::to_string(live8)));
    // Job 21 never had a JMJobInfo row, yet its code-1 trigger is kept.
    EXPECT_EQ(1, countRows("JMDependencyTriggerTable", "id = " + std::to_string(gone1)));  // code 1 stays
    EXPECT_EQ(0, countRows("JMDependencyTable", "jobId = 12"));
    // Three of the six waits stay: job 10's on jobs 20 and 21, and job 11's on job 20, each marked
    // dirty. Job 12's wait goes because job 12 is not live, and job 11's waits on jobs 22 and 23
    // go with their triggers.
    EXPECT_EQ(3, countRows("JMDependencyTable"));
    EXPECT_EQ(3, countRows("JMDependencyTable", "dirtyFlag = 1"));
}

TEST_P(Triggers, AFailedCleanUpIsReported)
{
    dep.addDependency(10, 22, code(4), true, false, "", nullptr);
    // Deletes from JMDependencyTriggerTable now fail.
    refuse("JMDependencyTriggerTable", "DELETE");
    EvLogCapture capture;
    EXPECT_FALSE(dep.initialize());
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(0, capture.records()[0].jobId);
    // Either wording of a cursor failure is accepted, and the record is filed against job 0.
    EXPECT_THAT(capture.records()[0].text, ::testing::MatchesRegex("JMJobDependency::initialize\\(\\), Failed to (open|fetch) cursor, Error \\[.*\\]\\."));
    // The trigger stays.
    EXPECT_EQ(1, countRows("JMDependencyTriggerTable"));
}
