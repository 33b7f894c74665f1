// Block-level backup and replication settings of subclients, the BLR
// subclients under a parent and the proxy of a BLR job.
#include "BlockLevelFixture.h"

#include "platform/msg/Messages.h"
#include "platform/settings/KMGlobalParam.h"

#include <map>
#include <string>
#include <vector>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace block_level_replication {

using namespace storagefx;
namespace sp = kmobj::storageprop;

// Option key under which the proxy test stores the serialized operation for job kJob and instance
// 0; getProxyForBlockLevelReplication is expected to read the operation back from that key.
constexpr unsigned long long kBlrOption = 737962015;
// Job id passed to every call; the failure lines are checked to carry it as their jobId.
constexpr long long kJob = 4242;
// Text form of KM_PROP_NOT_FOUND; failure lines for the absent subclient 9999 are expected to end
// with it in brackets, e.g. "ret = [" + kNoSubclientCode + "]".
const std::string kNoSubclientCode = std::to_string(KM_PROP_NOT_FOUND);

// Runs against the database of BlockLevelTest, which supplies subclients such as 1001 to 1006 that
// the tests below use without adding them.
class BlockLevel : public BlockLevelTest {
protected:
    JMAppMgr app;

    // A BlockLevelOperation whose requests name these proxies (0: a request
    // without one).
    static std::string operation(const std::vector<int>& proxies)
    {
        TMMsg::BlockLevelOperation op;
        std::vector<WXMessageBase> requests;
        for (int proxy : proxies) {
            BlockReplication::BLRVMOpReq request;
            // A proxy of 0 leaves field 2 unset, so a case can check that a first request without
            // a proxy appends nothing.
            if (proxy != 0)
                request.setint64(2, 2, proxy);
            // Requests keep the order of the argument, so proxies[0] becomes the first request,
            // the only one whose proxy is expected to be used.
            requests.push_back(request);
        }
        op.setlistobject(1, 1, requests);
        // The serialized text is what the tests store as the job's option value.
        return op.serialize();
    }
};
// Each test runs twice, with mode values 1 and 0; modeName gives the two instantiations their
// names.
INSTANTIATE_TEST_SUITE_P(Modes, BlockLevel, ::testing::Values(1, 0), modeName);

TEST_P(BlockLevel, SwitchesReadFalseWhenUnsetOrUnreadable)
{
    struct Case {
        const char* value;  // null: never set
        bool expected;
    };
    // Non-zero numbers read as on ("5" as well as "1"), while "0", an unset switch and the
    // non-numeric "x" all read as off.
    const Case cases[] = {{nullptr, false}, {"0", false}, {"1", true}, {"5", true}, {"x", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        // Emptied each case so the previous case's rows cannot decide the next one.
        exec("DELETE FROM APP_SubClientProp");
        if (c.value) {
            setProp(1001, sp::kUseBlockLevelBackup, c.value);
            setProp(1001, sp::kBlockLevelOptimizeRecovery, c.value);
        }
        // Capture starts after setup, so it holds only what the two reads log; a switch that is
        // unset or unreadable is expected to log nothing.
        EvLogCapture log;
        EXPECT_EQ(c.expected, app.isBlockLevelEnabled(kJob, 1001));
        EXPECT_EQ(c.expected, app.isBlockLevelBackupOptimizeRecovery(kJob, 1001));
        EXPECT_TRUE(log.empty()) << allLines(log);
    }
    // A subclient without configuration is not block level either.
    EXPECT_FALSE(app.isBlockLevelEnabled(kJob, 9999));
    EXPECT_FALSE(app.isBlockLevelBackupOptimizeRecovery(kJob, 9999));
}

TEST_P(BlockLevel, BlrSwitchAndParentAreReadOrLoggedWithTheirDefaults)
{
    setProp(1002, sp::kBlockLevelReplication, "1");
    setProp(1002, sp::kBLRParentSubclient, "1001");
    setProp(1003, sp::kBLRParentSubclient, "-5");
    // Both outputs are preset to values the calls must overwrite, so the checks show that the
    // calls write them.
    bool isBLR = false;
    unsigned long parent = 77;
    EXPECT_TRUE(app.isBlockLevelReplSubClient(kJob, 1002, isBLR));
    EXPECT_TRUE(isBLR);
    // A subclient without the replication switch still succeeds, with isBLR cleared to false.
    EXPECT_TRUE(app.isBlockLevelReplSubClient(kJob, 1001, isBLR));
    EXPECT_FALSE(isBLR);
    EXPECT_TRUE(app.getBlockLevelBackupAppID(kJob, 1002, parent));
    EXPECT_EQ(1001u, parent);
    // Read as a 32-bit number and widened with its sign.
    EXPECT_TRUE(app.getBlockLevelBackupAppID(kJob, 1003, parent));
    // "-5" is read as a signed 32-bit number and widened with its sign, so parent holds the
    // largest unsigned long minus 4.
    EXPECT_EQ(static_cast<unsigned long>(-5L), parent);

    EvLogCapture log;
    // Set to non-default values again, so the failure path is seen writing false and 0.
    isBLR = true;
    parent = 77;
    // An absent subclient makes both lookups fail and log the not-found code under the AppManager
    // tag.
    EXPECT_FALSE(app.isBlockLevelReplSubClient(kJob, 9999, isBLR));
    EXPECT_FALSE(isBLR);
    EXPECT_FALSE(app.getBlockLevelBackupAppID(kJob, 9999, parent));
    EXPECT_EQ(0u, parent);
    const EvLogRecord* line = findLine(
        log, "Failed to check if it is block level subclient for subclient [9999] ret = [" + kNoSubclientCode + "]");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ("AppManager", line->tag);
    EXPECT_EQ(kJob, line->jobId);
    EXPECT_TRUE(logged(log, "Failed to get parent Block Level Backup subclient for subclient [9999] ret = [" +
                                kNoSubclientCode + "]"))
        << allLines(log);
}

TEST_P(BlockLevel, ParentVolumeListFollowsTheByteOrderOfTheKeys)
{
    struct Case {
        std::map<std::string, int> volumes;
        const char* list;
    };
    // Each case lists volume names with their ids; the expected text joins the ids with commas in
    // the byte order of the names, e.g. "D:"=42 and "C:"=41 give "41,42".
    const Case cases[] = {
        {{}, ""},
        {{{"C:", 41}}, "41"},
        {{{"D:", 42}, {"C:", 41}}, "41,42"},
        // 'A' (0x41) before 'b' (0x62) before a byte above 0x7f.
        {{{"b", 2}, {"\xc3\xa9", 3}, {"A", 1}}, "1,2,3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        exec("DELETE FROM APP_SubClientProp");
        // Each volume becomes its own property, named by the prefix followed by the volume name
        // and valued with the id as text.
        for (const auto& v : c.volumes)
            setProp(1002, std::string(sp::kBLRParentVolumePrefix) + v.first, std::to_string(v.second));
        // Preset to "stale" so the check shows the result replaces the output rather than
        // appending to it.
        std::string list = "stale";
        EXPECT_TRUE(app.getParentVolumeSubclientListForBLRSC(kJob, 1002, list));
        EXPECT_EQ(c.list, list);
    }
    // Only the subclient's own current rows count.
    exec("UPDATE APP_SubClientProp SET modified = 5 WHERE attrVal = '3'");
    setProp(1003, std::string(sp::kBLRParentVolumePrefix) + "Z:", "99");
    std::string list;
    EXPECT_TRUE(app.getParentVolumeSubclientListForBLRSC(kJob, 1002, list));
    EXPECT_EQ("1,2", list);

    EvLogCapture log;
    list = "stale";
    // On failure the output is cleared to empty and the not-found code is logged.
    EXPECT_FALSE(app.getParentVolumeSubclientListForBLRSC(kJob, 9999, list));
    EXPECT_EQ("", list);
    EXPECT_TRUE(logged(log, "Failed to get parent Block Level Backup subclient list for subclient [9999] ret = [" +
                                kNoSubclientCode + "]"))
        << allLines(log);
}

TEST_P(BlockLevel, AssociatedBlrSubclientsByParentAndClient)
{
    // Adds a BLR subclient on client 21, which only the all-clients lookup (client 0) is expected
    // to return.
    exec("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES "
         "(1010, 21, 33, 1, 1, 'other-client-blr')");
    setProp(1002, sp::kBLRParentSubclient, "1001");
    setProp(1004, sp::kBLRParentSubclient, "1001");
    setProp(1010, sp::kBLRParentSubclient, "1001");
    setProp(1003, sp::kBLRParentSubclient, "1005");
    // Preset {7} shows that each call replaces the list instead of appending to it.
    std::vector<unsigned long> ids = {7};
    EXPECT_TRUE(app.getAssociatedBlockLevelReplAppIDs(kJob, 0, 1001, ids));
    EXPECT_EQ((std::vector<unsigned long>{1002, 1004, 1010}), ids);
    // Client 20 restricts the result, dropping 1010 because it sits on client 21.
    EXPECT_TRUE(app.getAssociatedBlockLevelReplAppIDs(kJob, 20, 1001, ids));
    EXPECT_EQ((std::vector<unsigned long>{1002, 1004}), ids);
    // 1003 is no subclient's parent, so the call succeeds with an empty list.
    EXPECT_TRUE(app.getAssociatedBlockLevelReplAppIDs(kJob, 0, 1003, ids));
    EXPECT_TRUE(ids.empty());

    // Dropping the table forces a database error, after which the list is expected to be cleared
    // and the failure logged.
    exec("DROP TABLE APP_SubClientProp");
    ids = {7};
    EvLogCapture log;
    EXPECT_FALSE(app.getAssociatedBlockLevelReplAppIDs(kJob, 0, 1001, ids));
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(anyLineHas(log, "Failed to get associated Block Level Replication subclients for subclient [1001] "
                                "ret = ["))
        << allLines(log);
}

TEST_P(BlockLevel, ProxyOfTheFirstBlrRequestIsAppended)
{
    struct Case {
        const char* name;
        const std::string* option;  // null: option not set
        bool result;
        std::vector<unsigned long> proxies;
        const char* line;
    };
    const std::string three = operation({11, 12, 13});
    const std::string withoutProxy = operation({0, 12});
    const std::string none = operation({});
    const std::string empty;
    const std::string junk = "<not-a-message";
    // Only the first request's proxy is appended: three requests add 11 alone, a first request
    // without field 2 adds nothing, and an empty list of requests still succeeds; an empty, unset
    // or unparsable option fails with its own log line.
    const Case cases[] = {
        {"three requests", &three, true, {5, 11}, nullptr},
        {"first without field 2", &withoutProxy, true, {5}, nullptr},
        {"no request", &none, true, {5}, nullptr},
        {"empty option", &empty, false, {5}, "No block level operations found"},
        {"not set", nullptr, false, {5}, "Failed to get block level replication operation option"},
        {"unparsable", &junk, false, {5},
         "Error : Failed to unserialize BlockReplication::BLRVMOpReq from XML [<not-a-message]."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored options are cleared each case so one case's option does not carry over into the
        // next; the "not set" case relies on this.
        EvTask::clearStoredOptions();
        if (c.option)
            EvTask::setStoredOptionString(kJob, 0, kBlrOption, *c.option);
        // The list starts as {5}, so the expected values show the proxy is appended after what the
        // caller already holds.
        std::vector<unsigned long> proxies = {5};
        EvLogCapture log;
        EXPECT_EQ(c.result, app.getProxyForBlockLevelReplication(kJob, proxies));
        EXPECT_EQ(c.proxies, proxies);
        if (c.line) {
            const EvLogRecord* line = findLine(log, c.line);
            ASSERT_NE(nullptr, line) << allLines(log);
            EXPECT_EQ(kJob, line->jobId);
        } else {
            // Each successful case is expected to log nothing.
            EXPECT_TRUE(log.empty()) << allLines(log);
        }
    }
}

TEST_P(BlockLevel, SynthFullMarkCountsAsSetWhenUnreadable)
{
    // With no mark stored, the read succeeds and reports false, overwriting the preset true.
    bool yetToRun = true;
    EXPECT_TRUE(app.isSynthFullYetToRunForBLRSet(kJob, 1002, yetToRun));
    EXPECT_FALSE(yetToRun);
    EXPECT_TRUE(app.setSynthFullYetToRunForBLR(kJob, 1002));
    EXPECT_TRUE(app.isSynthFullYetToRunForBLRSet(kJob, 1002, yetToRun));
    EXPECT_TRUE(yetToRun);
    EXPECT_TRUE(app.removeSynthFullYetToRunForBLR(kJob, 1002));
    EXPECT_TRUE(app.isSynthFullYetToRunForBLRSet(kJob, 1002, yetToRun));
    EXPECT_FALSE(yetToRun);
    // Only 1 is set.
    setProp(1003, sp::kBLRSynthFullYetToRun, "2");
    yetToRun = true;
    EXPECT_TRUE(app.isSynthFullYetToRunForBLRSet(kJob, 1003, yetToRun));
    EXPECT_FALSE(yetToRun);

    EvLogCapture log;
    // A value that is not a number fails the read with KM_PROP_BAD_VALUE and leaves yetToRun true,
    // so an unreadable mark counts as set.
    setProp(1004, sp::kBLRSynthFullYetToRun, "yes");
    yetToRun = false;
    EXPECT_FALSE(app.isSynthFullYetToRunForBLRSet(kJob, 1004, yetToRun));
    EXPECT_TRUE(yetToRun);
    EXPECT_TRUE(logged(log, "Failed to get synth full yet to run prop for Block Level Replication subclient [1004] "
                            "ret = [" + std::to_string(KM_PROP_BAD_VALUE) + "]"))
        << allLines(log);
    // Setting or removing the mark on an absent subclient fails, and each logs the not-found code.
    EXPECT_FALSE(app.setSynthFullYetToRunForBLR(kJob, 9999));
    EXPECT_FALSE(app.removeSynthFullYetToRunForBLR(kJob, 9999));
    EXPECT_TRUE(logged(log, "Failed to set synth full yet to run prop for Block Level Replication subclient [9999] "
                            "ret = [" + kNoSubclientCode + "]"))
        << allLines(log);
    EXPECT_TRUE(logged(log, "Failed to remove synth full yet to run prop for Block Level Replication subclient "
                            "[9999] ret = [" + kNoSubclientCode + "]"))
        << allLines(log);
}

TEST_P(BlockLevel, VolumesWithMissingExtentsAreReadAndResetOnTheCallersTransaction)
{
    setProp(1002, sp::kVolumesWithMissingExtents, "C:,D:");
    std::string list = "stale";
    EXPECT_TRUE(app.getListOfVolumesWithMissingExtents(kJob, 2, 1002, list));
    EXPECT_EQ("C:,D:", list);
    {
        // Reset and read both run on the caller's transaction, so the read sees the cleared list
        // before the rollback undoes it.
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        EXPECT_TRUE(app.resetListOfVolumesWithMissingExtents(kJob, 2, 1002, &tran));
        EXPECT_TRUE(app.getListOfVolumesWithMissingExtents(kJob, 2, 1002, list, &tran));
        EXPECT_EQ("", list);
        tran.rollbackTran();
    }
    // After the rollback the old list is back, so the reset did not commit on its own.
    EXPECT_TRUE(app.getListOfVolumesWithMissingExtents(kJob, 2, 1002, list));
    EXPECT_EQ("C:,D:", list);
    // Without a transaction, the reset lasts.
    EXPECT_TRUE(app.resetListOfVolumesWithMissingExtents(kJob, 2, 1002));
    EXPECT_TRUE(app.getListOfVolumesWithMissingExtents(kJob, 2, 1002, list));
    EXPECT_EQ("", list);

    // No such subclient, and an uninstalled one, have no configuration.
    EvLogCapture log;
    // Both an absent subclient and the uninstalled 1006 fail both calls, clear the output and log
    // "Failed to get subclient info".
    for (unsigned long id : {9999ul, 1006ul}) {
        list = "stale";
        EXPECT_FALSE(app.getListOfVolumesWithMissingExtents(kJob, 2, id, list));
        EXPECT_EQ("", list);
        EXPECT_FALSE(app.resetListOfVolumesWithMissingExtents(kJob, 2, id));
        const std::string n = std::to_string(id);
        EXPECT_TRUE(logged(log, "JMAppMgr::getListOfVolumesWithMissingExtents() Failed to get subclient info for "
                                "subclient [" + n + "]"))
            << allLines(log);
        EXPECT_TRUE(logged(log, "JMAppMgr::resetListOfVolumesWithMissingExtents() Failed to get subclient info [" +
                                    n + "]"))
            << allLines(log);
    }
    // A write the database refuses.
    refuse("APP_SubClientProp", "INSERT");
    EXPECT_FALSE(app.resetListOfVolumesWithMissingExtents(kJob, 2, 1003));
    EXPECT_TRUE(logged(log, "JMAppMgr::resetListOfVolumesWithMissingExtents() Failed to reset list of volumes with "
                            "missing extents for subclient [1003]"))
        << allLines(log);
    // The trigger is dropped before the table, and the read that follows then fails because the
    // table is missing.
    exec("DROP TRIGGER refuse_INSERT_APP_SubClientProp");
    exec("DROP TABLE APP_SubClientProp");
    EXPECT_FALSE(app.getListOfVolumesWithMissingExtents(kJob, 2, 1003, list));
    EXPECT_TRUE(logged(log, "JMAppMgr::getListOfVolumesWithMissingExtents() Failed to get list of volumes with "
                            "missing extents for block level subclient [1003]"))
        << allLines(log);
}

}  // namespace block_level_replication
}  // namespace
