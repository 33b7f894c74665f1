// The index servers of a backup set, the index databases of a GUID, the
// indexing version of an agent and the index-server table.
#include "IndexingFixture.h"

#include "platform/net/KmNetwork.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace storagefx;
using namespace indexingfx;
using Servers = std::vector<std::string>;

// Every test in this suite runs twice, once for each of the mode values 1 and 0 given below; gtest
// builds a fresh fixture, and so a fresh db, for each run.
class IndexServers : public IndexingTest {
protected:
    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, IndexServers, ::testing::Values(1, 0), modeName);

TEST_P(IndexServers, ServersOfABackupSetByEngineType)
{
    struct Case {
        unsigned int set;
        int engine;
        Servers servers;
    };
    // The lists show that nothing is de-duplicated: set 1 with engine 0 lists idx-a twice, engine
    // 2 gives idx-b before idx-a, and set 2 has no servers.
    const Case cases[] = {
        {1, 0, {"idx-a.corp*8400*8401", "idx-b.corp*8500*8501", "idx-a.corp*8400*8401"}},
        {1, 1, {"idx-a.corp*8400*8401"}},
        {1, 2, {"idx-b.corp*8500*8501", "idx-a.corp*8400*8401"}},
        {2, 0, {}},
    };
    for (const Case& c : cases) {
        // The output starts with "kept" so the comparison proves the call appends to what the
        // caller holds rather than replacing it.
        Servers servers = {"kept"};
        // A set with no servers, such as set 2, still answers 0.
        EXPECT_EQ(0, db.getIdxSrvrsForBkpSet(c.set, static_cast<KMManageDBForJM::IDX_SERVER_TYPE>(c.engine), servers));
        Servers expected = {"kept"};
        expected.insert(expected.end(), c.servers.begin(), c.servers.end());
        EXPECT_EQ(expected, servers) << c.set << "/" << c.engine;
    }
    // The connect text reads back as the host and its ports.
    CKmNetwork net;
    std::string host;
    CSessionPort port(0, 0);
    // The connect text is host*port*altport: "idx-b.corp*8500*8501" splits into host idx-b.corp,
    // port 8500 and alternate port 8501.
    EXPECT_EQ(0, net.DemangleHostNameToComps("idx-b.corp*8500*8501", host, port));
    EXPECT_EQ("idx-b.corp", host);
    EXPECT_EQ(8500, port.getPort());
    EXPECT_EQ(8501, port.getAltPort());
}

TEST_P(IndexServers, ServerWithoutClientNameStillGivesItsConnectText)
{
    // A row with an empty serverName makes the client-name conversion fail, but set 2's connect
    // text is still returned and the failure is only logged.
    exec(std::string("INSERT INTO IdxDbInfo (dbKey, serverName, engineType) VALUES ('BS-GUID-0002', '', 1)"));
    EvLogCapture capture;
    Servers servers;
    EXPECT_EQ(0, db.getIdxSrvrsForBkpSet(2, static_cast<KMManageDBForJM::IDX_SERVER_TYPE>(0), servers));
    EXPECT_EQ(Servers{"blank.corp*8600*8601"}, servers);
    EXPECT_TRUE(logged(capture, "KMManageDBForJM::getIdxSrvrsForBkpSet() FXString::ToString failed.")) << allLines(capture);

    // With the table gone, the lookup itself fails: the answer is nonzero and the backup set
    // number is logged.
    exec("DROP TABLE IdxDbInfo");
    capture.clear();
    EXPECT_NE(0, db.getIdxSrvrsForBkpSet(1, static_cast<KMManageDBForJM::IDX_SERVER_TYPE>(0), servers));
    EXPECT_TRUE(logged(capture, "Failed to get Unique Index Servers for backupset [1]")) << allLines(capture);
}

// Only a whole answer is kept; an unreadable one is an error, outputs untouched.
TEST_P(IndexServers, AnIndexCacheAnswerIsKeptOnlyWhenReadWhole)
{
    // The cache is a process-wide instance, so what one call stores is seen by the later calls in
    // this test.
    I2::Utils::IdxDbInfoCache* cache = I2::Utils::IdxDbInfoCache::Instance();
    std::vector<I2::Utils::IdxSrvrInfo> records(1);
    kmdb::injectFault(kmdb::FaultKind::Read, "IdxDbInfo", DB_STORAGE, 1, 2);
    const CFeError failed = cache->FetchOrSetIdxSrvrForDb(kSetGuid, kSetGuid, 0, "", records);
    EXPECT_EQ(-DB_STORAGE, failed.GetCode());
    EXPECT_NE(std::string::npos, failed.AsString().find("injected fault on read of IdxDbInfo")) << failed.AsString();
    // The one default record the caller passed in is still there, so a failed read leaves the
    // output as it was.
    EXPECT_EQ(1u, records.size());

    EXPECT_FALSE(cache->FetchOrSetIdxSrvrForDb(kSetGuid, kSetGuid, 0, "", records).IsError());
    // The vector went from one record to two, so a successful answer replaces the caller's
    // contents rather than adding to them.
    ASSERT_EQ(2u, records.size()) << "read whole this time";
    exec("DELETE FROM IdxDbInfo");
    records.clear();
    // The rows are gone but the same two records come back, because the cache answers from what it
    // kept after the whole read.
    EXPECT_FALSE(cache->FetchOrSetIdxSrvrForDb(kSetGuid, kSetGuid, 0, "", records).IsError());
    EXPECT_EQ(2u, records.size()) << "kept";

    exec("INSERT INTO APP_BackupSetProp (componentNameId, attrName, attrType, attrVal, modified) VALUES "
         "(1, 'Index Database Per Subclient', 1, '1', 0)");
    I2::Utils::TarvexServeCallHelper* helper = I2::Utils::TarvexServeCallHelper::Instance(false);
    bool perSubclient = false;
    kmdb::injectFault(kmdb::FaultKind::Read, "APP_BackupSetProp", DB_STORAGE);
    // The per-subclient flag follows the same rule: a read fault returns -DB_STORAGE and leaves
    // perSubclient false; the next call reads the '1' row and sets it true.
    EXPECT_EQ(-DB_STORAGE, helper->IsIdxDbPerSubclient(kSetGuid, perSubclient, true).GetCode());
    EXPECT_FALSE(perSubclient);
    EXPECT_FALSE(helper->IsIdxDbPerSubclient(kSetGuid, perSubclient, true).IsError());
    EXPECT_TRUE(perSubclient);
}

TEST_P(IndexServers, IndexDatabasesOfAGuidInReplyOrder)
{
    Servers servers = {"x"}, databases = {"y"};
    // This call answers 2 on success and 1 on failure. Both outputs are appended to in reply
    // order, and the repeated idx-a row appears twice.
    EXPECT_EQ(2, db.getIdxServerInfo(7, kSetGuid, servers, databases));
    EXPECT_EQ((Servers{"x", "idx-a.corp*8400*8401", "idx-b.corp*8500*8501", "idx-a.corp*8400*8401"}), servers);
    EXPECT_EQ((Servers{"y", "/db/a", "/db/b", "/db/a"}), databases);

    // A GUID with a quote reaches the body intact in both bindings.
    exec("INSERT INTO IdxDbInfo (dbKey, serverName, engineType, dbPath) VALUES ('it''s', 'idx-b', 1, '/q')");
    servers.clear();
    databases.clear();
    // The quote was doubled in the SQL text, but the lookup takes the plain GUID and finds the
    // '/q' row.
    EXPECT_EQ(2, db.getIdxServerInfo(7, "it's", servers, databases));
    EXPECT_EQ(Servers{"/q"}, databases);

    EvLogCapture capture;
    servers.clear();
    databases.clear();
    // An unknown GUID answers 1, adds nothing to either output, and logs the GUID together with
    // the request.
    EXPECT_EQ(1, db.getIdxServerInfo(7, "no-such-guid", servers, databases));
    EXPECT_TRUE(servers.empty());
    EXPECT_TRUE(databases.empty());
    EXPECT_TRUE(anyLineHas(capture, "Failed to get Indexing Server Info for BackupsetGUID [no-such-guid], Req[")) << allLines(capture);

    exec("DROP TABLE IdxDbInfo");
    capture.clear();
    // With the table dropped the call still answers 1, and the procedure's return code -1 appears
    // in the log.
    EXPECT_EQ(1, db.getIdxServerInfo(7, kSetGuid, servers, databases));
    EXPECT_TRUE(anyLineHas(capture, "RetCode[-1]")) << allLines(capture);
}

TEST_P(IndexServers, UnreadableReplyIsLoggedAsAnUnserializeError)
{
    // The procedure body is replaced by one that returns text which is not a message, so the reply
    // cannot be unserialized.
    exec("UPDATE KMDBProcedure SET kind = 'tsql', params = '@request', body = 'SELECT ''<not a message/>''' "
         "WHERE name = 'AppGetIdxDbInfoForBSetReq'");
    EvLogCapture capture;
    Servers servers, databases;
    EXPECT_EQ(1, db.getIdxServerInfo(7, kSetGuid, servers, databases));
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("getIdxServerInfo", capture.records()[0].tag);
    // rfind with position 0 matches only at the start, so this asserts the logged text begins with
    // the unserialize error.
    EXPECT_EQ(0u, capture.records()[0].text.rfind(" Error. Failed to unserialize App::GetIdxServerResp [", 0));
}

TEST_P(IndexServers, NodeAndKindOfAnIndexServer)
{
    EvLogCapture capture;
    unsigned long node = 0;
    std::string host;
    // Index server client 40 maps to node 33 on node.corp. Client 41 fails with error code 100,
    // and node keeps the 33 from the earlier call.
    EXPECT_TRUE(db.getNodeForIndexServer(7, 0, 40, node, host));
    EXPECT_EQ(33u, node);
    EXPECT_EQ("node.corp", host);
    EXPECT_FALSE(db.getNodeForIndexServer(7, 0, 41, node, host));  // not an Exchange index
    EXPECT_EQ(33u, node);
    EXPECT_TRUE(anyLineHas(capture, "Failed to fetch node clientId for the IndexServerClientId [41], ErrorCode [100], ErrorStr ["))
        << allLines(capture);

    JMAppMgr app;
    EXPECT_TRUE(app.isIndexServerClusterCloud(7, 40));
    EXPECT_FALSE(app.isIndexServerClusterCloud(7, 41));
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // The same answer comes back when the caller's transaction is passed in; rolling it back
    // afterwards leaves nothing behind.
    EXPECT_TRUE(app.isIndexServerClusterCloud(7, 40, &tran));
    tran.rollbackTran();
    capture.clear();
    EXPECT_FALSE(app.isIndexServerClusterCloud(7, 99));
    EXPECT_TRUE(anyLineHas(capture, "Unable to get index server information for client [99]. Reason : [100- "))
        << allLines(capture);
}

// A failed procedure call is no answer: false with its code logged, and the
// node and host the caller held stay as they were.
TEST_P(IndexServers, NodeAndKindFailOnADatabaseError)
{
    // Both a deadlock and a storage error are checked. Each injected fault hits only the next
    // procedure call, as the success right after the failed call inside the transaction shows.
    for (const int code : {DB_DEADLOCK, DB_STORAGE}) {
        SCOPED_TRACE(code);
        EvLogCapture capture;
        unsigned long node = 77;
        std::string host = "held";
        kmdb::injectFault(kmdb::FaultKind::Procedure, "DM2GetIndexServers", code);
        EXPECT_FALSE(db.getNodeForIndexServer(7, 0, 40, node, host));
        // A failed call writes neither output, so the caller's 77 and "held" remain.
        EXPECT_EQ(77u, node);
        EXPECT_EQ("held", host);
        ASSERT_EQ(1u, capture.size()) << allLines(capture);
        // The single log line carries the job id 7 passed in, plus the code and its error text
        // from DBtable::getErrorStr.
        EXPECT_EQ(7, capture.records()[0].jobId);
        EXPECT_EQ("Failed to fetch node clientId for the IndexServerClientId [40], ErrorCode [" + std::to_string(code) +
                      "], ErrorStr [" + DBtable::getErrorStr(code) + "]",
                  capture.records()[0].text);

        JMAppMgr app;
        capture.clear();
        kmdb::injectFault(kmdb::FaultKind::Procedure, "DM2GetIndexServers", code);
        EXPECT_FALSE(app.isIndexServerClusterCloud(7, 40));
        ASSERT_EQ(1u, capture.size()) << allLines(capture);
        EXPECT_EQ("Unable to get index server information for client [40]. Reason : [" + std::to_string(code) + "- " +
                      DBtable::getErrorStr(code) + "].",
                  capture.records()[0].text);
        // Inside the caller's transaction, which stays usable.
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        kmdb::injectFault(kmdb::FaultKind::Procedure, "DM2GetIndexServers", code);
        EXPECT_FALSE(app.isIndexServerClusterCloud(7, 40, &tran));
        // The failure does not spoil the caller's transaction: the next call on the same
        // transaction succeeds.
        EXPECT_TRUE(app.isIndexServerClusterCloud(7, 40, &tran));
        tran.rollbackTran();
    }
}

TEST_P(IndexServers, EightThreadsAskingTheIndexCacheGetConsistentRecords)
{
    // K2 and K3 are added so the threads can ask for three different GUIDs at once.
    exec("INSERT INTO IdxDbInfo (dbKey, serverName, engineType, dbPath) VALUES ('K2', 'idx-b', 1, '/k2'), "
         "('K3', 'idx-a', 3, '/k3')");
    // Atomic because all eight threads add to the same count.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // (i + t) % 3 cycles through the three keys and starts each thread at a different
                // one, so the threads ask for different keys at the same time.
                const std::string key = (i + t) % 3 == 0 ? kSetGuid : ((i + t) % 3 == 1 ? "K2" : "K3");
                std::vector<I2::Utils::IdxSrvrInfo> records;
                const CFeError e = I2::Utils::IdxDbInfoCache::Instance()->FetchOrSetIdxSrvrForDb(key, key, 33, "", records);
                bool ok = !e.IsError();
                if (key == kSetGuid)
                    ok = ok && records.size() == 2 && records[0].server == "idx-a" && records[0].engineTypes.size() == 2 &&
                         records[1].server == "idx-b" && records[0].text2 == "/db/a";
                else if (key == "K2")
                    ok = ok && records.size() == 1 && records[0].server == "idx-b" && records[0].text2 == "/k2";
                else
                    ok = ok && records.size() == 1 && records[0].engineTypes.size() == 1 &&
                         static_cast<int>(records[0].engineTypes[0]) == 3;
                if (!ok)
                    ++wrong;
            }
        });
    for (std::thread& t : threads)
        t.join();
    // No thread ever saw a missing, mixed or partial record.
    EXPECT_EQ(0, wrong.load());
}

}  // namespace
