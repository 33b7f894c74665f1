// The child jobs of a workflow: running, completed by status, starting, and
// the completion of the workflow.
#include "WorkflowFixture.h"

#include <algorithm>
#include <functional>

namespace {

// Runs the child-job readers of KMManageDBForJM against the workflow that addWorkflow seeds for
// every test, once for each mode value. Running, completed-by-status and starting children are
// read into lists, or, with a null list, only tested for existence. The completion readers fill
// two output ints. The plain and SnapTape form of each reader are called side by side and must
// give the same answers. Extra rows come from the fixture's live, row and completed helpers, and
// dropped tables force cursor failures whose log lines EvLogCapture collects.
class WorkflowChildren : public WorkflowTest {
protected:
    void SetUp() override
    {
        WorkflowTest::SetUp();
        addWorkflow();
    }
};
// Every test runs once for each of the values 1 and 0, with modeName naming the instances.
INSTANTIATE_TEST_SUITE_P(Modes, WorkflowChildren, ::testing::Values(1, 0), modeName);

using Completed = std::list<JMGetCompletedSnapTapeJobsForWF_t>;
using CompletedReader = int (KMManageDBForJM::*)(long long, unsigned long, Completed*);

TEST_P(WorkflowChildren, EachChildShowsWhereItsTablesAndStatusPutIt)
{
    std::list<JMGetRunningSnapTapeJobsForWF_t> running;
    // The seed has one running child, 201, processing 101 with state 1 and child operation type
    // 59; the return is the number of rows read into the list.
    EXPECT_EQ(1, m_db.getRunningWFDB(kWorkflow, 0, &running));
    ASSERT_EQ(1u, running.size());
    EXPECT_EQ(201, running.front().childJobId);
    EXPECT_EQ(101, running.front().processedJobId);
    EXPECT_EQ(1, running.front().state);
    EXPECT_EQ(59, running.front().childOpType);

    // Pairs the plain and SnapTape reader of one status with the processed jobs the seed gives
    // that status.
    struct Case {
        const char* what;
        CompletedReader plain;
        CompletedReader twin;
        std::vector<int> processedJobs;  // in the database's order: sorted here
    };
    const Case cases[] = {
        {"completed", &KMManageDBForJM::getCompletedWFDB, &KMManageDBForJM::getCompletedSnapTapeWFDB,
         {102, 103, 104, 105}},
        {"success", &KMManageDBForJM::getSuccessWFDB, &KMManageDBForJM::getSuccessSnapTapeWFDB, {102}},
        {"success or partial", &KMManageDBForJM::getSuccessPartialSuccessWFDB,
         &KMManageDBForJM::getSuccessPartialSuccessSnapTapeWFDB, {102, 104}},
        {"failed", &KMManageDBForJM::getFailedWFDB, &KMManageDBForJM::getFailedSnapTapeWFDB, {103}},
        {"not successful", &KMManageDBForJM::getNonSuccessWFDB, &KMManageDBForJM::getNonSuccessSnapTapeWFDB,
         {103, 104, 105}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both readers of a status are checked against the same expected list, so they must agree
        // row for row.
        for (CompletedReader read : {c.plain, c.twin}) {
            Completed rows;
            // The return counts the rows read, e.g. 4 for completed (102 to 105) and 1 for failed
            // (103).
            EXPECT_EQ(static_cast<int>(c.processedJobs.size()), (m_db.*read)(kWorkflow, 0, &rows));
            std::vector<int> got = processed(rows);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(c.processedJobs, got);
            for (const JMGetCompletedSnapTapeJobsForWF_t& r : rows) {
                // The seed ties each completed child to its processed job: processed 102 has child
                // 202, and the display status is always the status plus 10.
                EXPECT_EQ(r.status + 10, r.displayStatus);
                EXPECT_EQ(r.processedJobId + 100, r.childJobId);
            }
            // Without a list: whether any such child exists.
            EXPECT_EQ(1, (m_db.*read)(kWorkflow, kLocalZorbit, nullptr));
        }
    }

    // Submitted (1) and in neither table; 107 has status 2, 108 no child.
    std::list<JMGetInProcessStartingJobsForWF_t> starting;
    EXPECT_EQ(1, m_db.getStartingJobsWFDB(kWorkflow, 0, &starting));
    ASSERT_EQ(1u, starting.size());
    EXPECT_EQ(206, starting.front().childJobId);
    EXPECT_EQ(1700000000, starting.front().servEndDate);
    EXPECT_EQ(2, starting.front().step);
}

TEST_P(WorkflowChildren, ListsAreAppendedToAndAListlessCallReadsOneRow)
{
    // Four more running children, 220 to 223 for processed jobs 120 to 123, each get a live row
    // and a submitted workflow row, beside the seeded 201.
    for (int p = 0; p < 4; ++p) {
        live(220 + p);
        row(kWorkflow, 120 + p, 220 + p, 1);
    }
    // Pre-sized to two entries, so a size of 7 proves the five running rows are appended rather
    // than assigned.
    std::list<JMGetRunningSnapTapeJobsForWF_t> running(2);
    EXPECT_EQ(5, m_db.getRunningWFDB(kWorkflow, 0, &running));
    EXPECT_EQ(7u, running.size());
    // With a null list the readers stop at the first row and answer 1, though five children run;
    // an unknown workflow answers 0.
    EXPECT_EQ(1, m_db.getRunningWFDB(kWorkflow, 0, nullptr));
    EXPECT_EQ(1, m_db.getRunningSnapTapeWFDB(kWorkflow, 0, nullptr));
    EXPECT_EQ(0, m_db.getRunningWFDB(999, 0, nullptr));
    EXPECT_EQ(0, m_db.getFailedWFDB(999, 0, nullptr));
    EXPECT_EQ(0, m_db.getStartingJobsWFDB(999, 0, nullptr));
}

TEST_P(WorkflowChildren, StartingChildrenComeByApplicationStepAndProcessedJob)
{
    // Three starting children: two of application 1002 at step 1, given out of processed order,
    // and one of application 1001 at step 5.
    row(kWorkflow, 140, 240, 1, 1002, 1);
    row(kWorkflow, 130, 230, 1, 1002, 1);
    row(kWorkflow, 150, 250, 1, 1001, 5);
    std::list<JMGetInProcessStartingJobsForWF_t> starting;
    EXPECT_EQ(4, m_db.getStartingJobsWFDB(kWorkflow, 0, &starting));
    // Application 1001 comes first despite its higher step, then 130 before 140 on processed job;
    // the seeded 106 sorts after all three.
    EXPECT_EQ((std::vector<int>{150, 130, 140, 106}), processed(starting));
    EXPECT_EQ(1, m_db.getStartingJobsWFDB(kWorkflow, 0, nullptr));
    // A child that shows up in the live table is no longer starting.
    live(230);
    starting.clear();
    // Child 230 now has a live row, so only 150, 140 and 106 are still starting.
    EXPECT_EQ(3, m_db.getStartingJobsWFDB(kWorkflow, 0, &starting));
}

TEST_P(WorkflowChildren, ZorbitsAndWorkflowsSeparateTheChildren)
{
    std::list<JMGetRunningSnapTapeJobsForWF_t> running;
    // Zorbit 7 has its own running child, 701, apart from zorbit 0's 201; workflow 600 has one
    // running child too.
    EXPECT_EQ(1, m_db.getRunningWFDB(kWorkflow, 7, &running));
    EXPECT_EQ(701, running.front().childJobId);
    EXPECT_EQ(1, m_db.getRunningWFDB(600, 0, nullptr));
    // A child whose job rows are in another zorbit is not the workflow's.
    live(209, 1, 4, 7);
    row(kWorkflow, 109, 209, 1);
    running.clear();
    // Child 209's live row is in zorbit 7, so zorbit 0 still has only 201 running, and 209's
    // submitted row counts as starting beside 106.
    EXPECT_EQ(1, m_db.getRunningWFDB(kWorkflow, 0, &running));
    std::list<JMGetInProcessStartingJobsForWF_t> starting;
    EXPECT_EQ(2, m_db.getStartingJobsWFDB(kWorkflow, 0, &starting));
}

TEST_P(WorkflowChildren, CompletionComparesCompletedChildrenWithRows)
{
    int completed = -5, total = -5;
    // Four completed children (102 to 105) out of eight rows: the same numbers as the completed
    // reader and the row total.
    EXPECT_TRUE(m_db.getWFCompletionStatus(kWorkflow, 0, completed, total));
    EXPECT_EQ(4, completed);
    EXPECT_EQ(8, total);
    completed = total = -5;
    EXPECT_TRUE(m_db.getSnapTapeWFCompletionStatus(kWorkflow, kLocalZorbit, completed, total));
    EXPECT_EQ(4, completed);
    EXPECT_EQ(8, total);

    // A workflow without rows: 0 and 0, and no children cursor runs (its
    // table may be gone and the answer still comes).
    exec("DROP TABLE JMBkpStats");
    completed = total = -5;
    EvLogCapture log;
    // Workflow 999 has no rows, so both outputs become 0 and nothing is logged, although the
    // completed cursor's table was dropped.
    EXPECT_TRUE(m_db.getWFCompletionStatus(999, 0, completed, total));
    EXPECT_EQ(0, completed);
    EXPECT_EQ(0, total);
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(WorkflowChildren, AFailedChildrenCountIsNoCompletion)
{
    exec("DROP TABLE JMBkpStats");
    EvLogCapture log;
    int completed = -5, total = -5;
    // Without JMBkpStats the completed cursor fails: the call is false and completed is -1, yet
    // the row total of 8 was still set.
    EXPECT_FALSE(m_db.getWFCompletionStatus(kWorkflow, 0, completed, total));
    EXPECT_EQ(8, total);
    EXPECT_EQ(-1, completed);
    EXPECT_FALSE(m_db.getSnapTapeWFCompletionStatus(kWorkflow, 0, completed, total));
    EXPECT_LINE(log, "KMManageDBForJM::getCompletedWFDB()", kWorkflow,
                "Database error encountered when opening cursor [JMGetCompletedSnapTapeJobsForWF], Error = [" +
                    DBtable::getErrorStr(1001) + "].");

    // A failed row count leaves completed alone.
    exec("DROP TABLE JMJobWF");
    completed = 33;
    // With JMJobWF gone the row count fails first: total becomes -1 and the call returns before
    // completed is touched.
    EXPECT_FALSE(m_db.getWFCompletionStatus(kWorkflow, 0, completed, total));
    EXPECT_EQ(33, completed);
    EXPECT_EQ(-1, total);
}

TEST_P(WorkflowChildren, CursorErrorsAreLoggedWithEachMethodsTag)
{
    exec("DROP TABLE JMBkpStats");
    exec("DROP TABLE JMJobInfo");
    struct Case {
        const char* tag;
        const char* cursor;
        std::function<int(KMManageDBForJM&)> call;
    };
    const Case cases[] = {
        {"KMManageDBForJM::getRunningWFDB()", "JMGetRunningSnapTapeJobsForWF",
         [](KMManageDBForJM& db) { return db.getRunningWFDB(kWorkflow, 0, nullptr); }},
        {"KMManageDBForJM::getNonSuccessWFDB()", "JMGetCompletedSnapTapeJobsForWF",
         [](KMManageDBForJM& db) { return db.getNonSuccessWFDB(kWorkflow, 0, nullptr); }},
        {"KMManageDBForJM::getSuccessWFDB()", "JMGetCompletedSnapTapeJobsForWF",
         [](KMManageDBForJM& db) { return db.getSuccessWFDB(kWorkflow, 0, nullptr); }},
        {"KMManageDBForJM::getSuccessPartialWFDB()", "JMGetCompletedSnapTapeJobsForWF",
         [](KMManageDBForJM& db) { return db.getSuccessPartialSuccessWFDB(kWorkflow, 0, nullptr); }},
        {"KMManageDBForJM::getFailedWFDB()", "JMGetCompletedSnapTapeJobsForWF",
         [](KMManageDBForJM& db) { return db.getFailedWFDB(kWorkflow, 0, nullptr); }},
        {"KMManageDBForJM::getCompletedWFDB()", "JMGetCompletedSnapTapeJobsForWF",
         [](KMManageDBForJM& db) { return db.getCompletedWFDB(kWorkflow, 0, nullptr); }},
        {"KMManageDBForJM::getStartingJobsWFDB()", "JMGetInProcessStartingJobsForWF",
         [](KMManageDBForJM& db) { return db.getStartingJobsWFDB(kWorkflow, 0, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EvLogCapture log;
        // With both tables dropped, every reader returns -1 and logs exactly one line, tagged as
        // listed and carrying the workflow id as its job id.
        EXPECT_EQ(-1, c.call(m_db));
        const std::string error = DBtable::getErrorStr(1001);  // with SQLite's detail of this failure
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ(c.tag, log.records()[0].tag);
        EXPECT_EQ(kWorkflow, log.records()[0].jobId);
        EXPECT_EQ(std::string("Database error encountered when opening cursor [") + c.cursor + "], Error = [" + error +
                      "].",
                  log.records()[0].text);
    }
}

TEST_P(WorkflowChildren, JobIdsOf2To31AndAboveFindTheirChildren)
{
    // Workflow 2^32 + 2^31 + 5 and child 2^31 + 8 need more than 31 bits; the row stores the
    // child's low 32 bits.
    const long long workflow = kTwo32 + kTwo31 + 5;
    const long long child = kTwo31 + 8;
    completed(child, 1);
    row(workflow, 140, static_cast<int>(child & 0xFFFFFFFF), 1);
    Completed rows;
    EXPECT_EQ(1, m_db.getSuccessWFDB(workflow, 0, &rows));
    ASSERT_EQ(1u, rows.size());
    // Ids come back as signed low 32 bits: the child as 2^31 + 8 - 2^32 = -2147483640 and the
    // workflow as -2147483643.
    EXPECT_EQ(static_cast<int>(child - kTwo32), rows.front().childJobId);
    EXPECT_EQ(static_cast<int>(workflow - 2 * kTwo32), rows.front().jobId);
    int completed = 0, total = 0;
    EXPECT_TRUE(m_db.getWFCompletionStatus(workflow, 0, completed, total));
    // The completion counts find the same single row: 1 completed of 1.
    EXPECT_EQ(1, completed);
    EXPECT_EQ(1, total);
}

}  // namespace
