// Counts and checks of running jobs by job option, monitoring policy and
// media agent.
#include "PolicyConflictPendingSupport.h"

#include <string>

using testlog::allLines;

namespace {

// The tag expected on the job-option and catalog-migration log lines, two trailing blanks
// included.
constexpr const char* kPolicyTag = "Database  ";

// Builds administrative details that name one media agent by id, in the form the catalog migration
// check reads.
std::string catalogXml(int mediaAgentId)
{
    return "<JobManager_AdminJobDetailsXml><catalogMigrationJobInfo><mediaAgent mediaAgentId=\"" +
           std::to_string(mediaAgentId) + "\"/></catalogMigrationJobInfo></JobManager_AdminJobDetailsXml>";
}

}  // namespace

class PolicyAndJobOptionChecks : public PolicyConflictPendingTest {};
DB_MODES(PolicyAndJobOptionChecks);

TEST_P(PolicyAndJobOptionChecks, JobsCountedByOptionOperationTypeAndState)
{
    liveJob(101, 4, 1);
    liveJob(102, 4, 5);
    liveJob(103, 6, 1);
    liveJob(104, 4, 14);
    liveJob(105, 4, 1);
    jobOption(101, 70, "it's here");
    // An upper-case copy of the value still counts.
    jobOption(102, 70, "IT'S HERE");  // values compare without case
    jobOption(103, 70, "it's here");
    jobOption(104, 70, "it's here");
    jobOption(105, 71, "it's here");  // another attribute

    struct Case {
        const char* name;
        int opType;
        long long attribute;
        const char* value;
        bool ignoreSuspended;
        int count;
    };
    // Worked counts for attribute 70: with any operation type, jobs 101 to 104 match (4).
    // Restricted to type 4, jobs 101, 102 and 104 match (3). With suspended jobs left out, only
    // 101 remains, since both state 5 and state 14 drop. The doubled quote is sent as typed, so it
    // matches nothing. (3 << 32) | 71 is narrowed to 71, which matches job 105 only.
    const Case cases[] = {
        {"any operation type", 0, 70, "it's here", false, 4},
        {"backups only", 4, 70, "it's here", false, 3},
        {"backups, suspended left out", 4, 70, "it's here", true, 1},
        {"another value", 0, 70, "it''s here", false, 0},
        {"attribute beyond 32 bits narrowed", 0, (3LL << 32) | 71, "it's here", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Preset to -1, so a call that never writes the count shows up as a mismatch.
        int count = -1;
        EXPECT_TRUE(db.getNoOfJobsRunningForJobOption(static_cast<KMOpType>(c.opType), c.attribute, c.value,
                                                      c.ignoreSuspended, count));
        EXPECT_EQ(c.count, count);
    }
}

TEST_P(PolicyAndJobOptionChecks, JobOptionCountWithoutRowAndOnError)
{
    // A body that returns no row yields a count of 0 and success.
    installBody("JMCountRunningJobsForJobOption", "@attributeId, @opType, @value, @ignoreSuspended",
                "SELECT 5 WHERE 1 = 0");
    int count = 9;
    EXPECT_TRUE(db.getNoOfJobsRunningForJobOption(static_cast<KMOpType>(4), 70, "x", false, count));
    EXPECT_EQ(0, count) << "no row is a count of 0";

    // A failing body returns false, leaves the count at 9 and logs one line.
    installBody("JMCountRunningJobsForJobOption", "@attributeId, @opType, @value, @ignoreSuspended",
                "SELECT COUNT(*) FROM NoSuchTable");
    EvLogCapture log;
    count = 9;
    EXPECT_FALSE(db.getNoOfJobsRunningForJobOption(static_cast<KMOpType>(4), 70, "x", false, count));
    EXPECT_EQ(9, count);
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_EQ(kPolicyTag, log.records()[0].tag);
    EXPECT_EQ(0u, log.records()[0].text.find("JMCountRunningJobsForJobOption returned error [1001]. ErrorString ["))
        << log.records()[0].text;
}

TEST_P(PolicyAndJobOptionChecks, MonitoringPolicyJobs)
{
    liveJob(101, 4, 1);
    liveJob(102, 4, 5);
    liveJob(103, 4, 14);
    // Job 101 goes to policy 7, and jobs 102 and 103 (states 5 and 14) go to policy 8.
    ASSERT_TRUE(db.setMonitoringPolicyInfoForLMJob(101, 7, nullptr));
    ASSERT_TRUE(db.setMonitoringPolicyInfoForLMJob(102, 8, nullptr));
    ASSERT_TRUE(db.setMonitoringPolicyInfoForLMJob(103, 8, nullptr));

    EXPECT_TRUE(db.areJobsRunningForMonitoringPolicy(7, false, nullptr));
    EXPECT_TRUE(db.areJobsRunningForMonitoringPolicy(7, true, nullptr));
    EXPECT_TRUE(db.areJobsRunningForMonitoringPolicy(8, false, nullptr));
    EXPECT_FALSE(db.areJobsRunningForMonitoringPolicy(8, true, nullptr)) << "only suspended jobs";
    EXPECT_FALSE(db.areJobsRunningForMonitoringPolicy(9, false, nullptr));

    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    liveJob(104, 4, 1);
    // Job 104 is linked to policy 9 only through option 45 holding "9", and the check still finds
    // it.
    jobOption(104, 45, "9");
    EXPECT_TRUE(db.areJobsRunningForMonitoringPolicy(9, true, &tran)) << "inside the caller's transaction";
    tran.rollbackTran();
}

TEST_P(PolicyAndJobOptionChecks, MonitoringPolicyNoRowAndErrorBothAnswerNoJob)
{
    const char* params = "@policyId, @ignoreSuspended, @suspended1, @suspended2";
    // A body with no row answers false and logs nothing.
    installBody("JMChkJobRunningForMonitoringPolicy", params, "SELECT 1 WHERE 1 = 0");
    {
        EvLogCapture log;
        EXPECT_FALSE(db.areJobsRunningForMonitoringPolicy(7, false, nullptr));
        EXPECT_TRUE(log.empty()) << allLines(log);
    }
    // A failing body also answers false, logging one line, so the return value alone cannot tell
    // an error from no job.
    installBody("JMChkJobRunningForMonitoringPolicy", params, "SELECT COUNT(*) FROM NoSuchTable");
    EvLogCapture log;
    EXPECT_FALSE(db.areJobsRunningForMonitoringPolicy(7, false, nullptr));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(0u, log.records()[0].text.find("KMManageDBForJM::areJobsRunningForMonitoringLessPolicy() Get one row "
                                             "failed. Error [1001] = "))
        << log.records()[0].text;
}

TEST_P(PolicyAndJobOptionChecks, CatalogMigrationJobsOfAMediaAgent)
{
    // Agent 6 has two jobs (105 and 106), and agent 8 has one in state 5 and one in state 14.
    liveJob(101, 107, 1, 2, catalogXml(9));
    liveJob(102, 107, 1, 2, catalogXml(7));
    liveJob(103, 107, 5, 2, catalogXml(8));
    liveJob(104, 107, 14, 2, catalogXml(8));
    liveJob(105, 107, 1, 2, catalogXml(6));
    liveJob(106, 107, 1, 2, catalogXml(6));
    liveJob(107, 107, 1, 2, "<JobManager_AdminJobDetailsXml/>");  // names no media agent
    liveJob(108, 107, 1, 2);                                      // no details at all
    liveJob(109, 11, 1, 2, catalogXml(5));                        // not a catalog migration

    struct Case {
        const char* name;
        unsigned long mediaAgent;
        bool ignoreSuspended;
        bool running;
        long long job;
    };
    // Where several jobs match, the lower id is reported: 105 for agent 6, and 103 for agent 8
    // without the flag. Agent 0 matches job 107, whose details name no agent.
    const Case cases[] = {
        {"one job", 9, false, true, 101},
        {"two matches: the lower job id", 6, false, true, 105},
        {"suspended jobs count without the flag", 8, false, true, 103},
        {"suspended jobs left out with the flag", 8, true, false, -1},
        {"media agent 0 matches details without one", 0, false, true, 107},
        {"another operation type does not count", 5, false, false, -1},
        {"no job for that media agent", 4, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvLogCapture log;
        // The cases with no match expect -1 here.
        long long running = -1;
        EXPECT_EQ(c.running, db.isCatalogMigrationJobRunningForMA(c.mediaAgent, 77, running, c.ignoreSuspended,
                                                                  nullptr));
        EXPECT_EQ(c.job, running);
        // Exactly one line is logged either way, tagged as above and carrying the job id passed as
        // the second argument (77).
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ(kPolicyTag, log.records()[0].tag);
        EXPECT_EQ(77, log.records()[0].jobId);
        const std::string agent = std::to_string(c.mediaAgent);
        if (c.running) {
            EXPECT_EQ("Catalog Migration job[" + std::to_string(c.job) + "] is running for Media Agent [" + agent + "]",
                      log.records()[0].text);
        } else {
            // A miss is logged at level 3.
            EXPECT_EQ(3, log.records()[0].level);
            EXPECT_EQ("No catalog migration job is running for Media Agent [" + agent + "]", log.records()[0].text);
        }
    }

    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    liveJob(110, 107, 1, 2, catalogXml(4));
    long long running = 0;
    // Inside the caller's transaction, the uncommitted job 110 is found for agent 4.
    EXPECT_TRUE(db.isCatalogMigrationJobRunningForMA(4, 77, running, true, &tran)) << "the caller's transaction";
    EXPECT_EQ(110, running);
    tran.rollbackTran();
}

// When the query fails, the check answers true with running set to 0, so callers act as if a job
// were running.
TEST_P(PolicyAndJobOptionChecks, ACatalogMigrationQueryThatFailsCountsAsARunningJob)
{
    liveJob(101, 107, 1, 2, catalogXml(9));
    dropTable("JMJobInfo");
    EvLogCapture log;
    long long running = 55;
    EXPECT_TRUE(db.isCatalogMigrationJobRunningForMA(9, 77, running, false, nullptr));
    EXPECT_EQ(0, running);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("Error [1001] occurred while checking if catalog migration job is running for MediaAgent [9]",
              log.records()[0].text);
}
