// The jobs a mining job takes, and the foreign jobs it is offered.
#include "WorkflowFixture.h"

#include "platform/msg/ForeginJobs.h"

namespace {

namespace fields = JobManager::ForeginJobs;

class MiningStats : public WorkflowTest {
protected:
    // Mining application 1001, mining job 800 of the local zorbit:
    //   11 (zorbit 2), 12 (zorbit 7) and 12 (zorbit 8) taken by 800;
    //   13 (zorbit 7) not yet taken; 14 (zorbit 7) taken by mining job 801;
    //   15 (zorbit 7) failed; 16 (zorbit 2) is local. 11 is also mined for 1002.
    void SetUp() override
    {
        WorkflowTest::SetUp();
        mined(11, 2, 1001, 800, 1100);
        mined(12, 7, 1001, 800, 1200);
        mined(12, 8, 1001, 800, 1250);
        mined(13, 7, 1001, 0, 1300);
        mined(14, 7, 1001, 801, 1400);
        mined(15, 7, 1001, 0, 1500, 2);
        mined(16, 2, 1001, 0, 1600);
        exec("INSERT INTO JMJobMiningStats (jobId, zorbitId, appId, miningAppId, miningJobId, miningZorbitId) VALUES "
             "(11, 2, 5001, 1002, 800, 2)");
    }
    void mined(int jobId, int zorbitId, int miningAppId, int miningJobId, long long end, int status = 1)
    {
        master(jobId, zorbitId);
        exec("INSERT OR IGNORE INTO JMBkpStats (jobId, zorbitId, appId, status, servEndDate) VALUES (" + n(jobId) +
             ", " + n(zorbitId) + ", 5001, " + n(status) + ", " + n(end) + ")");
        exec("INSERT INTO JMJobMiningStats (jobId, zorbitId, appId, miningAppId, miningJobId, miningZorbitId) VALUES "
             "(" +
             n(jobId) + ", " + n(zorbitId) + ", 5001, " + n(miningAppId) + ", " + n(miningJobId) + ", 2)");
    }
    static JobManager::ForeginJobsReq request(long long jobId, long long miningAppId)
    {
        JobManager::ForeginJobsReq r;
        r.setInt64(fields::kJobId, jobId);
        r.setInt64(fields::kMiningAppId, miningAppId);
        return r;
    }
    static std::vector<std::pair<long long, long long>> jobsOf(const JobManager::ForeginJobsResp& response)
    {
        std::vector<std::pair<long long, long long>> out;
        for (const WXMessageBase& job : response.getMessageList(fields::kJobs))
            out.emplace_back(job.getInt64(fields::kJobJobId), job.getInt64(fields::kJobZorbitId));
        return out;
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, MiningStats, ::testing::Values(1, 0), modeName);

TEST_P(MiningStats, MinableJobsComeInKeyOrder)
{
    std::vector<long long> jobs = {99};
    EXPECT_EQ(0, m_db.getMinableJobList(1001, 800, jobs));
    EXPECT_EQ((std::vector<long long>{99, 11, 12, 12}), jobs) << "12 is listed once per zorbit";
    std::vector<long long> none;
    EXPECT_EQ(0, m_db.getMinableJobList(1001, 802, none));
    EXPECT_TRUE(none.empty());
    // The mining job's low 32 bits name it.
    mined(17, 7, 1001, static_cast<int>(kTwo31 + 3 - kTwo32), 1700);
    EXPECT_EQ(0, m_db.getMinableJobList(1001, kTwo32 + kTwo31 + 3, none));
    EXPECT_EQ((std::vector<long long>{17}), none);

    kmdb::injectFault(kmdb::FaultKind::Read, "JMJobMiningStats", DB_DEADLOCK);
    EvLogCapture log;
    EXPECT_EQ(DB_DEADLOCK, m_db.getMinableJobList(1001, 800, none));
    EXPECT_LINE(log, "getMinableJobList", 800,
                "Database error encountered when opening table [JMJobMiningStats], Error = [" +
                    DBtable::getErrorStr(DB_DEADLOCK) + "].");
}

// A fetch that fails after rows: its code, one line, and the ids read so far
// stay in the vector after what it held.
TEST_P(MiningStats, AFetchErrorAfterRowsKeepsTheirIds)
{
    // The open and the fetches of 11 and 12 (zorbit 7) run; 12 (zorbit 8) fails.
    kmdb::injectFault(kmdb::FaultKind::Read, "JMJobMiningStats", DB_STORAGE, 1, 3);
    std::vector<long long> jobs = {99};
    EvLogCapture log;
    EXPECT_EQ(DB_STORAGE, m_db.getMinableJobList(1001, 800, jobs));
    EXPECT_EQ((std::vector<long long>{99, 11, 12}), jobs);
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_LINE(log, "getMinableJobList", 800,
                "Database error encountered when opening table [JMJobMiningStats], Error = [" +
                    DBtable::getErrorStr(DB_STORAGE) + "].");
}

TEST_P(MiningStats, ForeignJobsAreTheOtherZorbitsUntakenBackups)
{
    JobManager::ForeginJobsReq req = request(800, 1001);
    // A text between quotes travels whole in both bindings.
    req.setString(3, "it's <O'Brien's> \"job\"");
    JobManager::ForeginJobsResp response;
    EvLogCapture log;
    EXPECT_EQ(0, m_db.getMiningJobDetails(req, response));
    EXPECT_EQ((std::vector<std::pair<long long, long long>>{{12, 7}, {12, 8}, {13, 7}}), jobsOf(response));
    const EvLogRecord* sent = findLine(log, "ForeginJobsReq is :" + req.serialize());
    ASSERT_NE(nullptr, sent) << allLines(log);
    EXPECT_EQ(5, sent->level);
    EXPECT_EQ("getMiningJobDetails", sent->tag);
    EXPECT_EQ(800, sent->jobId);
    ASSERT_EQ(2u, log.size()) << allLines(log);
    EXPECT_EQ(5, log.records()[1].level);
    EXPECT_EQ(0u, log.records()[1].text.find("ForeginJobsResp is :<?xml")) << log.records()[1].text;
}

TEST_P(MiningStats, NoForeignJobsLeaveTheResponseAlone)
{
    // The body answers a null dummyXml when there is nothing to offer.
    JobManager::ForeginJobsReq req = request(800, 1002);
    JobManager::ForeginJobsResp response;
    response.setInt64(9, 42);
    EvLogCapture log;
    EXPECT_EQ(0, m_db.getMiningJobDetails(req, response));
    EXPECT_EQ(42, response.getInt64(9));
    EXPECT_EQ(1u, response.fieldCount());
    EXPECT_LINE(log, "getMiningJobDetails", 800, "ForeginJobsResp is :");
    // No row at all: 100, the response untouched.
    replaceBody("JMGetForeginJobsForMining", "@request", "DECLARE @x int SET @x = 1");
    EXPECT_EQ(100, m_db.getMiningJobDetails(req, response));
    EXPECT_EQ(42, response.getInt64(9));
}

TEST_P(MiningStats, Failures)
{
    JobManager::ForeginJobsResp response;
    response.setInt64(9, 42);
    {
        // A request nested deeper than a reader goes cannot be serialized and
        // never reaches the database.
        JobManager::ForeginJobsReq req = request(800, 1001);
        WXMessageBase deep(21, 1);
        for (int i = 0; i < 70; ++i) {
            WXMessageBase outer(21, 1);
            outer.setMessage(1, deep);
            deep = outer;
        }
        req.setMessage(4, deep);
        exec("DROP TABLE JMJobMiningStats");
        EvLogCapture log;
        EXPECT_EQ(WXMSG_ERR_BAD_FIELD, m_db.getMiningJobDetails(req, response));
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ("getMiningJobDetails", log.records()[0].tag);
        EXPECT_EQ(0, log.records()[0].jobId);
        EXPECT_EQ("Unable to serialize xml object for tagName [JobManager::ForeginJobsReq]", log.records()[0].text);
    }
    {
        // The procedure fails (its table is gone).
        JobManager::ForeginJobsReq req = request(800, 1001);
        EvLogCapture log;
        EXPECT_EQ(1001, m_db.getMiningJobDetails(req, response));
        EXPECT_LINE(log, "getMiningJobDetails", 800,
                    "Failed to get foreign jobs from DB. Error [1001] = " + DBtable::getErrorStr(1001));
        EXPECT_EQ(42, response.getInt64(9));
    }
    {
        // An answer that is no message.
        replaceBody("JMGetForeginJobsForMining", "@request", "SELECT '<notAMessage/>'");
        JobManager::ForeginJobsReq req = request(801, 1001);
        EvLogCapture log;
        EXPECT_EQ(WXMSG_ERR_NOT_A_MESSAGE, m_db.getMiningJobDetails(req, response));
        EXPECT_LINE(log, "getMiningJobDetails", 801, "Unable to unserialize xml[<notAMessage/>]");
        EXPECT_EQ(42, response.getInt64(9));
    }
}

}  // namespace
