// The workflow's stored procedures: which processed jobs come next, the
// snapshot-to-tape progress, the inline-copy row and the workflow's subtasks.
#include "WorkflowFixture.h"

#include "Db/Proc/JMGetJobsPossibleToSnapTapeWF.h"
#include "Db/Proc/JMGetNextJobsForFDCWF.h"
#include "Db/Proc/JMGetNextJobsToSnapTapeForWF.h"
#include "Db/Proc/JMGetWorkflowTaskInfo.h"

namespace {

// Fixture for the workflow procedure tests. addSteps writes a four-job, two-step workflow into
// JMJobWF along with the child jobs its first steps point at. processedAndStep reduces a result
// list to (processedJobId, step) pairs so a whole list can be compared at once.
class WorkflowProcedures : public WorkflowTest {
protected:
    // Workflow 500, two steps per processed job:
    //   101 (app 1001): step 1 waiting; step 2 waiting behind it
    //   102 (app 1001): step 1 done (completed backup 202); step 2 waiting
    //   103 (app 1002): step 1 done (completed administrative job 203); step 2 waiting
    //   104 (app 1002): step 1 running (204); step 2 waiting behind it
    void addSteps(long long workflow = kWorkflow)
    {
        // These are the children of the first steps: 202 for 102, 203 for 103 (with its
        // administrative stats row) and 204 for 104. 101's first step has no child.
        completed(202, 1);
        master(203);
        exec("INSERT INTO JMAdminJobStatsTable (jobId, zorbitId, opType) VALUES (203, 2, 80)");
        live(204);
        // The arguments run workflow, processedJobId, childJobId, submitStatus, applicationId,
        // step. Insertion order fixes itemId order, so rows() index 0 is 101's first step, index 2
        // is 102's first step and index 3 is 102's second step, which the update tests rely on.
        row(workflow, 101, 0, 0, 1001, 1);
        row(workflow, 101, 0, 0, 1001, 2);
        row(workflow, 102, 202, 1, 1001, 1);
        row(workflow, 102, 0, 0, 1001, 2);
        row(workflow, 103, 203, 1, 1002, 1);
        row(workflow, 103, 0, 0, 1002, 2);
        row(workflow, 104, 204, 1, 1002, 1);
        row(workflow, 104, 0, 0, 1002, 2);
        // Each row gets a distinct archGroupId, from 1101 to 1104, so a test can see that column
        // mapped. The statement has no WHERE, so it touches every row in the table.
        exec("UPDATE JMJobWF SET archGroupId = processedJobId + 1000");
    }
    // A template lets the three procedures' row types share this helper; each type only needs
    // processedJobId and step members.
    template <class Row>
    static std::vector<std::pair<int, int>> processedAndStep(const std::list<Row>& rows)
    {
        std::vector<std::pair<int, int>> out;
        for (const Row& r : rows)
            out.emplace_back(r.processedJobId, r.step);
        return out;
    }
    using Steps = std::vector<std::pair<int, int>>;
};
// Every test here runs with parameter 1 and with 0.
INSTANTIATE_TEST_SUITE_P(Modes, WorkflowProcedures, ::testing::Values(1, 0), modeName);

TEST_P(WorkflowProcedures, NextJobsWaitForTheirEarlierSteps)
{
    addSteps();
    std::list<JMGetNextJobsToSnapTapeForWF_t> next;
    // Only three rows are ready: 101's first step, and the second steps of 102 and 103, whose
    // first-step children are completed. The second steps of 101 and 104 wait behind first steps
    // that are unsubmitted or running.
    EXPECT_EQ(3, m_db.getNextJobsToSnapTapeWFDB(kWorkflow, 0, &next));
    EXPECT_EQ((Steps{{101, 1}, {102, 2}, {103, 2}}), processedAndStep(next));
    // 101's row carries 101 + 1000 from the fixture's archGroupId update.
    EXPECT_EQ(1101, next.front().archGroupId);
    EXPECT_EQ(1700000000, next.front().servEndDate);

    // The list starts with one element so appending shows as 1 + 3 = 4.
    std::list<JMGetNextJobsForFDCWF_t> fdc(1);
    EXPECT_EQ(3, m_db.getNextJobsForFDCWFDB(kWorkflow, kLocalZorbit, &fdc));
    ASSERT_EQ(4u, fdc.size()) << "appended to what the list held";
    fdc.pop_front();
    EXPECT_EQ((Steps{{101, 1}, {102, 2}, {103, 2}}), processedAndStep(fdc));

    std::list<JMGetJobsPossibleToSnapTapeWF_t> possible;
    // All five rows with submitStatus 0 are returned, including second steps whose first step has
    // not finished.
    EXPECT_EQ(5, m_db.getJobsPossibleToWFDB(kWorkflow, 0, &possible));
    EXPECT_EQ((Steps{{101, 1}, {101, 2}, {102, 2}, {103, 2}, {104, 2}}), processedAndStep(possible));
    possible.clear();
    EXPECT_EQ(5, m_db.getJobsPossibleToSnapTapeWFDB(kWorkflow, 0, &possible));

    // Without a list: whether any row comes.
    EXPECT_EQ(1, m_db.getNextJobsToSnapTapeWFDB(kWorkflow, 0, nullptr));
    EXPECT_EQ(1, m_db.getNextJobsForFDCWFDB(kWorkflow, 0, nullptr));
    EXPECT_EQ(1, m_db.getJobsPossibleToWFDB(kWorkflow, 0, nullptr));
    // Unknown workflow 999, and zorbit 7 with no rows, both give 0.
    EXPECT_EQ(0, m_db.getNextJobsToSnapTapeWFDB(999, 0, nullptr));
    EXPECT_EQ(0, m_db.getNextJobsToSnapTapeWFDB(kWorkflow, 7, nullptr)) << "another zorbit's workflow";

    // Once 101's first step is submitted, its second waits for it.
    exec("UPDATE JMJobWF SET submitStatus = 1, childJobId = 211 WHERE processedJobId = 101 AND step = 1");
    next.clear();
    // Submitting 101's first step with child 211 removes it, and its second step now waits on 211,
    // leaving 2.
    EXPECT_EQ(2, m_db.getNextJobsToSnapTapeWFDB(kWorkflow, 0, &next));
    EXPECT_EQ((Steps{{102, 2}, {103, 2}}), processedAndStep(next));
}

TEST_P(WorkflowProcedures, JobIdsOf2To31AndAboveGoOutAsTheirLow32Bits)
{
    const long long workflow = kTwo32 + kTwo31 + 500;
    addSteps(workflow);
    std::list<JMGetNextJobsToSnapTapeForWF_t> next;
    EXPECT_EQ(3, m_db.getNextJobsToSnapTapeWFDB(workflow, 0, &next));
    // The low 32 bits kTwo31 + 500 read as the signed value kTwo31 + 500 − kTwo32, that is
    // −2147483148.
    EXPECT_EQ(static_cast<int>(kTwo31 + 500 - kTwo32), next.front().jobId);
    EXPECT_EQ(1, m_db.getNextJobsForFDCWFDB(workflow, 0, nullptr));
    EXPECT_EQ(1, m_db.getJobsPossibleToWFDB(workflow, 0, nullptr));
}

TEST_P(WorkflowProcedures, NextJobErrorsKeepTheRowsReadBefore)
{
    addSteps();
    // Rows, then a failure in the rest of the body.
    const std::string rowsThenFailure =
        "SELECT jobId, applicationId, processedJobId, bkpOptions, fullCycleNum, servEndDate, childJobId, submitStatus, "
        "childOpType, step, stepType, archGroupId FROM JMJobWF WHERE jobId = @jobId AND zorbitId = @zorbitId "
        "ORDER BY itemId SELECT * FROM KMNoSuchTable";
    // The replacement body returns the workflow's eight rows and then fails on a missing table.
    replaceBody("JMGetNextJobsToSnapTapeForWF", "@jobId, @zorbitId, @submitStatus, @condition", rowsThenFailure);
    std::list<JMGetNextJobsToSnapTapeForWF_t> next;
    EvLogCapture log;
    EXPECT_EQ(-1, m_db.getNextJobsToSnapTapeWFDB(kWorkflow, 0, &next));
    // The eight rows read before the failure are kept even though the call returns −1.
    EXPECT_EQ(8u, next.size());
    EXPECT_LINE(log, "KMManageDBForJM::getNextJobsToWFDB()", kWorkflow,
                "Database error encountered when opening cursor [JMGetNextJobsToSnapTapeForWF], Error = [" +
                    DBtable::getErrorStr(1001) + "].");

    // A failure before any row leaves the list as it was.
    exec("DROP TABLE JMJobWF");
    // The failure happens before any row, so both elements held beforehand remain.
    std::list<JMGetNextJobsForFDCWF_t> fdc(2);
    std::list<JMGetJobsPossibleToSnapTapeWF_t> possible;
    log.clear();
    EXPECT_EQ(-1, m_db.getNextJobsForFDCWFDB(kWorkflow, 0, &fdc));
    EXPECT_EQ(2u, fdc.size());
    EXPECT_EQ(-1, m_db.getJobsPossibleToSnapTapeWFDB(kWorkflow, 0, &possible));
    EXPECT_TRUE(possible.empty());
    ASSERT_EQ(2u, log.size()) << allLines(log);
    EXPECT_EQ("KMManageDBForJM::getNextJobsForFDCWFDB()", log.records()[0].tag);
    EXPECT_EQ("Database error encountered when opening cursor [JMGetNextJobsForFDCWF], Error = [" +
                  DBtable::getErrorStr(1001) + "].",
              log.records()[0].text);
    EXPECT_EQ("KMManageDBForJM::getJobsPossibleToWFDB()", log.records()[1].tag);
    EXPECT_EQ("Database error encountered when opening cursor [JMGetJobsPossibleToSnapTapeWF], Error = [" +
                  DBtable::getErrorStr(1001) + "].",
              log.records()[1].text);
}

TEST_P(WorkflowProcedures, ProcedureInputsAreBoundAsTheyAreSent)
{
    // The condition text travels as a value in both bindings, quotes and all.
    JMGetNextJobsToSnapTapeForWF echo(nullptr);
    replaceBody("JMGetNextJobsToSnapTapeForWF", "@jobId, @zorbitId, @submitStatus, @condition",
                "SELECT @jobId, LEN(@condition), @zorbitId, 0, 0, 0, 0, @submitStatus, 0, 0, 0, 0");
    // The condition "it's 1=1" is eight characters; LEN returns it into applicationId only if the
    // text arrives bound as a value.
    echo.setValues(-7, 2, 4, "it's 1=1");
    ASSERT_EQ(0, getOneRow(&echo, false, -1, 0));
    EXPECT_EQ(-7, echo.getDataPtr()->jobId);
    EXPECT_EQ(8, echo.getDataPtr()->applicationId);
    EXPECT_EQ(4, echo.getDataPtr()->submitStatus);
}

TEST_P(WorkflowProcedures, SnapTapeProgressByStepAndChild)
{
    addSteps();
    EvLogCapture log;
    // Flag false: only rows without a child; step 0: every step.
    EXPECT_EQ(0, m_db.updateSnapTapeWFDB(kWorkflow, 0, 102, static_cast<KMWFJobSubmitStatus>(1), 302, false, nullptr, 0));
    std::vector<WFRow> r = rows(kWorkflow);
    EXPECT_EQ(202, r[2].childJobId) << "step 1 had its child already";
    EXPECT_EQ(1, r[2].submitStatus);
    EXPECT_EQ(302, r[3].childJobId);
    EXPECT_EQ(1, r[3].submitStatus);
    // Flag true: rows with a child too; step 1 only; child 0 keeps the child.
    EXPECT_EQ(0, m_db.updateSnapTapeWFDB(kWorkflow, kLocalZorbit, 102, static_cast<KMWFJobSubmitStatus>(5), 0, true,
                                         nullptr, 1));
    r = rows(kWorkflow);
    EXPECT_EQ(5, r[2].submitStatus);
    EXPECT_EQ(202, r[2].childJobId);
    EXPECT_EQ(1, r[3].submitStatus);
    // Nothing matches: 100, unlogged.
    EXPECT_EQ(100, m_db.updateSnapTapeWFDB(kWorkflow, 0, 102, static_cast<KMWFJobSubmitStatus>(5), 0, false, nullptr, 1));
    EXPECT_EQ(100, m_db.updateSnapTapeWFDB(kWorkflow, 7, 101, static_cast<KMWFJobSubmitStatus>(5), 0, true, nullptr, 0));
    EXPECT_TRUE(log.empty()) << allLines(log);

    // In the caller's transaction: undone with it.
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // Passing the caller's DBtran puts the update inside that transaction, so rolling it back
        // leaves 101's first step at status 0.
        EXPECT_EQ(0, m_db.updateSnapTapeWFDB(kWorkflow, 0, 101, static_cast<KMWFJobSubmitStatus>(9), kTwo31 + 3, true,
                                             &tran, 0));
        ASSERT_EQ(0, tran.rollbackTran());
    }
    EXPECT_EQ(0, rows(kWorkflow)[0].submitStatus);
    // The same update is repeated without a transaction so it stays. The child id is above kTwo31
    // and goes in as its low 32 bits.
    EXPECT_EQ(0, m_db.updateSnapTapeWFDB(kWorkflow, 0, 101, static_cast<KMWFJobSubmitStatus>(9), kTwo31 + 3, true,
                                         nullptr, 0));
    long long processed = 0;
    // Looking up the child by the same 64-bit id finds processed job 101, so the store and the
    // lookup agree on the low 32 bits.
    EXPECT_EQ(0, m_db.getJobIdBeingSnapToTaped(kTwo31 + 3, 0, &processed)) << "the child's low 32 bits are stored";
    EXPECT_EQ(101, processed);
}

TEST_P(WorkflowProcedures, SnapTapeErrorsAreLogged)
{
    addSteps();
    shortWriterTimeout();
    EvLogCapture log;
    {
        BusyWriter busy("", "");
        ASSERT_EQ(0, busy.startCode());
        // This update runs while busy exists and returns 1025. The log line carrying that code is
        // checked after busy's scope ends.
        EXPECT_EQ(1025, m_db.updateSnapTapeWFDB(kWorkflow, 0, 101, static_cast<KMWFJobSubmitStatus>(1), 301, false,
                                                nullptr, 0));
    }
    EXPECT_LINE(log, "KMManageDBForJM::updateSnapTapeWFDB()", kWorkflow,
                "Database error encountered when opening cursor [JMJobWF], Error = [" + DBtable::getErrorStr(1025) +
                    "].");
}

TEST_P(WorkflowProcedures, InlineCopyIsTheJobsOwnRowOnce)
{
    // The job needs a master row; InlineCopyFailures shows the insert is refused without one.
    master(kWorkflow);
    EvLogCapture log;
    // The second identical call still returns true but adds nothing, so one row remains.
    EXPECT_TRUE(m_db.saveJobIdForInlineCopy(kWorkflow, 1001, static_cast<KMBkpLevel>(2), 1, 6, 1700000500));
    EXPECT_TRUE(m_db.saveJobIdForInlineCopy(kWorkflow, 1001, static_cast<KMBkpLevel>(2), 1, 6, 1700000500))
        << "the row is there already";
    std::vector<WFRow> r = rows(kWorkflow);
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(kWorkflow, r[0].processedJobId);
    EXPECT_EQ(kLocalZorbit, r[0].zorbitId);
    EXPECT_EQ(kLocalZorbit, r[0].processedZorbitId);
    EXPECT_EQ(1001, r[0].applicationId);
    // 18 is level 2 with the index-override bit 16 added because indexOverride is 1: 2 | 16 = 18.
    EXPECT_EQ(18, r[0].bkpOptions);
    EXPECT_EQ(6, r[0].fullCycleNum);
    EXPECT_EQ(1700000500, r[0].servEndDate);
    // childOpType 60, step 1, stepType 0 and the zero child, status and archGroupId are not among
    // the arguments; the method supplies them.
    EXPECT_EQ(60, r[0].childOpType);
    EXPECT_EQ(1, r[0].step);
    EXPECT_EQ(0, r[0].stepType);
    EXPECT_EQ(0, r[0].childJobId);
    EXPECT_EQ(0, r[0].submitStatus);
    EXPECT_EQ(0, r[0].archGroupId);
    EXPECT_TRUE(log.empty()) << allLines(log);

    // The index-override bit only for an argument above 0; a level with the
    // bit keeps it.
    struct Case {
        int level, indexOverride, expected;
    };
    // Level 4 with override 0 or −1 stays 4. With override 2 it becomes 4 | 16 = 20. Level 0x12
    // already contains bit 16 and keeps it with override 0.
    const Case cases[] = {{4, 0, 4}, {4, -1, 4}, {4, 2, 20}, {0x12, 0, 0x12}};
    // Each case uses a new application id so each call adds its own row, which back() then reads.
    int app = 2000;
    for (const Case& c : cases) {
        ++app;
        EXPECT_TRUE(m_db.saveJobIdForInlineCopy(kWorkflow, app, static_cast<KMBkpLevel>(c.level), c.indexOverride, 1, 1));
        EXPECT_EQ(c.expected, rows(kWorkflow).back().bkpOptions) << c.level << "/" << c.indexOverride;
    }

    // A job of 2^31 or more is stored as its low 32 bits, in both columns.
    const long long big = kTwo31 + 9;
    master(big);
    EXPECT_TRUE(m_db.saveJobIdForInlineCopy(big, 1001, static_cast<KMBkpLevel>(1), 0, 1, 1));
    ASSERT_EQ(1u, rows(big).size());
    EXPECT_EQ(static_cast<int>(big - kTwo32), rows(big)[0].processedJobId);
}

TEST_P(WorkflowProcedures, InlineCopyFailures)
{
    EvLogCapture log;
    // No master row of the job: the row is refused.
    EXPECT_FALSE(m_db.saveJobIdForInlineCopy(777, 1001, static_cast<KMBkpLevel>(1), 0, 1, 1));
    EXPECT_LINE(log, "Database  ", 777,
                "Error : Failed to insert table record [JMJobWF] for inline backup copy. Error [103] = " +
                    DBtable::getErrorStr(103));
    // A body that answers no row is a failure too.
    master(778);
    // This body only declares a variable and returns no row. Even with a master row for 778, the
    // call fails and logs 100.
    replaceBody("JMSaveJobIdForInlineCopy",
                "@jobId, @zorbitId, @applicationId, @processedJobId, @bkpOptions, @fullCycleNum, @servEndDate, "
                "@childJobId, @submitStatus, @childOpType, @processedZorbitId, @step, @stepType",
                "DECLARE @x int SET @x = @jobId");
    // The log is cleared so EXPECT_LINE sees only this call's line.
    log.clear();
    EXPECT_FALSE(m_db.saveJobIdForInlineCopy(778, 1001, static_cast<KMBkpLevel>(1), 0, 1, 1));
    EXPECT_LINE(log, "Database  ", 778,
                "Error : Failed to insert table record [JMJobWF] for inline backup copy. Error [100] = " +
                    DBtable::getErrorStr(100));
}

// Fixture for the subtask list: jobs 500 and 501 reach tasks 7 and 9 through TM_Jobs and
// TM_JobRequest. Task 7 holds two live subtasks and one deleted subtask.
class WorkflowTaskInfo : public WorkflowTest {
protected:
    void SetUp() override
    {
        WorkflowTest::SetUp();
        // Job 500 runs request 41 of task 7: subtasks 71 (order 2), 72
        // (order 1) and 73 (deleted); task 8's subtask is another task's.
        exec("INSERT INTO TM_Jobs (jobId, jobRequestId) VALUES (500, 41), (501, 42)");
        // Request 42 points at task 9, which has no TM_SubTask rows, so job 501 has no subtasks.
        exec("INSERT INTO TM_JobRequest (jobRequestId, taskId, subTaskId) VALUES (41, 7, 71), (42, 9, 0)");
        exec("INSERT INTO TM_SubTask (subTaskId, taskId, subTaskType, operationType, subTaskOrder, deleted) VALUES "
             "(71, 7, 2, 59, 2, 0), (72, 7, 1, 4, 1, 0), (73, 7, 1, 4, 3, 1), (81, 8, 1, 4, 1, 0)");
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, WorkflowTaskInfo, ::testing::Values(1, 0), modeName);

TEST_P(WorkflowTaskInfo, SubtasksOfTheJobsTaskAreAppended)
{
    // The vector starts with one element; the call appends, so two results make three.
    std::vector<JMGetWorkflowTaskInfo_t> subtasks(1);
    EXPECT_EQ(2, m_db.getWorkflowJobTaskIdTypeList(kWorkflow, subtasks));
    ASSERT_EQ(3u, subtasks.size());
    // 72 comes before 71 because its subTaskOrder 1 precedes 2. 73 is left out as deleted, and 81
    // belongs to task 8.
    EXPECT_EQ(72, subtasks[1].o_SubtaskId);
    EXPECT_EQ(1, subtasks[1].o_SubTaskType);
    EXPECT_EQ(4, subtasks[1].o_OperationType);
    EXPECT_EQ(71, subtasks[2].o_SubtaskId);
    EXPECT_EQ(59, subtasks[2].o_OperationType);
    // Calls with zero results leave the vector at three.
    EXPECT_EQ(0, m_db.getWorkflowJobTaskIdTypeList(501, subtasks)) << "a task without subtasks";
    EXPECT_EQ(0, m_db.getWorkflowJobTaskIdTypeList(999, subtasks)) << "a job without a request";
    EXPECT_EQ(3u, subtasks.size());
    // The job's low 32 bits name it.
    exec("INSERT INTO TM_Jobs (jobId, jobRequestId) VALUES (" + id(kTwo31 + 5) + ", 41)");
    EXPECT_EQ(2, m_db.getWorkflowJobTaskIdTypeList(kTwo32 + kTwo31 + 5, subtasks));
}

TEST_P(WorkflowTaskInfo, AnErrorAfterRowsKeepsThem)
{
    // This body ignores @jobId and returns all four TM_SubTask rows, the deleted one and task 8's
    // included, before failing on a missing table.
    replaceBody("JMGetWorkflowTaskInfo", "@jobId",
                "SELECT subTaskId, subTaskType, operationType FROM TM_SubTask ORDER BY subTaskId "
                "SELECT * FROM KMNoSuchTable");
    std::vector<JMGetWorkflowTaskInfo_t> subtasks;
    EvLogCapture log;
    EXPECT_EQ(-1, m_db.getWorkflowJobTaskIdTypeList(kWorkflow, subtasks));
    // The four rows read before the failure stay while the call returns −1.
    EXPECT_EQ(4u, subtasks.size());
    EXPECT_LINE(log, "KMManageDBForJM::getFDCJobsList()", kWorkflow,
                "Database error encountered when opening tbl [TM_JobRequest], Error = [" + DBtable::getErrorStr(1001) +
                    "].");
    // In a transaction it reads as it goes, with the same outcome.
    subtasks.clear();
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // With the DBtran passed, the read happens inside that transaction. The result is the same −1
    // with four rows, and the transaction is rolled back afterwards.
    EXPECT_EQ(-1, m_db.getWorkflowJobTaskIdTypeList(kWorkflow, subtasks, &tran));
    EXPECT_EQ(4u, subtasks.size());
    tran.rollbackTran();
}

}  // namespace
