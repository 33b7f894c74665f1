// Replication policies and snapshot engines, the replication configuration of
// subclients and the release of a job's snapshot volumes.
#include "BlockLevelFixture.h"

#include "objmodel/ReplicationMgr.h"

#include <list>
#include <string>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace replication_policies {

using namespace storagefx;
namespace sp = kmobj::storageprop;

constexpr long long kJob = 5150;

class ReplicationPolicies : public BlockLevelTest {
protected:
    void SetUp() override
    {
        BlockLevelTest::SetUp();
        // Reset on both set-up and tear-down so recorded volume calls and injected failures stay
        // within one test.
        kmrepl::reset();
        // policy: id, name, attribute, engine, multiple destinations, copy manager
        exec("INSERT INTO RMReplicationPolicy (id, name, attribute, snapEngineId, multipleDestination, "
             "copyManagerType) VALUES (1, 'Gold', 7, 10, 1, 5), (2, 'Vault', 8, 11, 0, 6), (3, 'Orphan', 9, 99, 0, 0)");
        // Policy 3 names engine 99, which has no row here, to give the unreadable-engine case.
        exec("INSERT INTO RMSnapEngine (id, name, engineType) VALUES (10, 'Resonar', 4), (11, 'Other', 2)");
    }
    void TearDown() override
    {
        kmrepl::reset();
        BlockLevelTest::TearDown();
    }
    void addContent(int subclientId, int type, const std::string& entry)
    {
        exec("INSERT INTO APP_SubclientContent (subclientId, contentType, data) VALUES (" + std::to_string(subclientId) +
             ", " + std::to_string(type) + ", '" + entry + "')");
    }
    JMAppMgr app;
};
INSTANTIATE_TEST_SUITE_P(Modes, ReplicationPolicies, ::testing::Values(1, 0), modeName);

TEST_P(ReplicationPolicies, PolicyInfoWritesOnlyWhatWasAskedAfterThePolicyWasRead)
{
    std::string name;
    int attribute = -7, engine = -7, copyManager = -7;
    EXPECT_TRUE(app.getReplicationPolicyInfo(kJob, 1, &name, &attribute, &engine, &copyManager));
    EXPECT_EQ("Gold", name);
    EXPECT_EQ(7, attribute);
    // The engine output is the engine's engineType (4 for engine 10), not the engine id.
    EXPECT_EQ(4, engine);
    EXPECT_EQ(5, copyManager);
    // Every out null still reads the policy.
    EXPECT_TRUE(app.getReplicationPolicyInfo(kJob, 2, nullptr, nullptr, nullptr, nullptr));

    // An engine that cannot be read: the other outputs stay written, no log.
    EvLogCapture log;
    name.clear();
    engine = -7;
    // The engine is unreadable: name and attribute are already written, engine stays -7, and the
    // call returns false without logging.
    EXPECT_FALSE(app.getReplicationPolicyInfo(kJob, 3, &name, &attribute, &engine, &copyManager));
    EXPECT_EQ("Orphan", name);
    EXPECT_EQ(9, attribute);
    EXPECT_EQ(-7, engine);
    EXPECT_TRUE(log.empty()) << allLines(log);

    // A missing policy writes nothing.
    name = "kept";
    attribute = engine = copyManager = -7;
    // An unknown policy fails before any output is written, and one record with the AppManager tag
    // and the job id is logged.
    EXPECT_FALSE(app.getReplicationPolicyInfo(kJob, 42, &name, &attribute, &engine, &copyManager));
    EXPECT_EQ("kept", name);
    EXPECT_EQ(-7, attribute);
    EXPECT_EQ(-7, engine);
    EXPECT_EQ(-7, copyManager);
    const EvLogRecord* line = findLine(log, "Error in getting replication policy name [No replication policy with id 42]");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ("AppManager", line->tag);
    EXPECT_EQ(kJob, line->jobId);
}

TEST_P(ReplicationPolicies, EngineAndCopyManagerChecks)
{
    struct Case {
        unsigned long policy;
        bool resonar;
        int engine;
        bool ossv, snapVault, multiple;
    };
    // resonar holds only for policy 1, whose engine type is 4. The engine output becomes 0 when
    // the engine or the policy is missing. ossv, snapVault and multiple follow copyManagerType 5,
    // copyManagerType 6 and multipleDestination.
    const Case cases[] = {
        {1, true, 4, true, false, true},
        {2, false, 2, false, true, false},
        {3, false, 0, false, false, false},  // its engine is missing
        {42, false, 0, false, false, false},  // no such policy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.policy);
        int engine = -1;
        EXPECT_EQ(c.resonar, app.isResonarEngineType(kJob, c.policy, &engine));
        EXPECT_EQ(c.engine, engine);
        EXPECT_EQ(c.resonar, app.isResonarEngineType(kJob, c.policy));
        EXPECT_EQ(c.ossv, app.isCopyManagerTypeOSSV(kJob, c.policy));
        EXPECT_EQ(c.snapVault, app.isCopyManagerTypeSnapVault(kJob, c.policy));
        EXPECT_EQ(c.multiple, app.isMultipleDestinationSnapshotEnabled(kJob, c.policy));
    }
    EvLogCapture log;
    // Of these checks, only the snap-vault and multiple-destination ones are shown to log a
    // missing policy.
    EXPECT_FALSE(app.isCopyManagerTypeSnapVault(kJob, 42));
    EXPECT_FALSE(app.isMultipleDestinationSnapshotEnabled(kJob, 42));
    EXPECT_TRUE(logged(log, "JMAppMgr::isCopyManagerTypeSnapVault(), Failed to check if the engine type is snap vault "
                            "for replication policy [42]."))
        << allLines(log);
    EXPECT_TRUE(logged(log, "Failed to check if multiple destination snapshot is enabled. Error: [No replication "
                            "policy with id 42]"))
        << allLines(log);
}

TEST_P(ReplicationPolicies, VolumeMapIsKeyThenMarkerBytesPerContentEntry)
{
    std::string map = "pre";
    // With no content rows, the call returns true and appends nothing to "pre".
    EXPECT_TRUE(app.getReplicationVolumeMap(1002, map));
    EXPECT_EQ("pre", map);
    addContent(1002, 8, "D:");
    addContent(1002, 3, "C:");
    // Two rows of type 3 still yield one entry for key 3.
    addContent(1002, 3, "E:");  // one key per content type
    map.clear();
    EXPECT_TRUE(app.getReplicationVolumeMap(1002, map));
    // Keys come in ascending order, 3 then 8, each followed by the same fixed bytes. The drive
    // names in the rows do not appear.
    const std::string expected = {'3', 0x15, '-', '1', 0x15, 0x15, '8', 0x15, '-', '1', 0x15, 0x15};
    EXPECT_EQ(expected, map);
    map.clear();
    addContent(1003, 12, "F:");
    EXPECT_TRUE(app.getReplicationVolumeMap(1003, map));
    // A two-digit type is written as its decimal text, "12".
    EXPECT_EQ(std::string("12\x15-1\x15\x15"), map);
    // A subclient that cannot be read still answers true and appends nothing.
    map = "x";
    EXPECT_TRUE(app.getReplicationVolumeMap(9999, map));
    EXPECT_EQ("x", map);
}

TEST_P(ReplicationPolicies, SubclientReplicationSettings)
{
    setProp(1002, sp::kReplicationPolicy, "1");
    setProp(1003, sp::kReplicationPolicy, "-2");
    unsigned long policy = 0;
    EXPECT_TRUE(app.getReplicationPolicyID(1002, &policy));
    EXPECT_EQ(1u, policy);
    EXPECT_TRUE(app.getReplicationPolicyID(1003, &policy));
    // "-2" is widened to unsigned long with its sign, as for the Singlex index server.
    EXPECT_EQ(static_cast<unsigned long>(-2L), policy);
    policy = 9;
    // Subclient 1004 has no policy property: false, and the output stays 9.
    EXPECT_FALSE(app.getReplicationPolicyID(1004, &policy));
    EXPECT_EQ(9u, policy);

    struct Case {
        int subclient;
        const char* allow;  // null: never set
        bool result, doNotAllow;
    };
    const Case cases[] = {
        {1002, nullptr, true, false}, {1003, "1", true, false}, {1004, "0", true, true}, {9999, nullptr, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subclient);
        if (c.allow)
            setProp(c.subclient, sp::kReplicationAllowIncrementals, c.allow);
        bool doNotAllow = true;
        EXPECT_EQ(c.result, app.isDoNotAllowIncrementals(c.subclient, doNotAllow));
        EXPECT_EQ(c.doNotAllow, doNotAllow);
    }

    setProp(1002, sp::kReplicationOverlapping, "1003,1005");
    setProp(1004, sp::kReplicationOverlapping, "1003,x");
    // Starting with {1} shows the result replaces the list rather than appending to it.
    std::list<unsigned long> ids = {1};
    EXPECT_TRUE(app.getOverlappingSubclientList(1002, ids));
    EXPECT_EQ((std::list<unsigned long>{1003, 1005}), ids);
    // No overlapping property gives true and an empty list.
    EXPECT_TRUE(app.getOverlappingSubclientList(1003, ids));
    EXPECT_TRUE(ids.empty());
    // One non-numeric entry, "x", fails the whole list.
    EXPECT_FALSE(app.getOverlappingSubclientList(1004, ids));
    EXPECT_FALSE(app.getOverlappingSubclientList(9999, ids));
}

TEST_P(ReplicationPolicies, VolumeCallsAreRecordedAndTheirFailuresReported)
{
    std::string error = "untouched";
    EXPECT_TRUE(app.unlockWRVolumes(kJob));
    EXPECT_TRUE(app.freeWRVolumes(kJob, error, nullptr));
    EXPECT_TRUE(app.freeWRVolumes(kJob + 1, error, "keep-mounted"));
    EXPECT_TRUE(app.unmountSnaps(kJob, error));
    // The successful calls leave error untouched.
    EXPECT_EQ("untouched", error);
    const std::vector<kmrepl::VolumeCall> calls = kmrepl::recordedCalls();
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ("UnlockVolumesByJobId", calls[0].operation);
    EXPECT_EQ(kJob, calls[0].jobId);
    EXPECT_EQ("FreeWRVolumesByJobId", calls[1].operation);
    // A null text is recorded as empty text.
    EXPECT_EQ("", calls[1].text);  // a null text goes as the empty text
    EXPECT_EQ("keep-mounted", calls[2].text);
    EXPECT_EQ(kJob + 1, calls[2].jobId);
    EXPECT_EQ("UnmountSnapshotsByJobId", calls[3].operation);

    // Each operation is made to fail with a code and a text. The text goes into error, and both
    // appear in the log line.
    kmrepl::failOperation("UnlockVolumesByJobId", 31, "volume busy");
    kmrepl::failOperation("FreeWRVolumesByJobId", 32, "no such volume");
    kmrepl::failOperation("UnmountSnapshotsByJobId", 33, "still mounted");
    EvLogCapture log;
    EXPECT_FALSE(app.unlockWRVolumes(kJob));
    EXPECT_FALSE(app.freeWRVolumes(kJob, error, "x"));
    EXPECT_EQ("no such volume", error);
    EXPECT_FALSE(app.unmountSnaps(kJob, error));
    EXPECT_EQ("still mounted", error);
    EXPECT_TRUE(logged(log, "Failed to unlock volumes. Error [31]::[volume busy]")) << allLines(log);
    EXPECT_TRUE(logged(log, "Failed to free wr volumes. Error [32]::[no such volume]")) << allLines(log);
    EXPECT_TRUE(logged(log, "Failed to unmount wr volumes. Error [33]::[still mounted]")) << allLines(log);
}

}  // namespace replication_policies
}  // namespace
