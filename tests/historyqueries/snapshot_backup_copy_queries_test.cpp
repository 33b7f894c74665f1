// Snapshot jobs and their backup copies: the procedures' answers against
// workflow and history rows, and how the facade hands them back.
#include "support/StatsTestSupport.h"

#include "jobmanager/KMManageDBForJM.h"

#include <string>
#include <vector>

namespace {

// Fixture helpers that write history rows straight into the tables; every row they write is in
// zorbit 2.
class SnapshotCopyQueries : public StatsTest {
protected:
    // A completed backup of an application.
    void backup(int jobId, int appId, int bkpLevel, int status, long long endDate, long long startDate = 0,
                int bkpAttributesEx = 0, int jobIdActedOn = 0, int subOpType = 0)
    {
        // ASSERT inside a void helper only returns from the helper, so a failed job insert skips
        // the statistics row while the calling test goes on and fails on its own expectations.
        ASSERT_EQ(0, addJob(jobId, 2, subOpType, status));
        // startDate defaults to 0; jobIdActedOn ties this job to another one, as the catalogued
        // case does by passing the snapshot job with subOpType 96.
        sql("INSERT INTO JMBkpStats (jobId, zorbitId, appId, bkpLevel, status, servStartDate, servEndDate, "
            "bkpAttributesEx, jobIdActedOn) VALUES (" +
            std::to_string(jobId) + ", 2, " + std::to_string(appId) + ", " + std::to_string(bkpLevel) + ", " +
            std::to_string(status) + ", " + std::to_string(startDate) + ", " + std::to_string(endDate) + ", " +
            std::to_string(bkpAttributesEx) + ", " + std::to_string(jobIdActedOn) + ")");
    }
    // A workflow row of job wfJob that hands processedJob to childJob.
    void workflow(int itemId, int wfJob, int processedJob, int childJob)
    {
        sql("INSERT INTO JMJobWF (itemId, jobId, zorbitId, processedJobId, processedZorbitId, childJobId) VALUES (" +
            std::to_string(itemId) + ", " + std::to_string(wfJob) + ", 2, " + std::to_string(processedJob) +
            ", 2, " + std::to_string(childJob) + ")");
    }
    // Replaces a procedure's body by a fixed T-SQL one.
    void procedureBody(const char* name, const std::string& body)
    {
        // Each single quote is doubled so the body stays inside the quoted SQL literal: 'g7' is
        // written as ''g7''.
        std::string escaped;
        for (char c : body)
            escaped += c == '\'' ? std::string("''") : std::string(1, c);
        sql("UPDATE KMDBProcedure SET kind = 'tsql', body = '" + escaped + "' WHERE name = '" + name + "'");
    }
};
// Each test runs twice, with mode 1 and mode 0, named by modeName.
INSTANTIATE_TEST_SUITE_P(Modes, SnapshotCopyQueries, ::testing::Values(1, 0), modeName);

// The entries of a completed-jobs response as "guid:job,job" texts.
std::vector<std::string> entries(const JobManager::GetNextCompletedJobsResp& response)
{
    std::vector<std::string> out;
    // Field 1 of the response is the entry list; in each entry field 1 is the GUID and field 2 the
    // job ids. Each id is followed by a comma, so GUID g7 with jobs 10 and 11 gives "g7:10,11,"
    // and an empty GUID with job 14 gives ":14,".
    for (const WXMessageBase& e : response.getMessageList(1)) {
        std::string text = e.getString(1) + ":";
        for (long long job : e.getInt64List(2))
            text += std::to_string(job) + ",";
        out.push_back(text);
    }
    return out;
}

} // namespace

TEST_P(SnapshotCopyQueries, TheSnapshotJobOfABackupCopy)
{
    struct Case {
        const char* what;
        int bkpAttributesEx;
        bool catalogued;
        long long blockLevel;
        long long metadata;
    } cases[] = {
        {"file level, not catalogued", 0, false, 0, 0},
        {"block level is reported as 1", 16, false, 1, 0},
        {"catalogued by a completed delayed-catalogue job", 16, true, 1, 1},
    };
    // Ids advance by 10 per case, so the ids a case may use, job to job + 3, never meet the next
    // case's.
    int job = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int snap = job, copyJob = job + 1, wf = job + 2;
        // Start date 1500 is what field 2 of the answer must give back; bkpAttributesEx 16 is what
        // turns field 3 from 0 to 1.
        backup(snap, 7, 2, 1, 2000, 1500, c.bkpAttributesEx);
        ASSERT_EQ(0, addJob(copyJob));
        ASSERT_EQ(0, addJob(wf));
        // The workflow row hands snap to copyJob, which is the link the query follows from the
        // copy job back to the snapshot.
        workflow(job, wf, snap, copyJob);
        if (c.catalogued)
            backup(job + 3, 7, 2, 1, 2100, 0, 0, snap, 96);
        JobManager::GetSnapJobInfoForBackupCpyResp response;
        EXPECT_EQ(0, KMManageDBForJM().getSnapJobInfoForBkpCpy(copyJob, response));
        EXPECT_EQ(snap, response.getInt64(1));
        EXPECT_EQ(1500, response.getInt64(2));
        EXPECT_EQ(c.blockLevel, response.getInt64(3));
        EXPECT_EQ(c.metadata, response.getInt64(4));
        EXPECT_EQ(WXFieldType::Int64, response.fieldType(3));
        job += 10;
    }
}

TEST_P(SnapshotCopyQueries, NoRowLeavesTheAnswersAsPassed)
{
    KMManageDBForJM db;
    JobManager::GetSnapJobInfoForBackupCpyResp snap;
    snap.setInt64(1, 42);
    const JobManager::GetSnapJobInfoForBackupCpyResp snapBefore = snap;
    // With no matching row the answer is 100 and the response is left exactly as passed, so the 42
    // set beforehand survives.
    EXPECT_EQ(100, db.getSnapJobInfoForBkpCpy(555, snap));
    EXPECT_EQ(snapBefore, snap);

    JobManager::GetLastIncrJobWithBackupCopyDoneResp incr;
    incr.setString(9, "kept");
    const JobManager::GetLastIncrJobWithBackupCopyDoneResp incrBefore = incr;
    EXPECT_EQ(100, db.getLastIncrJobWithBackupCopyDone(2, 7, incr));
    EXPECT_EQ(incrBefore, incr);

    long long lastJobId = -5;
    // The long long overload also keeps its output on 100: -5 stays -5.
    EXPECT_EQ(100, db.getLastIncrJobWithBackupCopyDone(2, 7, lastJobId));
    EXPECT_EQ(-5, lastJobId);
}

TEST_P(SnapshotCopyQueries, TheLastJobsWhoseBackupCopyIsDone)
{
    // Every workflow row below uses job 900 as its workflow job; only the processed and child jobs
    // differ.
    ASSERT_EQ(0, addJob(900));  // the workflow job
    // Job 10: incremental, copied by job 11 to copies 14 and 12.
    backup(10, 7, 2, 1, 1000, 0, 16);
    backup(11, 7, 1, 1, 1100);
    workflow(1, 900, 10, 11);
    ASSERT_EQ("", addCopy(12, 3, "Primary"));
    ASSERT_EQ("", addCopy(14, 3, "Secondary"));
    // Copy 14 is inserted before copy 12, yet field 4 of the answer is 12, so row order does not
    // pick the copy.
    sql("INSERT INTO JMDataCopiedStatsTable (jobId, zorbitId, archGrpCopyID, srcCopyId) VALUES (11, 2, 14, 0), "
        "(11, 2, 12, 0)");
    // Job 20: a newer full, copied by job 21.
    backup(20, 7, 1, 1, 2000);
    backup(21, 7, 1, 1, 2100);
    workflow(2, 900, 20, 21);
    // Job 30: a newer incremental whose copy job 31 is still running.
    backup(30, 7, 2, 1, 3000);
    ASSERT_EQ(0, addJob(31, 2, 0, 0));
    workflow(3, 900, 30, 31);
    // Job 40: another application's newer incremental, copied.
    backup(40, 8, 2, 1, 4000);
    backup(41, 8, 1, 1, 4100);
    workflow(4, 900, 40, 41);

    KMManageDBForJM db;
    JobManager::GetLastIncrJobWithBackupCopyDoneResp incr;
    // The message overload passes over full job 20 and over incremental 30, whose copy job 31 has
    // status 0, and answers job 10.
    EXPECT_EQ(0, db.getLastIncrJobWithBackupCopyDone(2, 7, incr));
    EXPECT_EQ(10, incr.getInt64(1));
    EXPECT_EQ(1, incr.getInt64(2));
    EXPECT_EQ(0, incr.getInt64(3));
    EXPECT_EQ(12, incr.getInt64(4));

    long long lastJobId = 0;
    // The long long overload answers 20 for app 7, the newest job whose copy finished even though
    // it is a full; app 8 gets its own job 40.
    EXPECT_EQ(0, db.getLastIncrJobWithBackupCopyDone(2, 7, lastJobId));
    EXPECT_EQ(20, lastJobId);
    EXPECT_EQ(0, db.getLastIncrJobWithBackupCopyDone(2, 8, lastJobId));
    EXPECT_EQ(40, lastJobId);
    // The zorbit is the procedure's second input.
    EXPECT_EQ(100, db.getLastIncrJobWithBackupCopyDone(5, 7, lastJobId));
    // Zorbit 5 has no row, so the answer is 100 and lastJobId keeps the 40 of the previous call.
    EXPECT_EQ(40, lastJobId);
}

TEST_P(SnapshotCopyQueries, CompletedJobsAreGroupedByRunsOfOneApplication)
{
    // Rows group by runs of equal appId: jobs 10 and 11 share one entry under the first row's GUID
    // g7, the 'other' GUID is dropped, and app 7's job 13 opens a new entry because app 9 came
    // between.
    procedureBody("JMGetSCCompletedJobs",
                  "SELECT 7 AS o_appId, 10 AS o_jobId, 'g7' AS o_appGUID UNION ALL "
                  "SELECT 7, 11, 'other' UNION ALL SELECT 9, 12, 'g9' UNION ALL SELECT 7, 13, 'g7'");
    JobManager::GetNextCompletedJobsReq request;
    JobManager::GetNextCompletedJobsResp response;
    EXPECT_EQ(0, KMManageDBForJM().getSCCompletedJobs(request, response));
    EXPECT_EQ((std::vector<std::string>{"g7:10,11,", "g9:12,", "g7:13,"}), entries(response));
    // The job list is an Int64List field even when a group holds a single job.
    EXPECT_EQ(WXFieldType::Int64List, response.getMessageList(1).at(0).fieldType(2));
}

TEST_P(SnapshotCopyQueries, CompletedJobsOfTheRequestedSubclients)
{
    // Only apps 7 and 9 have application rows, so app 5's jobs come back with an empty GUID.
    sql("INSERT INTO APP_Application (id, clientId, GUID) VALUES (7, 1, 'guid-7'), (9, 1, 'guid-9')");
    // Statuses 1, 3 and 14 are answered as completed, while status 4 on job 13 is not.
    backup(10, 7, 1, 1, 100);
    backup(11, 7, 2, 3, 200);
    backup(12, 9, 1, 14, 300);
    backup(13, 7, 2, 4, 400);  // failed: not answered
    backup(14, 5, 1, 1, 500);  // no application row: no GUID
    backup(15, 6, 1, 1, 600);  // not asked for

    // Entries follow the order of the requested apps rather than of job ids, and afterJobId 10
    // drops job 10 itself.
    struct Case {
        const char* what;
        std::vector<long long> apps;
        long long afterJobId;
        std::vector<std::string> expected;
    } cases[] = {
        {"in the order asked", {9, 7}, 0, {"guid-9:12,", "guid-7:10,11,"}},
        {"after a job", {7, 9}, 10, {"guid-7:11,", "guid-9:12,"}},
        {"without an application row", {5}, 0, {":14,"}},
        {"nothing completed", {8}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobManager::GetNextCompletedJobsReq request;
        request.setInt64List(1, c.apps);
        // Field 2 is set only for a nonzero afterJobId, so 0 means the field is absent.
        if (c.afterJobId)
            request.setInt64(2, c.afterJobId);
        // Free text in the request reaches the procedure whole.
        request.setString(3, "O'Brien's <laptop> & \"co\"");
        JobManager::GetNextCompletedJobsResp response;
        EXPECT_EQ(0, KMManageDBForJM().getSCCompletedJobs(request, response));
        EXPECT_EQ(c.expected, entries(response));
    }
}

TEST_P(SnapshotCopyQueries, AFailingProcedureGivesItsCode)
{
    sql("INSERT INTO APP_Application (id, clientId, GUID) VALUES (7, 1, 'guid-7')");
    backup(10, 7, 1, 1, 100);
    JobManager::GetNextCompletedJobsReq request;
    request.setInt64List(1, {7});
    JobManager::GetNextCompletedJobsResp response;
    // The body is replaced after the rows exist, so the data alone would have given an answer and
    // the failure must come from the procedure.
    procedureBody("JMGetSCCompletedJobs", "SELECT x FROM NoSuchTable");
    EXPECT_NE(0, KMManageDBForJM().getSCCompletedJobs(request, response));
    // A failed call leaves no entries in the response.
    EXPECT_TRUE(entries(response).empty());
}
