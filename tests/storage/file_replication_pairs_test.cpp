// The pairs of file-replication sets: whether a set has any, the client a
// copy-back reads from, and the state of a set's pairs and live pair jobs.
#include "ReplicationFixture.h"

#include "support/BusyWriter.h"

#include "Db/Tbl/JMRpxJobs.h"
#include "jobmanager/JMAppMgr.h"
#include "platform/db/Database.h"
#include "platform/db/DBResult.h"
#include "platform/db/FaultSeam.h"
#include "platform/time/MDTime.h"

#include <string>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace file_replication_pairs {

using namespace replfx;

constexpr long long kJob = 88;
// The file-replication agent as a KMAppType, the type the JMAppMgr calls take.
const KMAppType kFlr = static_cast<KMAppType>(kFileReplicationAgent);

// Replication set 700 of client 53 holds the pairs 7, 9 and 12 (9 is the
// default subclient); pair 8 belongs to set 701; set 702 has none; pair 13
// sits in set 700 under another instance. Set 600 of client 50 is a source.
class FileReplicationPairs : public ReplicationTest {
protected:
    // Subclient 9 and source subclient 3001 are added with flag 0x8, which the default-subclient
    // lookups below pick; subclient 3001 is of agent type 33 on the source client.
    void SetUp() override
    {
        ReplicationTest::SetUp();
        for (int set : {600, 700, 701, 702})
            addSet(set);
        cfg::addSubclient(7, kDest, kFileReplicationAgent, kDefaultInstance, 700, "p7");
        cfg::addSubclient(9, kDest, kFileReplicationAgent, kDefaultInstance, 700, "p9", 0x8);
        cfg::addSubclient(12, kDest, kFileReplicationAgent, kDefaultInstance, 700, "p12");
        cfg::addSubclient(8, kDest, kFileReplicationAgent, kDefaultInstance, 701, "p8");
        cfg::addSubclient(13, kDest, kFileReplicationAgent, kVsaInstance, 700, "p13");
        cfg::addSubclient(3001, kSrc, 33, kDefaultInstance, 600, "source", 0x8);
    }
    // A live pair job of a pair.
    void pairJob(int jobId, int pairId, int status = 1, int unverifiable = 1)
    {
        JMRpxJobs t(nullptr);
        t.getDataPtr()->jobId = jobId;
        t.getDataPtr()->zorbitId = 2;
        t.getDataPtr()->pairId = pairId;
        t.getDataPtr()->currentStatus = status;
        t.getDataPtr()->unverifiable = unverifiable;
        t.getDataPtr()->lastStateChangeTime = 5;
        ASSERT_EQ(0, t.rowInsert(true));
    }
    // Starts from "none", so a pair whose state property was never written reads as "none".
    static std::string pairState(int subclientId)
    {
        std::string value = "none";
        kmobj::getProp(kmobj::PropOwner::Subclient, subclientId, setting::kFLRPairState, value, nullptr);
        return value;
    }
    JMAppMgr app;
};
INSTANTIATE_TEST_SUITE_P(Modes, FileReplicationPairs, ::testing::Values(1, 0), modeName);

// Pairs are counted per agent type: set 700 holds only file-replication pairs, so type 33 finds
// none there.
TEST_P(FileReplicationPairs, AtLeastOnePairAndTheCopyBackSource)
{
    EXPECT_TRUE(app.isAtleastOneFLRPairDefined(kFlr, 700));
    EXPECT_TRUE(app.isAtleastOneFLRPairDefined(kFlr, 701));
    EXPECT_FALSE(app.isAtleastOneFLRPairDefined(kFlr, 702));
    EXPECT_FALSE(app.isAtleastOneFLRPairDefined(static_cast<KMAppType>(33), 700)) << "pairs of another agent type";

    unsigned long client = 1;
    // The copy-back source is the client of the set's default subclient, here 9 on the destination
    // client; for source set 600 it is subclient 3001 on the source client.
    EXPECT_TRUE(app.getDataSourceClientForFLRCopyBack(kFlr, 700, client));
    EXPECT_EQ(static_cast<unsigned long>(kDest), client) << "the client of default subclient 9";
    EXPECT_TRUE(app.getDataSourceClientForFLRCopyBack(static_cast<KMAppType>(33), 600, client));
    EXPECT_EQ(static_cast<unsigned long>(kSrc), client);
    client = 1;
    // Set 701 has no default subclient: false, and the client is left as it was.
    EXPECT_FALSE(app.getDataSourceClientForFLRCopyBack(kFlr, 701, client)) << "no default subclient";
    EXPECT_EQ(1u, client);
}

// A failed read of the pair listing counts as having pairs, so set 702 reads true, while the
// copy-back lookup fails and leaves the client unwritten.
TEST_P(FileReplicationPairs, AFailedPairListingCountsAsPairs)
{
    kmdb::injectFault(kmdb::FaultKind::Read, "APP_Application", DB_DEADLOCK);
    EXPECT_TRUE(app.isAtleastOneFLRPairDefined(kFlr, 702));
    kmdb::injectFault(kmdb::FaultKind::Read, "APP_Application", DB_DEADLOCK);
    unsigned long client = 1;
    EXPECT_FALSE(app.getDataSourceClientForFLRCopyBack(kFlr, 700, client));
    EXPECT_EQ(1u, client);
}

// State 4 goes onto every pair of set 700 under the default instance, 9 included though it has no
// job. Only the live jobs of those pairs get status 4, unverifiable 0 and a change time in seconds
// between before and after; pairs 8 and 13 keep everything.
TEST_P(FileReplicationPairs, SetPairStateMarksThePairsAndTheirLiveJobs)
{
    pairJob(501, 7);
    pairJob(502, 12);
    pairJob(503, 8);  // another set's pair
    pairJob(504, 13); // another instance
    const long long before = MDTime::getCurrentTimeInMSecs() / 1000;
    EvLogCapture capture;
    EXPECT_TRUE(app.setPairState(4, kJob, kDest, kFileReplicationAgent, 700));
    EXPECT_TRUE(capture.empty()) << allLines(capture);
    const long long after = MDTime::getCurrentTimeInMSecs() / 1000;

    for (int pair : {7, 9, 12})
        EXPECT_EQ("4", pairState(pair)) << pair;
    for (int pair : {8, 13})
        EXPECT_EQ("none", pairState(pair)) << pair;

    EXPECT_EQ(2, countRows("JMRpxJobs", "currentStatus = 4 AND unverifiable = 0 AND lastStateChangeTime BETWEEN " +
                                            str(before) + " AND " + str(after)));
    EXPECT_EQ(2, countRows("JMRpxJobs", "pairId IN (8, 13) AND currentStatus = 1 AND unverifiable = 1 AND "
                                        "lastStateChangeTime = 5"));
}

// With no live jobs the call returns false, yet the pair states are still written, and one line is
// logged under the "Database  " tag with the caller's job.
TEST_P(FileReplicationPairs, SetPairStateWithoutLiveJobsStillSetsThePairs)
{
    EvLogCapture capture;
    EXPECT_FALSE(app.setPairState(3, kJob, kDest, kFileReplicationAgent, 700));
    for (int pair : {7, 9, 12})
        EXPECT_EQ("3", pairState(pair)) << pair;
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("No rows found in jmrpxjobs table", capture.records()[0].text);
    EXPECT_EQ("Database  ", capture.records()[0].tag);
    EXPECT_EQ(kJob, capture.records()[0].jobId);
}

// A set without pairs fails the job update: false, one failure line, and job 501 of pair 7 keeps
// status 1.
TEST_P(FileReplicationPairs, SetPairStateOfASetWithoutPairsIsRefused)
{
    pairJob(501, 7);
    EvLogCapture capture;
    EXPECT_FALSE(app.setPairState(3, kJob, kDest, kFileReplicationAgent, 702));
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ(0u, capture.records()[0].text.find("Failed to update JMRpxJobs with error ["))
        << capture.records()[0].text;
    EXPECT_EQ("Database  ", capture.records()[0].tag);
    EXPECT_EQ(1, countRows("JMRpxJobs", "currentStatus = 1")) << "no row was touched";
}

TEST_P(FileReplicationPairs, SetPairStateBehindABusyWriterFailsWithTheDeadlockCode)
{
    pairJob(501, 7);
    // A short writer timeout lets the busy writer make the job update fail quickly; the timeout is
    // restored after release.
    kmdb::setWriterTimeoutMs(100);
    BusyWriter writer("", "");
    ASSERT_EQ(0, writer.startCode());
    EvLogCapture capture;
    EXPECT_FALSE(app.setPairState(6, kJob, kDest, kFileReplicationAgent, 700));
    writer.release();
    kmdb::setWriterTimeoutMs(5000);
    bool deadlock = false;
    for (const EvLogRecord& r : capture.records())
        deadlock = deadlock || r.text.rfind("Failed to update JMRpxJobs with error [1025], [", 0) == 0;
    EXPECT_TRUE(deadlock) << allLines(capture);
    // The failed update leaves job 501 at status 1.
    EXPECT_EQ(1, countRows("JMRpxJobs", "currentStatus = 1"));
}

}  // namespace file_replication_pairs
}  // namespace
