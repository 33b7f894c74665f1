// The member servers of clustered and cloud agents: the SRM proxy, DAG
// members, SharePoint, Singlex Exchange, Azure AD, OneDrive, the access node
// of a distributed system and the indexing proxy, each with its way to fail.
#include "MemberServersSupport.h"

#include "platform/db/FaultSeam.h"
#include "platform/msg/Messages.h"
#include "platform/settings/KMGlobalParam.h"

using testlog::allLines;
using testlog::findLine;

namespace {

// Adds nothing to MemberServersTest: the `app` under test, its setup and the ms:: data the cases
// rely on all come from that base fixture.
class ClusteredMembers : public MemberServersTest {};
// Every test below runs twice, once with the parameter 1 and once with 0; as the fourth argument,
// modeName turns each value into the instance's name in the test output.
INSTANTIATE_TEST_SUITE_P(Modes, ClusteredMembers, ::testing::Values(1, 0), modeName);

// Returns the sole record when the capture holds exactly one line and null otherwise, so one check
// proves that exactly one line was logged; callers ASSERT_NE on it first, which guards their later
// `only(log)->` reads.
const EvLogRecord* only(const EvLogCapture& log)
{
    return log.size() == 1 ? &log.records()[0] : nullptr;
}

TEST_P(ClusteredMembers, TheSRMProxyResolvesToItsHostName)
{
    // client, its recorded proxy (null: none)
    cfg::setAgentProp(80, 44, kmobj::msprop::kSRMProxyClientId, "81");
    // Client 82 records a proxy id of 0, which the call treats as no proxy rather than as client
    // 0.
    cfg::setAgentProp(82, 44, kmobj::msprop::kSRMProxyClientId, "0");
    // Client 84 records 999, and the case below expects that id to resolve to no client.
    cfg::setAgentProp(84, 44, kmobj::msprop::kSRMProxyClientId, "999");
    // Client 85's proxy 97 is read, but the call is expected to fail with the "returned 0 size"
    // line; client 83 gets no property at all.
    cfg::setAgentProp(85, 44, kmobj::msprop::kSRMProxyClientId, "97");
    // ok is the return value, id and name are what the out-parameters hold afterwards, and level
    // and line describe the single logged record, or null when nothing may be logged.
    const struct {
        unsigned long client;
        bool ok;
        unsigned long id;  // 12345: untouched
        const char* name;
        int level;
        const char* line;
    } cases[] = {
        {80, true, 81, "srm-proxy.corp", 0, nullptr},
        {82, false, 0, "", 4, "getSRMProxyHostName client [82] appType = [44] returned 0 proxyId."},
        {83, false, 12345, "old", 4, "getSRMProxyHostName client [83] appType = [44] failed getting proxyId ret = 524289."},
        {84, false, 999, "", 2, "getSRMProxyHostName client [84] appType = [44] proxyId [999] does not resolve."},
        {85, false, 97, "", 2, "getSRMProxyHostName client [85] appType = [44] proxyId [97] returned 0 size."},
    };
    // The out-parameters are reset to "old" and 12345 in every round so each case shows which of
    // them the call wrote: client 83 leaves both, while clients 82, 84 and 85 write the id they
    // read and clear the name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        std::string name = "old";
        unsigned long id = 12345;
        EvLogCapture log;
        // The last argument, 7, is a job id; each logged failure carries it, as the jobId check
        // below shows.
        EXPECT_EQ(c.ok, app.getSRMProxyHostName(c.client, static_cast<KMAppType>(44), name, &id, 7));
        EXPECT_EQ(c.id, id);
        EXPECT_EQ(c.name, name);
        if (c.line) {
            ASSERT_NE(nullptr, only(log)) << allLines(log);
            EXPECT_EQ(c.line, only(log)->text);
            EXPECT_EQ(c.level, only(log)->level);
            EXPECT_EQ("AppManager", only(log)->tag);
            EXPECT_EQ(7, only(log)->jobId);
        } else {
            EXPECT_TRUE(log.empty()) << allLines(log);
        }
    }
    std::string name;
    // The id out-pointer may be null: client 80 still resolves and returns true.
    EXPECT_TRUE(app.getSRMProxyHostName(80, static_cast<KMAppType>(44), name, nullptr, 7)) << "no id pointer";
}

TEST_P(ClusteredMembers, SRMDetailsComeFromTheDefaultSubclient)
{
    // subclient starts at 99 so the test can see that the call overwrites it.
    unsigned long policy = 0, subclient = 99;
    EXPECT_TRUE(app.getSRMProxyDetails(7, 2, ms::kSrmHost, static_cast<KMAppType>(44), policy, subclient));
    EXPECT_EQ(12u, policy);
    EXPECT_EQ(static_cast<unsigned long>(ms::kSrmSc), subclient);

    EvLogCapture log;
    subclient = 99;
    policy = 5;
    // For kDag no default subclient is found: the call returns false and zeroes subclient, while
    // policy keeps the 5 it held before the call.
    EXPECT_FALSE(app.getSRMProxyDetails(7, 2, ms::kDag, static_cast<KMAppType>(44), policy, subclient));
    EXPECT_EQ(0u, subclient);
    EXPECT_EQ(5u, policy);
    EXPECT_NE(nullptr, findLine(log, "Failed to get the default subclient")) << allLines(log);
}

TEST_P(ClusteredMembers, AnSRMProxyAgentHasNoFileSystemName)
{
    // Marks client 80 as a proxy agent of type 45. The call then returns 0, clears the name and
    // writes 45 into the type it was passed by reference.
    cfg::setAgentProp(80, 44, kmobj::msprop::kSRMProxyAgent, "1");
    cfg::setAgentProp(80, 44, kmobj::msprop::kSRMProxyAgentType, "45");
    KMAppType type = static_cast<KMAppType>(44);
    std::string name = "old";
    EXPECT_EQ(0, app.isSRMProxyAgent(80, type, name));
    EXPECT_EQ("", name);
    EXPECT_EQ(45, type) << "the agent may change the type";

    type = static_cast<KMAppType>(44);
    // A client that is not a proxy falls back to its file-system agent, which supplies both the
    // name and type 33.
    EXPECT_EQ(0, app.isSRMProxyAgent(ms::kFsNode1, type, name)) << "not a proxy: the file-system agent answers";
    EXPECT_EQ("Windows File System", name);
    EXPECT_EQ(33, type);

    type = static_cast<KMAppType>(44);
    name = "old";
    // When the client has no proxy agent and no file-system agent, KM_PROP_NOT_FOUND comes back
    // and the name is still cleared.
    EXPECT_EQ(KM_PROP_NOT_FOUND, app.isSRMProxyAgent(ms::kDag, type, name)) << "no file-system agent either";
    EXPECT_EQ("", name);
}

TEST_P(ClusteredMembers, DAGMembersAreSelectedWithTheExchangeAgentAndRelease16)
{
    // Only the third member varies. Only ex2.corp is expected to add client 84; ex3.corp and an
    // unknown host add nothing.
    const struct {
        const char* third;  // the one member both selected and with the agent
        std::vector<unsigned long> expected;
    } cases[] = {{"ex2.corp", {84}}, {"ex3.corp", {}}, {"unknown.corp", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.third);
        // The table is emptied in every round so rows from the previous case cannot add members to
        // this one.
        cfg::sql("DELETE FROM APP_ClientProp");
        ms::typedClientProp(ms::kDag, "ex1.corp", 125, "2");  // not selected
        ms::typedClientProp(ms::kDag, "ex2x.corp", 125, "1");  // no Exchange database agent
        ms::typedClientProp(ms::kDag, c.third, 125, "3");
        ms::typedClientProp(ms::kDag, "ex1.corp", 7, "3");  // another type
        // Results are appended after the caller's entries: the ex2.corp case turns {1} into {1,
        // 84}.
        std::vector<unsigned long> members = {1};
        EXPECT_TRUE(app.getDAGMemberServers(ms::kDag, 7, members));
        std::vector<unsigned long> expected = {1};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(expected, members);
    }
    // With the table dropped the lookup itself fails: false, one line, and that line's tag is the
    // method's name.
    exec("DROP TABLE APP_ClientProp");
    EvLogCapture log;
    std::vector<unsigned long> members;
    EXPECT_FALSE(app.getDAGMemberServers(ms::kDag, 7, members));
    ASSERT_NE(nullptr, only(log)) << allLines(log);
    EXPECT_EQ("Client Properties lookup failed.", only(log)->text);
    EXPECT_EQ("getDAGMemberServers", only(log)->tag);
}

TEST_P(ClusteredMembers, SharePointMembersAreThoseOfThePseudoClient)
{
    // The list is stored as text with a space after the comma, and it still parses to 87 and 88.
    cfg::setClientProp(ms::kSpPseudo, kmobj::msprop::kO365SharePointMemberServers, "87, 88");
    std::vector<unsigned long> members = {1};
    EvLogCapture log;
    // Across these member-server calls, 2 means success and 1 means failure; here the two members
    // are appended after the caller's 1.
    EXPECT_EQ(2, app.getSharePointMemberServers(2, ms::kSpSc, 7, members));
    EXPECT_EQ((std::vector<unsigned long>{1, 87, 88}), members);
    const EvLogRecord* pseudo = findLine(log, "Retrieved pseudo-client (sp-pseudo) [86] from sub-client [8001]");
    ASSERT_NE(nullptr, pseudo) << allLines(log);
    EXPECT_EQ(2, pseudo->level);
    EXPECT_NE(nullptr, findLine(log, "Found Member Server (sp-member2) [88] for Pseudo-client (sp-pseudo) [86]"));

    // Subclient 8007, named orphan, has no pseudo-client that the call can reach, which gives the
    // second failure line below.
    cfg::addSubclient(8007, 555, 78, 0, 0, "orphan");
    // Three failures at three stages: 9999 is no subclient at all, 8007 has no pseudo-client, and
    // kSrmSc reaches a client whose member list cannot be read.
    const struct {
        unsigned long subclient;
        const char* line;
    } failures[] = {
        {9999, "Failed to get ApplicationTypeSharePointV2Doc"},
        {8007, "Failed to get pseudo-client from sub-client [8007]"},
        {ms::kSrmSc, "Failed to get member servers"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.subclient);
        log.clear();
        std::vector<unsigned long> none;
        // Each failure returns 1 and appends nothing.
        EXPECT_EQ(1, app.getSharePointMemberServers(2, f.subclient, 7, none));
        EXPECT_TRUE(none.empty());
        EXPECT_NE(nullptr, findLine(log, f.line)) << allLines(log);
    }
}

// A pseudo-client whose id reads but whose name does not goes by
// "PseudoClientID_<id>" in the lines; its members are still found.
TEST_P(ClusteredMembers, APseudoClientWithoutItsNameGoesByItsId)
{
    cfg::setClientProp(ms::kSpPseudo, kmobj::msprop::kO365SharePointMemberServers, "87, 88");
    // The client's rows are read twice, for its id and then for its name:
    // the second read fails (its open after the first read's open and fetch).
    kmdb::injectFault(kmdb::FaultKind::Read, "APP_Client", DB_STORAGE, 1, 2);
    std::vector<unsigned long> members;
    EvLogCapture log;
    EXPECT_EQ(2, app.getSharePointMemberServers(2, ms::kSpSc, 7, members));
    // No armed read fault is left, so the read of the name really did hit the injected failure.
    EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, "APP_Client"));
    // The members are still found even though the pseudo-client's name could not be read.
    EXPECT_EQ((std::vector<unsigned long>{87, 88}), members);
    const EvLogRecord* pseudo =
        findLine(log, "Retrieved pseudo-client (PseudoClientID_86) [86] from sub-client [8001]");
    ASSERT_NE(nullptr, pseudo) << allLines(log);
    EXPECT_EQ(2, pseudo->level);
    EXPECT_NE(nullptr, findLine(log, "Found Member Server (sp-member2) [88] for Pseudo-client (PseudoClientID_86) [86]"))
        << allLines(log);
}

// A request of two numbers always serializes: the line of the failure is
// checked as text.
TEST_P(ClusteredMembers, TheSinglexSerializeLineNamesTheOlderMessageType)
{
    // The format keeps its %d for the error code; the test compares only the text, because the
    // serialize failure cannot be brought about from here.
    EXPECT_STREQ("Error : Failed to serialize TMMsg::GetExchangeMemberClientsReq. ErrorCode [%d].",
                 memberservers::kSinglexRequestNotSerialized);
}

TEST_P(ClusteredMembers, SinglexMembersComeFromTheJobsSubclient)
{
    // Job 700 live, 701 completed, both of the Singlex subclient.
    cfg::sql("INSERT INTO JMJobStats (jobId, zorbitId) VALUES (700, 2), (701, 2)");
    // Job 700 also has rows in the live job tables, while 701 appears only in the statistics
    // tables; both resolve to Singlex subclient 8002.
    cfg::sql("INSERT INTO JMJobInfo (jobId, zorbitId, opType) VALUES (700, 2, 4)");
    cfg::sql("INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId) VALUES (700, 2, 8002)");
    cfg::sql("INSERT INTO JMBkpStats (jobId, zorbitId, appId) VALUES (701, 2, 8002)");
    // zorbit, job and the list expected after a start of {5}. Job 701 is found even with zorbit 0;
    // zorbit 3 or an unknown job 999 finds no members, yet the call still returns 2 and logs
    // nothing.
    const struct {
        unsigned long zorbit;
        long long job;
        std::vector<unsigned long> expected;
    } cases[] = {{2, 700, {5, 83, 84}}, {0, 701, {5, 83, 84}}, {3, 700, {5}}, {2, 999, {5}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        std::vector<unsigned long> members = {5};
        EvLogCapture log;
        EXPECT_EQ(2, app.getExchangeSinglexMemberServers(c.zorbit, 77, c.job, members)) << "client 0 is skipped";
        EXPECT_EQ(c.expected, members);
        EXPECT_TRUE(log.empty()) << allLines(log);
    }
}

TEST_P(ClusteredMembers, SinglexReachesMissingPartsWithoutAPresenceTest)
{
    // A deployment's answer: a member without its entity, one without an id,
    // one with a negative id.
    App::MemberServers answer;
    // noId carries no id field, while negative holds the id -2.
    KmEntities::GenericEntity noId, negative;
    negative.setint64(17, 47, -2);
    App::MemberServer bare, withoutId, withNegative;
    withoutId.setObjectAccessor(1, 1, noId);
    withNegative.setObjectAccessor(1, 1, negative);
    // The answer lists three members: one with no entity, one with an entity but no id, and one
    // whose id is negative.
    answer.setlistobject(1, 1, std::vector<WXMessageBase>{bare, withoutId, withNegative});
    // The procedure's body is replaced so that it returns the serialized answer as its only value.
    ms::procedureBody("AppGetExchangeMemberClients", "@request", "SELECT " + cfg::q(answer.serialize()));
    std::vector<unsigned long> members;
    EXPECT_EQ(2, app.getExchangeSinglexMemberServers(2, 0, 700, members));
    // The first two members are skipped without a failure. -2 is converted to unsigned long, so it
    // comes back as the largest value of the type minus one.
    EXPECT_EQ(std::vector<unsigned long>{static_cast<unsigned long>(-2L)}, members) << "widened with its sign";
}

TEST_P(ClusteredMembers, SinglexFailuresAreTheProcedureAndItsAnswer)
{
    // Dropping the table the procedure reads makes the procedure itself fail.
    exec("DROP TABLE APP_ExchangeMemberClient");
    cfg::sql("INSERT INTO JMJobStats (jobId, zorbitId) VALUES (701, 2)");
    cfg::sql("INSERT INTO JMBkpStats (jobId, zorbitId, appId) VALUES (701, 2, 8002)");
    std::vector<unsigned long> members;
    EvLogCapture log;
    EXPECT_EQ(1, app.getExchangeSinglexMemberServers(2, 0, 701, members));
    ASSERT_NE(nullptr, only(log)) << allLines(log);
    // The line must begin with this prefix; the database's own message follows inside ErrorString,
    // as the next check shows.
    EXPECT_EQ(0u, only(log)->text.find("Error : Failed to execute procedure AppGetExchangeMemberClients. ErrorCode "
                                       "[-1]. ErrorString["));
    EXPECT_NE(std::string::npos, only(log)->text.find("no such table: APP_ExchangeMemberClient"));

    // The body now returns text that is not XML, so executing it works but unserializing the
    // answer fails: 1 again.
    ms::procedureBody("AppGetExchangeMemberClients", "@request", "SELECT 'no xml here'");
    log.clear();
    EXPECT_EQ(1, app.getExchangeSinglexMemberServers(2, 0, 701, members));
    ASSERT_NE(nullptr, only(log)) << allLines(log);
    EXPECT_EQ(0u, only(log)->text.find("Error : Failed to unserialize App::MemberServers. ErrorCode ["));
}

TEST_P(ClusteredMembers, AzureADMembersAndTheirFailures)
{
    const struct {
        const char* value;  // null: not recorded
        int result;
        std::vector<unsigned long> appended;
        const char* line;
    } cases[] = {
        {"83, 84", 2, {83, 84}, "Found client ID [84]"},
        {"", 1, {}, "No member server returned"},
        {nullptr, 1, {}, "Failed to get member servers"},
        {"83,x", 1, {}, "Failed to get member servers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "none");
        // The property table is cleared in every round so a value left from an earlier case is not
        // read.
        cfg::sql("DELETE FROM APP_OVUProp");
        if (c.value)
            cfg::setAgentProp(ms::kAzurePseudo, ms::kAzureAgent, kmobj::msprop::kMemberServers, c.value);
        // On every failure path the list stays empty, and the empty string counts as a failure
        // too, with its own line.
        std::vector<unsigned long> members;
        EvLogCapture log;
        EXPECT_EQ(c.result, app.getAzureADMemberServers(2, ms::kAzurePseudo, static_cast<KMAppType>(139), 7, members));
        EXPECT_EQ(c.appended, members);
        EXPECT_NE(nullptr, findLine(log, c.line)) << allLines(log);
    }
}

TEST_P(ClusteredMembers, OneDriveMembersAreTheInstances)
{
    cfg::setInstanceProp(ms::kOdInstance, kmobj::msprop::kMemberServers, "90,91");
    std::vector<unsigned long> members = {3};
    EXPECT_EQ(2, app.getOneDriveV2MemberServers(2, ms::kOdInstance, 7, members));
    EXPECT_EQ((std::vector<unsigned long>{3, 90, 91}), members);
    // An instance without the property still counts as success but appends nothing, so the list
    // keeps its three entries.
    EXPECT_EQ(2, app.getOneDriveV2MemberServers(2, ms::kSqlInstance, 7, members)) << "an instance without members";
    EXPECT_EQ(3u, members.size());
    EvLogCapture log;
    // A missing instance returns 1; its line carries the lookup's return code.
    EXPECT_EQ(1, app.getOneDriveV2MemberServers(2, 999, 7, members));
    EXPECT_NE(nullptr, findLine(log, "Error OneDriveInstance::getMemberServers(999) ret [524289]")) << allLines(log);
}

TEST_P(ClusteredMembers, TheAccessNodeOfADistributedSystem)
{
    const struct {
        const char* value;
        int result;
        std::vector<unsigned long> appended;
        const char* linePrefix;
    } cases[] = {
        {"92", 2, {92}, nullptr},
        {"", 1, {}, "ClientId is not set in the XML ["},
        {nullptr, 1, {}, "Error : Failed to get access node. ErrorCode [524289]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "none");
        cfg::sql("DELETE FROM APP_OVUProp");
        if (c.value)
            cfg::setAgentProp(ms::kOdB, ms::kDistAgent, kmobj::msprop::kAccessNode, c.value);
        std::vector<unsigned long> nodes;
        EvLogCapture log;
        EXPECT_EQ(c.result, app.getDistributedSystemAccessNodes(2, ms::kOdB, static_cast<KMAppType>(64), 7, nodes));
        EXPECT_EQ(c.appended, nodes);
        // Successes log nothing; each failure logs exactly one line, which must start with the
        // prefix.
        if (c.linePrefix) {
            ASSERT_NE(nullptr, only(log)) << allLines(log);
            EXPECT_EQ(0u, only(log)->text.find(c.linePrefix)) << allLines(log);
        } else {
            EXPECT_TRUE(log.empty()) << allLines(log);
        }
    }
}

TEST_P(ClusteredMembers, TheIndexingProxyIsOneRowOfItsProcedure)
{
    // The procedure as a deployment has it, over a table of the test's own.
    exec("CREATE TABLE TestIndexingProxy (subclientId INTEGER, proxyClientId INTEGER)");
    exec("INSERT INTO TestIndexingProxy VALUES (8005, 95)");
    ms::procedureBody("APPGetIndexingProxyClient", "@subclientId",
                      "SELECT proxyClientId FROM TestIndexingProxy WHERE subclientId = @subclientId");
    KMApplication application;
    application.setNumerics(ms::kFsNode1, ms::kMultiSc, ms::kBackupSet);
    int proxy = 0;
    // The row for the first application's subclient gives proxy 95.
    EXPECT_TRUE(app.getIndexingProxyClient(7, application, proxy));
    EXPECT_EQ(95, proxy);

    // The second subclient, 8006 according to the log line, has no row, so the select returns
    // nothing.
    application.setNumerics(ms::kFsNode2, ms::kSingleSc, ms::kBackupSet);
    proxy = -1;
    EvLogCapture log;
    EXPECT_FALSE(app.getIndexingProxyClient(7, application, proxy));
    // On failure proxy is left at the caller's -1, and exactly one line reports code 100.
    EXPECT_EQ(-1, proxy);
    ASSERT_NE(nullptr, only(log)) << allLines(log);
    EXPECT_EQ("Error: Failed to get indexing proxy client for subclient ID [8006]. ErrorCode [100].", only(log)->text);
}

}  // namespace
