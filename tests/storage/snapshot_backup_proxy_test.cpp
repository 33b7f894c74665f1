// The proxy of a snapshot backup: the configured snap-to-tape proxy (NetApp
// or not), the virtual-server instance's FBR media agent, the proxy host of
// some operating systems, and the job's data-path media agent.
#include "ReplicationFixture.h"

#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "objmodel/AgentPropNames.h"
#include "objmodel/ApplicationId.h"
#include "platform/settings/KMGlobalParam.h"

#include <string>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace snapshot_backup_proxy {

using namespace replfx;

// A second job with the same data-path option shows that deleting the option touches only kJob's
// row.
constexpr long long kJob = 6001, kOtherJob = 6002;
// Job-option attribute id of the data-path media agent; dataPathRows counts attributeId 71
// directly, so the two must stay equal.
constexpr int kDataPathOption = 71;
const char* const kUseDataPath = "UseDataPathMAForProxy";
const char* const kLanFree = "bNetworkShare_LANFree";

// Subclients of set 600: 3001 of client 50 (os 1, type 33), 3002 of client
// 56 (os 16, type 33), 3003 of client 50 (type 106, instance 3).
class SnapshotProxy : public ReplicationTest {
protected:
    // Both jobs need a master row; the ASSERTs stop the test if either insert fails.
    void SetUp() override
    {
        ReplicationTest::SetUp();
        addSet(600);
        cfg::addSubclient(3001, kSrc, 33, kDefaultInstance, 600, "fs");
        cfg::addSubclient(3002, kUnixSrc, 33, kDefaultInstance, 600, "unix");
        cfg::addSubclient(3003, kSrc, 106, kVsaInstance, 600, "vm");
        ASSERT_EQ(0, addMasterRow(static_cast<int>(kJob)));
        ASSERT_EQ(0, addMasterRow(static_cast<int>(kOtherJob)));
    }
    // Stores option 71 for the job with the media agent's client id as its value.
    void dataPathMA(long long jobId, long long clientId)
    {
        ASSERT_TRUE(KMManageDBForJM().insertJobOptions(kLocalZorbit, jobId, kDataPathOption, "DataPathMA", clientId, nullptr,
                                                       true));
    }
    static int dataPathRows(long long jobId)
    {
        return countRows("JMJobOptions", "jobId = " + str(jobId) + " AND attributeId = 71");
    }

    // The defaults are sentinels ("stale", 999, true), so a test can tell which outputs the call
    // wrote; for example, useSource is expected false even when no proxy is configured.
    struct Result {
        bool useProxy = false;
        std::string name = "stale";
        unsigned long proxyId = 999;
        bool useSource = true;
    };
    Result choose(unsigned long subclient, bool snapTapePhase = false, int opType = 4, int appType = 33,
                  ApplicationId* appId = nullptr, long refTime = 0)
    {
        Result r;
        r.useProxy = app.getSnapBackupProxyConfiguation(kJob, static_cast<KMOpType>(opType),
                                                        static_cast<KMAppType>(appType), appId, refTime,
                                                        snapTapePhase, subclient, r.name, r.proxyId, r.useSource,
                                                        nullptr, nullptr);
        return r;
    }
    JMAppMgr app;
};
INSTANTIATE_TEST_SUITE_P(Modes, SnapshotProxy, ::testing::Values(1, 0), modeName);

// Proxy kProxyA resolves to "proxy-a.corp" and useSource comes from its own setting. Because the
// data path is not used, kJob's option 71 row is deleted while kOtherJob's stays. The call's last
// log line, at level 5, sums up the phase, the NetApp switch, the choice and the proxy id.
TEST_P(SnapshotProxy, ConfiguredProxyResolvesAndTheDataPathOptionGoes)
{
    subclientSetting(3001, setting::kSnapCopyToTapeProxy, str(kProxyA));
    subclientSetting(3001, setting::kSnapCopyToTapeUseSource, "1");
    dataPathMA(kJob, kDataPathMA);
    dataPathMA(kOtherJob, kDataPathMA);
    EvLogCapture capture;
    const Result r = choose(3001);
    EXPECT_TRUE(r.useProxy);
    EXPECT_EQ("proxy-a.corp", r.name);
    EXPECT_EQ(static_cast<unsigned long>(kProxyA), r.proxyId);
    EXPECT_TRUE(r.useSource);
    EXPECT_EQ(0, dataPathRows(kJob));
    EXPECT_EQ(1, dataPathRows(kOtherJob)) << "only the job's own option";

    const EvLogRecord* notUsed = findLine(capture, " Not going to use Data path MA as proxy.");
    ASSERT_NE(nullptr, notUsed) << allLines(capture);
    EXPECT_EQ(5, notUsed->level);
    EXPECT_EQ(kJob, notUsed->jobId);
    const EvLogRecord* last = &capture.records().back();
    EXPECT_EQ("subclientId [3001] bIsSnapTapePhase [0], bIsSnapToTapeProxyEnabled [0], bUseProxy [1] "
              "proxyClientId [51]",
              last->text);
    EXPECT_EQ(5, last->level);
    EXPECT_FALSE(logged(capture, "UseDataPathMAForProxy: [{false}]")) << "settings that are not there are not logged";

    // Without the option at all the deletion succeeds as well.
    capture.clear();
    EXPECT_TRUE(choose(3001).useProxy);
    EXPECT_TRUE(logged(capture, " Not going to use Data path MA as proxy.")) << allLines(capture);
}

// NetApp proxy kDest replaces the configured kProxyA only when its switch is "1" and the call is
// in the snap-to-tape phase; the other two combinations keep kProxyA. The summary line reports
// both inputs.
TEST_P(SnapshotProxy, NetAppProxyOnlyInTheSnapToTapePhaseWhenEnabled)
{
    subclientSetting(3001, setting::kSnapCopyToTapeProxy, str(kProxyA));
    subclientSetting(3001, setting::kNetAppSnapToTapeProxy, str(kDest));
    struct Case {
        const char* enabled;
        bool phase;
        unsigned long expected;
    };
    for (const Case& c : {Case{"1", true, kDest}, Case{"1", false, kProxyA}, Case{"0", true, kProxyA}}) {
        SCOPED_TRACE(std::string(c.enabled) + (c.phase ? " in phase" : " not in phase"));
        // Deleting before writing leaves one value of the switch per case.
        exec("DELETE FROM APP_SubClientProp WHERE attrName = " + cfg::q(setting::kNetAppSnapToTapeProxyEnabled));
        subclientSetting(3001, setting::kNetAppSnapToTapeProxyEnabled, c.enabled);
        EvLogCapture capture;
        const Result r = choose(3001, c.phase);
        EXPECT_TRUE(r.useProxy);
        EXPECT_EQ(c.expected, r.proxyId);
        const std::string last = "subclientId [3001] bIsSnapTapePhase [" + str(c.phase) +
                                 "], bIsSnapToTapeProxyEnabled [" + c.enabled + "], bUseProxy [1] proxyClientId [" +
                                 str(static_cast<long long>(c.expected)) + "]";
        EXPECT_TRUE(logged(capture, last)) << allLines(capture);
    }

    // An unreadable NetApp switch counts as off, and is said at level 3.
    exec("DELETE FROM APP_SubClientProp WHERE attrName = " + cfg::q(setting::kNetAppSnapToTapeProxyEnabled));
    subclientSetting(3001, setting::kNetAppSnapToTapeProxyEnabled, "perhaps");
    EvLogCapture capture;
    EXPECT_EQ(static_cast<unsigned long>(kProxyA), choose(3001, true).proxyId);
    const EvLogRecord* line = findLine(capture, "getIsNetAppSnapToTapeProxyEnabled returned error [" +
                                                    str(KM_PROP_BAD_VALUE) + "] for subclient ID [3001]");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ(3, line->level);
    EXPECT_EQ("AppManager", line->tag);
}

// Proxy 98 names no client, so the call reports no proxy, empties the name, keeps id 98 and forces
// useSource false although it is set to "1". It also logs at level 2. Proxy 52 (kProxyB) exists
// but has no host name: the same result, without the "does not resolve" line.
TEST_P(SnapshotProxy, ProxyThatDoesNotResolve)
{
    // 98 names no client; 52 has no host name.
    subclientSetting(3001, setting::kSnapCopyToTapeProxy, "98");
    subclientSetting(3001, setting::kSnapCopyToTapeUseSource, "1");
    EvLogCapture capture;
    Result r = choose(3001);
    EXPECT_FALSE(r.useProxy);
    EXPECT_EQ("", r.name);
    EXPECT_EQ(98u, r.proxyId);
    EXPECT_FALSE(r.useSource);
    const EvLogRecord* line = findLine(capture, "getSnapBackupProxyConfiguation [3001] proxyId [98] does not resolve.");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ(2, line->level);

    exec("UPDATE APP_SubClientProp SET attrVal = '52' WHERE attrName = " + cfg::q(setting::kSnapCopyToTapeProxy));
    capture.clear();
    r = choose(3001);
    EXPECT_FALSE(r.useProxy);
    EXPECT_EQ("", r.name);
    EXPECT_EQ(static_cast<unsigned long>(kProxyB), r.proxyId);
    EXPECT_FALSE(r.useSource);
    EXPECT_FALSE(logged(capture, "getSnapBackupProxyConfiguation [3001] proxyId [52] does not resolve."));
}

// With UseDataPathMAForProxy true for the source client in the TarvexDB.Client category, option
// 71's media agent 12 replaces the proxy id. The configured proxy's name is kept, the option row
// is not deleted, and the line logged says no proxy is configured.
TEST_P(SnapshotProxy, DataPathMediaAgentReplacesTheIdButNotTheName)
{
    subclientSetting(3001, setting::kSnapCopyToTapeProxy, str(kProxyA));
    advancedSetting(kSrc, "TarvexDB.Client", kUseDataPath, "true");
    dataPathMA(kJob, 12);
    EvLogCapture capture;
    const Result r = choose(3001);
    EXPECT_TRUE(r.useProxy);
    EXPECT_EQ(12u, r.proxyId);
    EXPECT_EQ("proxy-a.corp", r.name) << "the configured proxy's name stays";
    EXPECT_EQ(1, dataPathRows(kJob)) << "kept";
    const EvLogRecord* setting = findLine(capture, "UseDataPathMAForProxy: [{true}]");
    ASSERT_NE(nullptr, setting) << allLines(capture);
    EXPECT_EQ("JobSvr Obj", setting->tag);
    EXPECT_EQ(5, setting->level);
    EXPECT_TRUE(logged(capture, " Using Data path MA ID [12] as proxy as there is no proxy configured."));

    // An unresolved proxy is replaced too, its name left empty.
    exec("UPDATE APP_SubClientProp SET attrVal = '98' WHERE attrName = " + cfg::q(setting::kSnapCopyToTapeProxy));
    // An unresolved proxy (98) is replaced as well, and useProxy becomes true, but its name stays
    // empty.
    const Result unresolved = choose(3001);
    EXPECT_TRUE(unresolved.useProxy);
    EXPECT_EQ(12u, unresolved.proxyId);
    EXPECT_EQ("", unresolved.name);

    // Without the option nothing changes, and it is not deleted either.
    exec("DELETE FROM JMJobOptions");
    capture.clear();
    // With no option 71 rows there is nothing to use or delete, so the unresolved proxy's id 98
    // and useProxy false stand.
    const Result none = choose(3001);
    EXPECT_FALSE(none.useProxy);
    EXPECT_EQ(98u, none.proxyId);
    EXPECT_FALSE(logged(capture, " Not going to use Data path MA as proxy."));
}

// LAN-free is read from kLocalZorbit's TarvexDB.Console settings. With no configured proxy, the
// data-path media agent becomes the proxy with an empty name. The setting's line carries the tag
// "Service   ", with its trailing spaces.
TEST_P(SnapshotProxy, LanFreeUsesTheDataPathOnlyWithoutAProxy)
{
    advancedSetting(kLocalZorbit, "TarvexDB.Console", kLanFree, "1");
    dataPathMA(kJob, kDataPathMA);
    EvLogCapture capture;
    Result r = choose(3001);
    EXPECT_TRUE(r.useProxy);
    EXPECT_EQ(static_cast<unsigned long>(kDataPathMA), r.proxyId);
    EXPECT_EQ("", r.name);
    const EvLogRecord* line = findLine(capture, "bNetworkShare_LANFree: [{true}]");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("Service   ", line->tag);

    // With a proxy the data path is not used and the option goes.
    subclientSetting(3001, setting::kSnapCopyToTapeProxy, str(kProxyA));
    // Once a proxy is configured it wins over LAN-free, and kJob's option 71 row is deleted.
    r = choose(3001);
    EXPECT_EQ(static_cast<unsigned long>(kProxyA), r.proxyId);
    EXPECT_EQ(0, dataPathRows(kJob));

    // Settings of another client or category are not this one's; an
    // unreadable one counts as off.
    exec("DELETE FROM APP_AdvancedSetting");
    advancedSetting(kDest, "TarvexDB.Client", kUseDataPath, "1");
    advancedSetting(kSrc, "TarvexDB.Console", kUseDataPath, "1");
    advancedSetting(kLocalZorbit, "TarvexDB.Console", kLanFree, "sometimes");
    dataPathMA(kJob, 12);
    capture.clear();
    // None of the three settings counts: UseDataPath is set for another client or under another
    // category, and LAN-free is unreadable. The configured proxy therefore stays and the option
    // goes; an unreadable LAN-free value is not logged as false.
    r = choose(3001);
    EXPECT_EQ(static_cast<unsigned long>(kProxyA), r.proxyId);
    EXPECT_EQ(0, dataPathRows(kJob));
    EXPECT_FALSE(logged(capture, "bNetworkShare_LANFree: [{false}]"));
}

// The instance's FBR Windows media agent becomes the proxy ("fbr.corp") only for op type 60, agent
// type 106 and a given application id, and the choice is logged under the method's name as tag.
// Changing any one of the three gives no proxy and id 0, and a configured subclient proxy takes
// precedence.
TEST_P(SnapshotProxy, FBRMediaAgentOfTheVirtualServerInstance)
{
    instanceSetting(kVsaInstance, setting::kFBRWinMediaAgent, str(kFbrMA));
    ApplicationId appId(2, 3003);
    EvLogCapture capture;
    Result r = choose(3003, false, 60, 106, &appId);
    EXPECT_TRUE(r.useProxy);
    EXPECT_EQ(static_cast<unsigned long>(kFbrMA), r.proxyId);
    EXPECT_EQ("fbr.corp", r.name);
    const EvLogRecord* line = findLine(capture, "Set to use Instance level FBR Win MediaAgent [55].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("getSnapBackupProxyConfiguation", line->tag);
    EXPECT_EQ(5, line->level);

    struct Case {
        const char* what;
        int opType, appType;
        bool withApp;
    };
    for (const Case& c : {Case{"another op type", 4, 106, true}, Case{"another agent type", 60, 33, true},
                          Case{"no application", 60, 106, false}}) {
        ApplicationId fresh(2, 3003);
        r = choose(3003, false, c.opType, c.appType, c.withApp ? &fresh : nullptr);
        EXPECT_FALSE(r.useProxy) << c.what;
        EXPECT_EQ(0u, r.proxyId) << c.what;
    }

    // A configured proxy comes first.
    subclientSetting(3003, setting::kSnapCopyToTapeProxy, str(kProxyA));
    ApplicationId again(2, 3003);
    EXPECT_EQ(static_cast<unsigned long>(kProxyA), choose(3003, false, 60, 106, &again).proxyId);
}

// Each row is valid from its created time until its modified time, with modified 0 meaning still
// current. Time 1500 falls in the first row (kProxyA), 2500 and now fall in the second (kDest),
// and 50 precedes both, so no proxy is found.
TEST_P(SnapshotProxy, ReadAsOfTheReferenceTime)
{
    // The proxy was 51 from time 100 until 2000, then 53.
    cfg::sql("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrType, attrVal, created, modified) VALUES "
             "(3001, " + cfg::q(setting::kSnapCopyToTapeProxy) + ", 7, '51', 100, 2000), "
             "(3001, " + cfg::q(setting::kSnapCopyToTapeProxy) + ", 7, '53', 2000, 0)");
    EXPECT_EQ(static_cast<unsigned long>(kProxyA), choose(3001, false, 4, 33, nullptr, 1500).proxyId);
    EXPECT_EQ(static_cast<unsigned long>(kDest), choose(3001, false, 4, 33, nullptr, 2500).proxyId);
    EXPECT_EQ(static_cast<unsigned long>(kDest), choose(3001).proxyId) << "0: now";
    EXPECT_EQ(0u, choose(3001, false, 4, 33, nullptr, 50).proxyId) << "before any proxy";
}

// Subclient 3002's client has os 16, which would normally ask for a proxy host. A proxy value that
// is not a number logs KM_PROP_BAD_VALUE at level 3 and skips that lookup, yet the data-path
// handling still runs.
TEST_P(SnapshotProxy, UnreadableProxyGoesStraightToTheSettings)
{
    subclientSetting(3002, setting::kSnapCopyToTapeProxy, "proxy-a");
    EvLogCapture capture;
    const Result r = choose(3002);
    EXPECT_FALSE(r.useProxy);
    EXPECT_EQ(0u, r.proxyId);
    const EvLogRecord* line =
        findLine(capture, "getSnapBackupProxyConfiguation [3002] ret=" + str(KM_PROP_BAD_VALUE) + ".");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ(3, line->level);
    EXPECT_FALSE(logged(capture, "Calling getProxyHostName.")) << "steps 5 to 7 are passed over";
    EXPECT_TRUE(logged(capture, " Not going to use Data path MA as proxy."));
}

// Only the os ids 16, 17, 18, 19, 29, 45 and 55 lead to the proxy-host lookup, which finds kProxyA
// through the subclient's virtual-server proxy-client setting. Every other id gives no proxy, and
// useSource is false either way.
TEST_P(SnapshotProxy, ProxyHostOnlyForSomeOperatingSystems)
{
    // A virtual-server subclient of client 56 whose proxy client is 51:
    // the proxy-host lookup finds it whenever it is asked.
    cfg::addSubclient(3004, kUnixSrc, 106, kVsaInstance, 600, "vm-unix");
    subclientSetting(3004, kmobj::agentprop::kVirtualServerProxyClient, str(kProxyA));
    struct Case {
        int osId;
        bool asks;
    };
    const Case cases[] = {{16, true}, {17, true}, {18, true}, {19, true}, {29, true}, {45, true},
                          {55, true}, {1, false}, {15, false}, {20, false}, {56, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.osId);
        // Each case changes only client kUnixSrc's operating system, which is the client of
        // subclient 3004.
        exec("UPDATE APP_Client SET simOperatingSystemId = " + str(c.osId) + " WHERE id = " + str(kUnixSrc));
        EvLogCapture capture;
        const Result r = choose(3004);
        EXPECT_EQ(c.asks, r.useProxy);
        EXPECT_EQ(c.asks ? static_cast<unsigned long>(kProxyA) : 0ul, r.proxyId);
        EXPECT_EQ(c.asks ? "proxy-a.corp" : "", r.name);
        EXPECT_FALSE(r.useSource) << "the use-source switch is read only for a configured proxy";
        const EvLogRecord* line = findLine(capture, "Calling getProxyHostName.");
        EXPECT_EQ(c.asks, line != nullptr) << allLines(capture);
        if (line) {
            EXPECT_EQ(5, line->level);
            EXPECT_EQ(kJob, line->jobId);
        }
    }
}

// A looked-up proxy host that names no client is still used: useProxy is true, id 98, the name
// empty, and a level-5 "bad proxyId" line. Subclient 3002 also asks (os 16) but has no
// proxy-client setting, so the lookup leaves id 0 and no proxy.
TEST_P(SnapshotProxy, ProxyHostThatDoesNotResolveKeepsItsId)
{
    // The lookup finds proxy 98, which names no client: the name is emptied,
    // the id kept and used.
    cfg::addSubclient(3004, kUnixSrc, 106, kVsaInstance, 600, "vm-unix");
    subclientSetting(3004, kmobj::agentprop::kVirtualServerProxyClient, "98");
    EvLogCapture capture;
    Result r = choose(3004);
    EXPECT_TRUE(r.useProxy);
    EXPECT_EQ(98u, r.proxyId);
    EXPECT_EQ("", r.name);
    const EvLogRecord* line = findLine(capture, "getSnapBackupProxyConfiguation [3004] bad proxyId [98].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ(5, line->level);

    // Without a proxy host the lookup fails and leaves no id.
    capture.clear();
    r = choose(3002);
    EXPECT_FALSE(r.useProxy);
    EXPECT_EQ(0u, r.proxyId);
    EXPECT_EQ("", r.name);
    EXPECT_TRUE(logged(capture, "Calling getProxyHostName.")) << allLines(capture);
    EXPECT_TRUE(logged(capture, "getSnapBackupProxyConfiguation [3002] bad proxyId [0].")) << allLines(capture);
}

}  // namespace snapshot_backup_proxy
}  // namespace
