// The proxy a child of a virtual-server backup runs on: candidate order,
// the operating-system fit and the connectivity check against real sockets
// on the loopback address.
#include "VSAProxiesSupport.h"
#include "support/LoopbackListener.h"

#include "objmodel/KMNetCheck.h"
#include "platform/net/KmNetwork.h"
#include "platform/task/EvTask.h"

#include <cerrno>
#include <chrono>
#include <vector>

using testlog::allLines;
using testlog::findLine;

namespace {

class VSAChildProxy : public VSAProxiesTest {
protected:
    void SetUp() override
    {
        VSAProxiesTest::SetUp();
        EvTask::clearStoredOptions();
        for (int id : {4, 5, 6})
            vsp::member(7, vsp::kVsaSc, id);
    }
    void TearDown() override
    {
        EvTask::clearStoredOptions();
        VSAProxiesTest::TearDown();
    }
    // The candidates in the order they were checked.
    static std::vector<unsigned long> checked(const EvLogCapture& log)
    {
        std::vector<unsigned long> out;
        for (const EvLogRecord& r : log.records()) {
            unsigned long id = 0;
            if (std::sscanf(r.text.c_str(), "Checking whether proxy[%lu:", &id) == 1)
                out.push_back(id);
        }
        return out;
    }
    static bool hasLineStarting(const EvLogCapture& log, const std::string& start)
    {
        for (const EvLogRecord& r : log.records())
            if (r.text.rfind(start, 0) == 0)
                return true;
        return false;
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, VSAChildProxy, ::testing::Values(1, 0), modeName);

using List = std::vector<unsigned long>;

TEST_P(VSAChildProxy, TheFBRMediaAgentThenThePreferredProxyThenTheRest)
{
    cfg::setInstanceProp(vsp::kInstance, kmobj::proxyprop::kFBRUnixMediaAgent, "9");
    const int closed = vsp::Loopback::closedPort();
    for (int id : {4, 5, 6, 9})
        vsp::reachAt(id, closed);
    unsigned long proxy = 6;
    std::string name = "as passed";
    EvLogCapture log;
    EXPECT_TRUE(app.getProxyForVSA(21, vsp::kVsaSc, vsp::kChildSc, proxy, name));
    EXPECT_EQ((List{9, 6, 4, 5}), checked(log)) << allLines(log);
    // Nobody answered: true, the id and name as passed in.
    EXPECT_EQ(6u, proxy);
    EXPECT_EQ("as passed", name);
    EXPECT_NE(nullptr, findLine(log, "Input proxy[6] is in the configured proy list, Remove it from the list and insert "
                                     "it in the beginning for the other checks."))
        << allLines(log);
    EXPECT_NE(nullptr, findLine(log, "FBR MA[9] is not in the configured proxy list, adding it for the other checks."));
    EXPECT_NE(nullptr, findLine(log, "Got # of proxies:[4], first proxy:[9]"));
    EXPECT_NE(nullptr, findLine(log, "Get the configured proxy of appId[3001] "));
    EXPECT_NE(nullptr, findLine(log, "Got VSA appid:[3001], Clientid:[300], BackupSetId:[600]"));
    EXPECT_NE(nullptr, findLine(log, "Proxy:[" + vsp::mangledAt(closed) +
                                         "] is NOT ready. The Proxy services are NOT reachable, trying the next proxy "
                                         "in the list."));
    for (const EvLogRecord& r : log.records()) {
        if (r.tag == "AppManager" && r.text.rfind("Error : ", 0) != 0) {  // the member-server lookup's own
            EXPECT_EQ(2, r.level) << r.text;
        }
    }

    // A preferred proxy that is not configured is not added; a media agent
    // already configured keeps its place; the recorded member goes first.
    cfg::sql("DELETE FROM APP_InstanceProp");
    cfg::setInstanceProp(vsp::kInstance, kmobj::proxyprop::kFBRUnixMediaAgent, "5");
    vsp::recordedMember(21, 6);
    proxy = 77;
    log.clear();
    EXPECT_TRUE(app.getProxyForVSA(21, vsp::kVsaSc, vsp::kChildSc, proxy, name));
    EXPECT_EQ((List{6, 4, 5}), checked(log)) << allLines(log);
    EXPECT_EQ(77u, proxy);
}

TEST_P(VSAChildProxy, TheFirstFittingProxyThatAnswersIsChosen)
{
    vsp::Loopback listening;
    ASSERT_NE(0, listening.port());
    const int closed = vsp::Loopback::closedPort();
    vsp::operatingSystem(vsp::kChildClient, vsp::kWindows);
    vsp::operatingSystem(4, vsp::kLinux);    // does not fit a Windows child
    vsp::operatingSystem(5, vsp::kWindows);  // fits, does not answer
    vsp::operatingSystem(6, vsp::kWindows);  // fits and answers
    vsp::reachAt(4, listening.port());
    vsp::reachAt(5, closed);
    vsp::reachAt(6, listening.port());
    unsigned long proxy = 0;
    std::string name;
    EvLogCapture log;
    EXPECT_TRUE(app.getProxyForVSA(21, vsp::kVsaSc, vsp::kChildSc, proxy, name));
    EXPECT_EQ(6u, proxy);
    EXPECT_EQ(vsp::mangledAt(listening.port()), name);  // the mangled host name
    EXPECT_EQ((List{4, 5, 6}), checked(log));
    for (const char* line :
         {"Child Operating System Id:1", "Child Operating System type is [Windows]", "Proxy Operating system Id:2",
          "Proxy Operating System type is [Unix]",
          "Proxy Operating System is not matching with Child, trying the next proxy in the list."})
        EXPECT_NE(nullptr, findLine(log, line)) << line << "\n" << allLines(log);
    EXPECT_NE(nullptr, findLine(log, "Proxy:[" + vsp::mangledAt(listening.port()) +
                                         "][6] is ready. The Proxy services are up and reachable."));
}

TEST_P(VSAChildProxy, UnixChildrenNeedTheSamePlatformFamily)
{
    vsp::Loopback listening;
    vsp::operatingSystem(vsp::kChildClient, vsp::kLinux);
    vsp::operatingSystem(4, vsp::kAix);
    vsp::operatingSystem(5, vsp::kLinux2);  // another Linux: the same family
    for (int id : {4, 5, 6})
        vsp::reachAt(id, listening.port() );
    unsigned long proxy = 0;
    std::string name;
    EvLogCapture log;
    EXPECT_TRUE(app.getProxyForVSA(21, vsp::kVsaSc, vsp::kChildSc, proxy, name));
    EXPECT_EQ(5u, proxy);
    EXPECT_NE(nullptr, findLine(log, "Proxy Operating System [AIX] is not matching with Child's [Linux], trying the "
                                     "next proxy in the list."))
        << allLines(log);
}

TEST_P(VSAChildProxy, WithoutAChildOperatingSystemOnlyTheCheckDecides)
{
    vsp::Loopback listening;
    const int closed = vsp::Loopback::closedPort();
    vsp::operatingSystem(4, vsp::kAix);
    vsp::operatingSystem(5, vsp::kWindows);
    vsp::reachAt(4, closed);
    vsp::reachAt(5, listening.port());
    unsigned long proxy = 0;
    std::string name;
    EvLogCapture log;
    EXPECT_TRUE(app.getProxyForVSA(21, vsp::kVsaSc, vsp::kChildSc, proxy, name));
    EXPECT_EQ(5u, proxy);
    EXPECT_FALSE(hasLineStarting(log, "Proxy Operating system Id:")) << allLines(log);
    EXPECT_NE(nullptr, findLine(log, "Child Operating System Id:0"));
    // A candidate without an operating system is not tested either.
    vsp::operatingSystem(vsp::kChildClient, vsp::kWindows);
    vsp::operatingSystem(5, 0);
    proxy = 0;
    log.clear();
    EXPECT_TRUE(app.getProxyForVSA(21, vsp::kVsaSc, vsp::kChildSc, proxy, name));
    EXPECT_EQ(5u, proxy);
    EXPECT_NE(nullptr, findLine(log, "Proxy Operating system Id:0")) << allLines(log);
}

TEST_P(VSAChildProxy, NoCandidatesIsTheOnlyFailure)
{
    unsigned long proxy = 3;
    std::string name = "kept";
    EvLogCapture log;
    // An application that does not exist has no pseudo-client.
    EXPECT_FALSE(app.getProxyForVSA(21, 9999, vsp::kChildSc, proxy, name));
    EXPECT_NE(nullptr, findLine(log, "Failed to get the proxy list for pseudo client[0]")) << allLines(log);
    // A subclient without member servers.
    cfg::sql("DELETE FROM APP_VSMemberServer");
    log.clear();
    EXPECT_FALSE(app.getProxyForVSA(21, vsp::kVsaSc, vsp::kChildSc, proxy, name));
    EXPECT_NE(nullptr, findLine(log, "Failed to get the proxy list for pseudo client[300]")) << allLines(log);
    EXPECT_EQ(3u, proxy);
    EXPECT_EQ("kept", name);
}

TEST_P(VSAChildProxy, ACheckCostsAtMostTheConfiguredTime)
{
    // A connection that can never be made within the time: the check gives
    // up after the configured second. Without that limit the connection
    // would wait out the system's retries, over a minute.
    ASSERT_EQ(0, KMGlobalParam().set(kmpiSettingName(KM_NETWORK_KEY, KM_NETCHECK_TIMEOUT), "1"));
    FullListener listening;
    vsp::reachAt(4, listening.port());
    CKMNetCheckAPI check;
    const auto start = std::chrono::steady_clock::now();
    const int rc = check.RunNetworkConnectivityCheck("cs.corp", KM_NETCHECK_CENTRAL_SERVER,
                                                     vsp::mangledAt(listening.port()), KM_NETCHECK_CLIENT, 0, nullptr,
                                                     nullptr);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(ETIMEDOUT, rc) << "the connection waited until the check gave up";
    // It gives up only once the clock is past its deadline, set after start.
    EXPECT_GE(took, std::chrono::seconds(1));
    // Far above the second, however busy the machine; far below the minute
    // and more the system's retries take.
    EXPECT_LT(took, std::chrono::seconds(30));
}

TEST_P(VSAChildProxy, TheCheckFindsAClientByEitherNameAndItsSessionPort)
{
    vsp::Loopback listening;
    const int closed = vsp::Loopback::closedPort();
    // Host name without a port: the client's session port.
    cfg::sql("UPDATE APP_Client SET net_hostname = '127.0.0.1', kmdPort = " + vsp::n(listening.port()) +
             " WHERE id = 4");
    CKMNetCheckAPI check;
    EXPECT_EQ(0, check.RunNetworkConnectivityCheck("cs", 1, "127_0_0_1", 2, 0, nullptr, nullptr));
    EXPECT_EQ(0, check.RunNetworkConnectivityCheck("cs", 1, "127.0.0.1", 2, 0, nullptr, nullptr));
    cfg::sql("UPDATE APP_Client SET kmdPort = " + vsp::n(closed) + " WHERE id = 4");
    std::string detail;
    EXPECT_NE(0, check.RunNetworkConnectivityCheck("cs", 1, "127_0_0_1", 2, 0, &detail, nullptr));
    EXPECT_FALSE(detail.empty());
    // A name no client has is taken as a host name itself.
    EXPECT_EQ(0, check.RunNetworkConnectivityCheck("cs", 1, "127.0.0.1*" + vsp::n(listening.port()), 2, 0, nullptr,
                                                   nullptr));
    EXPECT_NE(0, check.RunNetworkConnectivityCheck("cs", 1, "", 2, 0, nullptr, nullptr));
}

class VSAAppAwareProxy : public VSAChildProxy {
protected:
    void SetUp() override
    {
        VSAChildProxy::SetUp();
        // Child job 110 of the application-aware parent 100, whose link names
        // the per-VM subclient 3011 of the pseudo-client; job 100 is itself a
        // per-VM job of the virtual-server job 90 of subclient 3001.
        cfg::addSubclient(3011, vsp::kPseudo, vsp::kVsaAgent, 501, vsp::kBackupSet, "per-vm");
        cfg::addInstance(501, "per-vm-instance");
        for (int job : {90, 100, 110, 120})
            ASSERT_EQ(0, addMasterRow(job));
        cfg::sql("INSERT INTO JMVSAAppJobLink (parentJobId, childJobId, zorbitId, parentAppId, childAppId, flags, "
                 "workFlowJobId) VALUES (100, 110, 2, 3011, 3010, 0, 0)");
        cfg::sql("INSERT INTO JMJobDataLink (zorbitId, parentJobId, childJobId, parentAppid, childAppid, linkType) "
                 "VALUES (2, 90, 100, 3001, 3011, 7)");
        vsp::Loopback* l = new vsp::Loopback;
        listening.reset(l);
        for (int id : {4, 5, 6})
            vsp::reachAt(id, listening->port());
    }
    std::unique_ptr<vsp::Loopback> listening;
};
INSTANTIATE_TEST_SUITE_P(Modes, VSAAppAwareProxy, ::testing::Values(1, 0), modeName);

TEST_P(VSAAppAwareProxy, IndexingVersionTwoTakesTheVirtualServerJobsSubclient)
{
    cfg::setSubclientProp(3011, "Indexing Version", "2");
    unsigned long proxy = 0;
    std::string name;
    EvLogCapture log;
    EXPECT_TRUE(app.getProxyForVSAAppAware(120, 110, proxy, name));
    EXPECT_EQ(4u, proxy);
    EXPECT_NE(nullptr, findLine(log, "Get the configured proxy of appId[3001] ")) << allLines(log);
    EXPECT_NE(nullptr, findLine(log, "Failed to get mediaagent id from job options. jobId[120]"));

    // The link's own application has no member servers without version 2.
    cfg::sql("DELETE FROM APP_SubClientProp");
    proxy = 0;
    log.clear();
    EXPECT_FALSE(app.getProxyForVSAAppAware(120, 110, proxy, name));
    EXPECT_NE(nullptr, findLine(log, "Get the configured proxy of appId[3011] ")) << allLines(log);
    EXPECT_NE(nullptr, findLine(log, "Failed to compute the media agent for the appId[3010]"));
}

TEST_P(VSAAppAwareProxy, TheTaskOptionIsTheInputProxy)
{
    cfg::setSubclientProp(3011, "Indexing Version", "2");
    EvTask::setStoredOption(120, 0, PROXYFORSNAPCLIENTS_CLIENT_ID, 5);
    unsigned long proxy = 0;
    std::string name;
    EvLogCapture log;
    EXPECT_TRUE(app.getProxyForVSAAppAware(120, 110, proxy, name));
    EXPECT_EQ(5u, proxy);
    EXPECT_NE(nullptr, findLine(log, "Option PROXYFORSNAPCLIENTS_CLIENT_ID [5] for jobId[120]")) << allLines(log);
    EXPECT_EQ(nullptr, findLine(log, "Chosen proxy[5] is not a valid VSA proxy for the current VSA subclient, "
                                     "Overriding it with[5]"));

    // A proxy that is not configured is overridden, at level 0.
    EvTask::setStoredOption(120, 0, PROXYFORSNAPCLIENTS_CLIENT_ID, 9);
    log.clear();
    EXPECT_TRUE(app.getProxyForVSAAppAware(120, 110, proxy, name));
    EXPECT_EQ(4u, proxy);
    const EvLogRecord* line = findLine(
        log, "Chosen proxy[9] is not a valid VSA proxy for the current VSA subclient, Overriding it with[4]");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(0, line->level);
}

TEST_P(VSAAppAwareProxy, WithoutALinkOrParentThereIsNoProxy)
{
    unsigned long proxy = 0;
    std::string name;
    EvLogCapture log;
    EXPECT_FALSE(app.getProxyForVSAAppAware(120, 111, proxy, name));
    EXPECT_NE(nullptr, findLine(log, "Failed to get the VSA appId for the child JobId[111]")) << allLines(log);

    // Version 2 but no per-VM link for the parent job.
    cfg::setSubclientProp(3011, "Indexing Version", "2");
    cfg::sql("DELETE FROM JMJobDataLink");
    log.clear();
    EXPECT_FALSE(app.getProxyForVSAAppAware(120, 110, proxy, name));
    const EvLogRecord* line = findLine(log, "Unable to obtain parent appId from VM job[100]");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ("Scheduler ", line->tag);

    // A link to an application that does not exist: the indexing status
    // cannot be read, and the operation goes on with the link's application.
    cfg::sql("UPDATE JMVSAAppJobLink SET parentAppId = 9999");
    log.clear();
    EXPECT_FALSE(app.getProxyForVSAAppAware(120, 110, proxy, name));
    line = findLine(log, "Unable to obtain SubClient indexing status for the job with error code");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ("Scheduler ", line->tag);
    EXPECT_NE(nullptr, findLine(log, "Get the configured proxy of appId[9999] "));
}

}  // namespace
