// Whether jobs that use a client run: the widening to cluster nodes and
// proxied clients, the replication step, the central server's own client,
// and the single backup, administrative-job and restore checks.
#include "RunningJobRows.h"

#include "support/BusyWriter.h"

#include "platform/db/Database.h"
#include "platform/db/FaultSeam.h"
#include "platform/log/EvDebug.h"

namespace rj {
namespace {

// client 5: subclients 7 (type 33), 8 (type 22); client 6: subclient 9 (type
// 106) whose proxy is client 40; cluster 60 with nodes 61 (active) and 62
// (down); client 70 is the destination of replication set 700, fed by
// backup set 800 of client 80 (subclient 81).
class ClientChecks : public RunningJobsTest {
protected:
    // Subclient rows come first, then the proxy links, the cluster membership and the replication
    // properties the tests read; application's arguments are subclient, client and agent type,
    // then instance and backup set where given.
    void SetUp() override
    {
        RunningJobsTest::SetUp();
        application(7, 5, 33);
        application(8, 5, 22);
        application(9, 6, 106);
        application(61, 61, 33);
        application(62, 62, 33);
        // Subclient 71 puts client 70 in replication set 700, and subclient 81 puts client 80 in
        // backup set 800; the properties below link the two.
        application(71, 70, 84, 0, 700);
        application(81, 80, 33, 0, 800);
        proxy(9, 40);
        exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (40, 'proxy-a', 'proxy-a.corp'), "
             "(41, 'proxy-b', 'proxy-b.corp')");
        exec("INSERT INTO APP_ClusterNode (clusterClientId, nodeClientId, isActive) VALUES (60, 61, 1), (60, 62, 0)");
        // Set 700 names client 70 as its destination host, and set 800 names 700 as its
        // replication set, so a live job on subclient 81 counts for client 70 through the
        // replication step, as TheReplicationStepAnswersFirst shows.
        exec("INSERT INTO APP_BackupSetProp (componentNameId, attrName, attrType, attrVal, modified) VALUES "
             "(700, 'FS FileReplication Destination Host', 7, '70', 0), (800, 'FS FileReplication RepSet', 7, '700', 0)");
    }
    // Each call adds a property row with modified 0; the proxy test marks the older row modified 1
    // before adding another, and the check then follows only the row still at 0.
    void proxy(int subclientId, int proxyClientId)
    {
        exec("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrType, attrVal, created, modified) VALUES (" +
             str(subclientId) + ", 'Virtual Server Proxy Client', 0, '" + str(proxyClientId) + "', 0, 0)");
    }
    // Agent type 0 and zorbit 0 ask about any agent in the local zorbit, as the single checks
    // below show. plain defaults to true, which keeps client 2 from being treated as the central
    // server's own client (see TheCentralServersOwnClient).
    bool anyJob(unsigned long client, bool clusterNodes = false, bool plain = true)
    {
        return db.areJobsRunningForClient(client, static_cast<KMAppType>(0), 0, false, clusterNodes, false, plain);
    }
    KMManageDBForJM db;
};
// Every test below runs once for mode 1 and once for mode 0.
INSTANTIATE_TEST_SUITE_P(Modes, ClientChecks, ::testing::Values(1, 0), modeName);

TEST_P(ClientChecks, SingleChecksByClientTypeAndFlags)
{
    // The arguments are job id, zorbit, subclient and state, then further fields; state 1 marks a
    // running job here, and subclient 7 is client 5's type 33 agent.
    liveBackup(101, 2, 7, 1);
    liveBackup(102, 3, 8, 5);                    // suspended, another zorbit
    liveBackup(103, 2, 61, 1, 1000, "", 14);     // a running synthetic full
    liveBackup(104, 2, 62, 14, 1000, "", 14);    // a suspended synthetic full
    // The appID in the attributes ties this administrative job to subclient 8, and so to client 5
    // and agent type 22.
    liveAdmin(201, 2, 91, "appID=8");            // any operation type counts
    // Restore 301 writes into client 5 from client 80 in the local zorbit; restore 302 writes into
    // client 6 from client 5 in zorbit 3.
    liveRestore(301, 2, "srcClientId=80|destClientId=5|appType=33");
    liveRestore(302, 3, "srcClientId=5|destClientId=6|appType=33");

    const struct {
        const char* what;
        unsigned long client;
        int type;
        bool ignoreSuspended, ignoreSynthFull, expected;
    } backups[] = {
        {"any agent", 5, 0, false, false, true},
        {"the agent", 5, 22, false, false, true},
        {"another agent", 5, 44, false, false, false},
        {"a suspended backup counts", 5, 22, false, true, true},
        {"unless suspended jobs are left out", 5, 22, true, false, false},
        {"and with both flags too", 5, 22, true, true, false},
        {"a running synthetic full counts", 61, 0, true, false, true},
        {"unless synthetic fulls are left out", 61, 0, false, true, false},
        {"and with both flags too", 61, 0, true, true, false},
        {"a suspended synthetic full", 62, 0, true, false, false},
        {"left out by either flag", 62, 0, false, true, false},
        {"counted with neither", 62, 0, false, false, true},
    };
    // Zorbit 77 matches no job, yet "the agent" still finds job 102 of zorbit 3, so this check
    // does not narrow by that argument. Trace for node 62: its only job is a suspended synthetic
    // full, so either flag drops it and only the case with neither flag counts it.
    for (const auto& c : backups)
        EXPECT_EQ(c.expected, db.areBackupsRunningForClient(c.client, static_cast<KMAppType>(c.type), 77,
                                                            c.ignoreSuspended, c.ignoreSynthFull))
            << c.what;

    // The administrative job reaches client 5 through subclient 8: any agent and type 22 find it,
    // and type 33 does not.
    EXPECT_TRUE(db.areEraseDataJobsRunningForClient(5, static_cast<KMAppType>(0), 0, true));
    EXPECT_TRUE(db.areEraseDataJobsRunningForClient(5, static_cast<KMAppType>(22), 0, false));
    EXPECT_FALSE(db.areEraseDataJobsRunningForClient(5, static_cast<KMAppType>(33), 0, false));
    // Once job 201 is in state 14, the check with its last flag set no longer counts it.
    exec("UPDATE JMJobInfo SET state = 14 WHERE jobId = 201");
    EXPECT_FALSE(db.areEraseDataJobsRunningForClient(5, static_cast<KMAppType>(0), 0, true));

    EXPECT_TRUE(db.areRestoresRunningForClient(5, static_cast<KMAppType>(0), 0, false)) << "zorbit 0 is the local one";
    EXPECT_TRUE(db.areRestoresRunningForClient(5, static_cast<KMAppType>(33), 2, false));
    EXPECT_FALSE(db.areRestoresRunningForClient(5, static_cast<KMAppType>(22), 2, false));
    // Only the destination counts: client 80 is the source of restore 301 and finds nothing.
    EXPECT_FALSE(db.areRestoresRunningForClient(80, static_cast<KMAppType>(0), 0, false)) << "restores into the client";
    // Restore 302 into client 6 is of zorbit 3, so the local zorbit misses it and zorbit 3 finds
    // it.
    EXPECT_FALSE(db.areRestoresRunningForClient(6, static_cast<KMAppType>(0), 0, false));
    EXPECT_TRUE(db.areRestoresRunningForClient(6, static_cast<KMAppType>(0), 3, false));
}

TEST_P(ClientChecks, TheProxyOfAVirtualServerSubclient)
{
    liveBackup(101, 2, 9, 1);  // client 6's type 106 subclient, through proxy 40
    // Client 40 has no subclient of its own. The check reaches job 101 only through the proxy
    // property of subclient 9, and type 33 misses because that subclient is type 106.
    for (int type : {0, 106})
        EXPECT_TRUE(db.areBackupsRunningForClient(40, static_cast<KMAppType>(type), 0, false, false)) << type;
    EXPECT_FALSE(db.areBackupsRunningForClient(40, static_cast<KMAppType>(33), 0, false, false));
    EXPECT_FALSE(db.areBackupsRunningForClient(41, static_cast<KMAppType>(0), 0, false, false));
    // This makes the job look like node 62's suspended synthetic full in the first test, so it is
    // still counted with neither flag but dropped by either.
    exec("UPDATE JMJobInfo SET state = 5, opType = 14 WHERE jobId = 101");
    EXPECT_TRUE(db.areBackupsRunningForClient(40, static_cast<KMAppType>(0), 0, false, false));
    EXPECT_FALSE(db.areBackupsRunningForClient(40, static_cast<KMAppType>(0), 0, true, false));
    EXPECT_FALSE(db.areBackupsRunningForClient(40, static_cast<KMAppType>(0), 0, false, true));
    // Puts the job back to running for the proxy-change checks.
    exec("UPDATE JMJobInfo SET state = 1, opType = 4 WHERE jobId = 101");

    // The proxy as of now: a later change of proxy moves the answer.
    exec("UPDATE APP_SubClientProp SET modified = 1 WHERE componentNameId = 9");
    proxy(9, 41);
    // Once the old row is marked modified, proxy 40 no longer finds the job and proxy 41 does.
    EXPECT_FALSE(db.areBackupsRunningForClient(40, static_cast<KMAppType>(0), 0, false, false));
    EXPECT_TRUE(db.areBackupsRunningForClient(41, static_cast<KMAppType>(106), 0, false, false));
    // The combined check reaches the proxied client's backups as well.
    EXPECT_TRUE(anyJob(41));
}

TEST_P(ClientChecks, AFailedFirstReadAndTheProxyStep)
{
    liveBackup(101, 2, 9, 1);
    breakColumn("JMBkpJobInfo", "mediaAgentName");  // the first read fails; the proxy step's cursor does not read it
    EvLogCapture capture;
    // Type 5 matches no proxied job, so after the failed first read the answer is false and the
    // one line logged is that read's error.
    EXPECT_FALSE(db.areBackupsRunningForClient(40, static_cast<KMAppType>(5), 0, false, false));
    ASSERT_EQ(1u, capture.size()) << lines(capture);
    // rfind with position 0 tests that the text starts with this prefix.
    EXPECT_EQ(0u, capture.records()[0].text.rfind(
                      "KMManageDBForJM::areBackupsRunningForClient() Get one row failed. Error [1001] = ", 0));
    capture.clear();
    EXPECT_TRUE(db.areBackupsRunningForClient(40, static_cast<KMAppType>(106), 0, false, false))
        << "the proxy step runs after a failed first read";

    // Breaking a column the proxy step also reads makes both reads fail, so even type 0 answers
    // false and the proxy step logs its own line.
    breakColumn("JMBkpJobInfo", "bkpAttributesEx");
    capture.clear();
    EXPECT_FALSE(db.areBackupsRunningForClient(40, static_cast<KMAppType>(0), 0, false, false));
    EXPECT_NE(nullptr, lineStarting(capture, "KMManageDBForJM::areBackupsRunningForClient() Get row failed. Error ["))
        << lines(capture);
}

TEST_P(ClientChecks, WideningToClusterNodesAndProxiedClients)
{
    liveBackup(101, 2, 61, 1);
    // Without clusterNodes only client 60 itself is tested, and job 101 sits on node 61.
    EXPECT_FALSE(anyJob(60)) << "the cluster client itself has no job";
    EXPECT_TRUE(anyJob(60, true)) << "its active node has";
    exec("UPDATE APP_ClusterNode SET isActive = 0 WHERE nodeClientId = 61");
    // The broken restore column would log an error if any per-client check ran; the empty capture
    // below therefore shows that none did.
    breakColumn("JMRstJobInfo", "destInstanceId");
    {
        EvLogCapture capture;
        EXPECT_FALSE(anyJob(60, true)) << "no active node, no proxied client: nothing is read";
        EXPECT_TRUE(capture.empty()) << lines(capture);
    }
    // Undoes breakColumn, which renamed the column with a _gone suffix.
    exec("ALTER TABLE JMRstJobInfo RENAME COLUMN destInstanceId_gone TO destInstanceId");

    // The node procedure fails: the client itself, then the proxied clients.
    liveBackup(102, 2, 9, 1);  // client 6, whose proxy is 40
    // Without the node procedure the cluster nodes can't be listed. anyJob(40, true) still answers
    // true through job 102 of proxied client 6, and the error line carries
    // areJobsRunningForClient's tag.
    exec("DELETE FROM KMDBProcedure WHERE name = 'JMGetActiveMachinesInCluster'");
    EvLogCapture capture;
    EXPECT_TRUE(anyJob(40, true));
    const EvLogRecord* line = lineStarting(
        capture, "Database error encountered when opening cursor [JMGetActiveMachinesInCluster], Error = [");
    ASSERT_NE(nullptr, line) << lines(capture);
    EXPECT_EQ("KMManageDBForJM::areJobsRunningForClient()", line->tag);
    exec("DELETE FROM JMJobInfo WHERE jobId = 102");
    liveBackup(103, 2, 61, 1);
    EXPECT_FALSE(anyJob(60, true)) << "the nodes are not read; the cluster client has no job";

    // The proxy procedure fails: the client itself is still tested.
    exec("DELETE FROM KMDBProcedure WHERE name = 'JMGetClientsForGivenProxyClient'");
    liveBackup(104, 2, 7, 1);
    capture.clear();
    EXPECT_TRUE(anyJob(5));
    EXPECT_NE(nullptr, lineStarting(capture, "Database error encountered when opening cursor "
                                             "[JMGetClientsForGivenProxyClient], Error = ["))
        << lines(capture);
    // Client 40 has no job of its own, and job 102 on its proxied client was deleted above.
    EXPECT_FALSE(anyJob(40));
}

// The node or proxied-client read fails after some rows: the clients read
// before it are tested; a failed node read adds the client itself, a failed
// proxied-client read adds nothing more.
TEST_P(ClientChecks, WideningReadsFailingPartWay)
{
    exec("UPDATE APP_ClusterNode SET isActive = 1 WHERE nodeClientId = 62");  // nodes 61, 62
    application(60, 60, 33);                                                 // the cluster client's own
    application(11, 10, 106);                                                // client 10, proxied by 40 too
    proxy(11, 40);
    application(12, 10, 33);
    application(13, 6, 33);                                                  // proxied: 6, then 10
    const char* const nodes = "JMGetActiveMachinesInCluster";
    const char* const proxied = "JMGetClientsForGivenProxyClient";
    // Trace for "cluster client, added after a failed node read": the node read fails after one
    // row, so node 61 is tested and then client 60 itself, which holds the job. When the nodes are
    // read whole, 60 itself is not tested and the same job is missed.
    const struct {
        const char* what;
        unsigned long client;
        bool clusterNodes;
        int jobApp;         // the one running backup, of agent type 33
        const char* fails;  // the procedure that fails, or none
        int rows;           // its rows read before the failure
        bool running;
    } cases[] = {
        {"second node, all read", 60, true, 62, nullptr, 0, true},
        {"second node, none read", 60, true, 62, nodes, 0, false},
        {"second node, first read", 60, true, 62, nodes, 1, false},
        {"first node, read before the failure", 60, true, 61, nodes, 1, true},
        {"cluster client, nodes read whole", 60, true, 60, nullptr, 0, false},
        {"cluster client, added after a failed node read", 60, true, 60, nodes, 1, true},
        {"second proxied client, all read", 40, false, 12, nullptr, 0, true},
        {"second proxied client, first read", 40, false, 12, proxied, 1, false},
        {"first proxied client, none read", 40, false, 13, proxied, 0, false},
        {"first proxied client, read", 40, false, 13, proxied, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case places its one running backup on c.jobApp and deletes it at the end of the
        // loop, so the cases never see each other's jobs.
        liveBackup(101, 2, c.jobApp, 1);
        EvLogCapture capture;
        // Arms one read fault on the named procedure that fires after c.rows rows; armedFaults
        // returning 0 below shows that it fired.
        if (c.fails)
            kmdb::injectFault(kmdb::FaultKind::Read, c.fails, DB_STORAGE, 1, c.rows);
        EXPECT_EQ(c.running,
                  db.areJobsRunningForClient(c.client, static_cast<KMAppType>(33), 0, false, c.clusterNodes, false, true));
        if (c.fails) {
            EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, c.fails));
            // The line quotes the injected storage error word for word, so the failure logged is
            // the injected one and no other.
            const EvLogRecord* line = findLine(capture, std::string("Database error encountered when opening cursor [") +
                                                            c.fails + "], Error = [The database storage failed: "
                                                                      "injected fault on read of " +
                                                            c.fails + "].");
            ASSERT_NE(nullptr, line) << lines(capture);
            EXPECT_EQ("KMManageDBForJM::areJobsRunningForClient()", line->tag);
        }
        exec("DELETE FROM JMJobInfo WHERE jobId = 101");
    }
}

TEST_P(ClientChecks, TheReplicationStepAnswersFirst)
{
    liveBackup(101, 2, 81, 1);  // the source set feeding client 70's replication set
    breakColumn("JMAdminJobInfoTable", "appID");  // reached only by the per-client tests
    EvLogCapture capture;
    // The answer comes from the replication step before the per-client checks run; those checks
    // would log about the broken appID column, and the empty capture shows they did not.
    EXPECT_TRUE(anyJob(70));
    EXPECT_TRUE(capture.empty()) << lines(capture);
    // With the fourth argument set, the step drops the source job once it is in state 5, the state
    // SingleChecksByClientTypeAndFlags uses for a suspended backup.
    EXPECT_TRUE(db.areJobsRunningForClient(70, static_cast<KMAppType>(0), 0, true, false, false, true));
    exec("UPDATE JMJobInfo SET state = 5 WHERE jobId = 101");
    EXPECT_FALSE(db.areJobsRunningForClient(70, static_cast<KMAppType>(0), 0, true, false, false, true));

    JMAppMgr appMgr;
    std::vector<unsigned long> sets{1, 2}, sources{3};
    // Both output lists are cleared before they are filled: {1, 2} and {3} become {700} and {800}.
    EXPECT_TRUE(appMgr.isDestinationFLRClient(70, sets, &sources, nullptr));
    EXPECT_EQ(std::vector<unsigned long>{700}, sets);
    EXPECT_EQ(std::vector<unsigned long>{800}, sources);
    // When one vector serves as both outputs, each set is followed by its source set.
    EXPECT_TRUE(appMgr.isDestinationFLRClient(70, sets, &sets, nullptr));
    EXPECT_EQ((std::vector<unsigned long>{700, 800}), sets) << "one list: each set, then its source";
    // Client 5 is not a destination, so the call returns false and leaves the list empty rather
    // than as it was.
    EXPECT_FALSE(appMgr.isDestinationFLRClient(5, sets, &sets, nullptr));
    EXPECT_TRUE(sets.empty());
}

TEST_P(ClientChecks, TheCentralServersOwnClient)
{
    application(20, kLocalZorbit, 33);  // client 2 is the central server's own
    live(501, 3, 4, 1, 0);              // another zorbit's job
    // In the non-plain check, client 2 answers for any active job of the local zorbit, so job 501
    // of zorbit 3 does not count.
    EXPECT_FALSE(db.areJobsRunningForClient(2, static_cast<KMAppType>(0), 0, false, false, false, false));
    live(502, 2, 11, 1, 0);             // any active job of the local zorbit
    EXPECT_TRUE(db.areJobsRunningForClient(2, static_cast<KMAppType>(0), 0, false, false, false, false));
    EXPECT_FALSE(db.areJobsRunningForClient(2, static_cast<KMAppType>(0), 0, false, false, false, true))
        << "a plain check tests the client's own jobs";
    // With job 502 in state 14 and the fourth argument set, no job is left to count.
    exec("UPDATE JMJobInfo SET state = 14 WHERE jobId = 502");
    EXPECT_FALSE(db.areJobsRunningForClient(2, static_cast<KMAppType>(0), 0, true, false, false, false));
    // A fault on the JMGetRowCount read makes the check answer true, and the armed count reaching
    // 0 shows that the read was tried.
    kmdb::injectFault(kmdb::FaultKind::Read, "JMGetRowCount", DB_STATEMENT);
    EXPECT_TRUE(db.areJobsRunningForClient(2, static_cast<KMAppType>(0), 0, true, false, false, false))
        << "a failed count answers yes";
    EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, "JMGetRowCount")) << "the count was read";
}

TEST_P(ClientChecks, AFailedTransactionStartIsLoggedAndIgnored)
{
    liveBackup(101, 2, 81, 1);
    liveBackup(102, 2, 7, 1);
    // Client 70 is answered by the replication step and client 5 by the backup check; each first
    // meets a deadlock injected at transaction start.
    for (unsigned long client : {70ul, 5ul}) {
        kmdb::injectFault(kmdb::FaultKind::TransactionStart, "", DB_DEADLOCK);
        EvLogCapture capture;
        EXPECT_TRUE(anyJob(client)) << "the replication reads run on their own";
        const EvLogRecord* line = lineStarting(
            capture, "KMManageDBForJM::areJobsRunningForClient: Start transaction failed. Error [1025] = ");
        ASSERT_NE(nullptr, line) << lines(capture);
        EXPECT_EQ("Database  ", line->tag);
    }
}

// The replication step's transaction only reads: it begins without the
// writer lock, so the check answers while another thread holds that lock for
// longer than any writer would wait. The holder lets go only after the
// answers are in.
TEST_P(ClientChecks, TheChecksAnswerWhileAnotherThreadHoldsTheWriterLock)
{
    liveBackup(101, 2, 81, 1);
    liveBackup(102, 2, 7, 1);
    liveAdmin(201, 2, 91, "appID=61");
    kmdb::setWriterTimeoutMs(60000);
    BusyWriter busy(m_folder + "/jm.log", "");
    // The holder must have started cleanly for the checks below to show anything.
    ASSERT_EQ(0, busy.startCode());
    EvLogCapture capture;
    EXPECT_TRUE(anyJob(70)) << "through the replication step";
    EXPECT_TRUE(anyJob(5)) << "through the backup check";
    // Administrative job 201 names subclient 61, which belongs to client 61.
    EXPECT_TRUE(anyJob(61)) << "through the administrative-job check";
    // Client 99 has no subclient and no job, so the negative path also runs under the held lock.
    EXPECT_FALSE(anyJob(99));
    EXPECT_TRUE(capture.empty()) << lines(capture);
    // Released only after every answer is in, so none of the answers could have waited for the
    // lock.
    busy.release();
}

}  // namespace
}  // namespace rj
