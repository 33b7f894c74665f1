// The physical clients behind multi-node database instances: DB2
// partitions, SAP HANA hosts, SQL Server availability groups and SQL Server
// agents that run as cloud database engines.
#include "PhysicalNodesSupport.h"

#include "platform/task/EvTask.h"

#include <climits>
#include <vector>

using testlog::allLines;
using testlog::findLine;

namespace {

using Ids = std::vector<unsigned long>;
// Converting -1 to unsigned long wraps it to ULONG_MAX, so a negative id read into an unsigned id
// list is expected as this value. For example, "-1" in the SAP HANA list becomes ULONG_MAX.
constexpr unsigned long kMinusOne = ULONG_MAX;  // -1 widened with its sign

// Both tests and fixture are parameterized by the values at INSTANTIATE_TEST_SUITE_P. The fixture
// adds two things: clearing stored task options in TearDown, and a counter for log records at one
// level.
class MultiNodeDatabaseNodes : public PhysicalNodesTest {
protected:
    void TearDown() override
    {
        // Task options are stored globally by EvTask::setStoredOption, for example
        // PROXYCLIENT_CLIENT_ID for job 38 in the restore test. Clearing them here stops one
        // test's options from reaching the next.
        EvTask::clearStoredOptions();
        PhysicalNodesTest::TearDown();
    }
    // Counts only records whose level is exactly the given one. The DB2 test uses it to count the
    // level-5 summary plus one level-5 line per client read.
    static int countLevel(const EvLogCapture& log, int level)
    {
        int count = 0;
        for (const EvLogRecord& r : log.records())
            count += r.level == level ? 1 : 0;
        return count;
    }
};
// Runs every test of the fixture twice, with parameter 1 and then 0; modeName gives each run its
// name.
INSTANTIATE_TEST_SUITE_P(Modes, MultiNodeDatabaseNodes, ::testing::Values(1, 0), modeName);

TEST_P(MultiNodeDatabaseNodes, DB2PartitionsAreReadUpToTheCountOrTheFirstTokenWithoutAComma)
{
    // count and clients are the two instance properties, each left unrecorded when null. expected
    // lists the ids appended after the starting 5. clientLines is the number of per-client level-5
    // lines, and -1 means no logging at all.
    const struct {
        const char* count;  // null: not recorded
        const char* clients;
        std::vector<int> expected;  // after the 5 already there
        int clientLines;
    } cases[] = {
        {"3", "0,61 1,62", {61, 62}, 2},            // fewer tokens than partitions
        {"2", "0,61\t1,62\n2,63", {61, 62}, 2},     // no more than the count
        {"3", "0,61 1 2,63", {61}, 1},              // a token without a comma ends it
        {"2", "0,-5 x,abc", {-5, 0}, 2},            // leading digits with a sign, else 0
        {"0", "0,61", {}, 0},                       // no partitions: only the summary line
        {nullptr, "0,61", {}, -1},                  // unreadable: nothing logged
        {"2", nullptr, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.count ? c.count : "-") + " / " + (c.clients ? c.clients : "-"));
        // Wipes the instance properties left by the previous case, so a null count or clients
        // really means the property is absent.
        cfg::sql("DELETE FROM APP_InstanceProp WHERE componentNameId = 700");
        if (c.count)
            cfg::setInstanceProp(pn::kDb2, kmobj::nodeprop::kDB2PartitionCount, c.count);
        if (c.clients)
            cfg::setInstanceProp(pn::kDb2, kmobj::nodeprop::kDB2PartitionClients, c.clients);
        // Starting with 5 shows that the call appends to the list and never replaces it.
        std::vector<int> ids{5};
        EvLogCapture log;
        // The call answers 0 in every case, including when a property is missing.
        EXPECT_EQ(0, app.getDB2DPFPhysicalClientId(31, pn::kDb2, ids));
        std::vector<int> expected{5};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(expected, ids);
        // A negative clientLines marks the cases with a missing property, where the call neither
        // adds ids nor logs anything.
        if (c.clientLines < 0) {
            EXPECT_TRUE(log.empty()) << allLines(log);
            continue;
        }
        // The summary echoes the raw clients text and the count text. For the first case it reads
        // "getPartitionClients returned <0,61 1,62>, number of partitions = 3".
        const EvLogRecord* summary = findLine(
            log, std::string("getPartitionClients returned <") + c.clients + ">, number of partitions = " + c.count);
        ASSERT_NE(nullptr, summary) << allLines(log);
        EXPECT_EQ(5, summary->level);
        EXPECT_EQ(31, summary->jobId);
        // Level-5 records are the summary plus one per client read. For "0,61 1 2,63" only 61 is
        // read before the comma-less "1", so 1 + 1 = 2.
        EXPECT_EQ(1 + c.clientLines, countLevel(log, 5)) << allLines(log);
    }
    EvLogCapture log;
    std::vector<int> ids;
    cfg::sql("DELETE FROM APP_InstanceProp WHERE componentNameId = 700");
    // A single "4,63" token shows the order inside a token: the node id comes before the comma and
    // the client id after it.
    cfg::setInstanceProp(pn::kDb2, kmobj::nodeprop::kDB2PartitionCount, "1");
    cfg::setInstanceProp(pn::kDb2, kmobj::nodeprop::kDB2PartitionClients, "4,63");
    app.getDB2DPFPhysicalClientId(31, pn::kDb2, ids);
    EXPECT_NE(nullptr, findLine(log, "clientid = 63, nodeid = 4")) << allLines(log);
}

TEST_P(MultiNodeDatabaseNodes, SAPHANAClientsSkipEmptyZeroAndNonNumericPieces)
{
    // result is 2 whenever a non-empty list was read, even if no piece was usable. It is 1 for an
    // empty or unrecorded list. expected lists the ids appended after the starting 7.
    const struct {
        const char* list;  // null: not recorded
        int result;
        Ids expected;
    } cases[] = {
        {"61+62", 2, {61, 62}},
        {"+61++0+abc+ 62+-1+63x", 2, {61, 62, kMinusOne, 63}},
        {"0+x++", 2, {}},
        {"", 1, {}},
        {nullptr, 1, {}},
    };
    // Tracing "+61++0+abc+ 62+-1+63x": the empty pieces, "0" and "abc" are skipped, " 62" gives
    // 62, "-1" gives ULONG_MAX and "63x" gives 63 from its leading digits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list ? c.list : "-");
        cfg::sql("DELETE FROM APP_InstanceProp WHERE componentNameId = 701");
        if (c.list)
            cfg::setInstanceProp(pn::kHana, kmobj::nodeprop::kSAPHANADBInstances, c.list);
        Ids ids{7};
        EvLogCapture log;
        EXPECT_EQ(c.result, app.getSAPHANAPhysicalClients(32, pn::kHana, ids));
        Ids expected{7};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(expected, ids);
        // A successful read logs nothing.
        if (c.result == 2) {
            EXPECT_TRUE(log.empty()) << allLines(log);
            continue;
        }
        // The error code is 0 when the property exists but is empty, and KM_PROP_NOT_FOUND when it
        // was never recorded. The client list in the line is empty both times.
        const std::string line = "Failed to get SAP HANA clients from instance[701], Error[" +
                                 std::to_string(c.list ? 0 : KM_PROP_NOT_FOUND) + "], ClietnList[]";
        const EvLogRecord* error = findLine(log, line);
        ASSERT_NE(nullptr, error) << allLines(log);
        // The failure is logged at error level, tagged with the method's name.
        EXPECT_EQ("getSAPHANAPhysicalClients", error->tag);
        EXPECT_EQ(EvDebug::kErrorLevel, error->level);
    }
}

TEST_P(MultiNodeDatabaseNodes, TheAvailabilityGroupProxyIsReadInTheCallersTransaction)
{
    KMApplication sql;
    sql.setNumerics(pn::kSqlClient, pn::kAg, pn::kSqlSc, pn::kHadoopSet);
    // -7 is a sentinel: a failed lookup writes 0 into proxy instead of leaving it unchanged.
    int proxy = -7;
    EvLogCapture log;
    // A null transaction reads outside any transaction; nothing is recorded yet, so the answer is
    // false.
    EXPECT_FALSE(app.getSQLAlwaysONProxy(33, sql, proxy, nullptr));
    EXPECT_EQ(0, proxy);
    EXPECT_NE(nullptr, findLine(log, "Error : Failed to get SQL Always ON proxy for instance [702].")) << allLines(log);

    // Recorded inside a transaction not yet committed: seen through it.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, kmobj::setProp(kmobj::PropOwner::Instance, pn::kAg, kmobj::nodeprop::kMSSQLAGProxyClient,
                                static_cast<long long>(pn::kNode3), &tran));
    // Passing the open transaction lets the read see the row written through it, before any
    // commit.
    EXPECT_TRUE(app.getSQLAlwaysONProxy(33, sql, proxy, &tran));
    EXPECT_EQ(pn::kNode3, proxy);
    tran.rollbackTran();
    // After the rollback the row is gone, and a second sentinel (9) again comes back as 0.
    proxy = 9;
    EXPECT_FALSE(app.getSQLAlwaysONProxy(33, sql, proxy, nullptr));
    EXPECT_EQ(0, proxy);
}

TEST_P(MultiNodeDatabaseNodes, AvailabilityReplicasWithTheLastUsedMemberFirst)
{
    // Records 12 as the last-used member for job 34 only; job 35, used at the end, has none.
    pn::lastUsed(34, 12);
    const struct {
        const char* name;
        std::vector<long long> replicas;
        bool lastUsedFirst;
        Ids before, expected;
        bool result;
    } cases[] = {
        {"last used first, not twice", {12, 13}, true, {}, {12, 13}, true},
        {"without the flag, from the replicas", {12, 13}, false, {}, {12, 13}, true},
        {"client 0 and unset skipped, sign kept", {0, pn::kNoClientId, pn::kNoEntity, -1, 13}, false, {}, {kMinusOne, 13}, true},
        {"appended to what was there", {13}, true, {4}, {4, 12, 13}, true},
        {"nothing found", {}, false, {}, {}, false},
        {"nothing found, list not empty on entry", {0}, false, {4}, {4}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cfg::sql("DELETE FROM APP_InstanceProp WHERE componentNameId = 702");
        // pn::replicas turns the ids into the stored property value that getSQLAlwaysOnMembers
        // parses.
        cfg::setInstanceProp(pn::kAg, kmobj::nodeprop::kMSSQLAGReplicas, pn::replicas(c.replicas));
        Ids ids = c.before;
        EXPECT_EQ(c.result, app.getSQLAlwaysOnMembers(34, pn::kAg, ids, c.lastUsedFirst));
        EXPECT_EQ(c.expected, ids);
    }
    // A job without option 39: the level-5 line, the replicas alone.
    cfg::setInstanceProp(pn::kAg, kmobj::nodeprop::kMSSQLAGReplicas, pn::replicas({13}));
    Ids ids;
    EvLogCapture log;
    EXPECT_TRUE(app.getSQLAlwaysOnMembers(35, pn::kAg, ids, true));
    EXPECT_EQ((Ids{13}), ids);
    const EvLogRecord* line = findLine(log, "Could not get last used member server for SQL.");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(5, line->level);
}

TEST_P(MultiNodeDatabaseNodes, AvailabilityReplicasThatCannotBeReadOrParsed)
{
    Ids ids;
    EvLogCapture log;
    // No replicas property is recorded for instance 702 in this test, so the read itself fails.
    EXPECT_FALSE(app.getSQLAlwaysOnMembers(36, pn::kAg, ids, false));
    EXPECT_NE(nullptr, findLine(log, "Error : Failed to get the availability replicas for instance [702]."))
        << allLines(log);
    cfg::setInstanceProp(pn::kAg, kmobj::nodeprop::kMSSQLAGReplicas, "<broken");
    pn::lastUsed(36, 12);
    log.clear();
    EXPECT_FALSE(app.getSQLAlwaysOnMembers(36, pn::kAg, ids, true));
    // Parsing fails first and the call returns before it would add the last-used member 12, even
    // with the flag set.
    EXPECT_TRUE(ids.empty());  // ended before the last-used member
    EXPECT_NE(nullptr, findLine(log, "Error : Failed to get the unserialize App::SQLAvailabilityReplicas for XML[<broken]."))
        << allLines(log);
}

TEST_P(MultiNodeDatabaseNodes, CloudProxiesForBackupAndMigration)
{
    pn::lastUsed(37, pn::kNode2);
    // Of these six entries, kNoClientId, 0 and kNoEntity are dropped, and -3 widens to ULONG_MAX -
    // 2; kNode1 and kNode2 appear below as 61 and 62.
    cfg::setAgentProp(pn::kSqlClient, pn::kSqlAgent, kmobj::nodeprop::kSQLCloudProxyServers,
                      pn::memberServers({pn::kNode1, pn::kNoClientId, pn::kNode2, 0, pn::kNoEntity, -3}));
    using Call = bool (JMAppMgr::*)(long long, unsigned long, KMAppType, std::vector<unsigned long>&, bool);
    const struct {
        const char* name;
        Call call;
        const char* readFailure;
    } calls[] = {
        {"backup", &JMAppMgr::getSQLVirtualServerMembersForBkp, "Error : Failed to get the proxies for client [%d]."},
        {"migration", &JMAppMgr::getSQLVirtualServerMembersForMig,
         "Error : Failed to get the availability replicas for client [%d]."},
    };
    const KMAppType sqlAgent = static_cast<KMAppType>(pn::kSqlAgent);
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        Ids ids;
        EXPECT_TRUE((app.*c.call)(37, pn::kSqlClient, sqlAgent, ids, true));
        // With the flag, the last-used kNode2 (62) is moved to the front and not repeated. Without
        // it, the stored order is kept.
        EXPECT_EQ((Ids{62, 61, ULONG_MAX - 2}), ids);
        ids.clear();
        EXPECT_TRUE((app.*c.call)(37, pn::kSqlClient, sqlAgent, ids, false));
        EXPECT_EQ((Ids{61, 62, ULONG_MAX - 2}), ids);

        // Another agent of the client has none recorded.
        EvLogCapture log;
        ids.assign(1, 4);
        // Agent type 82 has no property recorded. The call answers false and leaves the {4}
        // already in the list as it was. Each method logs its own read-failure text with the
        // client id.
        EXPECT_FALSE((app.*c.call)(37, pn::kSqlClient, static_cast<KMAppType>(82), ids, false));
        EXPECT_EQ((Ids{4}), ids);
        char line[160];
        std::snprintf(line, sizeof line, c.readFailure, pn::kSqlClient);
        EXPECT_NE(nullptr, findLine(log, line)) << allLines(log);
    }
    // Removes the stored agent property so it can be replaced by text that is not XML.
    cfg::sql("DELETE FROM APP_OVUProp");
    cfg::setAgentProp(pn::kSqlClient, pn::kSqlAgent, kmobj::nodeprop::kSQLCloudProxyServers, "not xml");
    for (const auto& c : calls) {
        Ids ids;
        EvLogCapture log;
        EXPECT_FALSE((app.*c.call)(37, pn::kSqlClient, sqlAgent, ids, true));
        EXPECT_NE(nullptr, findLine(log, "Error : Failed to get the unserialize App::MemberServers for XML[not xml]."))
            << allLines(log);
    }
    // No members but a list not empty on entry: true.
    cfg::sql("DELETE FROM APP_OVUProp");
    // With an empty member list, the answer depends only on whether the list held anything on
    // entry, the same rule as for replicas.
    cfg::setAgentProp(pn::kSqlClient, pn::kSqlAgent, kmobj::nodeprop::kSQLCloudProxyServers, pn::memberServers({}));
    Ids ids{4};
    EXPECT_TRUE(app.getSQLVirtualServerMembersForBkp(37, pn::kSqlClient, sqlAgent, ids, false));
    ids.clear();
    EXPECT_FALSE(app.getSQLVirtualServerMembersForBkp(37, pn::kSqlClient, sqlAgent, ids, false));
}

TEST_P(MultiNodeDatabaseNodes, ARestoreTakesTheTaskOptionOnlyForACloudEngine)
{
    const struct {
        const char* name;
        int first, second;
        // option names the stored PROXYCLIENT_CLIENT_ID value; cases with LLONG_MIN store none.
        // Only an AWS first instance takes a positive option. 0 and -3 are ignored silently, and a
        // missing option is logged at level 2. The call answers true in all five cases.
        long long option;  // LLONG_MIN: not stored
        Ids expected;
        const char* line;
        int level;
    } cases[] = {
        {"ordinary instance", pn::kSqlPlain, pn::kSqlAws, 66, {}, nullptr, 0},
        {"AWS engine", pn::kSqlAws, pn::kSqlPlain, 66, {66}, "Option PROXYCLIENT_CLIENT_ID [66] for jobId[38]", 5},
        {"option 0", pn::kSqlAws, pn::kSqlPlain, 0, {}, nullptr, 0},
        {"option below 0", pn::kSqlAws, pn::kSqlPlain, -3, {}, nullptr, 0},
        {"no option", pn::kSqlAws, pn::kSqlPlain, LLONG_MIN, {},
         "Failed to get SQL server proxy client id from job options. jobId[38]", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EvTask::clearStoredOptions();
        if (c.option != LLONG_MIN)
            EvTask::setStoredOption(38, 0, PROXYCLIENT_CLIENT_ID, c.option);
        Ids ids;
        EvLogCapture log;
        // The first instance's type decides. In the "ordinary instance" case, kSqlPlain comes
        // first, so option 66 is ignored even though the second instance is an AWS engine.
        EXPECT_TRUE(app.getSQLVirtualServerMembersForRst(c.first, c.second, 38, ids));
        EXPECT_EQ(c.expected, ids);
        if (c.line) {
            const EvLogRecord* line = findLine(log, c.line);
            ASSERT_NE(nullptr, line) << allLines(log);
            EXPECT_EQ(c.level, line->level);
        }
    }
    // An Azure engine too; the list is appended to. The second instance's
    // type is looked up first (its failure logged) and counts for nothing.
    cfg::setInstanceProp(pn::kSqlPlain, "MSSQL Server Type", "Azure Managed DataBase Engine");
    EvTask::setStoredOption(38, 0, PROXYCLIENT_CLIENT_ID, 65);
    Ids ids{4};
    EvLogCapture log;
    // Instance 0 has no type, so looking it up fails, but the option 65 is still appended after
    // the 4 because only the first instance counts.
    EXPECT_TRUE(app.getSQLVirtualServerMembersForRst(pn::kSqlPlain, 0, 38, ids));
    EXPECT_EQ((Ids{4, 65}), ids);
    ASSERT_FALSE(log.empty());
    // The first log record is the second instance's failure, which shows its type is looked up
    // before anything else is logged.
    EXPECT_EQ("Error : Failed to get the SQL server type for instance [0].", log.records().front().text);
    // Pins the option id that setStoredOption writes and the code under test reads.
    EXPECT_EQ(1770453218ULL, PROXYCLIENT_CLIENT_ID);
}

}  // namespace
