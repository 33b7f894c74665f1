// The proxy host of a subclient by agent type, as of a reference time.
#include "VSAProxiesSupport.h"

using testlog::allLines;
using testlog::findLine;

namespace {

class ProxyHostName : public VSAProxiesTest {};
// Runs the suite in modes 1 and 0, each named by modeName.
INSTANTIATE_TEST_SUITE_P(Modes, ProxyHostName, ::testing::Values(1, 0), modeName);

// Short names for the three settings a proxy is read from: the VSA proxy client, the proxy client
// id and the proxy host.
constexpr const char* kVsaProxy = kmobj::agentprop::kVirtualServerProxyClient;
constexpr const char* kProxyId = kmobj::proxyprop::kProxyClientId;
constexpr const char* kProxyHost = kmobj::proxyprop::kProxyHost;

TEST_P(ProxyHostName, EachAgentTypeReadsItsOwnSource)
{
    // Each subclient gets the setting that its agent type's rule reads. In the fixture, ids 4, 5
    // and 6 belong to hosts proxy4.corp, proxy5.corp and proxy6.corp, as the cases show.
    cfg::setSubclientProp(vsp::kVsaSc, kVsaProxy, "4");
    cfg::setSubclientProp(vsp::kProxied90Sc, kProxyId, "5");
    cfg::setSubclientProp(vsp::kProxied60Sc, kProxyId, "6");
    cfg::setSubclientProp(vsp::kOtherSc, kProxyHost, "proxy5.corp");
    // Settings the rule of another type would read, to show they are not.
    cfg::setSubclientProp(vsp::kMultiSc, kProxyHost, "proxy4.corp");
    cfg::setSubclientProp(vsp::kVsaSc, kProxyId, "6");

    // Type 106 reads only the VSA proxy property, types 90 and 60 read the proxy client id, and
    // types 33 and 11 take the first multi-node client. Type 29 reads the proxy host unless the
    // multi-node flag is passed. A subclient lacking the setting its rule reads fails and leaves
    // id at its preset value.
    const struct {
        int appType;
        int subclient;
        bool multiNode;
        bool ok;
        unsigned long id;
        const char* name;
    } cases[] = {
        {106, vsp::kVsaSc, false, true, 4, "proxy4.corp"},
        {106, vsp::kVsaSc, true, true, 4, "proxy4.corp"},   // never the multi-node rule
        {90, vsp::kProxied90Sc, false, true, 5, "proxy5.corp"},
        {60, vsp::kProxied60Sc, true, true, 6, "proxy6.corp"},
        {33, vsp::kMultiSc, false, true, 5, "proxy5.corp"},  // the first multi-node client
        {11, vsp::kMultiSc, false, true, 5, "proxy5.corp"},
        {29, vsp::kOtherSc, false, true, 5, "proxy5.corp"},  // the proxy-host setting
        {29, vsp::kOtherSc, true, true, 6, "proxy6.corp"},   // multi-node flag: its first member
        {60, vsp::kOtherSc, false, false, 77, ""},           // no proxy client id recorded
        {106, vsp::kProxied90Sc, false, false, 77, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.appType) + " subclient " + std::to_string(c.subclient) +
                     (c.multiNode ? " multi-node" : ""));
        std::string name;
        // id is preset to 77 so each case can tell whether the call wrote it.
        unsigned long id = 77;
        EXPECT_EQ(c.ok, app.getProxyHostName(8, 0, static_cast<KMAppType>(c.appType), c.subclient, name, &id, 0,
                                             c.multiNode, nullptr));
        EXPECT_EQ(c.id, id);
        EXPECT_EQ(c.name, name);
    }
    // Without an id pointer the name alone comes back.
    std::string name;
    EXPECT_TRUE(app.getProxyHostName(8, 0, static_cast<KMAppType>(106), vsp::kVsaSc, name, nullptr, 0, false, nullptr));
    EXPECT_EQ("proxy4.corp", name);
}

// A VSA proxy id naming no client still lands in id (999) before the name lookup fails. A proxy
// client id of 0 fails without touching id. A proxy host naming no client succeeds with the host
// as the name and id 0. A subclient without the host setting fails and clears name, and an unknown
// subclient fails under either rule.
TEST_P(ProxyHostName, TheIdIsStoredBeforeItsNameIsLookedUp)
{
    cfg::setSubclientProp(vsp::kVsaSc, kVsaProxy, "999");
    cfg::setSubclientProp(vsp::kProxied90Sc, kProxyId, "0");
    cfg::setSubclientProp(vsp::kOtherSc, kProxyHost, "nobody.corp");
    std::string name;
    unsigned long id = 77;
    EXPECT_FALSE(app.getProxyHostName(8, 0, static_cast<KMAppType>(106), vsp::kVsaSc, name, &id, 0, false, nullptr));
    EXPECT_EQ(999u, id);
    id = 77;
    EXPECT_FALSE(app.getProxyHostName(8, 0, static_cast<KMAppType>(90), vsp::kProxied90Sc, name, &id, 0, false, nullptr));
    EXPECT_EQ(77u, id);
    // A host that names no client: true, the name as set, id 0.
    id = 77;
    EXPECT_TRUE(app.getProxyHostName(8, 0, static_cast<KMAppType>(29), vsp::kOtherSc, name, &id, 0, false, nullptr));
    EXPECT_EQ("nobody.corp", name);
    EXPECT_EQ(0u, id);
    // A subclient without a proxy host, and one that does not exist.
    name = "keep";
    EXPECT_FALSE(app.getProxyHostName(8, 0, static_cast<KMAppType>(29), vsp::kChildSc, name, &id, 0, false, nullptr));
    EXPECT_EQ("", name);
    EXPECT_FALSE(app.getProxyHostName(8, 0, static_cast<KMAppType>(106), 9999, name, &id, 0, false, nullptr));
    EXPECT_FALSE(app.getProxyHostName(8, 0, static_cast<KMAppType>(29), 9999, name, &id, 0, false, nullptr));
}

// Each span holds from its start up to, but not including, its end, and end 0 marks the current
// value; reference time 0 reads the current value. So time 999 still gives 4, time 1000 already
// gives 5, and time 50, before the first span, gives no proxy and false.
TEST_P(ProxyHostName, SettingsAreReadAsOfTheReferenceTime)
{
    // Proxy 4 until time 1000, then 5 (the current one); the same history
    // for the proxy client id and the proxy host.
    vsp::subclientPropSpan(vsp::kVsaSc, kVsaProxy, "4", 100, 1000);
    vsp::subclientPropSpan(vsp::kVsaSc, kVsaProxy, "5", 1000, 0);
    vsp::subclientPropSpan(vsp::kProxied90Sc, kProxyId, "4", 100, 1000);
    vsp::subclientPropSpan(vsp::kProxied90Sc, kProxyId, "5", 1000, 0);
    vsp::subclientPropSpan(vsp::kOtherSc, kProxyHost, "proxy4.corp", 100, 1000);
    vsp::subclientPropSpan(vsp::kOtherSc, kProxyHost, "proxy5.corp", 1000, 0);
    const struct {
        int appType;
        int subclient;
        long at;
        unsigned long id;  // 0: none then
    } cases[] = {
        {106, vsp::kVsaSc, 500, 4},       {106, vsp::kVsaSc, 0, 5},       {106, vsp::kVsaSc, 50, 0},
        {90, vsp::kProxied90Sc, 999, 4},  {90, vsp::kProxied90Sc, 0, 5},  {90, vsp::kProxied90Sc, 1000, 5},
        {29, vsp::kOtherSc, 500, 4},      {29, vsp::kOtherSc, 0, 5},      {29, vsp::kOtherSc, 50, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.appType) + " at " + std::to_string(c.at));
        std::string name;
        unsigned long id = 0;
        EXPECT_EQ(c.id != 0, app.getProxyHostName(8, c.at, static_cast<KMAppType>(c.appType), c.subclient, name, &id,
                                                  0, false, nullptr));
        EXPECT_EQ(c.id, id);
        EXPECT_EQ(c.id != 0 ? "proxy" + std::to_string(c.id) + ".corp" : "", name);
    }
}

// Type 33 on a subclient with no multi-node clients fails with a level-5 line for job 8. It leaves
// id at 77 and sets the last out-parameter to true.
TEST_P(ProxyHostName, NoMultiNodeClientFailsAndHandsTheNodeRangeOn)
{
    std::string name;
    unsigned long id = 77;
    bool range = false;
    EvLogCapture log;
    EXPECT_FALSE(
        app.getProxyHostName(8, 0, static_cast<KMAppType>(33), vsp::kNoNodeSc, name, &id, 0, false, &range));
    EXPECT_TRUE(range);  // node limit 3
    EXPECT_EQ(77u, id);
    const EvLogRecord* line = findLine(log, "getFSMultiNodeClients returned no clients.");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(5, line->level);
    EXPECT_EQ(8, line->jobId);
    // A subclient that does not exist fails the same way.
    log.clear();
    EXPECT_FALSE(app.getProxyHostName(8, 0, static_cast<KMAppType>(33), 9999, name, &id, 0, false, nullptr));
    EXPECT_NE(nullptr, findLine(log, "getFSMultiNodeClients returned no clients.")) << allLines(log);
}

// This overload takes an application filled from a subclient by fillSymbolicAppDetails and applies
// the same per-type rules. For the other subclient, the flag true picks the first member, while
// false needs the proxy host, which is not set here.
TEST_P(ProxyHostName, TheApplicationFormAsksByItsTypeAndSubclient)
{
    cfg::setSubclientProp(vsp::kVsaSc, kVsaProxy, "6");
    KMApplication vsa;
    ASSERT_TRUE(app.fillSymbolicAppDetails(vsp::kVsaSc, vsa, nullptr));
    std::string name;
    unsigned long id = 0;
    EXPECT_TRUE(app.getProxyHostName(8, 0, vsa, name, &id, true, nullptr));
    EXPECT_EQ(6u, id);
    EXPECT_EQ("proxy6.corp", name);

    KMApplication other;
    ASSERT_TRUE(app.fillSymbolicAppDetails(vsp::kOtherSc, other, nullptr));
    EXPECT_TRUE(app.getProxyHostName(8, 0, other, name, &id, true, nullptr));
    EXPECT_EQ(6u, id);  // the first member of 3005
    EXPECT_FALSE(app.getProxyHostName(8, 0, other, name, &id, false, nullptr));  // no proxy host set
}

}  // namespace
