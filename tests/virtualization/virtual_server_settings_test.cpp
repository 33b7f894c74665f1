// Virtual-server settings of subclients, backup sets and instances.
#include "VirtualizationSupport.h"

namespace {

using namespace vmt;
using kmobj::PropOwner;
namespace names = kmobj::prop;

// Sets up subclient 900 in backup set 410 and instance 300 named vcenter. The ids 901, 411 and 301
// stay unknown for the failure cases.
class VMSettings : public VirtualizationTest {
protected:
    void SetUp() override
    {
        VirtualizationTest::SetUp();
        addSubclient(900, 410);
        addBackupSet(410, "SET-GUID");
        sql("INSERT INTO APP_InstanceName (id, name) VALUES (300, 'vcenter')");
    }
    static bool anyLineStartingWith(const EvLogCapture& log, const std::string& start)
    {
        for (const EvLogRecord& r : log.records())
            if (r.text.rfind(start, 0) == 0)
                return true;
        return false;
    }
    JMAppMgr app;
};
DB_MODES(VMSettings);

// The blob is stored verbatim as a subclient property. An unknown subclient gives false and a
// level-3 AppManager line for job 7 that carries the KM_PROP_NOT_FOUND code.
TEST_P(VMSettings, TheReferenceTimeBlobIsStoredWithItsSubclient)
{
    const std::string blob = "<refTimes vm='a'>1700000000</refTimes>";
    ASSERT_TRUE(app.setReferenceTimeBlob(7, 900, blob, nullptr));
    std::string stored;
    ASSERT_EQ(0, kmobj::getProp(PropOwner::Subclient, 900, names::kVMRefTimesBlob, stored, nullptr));
    EXPECT_EQ(blob, stored);

    EvLogCapture log;
    EXPECT_FALSE(app.setReferenceTimeBlob(7, 901, blob, nullptr));
    const EvLogRecord* line =
        findLine(log, "Failed to setReferenceTimeBlob for subclient [901] ret=" + std::to_string(KM_PROP_NOT_FOUND) + ".");
    ASSERT_TRUE(line) << allLines(log);
    EXPECT_EQ(3, line->level);
    EXPECT_EQ("AppManager", line->tag);
    EXPECT_EQ(7, line->jobId);
}

// An unset backup view level reads as success with mode 0. On an unknown subclient the call fails
// and leaves mode as it was.
TEST_P(VMSettings, TheBackupViewLevelIsTheVirtualAgentMode)
{
    int mode = 77;
    ASSERT_TRUE(app.getVirtualOvuMode(7, 900, mode, nullptr));
    EXPECT_EQ(0, mode);  // never set
    ASSERT_EQ(0, kmobj::setProp(PropOwner::Subclient, 900, names::kBackupViewLevel, 2LL, nullptr));
    ASSERT_TRUE(app.getVirtualOvuMode(7, 900, mode, nullptr));
    EXPECT_EQ(2, mode);

    mode = 77;
    EvLogCapture log;
    EXPECT_FALSE(app.getVirtualOvuMode(7, 901, mode, nullptr));
    EXPECT_EQ(77, mode);
    EXPECT_TRUE(findLine(log, "getBackupViewLevel returned error for subclient [901] ret=" +
                                  std::to_string(KM_PROP_NOT_FOUND) + "."))
        << allLines(log);
}

// The call only reports the backup set's auto-discover flag. Unset gives false with no log, set
// gives true, and an unknown backup set gives false with a logged error.
TEST_P(VMSettings, AutoDiscoveryIsOnlyRead)
{
    EvLogCapture log;
    EXPECT_FALSE(app.runVirtualOvuDiscover(7, 410, nullptr));
    EXPECT_TRUE(log.empty()) << allLines(log);
    ASSERT_EQ(0, kmobj::setProp(PropOwner::BackupSet, 410, names::kESXAutoDiscover, 1LL, nullptr));
    EXPECT_TRUE(app.runVirtualOvuDiscover(7, 410, nullptr));
    EXPECT_FALSE(app.runVirtualOvuDiscover(7, 411, nullptr));
    EXPECT_TRUE(findLine(log, "runVirtualOvuDiscover returned error for backupset [411] ret=" +
                                  std::to_string(KM_PROP_NOT_FOUND) + "."))
        << allLines(log);
}

// The instance type is copied out as set. For an unknown instance the call fails, leaves type at
// 77, and its last log line carries tag AppManager and job 7.
TEST_P(VMSettings, TheInstanceTypeOfAVirtualServerInstance)
{
    unsigned long long type = 77;
    ASSERT_EQ(0, kmobj::setProp(PropOwner::Instance, 300, names::kVirtualServerInstanceType, 12LL, nullptr));
    ASSERT_TRUE(app.getVMInstanceType(7, 300, type));
    EXPECT_EQ(12ULL, type);
    type = 77;
    EvLogCapture log;
    EXPECT_FALSE(app.getVMInstanceType(7, 301, type));
    EXPECT_EQ(77ULL, type);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("AppManager", log.records().back().tag);
    EXPECT_EQ(7, log.records().back().jobId);
}

// ---- the selective virtual machine ----

// ---- the virtual machines picked for a synthetic full ----

}  // namespace
