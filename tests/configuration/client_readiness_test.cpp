// Whether the central server sees a client offline, and the upkeep of the
// live rows of replication pairs.
#include "support/DependencyTestSupport.h"

#include "Db/Tbl/JMRpxJobs.h"

// Fixture over DependencyTest whose helpers write rows straight into the connectivity and
// replication tables, so each test sets exactly the state that the database layer (db) then reads
// or changes.
class ClientReadiness : public DependencyTest {
protected:
    // Inserts one CCRClientToClient row with an empty target interface name, so addConnectivity(2,
    // 13, 0) stores FromClientId 2, interface 'if2', ToClientId 13, Flag 0 and serviceType 0.
    void addConnectivity(int from, int to, int flag, int serviceType = 0)
    {
        exec("INSERT INTO CCRClientToClient (FromClientId, FromClientInterfaceName, ToClientId, ToClientInterfaceName, "
             "Flag, serviceType) VALUES (" + std::to_string(from) + ", 'if" + std::to_string(from) + "', " +
             std::to_string(to) + ", '', " + std::to_string(flag) + ", " + std::to_string(serviceType) + ")");
    }

    // Asks with job id 5, which is why the log tests expect job 5. out starts true, so a call that
    // leaves it unset reads as offline. A failed call is reported but does not stop the test.
    bool offline(int clientId)
    {
        bool out = true;
        EXPECT_TRUE(db.isClientOffline(5, clientId, out));
        return out;
    }

    // Every counter is set to 9 so that the reset test can tell rows it zeroed from rows it left
    // alone. The ASSERT returns only from this helper, not from the calling test.
    void addPair(int jobId, int pairId)
    {
        JMRpxJobs t(nullptr);
        JMRpxJobs_t& r = *t.getDataPtr();
        r.jobId = jobId;
        r.pairId = pairId;
        r.zorbitId = kLocalZorbit;
        r.filesTransfered = r.filesToTransfer = r.bytesTransfered = r.bytesToTransfer = 9;
        ASSERT_EQ(0, t.rowInsert(false));
    }
};
DB_MODES(ClientReadiness);

// Client 10 has no row and client 11 has a Flag 1 row. Client 12 has a Flag 0 row, but it comes
// from client 3. Client 13 has a Flag 0, serviceType 0 row from client 2 and counts as offline,
// even though it also has a Flag 1 row with serviceType 1.
TEST_P(ClientReadiness, OfflineOnlyByARowFromTheServerWithFlagZero)
{
    addConnectivity(2, 11, 1);  // from the server, not flagged offline
    addConnectivity(3, 12, 0);  // flagged, but from another client
    addConnectivity(2, 13, 0);
    addConnectivity(2, 13, 1, 1);
    struct Case {
        int clientId;
        bool offline;
    } cases[] = {{10, false}, {11, false}, {12, false}, {13, true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.offline, offline(c.clientId)) << c.clientId;

    EvLogCapture capture;
    offline(13);
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ("Client [13] is [Offline].", capture.records()[0].text);
    EXPECT_EQ(5, capture.records()[0].level);
    EXPECT_EQ(5, capture.records()[0].jobId);
}

// The sequence 1, 1, 0, 0, 1 repeats each state, so an update to the current state must also
// succeed. Client 8 starts with no row at all. The row counts afterwards show that updates reuse
// one row per client instead of adding rows.
TEST_P(ClientReadiness, UpdatesGoBackAndForth)
{
    addConnectivity(2, 7, 1);
    EvLogCapture capture;
    for (int flag : {1, 1, 0, 0, 1}) {
        EXPECT_TRUE(db.updateClientReadinessTable(44, 7, flag));
        EXPECT_EQ(flag != 0, offline(7)) << flag;
        EXPECT_TRUE(db.updateClientReadinessTable(44, 8, flag));
        EXPECT_EQ(flag != 0, offline(8)) << flag;
    }
    EXPECT_EQ(1, countRows("CCRClientToClient", "ToClientId = 7"));
    EXPECT_EQ(1, countRows("CCRClientToClient", "ToClientId = 8"));
    EXPECT_EQ("Updated CCR status for client [7] to [Offline].", capture.records()[0].text);
    EXPECT_EQ(44, capture.records()[0].jobId);
    EXPECT_TRUE(loggedContaining(capture, "Updated CCR status for client [8] to [Online]."));

    // Pointing the stored procedure at a missing table makes the JMUpdateCCR call fail, and the
    // failure must come back as false with exactly one error line.
    exec("UPDATE KMDBProcedure SET body = 'SELECT x FROM NoSuchTable' WHERE name = 'JMUpdateCCR'");
    capture.clear();
    EXPECT_FALSE(db.updateClientReadinessTable(44, 7, 0));
    ASSERT_EQ(1u, capture.size());
    EXPECT_THAT(capture.records()[0].text, ::testing::StartsWith("Error : JMUpdateCCR failed with error ["));
}

// addMasterRow gives each job a JMJobStats row. Removing pair 500 must also remove job 50's master
// row and leave job 51's.
TEST_P(ClientReadiness, CleaningAPairEndsItsJob)
{
    ASSERT_EQ(0, addMasterRow(50));
    ASSERT_EQ(0, addMasterRow(51));
    addPair(50, 500);
    addPair(51, 501);
    EXPECT_TRUE(db.cleanRPXJobByPairID(500));
    EXPECT_EQ(0, countRows("JMRpxJobs", "pairId = 500"));
    EXPECT_EQ(0, countRows("JMJobStats", "jobId = 50"));
    EXPECT_EQ(1, countRows("JMJobStats", "jobId = 51"));
    // No live row: nothing removed, success.
    EXPECT_TRUE(db.cleanRPXJobByPairID(502));
    EXPECT_EQ(1, countRows("JMRpxJobs"));

    // With DELETE refused, the error line still carries job 51, read from the pair row before the
    // delete, and job 51's master row survives.
    refuse("JMRpxJobs", "DELETE");
    EvLogCapture capture;
    EXPECT_FALSE(db.cleanRPXJobByPairID(501));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(51, capture.records()[0].jobId);
    EXPECT_THAT(capture.records()[0].text,
                ::testing::StartsWith("Failed to remove information for RPX job. PairId [501], from Table [JMRpxJobs]. "
                                      "Error [103]::["));
    EXPECT_EQ(1, countRows("JMJobStats", "jobId = 51"));
}

TEST_P(ClientReadiness, APairRowThatCannotBeReadLeavesJobZeroAlone)
{
    // A row whose job id is no number: the read yields no job (job 0 or a
    // failure, as the layer sees it), while the delete goes through.
    ASSERT_EQ(0, addMasterRow(0));
    // A text value in the numeric jobId column is what makes the job-id read fail here.
    exec("INSERT INTO JMRpxJobs (jobId, pairId, zorbitId) VALUES ('not a number', 503, 2)");
    EXPECT_TRUE(db.cleanRPXJobByPairID(503));
    EXPECT_EQ(0, countRows("JMRpxJobs"));
    // Job 0 is nobody's: its master row stays whatever the read gave.
    EXPECT_EQ(1, countRows("JMJobStats", "jobId = 0"));
}

TEST_P(ClientReadiness, ResettingASetsPairsSkipsThoseWithStatusBits)
{
    // Set 60: pair 600 plain, 601 with bit 4, 602 with bit 32; set 61: pair 610.
    exec("INSERT INTO APP_Application (id, backupSet, subclientStatus) VALUES (600, 60, 0), (601, 60, 4), "
         "(602, 60, 32), (610, 61, 0)");
    for (int pair : {600, 601, 602, 610})
        addPair(pair, pair);
    EXPECT_TRUE(db.resetByteAndFileInfoForPairsByRepsetId(1, 60));
    const char* zeroed = "filesTransfered = 0 AND filesToTransfer = 0 AND bytesTransfered = 0 AND bytesToTransfer = 0";
    EXPECT_EQ(1, countRows("JMRpxJobs", std::string("pairId = 600 AND ") + zeroed));
    EXPECT_EQ(0, countRows("JMRpxJobs", std::string("pairId <> 600 AND ") + zeroed));
    // Every pair of the set has a bit: nothing changes, success.
    exec("UPDATE APP_Application SET subclientStatus = 36 WHERE id = 600");
    // Pair 600 is given a nonzero counter again, so a reset that wrongly touched it would show up
    // in the count that follows.
    exec("UPDATE JMRpxJobs SET filesTransfered = 9 WHERE pairId = 600");
    EXPECT_TRUE(db.resetByteAndFileInfoForPairsByRepsetId(1, 60));
    EXPECT_EQ(0, countRows("JMRpxJobs", zeroed));

    // Set 61's only pair, 610, has no status bits, so an update is attempted and the refused
    // UPDATE makes the reset fail.
    refuse("JMRpxJobs", "UPDATE");
    EvLogCapture capture;
    EXPECT_FALSE(db.resetByteAndFileInfoForPairsByRepsetId(1, 61));
    ASSERT_EQ(1u, capture.size());
    EXPECT_THAT(capture.records()[0].text,
                ::testing::StartsWith("Failed to update JMRpxJobs, for field [filesTransfered, filesToTransfer, "
                                      "bytesTransfered, bytesToTransfer] with error [103], ["));
}
