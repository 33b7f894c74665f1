// The physical clients and kinds of distributed clusters, Hadoop backup
// sets, cloud-apps and RDS instances, and the nodes of a content-indexing
// policy.
#include "PhysicalNodesSupport.h"

#include "support/BusyWriter.h"

#include "platform/db/FaultSeam.h"

#include "objmodel/MemberServerPropNames.h"
#include "platform/log/EvDebug.h"

#include <functional>
#include <vector>

using testlog::allLines;
using testlog::findLine;

namespace {

using Ids = std::vector<unsigned long>;

// Adds two helpers to PhysicalNodesTest; the `app` object, the pn:: ids and the stored data come
// from that base.
class DistributedCloudNodes : public PhysicalNodesTest {
protected:
    // Replaces the member-server procedure's body with a T-SQL one.
    void replaceProcedure(const std::string& body)
    {
        // The existing row is deleted first so that exactly one body stays stored under the name.
        cfg::sql("DELETE FROM KMDBProcedure WHERE name = 'AppGetVSMemberServers'");
        cfg::sql("INSERT INTO KMDBProcedure (name, params, body) VALUES ('AppGetVSMemberServers', '@request', " +
                 cfg::q(body) + ")");
    }
    // True when any captured line starts with start. rfind(start, 0) only tries a match at
    // position 0, so it is a prefix test: "Error : x" matches the start "Error :", while "An Error
    // :" does not.
    static bool hasLineStarting(const EvLogCapture& log, const std::string& start)
    {
        for (const EvLogRecord& r : log.records()) {
            if (r.text.rfind(start, 0) == 0)
                return true;
        }
        return false;
    }
};
// The suite runs twice, once with the parameter 1 and once with 0.
INSTANTIATE_TEST_SUITE_P(Modes, DistributedCloudNodes, ::testing::Values(1, 0), modeName);

TEST_P(DistributedCloudNodes, KindsOfClustersBackupSetsAndInstances)
{
    cfg::setInstanceProp(pn::kCluster, kmobj::nodeprop::kDistributedClusterType, "3");
    cfg::setInstanceProp(pn::kCloudApps, kmobj::nodeprop::kCloudAppsInstanceType, "7");
    cfg::setBackupSetProp(pn::kHadoopSet, kmobj::nodeprop::kHadoopAppType, "4");
    // Value-initialized, so a value seen afterwards was written by the call.
    App::DistributedClusterType cluster{};
    App::CloudAppsInstanceType cloud{};
    App::HadoopAppType hadoop{};
    std::string clusterName, cloudName;
    EvLogCapture log;
    // The last argument, a transaction pointer, is null here: the read runs outside any
    // transaction.
    EXPECT_TRUE(app.getDistributedBackupClusterType(41, pn::kCluster, cluster, nullptr));
    EXPECT_EQ(3, cluster);
    EXPECT_TRUE(app.getDistributedBackupClusterType(41, pn::kCluster, clusterName, nullptr));
    EXPECT_EQ("3", clusterName);  // the definitions name no value: the number
    EXPECT_TRUE(app.getCloudAppsInstanceType(41, pn::kCloudApps, cloud, nullptr));
    EXPECT_EQ(7, cloud);
    EXPECT_TRUE(app.getCloudAppsInstanceType(41, pn::kCloudApps, cloudName, nullptr));
    EXPECT_EQ("7", cloudName);
    EXPECT_TRUE(app.getHadoopAppType(41, pn::kHadoopSet, hadoop, nullptr));
    EXPECT_EQ(4, hadoop);
    // Every successful read in this block logs nothing.
    EXPECT_TRUE(log.empty()) << allLines(log);

    // Not recorded (another id) or not a number: false, each with its line;
    // the Hadoop type falls back to 2.
    cfg::setBackupSetProp(801, kmobj::nodeprop::kHadoopAppType, "hdfs");
    // The error codes are embedded in the expected lines as decimal text.
    const std::string notFound = std::to_string(KM_PROP_NOT_FOUND);
    // The lambdas capture by reference, so each call writes the same outer variables that the
    // final check reads.
    const struct {
        const char* name;
        std::function<bool()> call;
        std::string line;
    } failures[] = {
        {"cluster type", [&] { return app.getDistributedBackupClusterType(42, 999, cluster, nullptr); },
         "Error : Failed to get cluster type for Distributed cluster instance [999] with ErrorCode [" + notFound + "]"},
        {"cluster type name", [&] { return app.getDistributedBackupClusterType(42, 999, clusterName, nullptr); },
         "Error : Failed to get cluster type name for Distributed cluster instance [999] with ErrorCode [" + notFound +
             "]"},
        {"cloud type", [&] { return app.getCloudAppsInstanceType(42, 999, cloud, nullptr); },
         "Error : Failed to get instance type for Cloud Apps instance [999] with ErrorCode [" + notFound + "]"},
        {"cloud type name", [&] { return app.getCloudAppsInstanceType(42, 999, cloudName, nullptr); },
         "Error : Failed to get instance type name for Cloud Apps instance [999] with ErrorCode [" + notFound + "]"},
        {"hadoop", [&] { return app.getHadoopAppType(42, 999, hadoop, nullptr); },
         "Error : Failed to get hadoop app type for Hadoop backupset [999] with ErrorCode [" + notFound + "]"},
        {"hadoop not a number", [&] { return app.getHadoopAppType(42, 801, hadoop, nullptr); },
         "Error : Failed to get hadoop app type for Hadoop backupset [801] with ErrorCode [" +
             std::to_string(KM_PROP_BAD_VALUE) + "]"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        // hadoop is set to 9 before every call, so its value after the loop comes from the last
        // case alone: the non-numeric Hadoop type, which is expected to fall back to 2.
        hadoop = static_cast<App::HadoopAppType>(9);
        log.clear();
        EXPECT_FALSE(f.call());
        const EvLogRecord* line = findLine(log, f.line);
        ASSERT_NE(nullptr, line) << allLines(log);
        // Failures log at the default level, and each carries job 42.
        EXPECT_EQ(EvDebug::kDefaultLevel, line->level);
        EXPECT_EQ(42, line->jobId);
    }
    EXPECT_EQ(2, hadoop);
}

TEST_P(DistributedCloudNodes, TheCoordinatorNodeAndItsNames)
{
    // The coordinator is stored as the decimal text of the pn::kCoordinator id.
    cfg::setInstanceProp(pn::kCluster, kmobj::nodeprop::kCoordinatorNode, std::to_string(pn::kCoordinator));
    unsigned long node = 0;
    std::string host = "old", name = "old";
    EvLogCapture log;
    // name is optional: when its pointer is given it receives the short name, and host always
    // receives the host name.
    EXPECT_TRUE(app.getDistributedBackupNode(43, pn::kCluster, node, host, &name, nullptr));
    EXPECT_EQ(static_cast<unsigned long>(pn::kCoordinator), node);
    EXPECT_EQ("coordinator.corp", host);
    EXPECT_EQ("coordinator", name);
    const EvLogRecord* line = findLine(log, "Master Client Information : ClientID [71], ClientHostName [coordinator.corp]");
    ASSERT_NE(nullptr, line) << allLines(log);
    // The coordinator's id and host name are logged at level 3.
    EXPECT_EQ(3, line->level);
    // Without a name the host name alone.
    host.clear();
    EXPECT_TRUE(app.getDistributedBackupNode(43, pn::kCluster, node, host, nullptr, nullptr));
    EXPECT_EQ("coordinator.corp", host);

    // A coordinator of 0 is a failure although it was read.
    cfg::sql("DELETE FROM APP_InstanceProp WHERE componentNameId = 705");
    cfg::setInstanceProp(pn::kCluster, kmobj::nodeprop::kCoordinatorNode, "0");
    log.clear();
    // A coordinator of 0 is read without error, yet the call still fails and reports code 0.
    EXPECT_FALSE(app.getDistributedBackupNode(43, pn::kCluster, node, host, &name, nullptr));
    EXPECT_NE(nullptr, findLine(log, "Error : Failed to get cluster node for Distributed cluster instance [705] with "
                                     "ErrorCode [0]"))
        << allLines(log);
    log.clear();
    EXPECT_FALSE(app.getDistributedBackupNode(43, 999, node, host, &name, nullptr));
    EXPECT_NE(nullptr, findLine(log, "Error : Failed to get cluster node for Distributed cluster instance [999] with "
                                     "ErrorCode [" + std::to_string(KM_PROP_NOT_FOUND) + "]"))
        << allLines(log);
}

TEST_P(DistributedCloudNodes, TheCallersTransactionOrNone)
{
    // The caller's transaction is used when given: its own changes are seen.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // The coordinator is changed to kNode4 inside the open, uncommitted transaction.
    ASSERT_EQ(0, kmobj::setProp(kmobj::PropOwner::Instance, pn::kCluster, kmobj::nodeprop::kCoordinatorNode,
                                static_cast<long long>(pn::kNode4), &tran));
    unsigned long node = 0;
    std::string host;
    // Passing &tran makes the read see the uncommitted change.
    EXPECT_TRUE(app.getDistributedBackupNode(44, pn::kCluster, node, host, nullptr, &tran));
    EXPECT_EQ(static_cast<unsigned long>(pn::kNode4), node);
    EXPECT_EQ("node4.corp", host);
    // The commit is needed because the reads below run without a transaction and still expect
    // node4.
    ASSERT_EQ(0, tran.commitTran());

    // Without one they read as without a transaction: another thread that
    // holds the writer throughout does not hold them up. A transaction of
    // their own, started, would wait in line for it the whole writer
    // timeout, where the watch sees it however busy the machine.
    cfg::setInstanceProp(pn::kCloudApps, kmobj::msprop::kMemberServers, "61");
    cfg::setBackupSetProp(pn::kHadoopSet, kmobj::nodeprop::kHadoopAppType, "4");
    // A 30 s writer timeout makes any read that queued behind the busy writer wait long enough to
    // be seen.
    kmdb::setWriterTimeoutMs(30000);
    BusyWriter busy("", "");
    // The busy writer must have started, or the rest of the test would prove nothing.
    ASSERT_EQ(0, busy.startCode());
    App::HadoopAppType hadoop{};
    std::string name;
    Ids nodes;
    LineWatch watch;
    EXPECT_TRUE(app.getDistributedBackupNode(44, pn::kCluster, node, host, &name, nullptr));
    EXPECT_EQ("node4", name);
    EXPECT_TRUE(app.getHadoopAppType(44, pn::kHadoopSet, hadoop, nullptr));
    EXPECT_EQ(4, hadoop);
    EXPECT_TRUE(app.getPhysicalNodeForCloudApps(44, pn::kCloudApps, nodes, false, nullptr));
    EXPECT_EQ((Ids{61}), nodes);
    EXPECT_FALSE(watch.stop()) << "a read waited for the writer";
}

TEST_P(DistributedCloudNodes, CloudAppsMembersReplaceTheCallersList)
{
    cfg::setInstanceProp(pn::kCloudApps, kmobj::msprop::kMemberServers, "63, 61");
    Ids nodes{1, 2, 3};
    EvLogCapture log;
    // The caller's list is replaced, not appended to: {1, 2, 3} becomes {63, 61}, in the stored
    // order rather than sorted.
    EXPECT_TRUE(app.getPhysicalNodeForCloudApps(45, pn::kCloudApps, nodes, true, nullptr));
    EXPECT_EQ((Ids{63, 61}), nodes);
    // The ids are joined with commas and no space, and the line is logged at level 5.
    const EvLogRecord* line = findLine(log, "Member servers for Cloud App Instance [706] are [63,61]");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(5, line->level);

    // At level 4 and below the ids are not even joined.
    const int level = EvDebug::getLogLevel();
    EvDebug::setLogLevel(4);
    log.clear();
    EXPECT_TRUE(app.getPhysicalNodeForCloudApps(45, pn::kCloudApps, nodes, false, nullptr));
    EvDebug::setLogLevel(level);
    EXPECT_TRUE(log.empty()) << allLines(log);

    // None recorded, a missing instance, a list that is not one: false, the
    // caller's list as it was.
    const struct {
        unsigned long instance;
        const char* members;  // null: none
        int code;
    } failures[] = {
        {pn::kCloudApps, nullptr, 0},
        {999, nullptr, KM_PROP_NOT_FOUND},
        {pn::kCloudApps, "61,x", KM_PROP_BAD_VALUE},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.code);
        cfg::sql("DELETE FROM APP_InstanceProp WHERE componentNameId = 706");
        if (f.members)
            cfg::setInstanceProp(pn::kCloudApps, kmobj::msprop::kMemberServers, f.members);
        // The list is reset in every round so the check can show the call left it exactly as it
        // was.
        nodes = {1, 2};
        log.clear();
        EXPECT_FALSE(app.getPhysicalNodeForCloudApps(45, f.instance, nodes, false, nullptr));
        EXPECT_EQ((Ids{1, 2}), nodes);
        EXPECT_NE(nullptr, findLine(log, "Error : Failed to get physical client for Cloud Apps instance [" +
                                             std::to_string(f.instance) + "] with ErrorCode [" +
                                             std::to_string(f.code) + "]"))
            << allLines(log);
    }
}

TEST_P(DistributedCloudNodes, InstanceMembersThroughTheProcedureWithThePrimaryFirst)
{
    // Job 46 gets kNode5, id 65, as its primary member; job 47 gets none.
    pn::lastUsed(46, pn::kNode5);
    const struct {
        const char* name;
        long long jobId;
        bool primaryFirst;
        Ids before, expected;
    } cases[] = {
        {"primary first, not twice", 46, true, {}, {65, 64}},
        {"without the flag", 46, false, {}, {64, 65}},
        {"appended", 46, false, {9}, {9, 64, 65}},
        {"no primary recorded", 47, true, {}, {64, 65}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ids nodes = c.before;
        EvLogCapture log;
        EXPECT_TRUE(app.getPhysicalNodeForCloud(c.jobId, pn::kVsaInstance, nodes, c.primaryFirst));
        EXPECT_EQ(c.expected, nodes);
        // Every case takes the instance-level path and logs it at level 2.
        const EvLogRecord* level = findLine(log, "No member servers configured in subclient. Using from instance level.");
        ASSERT_NE(nullptr, level) << allLines(log);
        EXPECT_EQ(2, level->level);
        EXPECT_EQ(c.jobId == 47, findLine(log, "The primary member server of the job is not available.") != nullptr);
        // Both the request and the answer of the procedure are logged at level 5 under the
        // AppManager tag.
        for (const char* start : {"Input to GetVSMemberServersProc:[", "Output of GetVSMemberServersProc:["}) {
            bool found = false;
            for (const EvLogRecord& r : log.records())
                found = found || (r.level == 5 && r.tag == "AppManager" && r.text.rfind(start, 0) == 0);
            EXPECT_TRUE(found) << start << "\n" << allLines(log);
        }
    }
    // The request names the instance as entity type 5.
    EvLogCapture log;
    Ids nodes;
    app.getPhysicalNodeForCloud(46, pn::kVsaInstance, nodes, false);
    // The request is parsed back out of its log line, so the test checks what was actually sent.
    const App::GetVSMemberServersRequest sent = [&] {
        App::GetVSMemberServersRequest r;
        for (const EvLogRecord& line : log.records()) {
            if (line.text.rfind("Input to GetVSMemberServersProc:[", 0) == 0) {
                // The prefix "Input to GetVSMemberServersProc:[" is 33 characters long, so the
                // text starts at 33; a length of size - 34 also drops the closing "]".
                const std::string text = line.text.substr(33, line.text.size() - 34);
                EXPECT_EQ(WXMSG_OK, r.unserialize(text)) << text;
            }
        }
        return r;
    }();
    // Field 0 of the entity holds the type, 5, and field 11 the instance id; field 2 of the
    // request must hold 1.
    ASSERT_NE(nullptr, sent.findMessage(1));
    EXPECT_EQ(5, sent.findMessage(1)->getint64(0));
    EXPECT_EQ(pn::kVsaInstance, sent.findMessage(1)->getint64(11));
    EXPECT_EQ(1, sent.getint64(2));
}

TEST_P(DistributedCloudNodes, AnInstanceWithoutMembersOrAFailingProcedure)
{
    // No members: the empty-result line, unless the primary was added.
    pn::lastUsed(48, pn::kNode6);
    Ids nodes;
    EvLogCapture log;
    // kCloudApps yields no members through the procedure: false, and nothing is added.
    EXPECT_FALSE(app.getPhysicalNodeForCloud(48, pn::kCloudApps, nodes, false));
    EXPECT_TRUE(nodes.empty());
    EXPECT_NE(nullptr,
              findLine(log, "Error : Failed to get member servers as proc AppGetVSMemberServers returned empty result."))
        << allLines(log);
    // With the primary flag set, the primary alone is enough for success.
    EXPECT_TRUE(app.getPhysicalNodeForCloud(48, pn::kCloudApps, nodes, true));
    EXPECT_EQ((Ids{66}), nodes);

    // The procedure fails, or answers something that is no message.
    const struct {
        bool fails;
        const char* line;
    } cases[] = {
        {true, "Error : Failed to execute procedure AppGetVSMemberServers. ErrorCode [-1]. ErrorString["},
        {false, "Error : Failed to unserialize App::GetVSMemberServersResponse."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // In the second case the body is replaced so that the procedure runs but returns a value
        // that is not a message.
        if (!c.fails)
            replaceProcedure("SELECT outXML = 'not a message'");
        // The same failure is checked through both entry points: the plain cloud call, and the RDS
        // call on the linked instance.
        for (int rds = 0; rds < 2; ++rds) {
            // The procedure fault is injected again before each of the two calls.
            if (c.fails)
                kmdb::injectFault(kmdb::FaultKind::Procedure, "AppGetVSMemberServers", DB_STORAGE);
            nodes.clear();
            log.clear();
            EXPECT_FALSE(rds ? app.getPhysicalNodeForRDSCloudApps(48, pn::kRdsLinked, nodes, true)
                             : app.getPhysicalNodeForCloud(48, pn::kVsaInstance, nodes, true));
            EXPECT_TRUE(nodes.empty());  // ended before the primary
            EXPECT_TRUE(hasLineStarting(log, c.line)) << allLines(log);
        }
    }
}

TEST_P(DistributedCloudNodes, RDSMembersFromTheLinkedInstanceOrTheProxyServers)
{
    pn::lastUsed(49, pn::kNode2);
    // Five entries go in, but only three of them are expected back: the entry without a client id
    // and the one without an entity are skipped.
    cfg::setInstanceProp(pn::kRdsAlone, kmobj::nodeprop::kCloudAppsProxyServers,
                         pn::memberServers({pn::kNode1, pn::kNode2, pn::kNoClientId, pn::kNoEntity, pn::kNode3}));
    const struct {
        const char* name;
        int instance;
        bool primaryFirst;
        Ids expected;
        bool instanceLevel;
    } cases[] = {
        {"linked", pn::kRdsLinked, false, {64, 65}, true},
        {"linked, primary first", pn::kRdsLinked, true, {62, 64, 65}, true},
        {"proxy servers", pn::kRdsAlone, false, {61, 62, 63}, false},
        {"proxy servers, primary first", pn::kRdsAlone, true, {62, 61, 63}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ids nodes;
        EvLogCapture log;
        EXPECT_TRUE(app.getPhysicalNodeForRDSCloudApps(49, c.instance, nodes, c.primaryFirst));
        EXPECT_EQ(c.expected, nodes);
        EXPECT_EQ(c.instanceLevel,
                  findLine(log, "No member servers configured in subclient. Using from instance level.") != nullptr);
    }

    // A link that is not a number: logged, then the proxy servers.
    cfg::setInstanceProp(pn::kRdsAlone, kmobj::nodeprop::kRDSVSAInstanceId, "x");
    Ids nodes;
    EvLogCapture log;
    EXPECT_TRUE(app.getPhysicalNodeForRDSCloudApps(49, pn::kRdsAlone, nodes, false));
    EXPECT_EQ((Ids{61, 62, 63}), nodes);
    const EvLogRecord* line = findLine(log, "RDSInstance::getVSAInstanceId module failed for RDS instance ID [708]");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(5, line->level);

    // An empty proxy list: the empty-result line names the procedure; the
    // primary alone makes a list.
    cfg::sql("DELETE FROM APP_InstanceProp WHERE componentNameId = 708");
    cfg::setInstanceProp(pn::kRdsAlone, kmobj::nodeprop::kCloudAppsProxyServers, pn::memberServers({}));
    nodes.clear();
    log.clear();
    EXPECT_FALSE(app.getPhysicalNodeForRDSCloudApps(49, pn::kRdsAlone, nodes, false));
    EXPECT_NE(nullptr,
              findLine(log, "Error : Failed to get member servers as proc AppGetVSMemberServers returned empty result."))
        << allLines(log);
    // With the primary flag set, the primary alone makes a list.
    EXPECT_TRUE(app.getPhysicalNodeForRDSCloudApps(49, pn::kRdsAlone, nodes, true));
    EXPECT_EQ((Ids{62}), nodes);

    // No proxy servers recorded, or a text that is none: the parse fails.
    for (const char* text : {static_cast<const char*>(nullptr), "<MemberServers"}) {
        cfg::sql("DELETE FROM APP_InstanceProp WHERE componentNameId = 708");
        if (text)
            cfg::setInstanceProp(pn::kRdsAlone, kmobj::nodeprop::kCloudAppsProxyServers, text);
        nodes.clear();
        log.clear();
        EXPECT_FALSE(app.getPhysicalNodeForRDSCloudApps(49, pn::kRdsAlone, nodes, true));
        EXPECT_TRUE(nodes.empty());
        EXPECT_NE(nullptr, findLine(log, "Error : Failed to unserialize App::MemberServers.")) << allLines(log);
        const EvLogRecord* read =
            findLine(log, "CloudAppsInstance::getProxyServers module failed for instance ID [708]");
        EXPECT_EQ(text == nullptr, read != nullptr) << allLines(log);
    }
}

TEST_P(DistributedCloudNodes, TheNodesOfAContentIndexingPolicy)
{
    // Each case starts from {4}. A content-indexing policy appends its nodes in stored order, an
    // empty one appends nothing and still succeeds, and any other or unknown policy fails without
    // changing the list.
    const struct {
        unsigned long policy;
        bool result;
        Ids expected;
    } cases[] = {
        {pn::kCIPolicy, true, {4, 62, 61}},
        {pn::kEmptyCIPolicy, true, {4}},
        {pn::kOtherPolicy, false, {4}},  // not a content-indexing policy
        {999, false, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.policy);
        Ids nodes{4};
        EvLogCapture log;
        EXPECT_EQ(c.result, app.getPhysicalNodeInfoForMultiNodeCI(50, c.policy, nodes));
        EXPECT_EQ(c.expected, nodes);
        if (c.result) {
            EXPECT_TRUE(hasLineStarting(log, "XML string for nodes associated to CI policy [")) << allLines(log);
            // On success every line the call logs is at level 4.
            for (const EvLogRecord& r : log.records())
                EXPECT_EQ(4, r.level) << r.text;
        } else {
            EXPECT_NE(nullptr, findLine(log, "Error : Failed to get associated nodes for CI policy")) << allLines(log);
        }
    }
    // The policy's nodes cannot be read: a failure, not an empty list.
    kmdb::injectFault(kmdb::FaultKind::Read, "APP_ConfigurationPolicyNode", DB_STORAGE);
    Ids nodes;
    EXPECT_FALSE(app.getPhysicalNodeInfoForMultiNodeCI(50, pn::kCIPolicy, nodes));
    EXPECT_TRUE(nodes.empty());
}

}  // namespace
