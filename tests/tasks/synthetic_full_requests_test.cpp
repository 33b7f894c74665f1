// Automatic synthetic-full requests: waiting requests, the request counter,
// the move from status 1 to 2 and the submission status passed on.
#include "support/DbFixture.h"
#include "jobmanager/KMManageDBForJM.h"
#include "Db/Tbl/TM_JobSyntheticRequest.h"
#include "platform/log/EvLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs each test once for mode 1 and once for mode 0, seeds TM_JobSyntheticRequest rows with plain
// SQL, and checks KMManageDBForJM's automatic synthetic-full calls. isAutoSynthToRun looks for a
// request waiting at status 0, and GetLastSynthRequestId reads the SFCounter row of NBCounter.
// updateJobSyntheticRequest moves a request matching id, task and sub-task from status 1 to 2 at
// most once, even with racing callers, and writes through a caller's transaction when one is
// passed. updateAutoSynthFullStatus passes a job's submission status on, and failures are checked
// through the lines EvLogCapture collects.
class SyntheticFullRequests : public DbModeTest {
protected:
    // Every column other than id, task, sub-task and status is fixed: the six id columns are 1 and
    // the five time columns are 0, so created and modified start at 0.
    void addRequest(int id, int task, int subTask, int status)
    {
        exec("INSERT INTO TM_JobSyntheticRequest (syntheticRequestId, taskId, subTaskId, subclientId, backupsetId, "
             "instanceId, appTypeId, clientId, userId, created, modified, lastSynthetic, lastFull, lastIncremental, "
             "status, flags) VALUES (" +
             std::to_string(id) + "," + std::to_string(task) + "," + std::to_string(subTask) +
             ",1,1,1,1,1,1,0,0,0,0,0," + std::to_string(status) + ",0)");
    }
    // The request's row as the database holds it now.
    TM_JobSyntheticRequest_t requestRow(int id)
    {
        // The row is read with no transaction, filtered on its id; EXPECT rather than ASSERT means
        // a failed lookup is recorded and the test goes on.
        TM_JobSyntheticRequest t(nullptr);
        t.setWhere("syntheticRequestId = %d", id);
        EXPECT_EQ(0, getOneRow(&t, false, -1, 0));
        return *t.getDataPtr();
    }
    int statusOf(int id) { return requestRow(id).status; }
    // One manager serves every call in a test; the concurrency test builds one per thread instead.
    KMManageDBForJM db;
};

TEST_P(SyntheticFullRequests, OnlyAWaitingRequestMakesOneToRun)
{
    EvLogCapture log;
    // With no rows at all there is nothing to run.
    EXPECT_FALSE(db.isAutoSynthToRun());
    addRequest(1, 10, 11, 1);
    addRequest(2, 10, 12, 2);
    // Rows at status 1 and 2 do not count; only the status 0 row added next turns the answer true.
    EXPECT_FALSE(db.isAutoSynthToRun());
    addRequest(3, 10, 13, 0);
    EXPECT_TRUE(db.isAutoSynthToRun());
    // Answering true or false logs nothing.
    EXPECT_TRUE(log.empty());

    // Dropping the table forces a query error: the answer falls back to false and one line,
    // starting with the method name and the error, is logged.
    exec("DROP TABLE TM_JobSyntheticRequest");
    EXPECT_FALSE(db.isAutoSynthToRun());
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(0u, log.records()[0].text.find("KMManageDBForJM::isAutoSynthToRun() failed. Error ["))
        << log.records()[0].text;
}

TEST_P(SyntheticFullRequests, TheCounterGivesItsLowHalfWidenedWithItsSign)
{
    unsigned long id = 77;
    // With no SFCounter row the call answers false and leaves the out value at its seeded 77.
    EXPECT_FALSE(db.GetLastSynthRequestId(id));
    EXPECT_EQ(77u, id);

    // A counter row under another name is ignored.
    exec("INSERT INTO NBCounter (name, next_h, next_l) VALUES ('Other', 0, 9)");
    EXPECT_FALSE(db.GetLastSynthRequestId(id));
    // Only next_l is handed back: next_h is 1 here, yet the result is 5.
    exec("INSERT INTO NBCounter (name, next_h, next_l) VALUES ('SFCounter', 1, 5)");
    ASSERT_TRUE(db.GetLastSynthRequestId(id));
    EXPECT_EQ(5u, id);

    // next_l of -1 is widened with its sign, so every bit of the unsigned long is set.
    exec("UPDATE NBCounter SET next_l = -1 WHERE name = 'SFCounter'");
    ASSERT_TRUE(db.GetLastSynthRequestId(id));
    EXPECT_EQ(~0UL, id);
}

TEST_P(SyntheticFullRequests, ARequestMovesFromOneToTwoOnce)
{
    addRequest(1, 10, 11, 1);
    addRequest(2, 10, 11, 0);
    // The cases run in order against the same two rows, so the fourth moves request 1 and the
    // fifth then finds it already at 2.
    const struct {
        int id, task, subTask;
        bool moved;
    } cases[] = {
        {1, 10, 12, false},  // another sub-task
        {1, 20, 11, false},  // another task
        {2, 10, 11, false},  // waiting, not under way
        {1, 10, 11, true},
        {1, 10, 11, false},  // already final
    };
    EvLogCapture log;
    for (const auto& c : cases)
        EXPECT_EQ(c.moved, db.updateJobSyntheticRequest(c.id, c.task, c.subTask, nullptr)) << c.id << " " << c.subTask;
    EXPECT_TRUE(log.empty());
    // Request 2 stays at 0, since only a request at status 1 moves.
    EXPECT_EQ(2, statusOf(1));
    EXPECT_EQ(0, statusOf(2));
}

TEST_P(SyntheticFullRequests, OfConcurrentCallersOnlyOneMovesTheRequest)
{
    // Each round uses a new request id, so every race starts from its own status 1 row.
    for (int round = 0; round < 5; ++round) {
        addRequest(100 + round, 10, 11, 1);
        std::atomic<int> moved{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> callers;
        for (int i = 0; i < 4; ++i)
            callers.emplace_back([&] {
                // Each thread builds its own manager, so no instance is shared between threads.
                KMManageDBForJM own;
                // The threads spin until go is set, so the four calls start as close together as
                // the scheduler allows.
                while (!go.load())
                    std::this_thread::yield();
                if (own.updateJobSyntheticRequest(100 + round, 10, 11, nullptr))
                    ++moved;
            });
        go = true;
        for (auto& t : callers)
            t.join();
        // Exactly one true out of four callers shows that the check and the move happen as one
        // step.
        EXPECT_EQ(1, moved.load()) << "round " << round;
        EXPECT_EQ(2, statusOf(100 + round));
    }
}

TEST_P(SyntheticFullRequests, TheMoveIsPartOfTheCallersTransaction)
{
    addRequest(1, 10, 11, 1);
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // The call answers true, but the rollback undoes the move, so the row stays at 1.
        EXPECT_TRUE(db.updateJobSyntheticRequest(1, 10, 11, &tran));
        tran.rollbackTran();
    }
    EXPECT_EQ(1, statusOf(1));
}

TEST_P(SyntheticFullRequests, TheSubmissionStatusIsPassedOn)
{
    addRequest(1, 10, 11, 1);
    // Job 40 links through request 5 to task 10 and sub-task 11, the same task and sub-task as
    // synthetic request 1.
    exec("INSERT INTO TM_JobRequest (jobRequestId, taskId, subTaskId, subTaskType, operationType, initiatedFrom, "
         "userId, created) VALUES (5, 10, 11, 2, 2, 1, 1, 0)");
    exec("INSERT INTO TM_Jobs (jobId, jobRequestId, predecessor, status, timeToStart) VALUES (40, 5, 0, 0, 0)");
    EvLogCapture log;
    EXPECT_TRUE(db.updateAutoSynthFullStatus(40, static_cast<KMJobSubmissionStatus>(2), nullptr));
    // Job 41 has no TM_Jobs row, yet the call still answers true and logs nothing.
    EXPECT_TRUE(db.updateAutoSynthFullStatus(41, static_cast<KMJobSubmissionStatus>(2), nullptr));
    EXPECT_TRUE(log.empty());
    // modified started at 0, so a positive value shows the request row was written.
    EXPECT_GT(requestRow(1).modified, 0);
}

TEST_P(SyntheticFullRequests, AFailedProcedureIsLoggedWithBothCodes)
{
    EvLogCapture log;
    exec("DROP TABLE TM_JobSyntheticRequest");
    // With the table gone the procedure fails; the one log line carries job 40, the procedure's
    // return code and errorCode 0.
    EXPECT_FALSE(db.updateAutoSynthFullStatus(40, static_cast<KMJobSubmissionStatus>(1), nullptr));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(40, log.records()[0].jobId);
    EXPECT_NE(std::string::npos,
              log.records()[0].text.find("Failed to update the TM SynthFull status. JMUpdateTMStatus Proc return code ["));
    EXPECT_NE(std::string::npos, log.records()[0].text.find("], errorCode [0]."));
}

TEST(SubmissionStatusTexts, AreIndexedByTheValue)
{
    // The texts are looked up directly by the status value, 0 through 3.
    EXPECT_STREQ("New Job", KMJobSubmissionStatusStr[0]);
    EXPECT_STREQ("Job Message Sent", KMJobSubmissionStatusStr[1]);
    EXPECT_STREQ("Job Submission Complete", KMJobSubmissionStatusStr[2]);
    EXPECT_STREQ("Error in Job Submission", KMJobSubmissionStatusStr[3]);
}

// Each TEST_P runs once with mode 1 and once with mode 0, with test names from modeName.
INSTANTIATE_TEST_SUITE_P(Modes, SyntheticFullRequests, ::testing::Values(1, 0), modeName);

}  // namespace
