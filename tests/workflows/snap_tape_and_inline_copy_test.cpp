// A workflow's snapshot-to-tape progress by step and child, and the
// inline-copy row of a job, with their failures.
#include "WorkflowProceduresSupport.h"

namespace {

// Both binding modes: the suite is instantiated in workflow_next_jobs_test.cpp.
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
        EXPECT_EQ(0, m_db.updateSnapTapeWFDB(kWorkflow, 0, 101, static_cast<KMWFJobSubmitStatus>(9), kTwo31 + 3, true,
                                             &tran, 0));
        ASSERT_EQ(0, tran.rollbackTran());
    }
    EXPECT_EQ(0, rows(kWorkflow)[0].submitStatus);
    EXPECT_EQ(0, m_db.updateSnapTapeWFDB(kWorkflow, 0, 101, static_cast<KMWFJobSubmitStatus>(9), kTwo31 + 3, true,
                                         nullptr, 0));
    long long processed = 0;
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
        EXPECT_EQ(1025, m_db.updateSnapTapeWFDB(kWorkflow, 0, 101, static_cast<KMWFJobSubmitStatus>(1), 301, false,
                                                nullptr, 0));
    }
    EXPECT_LINE(log, "KMManageDBForJM::updateSnapTapeWFDB()", kWorkflow,
                "Database error encountered when opening cursor [JMJobWF], Error = [" + DBtable::getErrorStr(1025) +
                    "].");
}

TEST_P(WorkflowProcedures, InlineCopyIsTheJobsOwnRowOnce)
{
    master(kWorkflow);
    EvLogCapture log;
    EXPECT_TRUE(m_db.saveJobIdForInlineCopy(kWorkflow, 1001, static_cast<KMBkpLevel>(2), 1, 6, 1700000500));
    EXPECT_TRUE(m_db.saveJobIdForInlineCopy(kWorkflow, 1001, static_cast<KMBkpLevel>(2), 1, 6, 1700000500))
        << "the row is there already";
    std::vector<WFRow> r = rows(kWorkflow);
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(kWorkflow, r[0].processedJobId);
    EXPECT_EQ(kLocalZorbit, r[0].zorbitId);
    EXPECT_EQ(kLocalZorbit, r[0].processedZorbitId);
    EXPECT_EQ(1001, r[0].applicationId);
    EXPECT_EQ(18, r[0].bkpOptions);
    EXPECT_EQ(6, r[0].fullCycleNum);
    EXPECT_EQ(1700000500, r[0].servEndDate);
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
    const Case cases[] = {{4, 0, 4}, {4, -1, 4}, {4, 2, 20}, {0x12, 0, 0x12}};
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
    replaceBody("JMSaveJobIdForInlineCopy",
                "@jobId, @zorbitId, @applicationId, @processedJobId, @bkpOptions, @fullCycleNum, @servEndDate, "
                "@childJobId, @submitStatus, @childOpType, @processedZorbitId, @step, @stepType",
                "DECLARE @x int SET @x = @jobId");
    log.clear();
    EXPECT_FALSE(m_db.saveJobIdForInlineCopy(778, 1001, static_cast<KMBkpLevel>(1), 0, 1, 1));
    EXPECT_LINE(log, "Database  ", 778,
                "Error : Failed to insert table record [JMJobWF] for inline backup copy. Error [100] = " +
                    DBtable::getErrorStr(100));
}

}  // namespace
