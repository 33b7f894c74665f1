// Whether a subclient's backup runs as a snapshot backup, its engine, the
// RMAN snap-to-tape path, the snapshot volume unit and snapshot-volume
// workflows.
#include "ReplicationFixture.h"

#include "jobmanager/JMAppMgr.h"
#include "objmodel/StoragePropNames.h"
#include "platform/settings/KMGlobalParam.h"

#include <string>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace snapshot_backup_decisions {

using namespace replfx;

// Job id passed to every decision call; the log checks expect it as the record's jobId.
constexpr long long kJob = 4242;

// Subclients of client 50 in the default instance and backup set 600:
//   3001 type 33 (turbo-capable), 3002 type 105, 3003 type 33 uninstalled,
//   3004 type 22 (Oracle) of instance 4 "ora", 3005 type 22 of instance 4.
class SnapshotDecisions : public ReplicationTest {
protected:
    // Subclient 3003 differs from 3001 only by the extra 0x4 argument, and every lookup of it
    // below is expected to fail. 3004 and 3005 share instance 4, which the RMAN switch test reads.
    void SetUp() override
    {
        ReplicationTest::SetUp();
        addSet(600);
        cfg::addInstance(4, "ora");
        cfg::addSubclient(3001, kSrc, 33, kDefaultInstance, 600, "fs");
        cfg::addSubclient(3002, kSrc, 105, kDefaultInstance, 600, "other");
        cfg::addSubclient(3003, kSrc, 33, kDefaultInstance, 600, "gone", 0x4);
        cfg::addSubclient(3004, kSrc, 22, 4, 600, "ora-block");
        cfg::addSubclient(3005, kSrc, 22, 4, 600, "ora");
    }
    JMAppMgr app;
};
INSTANTIATE_TEST_SUITE_P(Modes, SnapshotDecisions, ::testing::Values(1, 0), modeName);

// The decision order shown by the cases is as follows. An id below 1 or an unknown subclient gives
// regular backup. For turbo-capable type 33, any first turbo job id other than 0 means turbo mode
// and a regular backup; 0 or none falls through to the switch, where only "1" enables. Type 105
// skips the turbo check. Note that the uninstalled case's line ends in an extra ".".
TEST_P(SnapshotDecisions, SnapBackupDecidedByTurboModeThenTheSwitch)
{
    const std::string regular = ". Assuming current job type as regular backup.";
    struct Case {
        const char* what;
        unsigned long subclient;
        const char* firstTurboJob;  // null: never set
        const char* enabled;        // null: never set
        bool expected;
        std::string line;  // the one line logged, or empty for none
        const char* tag;
    };
    const Case cases[] = {
        {"an id below 1", 0, nullptr, "1", false, "Invalid subclientID [0] is passed" + regular, "JobSvr Obj"},
        {"an unknown subclient", 9999, nullptr, "1", false,
         "Failed to get application type for subclientID [9999]" + regular, "JobSvr Obj"},
        {"turbo-capable, first turbo job 5", 3001, "5", "1", false,
         "subclient with id [3001] is in Turbo Mode" + regular, "JobSvr Obj"},
        {"turbo-capable, first turbo job 1", 3001, "1", "1", false,
         "subclient with id [3001] is in Turbo Mode" + regular, "JobSvr Obj"},
        {"turbo-capable, not in turbo mode, enabled", 3001, "0", "1", true, "", nullptr},
        {"turbo-capable, never in turbo mode, disabled", 3001, nullptr, "0", false, "", nullptr},
        {"turbo-capable, switch never set", 3001, nullptr, nullptr, false, "", nullptr},
        {"turbo job id unreadable", 3001, "soon", "1", false,
         "Failed to get first turbo jobid for subclient with id [3001]" + regular, "JobSvr Obj"},
        {"type 105 is never checked for turbo", 3002, "5", "1", true, "", nullptr},
        {"type 105 disabled", 3002, "5", "0", false, "", nullptr},
        {"an uninstalled turbo-capable subclient", 3003, nullptr, "1", false,
         "Failed to check if subclient with id [3003] is in Turbo Mode" + regular + ".", "JobSvr Obj"},
        {"switch unreadable", 3002, nullptr, "yes", false,
         "Could not get snapbackup setting for subclient 3002 ret = " + str(KM_PROP_BAD_VALUE) + ".", "AppManager"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing all subclient properties keeps one case's settings out of the next.
        exec("DELETE FROM APP_SubClientProp");
        if (c.firstTurboJob)
            subclientSetting(static_cast<int>(c.subclient), kmobj::prop::kFirstTurboJobId, c.firstTurboJob);
        if (c.enabled)
            subclientSetting(static_cast<int>(c.subclient), setting::kEnableSnapBackups, c.enabled);
        EvLogCapture capture;
        EXPECT_EQ(c.expected, app.isSnapBackupEnabled(kJob, kSrc, c.subclient, nullptr));
        if (c.line.empty()) {
            EXPECT_TRUE(capture.empty()) << allLines(capture);
            continue;
        }
        ASSERT_EQ(1u, capture.size()) << allLines(capture);
        EXPECT_EQ(c.line, capture.records()[0].text);
        EXPECT_EQ(c.tag, capture.records()[0].tag);
        EXPECT_EQ(kJob, capture.records()[0].jobId);
    }
}

// A switch written on an uncommitted transaction is seen only when that transaction is passed in;
// after the rollback, a read without it finds nothing and answers false.
TEST_P(SnapshotDecisions, SnapBackupSwitchSeesTheCallersTransaction)
{
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, kmobj::setProp(kmobj::PropOwner::Subclient, 3002, setting::kEnableSnapBackups, 1LL, &tran));
    EXPECT_TRUE(app.isSnapBackupEnabled(kJob, kSrc, 3002, &tran));
    tran.rollbackTran();
    EXPECT_FALSE(app.isSnapBackupEnabled(kJob, kSrc, 3002, nullptr));
}

// Engine 99 is preset before each call to show it is always overwritten: with 7 when set, and with
// 0 when never set or when the subclient is unknown. Only the unknown subclient returns a non-zero
// code, KM_PROP_NOT_FOUND, and logs.
TEST_P(SnapshotDecisions, EngineTypeOrZeroWithTheCode)
{
    subclientSetting(3001, setting::kSnapEngine, "7");
    unsigned long engine = 99;
    EXPECT_EQ(0, app.getSnapEngineType(kJob, 3001, engine, nullptr));
    EXPECT_EQ(7u, engine);
    engine = 99;
    EXPECT_EQ(0, app.getSnapEngineType(kJob, 3002, engine, nullptr)) << "never set";
    EXPECT_EQ(0u, engine);

    EvLogCapture capture;
    engine = 99;
    EXPECT_EQ(KM_PROP_NOT_FOUND, app.getSnapEngineType(kJob, 9999, engine, nullptr));
    EXPECT_EQ(0u, engine);
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ("Could not get engine type for subclient 9999 ret = " + str(KM_PROP_NOT_FOUND) + ".",
              capture.records()[0].text);
    EXPECT_EQ("AppManager", capture.records()[0].tag);
}

// The order the cases show: a non-zero block-level setting answers false before either switch is
// read; otherwise a subclient switch of "1" answers true; otherwise the instance switch decides.
// An unreadable subclient switch falls through silently, while an unreadable instance switch gives
// false and one line with KM_PROP_BAD_VALUE.
TEST_P(SnapshotDecisions, RmanSnapToTapeFromTheSubclientThenItsInstance)
{
    struct Case {
        const char* what;
        unsigned long subclient;
        const char* blockLevel;
        const char* subclientSwitch;
        const char* instanceSwitch;
        bool expected;
        bool logsFailure;
    };
    const Case cases[] = {
        {"the subclient's switch", 3005, nullptr, "1", "0", true, false},
        {"the instance's when the subclient's is off", 3005, nullptr, "0", "1", true, false},
        {"the instance's when the subclient's is never set", 3005, nullptr, nullptr, "1", true, false},
        {"both off", 3005, nullptr, "0", "0", false, false},
        // Unreadable RMAN switches would log: block level answers first.
        {"a block-level subclient reads neither switch", 3004, "1", "bad", "bad", false, false},
        {"block level 0 is not block level", 3005, "0", "1", nullptr, true, false},
        // The last read decides, with its code.
        {"the subclient's switch unreadable, the instance's on", 3005, nullptr, "bad", "1", true, false},
        {"the subclient's switch unreadable, the instance's off", 3005, nullptr, "bad", "0", false, false},
        {"the instance's switch unreadable", 3005, nullptr, "0", "bad", false, true},
        {"both unreadable", 3005, nullptr, "bad", "bad", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both the subclient and the instance properties are cleared, since the switch is read
        // from either level.
        exec("DELETE FROM APP_SubClientProp");
        exec("DELETE FROM APP_InstanceProp");
        const int sc = static_cast<int>(c.subclient);
        if (c.blockLevel)
            subclientSetting(sc, kmobj::storageprop::kUseBlockLevelBackup, c.blockLevel);
        if (c.subclientSwitch)
            subclientSetting(sc, setting::kRmanSnapToTape, c.subclientSwitch);
        if (c.instanceSwitch)
            instanceSetting(4, setting::kRmanSnapToTape, c.instanceSwitch);
        EvLogCapture capture;
        EXPECT_EQ(c.expected, app.isRmanSnapToTapeEnabled(kJob, c.subclient, nullptr));
        if (c.logsFailure) {
            ASSERT_EQ(1u, capture.size()) << allLines(capture);
            EXPECT_EQ("Could not get Rman Snap to tape enabled setting for subclient 3005 ret = " +
                          str(KM_PROP_BAD_VALUE) + ".",
                      capture.records()[0].text);
        } else {
            EXPECT_TRUE(capture.empty()) << allLines(capture);
        }
    }

    // A subclient whose configuration cannot be read answers false and logs the subclient id,
    // whether it is uninstalled (3003) or unknown (9999).
    EvLogCapture capture;
    EXPECT_FALSE(app.isRmanSnapToTapeEnabled(kJob, 3003, nullptr)) << "uninstalled: no subclient";
    EXPECT_TRUE(logged(capture, "JMAppMgr::isRmanSnapToTapeEnabled() Failed to get subclient conf [3003]"));
    EXPECT_FALSE(app.isRmanSnapToTapeEnabled(kJob, 9999, nullptr));
    EXPECT_TRUE(logged(capture, "JMAppMgr::isRmanSnapToTapeEnabled() Failed to get subclient conf [9999]"));
}

// The unit's client is its subclient's client (kSrc, named "src"), its type is the subclient's
// agent type, and its name is the subclient's name. The name pointer is optional: nullptr skips
// it.
TEST_P(SnapshotDecisions, VolumeUnitNamesItsClientTypeAndName)
{
    unsigned long clientId = 0;
    std::string clientName, unitName;
    KMAppType type{};
    EXPECT_TRUE(app.getSnapshotVolumeUnitInfo(kJob, 3002, clientId, clientName, type, &unitName));
    EXPECT_EQ(static_cast<unsigned long>(kSrc), clientId);
    EXPECT_EQ("src", clientName);
    EXPECT_EQ(105, static_cast<int>(type));
    EXPECT_EQ("other", unitName);

    clientId = 0;
    clientName.clear();
    EXPECT_TRUE(app.getSnapshotVolumeUnitInfo(kJob, 3001, clientId, clientName, type, nullptr));
    EXPECT_EQ(static_cast<unsigned long>(kSrc), clientId);
    EXPECT_EQ(33, static_cast<int>(type));
}

// The outputs are filled in order, the type first and then the client. Client 77 has no row, so
// type 105 is written while the name and id keep their presets "before" and 5. An unknown unit
// fails before the type, which therefore stays 1.
TEST_P(SnapshotDecisions, VolumeUnitFailuresKeepWhatWasWritten)
{
    // A unit whose client has no row: its type is written, the names not.
    cfg::addSubclient(3010, 77, 105, kDefaultInstance, 600, "orphan");
    unsigned long clientId = 5;
    std::string clientName = "before";
    KMAppType type{};
    EvLogCapture capture;
    EXPECT_FALSE(app.getSnapshotVolumeUnitInfo(kJob, 3010, clientId, clientName, type, nullptr));
    EXPECT_EQ(105, static_cast<int>(type));
    EXPECT_EQ("before", clientName);
    EXPECT_EQ(5u, clientId);
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ("Failed to get client name for snapshot volume unit id [3010]", capture.records()[0].text);
    EXPECT_EQ("AppManager", capture.records()[0].tag);
    EXPECT_EQ(kJob, capture.records()[0].jobId);

    capture.clear();
    type = static_cast<KMAppType>(1);
    EXPECT_FALSE(app.getSnapshotVolumeUnitInfo(kJob, 9999, clientId, clientName, type, nullptr));
    EXPECT_EQ(1, static_cast<int>(type));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ("Failed to get application id for snapshot volume unit id [9999]", capture.records()[0].text);
}

// A NULL mount host reads as an empty string and still succeeds. An unknown workflow id returns
// false, keeps both outputs and logs nothing.
TEST_P(SnapshotDecisions, WorkflowNameAndMountHost)
{
    exec("INSERT INTO APP_SnapshotVolWorkFlow (id, name, mountHostName) VALUES (5, 'nightly', 'mount.corp'), "
         "(6, 'unmounted', NULL)");
    std::string name, host;
    EXPECT_TRUE(app.getWorkFlowName(kJob, 5, name));
    EXPECT_EQ("nightly", name);
    EXPECT_TRUE(app.getWorkFlowMountHost(kJob, 5, host));
    EXPECT_EQ("mount.corp", host);
    host = "x";
    EXPECT_TRUE(app.getWorkFlowMountHost(kJob, 6, host));
    EXPECT_EQ("", host);

    EvLogCapture capture;
    name = host = "kept";
    EXPECT_FALSE(app.getWorkFlowName(kJob, 7, name));
    EXPECT_FALSE(app.getWorkFlowMountHost(kJob, 7, host));
    EXPECT_EQ("kept", name);
    EXPECT_EQ("kept", host);
    EXPECT_TRUE(capture.empty()) << "the workflow reads log nothing";
}

}  // namespace snapshot_backup_decisions
}  // namespace
