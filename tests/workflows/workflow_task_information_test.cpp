// The subtasks of a workflow job's task, appended in their order.
#include "WorkflowFixture.h"

#include "Db/Proc/JMGetWorkflowTaskInfo.h"

namespace {

// Fixture linking jobs 500 and 501 through TM_Jobs and TM_JobRequest to tasks 7 and 9. Task 7
// holds two live subtasks and one deleted subtask.
class WorkflowTaskInfo : public WorkflowTest {
protected:
    void SetUp() override
    {
        WorkflowTest::SetUp();
        // Job 500 runs request 41 of task 7: subtasks 71 (order 2), 72
        // (order 1) and 73 (deleted); task 8's subtask is another task's.
        exec("INSERT INTO TM_Jobs (jobId, jobRequestId) VALUES (500, 41), (501, 42)");
        // Request 42 names task 9, which has no subtasks.
        exec("INSERT INTO TM_JobRequest (jobRequestId, taskId, subTaskId) VALUES (41, 7, 71), (42, 9, 0)");
        exec("INSERT INTO TM_SubTask (subTaskId, taskId, subTaskType, operationType, subTaskOrder, deleted) VALUES "
             "(71, 7, 2, 59, 2, 0), (72, 7, 1, 4, 1, 0), (73, 7, 1, 4, 3, 1), (81, 8, 1, 4, 1, 0)");
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, WorkflowTaskInfo, ::testing::Values(1, 0), modeName);

TEST_P(WorkflowTaskInfo, SubtasksOfTheJobsTaskAreAppended)
{
    // One element is held beforehand; the two appended results make three.
    std::vector<JMGetWorkflowTaskInfo_t> subtasks(1);
    EXPECT_EQ(2, m_db.getWorkflowJobTaskIdTypeList(kWorkflow, subtasks));
    ASSERT_EQ(3u, subtasks.size());
    // 72 precedes 71 by subTaskOrder 1 before 2. Deleted 73 and task 8's 81 are left out.
    EXPECT_EQ(72, subtasks[1].o_SubtaskId);
    EXPECT_EQ(1, subtasks[1].o_SubTaskType);
    EXPECT_EQ(4, subtasks[1].o_OperationType);
    EXPECT_EQ(71, subtasks[2].o_SubtaskId);
    EXPECT_EQ(59, subtasks[2].o_OperationType);
    EXPECT_EQ(0, m_db.getWorkflowJobTaskIdTypeList(501, subtasks)) << "a task without subtasks";
    // Job 999 has no TM_Jobs row, so the call returns 0 and the size stays at three.
    EXPECT_EQ(0, m_db.getWorkflowJobTaskIdTypeList(999, subtasks)) << "a job without a request";
    EXPECT_EQ(3u, subtasks.size());
    // The job's low 32 bits name it.
    exec("INSERT INTO TM_Jobs (jobId, jobRequestId) VALUES (" + id(kTwo31 + 5) + ", 41)");
    // kTwo32 + kTwo31 + 5 finds the row stored as kTwo31 + 5, since only the low 32 bits name the
    // job.
    EXPECT_EQ(2, m_db.getWorkflowJobTaskIdTypeList(kTwo32 + kTwo31 + 5, subtasks));
}

TEST_P(WorkflowTaskInfo, AnErrorAfterRowsKeepsThem)
{
    // The body ignores @jobId and yields all four TM_SubTask rows before failing.
    replaceBody("JMGetWorkflowTaskInfo", "@jobId",
                "SELECT subTaskId, subTaskType, operationType FROM TM_SubTask ORDER BY subTaskId "
                "SELECT * FROM KMNoSuchTable");
    std::vector<JMGetWorkflowTaskInfo_t> subtasks;
    EvLogCapture log;
    EXPECT_EQ(-1, m_db.getWorkflowJobTaskIdTypeList(kWorkflow, subtasks));
    EXPECT_EQ(4u, subtasks.size());
    EXPECT_LINE(log, "KMManageDBForJM::getFDCJobsList()", kWorkflow,
                "Database error encountered when opening tbl [TM_JobRequest], Error = [" + DBtable::getErrorStr(1001) +
                    "].");
    // In a transaction it reads as it goes, with the same outcome.
    subtasks.clear();
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // Inside the transaction the result is the same −1 with four rows kept.
    EXPECT_EQ(-1, m_db.getWorkflowJobTaskIdTypeList(kWorkflow, subtasks, &tran));
    EXPECT_EQ(4u, subtasks.size());
    tran.rollbackTran();
}

}  // namespace
