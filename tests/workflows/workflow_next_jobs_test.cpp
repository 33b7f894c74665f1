// Which processed jobs of a workflow come next: each waits for its earlier
// steps, job ids go out as their low 32 bits, errors keep the rows read
// before, and the procedures' inputs are bound as they are sent.
#include "WorkflowProceduresSupport.h"

#include "Db/Proc/JMGetJobsPossibleToSnapTapeWF.h"
#include "Db/Proc/JMGetNextJobsForFDCWF.h"
#include "Db/Proc/JMGetNextJobsToSnapTapeForWF.h"

namespace {

// Every test in this suite runs twice, with parameter 1 and then with 0; modeName gives each run
// its name in the test output.
INSTANTIATE_TEST_SUITE_P(Modes, WorkflowProcedures, ::testing::Values(1, 0), modeName);

TEST_P(WorkflowProcedures, NextJobsWaitForTheirEarlierSteps)
{
    addSteps();
    std::list<JMGetNextJobsToSnapTapeForWF_t> next;
    // Three of the eight step rows are ready: 101's first step, which has no earlier step, and the
    // second steps of 102 and 103, whose first steps have finished children. 104's second step
    // still waits on its running first step, and 101's second step waits on its unsubmitted one.
    EXPECT_EQ(3, m_db.getNextJobsToSnapTapeWFDB(kWorkflow, 0, &next));
    EXPECT_EQ((Steps{{101, 1}, {102, 2}, {103, 2}}), processedAndStep(next));
    // The front row is 101's, so archGroupId is 101 + 1000 from the fixture's update, which shows
    // that column lands in the right field.
    EXPECT_EQ(1101, next.front().archGroupId);
    EXPECT_EQ(1700000000, next.front().servEndDate);

    // One default element goes in first so the size check below can tell appending from replacing:
    // 1 + 3 rows gives 4.
    std::list<JMGetNextJobsForFDCWF_t> fdc(1);
    EXPECT_EQ(3, m_db.getNextJobsForFDCWFDB(kWorkflow, kLocalZorbit, &fdc));
    ASSERT_EQ(4u, fdc.size()) << "appended to what the list held";
    fdc.pop_front();
    EXPECT_EQ((Steps{{101, 1}, {102, 2}, {103, 2}}), processedAndStep(fdc));

    std::list<JMGetJobsPossibleToSnapTapeWF_t> possible;
    // Every row still at submitStatus 0 comes back here, whatever its earlier steps. That includes
    // the second steps of 101 and 104, which the next-jobs call left out.
    EXPECT_EQ(5, m_db.getJobsPossibleToWFDB(kWorkflow, 0, &possible));
    EXPECT_EQ((Steps{{101, 1}, {101, 2}, {102, 2}, {103, 2}, {104, 2}}), processedAndStep(possible));
    possible.clear();
    // The list is cleared first so the count of 5 comes from this call alone.
    EXPECT_EQ(5, m_db.getJobsPossibleToSnapTapeWFDB(kWorkflow, 0, &possible));

    // Without a list: whether any row comes.
    EXPECT_EQ(1, m_db.getNextJobsToSnapTapeWFDB(kWorkflow, 0, nullptr));
    EXPECT_EQ(1, m_db.getNextJobsForFDCWFDB(kWorkflow, 0, nullptr));
    EXPECT_EQ(1, m_db.getJobsPossibleToWFDB(kWorkflow, 0, nullptr));
    // The call returns 0 when nothing matches: 999 names no workflow, and zorbit 7 holds none of
    // these rows.
    EXPECT_EQ(0, m_db.getNextJobsToSnapTapeWFDB(999, 0, nullptr));
    EXPECT_EQ(0, m_db.getNextJobsToSnapTapeWFDB(kWorkflow, 7, nullptr)) << "another zorbit's workflow";

    // Once 101's first step is submitted, its second waits for it.
    exec("UPDATE JMJobWF SET submitStatus = 1, childJobId = 211 WHERE processedJobId = 101 AND step = 1");
    next.clear();
    // 101's first step is no longer waiting, and its second step now waits on child 211, so only
    // the second steps of 102 and 103 remain: 3 − 1 = 2.
    EXPECT_EQ(2, m_db.getNextJobsToSnapTapeWFDB(kWorkflow, 0, &next));
    EXPECT_EQ((Steps{{102, 2}, {103, 2}}), processedAndStep(next));
}

TEST_P(WorkflowProcedures, JobIdsOf2To31AndAboveGoOutAsTheirLow32Bits)
{
    // Both high constants are added, so the id's low 32 bits, kTwo31 + 500, have the sign bit set.
    const long long workflow = kTwo32 + kTwo31 + 500;
    addSteps(workflow);
    std::list<JMGetNextJobsToSnapTapeForWF_t> next;
    EXPECT_EQ(3, m_db.getNextJobsToSnapTapeWFDB(workflow, 0, &next));
    // As a signed 32-bit value those bits read as kTwo31 + 500 − kTwo32, which is −2147483148.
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
    // The new body first returns every row of the workflow in itemId order, then fails on a table
    // that does not exist.
    replaceBody("JMGetNextJobsToSnapTapeForWF", "@jobId, @zorbitId, @submitStatus, @condition", rowsThenFailure);
    std::list<JMGetNextJobsToSnapTapeForWF_t> next;
    EvLogCapture log;
    EXPECT_EQ(-1, m_db.getNextJobsToSnapTapeWFDB(kWorkflow, 0, &next));
    // All eight rows of the first SELECT were appended before the failure, and they stay in the
    // list while the call returns −1.
    EXPECT_EQ(8u, next.size());
    EXPECT_LINE(log, "KMManageDBForJM::getNextJobsToWFDB()", kWorkflow,
                "Database error encountered when opening cursor [JMGetNextJobsToSnapTapeForWF], Error = [" +
                    DBtable::getErrorStr(1001) + "].");

    // A failure before any row leaves the list as it was.
    exec("DROP TABLE JMJobWF");
    // With JMJobWF dropped the cursor cannot open, so the two elements already held stay and the
    // size remains 2.
    std::list<JMGetNextJobsForFDCWF_t> fdc(2);
    std::list<JMGetJobsPossibleToSnapTapeWF_t> possible;
    log.clear();
    EXPECT_EQ(-1, m_db.getNextJobsForFDCWFDB(kWorkflow, 0, &fdc));
    EXPECT_EQ(2u, fdc.size());
    EXPECT_EQ(-1, m_db.getJobsPossibleToSnapTapeWFDB(kWorkflow, 0, &possible));
    EXPECT_TRUE(possible.empty());
    // One log line is expected per failed call; allLines prints whatever was captured if the count
    // is off.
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
    // The inputs are jobId −7, zorbit 2, submitStatus 4 and a condition holding an apostrophe and
    // 1=1. Bound as a value, its eight characters reach LEN intact, which is why applicationId
    // must be 8.
    echo.setValues(-7, 2, 4, "it's 1=1");
    ASSERT_EQ(0, getOneRow(&echo, false, -1, 0));
    EXPECT_EQ(-7, echo.getDataPtr()->jobId);
    EXPECT_EQ(8, echo.getDataPtr()->applicationId);
    EXPECT_EQ(4, echo.getDataPtr()->submitStatus);
}

}  // namespace
