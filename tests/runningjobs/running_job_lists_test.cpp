// The running backup, restore and administrative job lists: the conditions
// the facade builds from its arguments, appended results and failed reads.
#include "RunningJobRows.h"

#include "platform/db/FaultSeam.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace rj {
namespace {

// Fixture holding three applications and three live backups across zorbits 2 and 3, plus completed
// backups 90 (zorbit 0) and 91 (zorbit 2). The facade under test is a member, and the tests read
// its lists as encoded ids.
class RunningJobLists : public RunningJobsTest {
protected:
    void SetUp() override
    {
        // The base setup runs before any row below is written.
        RunningJobsTest::SetUp();
        // subclient, client, agent type, instance, backup set
        application(7, 5, 33, 9, 11);
        // Application 8 differs from 7 only in client (6) and backup set (12). Application 10 has
        // client 5 but agent type 22 and instance 3, so each filter case below picks out a single
        // backup.
        application(8, 6, 33, 9, 12);
        application(10, 5, 22, 3, 11);
        // The last value orders the list newest first: 102 (3000), then 103 (2000), then 101
        // (1000). That gives the expected order 1021, 1031, 1011.
        liveBackup(101, 2, 7, 1, 1000);
        liveBackup(102, 2, 8, 1, 3000);
        liveBackup(103, 3, 10, 1, 2000);
        // Completed jobs are known only through these stats rows: job 90 is kept under zorbit 0
        // and job 91 under zorbit 2.
        exec("INSERT INTO JMJobStats (jobId, zorbitId) VALUES (90, 0), (91, 2)");
        row("JMBkpStats", 90, 0, "appId=8|servStartDate=400|failureReason=''");
        row("JMBkpStats", 91, 2, "appId=7|servStartDate=600|failureReason=''");
    }
    // Encodes each returned row as jobID * 10 + isActive, so live 102 becomes 1021 and completed
    // 91 becomes 910. When ok is given, it receives the facade's answer even if no row came back.
    std::vector<long long> backupIds(long long jobId, unsigned long client, unsigned long type, unsigned long inst,
                                     unsigned long set, unsigned long subclient, unsigned long zorbit,
                                     bool* ok = nullptr)
    {
        std::vector<JMGetRunningBackupJobs_t> jobs;
        const bool done = db.GetRunningBackupJobs(jobs, 0, jobId, client, type, inst, set, subclient, zorbit);
        if (ok)
            *ok = done;
        std::vector<long long> ids;
        for (const auto& j : jobs)
            ids.push_back(j.jobID * 10 + j.isActive);  // job id, then 1 live / 0 completed
        return ids;
    }
    // One facade serves every call of a test, so rows appended by one call are seen by the vector
    // checks of the next.
    KMManageDBForJM db;
};
// Each test runs twice, once with mode 1 and once with mode 0.
INSTANTIATE_TEST_SUITE_P(Modes, RunningJobLists, ::testing::Values(1, 0), modeName);

TEST_P(RunningJobLists, BackupConditionsFromTheArguments)
{
    const struct {
        const char* what;
        long long jobId;
        unsigned long client, type, inst, set, subclient, zorbit;
        std::vector<long long> expected;  // job * 10 + isActive, newest first
    } cases[] = {
        {"no job, no filter: every live backup, any zorbit", 0, 0, 0, 0, 0, 0, 2, {1021, 1031, 1011}},
        {"client", 0, 5, 0, 0, 0, 0, 0, {1031, 1011}},
        {"client and agent type", 0, 5, 33, 0, 0, 0, 0, {1011}},
        {"instance", 0, 0, 0, 3, 0, 0, 0, {1031}},
        {"backup set", 0, 0, 0, 0, 12, 0, 0, {1021}},
        {"subclient", 0, 0, 0, 0, 0, 10, 0, {1031}},
        {"a job id drops the filters", 101, 6, 22, 3, 12, 8, 2, {1011}},
        {"a job id names no zorbit in the live condition", 103, 0, 0, 0, 0, 0, 2, {1031}},
        {"a completed job in the zorbit given", 91, 0, 0, 0, 0, 0, 2, {910}},
        {"zorbit 0 stays 0: the local completed row is missed", 91, 0, 0, 0, 0, 0, 0, {}},
        {"zorbit 0 as given finds a row kept under 0", 90, 0, 0, 0, 0, 0, 0, {900}},
        {"a negative job id is a job id", -5, 5, 0, 0, 0, 0, 2, {}},
    };
    // Every case must answer true, including the last cases that find no row.
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(c.expected, backupIds(c.jobId, c.client, c.type, c.inst, c.set, c.subclient, c.zorbit, &ok))
            << c.what;
        EXPECT_TRUE(ok) << c.what;
    }
}

TEST_P(RunningJobLists, RowsAreAppendedAndKeptWhenTheReadFails)
{
    // The vector starts with one caller row (job 1). The call appends rather than replaces: client
    // 5 matches backups 101 and 103, giving three rows with the caller's still first.
    std::vector<JMGetRunningBackupJobs_t> backups(1);
    backups[0].jobID = 1;
    ASSERT_TRUE(db.GetRunningBackupJobs(backups, 0, 0, 5, 0, 0, 0, 0, 0));
    ASSERT_EQ(3u, backups.size());
    EXPECT_EQ(1, backups[0].jobID);

    // With this table gone, each later cursor open fails, and the error text expected is the one
    // errorText(1001) gives.
    exec("DROP TABLE APP_InstanceName");
    // Both with no job id and with job 101, the failed call leaves all three rows and appends
    // none. Its log line carries the job id asked.
    for (long long jobId : {0LL, 101LL}) {
        EvLogCapture capture;
        EXPECT_FALSE(db.GetRunningBackupJobs(backups, 0, jobId, 0, 0, 0, 0, 0, 0));
        EXPECT_EQ(3u, backups.size());
        const EvLogRecord* line = findLine(
            capture, "Database error encountered when opening cursor [JMGetRunningBackupJobs], Error = [" +
                         errorText(1001) + "].");
        ASSERT_NE(nullptr, line) << lines(capture);
        EXPECT_EQ("KMManageDBForJM::GetRunningBackupJobs()", line->tag);
        EXPECT_EQ(jobId, line->jobId);
    }

    // A vector of two default rows must still hold two after the failed restore read. The log
    // line's job id is the 7 passed as job id.
    std::vector<JMGetRunningRestoreJobs_t> restores(2);
    EvLogCapture capture;
    EXPECT_FALSE(db.GetRunningRestoreJobs(restores, 0, 7, 0, 0, 0, 0, 2));
    EXPECT_EQ(2u, restores.size());
    const EvLogRecord* line = findLine(
        capture,
        "Database error encountered when opening cursor [JMGetRunningRestoreJobs], Error = [" + errorText(1001) + "].");
    ASSERT_NE(nullptr, line) << lines(capture);
    EXPECT_EQ("KMManageDBForJM::GetRunningRestoreJobs()", line->tag);
    EXPECT_EQ(7, line->jobId);

    // The same capture is cleared and reused. The admin tag is spelled with a lower-case "get",
    // unlike the other two.
    std::vector<JMGetRunningAdminJobs_t> admins(1);
    capture.clear();
    EXPECT_FALSE(db.GetRunningAdminJobs(admins, 0, 0, 2));
    EXPECT_EQ(1u, admins.size());
    line = findLine(capture, "Database error encountered when opening cursor [JMGetRunningAdminJobs], Error = [" +
                                 errorText(1001) + "].");
    ASSERT_NE(nullptr, line) << lines(capture);
    EXPECT_EQ("KMManageDBForJM::getRunningAdminJobs()", line->tag);
}

// A read that fails after k rows: the caller's list keeps what it held and
// the k rows read, in the order a whole read gives them.
TEST_P(RunningJobLists, AnErrorAfterSomeRowsKeepsTheRowsReadBeforeIt)
{
    // Three live restores and three live admin jobs, each in zorbit 2 or 3, so every list read
    // with zorbit 2 returns three rows.
    liveRestore(201, 2, "srcClientId=5|appType=33");
    liveRestore(202, 2, "srcClientId=6|appType=22", 1);
    liveRestore(203, 3, "srcClientId=6|appType=22");
    liveAdmin(301, 2, 11);
    liveAdmin(302, 2, 13);
    liveAdmin(303, 3, 13);
    // Each list into a vector that holds one row of the caller's (job 1):
    // the ids after it, and the answer.
    const auto ids = [](const auto& jobs) {
        std::vector<long long> out;
        EXPECT_EQ(1, jobs.front().jobID) << "the caller's row stays first";
        for (size_t i = 1; i < jobs.size(); ++i)
            out.push_back(jobs[i].jobID);
        return out;
    };
    // One entry per list reader: the cursor name used both for the fault and in the log line, the
    // tag the log must carry, and a call that fills the ids and returns the answer.
    struct Case {
        const char* cursor;
        const char* tag;
        std::function<bool(std::vector<long long>&)> list;
    };
    // Each call seeds a one-row vector with job 1, asks with no job id and zorbit 2, and hands
    // back the ids after the caller's row.
    const Case cases[] = {
        {"JMGetRunningBackupJobs", "KMManageDBForJM::GetRunningBackupJobs()",
         [&](std::vector<long long>& out) {
             std::vector<JMGetRunningBackupJobs_t> jobs(1);
             jobs[0].jobID = 1;
             const bool ok = db.GetRunningBackupJobs(jobs, 0, 0, 0, 0, 0, 0, 0, 2);
             out = ids(jobs);
             return ok;
         }},
        {"JMGetRunningRestoreJobs", "KMManageDBForJM::GetRunningRestoreJobs()",
         [&](std::vector<long long>& out) {
             std::vector<JMGetRunningRestoreJobs_t> jobs(1);
             jobs[0].jobID = 1;
             const bool ok = db.GetRunningRestoreJobs(jobs, 0, 0, 0, 0, 0, 0, 2);
             out = ids(jobs);
             return ok;
         }},
        {"JMGetRunningAdminJobs", "KMManageDBForJM::getRunningAdminJobs()",
         [&](std::vector<long long>& out) {
             std::vector<JMGetRunningAdminJobs_t> jobs(1);
             jobs[0].jobID = 1;
             const bool ok = db.GetRunningAdminJobs(jobs, 0, 0, 2);
             out = ids(jobs);
             return ok;
         }},
    };
    // A whole read first gives the reference order, and it must hold three rows for the part-way
    // reads to be compared with.
    for (const Case& c : cases) {
        std::vector<long long> whole;
        ASSERT_TRUE(c.list(whole)) << c.cursor;
        ASSERT_EQ(3u, whole.size()) << c.cursor;
        // Only one and two rows are tried, so every failure comes after at least one row was
        // appended.
        for (size_t rows : {1u, 2u}) {
            SCOPED_TRACE(std::string(c.cursor) + " after " + std::to_string(rows) + " rows");
            EvLogCapture capture;
            // The batch's open is a read of the cursor too.
            kmdb::injectFault(kmdb::FaultKind::Read, c.cursor, DB_STORAGE, 1, 1 + static_cast<int>(rows));
            std::vector<long long> part;
            EXPECT_FALSE(c.list(part));
            // No fault left armed shows the failing read was actually reached.
            EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, c.cursor));
            // The rows kept are the first ones of the whole read in the same order. For example,
            // with two rows the part is whole[0] and whole[1].
            EXPECT_EQ(std::vector<long long>(whole.begin(), whole.begin() + rows), part);
            ASSERT_EQ(1u, capture.size()) << lines(capture);
            EXPECT_EQ(std::string("Database error encountered when opening cursor [") + c.cursor +
                          "], Error = [The database storage failed: injected fault on read of " + c.cursor + "].",
                      capture.records()[0].text);
            EXPECT_EQ(c.tag, capture.records()[0].tag);
            // No job id was asked, so the log line carries job id 0.
            EXPECT_EQ(0, capture.records()[0].jobId);
        }
    }
}

TEST_P(RunningJobLists, RestoreConditionsFromTheArguments)
{
    // restore 201 from client 5 into 6; 202 from 6 into 5; 203 in zorbit 3
    liveRestore(201, 2, "srcClientId=5|destClientId=6|appType=33|instanceID=9|bkpSetID=11");
    liveRestore(202, 2, "srcClientId=6|destClientId=5|appType=22|instanceID=3|bkpSetID=12");
    liveRestore(203, 3, "srcClientId=6|destClientId=6|appType=33|instanceID=3|bkpSetID=11");
    // Completed restore 95 is known to zorbit 2 only, with source client 5.
    exec("INSERT INTO JMJobStats (jobId, zorbitId) VALUES (95, 2)");
    row("JMRestoreStats", 95, 2, "srcClientId=5|servStartTime=10|failureReason=''");

    const struct {
        const char* what;
        long long jobId;
        unsigned long src, type, inst, set, zorbit;
        std::vector<int> expected;
    } cases[] = {
        {"every live restore", 0, 0, 0, 0, 0, 0, {201, 202, 203}},
        {"the source client only, not restores into it", 0, 5, 0, 0, 0, 0, {201}},
        {"agent type and instance", 0, 0, 33, 3, 0, 0, {203}},
        {"backup set", 0, 0, 0, 0, 12, 0, {202}},
        {"a job id drops the filters", 202, 5, 33, 9, 11, 2, {202}},
        {"a completed restore in the zorbit given", 95, 6, 0, 0, 0, 2, {95}},
        {"zorbit 0 misses the local completed row", 95, 0, 0, 0, 0, 0, {}},
    };
    // Ids are sorted because only which restores come back is checked, not their order. The "job
    // id drops the filters" cases pass filters that would otherwise exclude the job.
    for (const auto& c : cases) {
        std::vector<JMGetRunningRestoreJobs_t> jobs;
        EXPECT_TRUE(db.GetRunningRestoreJobs(jobs, 0, c.jobId, c.src, c.type, c.inst, c.set, c.zorbit)) << c.what;
        std::vector<int> ids;
        for (const auto& j : jobs)
            ids.push_back(j.jobID);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(c.expected, ids) << c.what;
    }
}

TEST_P(RunningJobLists, AdminJobsAllOrOneByIdAndZorbit)
{
    liveAdmin(301, 2, 11);
    // Admin job 302 lives in zorbit 3, yet asking for it by id with zorbit 2 still finds it.
    liveAdmin(302, 3, 13, "appID=7");
    exec("INSERT INTO JMJobStats (jobId, zorbitId) VALUES (96, 2)");
    row("JMAdminJobStatsTable", 96, 2, "opType=11|servStart=10|failureReason=''");

    const struct {
        const char* what;
        long long jobId;
        unsigned long zorbit;
        std::vector<int> expected;
    } cases[] = {
        {"every running job, no completed rows", 0, 2, {301, 302}},
        {"one live job of another zorbit", 302, 2, {302}},
        {"a completed job", 96, 2, {96}},
        {"zorbit 0 misses the local completed row", 96, 0, {}},
    };
    // Each case must answer true, even when zorbit 0 finds nothing. Ids are sorted because order
    // is not checked.
    for (const auto& c : cases) {
        std::vector<JMGetRunningAdminJobs_t> jobs;
        EXPECT_TRUE(db.GetRunningAdminJobs(jobs, 0, c.jobId, c.zorbit)) << c.what;
        std::vector<int> ids;
        for (const auto& j : jobs)
            ids.push_back(j.jobID);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(c.expected, ids) << c.what;
    }
}

}  // namespace
}  // namespace rj
