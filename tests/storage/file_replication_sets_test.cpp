// File-replication sets: the sets of a destination client and their sources,
// a set's destination machine (also as of a time), consistency-point
// backups of a source backup set.
#include "ReplicationFixture.h"

#include "jobmanager/JMAppMgr.h"
#include "platform/db/DBResult.h"
#include "platform/db/FaultSeam.h"

#include <string>
#include <vector>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace file_replication_sets {

using namespace replfx;

// Job id handed to the calls that log with a job; the lines they log carry it back.
constexpr long long kJob = 77;

// Client 53 ("dest") holds the file-replication agent with replication sets
// 700 and 701, both with 53 as their destination; only 700 is fed by a
// source backup set (600 of client 50, subclient 3001). Set 702 has no
// destination; set 703 names client 99, which does not exist.
class FileReplicationSets : public ReplicationTest {
protected:
    void SetUp() override
    {
        ReplicationTest::SetUp();
        for (int set : {600, 700, 701, 702, 703})
            addSet(set);
        cfg::addSubclient(3001, kSrc, 33, kDefaultInstance, 600, "source");
        cfg::addSubclient(7001, kDest, kFileReplicationAgent, kDefaultInstance, 700, "pair1");
        cfg::addSubclient(7011, kDest, kFileReplicationAgent, kDefaultInstance, 701, "pair2");
        // A set's destination is stored as the destination client's id in text; set 703 names
        // client 99, which has no client row.
        setSetting(700, setting::kFLRDestinationHost, str(kDest));
        setSetting(701, setting::kFLRDestinationHost, str(kDest));
        setSetting(703, setting::kFLRDestinationHost, "99");
        // Source backup set 600 points at replication set 700 through this setting, which is how a
        // set finds its source and a source finds its set.
        setSetting(600, setting::kFLRRepSet, "700");
    }
    JMAppMgr app;
};
INSTANTIATE_TEST_SUITE_P(Modes, FileReplicationSets, ::testing::Values(1, 0), modeName);

// Both lists are replaced, not appended to: the starting values 1 and 2 are gone after the call. A
// null sources pointer only skips the source list.
TEST_P(FileReplicationSets, DestinationClientListsItsSetsAndTheirSources)
{
    std::vector<unsigned long> sets{1}, sources{2};
    EXPECT_TRUE(app.isDestinationFLRClient(kDest, sets, &sources, nullptr));
    EXPECT_EQ((std::vector<unsigned long>{700, 701}), sets);
    EXPECT_EQ((std::vector<unsigned long>{600}), sources) << "701 has no source backup set";

    sets = {1};
    EXPECT_TRUE(app.isDestinationFLRClient(kDest, sets, nullptr, nullptr));
    EXPECT_EQ((std::vector<unsigned long>{700, 701}), sets);

    // A client without the file-replication agent: both lists emptied.
    sets = {1};
    sources = {2};
    // A client without the file-replication agent returns false and empties both lists.
    EXPECT_FALSE(app.isDestinationFLRClient(kSrc, sets, &sources, nullptr));
    EXPECT_TRUE(sets.empty());
    EXPECT_TRUE(sources.empty());
}

// A failed read of the client's agent types returns false before either list is touched.
TEST_P(FileReplicationSets, DestinationListThatCannotBeReadIsLogged)
{
    // When the agent types cannot be read, both lists stay as they were.
    kmdb::injectFault(kmdb::FaultKind::Read, "ClientAppTypes", DB_DEADLOCK);
    std::vector<unsigned long> sets{1}, sources{2};
    EvLogCapture capture;
    EXPECT_FALSE(app.isDestinationFLRClient(kDest, sets, &sources, nullptr));
    EXPECT_EQ((std::vector<unsigned long>{1}), sets);
    EXPECT_EQ((std::vector<unsigned long>{2}), sources);

    // A failure opening the procedure empties both lists and logs one line under the method's tag
    // with job id 0.
    kmdb::injectFault(kmdb::FaultKind::Procedure, "GetFRsetsWithDestClient", DB_STORAGE);
    capture.clear();
    EXPECT_FALSE(app.isDestinationFLRClient(kDest, sets, &sources, nullptr));
    EXPECT_TRUE(sets.empty());
    EXPECT_TRUE(sources.empty());
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ(0u, capture.records()[0].text.find(
                      "Database error encountered when opening cursor [GetFRsetsWithDestClient], Error = ["))
        << capture.records()[0].text;
    EXPECT_EQ("JMAppMgr::isDestinationFLRClient()", capture.records()[0].tag);
    EXPECT_EQ(0, capture.records()[0].jobId);
}

TEST_P(FileReplicationSets, DestinationListKeepsTheSetsReadBeforeADatabaseError)
{
    // The procedure's second fetch fails: set 700 and its source are kept.
    kmdb::injectFault(kmdb::FaultKind::Read, "GetFRsetsWithDestClient", DB_STORAGE, 1, 1);
    std::vector<unsigned long> sets{1}, sources{2};
    EvLogCapture capture;
    // Rows fetched before the failure are kept and the call still returns true, with one logged
    // line.
    EXPECT_TRUE(app.isDestinationFLRClient(kDest, sets, &sources, nullptr));
    EXPECT_EQ((std::vector<unsigned long>{700}), sets);
    EXPECT_EQ((std::vector<unsigned long>{600}), sources);
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("Database error encountered when opening cursor [GetFRsetsWithDestClient], Error = [" +
                  DBtable::getErrorStr(DB_STORAGE) + "].",
              capture.records()[0].text);
    // No armed read fault is left on the procedure after the call.
    EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, "GetFRsetsWithDestClient"));
}

// The source of set 700 is backup set 600 of agent type 33 with subclient 3001.
TEST_P(FileReplicationSets, SourceOfASet)
{
    KMAppType type{};
    unsigned long set = 0, subclient = 0;
    EXPECT_TRUE(app.getBackupsetInfoForRepset(kJob, 700, type, set, subclient));
    EXPECT_EQ(33, static_cast<int>(type));
    EXPECT_EQ(600u, set);
    EXPECT_EQ(3001u, subclient);

    EvLogCapture capture;
    set = subclient = 5;
    // Set 701 has no source: false, the outputs unwritten, and a level-2 line with the caller's
    // job.
    EXPECT_FALSE(app.getBackupsetInfoForRepset(kJob, 701, type, set, subclient));
    EXPECT_EQ(5u, set);
    const EvLogRecord* line =
        findLine(capture, "JMAppMgr::getBackupsetInfoForRepset(), No backupset id found for repset id [701]");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ(2, line->level);
    EXPECT_EQ(kJob, line->jobId);
}

// Set 701 gains source 610, whose only subclient row has id 0. The call fails with a different
// line than the no-source case and writes none of type, set or subclient.
TEST_P(FileReplicationSets, SourceWhoseFirstRowHasNoSubclientWritesNothing)
{
    addSet(610);
    setSetting(610, setting::kFLRRepSet, "701");
    cfg::addSubclient(0, kSrc, 33, kDefaultInstance, 610, "no subclient");
    KMAppType type = static_cast<KMAppType>(9);
    unsigned long set = 5, subclient = 5;
    EvLogCapture capture;
    EXPECT_FALSE(app.getBackupsetInfoForRepset(kJob, 701, type, set, subclient));
    EXPECT_TRUE(logged(capture, "JMAppMgr::getBackupsetInfoForRepset(), Failed to get backupset info for repset id [701]"))
        << allLines(capture);
    EXPECT_EQ(9, static_cast<int>(type));
    EXPECT_EQ(5u, set);
    EXPECT_EQ(5u, subclient);
}

// A failure opening the source cursor returns false, logs one line with the set id and the error
// text, and leaves the outputs as they were.
TEST_P(FileReplicationSets, SourceReadThatFailsIsLogged)
{
    kmdb::injectFault(kmdb::FaultKind::Read, "JMGetBackupSetForRepSet", DB_STORAGE);
    KMAppType type{};
    unsigned long set = 5, subclient = 5;
    EvLogCapture capture;
    EXPECT_FALSE(app.getBackupsetInfoForRepset(kJob, 700, type, set, subclient));
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("JMAppMgr::getBackupsetInfoForRepset(), Error in opening cursor JMGetBackupSetForRepSet[700]. [" +
                  DBtable::getErrorStr(DB_STORAGE) + "]",
              capture.records()[0].text);
    EXPECT_EQ(5u, set);
}

// A row with a modified time T gives the value for reference times before T; the row with modified
// 0 is the current one. So 999 reads 51, while 1000, 5000 and reference time 0 read 53.
TEST_P(FileReplicationSets, RepsetDestinationAsOfAReferenceTime)
{
    // Set 704's destination was 51 until time 1000, 53 since.
    addSet(704);
    exec("INSERT INTO APP_BackupSetProp (componentNameId, attrName, attrType, attrVal, modified) VALUES "
         "(704, " + cfg::q(setting::kFLRDestinationHost) + ", 7, '51', 1000), "
         "(704, " + cfg::q(setting::kFLRDestinationHost) + ", 7, '53', 0)");
    struct Case {
        long refTime;
        unsigned long expected;
    };
    for (const Case& c : {Case{0, 53}, Case{999, 51}, Case{1000, 53}, Case{5000, 53}}) {
        unsigned long dest = 1;
        EXPECT_TRUE(app.getRepsetDestinationMachine(704, c.refTime, dest)) << c.refTime;
        EXPECT_EQ(c.expected, dest) << c.refTime;
    }

    unsigned long dest = 1;
    // A set without a destination setting returns true with 0, while an unknown set returns false,
    // leaves the output unwritten and logs nothing.
    EXPECT_TRUE(app.getRepsetDestinationMachine(702, 0, dest)) << "no destination reads as 0";
    EXPECT_EQ(0u, dest);
    dest = 1;
    EvLogCapture capture;
    EXPECT_FALSE(app.getRepsetDestinationMachine(999, 0, dest)) << "no such set";
    EXPECT_EQ(1u, dest);
    EXPECT_TRUE(capture.empty());
}

// The set's destination client id is turned into that client's name, "dest.corp" for the
// destination client.
TEST_P(FileReplicationSets, DestinationMachineOfASet)
{
    std::string name;
    unsigned long id = 0;
    EXPECT_TRUE(app.getDestinationMachineForReplicationSet(kJob, 700, name, id));
    EXPECT_EQ("dest.corp", name);
    EXPECT_EQ(static_cast<unsigned long>(kDest), id);

    EvLogCapture capture;
    name = "kept";
    id = 1;
    // Set 702 has no destination: false, the id unwritten, and a logged failure.
    EXPECT_FALSE(app.getDestinationMachineForReplicationSet(kJob, 702, name, id));
    EXPECT_EQ(1u, id);
    EXPECT_TRUE(logged(capture,
                       "JMAppMgr::getDestinationMachineForReplicationSet(), Failed to get destination client for "
                       "repset id [702]"));
    capture.clear();
    // A destination that names no client: the id is written, the name lookup fails.
    EXPECT_FALSE(app.getDestinationMachineForReplicationSet(kJob, 703, name, id));
    EXPECT_EQ(99u, id);
    EXPECT_EQ("kept", name);
    EXPECT_TRUE(capture.empty()) << allLines(capture);
}

TEST_P(FileReplicationSets, ConsistencyPointBackupOfASourceBackupSet)
{
    unsigned long repset = 1;
    // Source backup set 600 points at set 700; set 700 itself has no such setting and reads as 0
    // with true.
    EXPECT_TRUE(app.getFLRRepsetIdForConsistencyPointBackup(kJob, 600, repset));
    EXPECT_EQ(700u, repset);
    repset = 1;
    EXPECT_TRUE(app.getFLRRepsetIdForConsistencyPointBackup(kJob, 700, repset)) << "no replication set: 0";
    EXPECT_EQ(0u, repset);

    std::string name;
    unsigned long id = 0;
    // The source machine of a consistency-point backup is the destination machine of the source's
    // replication set.
    EXPECT_TRUE(app.getSourceMachineForConsistencyPointBackup(kJob, 600, name, id));
    EXPECT_EQ("dest.corp", name);
    EXPECT_EQ(static_cast<unsigned long>(kDest), id);

    EvLogCapture capture;
    repset = 1;
    // An unknown backup set returns false, leaves the output as it was, and is logged.
    EXPECT_FALSE(app.getFLRRepsetIdForConsistencyPointBackup(kJob, 999, repset));
    EXPECT_EQ(1u, repset);
    EXPECT_TRUE(logged(capture,
                       "JMAppMgr::getFLRRepsetIdForConsistencyPointBackup(), Failed to get repset id for backupset "
                       "id [999]"));

    // Without a replication set only the set line: no set is read.
    capture.clear();
    // Set 701 has no replication-set setting, which reads as 0, so the call fails after logging
    // one line under the "AppManager" tag with the caller's job.
    EXPECT_FALSE(app.getSourceMachineForConsistencyPointBackup(kJob, 701, name, id));
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("JMAppMgr::getSourceMachineForConsistencyPointBackup(), Failed to get repset id for backupset id [701]",
              capture.records()[0].text);
    EXPECT_EQ("AppManager", capture.records()[0].tag);
    EXPECT_EQ(kJob, capture.records()[0].jobId);

    // A source whose set has no destination.
    addSet(620);
    setSetting(620, setting::kFLRRepSet, "702");
    capture.clear();
    EXPECT_FALSE(app.getSourceMachineForConsistencyPointBackup(kJob, 620, name, id));
    EXPECT_TRUE(logged(capture,
                       "JMAppMgr::getSourceMachineForConsistencyPointBackup(), Failed to get destination client for "
                       "repset id [702] and backupset id [620]"))
        << allLines(capture);
}

// Only the value "1" turns the switch on; "0", the unparsable "on", a set without the setting and
// an unknown set all read false.
TEST_P(FileReplicationSets, ConsistencyPointSwitch)
{
    setSetting(700, setting::kFLRConsistencyPoint, "1");
    setSetting(701, setting::kFLRConsistencyPoint, "0");
    setSetting(703, setting::kFLRConsistencyPoint, "on");
    EXPECT_TRUE(app.isBackupConsistencyPoint(700));
    EXPECT_FALSE(app.isBackupConsistencyPoint(701));
    EXPECT_FALSE(app.isBackupConsistencyPoint(702)) << "never set";
    EXPECT_FALSE(app.isBackupConsistencyPoint(703)) << "unreadable";
    EXPECT_FALSE(app.isBackupConsistencyPoint(999)) << "no such set";
}

}  // namespace file_replication_sets
}  // namespace
