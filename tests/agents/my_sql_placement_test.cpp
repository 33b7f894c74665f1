// Where a MySQL backup runs: on production or on the instance's proxy, with
// the proxy's reachability tested against real sockets of the test.
#include "support/ConfigFixture.h"
#include "support/LoopbackListener.h"

#include "jobmanager/KMManageDBForJM.h"
#include "platform/log/EvLogCapture.h"
#include "platform/net/KmNetwork.h"
#include "objmodel/AgentSettingNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
namespace setting = kmobj::agentsetting;

namespace {

// Subclient added on the standby client for the proxy instance.
constexpr int kProxySc = 2011;
constexpr int kJob = 700;
// Must match the literal 650 in the JMBkpStats insert and in the "Last job 650" log lines.
constexpr int kPreviousJob = 650;

}  // namespace

class MySqlPlacement : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        ASSERT_NE(0, m_listener.port());
        // The proxy instance lives on the standby client, reached on the loopback.
        cfg::addSubclient(kProxySc, cfg::kStandby, cfg::kMySqlAgent, cfg::kMySqlProxy, cfg::kDefaultSet, "mysql-proxy");
        // Client 25 is the one the reachability log lines name as the proxy client.
        exec("UPDATE APP_Client SET net_hostname = '127.0.0.1' WHERE id = 25");
        cfg::setInstanceProp(cfg::kMySqlProd, setting::kMySqlProxyServerInstance, std::to_string(cfg::kMySqlProxy));
        ASSERT_EQ(0, setLocalConfig(KM_NETWORK_KEY, KM_SESSION_PORT, std::to_string(m_listener.port())));
        ASSERT_EQ(0, addMasterRow(kJob));
    }
    // The proxy is enabled only when both the instance flag and the subclient flag are "1"; tests
    // below set just one of them and get the disabled paths.
    void enableProxy()
    {
        cfg::setInstanceProp(cfg::kMySqlProd, setting::kMySqlEnableProxyBackup, "1");
        cfg::setSubclientProp(cfg::kMySqlSc, setting::kMySqlUseProxyForBackup, "1");
    }
    void proxyUnreachable() { m_listener.close(); }
    // Stores job option attribute 34 ("MYSQL Run On Proxy"), the same attribute getJobOptions
    // reads back in LogBackupOnProductionIsStored.
    void storeOption(long long jobId, const char* text)
    {
        ASSERT_TRUE(m_db.insertJobOptions(2, jobId, 34, "MYSQL Run On Proxy", 7, text, true, nullptr));
    }
    // The previous backup of the subclient, completed.
    void previousJob(const char* placement)
    {
        // Status 1 and an end date make job 650 a completed previous backup. A null placement
        // stores no option for it.
        ASSERT_EQ(0, addMasterRow(kPreviousJob));
        exec("INSERT INTO JMBkpStats (jobId, zorbitId, appId, status, servEndDate) VALUES (650, 2, 2010, 1, 1000)");
        if (placement)
            storeOption(kPreviousJob, placement);
    }
    // Starts from the sentinels 99 and "unset", and checks that the text equals the number so both
    // out-parameters are written in agreement. The result is "0" for production and "1" for the
    // proxy.
    std::string place(int level, int kind, bool storedOnly = false)
    {
        unsigned long placement = 99;
        std::string text = "unset";
        m_db.getwhereMysqlProxyJobIsRunning(2, kJob, placement, text, cfg::kMySqlSc, static_cast<KMBkpLevel>(level),
                                            kind, cfg::kMySqlProd, storedOnly);
        EXPECT_EQ(text, std::to_string(placement));
        return text;
    }

    Listener m_listener;
    KMManageDBForJM m_db;
};

// With storedOnly set, only the job's option decides: no option gives "0"; "0" and "01" give "0";
// "1", "x" and "10" give "1".
TEST_P(MySqlPlacement, StoredOnlyFollowsTheJobsOwnOption)
{
    EXPECT_EQ("0", place(2, 1, true)) << "no option";
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {{"0", "0"}, {"01", "0"}, {"1", "1"}, {"x", "1"}, {"10", "1"}};
    for (const Case& c : cases) {
        storeOption(kJob, c.text);
        EXPECT_EQ(c.expected, place(1, 1, true)) << c.text;
    }
}

// Instance flag on but subclient flag off: production. Two log lines at level 3 are tagged "JobSvr
// Obj" and carry kJob.
TEST_P(MySqlPlacement, FullBackupWithProxyOffAtTheSubclientRunsOnProduction)
{
    cfg::setInstanceProp(cfg::kMySqlProd, setting::kMySqlEnableProxyBackup, "1");
    EvLogCapture log;
    EXPECT_EQ("0", place(1, 1));
    EXPECT_THAT(log.texts(), ElementsAre("KMManageDBForJM::isMySqlProxyEnabled mysql proxy is disabled at subclient level",
                                         "FullJob proxy is disabled"));
    EXPECT_EQ("JobSvr Obj", log.records()[0].tag);
    EXPECT_EQ(3, log.records()[0].level);
    EXPECT_EQ(kJob, log.records()[0].jobId);
}

// The instance-level message has a double space and must match exactly.
TEST_P(MySqlPlacement, FullBackupWithProxyOffAtTheInstance)
{
    cfg::setSubclientProp(cfg::kMySqlSc, setting::kMySqlUseProxyForBackup, "1");
    EvLogCapture log;
    EXPECT_EQ("0", place(1, 1));
    EXPECT_THAT(log.texts(), ElementsAre("KMManageDBForJM::isMySqlProxyEnabled  mysql proxy is disabled at instance level",
                                         "FullJob proxy is disabled"));
}

// With both flags on and the listener open, the job goes to the proxy. The single log line is
// tagged "Database  " and carries job id 0.
TEST_P(MySqlPlacement, FullBackupOnAReachableProxy)
{
    enableProxy();
    EvLogCapture log;
    EXPECT_EQ("1", place(1, 1));
    EXPECT_THAT(log.texts(), ElementsAre("KMManageDBForJM::isMySQLProxyClientReachable, my sql proxy client 25 is reachable"));
    EXPECT_EQ("Database  ", log.records()[0].tag);
    EXPECT_EQ(0, log.records()[0].jobId);
}

// An unreachable proxy still gives "1" unless failover to production is set. Failover switches the
// result to "0".
TEST_P(MySqlPlacement, UnreachableProxyFollowsTheFailoverSetting)
{
    enableProxy();
    proxyUnreachable();
    {
        EvLogCapture log;
        EXPECT_EQ("1", place(1, 1));
        ASSERT_EQ(2u, log.size());
        EXPECT_THAT(log.records()[0].text,
                    HasSubstr("KMManageDBForJM::isMySQLProxyClientReachable, my sql proxy client 25 is not reachable for "));
        EXPECT_EQ("client is not reachable and failover is not set, proxy", log.records()[1].text);
    }
    cfg::setSubclientProp(cfg::kMySqlSc, setting::kMySqlFailOverToProduction, "1");
    EvLogCapture log;
    EXPECT_EQ("0", place(1, 1));
    EXPECT_THAT(log.texts(), Contains("client is not reachable and failover is set, production"));
}

// Level 2 copies the previous completed job's stored option, in both directions.
TEST_P(MySqlPlacement, IncrementalFollowsWhereThePreviousJobRan)
{
    enableProxy();
    previousJob("1");
    {
        EvLogCapture log;
        EXPECT_EQ("1", place(2, 1));
        EXPECT_THAT(log.texts(), Contains("Last job 650 ran on 1, current job will use same"));
    }
    storeOption(kPreviousJob, "0");
    EvLogCapture log;
    EXPECT_EQ("0", place(2, 1));
    EXPECT_THAT(log.texts(), ElementsAre("Last job 650 ran on 0, current job will use same"));
}

// The reachability and failover check runs before the previous job is consulted. With the proxy
// down and failover set, the result is "0" even though job 650 ran on the proxy.
TEST_P(MySqlPlacement, IncrementalAfterAProxyJobWithTheProxyDown)
{
    enableProxy();
    previousJob("1");
    proxyUnreachable();
    cfg::setSubclientProp(cfg::kMySqlSc, setting::kMySqlFailOverToProduction, "1");
    EvLogCapture log;
    EXPECT_EQ("0", place(4, 1));
    EXPECT_THAT(log.texts(), Contains("client is not reachable and failover is set, production"));
    EXPECT_THAT(log.texts(), Contains("Last job 650 ran on 0, current job will use same"));
}

// With no previous job, level 2 falls back to the full-backup rules, without logging "FullJob
// proxy is disabled".
TEST_P(MySqlPlacement, IncrementalWithoutAPreviousJobUsesTheFullBackupRules)
{
    {
        EvLogCapture log;
        EXPECT_EQ("0", place(2, 1));
        EXPECT_THAT(log.texts(), Not(Contains("FullJob proxy is disabled")));
    }
    enableProxy();
    EXPECT_EQ("1", place(2, 1));
}

// Dropping JMBkpStats makes the previous-job lookup fail, which sends the job to production.
TEST_P(MySqlPlacement, IncrementalWhoseLookupFailsRunsOnProduction)
{
    enableProxy();
    exec("DROP TABLE JMBkpStats");
    EvLogCapture log;
    EXPECT_EQ("0", place(2, 1));
    EXPECT_THAT(log.texts(), Contains("couln't find last job assuming job is running on production"));
}

// For kind 10 the job's own option decides until kMySqlRunLogBackupOnProxy is "1". The result is
// then "0", and that value replaces the stored option in the single existing row.
TEST_P(MySqlPlacement, LogBackupOnProductionIsStored)
{
    storeOption(kJob, "1");
    EXPECT_EQ("1", place(2, 10)) << "the run-log-on-proxy setting is off: the job's option decides";
    cfg::setInstanceProp(cfg::kMySqlProd, setting::kMySqlRunLogBackupOnProxy, "1");
    EXPECT_EQ("0", place(2, 10));
    unsigned long valueInt = 9;
    char text[64] = "";
    EXPECT_TRUE(m_db.getJobOptions(2, kJob, 34, &valueInt, text, nullptr));
    EXPECT_EQ(0u, valueInt);
    EXPECT_STREQ("0", text);
    EXPECT_EQ(1, countRows("JMJobOptions", "jobId = 700 AND attributeId = 34"));
}

// Kind 5 ignores both flags and reachability and follows the job's option alone.
TEST_P(MySqlPlacement, OtherBackupKindsFollowTheJobsOption)
{
    enableProxy();
    EXPECT_EQ("0", place(1, 5));
    storeOption(kJob, "1");
    proxyUnreachable();
    EXPECT_EQ("1", place(1, 5));
}

// For the production instance the call returns 0 with the proxy instance and the standby client.
// For the proxy instance itself it returns nonzero with client 0. A proxy instance that no client
// holds returns 100, filling in the instance but leaving client 0.
TEST_P(MySqlPlacement, ProxyInstanceAndClient)
{
    unsigned long instance = 0, client = 0;
    EXPECT_EQ(0, m_db.getMysqlProxyInstanceIdandProxyClientId(cfg::kMySqlProd, instance, client));
    EXPECT_EQ(static_cast<unsigned long>(cfg::kMySqlProxy), instance);
    EXPECT_EQ(static_cast<unsigned long>(cfg::kStandby), client);

    instance = client = 0;
    EXPECT_NE(0, m_db.getMysqlProxyInstanceIdandProxyClientId(cfg::kMySqlProxy, instance, client));
    EXPECT_EQ(0u, client);

    // A proxy instance that no client holds.
    cfg::setInstanceProp(cfg::kPgPrimary, setting::kMySqlProxyServerInstance, "888");
    EXPECT_EQ(100, m_db.getMysqlProxyInstanceIdandProxyClientId(cfg::kPgPrimary, instance, client));
    EXPECT_EQ(888u, instance);
    EXPECT_EQ(0u, client);
}

// Client 0 has no host, so it is reported unreachable with one log line.
TEST_P(MySqlPlacement, ReachabilityOfAClientWithoutAHost)
{
    EvLogCapture log;
    EXPECT_FALSE(m_db.isMySQLProxyClientReachable(0));
    ASSERT_EQ(1u, log.size());
    EXPECT_THAT(log.records()[0].text,
                HasSubstr("KMManageDBForJM::isMySQLProxyClientReachable, my sql proxy client 0 is not reachable for "));
}

// Every test runs once for parameter 1 and once for 0, named by modeName.
INSTANTIATE_TEST_SUITE_P(Modes, MySqlPlacement, ::testing::Values(1, 0), modeName);
