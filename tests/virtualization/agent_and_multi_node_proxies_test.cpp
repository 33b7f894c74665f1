// The proxies of Oracle archiving and of SharePoint content, and the member
// clients of multi-node file-system subclients.
#include "MemberServersSupport.h"

#include "platform/msg/Messages.h"
#include "platform/settings/KMGlobalParam.h"

using testlog::allLines;
using testlog::findLine;

namespace {

class AgentProxies : public MemberServersTest {
protected:
    // With a proxy, the options carry a client entity whose id is that proxy; with withProxy false
    // they carry no client object at all.
    static std::string archiveOptions(long long proxy, bool withProxy = true)
    {
        App::DatabaseArchiveOptions options;
        if (withProxy) {
            KmEntities::ClientEntity client;
            client.setint64(0, 0, proxy);
            options.setObjectAccessor(6, 6, client);
        }
        return options.serialize();
    }
    // An application of the given client and subclient in the fixture's backup set.
    static KMApplication application(int client, int subclient)
    {
        KMApplication a;
        a.setNumerics(client, subclient, ms::kBackupSet);
        return a;
    }
};
// Every test runs once for each parameter value, 1 and 0.
INSTANTIATE_TEST_SUITE_P(Modes, AgentProxies, ::testing::Values(1, 0), modeName);

TEST_P(AgentProxies, TheOracleArchivingProxyAndWhenThereIsNone)
{
    // Each case stores its options, or none, and calls with id 7 and host "keep", so a field that
    // is never written keeps its starting value. Ids 0, -5, 0xFFFFFFFF and a missing client entity
    // all return true and write nothing. Id 999 returns false yet leaves 999 in id, so the id is
    // written before the host name lookup fails.
    const struct {
        std::string options;  // empty: none recorded
        bool ok;
        unsigned long id;     // 7: untouched
        const char* host;
        const char* line;
    } cases[] = {
        {archiveOptions(ms::kOraProxy), true, 96, "ora-proxy.corp",
         "Got proxy client Id [96] from DB archive configuration options for subclient [8003]."},
        {"", true, 7, "keep", "No DB archive configuration options present for subclient [8003]."},
        {archiveOptions(0), true, 7, "keep", nullptr},
        {archiveOptions(-5), true, 7, "keep", nullptr},
        {archiveOptions(0xFFFFFFFFLL), true, 7, "keep", nullptr},  // -1 as the 32-bit value it is
        {archiveOptions(0, false), true, 7, "keep", nullptr},
        {archiveOptions(999), false, 999, "keep", "Error : Failed to get host name for client [999]."},
        {"garbage", false, 7, "keep", "Error : Failed to unserialize App::DatabaseArchiveOptions from XML [garbage]."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // Clears every subclient property so the previous case's options cannot carry over.
        cfg::sql("DELETE FROM APP_SubClientProp");
        if (!c.options.empty())
            cfg::setSubclientProp(ms::kOracleSc, kmobj::msprop::kDBArchiveConfigOptions, c.options);
        unsigned long id = 7;
        std::string host = "keep";
        EvLogCapture log;
        EXPECT_EQ(c.ok, app.getOracleArchivingProxy(3, ms::kOracleSc, id, host));
        EXPECT_EQ(c.id, id);
        EXPECT_EQ(c.host, host);
        // Cases whose line is nullptr check only the result, the id and the host.
        if (c.line) {
            EXPECT_NE(nullptr, findLine(log, c.line)) << allLines(log);
        }
    }
    EvLogCapture log;
    unsigned long id = 7;
    std::string host;
    // Subclient 9999 has no options row at all, which is a failure here, unlike the empty case
    // above that returns true.
    EXPECT_FALSE(app.getOracleArchivingProxy(3, 9999, id, host));
    EXPECT_NE(nullptr, findLine(log, "Error : Failed to get DB Archive configuration options XML for subclient [9999]. "
                                     "ErrorCode [524289]."))
        << allLines(log);
}

TEST_P(AgentProxies, TheSharePointSqlClientAndItsContentInstance)
{
    cfg::setSubclientProp(ms::kSpContentSc, kmobj::msprop::kSharePointSqlClientId, "92");
    unsigned long sql = 0, instance = 0;
    // Without an instance pointer, only the SQL client id property is read.
    EXPECT_TRUE(app.getProxyClientIdForSharePoint(3, ms::kSpContentSc, sql)) << "no server name needed";
    EXPECT_EQ(92u, sql);

    EvLogCapture log;
    // Once an instance is asked for, a missing content database server name makes the call fail.
    EXPECT_FALSE(app.getProxyClientIdForSharePoint(3, ms::kSpContentSc, sql, &instance));
    EXPECT_NE(nullptr, findLine(log, "Failed to get content DB server name. Error {524289}")) << allLines(log);

    cfg::setSubclientProp(ms::kSpContentSc, kmobj::msprop::kSharePointContentDBServerName, "sqlsrv01");
    EXPECT_TRUE(app.getProxyClientIdForSharePoint(3, ms::kSpContentSc, sql, &instance));
    EXPECT_EQ(static_cast<unsigned long>(ms::kSqlInstance), instance) << "names compare without case";

    cfg::sql("DELETE FROM APP_SubClientProp WHERE attrName = 'SharePoint Content DB Server Name'");
    // The apostrophe checks that the name reaches the log unchanged; the failed lookup leaves the
    // instance at the 5 it held before.
    cfg::setSubclientProp(ms::kSpContentSc, kmobj::msprop::kSharePointContentDBServerName, "it's gone");
    log.clear();
    instance = 5;
    EXPECT_FALSE(app.getProxyClientIdForSharePoint(3, ms::kSpContentSc, sql, &instance));
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_EQ("Failed to get instance by name from client [92] instance name [it's gone]. Error {0}",
              log.records()[0].text);
    EXPECT_EQ("getProxyClientIdForSharePoint", log.records()[0].tag);
    EXPECT_EQ(5u, instance);

    log.clear();
    // Subclient kSpSc has no SQL client id property, so the call fails before any server name is
    // read.
    EXPECT_FALSE(app.getProxyClientIdForSharePoint(3, ms::kSpSc, sql, &instance));
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_EQ("Failed to get SQL client id. Error {524289}", log.records()[0].text);
}

TEST_P(AgentProxies, TheRBSClientOfASubclient)
{
    cfg::setSubclientProp(ms::kSpContentSc, kmobj::msprop::kSharePointRBSClientId, "93");
    unsigned long rbs = 0;
    EXPECT_TRUE(app.getRBSProxyClientIdForFS(3, ms::kSpContentSc, rbs));
    EXPECT_EQ(93u, rbs);
    EvLogCapture log;
    EXPECT_FALSE(app.getRBSProxyClientIdForFS(3, ms::kSpSc, rbs));
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_EQ("Failed to get SQL client id. Error {524289}", log.records()[0].text);
    EXPECT_EQ("getRBSProxyClientIdForFS", log.records()[0].tag);
}

TEST_P(AgentProxies, MultiNodeMembersAreAppendedWithTheConfigurationsValue)
{
    // Clients starts with 1 so the test can see that members are appended after existing entries:
    // {1} becomes {1, 94, 95}.
    std::vector<unsigned long> clients = {1};
    int extra = 0;
    bool range = false;
    EXPECT_TRUE(app.getFSMultiNodeClients(3, application(ms::kFsNode1, ms::kMultiSc), static_cast<KMAppType>(33),
                                          clients, false, 2, static_cast<KMOpType>(4), &extra, &range));
    EXPECT_EQ((std::vector<unsigned long>{1, 94, 95}), clients);
    EXPECT_EQ(42, extra);
    EXPECT_FALSE(range) << "set only when no member is listed";

    std::vector<unsigned long> byDefault;
    EXPECT_TRUE(app.getFSMultiNodeClients(3, application(ms::kFsNode1, 0), static_cast<KMAppType>(33), byDefault,
                                          false, 2, static_cast<KMOpType>(4)))
        << "subclient 0: the client's default one";
    EXPECT_EQ((std::vector<unsigned long>{94, 95}), byDefault);
}

TEST_P(AgentProxies, WithoutMembersTheNodeRangeDecidesTheFlag)
{
    // Limits 1 and 16022 set the flag and 0, 16023, -1 and NULL leave it clear, so the accepted
    // range is 1 to 16022 inclusive.
    const struct {
        const char* limit;  // SQL value
        bool flag;
    } cases[] = {{"1", true}, {"16022", true}, {"0", false}, {"16023", false}, {"-1", false}, {"NULL", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        cfg::sql("DELETE FROM APP_MultiNodeFSConfig WHERE subclientId = 8006");
        cfg::sql(std::string("INSERT INTO APP_MultiNodeFSConfig (subclientId, configValue, nodeLimit) VALUES (8006, 7, ") +
                 c.limit + ")");
        std::vector<unsigned long> clients;
        int extra = 0;
        // range starts opposite to the expected value, so each case proves the call wrote it.
        bool range = !c.flag;
        EXPECT_FALSE(app.getFSMultiNodeClients(3, application(ms::kFsNode2, ms::kSingleSc), static_cast<KMAppType>(33),
                                               clients, false, 2, static_cast<KMOpType>(4), &extra, &range));
        EXPECT_EQ(c.flag, range);
        // 7 is the configValue inserted above for subclient 8006.
        EXPECT_EQ(7, extra) << "stored even when the answer is false";
    }
    cfg::sql("DELETE FROM APP_MultiNodeFSConfig WHERE subclientId = 8006");
    // With no configuration row at all, range is cleared and only level-5 trace records are
    // logged.
    std::vector<unsigned long> clients;
    bool range = true;
    EvLogCapture log;
    EXPECT_FALSE(app.getFSMultiNodeClients(3, application(ms::kFsNode2, ms::kSingleSc), static_cast<KMAppType>(33),
                                           clients, false, 2, static_cast<KMOpType>(4), nullptr, &range));
    EXPECT_FALSE(range) << "no configuration at all";
    for (const EvLogRecord& r : log.records())
        EXPECT_EQ(5, r.level) << "only the two traces: " << allLines(log);

    // The same lookup returns true here, so the answer follows whether the vector held ids on
    // entry, not whether members were found.
    std::vector<unsigned long> notEmpty = {9};
    EXPECT_TRUE(app.getFSMultiNodeClients(3, application(ms::kFsNode2, ms::kSingleSc), static_cast<KMAppType>(33),
                                          notEmpty, false, 2, static_cast<KMOpType>(4)))
        << "a vector that held ids on entry";
}

TEST_P(AgentProxies, TheProcedureGetsItsEightInputsInOrder)
{
    // A deployment's body that records what it was given.
    exec("CREATE TABLE TestConfigNodeCalls (c INTEGER, t INTEGER, s INTEGER, j INTEGER, z INTEGER, v1 INTEGER, "
         "o INTEGER, v2 INTEGER)");
    // Two entities; only withId carries a client id (94), so exactly one client should come back.
    App::BackupConfigurationNodes answer;
    KmEntities::GenericEntity withId, withoutId;
    withId.setint64(17, 47, 94);
    answer.setlistobject(1, 1, std::vector<WXMessageBase>{withoutId, withId});
    ms::procedureBody("AppGetBackupConfigNodes", "@c, @t, @s, @j, @z, @v1, @o, @v2",
                      "INSERT INTO TestConfigNodeCalls VALUES (@c, @t, @s, @j, @z, @v1, @o, @v2) SELECT " +
                          cfg::q(answer.serialize()));
    std::vector<unsigned long> clients;
    // Job id 5000000000 needs more than 32 bits, and zorbit 0x100000002 becomes 2 once cut to 32
    // bits; the check below expects these values.
    EXPECT_TRUE(app.getFSMultiNodeClients(5000000000LL, application(ms::kFsNode1, ms::kMultiSc),
                                          static_cast<KMAppType>(33), clients, true, 0x100000002UL,
                                          static_cast<KMOpType>(59)));
    EXPECT_EQ(std::vector<unsigned long>{94}, clients) << "an entity without a client id is skipped";
    // CREATE TABLE AS SELECT lets runSql keep only the matching calls, which countRows then
    // counts.
    EXPECT_EQ("", runSql("CREATE TABLE TestCheck AS SELECT * FROM TestConfigNodeCalls WHERE c = 94 AND t = 33 AND "
                         "s = 8005 AND j = 5000000000 AND z = 2 AND v1 = 0 AND o = 59 AND v2 = 0"));
    EXPECT_EQ(1, countRows("TestCheck")) << "zorbit cut to 32 bits, the job id whole";
}

TEST_P(AgentProxies, AFailedProcedureOrAnUnreadableAnswerIsFalse)
{
    // Dropping a table the procedure reads makes it fail, and the log carries code -1 followed by
    // the database's own error text.
    exec("DROP TABLE APP_MultiNodeFSNode");
    std::vector<unsigned long> clients;
    EvLogCapture log;
    EXPECT_FALSE(app.getFSMultiNodeClients(3, application(ms::kFsNode1, ms::kMultiSc), static_cast<KMAppType>(33),
                                           clients, false, 2, static_cast<KMOpType>(4)));
    EXPECT_NE(std::string::npos,
              allLines(log).find("Error : Failed to execute procedure AppGetBackupConfigNodes. ErrorCode [-1]. ErrorString["))
        << allLines(log);
    EXPECT_NE(std::string::npos, allLines(log).find("no such table: APP_MultiNodeFSNode]")) << "the database's text";

    // A body that answers with 'junk' makes the parse fail, and the parse failure leaves range
    // untouched.
    ms::procedureBody("AppGetBackupConfigNodes", "@c, @t, @s, @j, @z, @v1, @o, @v2", "SELECT 'junk'");
    log.clear();
    bool range = true;
    EXPECT_FALSE(app.getFSMultiNodeClients(3, application(ms::kFsNode1, ms::kMultiSc), static_cast<KMAppType>(33),
                                           clients, false, 2, static_cast<KMOpType>(4), nullptr, &range));
    EXPECT_TRUE(range) << "untouched on a parse failure";
    EXPECT_NE(std::string::npos,
              allLines(log).find("Error : Failed to unserialize App::BackupConfigurationNodes. ErrorCode ["))
        << allLines(log);
}

}  // namespace
