// Whether a job waits on workflow jobs only: the facade's question over the
// waits the job-dependency class records.
#include "JobDependencySupport.h"

#include "Db/Tbl/JMJobWF.h"

// Both binding modes: the suite is instantiated in jm_job_dependency_pending_reasons_test.cpp.
TEST_P(PendingReasons, OnlyWorkflowJobsAwaited)
{
    ASSERT_EQ(0, addMasterRow(40));
    // Job 40 gets a workflow row; job 41 has none.
    JMJobWF wf(nullptr);
    wf.getDataPtr()->jobId = 40;
    wf.getDataPtr()->zorbitId = kLocalZorbit;
    ASSERT_EQ(0, wf.rowInsert(false));
    ASSERT_EQ(0, addClient(7, "laptop"));
    dep.addDependency(10, 40, code(1), false, false, "", nullptr);
    dep.addDependency(11, 40, code(1), false, false, "", nullptr);
    dep.addDependency(11, 41, code(1), false, false, "", nullptr);
    dep.addClientDependency(12, 7, code(32), nullptr);
    // Job 10 awaits only 40. Job 11 also awaits 41, job 12 waits on a client, and job 13 has no
    // waits, so only 10 is true.
    struct Case {
        long long jobId;
        bool only;
    } cases[] = {{10, true}, {11, false}, {12, false}, {13, false}};
    EvLogCapture capture;
    for (const Case& c : cases)
        EXPECT_EQ(c.only, db.onlyDependsOnWFJob(c.jobId)) << c.jobId;
    EXPECT_TRUE(capture.empty());

    // A procedure that returns no row reads as false and logs error 100 with job id 0.
    exec("UPDATE KMDBProcedure SET body = 'SELECT 1 AS retVal WHERE 1 = 0' WHERE name = 'JMOnlyDependsOnWFJobs'");
    EXPECT_FALSE(db.onlyDependsOnWFJob(10));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(0, capture.records()[0].jobId);
    EXPECT_EQ("KMManageDBForJM::onlyDependsOnWFJob(), Error [100] in opening proc JMOnlyDependsOnWFJobs. [" +
                  DBtable::getErrorStr(100) + "]",
              capture.records()[0].text);
}
