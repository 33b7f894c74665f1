// Whether a client is installed, its release and versions, and what kind of
// client it is.
#include "support/HistoryFixture.h"

#include "Db/Proc/simGetVersionOfClient.h"
#include "jobmanager/JMAppMgr.h"
#include "objmodel/ConfigProps.h"

#include <vector>

namespace {

using kmobj::PropOwner;
namespace prop = kmobj::prop;

// Fixture whose SetUp adds releases 1 to 5 and a set of clients, then the build rows that only
// some of those clients get.
class ClientState : public HistoryTest {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        // Releases 1 to 5; clients 20 to 25 each on one, 26 on an unknown release.
        sql("INSERT INTO simAllNimbraRel (id, name) VALUES (1, '7.0'), (2, '8.0'), (3, '9.0'), (4, '10.0'), (5, '11.0')");
        addClient(20, "c70", "c70.corp", 0, 1);
        addClient(21, "c80", "c80.corp", 0, 2, 3);
        addClient(22, "c90", "c90.corp", 0, 3, 1);
        addClient(23, "c100", "c100.corp", 0, 4);
        addClient(24, "c110", "c110.corp", 0, 5);
        addClient(25, "O'Brien's laptop", "obrien.corp", 0x1, 3);  // uninstalled
        addClient(26, "lost", "lost.corp", 0, 42);
        // Only clients 21 and 22 get a build, so every other client reads an empty build text.
        sql("INSERT INTO simClientBuild (clientId, buildId) VALUES (21, 'B80_17'), (22, 'B90_3')");
    }
    // Writes a text property on a client. The ASSERT stops only this helper, with the property
    // name in the message.
    static void setClientProp(unsigned long clientId, const char* name, const std::string& value)
    {
        ASSERT_EQ(0, kmobj::setProp(PropOwner::Client, clientId, name, kmobj::PROP_TYPE_TEXT, value, nullptr)) << name;
    }
};
// Each test runs once with mode 1 and once with mode 0, and modeName names the two runs.
INSTANTIATE_TEST_SUITE_P(Modes, ClientState, ::testing::Values(1, 0), modeName);

// Return code 100 means no row. Client 26, whose release 42 is not in simAllNimbraRel, gets the
// same 100 as client 99, which does not exist. Client 20 has no build row but still reads rc 0
// with an empty build.
TEST_P(ClientState, TheReleaseProcedureReadsTheClientsReleaseAndBuild)
{
    struct Case {
        int clientId;
        int rc;
        const char* release;
        const char* build;
        int releaseId;
    };
    const Case cases[] = {
        {21, 0, "8.0", "B80_17", 2}, {20, 0, "7.0", "", 1}, {26, 100, "", "", 0}, {99, 100, "", "", 0},
    };
    for (const Case& c : cases) {
        SimGetVersionOfClient proc(nullptr);
        proc.setValues(c.clientId);
        EXPECT_EQ(c.rc, getOneRow(&proc, false, -1, 0)) << c.clientId;
        if (c.rc == 0) {
            EXPECT_STREQ(c.release, proc.getDataPtr()->o_release);
            EXPECT_STREQ(c.build, proc.getDataPtr()->o_buildId);
            EXPECT_EQ(c.releaseId, proc.getDataPtr()->o_releaseID);
        }
    }
}

// 10.0 and 11.0 must not count as older than 9.0, even though their text sorts before "9". Client
// 21 (8.0) is older than both limits, and client 22 (9.0) is older only than 10.0. Each case is
// asked with both assumptions and must not change, so the assumption matters only when the release
// cannot be read.
TEST_P(ClientState, OlderThanComparesTheWholeReleaseText)
{
    struct Case {
        unsigned long clientId;
        bool olderThan90, olderThan100;
    };
    const Case cases[] = {
        {20, false, false}, {21, true, true}, {22, false, true}, {23, false, false}, {24, false, false},
    };
    JMAppMgr app;
    for (const Case& c : cases) {
        for (bool assume : {true, false}) {
            EXPECT_EQ(c.olderThan90, app.isClientOlderThan90(5, c.clientId, assume)) << c.clientId;
            EXPECT_EQ(c.olderThan100, app.isClientOlderThan100(5, c.clientId, assume)) << c.clientId;
        }
    }
    // The strings start with other text to show that a successful read overwrites them.
    std::string release = "x", build = "y";
    EXPECT_TRUE(app.getVersionOfClient(22, release, build));
    EXPECT_EQ("9.0", release);
    EXPECT_EQ("B90_3", build);
}

// Client 26's release cannot be read, so each answer equals the caller's assumption. The job id 7
// passed in comes back on the log line. With assumption false, both methods log the same text.
TEST_P(ClientState, AnUnknownReleaseFallsBackToTheCallersAssumption)
{
    JMAppMgr app;
    struct Case {
        bool older90;
        bool assume;
        const char* line;
    };
    const Case cases[] = {
        {true, true, "Could not fetch ClientVersion from SIM tables. Will assume that client is older than 9.0."},
        {false, true, "Could not fetch ClientVersion from SIM tables. Will assume that client is older than 10.0."},
        {true, false, "Could not fetch ClientVersion from SIM tables. Will assume that client is the same as the TarvexServer."},
        {false, false, "Could not fetch ClientVersion from SIM tables. Will assume that client is the same as the TarvexServer."},
    };
    for (const Case& c : cases) {
        EvLogCapture capture;
        const bool answer = c.older90 ? app.isClientOlderThan90(7, 26, c.assume) : app.isClientOlderThan100(7, 26, c.assume);
        EXPECT_EQ(c.assume, answer);
        ASSERT_EQ(1u, capture.size()) << "no row is not logged by the release read\n" << allLines(capture);
        EXPECT_EQ(c.line, capture.records()[0].text);
        EXPECT_EQ("AppManager", capture.records()[0].tag);
        EXPECT_EQ(7, capture.records()[0].jobId);
    }

    // With the procedure's row gone the read fails, and release keeps its old text. The error line
    // is searched for among all lines because other lines may precede it.
    sql("DELETE FROM KMDBProcedure WHERE name = 'simGetVersionOfClient'");
    EvLogCapture capture;
    std::string release = "kept", build;
    EXPECT_FALSE(app.getVersionOfClient(22, release, build));
    EXPECT_EQ("kept", release);
    bool errorLine = false;
    for (const EvLogRecord& r : capture.records())
        errorLine |= r.tag == "JMAppMgr::getVersionOfClient()" &&
                     r.text.rfind("Database error encountered ", 0) == 0 && r.text.find("[SimGetVersionOfClient]") != std::string::npos;
    EXPECT_TRUE(errorLine) << allLines(capture);
}

// The second argument selects a lookup by host name ("c90.corp") rather than by client name. For a
// name that matches no client, the third argument comes back as the answer and a failure line is
// logged.
TEST_P(ClientState, InstalledAndUninstalledClients)
{
    JMAppMgr app;
    EXPECT_TRUE(app.isClientInstalled("c90", false, false));
    EXPECT_TRUE(app.isClientInstalled("c90.corp", true, false));
    // The apostrophes in this client's name must still match its row, and the client is reported
    // as not installed.
    EXPECT_FALSE(app.isClientInstalled("O'Brien's laptop", false, true)) << "a name with apostrophes is found";
    EvLogCapture capture;
    // Quotes and an OR clause in the name match no client, so the assumption true is returned.
    EXPECT_TRUE(app.isClientInstalled("nobody' OR '1'='1", false, true)) << "unknown: the assumption";
    EXPECT_FALSE(app.isClientInstalled("nobody", false, false));
    EXPECT_TRUE(logged(capture, "Failed to check if the client [nobody] is un-installed")) << allLines(capture);

    // This form reports success separately from the answer: for the unknown client 99 it returns
    // false and logs.
    bool uninstalled = false;
    EXPECT_TRUE(app.isClientUnInstalled(25, uninstalled));
    EXPECT_TRUE(uninstalled);
    EXPECT_TRUE(app.isClientUnInstalled(22, uninstalled));
    EXPECT_FALSE(uninstalled);
    EXPECT_FALSE(app.isClientUnInstalled(99, uninstalled));
    EXPECT_TRUE(logged(capture, "Failed to check if the client [99] is un-installed")) << allLines(capture);

    // This form returns the answer directly, and the unknown client 98 reads as not uninstalled
    // while a failure line is still logged.
    EXPECT_TRUE(app.isClientUninstalled(25));
    EXPECT_FALSE(app.isClientUninstalled(22));
    EXPECT_FALSE(app.isClientUninstalled(98));
    EXPECT_TRUE(logged(capture, "Failed to check if the client [98] is un-installed")) << allLines(capture);
}

// The -5 start values show which fields each step writes. Client 22 gets release 3, the
// workstation flag, and 28 and 14 from "28,14". Client 21 has no version property, so the release
// is written but the call returns false. Client 99 zeroes the id, release and flag and leaves the
// version parts at -5. Client 1 is returned untouched.
TEST_P(ClientState, ClientInformationIsFilledStepByStep)
{
    setClientProp(22, prop::kPersonalWorkstation, "1");
    setClientProp(22, prop::kVersionInfo, "28,14");
    struct Case {
        const char* what;
        int clientId;
        bool ok;
        JMClientInfoStruct expected;
    };
    const Case cases[] = {
        {"everything", 22, true, {22, 3, true, 28, 14}},
        {"no version information", 21, false, {21, 2, false, 0, 0}},
        {"no such client", 99, false, {0, 0, false, -5, -5}},
        {"client 1 is left alone", 1, false, {1, -5, true, -5, -5}},
    };
    JMAppMgr app;
    for (const Case& c : cases) {
        JMClientInfoStruct info{c.clientId, -5, true, -5, -5};
        EXPECT_EQ(c.ok, app.getJMClientInfo(info)) << c.what;
        EXPECT_EQ(c.expected.clientId, info.clientId) << c.what;
        EXPECT_EQ(c.expected.releaseId, info.releaseId) << c.what;
        EXPECT_EQ(c.expected.personalWorkstation, info.personalWorkstation) << c.what;
        EXPECT_EQ(c.expected.spFirst, info.spFirst) << c.what;
        EXPECT_EQ(c.expected.spSecond, info.spSecond) << c.what;
    }
}

// The property value '11' is read both without a transaction and inside the caller's transaction,
// which must stay open afterwards. Client 21 has no such property: the call returns false, sets
// the version to 1, and logs KM_PROP_NOT_FOUND.
TEST_P(ClientState, TheAgentVersionIsOneWhenNoneIsKept)
{
    sql("INSERT INTO APP_OVUName (id, clientId, appTypeId) VALUES (1, 22, 33)");
    sql("INSERT INTO APP_OVUProp (id, componentNameId, attrName, attrType, attrVal, created, modified) VALUES "
        "(1, 1, 'OVU Version', 1, '11', 100, 0)");
    JMAppMgr app;
    unsigned long version = 0;
    EXPECT_TRUE(app.getClientOvuVersion(22, 33, &version, nullptr, 5));
    EXPECT_EQ(11ul, version);
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        version = 0;
        EXPECT_TRUE(app.getClientOvuVersion(22, 33, &version, &tran, 5));
        EXPECT_EQ(11ul, version);
        EXPECT_TRUE(tran.isActive()) << "the caller's transaction is left as it was";
        ASSERT_EQ(0, tran.commitTran());
    }
    EvLogCapture capture;
    version = 0;
    EXPECT_FALSE(app.getClientOvuVersion(21, 33, &version, nullptr, 5));
    EXPECT_EQ(1ul, version);
    EXPECT_TRUE(logged(capture, "Could not get getOVUversion for getClientOvuVersion for clientId = 21, appId = 33, ret = " +
                                    std::to_string(KM_PROP_NOT_FOUND)))
        << allLines(capture);
}

TEST_P(ClientState, VirtualAndKeyedClients)
{
    setClientProp(22, prop::kVirtualClient, "1");
    setClientProp(22, prop::kRSAPublicKey, "ssh-rsa AAAA");
    JMAppMgr app;
    EXPECT_TRUE(app.isVirtualClient(22, 5));
    EXPECT_FALSE(app.isVirtualClient(21, 5));
    EXPECT_TRUE(app.isRSAPubKeyPresent(22));
    EXPECT_FALSE(app.isRSAPubKeyPresent(21));
}

// The results are appended after the existing 7 and follow client id order rather than the order
// of ids. Client 99 adds nothing.
TEST_P(ClientState, OfflineEntitiesComeInClientOrder)
{
    JMAppMgr app;
    std::vector<unsigned long> ids{22, 99, 21, 20};
    std::vector<unsigned long> entities{7};
    EXPECT_TRUE(app.getClientOfflineEntities(ids, entities));
    EXPECT_EQ((std::vector<unsigned long>{7, 0, 3, 1}), entities) << "appended, by client id, unknown clients skipped";

    // An empty id list fails with one error line about opening table [Client], and the output
    // stays empty.
    std::vector<unsigned long> none;
    entities.clear();
    EvLogCapture capture;
    EXPECT_FALSE(app.getClientOfflineEntities(none, entities)) << "an empty list is refused by the database";
    EXPECT_TRUE(entities.empty());
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("JMAppMgr::getClientOfflineEntities()", capture.records()[0].tag);
    EXPECT_EQ(0u, capture.records()[0].text.rfind("Database error encountered when opening table [Client], Error = [", 0));
}

}  // namespace
