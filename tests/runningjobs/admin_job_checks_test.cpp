// Running administrative jobs of one kind: by operation type, policy and
// zorbit (with the sub-operation rules of type 53), the DV2 and
// data-analytics lists, and the jobs of an agentless policy.
#include "RunningJobRows.h"

#include "Db/Proc/JMChkJobRunningForAgentlessPolicy.h"
#include "platform/db/FaultSeam.h"

#include <list>

namespace rj {
namespace {

// Each test gets its own KMManageDBForJM. In liveAdmin the second argument is the zorbit, the
// third the operation type and the fifth the state; the state is what the data-analytics test's
// onlyInState15 filter reads.
class AdminJobChecks : public RunningJobsTest {
protected:
    KMManageDBForJM db;
};
// Every test runs twice, once with 1 and once with 0, and modeName names each run.
INSTANTIATE_TEST_SUITE_P(Modes, AdminJobChecks, ::testing::Values(1, 0), modeName);

TEST_P(AdminJobChecks, AdminTypeByPolicyZorbitAndSubOperation)
{
    // Six live jobs. 301 and 302 are type 39 under zorbits 2 and 0, and only 301 carries policy
    // 20. 303, 304 and 305 are type 53 with sub-operations 0, 112 and 103. 306 is type 11 in state
    // 5.
    liveAdmin(301, 2, 39, "archGrpID=20");
    liveAdmin(302, 0, 39);
    liveAdmin(303, 2, 53, "", 1, "subOpType=0");
    liveAdmin(304, 2, 53, "archGrpID=30", 1, "subOpType=112");
    liveAdmin(305, 2, 53, "archGrpID=31", 1, "subOpType=103");
    liveAdmin(306, 2, 11, "", 5);

    // Policy 0 matches any policy, but the zorbit is matched as given. With zorbit 0 only 302 can
    // answer, and 302 has no policy 21.
    const struct {
        const char* what;
        int opType;
        unsigned long policy, zorbit;
        bool ignoreSuspended, expected;
    } cases[] = {
        {"any policy", 39, 0, 2, false, true},
        {"the job's policy", 39, 20, 2, false, true},
        {"another policy", 39, 21, 2, false, false},
        {"zorbit 0 is written as 0: only rows kept under 0", 39, 21, 0, false, false},
        {"zorbit 0 finds the row kept under 0", 39, 0, 0, false, true},
        {"type 53 counts sub-operation 0", 53, 0, 2, false, true},
        {"type 53 leaves out sub-operation 112", 53, 30, 2, false, false},
        {"type 53 leaves out sub-operation 103", 53, 31, 2, false, false},
        {"type 112 asks for sub-operation 112", 112, 30, 2, false, false},
        {"a suspended job counts", 11, 0, 2, false, true},
        {"unless suspended jobs are left out", 11, 0, 2, true, false},
    };
    for (const auto& c : cases) {
        // The flag starts true, so each check must write false when its query succeeds.
        bool failed = true;
        EXPECT_EQ(c.expected, db.isAdminTypeJobRunning(static_cast<KMOpType>(c.opType), c.policy, c.zorbit, &failed,
                                                       c.ignoreSuspended))
            << c.what;
        EXPECT_FALSE(failed) << c.what;
    }
    // Types 103 and 112 take jobs whose own operation type is 103 or 112.
    liveAdmin(307, 2, 112, "", 1, "subOpType=112");
    // 308 is type 103 with sub-operation 0, and asking for 103 misses it. 307, with type and
    // sub-operation both 112, is found. A matching job type alone is therefore not enough.
    liveAdmin(308, 2, 103, "", 1, "subOpType=0");
    EXPECT_TRUE(db.isAdminTypeJobRunning(static_cast<KMOpType>(112), 0, 2, nullptr, false));
    EXPECT_FALSE(db.isAdminTypeJobRunning(static_cast<KMOpType>(103), 0, 2, nullptr, false));

    // A broken column makes the one-row read fail. The check then answers false and sets the flag.
    breakColumn("JMAdminJobInfoTable", "reportName");
    EvLogCapture capture;
    bool failed = false;
    EXPECT_FALSE(db.isAdminTypeJobRunning(static_cast<KMOpType>(39), 0, 2, &failed, false));
    EXPECT_TRUE(failed);
    // The log line names isAdminJobRunningForStoragePolicy, not the method called, and has an
    // empty tag. Only its start is matched.
    const EvLogRecord* line = lineStarting(
        capture, "KMManageDBForJM::isAdminJobRunningForStoragePolicy() Get one row failed. Error [1001] = ");
    ASSERT_NE(nullptr, line) << lines(capture);
    EXPECT_EQ("", line->tag);
}

TEST_P(AdminJobChecks, DV2JobsOfTheLocalZorbit)
{
    // With no rows the check answers false and leaves the caller's ids as they were.
    std::list<int> ids{7};
    EXPECT_FALSE(db.getRunningDV2JobList(1, &ids));
    EXPECT_EQ(std::list<int>{7}, ids);
    EXPECT_FALSE(db.getRunningDV2JobList(1, nullptr));

    // Only 401 and 402 qualify. 403 has cloudId 0, 404 sits in zorbit 3 and 405 is operation type
    // 32.
    liveAdmin(401, 2, 31, "cloudId=4");
    liveAdmin(402, 2, 31, "cloudId=9");
    liveAdmin(403, 2, 31, "cloudId=0");
    liveAdmin(404, 3, 31, "cloudId=4");
    liveAdmin(405, 2, 32, "cloudId=4");
    // A null list answers false even when rows qualify, so true also needs a list to fill.
    EXPECT_FALSE(db.getRunningDV2JobList(1, nullptr));
    EXPECT_TRUE(db.getRunningDV2JobList(1, &ids));
    EXPECT_EQ(7, ids.front()) << "appended after the ids there";
    ids.sort();
    EXPECT_EQ((std::list<int>{7, 401, 402}), ids);

    // On a failed read the check answers false and the three ids stay. The first argument, 55, is
    // the job id on the log line, and the tag is padded with spaces.
    breakColumn("JMAdminJobInfoTable", "cloudId");
    EvLogCapture capture;
    EXPECT_FALSE(db.getRunningDV2JobList(55, &ids));
    EXPECT_EQ(3u, ids.size());
    const EvLogRecord* line = lineStarting(capture, "dv2RunningJobList(), Database error encountered, Error = [");
    ASSERT_NE(nullptr, line) << lines(capture);
    EXPECT_EQ("Servant   ", line->tag);
    EXPECT_EQ(55, line->jobId);
}

TEST_P(AdminJobChecks, DataAnalyticsJobsOfASubclientButTheAskingOne)
{
    // 501 and 502 qualify: subclient 70, sub-operation 112, states 15 and 1. 503 has sub-operation
    // 103, and 504 belongs to subclient 71.
    liveAdmin(501, 2, 53, "appID=70", 15, "subOpType=112");
    liveAdmin(502, 2, 53, "appID=70", 1, "subOpType=112");
    liveAdmin(503, 2, 53, "appID=70", 15, "subOpType=103");
    liveAdmin(504, 2, 53, "appID=71", 15, "subOpType=112");

    const struct {
        long long askingJob;
        bool onlyInState15;
        std::list<int> expected;
    } cases[] = {{1, false, {501, 502}}, {1, true, {501}}, {501, false, {502}}, {501, true, {}}};
    for (const auto& c : cases) {
        std::list<int> ids;
        EvLogCapture capture;
        // Ids come in no fixed order, hence the sort before comparing.
        EXPECT_TRUE(db.getRunningContentIndexJobList(c.askingJob, 70, ids, c.onlyInState15, nullptr));
        ids.sort();
        EXPECT_EQ(c.expected, ids) << c.askingJob << " " << c.onlyInState15;
        // Each reported id gets its own level-5 line, logged under the asking job's id.
        for (int id : ids) {
            const EvLogRecord* line = findLine(
                capture, "Got Data analytics job [" + str(id) + "] already running for subclient [70l]");
            ASSERT_NE(nullptr, line) << lines(capture);
            EXPECT_EQ("Database  ", line->tag);
            EXPECT_EQ(5, line->level);
            EXPECT_EQ(c.askingJob, line->jobId);
        }
    }

    // Inside the caller's transaction the read sees its own writes.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    std::list<int> ids;
    // The read runs on the passed transaction. 504 is in state 15, so it survives the filter.
    EXPECT_TRUE(db.getRunningContentIndexJobList(1, 71, ids, true, &tran));
    EXPECT_EQ(std::list<int>{504}, ids);
    tran.commitTran(false);

    breakColumn("JMAdminJobInfoTable", "appID");
    EvLogCapture capture;
    // The list is seeded with 9. A failed open answers false and leaves the list untouched, and
    // the error text speaks of Data Verification jobs.
    ids.assign(1, 9);
    EXPECT_FALSE(db.getRunningContentIndexJobList(8, 70, ids, false, nullptr));
    EXPECT_EQ(std::list<int>{9}, ids);
    const EvLogRecord* line = findLine(capture,
                                       "Error : Failed to open table [JMAdminJobInfoTable] to check for Data "
                                       "Verification jobs running for subclient [70l].");
    ASSERT_NE(nullptr, line) << lines(capture);
    EXPECT_EQ("Database  ", line->tag);
    EXPECT_EQ(8, line->jobId);
}

// Both lists fail after their first row: false, and the id read stays.
TEST_P(AdminJobChecks, ListsFailingAfterARowKeepIt)
{
    liveAdmin(401, 2, 31, "cloudId=4");
    liveAdmin(402, 2, 31, "cloudId=9");
    liveAdmin(501, 2, 53, "appID=70", 15, "subOpType=112");
    liveAdmin(502, 2, 53, "appID=70", 1, "subOpType=112");
    // With 2 as the last argument, the open and one row are read and the next read fails.
    const auto failAfterOneRow = [] {
        // The cursor's open and its first row run.
        kmdb::injectFault(kmdb::FaultKind::Read, "JMAdminJobInfoTable", DB_STORAGE, 1, 2);
    };

    std::list<int> ids{7};
    EvLogCapture capture;
    failAfterOneRow();
    EXPECT_FALSE(db.getRunningDV2JobList(55, &ids));
    ASSERT_EQ(2u, ids.size());
    // Row order is not fixed, so the one kept id may be either qualifying job.
    EXPECT_TRUE(ids.back() == 401 || ids.back() == 402) << ids.back();
    const EvLogRecord* line = findLine(capture, "dv2RunningJobList(), Database error encountered, Error = [The database "
                                                "storage failed: injected fault on read of JMAdminJobInfoTable].");
    ASSERT_NE(nullptr, line) << lines(capture);
    EXPECT_EQ(55, line->jobId);

    ids.assign(1, 9);
    capture.clear();
    failAfterOneRow();
    EXPECT_FALSE(db.getRunningContentIndexJobList(8, 70, ids, false, nullptr));
    ASSERT_EQ(2u, ids.size());
    EXPECT_TRUE(ids.back() == 501 || ids.back() == 502) << ids.back();
    // The row read before the failure is logged as found, and then the open-table error is logged
    // too.
    EXPECT_NE(nullptr, findLine(capture, "Got Data analytics job [" + str(ids.back()) +
                                             "] already running for subclient [70l]"))
        << lines(capture);
    EXPECT_NE(nullptr, findLine(capture, "Error : Failed to open table [JMAdminJobInfoTable] to check for Data "
                                         "Verification jobs running for subclient [70l]."))
        << lines(capture);
    // Both armed faults fired, so none is left for later tests.
    EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, "JMAdminJobInfoTable"));
}

TEST_P(AdminJobChecks, JobsOfAnAgentlessPolicy)
{
    // Jobs 601 and 602 are in zorbit 2 and 603 in zorbit 3. The association rows tie 601 to policy
    // 40 and the other two to policy 41.
    live(601, 2, 4, 1, 1000);
    live(602, 2, 4, 14, 1000);
    live(603, 3, 4, 5, 1000);
    exec("INSERT INTO JMJobAgentlessPolicy (jobId, zorbitId, policyId) VALUES (601, 2, 40), (602, 2, 41), "
         "(603, 3, 41)");

    const struct {
        unsigned long policy;
        bool ignoreSuspended, expected;
    } cases[] = {{40, false, true}, {40, true, true}, {41, false, true}, {41, true, false}, {42, false, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, db.areJobsRunningForAgentLessPolicy(c.policy, c.ignoreSuspended, nullptr))
            << c.policy << " " << c.ignoreSuspended;

    // The count is one row, and the association goes with the live row.
    JMChkJobRunningForAgentlessPolicy proc(nullptr);
    // Called directly, the procedure answers with a count, 2 for the two jobs of policy 41, which
    // the check reads as running.
    proc.setValues(41, 0, 5, 14);
    ASSERT_EQ(0, getOneRow(&proc, false, -1, 0));
    EXPECT_EQ(2, proc.getDataPtr()->isJobRunningForAgentlessPolicy);
    // Deleting job 602 takes its association row with it, so 603 is left as policy 41's only row.
    exec("DELETE FROM JMJobInfo WHERE jobId = 602");
    EXPECT_EQ(1, countRows("JMJobAgentlessPolicy", "policyId = 41"));

    // A body that answers below 0 is no running job.
    exec("UPDATE KMDBProcedure SET body = 'SELECT -3 AS isJobRunningForAgentlessPolicy' "
         "WHERE name = 'JMChkJobRunningForAgentlessPolicy'");
    {
        EvLogCapture quiet;
        // A negative answer reads as no running job and logs nothing.
        EXPECT_FALSE(db.areJobsRunningForAgentLessPolicy(40, false, nullptr));
        EXPECT_TRUE(quiet.empty()) << lines(quiet);
    }

    // Without the procedure the one-row read fails. The check answers false and logs the error.
    exec("DELETE FROM KMDBProcedure WHERE name = 'JMChkJobRunningForAgentlessPolicy'");
    EvLogCapture capture;
    EXPECT_FALSE(db.areJobsRunningForAgentLessPolicy(40, false, nullptr));
    EXPECT_NE(nullptr, lineStarting(capture, "KMManageDBForJM::areJobsRunningForAgentLessPolicy() Get one row "
                                             "failed. Error ["))
        << lines(capture);
}

}  // namespace
}  // namespace rj
