// Questions about a job's resources and streams: the drive of a resource
// controller, the library and drive lists, the triplet of an attempt, the
// copy check, whether more may be allocated, the allocated stream counts and
// the active streams.
#include "ResourcesSupport.h"

#include "Db/Proc/JMGetActiveStream.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"

#include <vector>

using namespace resources;
using namespace streamrows;

class ResourceQueries : public ResourcesTest {
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        addJob(7);
        addDrive(101, "A1", 1, "LibA");
        addDrive(102, "B1", 2, "LibB");
    }
    // A history row of job 7 (zorbit 2, phase 2, attempt 1).
    void addHistory(int copy, int host, int masterPool, int drivePool, int released = 0)
    {
        JMJobResourceHistory t(nullptr);
        JMJobResourceHistory_t& h = *t.getDataPtr();
        h.jobId = 7;
        h.zorbitId = kLocalZorbit;
        h.phaseNum = 2;
        h.attemptNum = 1;
        h.copyId = copy;
        h.ClientId = host;
        h.MasterPoolId = masterPool;
        h.DrivePoolId = drivePool;
        h.ReleaseTime = released;
        ASSERT_EQ(0, t.rowInsert(true));
    }
};
DB_MODES(ResourceQueries);

TEST_P(ResourceQueries, TheDriveOfAResourceController)
{
    hold({500, 7, 41, 1, 1, 0, 0, 101, 77, 1});
    hold({501, 7, 42, 1, 2, 0, 0, 102, 77, 2});
    std::string drive = "<untouched>";
    EXPECT_TRUE(db.getDriveNameForRCID(7, 42, drive));
    EXPECT_EQ("B1", drive);
    drive = "<untouched>";
    EXPECT_TRUE(db.getDriveNameForRCID(7, 43, drive)) << "no match is no failure";
    EXPECT_EQ("<untouched>", drive);

    // A reservation row without a job (both halves 0) is passed over.
    addJob(0);
    hold({502, 0, 43, 1, 3, 0, 0, 101, 77, 1});
    EXPECT_TRUE(db.getDriveNameForRCID(0, 43, drive));
    EXPECT_EQ("<untouched>", drive);
}

TEST_P(ResourceQueries, TheListsOfAJob)
{
    std::string libraries = "<untouched>", drives = "<untouched>";
    EXPECT_TRUE(db.getLibraryAndDrives(7, libraries, drives, kLocalZorbit));
    EXPECT_EQ("", libraries) << "null lists read as empty";
    EXPECT_EQ("", drives);
    libraries = drives = "<untouched>";
    EvLogCapture log;
    EXPECT_FALSE(db.getLibraryAndDrives(8, libraries, drives, kLocalZorbit));
    EXPECT_EQ("<untouched>", libraries);
    EXPECT_EQ("<untouched>", drives);
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(ResourceQueries, TheTripletOfAnAttempt)
{
    exec("INSERT INTO APP_Client (id, name) VALUES (77, 'ma-one'), (78, 'ma-two')");
    exec("INSERT INTO MMHost (ClientId) VALUES (77), (78)");
    exec("INSERT INTO MMDrivePool (DrivePoolId, DrivePoolType, DrivePoolName) VALUES (9, 1, 'pool9'), (10, 10001, "
         "'pool10')");
    addHistory(3, 78, 2, 10, 1234);  // closed rows count too
    std::string agent = "<untouched>", library = "<untouched>", pool = "<untouched>";
    EXPECT_TRUE(db.getResourceTripletForAttempt(kLocalZorbit, 7, 2, 1, 0, agent, library, pool));
    EXPECT_EQ("ma-two", agent);
    EXPECT_EQ("LibB", library);
    EXPECT_EQ("", pool) << "drive pools of type 10001 are not named";

    addHistory(4, 77, 1, 9);
    EXPECT_TRUE(db.getResourceTripletForAttempt(kLocalZorbit, 7, 2, 1, 4, agent, library, pool));
    EXPECT_EQ("ma-one", agent);
    EXPECT_EQ("LibA", library);
    EXPECT_EQ("pool9", pool);

    agent = library = pool = "<untouched>";
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    EXPECT_TRUE(db.getResourceTripletForAttempt(kLocalZorbit, 7, 2, 2, 0, agent, library, pool, &tran));
    tran.commitTran(false);
    EXPECT_EQ("<untouched>", agent) << "another attempt has no rows";
    EXPECT_EQ("<untouched>", pool);
}

TEST_P(ResourceQueries, ACopyHadResourcesWhenTheHistoryHasARowOfIt)
{
    EXPECT_FALSE(db.isResourcesAllocatedForCopyId(7, 2, 1, 3, kLocalZorbit));
    addHistory(3, 0, 0, 0, 1234);
    EXPECT_TRUE(db.isResourcesAllocatedForCopyId(7, 2, 1, 3, kLocalZorbit)) << "closed rows count";
    EXPECT_FALSE(db.isResourcesAllocatedForCopyId(7, 2, 2, 3, kLocalZorbit));
    EXPECT_FALSE(db.isResourcesAllocatedForCopyId(7, 2, 1, 3, 5));
}

TEST_P(ResourceQueries, MoreResourcesOnlyForTheRunningAttempt)
{
    addJob(8, kLocalZorbit, 2, 1, 3, 1000);
    struct Case {
        int job;
        long long attemptStart;
        bool result, canAllocate;
    };
    for (const Case& c : {Case{7, 1000, true, true}, Case{7, 999, true, false}, Case{8, 1000, true, false},
                          Case{9, 1000, false, false}}) {
        SCOPED_TRACE(c.job);
        bool canAllocate = true;
        EXPECT_EQ(c.result, db.canAllocateAdditionalResources(c.job, c.attemptStart, canAllocate, kLocalZorbit));
        EXPECT_EQ(c.canAllocate, canAllocate);
    }
}

TEST_P(ResourceQueries, AllocatedStreamCounts)
{
    int allocated = 7;
    EXPECT_FALSE(db.readBackupAllocatedStreams(7, allocated, kLocalZorbit));
    EXPECT_EQ(0, allocated) << "always set";
    EXPECT_FALSE(db.updateBackupAllocatedStreams(7, 3, kLocalZorbit)) << "no row";
    EXPECT_FALSE(db.updateAdminStreams(7, 4, 3, kLocalZorbit)) << "no row";

    JMBkpJobInfo bkp(nullptr);
    bkp.getDataPtr()->jobId = 7;
    bkp.getDataPtr()->zorbitId = kLocalZorbit;
    ASSERT_EQ(0, bkp.rowInsert(true));
    allocated = 7;
    EXPECT_TRUE(db.readBackupAllocatedStreams(7, allocated, kLocalZorbit));
    EXPECT_EQ(0, allocated);
    EXPECT_TRUE(db.updateBackupAllocatedStreams(7, 3, kLocalZorbit));
    EXPECT_TRUE(db.readBackupAllocatedStreams(7, allocated, kLocalZorbit));
    EXPECT_EQ(3, allocated);
    EXPECT_FALSE(db.readBackupAllocatedStreams(7, allocated, 5)) << "another zorbit";

    JMAdminJobInfoTable admin(nullptr);
    admin.getDataPtr()->jobId = 7;
    admin.getDataPtr()->zorbitId = kLocalZorbit;
    ASSERT_EQ(0, admin.rowInsert(true));
    EXPECT_TRUE(db.updateAdminStreams(7, 4, 3, kLocalZorbit));
    EXPECT_EQ(1, countRows("JMAdminJobInfoTable", "noOfStreams = 4 AND noOfStreamsAllocated = 3"));
}

TEST_P(ResourceQueries, TheStreamsOfAJob)
{
    ASSERT_EQ(0, addStream({11, kLocalZorbit, 21, 31, 1, 3, 2, 4, "5,6,", 1}));
    ASSERT_EQ(0, addStream({11, kLocalZorbit, 22, 32, 1, 2, 2, 4, "", 9}));
    ASSERT_EQ(0, addStream({11, 5, 23, 33}));
    exec("UPDATE JMJobStreams SET destMedAgent = 'ma-one', numFiles = 12345678901, throughput = 1.5 WHERE srcRcId = 21");

    std::vector<JMGetActiveStream_t> streams(2);
    ASSERT_TRUE(db.getJobStreamsInfo(streams, 11, kLocalZorbit));
    ASSERT_EQ(2u, streams.size()) << "cleared first, then one record per stream of the zorbit";
    EXPECT_EQ(22, streams[0].srcRcId) << "in stream order";
    EXPECT_EQ(9, streams[0].status);
    EXPECT_EQ(nullptr, streams[0].destMedAgent);
    const JMGetActiveStream_t copy(streams[0]);
    EXPECT_EQ(nullptr, copy.destMedAgent) << "a null text stays null when copied";
    EXPECT_EQ(21, streams[1].srcRcId);
    EXPECT_EQ(11, streams[1].jobID);
    EXPECT_EQ(31, streams[1].destRcId);
    EXPECT_EQ(831, streams[1].destReservationId);
    EXPECT_EQ(12345678901LL, streams[1].numFiles);
    EXPECT_FLOAT_EQ(1.5f, streams[1].throughput);
    EXPECT_STREQ("ma-one", streams[1].destMedAgent);
    EXPECT_STREQ("5,6,", streams[1].failureReason);

    ASSERT_TRUE(db.getJobStreamsInfo(streams, 10, kLocalZorbit));
    EXPECT_TRUE(streams.empty());
}

TEST_P(ResourceQueries, AnActiveStreamIsOneInStatus1)
{
    exec("INSERT INTO ActiveStreams (jobId, zorbitId, status) VALUES (7, 2, 2), (7, 5, 1), (8, 2, 1)");
    EvLogCapture log;
    EXPECT_FALSE(db.doesJobHaveActiveStream(7, kLocalZorbit));
    const EvLogRecord* line = findLine(log, "Got active stream count [0].");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(5, line->level);
    EXPECT_EQ(7, line->jobId);
    EXPECT_EQ("Database  ", line->tag);

    exec("INSERT INTO ActiveStreams (jobId, zorbitId, status) VALUES (7, 2, 1), (7, 2, 1)");
    log.clear();
    EXPECT_TRUE(db.doesJobHaveActiveStream(7, kLocalZorbit));
    EXPECT_NE(nullptr, findLine(log, "Got active stream count [2].")) << allLines(log);

    // The relation belongs to other components: when it is missing the count
    // cannot be read, which reads as no active stream.
    exec("DROP TABLE ActiveStreams");
    log.clear();
    EXPECT_FALSE(db.doesJobHaveActiveStream(7, kLocalZorbit));
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_EQ(0u, log.records()[0].text.rfind("Failed to get active stream count. Error [1001- ", 0)) << allLines(log);
}
