// The per-node streams that the configuration gives: the clients of a
// Documentum subclient, the member servers of an Exchange DAG and the
// streams of an Oracle RAC node.
#include "AgentStreamsFixture.h"

#include "Db/Tbl/JMOracleRACStreamInfo.h"
#include "objmodel/OracleRACDBProperty.h"
#include "objmodel/StreamSettingNames.h"

#include <map>
#include <string>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace multi_node_streams_setup {

namespace ss = kmobj::streamsetting;

constexpr int kJob = 1;
// Documentum subclient 3001 of instance 500 with agent type 127. Every Documentum row below
// carries instance 500 as its RAC instance id.
constexpr int kDctmSc = 3001, kDctmInstance = 500, kDctmAgent = 127;
// DAG client 40 owns Exchange subclient 3002 with agent type 53. Member clients 41 to 43 are added
// by addDagClient.
constexpr int kDagClient = 40, kDagSc = 3002, kExchangeAgent = 53;

class MultiNodeSetup : public AgentStreamsTest {
protected:
    void SetUp() override
    {
        AgentStreamsTest::SetUp();
        // Job 1 gets a live row, which the stream rows need: inserts for job 77, which has none,
        // fail in the DAG test.
        ASSERT_EQ(0, addJob(kJob, 4));
        addInstance(kDctmInstance, "dctm");
        addSubclient(kDctmSc, kServer, kDctmAgent, kDctmInstance, kDefaultSet, "dctm");
    }
    // Each call adds one more "client,streams" entry to the subclient's client-streams property,
    // so repeated calls list several clients.
    static void clientStreams(int subclientId, const std::string& entry)
    {
        setSubclientProp(subclientId, ss::kDctmClientStreams, entry);
    }
    static KMDocumentumBkpPhases phase(int p) { return static_cast<KMDocumentumBkpPhases>(p); }
    // The job's rows as "host:data needed:logs needed" in row order.
    static std::string nodes(int job = kJob)
    {
        // Rows are read with a cursor filtered by job. getNextRow returns 0 while rows remain, and
        // state starts at 0 for a fresh read.
        JMOracleRACStreamInfo t(nullptr);
        t.setWhere("jobId = %d", job);
        std::string out;
        int state = 0;
        while (getNextRow(&t, &state, -1, 0) == 0) {
            const JMOracleRACStreamInfo_t& r = *t.getDataPtr();
            EXPECT_EQ(kLocalZorbit, r.zorbitId);
            // The existing comment's format is extended with "@" and the RAC instance id. An empty
            // string means the job has no rows.
            out += (out.empty() ? "" : " ") + std::to_string(r.racHostId) + ":" + std::to_string(r.dataStreamsNeeded) +
                   ":" + std::to_string(r.logsStreamsNeeded) + "@" + std::to_string(r.racInstanceId);
        }
        t.closeCursor();
        return out;
    }
    // A client property that names a DAG member: bit 1 selected, bit 2 agent installed.
    static void dagMember(int clientId, const std::string& hostName, int bits)
    {
        // attrType 125 marks a DAG member entry. The host name in attrName is later matched
        // against client hosts, and bits 3 means selected with the agent installed.
        sql("INSERT INTO APP_ClientProp (componentNameId, attrName, attrType, attrVal) VALUES (" +
            std::to_string(clientId) + ", " + q(hostName) + ", 125, " + q(std::to_string(bits)) + ")");
    }
    void addDagClient()
    {
        ClientRow dag;
        dag.id = kDagClient;
        dag.name = "dag";
        dag.host = "dag.corp";
        addClient(dag);
        addSubclient(kDagSc, kDagClient, kExchangeAgent, 0, kDefaultSet, "dagdb");
        // Member clients 41 to 43 use hosts m41.corp to m43.corp, the names the DAG member
        // properties refer to.
        for (int id : {41, 42, 43}) {
            ClientRow member;
            member.id = id;
            member.name = "member" + std::to_string(id);
            member.host = "m" + std::to_string(id) + ".corp";
            addClient(member);
        }
    }
};
DB_MODES(MultiNodeSetup);

// ---- Documentum ----

TEST_P(MultiNodeSetup, DocumentumRowsOnePerClient)
{
    clientStreams(kDctmSc, "30,2");
    clientStreams(kDctmSc, "31,0");
    // The blank after the comma is accepted. Each client gets one row with its count as data
    // streams, 0 log streams and instance 500, and a 0 count is stored as 0.
    clientStreams(kDctmSc, "32, 3");
    EXPECT_TRUE(mgr.initDocumentumStreamsTbl(phase(10), kDctmSc, kDctmInstance, kJob, nullptr));
    EXPECT_EQ("30:2:0@500 31:0:0@500 32:3:0@500", nodes());

    // No clients: nothing to add.
    addSubclient(3003, kServer, kDctmAgent, kDctmInstance, kDefaultSet, "dctm2");
    // Subclient 3003 lists no clients: the call succeeds and writes no rows for job 2.
    EXPECT_TRUE(mgr.initDocumentumStreamsTbl(phase(10), 3003, kDctmInstance, 2, nullptr));
    EXPECT_EQ("", nodes(2));

    // A subclient that cannot be loaded answers false without a line.
    EvLogCapture capture;
    // Subclient 9999 does not exist, so the call returns false before reading anything and logs
    // nothing.
    EXPECT_FALSE(mgr.initDocumentumStreamsTbl(phase(10), 9999, kDctmInstance, kJob, nullptr));
    EXPECT_TRUE(capture.empty()) << allLines(capture);
}

TEST_P(MultiNodeSetup, DocumentumFailuresStopTheRows)
{
    clientStreams(kDctmSc, "30,2");
    clientStreams(kDctmSc, "31,4");
    clientStreams(kDctmSc, "32,3");
    {
        // The second client's row cannot be written: the first stays.
        exec("CREATE TRIGGER refuse_host_31 BEFORE INSERT ON JMOracleRACStreamInfo WHEN NEW.racHostId = 31 "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        EvLogCapture capture;
        EXPECT_FALSE(mgr.initDocumentumStreamsTbl(phase(10), kDctmSc, kDctmInstance, kJob, nullptr));
        EXPECT_EQ("30:2:0@500", nodes());
        const EvLogRecord* line = findLine(capture, "Error. Failed to initialize stream info for Documentum");
        ASSERT_NE(nullptr, line) << allLines(capture);
        EXPECT_EQ("initDocumentumStreamsTbl", line->tag);
    }
    {
        // Entry "33" has no count. All entries are read before any insert, so job 2 gets no rows
        // at all, not even for the valid clients.
        clientStreams(kDctmSc, "33");
        EvLogCapture capture;
        EXPECT_FALSE(mgr.initDocumentumStreamsTbl(phase(10), kDctmSc, kDctmInstance, 2, nullptr));
        EXPECT_EQ("", nodes(2));
        ASSERT_EQ(1u, capture.size()) << allLines(capture);
        EXPECT_EQ("Error. Failed to get client streams info from AppManager for Documentum", capture.texts()[0]);
    }
}

// One getDocumentumStreams case: the phase, its subclient settings and client entries, then the
// expected result, stream count, threshold flag and single log line.
struct PhaseCase {
    const char* what;
    int phase;
    std::map<std::string, std::string> settings;
    std::vector<std::string> clients;
    bool result;
    int streams;
    bool thresholdSet;
    const char* error;  // the one line logged, or null
};

TEST_P(MultiNodeSetup, DocumentumStreamsByPhase)
{
    const std::map<std::string, std::string> none;
    // For phase 10, a set threshold wins, and a threshold of 0 becomes 1. Otherwise the client
    // counts are summed with 0 counted as 1, so 0, 2 and 3 give 6. Phase 5 reads the data streams
    // and phase 6 the log streams, each 0 becoming 1. Any other phase gives 1 without reading.
    // Every failure leaves 0 streams.
    const PhaseCase cases[] = {
        {"10: the threshold when set", 10, {{ss::kDctmDataThresholdSet, "1"}, {ss::kDctmDataThreshold, "5"}}, {"30,2"},
         true, 5, true, nullptr},
        {"10: a threshold of 0 is 1", 10, {{ss::kDctmDataThresholdSet, "1"}, {ss::kDctmDataThreshold, "0"}}, {}, true,
         1, true, nullptr},
        {"10: clients added up, 0 counting 1", 10, none, {"30,0", "31,2", "32,3"}, true, 6, false, nullptr},
        {"10: threshold off", 10, {{ss::kDctmDataThresholdSet, "0"}, {ss::kDctmDataThreshold, "5"}}, {"30,4"}, true,
         4, false, nullptr},
        {"10: no clients", 10, none, {}, true, 1, false, nullptr},
        {"10: the switch unreadable", 10, {{ss::kDctmDataThresholdSet, "x"}}, {}, false, 0, false,
         "Error. Failed to check if minimum threshold stream value is set for Documentum"},
        {"10: no threshold count", 10, {{ss::kDctmDataThresholdSet, "1"}}, {}, false, 0, true,
         "Error. Failed to get minimum threshold stream value for Documentum"},
        {"10: a client entry unreadable", 10, none, {"30,2", "x"}, false, 0, false,
         "Error. Failed to get client streams info from AppManager for Documentum"},
        {"5: data streams", 5, {{ss::kDctmDataStreams, "4"}, {ss::kDctmLogStreams, "2"}}, {}, true, 4, false,
         nullptr},
        {"5: data streams 0", 5, {{ss::kDctmDataStreams, "0"}}, {}, true, 1, false, nullptr},
        {"5: no data streams", 5, {{ss::kDctmLogStreams, "2"}}, {}, false, 0, false,
         "Error. Failed to get data streams value for Documentum"},
        {"6: log streams", 6, {{ss::kDctmDataStreams, "4"}, {ss::kDctmLogStreams, "2"}}, {}, true, 2, false, nullptr},
        {"6: no log streams", 6, none, {}, false, 0, false, "Error. Failed to get log streams value for Documentum"},
        {"another phase reads nothing", 7, {{ss::kDctmDataStreams, "4"}}, {"30,2"}, true, 1, false, nullptr},
    };
    int subclient = 3100;
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.what);
        ++subclient;
        // Each case gets a fresh subclient, numbered from 3101, so no case's properties leak into
        // the next.
        addSubclient(subclient, kServer, kDctmAgent, kDctmInstance, kDefaultSet, "p" + std::to_string(subclient));
        for (const auto& [name, value] : c.settings)
            setSubclientProp(subclient, name, value);
        for (const std::string& entry : c.clients)
            clientStreams(subclient, entry);
        // streams starts at -1 and thresholdSet starts opposite to the expected flag, so each
        // check shows the call really wrote both outputs.
        int streams = -1;
        bool thresholdSet = !c.thresholdSet;
        EvLogCapture capture;
        EXPECT_EQ(c.result, mgr.getDocumentumStreams(phase(c.phase), subclient, streams, thresholdSet, nullptr));
        EXPECT_EQ(c.streams, streams);
        EXPECT_EQ(c.thresholdSet, thresholdSet);
        if (c.error) {
            ASSERT_EQ(1u, capture.size()) << allLines(capture);
            EXPECT_EQ(c.error, capture.records()[0].text);
            EXPECT_EQ("getDocumentumStreams", capture.records()[0].tag);
        } else {
            EXPECT_TRUE(capture.empty()) << allLines(capture);
        }
    }

    // A subclient that cannot be loaded: false, nothing logged.
    int streams = -1;
    bool thresholdSet = true;
    EvLogCapture capture;
    EXPECT_FALSE(mgr.getDocumentumStreams(phase(10), 9999, streams, thresholdSet, nullptr));
    // Even on failure, the outputs are reset to 0 streams and no threshold.
    EXPECT_EQ(0, streams);
    EXPECT_FALSE(thresholdSet);
    EXPECT_TRUE(capture.empty());
}

// ---- Exchange DAG ----

TEST_P(MultiNodeSetup, DagRowsForTheSelectedMembersWithTheAgent)
{
    addDagClient();
    dagMember(kDagClient, "m41.corp", 3);
    dagMember(kDagClient, "m42.corp", 1);  // selected, agent not installed
    dagMember(kDagClient, "m43.corp", 3);
    dagMember(kDagClient, "m44.corp", 2);  // agent installed, not selected
    setClientProp(kDagClient, "Job Priority", "3");
    // Only the members with both bits set get a row: m42 lacks the agent and m44 is not selected.
    // Each row has 1 data stream, 0 log streams and the 900 passed in as its instance id.
    EXPECT_TRUE(mgr.initStreamsForExchangeDAG(kDagSc, 900, kJob, nullptr));
    EXPECT_EQ("41:1:0@900 43:1:0@900", nodes());
}

TEST_P(MultiNodeSetup, DagWithoutQualifyingMembersAddsNothing)
{
    addDagClient();
    dagMember(kDagClient, "m42.corp", 1);
    EvLogCapture capture;
    // No member has both bits, so the call succeeds quietly with no rows. An unknown subclient
    // fails, also without logging.
    EXPECT_TRUE(mgr.initStreamsForExchangeDAG(kDagSc, 900, kJob, nullptr));
    EXPECT_EQ("", nodes());
    EXPECT_TRUE(capture.empty()) << allLines(capture);
    EXPECT_FALSE(mgr.initStreamsForExchangeDAG(9999, 900, kJob, nullptr)) << "no such subclient";
    EXPECT_TRUE(capture.empty()) << allLines(capture);
}

TEST_P(MultiNodeSetup, ADagMemberThatIsNoClientFailsTheCall)
{
    addDagClient();
    dagMember(kDagClient, "m41.corp", 3);
    dagMember(kDagClient, "ghost.corp", 3);
    dagMember(kDagClient, "m43.corp", 3);
    EvLogCapture capture;
    // ghost.corp matches no client's host, so the call fails at that member and m43 is never
    // written.
    EXPECT_FALSE(mgr.initStreamsForExchangeDAG(kDagSc, 900, kJob, nullptr));
    // The member before it keeps its row; no row carries its predecessor's id.
    EXPECT_EQ("41:1:0@900", nodes());
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("Error. Failed to initialize stream info for Exchange 14 DAG", capture.records()[0].text);
    EXPECT_EQ("initStreamsForExchangeDAG", capture.records()[0].tag);
}

TEST_P(MultiNodeSetup, DagFailuresOfLookupAndInsert)
{
    addDagClient();
    dagMember(kDagClient, "m41.corp", 3);
    {
        // The job has no live row: the insert fails.
        EvLogCapture capture;
        // Job 77 has no live row, so the member's insert fails and the call logs the DAG error
        // line.
        EXPECT_FALSE(mgr.initStreamsForExchangeDAG(kDagSc, 900, 77, nullptr));
        EXPECT_NE(nullptr, findLine(capture, "Error. Failed to initialize stream info for Exchange 14 DAG"))
            << allLines(capture);
    }
    // With the client property table gone, the member lookup fails before any insert and logs its
    // own single line.
    exec("DROP TABLE APP_ClientProp");
    EvLogCapture capture;
    EXPECT_FALSE(mgr.initStreamsForExchangeDAG(kDagSc, 900, kJob, nullptr));
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("Client Properties lookup failed.", capture.records()[0].text);
    EXPECT_EQ("", nodes());
}

// ---- Oracle RAC ----

class RacStreams : public MultiNodeSetup {
protected:
    // RacStreams maps node keys to clients for instance ORA_1: key 1 is client 20 and key 2 is
    // client 21. The count properties index nodes by these keys.
    void SetUp() override
    {
        MultiNodeSetup::SetUp();
        // Instance ORA_1: node key 1 is client 20, node key 2 client 21.
        setInstanceProp(kOra1, ss::kOracleRacNode, "1,20");
        setInstanceProp(kOra1, ss::kOracleRacNode, "2,21");
    }
    // Adds a count property with attrType 117. created and modified bound the time when it
    // applies, and a modified of 0 means it still applies.
    static void streamsProperty(const char* name, const std::string& value, long long created = 0,
                                long long modified = 0)
    {
        sql("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrType, attrVal, created, modified) VALUES (" +
            std::to_string(kOra1Sc) + ", " + q(name) + ", 117, " + q(value) + ", " + std::to_string(created) + ", " +
            std::to_string(modified) + ")");
    }
    // nodeId is the node's client id. data picks the data property over the log property, and
    // refTime 0 asks for the counts in force now.
    int streams(int nodeId, bool data, long long refTime = 0)
    {
        return mgr.getOracleRACBackupStreams(kOra1, kOra1Sc, nodeId, data, refTime);
    }
};
DB_MODES(RacStreams);

TEST_P(RacStreams, TheCountOfTheNodesEntry)
{
    // The first group lists node keys and the second gives their counts in the same order. In
    // "1,2;4,6;0,0", key 1 (client 20) gets 4 and key 2 (client 21) gets 6.
    streamsProperty(KM_ORACLE_RAC_DATA_PROPERTIES, "1,2;4,6;0,0");
    // Here the keys are listed as 2,1: client 21 gets 3, and client 20 gets 0, which is reported
    // as 1.
    streamsProperty(KM_ORACLE_RAC_LOG_PROPERTIES, "2,1;3,0;0,0");
    // A property of another type with the same name does not count.
    setSubclientProp(kOra1Sc, KM_ORACLE_RAC_DATA_PROPERTIES, "1,2;9,9;0,0");
    EvLogCapture capture;
    EXPECT_EQ(4, streams(20, true));
    EXPECT_EQ(6, streams(21, true));
    EXPECT_EQ(1, streams(20, false)) << "a 0 count";
    EXPECT_EQ(3, streams(21, false));
    EXPECT_EQ(1, streams(25, true)) << "a node without an entry";
    EXPECT_EQ(1, mgr.getOracleRACBackupStreams(999, kOra1Sc, 20, true, 0)) << "an instance without nodes";
    EXPECT_EQ(1, mgr.getOracleRACBackupStreams(kOra1, 9999, 20, true, 0)) << "a subclient without properties";
    EXPECT_TRUE(capture.empty()) << allLines(capture);
}

TEST_P(RacStreams, TheFirstPropertyWithACountWins)
{
    // Client 20's count is 0 in the first data property, so the lookup moves on to the next one
    // with a count for key 1, giving 5. The 7 after it is never read.
    streamsProperty(KM_ORACLE_RAC_DATA_PROPERTIES, "1,2;0,6;0,0");
    streamsProperty(KM_ORACLE_RAC_LOG_PROPERTIES, "1;3;0");
    streamsProperty(KM_ORACLE_RAC_DATA_PROPERTIES, "1;5;0");
    streamsProperty(KM_ORACLE_RAC_DATA_PROPERTIES, "1;7;0");
    // Node 20 has 0 in the first, 5 in the next data property.
    EXPECT_EQ(5, streams(20, true));
    EXPECT_EQ(6, streams(21, true));
    EXPECT_EQ(3, streams(20, false));
}

TEST_P(RacStreams, UnreadableCountsFallBackToOne)
{
    // A missing group, a non-numeric count, an empty value, an extra group and a negative key all
    // make the property unreadable, and the count falls back to 1.
    for (const char* value : {"1,2;4", "1,2;4,x;0", "", "1;2;3;4", "-1;4;0"}) {
        SCOPED_TRACE(value);
        sql("DELETE FROM APP_SubClientProp");
        streamsProperty(KM_ORACLE_RAC_DATA_PROPERTIES, value);
        EXPECT_EQ(1, streams(20, true));
    }
    sql("DELETE FROM APP_SubClientProp");
    streamsProperty(KM_ORACLE_RAC_DATA_PROPERTIES, " 1 , 2 ; 4 , 6 ; 0 , 0 ");
    EXPECT_EQ(6, streams(21, true)) << "blanks around the numbers";
}

TEST_P(RacStreams, AReferenceTimeReadsTheCountsOfThatTime)
{
    // The first property applied from 1000 to 2000 and the second from 2000 with no end. refTime
    // 1500 picks the first; 0 and 2500 pick the second; 500 falls before both and gives 1.
    streamsProperty(KM_ORACLE_RAC_DATA_PROPERTIES, "1,2;2,2;0,0", 1000, 2000);
    streamsProperty(KM_ORACLE_RAC_DATA_PROPERTIES, "1,2;8,8;0,0", 2000, 0);
    EXPECT_EQ(8, streams(20, true));
    EXPECT_EQ(2, streams(20, true, 1500));
    EXPECT_EQ(8, streams(20, true, 2500));
    EXPECT_EQ(1, streams(20, true, 500)) << "before any count";
}

}  // namespace multi_node_streams_setup
}  // namespace
