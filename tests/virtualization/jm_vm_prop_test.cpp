// The per-VM property set: each setter marks its own bit, the store writes
// the marked properties in its fixed order as the text forms, and the loads
// read them back.
#include "VirtualizationSupport.h"

#include "jobmanager/virtualization/jmvmprop/JMVMProp.h"
#include "jobmanager/virtualization/jmvmprop/JMVMPropNames.h"
#include "platform/db/FaultSeam.h"
#include "platform/strings/BasicConversion.h"

#include <climits>
#include <cmath>
#include <functional>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace jm_vm_prop {

using namespace vmt;

// kJob is the job whose master row SetUp adds, and kVm is the client whose rows propRows reads
// back.
constexpr int kJob = 100;
constexpr int kVm = 7;

struct SetterCase {
    // The property's bit in the dirty mask and its index into jmvm::kPropertyNames.
    int bit;
    const char* name;
    std::function<void(JMVMProp&)> set;
    // The exact text the store writes for the value that set produces.
    const char* text;  // as stored
};

// One value per property, chosen to show its text form.
const std::vector<SetterCase>& setterCases()
{
    // The list is ordered by bit, so setterCases()[b] is the case of bit b, which storeOrder and
    // the name check rely on.
    static const std::vector<SetterCase> cases = {
        {0, "vmHardwareVersion", [](JMVMProp& v) { v.setVMHardwareVersion("vmx-19"); }, "vmx-19"},
        {1, "vmTransportMode", [](JMVMProp& v) { v.setVMTransportMode("hotadd"); }, "hotadd"},
        {2, "vmCBTStatus", [](JMVMProp& v) { v.setVMCBTStatus("Enabled"); }, "Enabled"},
        {3, "vmBackupType", [](JMVMProp& v) { v.setVMBackupType(2); }, "2"},
        {4, "vmSize", [](JMVMProp& v) { v.setVMSize(18446744073709551615ULL); }, "18446744073709551615"},
        {5, "vmBackupStartTime", [](JMVMProp& v) { v.setVMBackStartTime(1700000000UL); }, "1700000000"},
        {6, "vmBackupEndTime", [](JMVMProp& v) { v.setVMBackEndTime(1700000100UL); }, "1700000100"},
        {7, "vmFailureReason", [](JMVMProp& v) { v.setVMFailureReason("disk 'A' failed"); }, "disk 'A' failed"},
        {8, "vmStatus", [](JMVMProp& v) { v.setVMStatus(-3); }, "-3"},
        {9, "vmUsedSpace", [](JMVMProp& v) { v.setVMUsedSpace(123); }, "123"},
        {10, "vmOperatingSystem", [](JMVMProp& v) { v.setVMOperatingSystem("Linux"); }, "Linux"},
        {11, "vmStubStatus", [](JMVMProp& v) { v.setVMStubStatus(1); }, "1"},
        {12, "vmGUID", [](JMVMProp& v) { v.setVMGUID("42-ab"); }, "42-ab"},
        {13, "vmAgent", [](JMVMProp& v) { v.setVMAgent("VSA"); }, "VSA"},
        {14, "vmPowerState", [](JMVMProp& v) { v.setVMPoweredOffSince(99); }, "99"},
        {15, "vmHost", [](JMVMProp& v) { v.setVMHost("esx1"); }, "esx1"},
        {16, "vmToolsVersion", [](JMVMProp& v) { v.setToolsVersion("12.1"); }, "12.1"},
        {17, "vmGuestSize", [](JMVMProp& v) { v.setVMGuestSize(5000); }, "5000"},
        {18, "vmIsArchivedByCurrJob", [](JMVMProp& v) { v.setIsArchivedByCurrentJob(true); }, "1"},
        {19, "vmIsPoweredOffByCurrJob", [](JMVMProp& v) { v.setIsPoweredOffByCurrentJob(false); }, "0"},
        {20, "vmIsGuestSizeValid", [](JMVMProp& v) { v.setIsGuestSizeValid(true); }, "1"},
        {21, "vmDestinationVM", [](JMVMProp& v) { v.setDestinationVM("dest"); }, "dest"},
        {22, "vmRestoredSize", [](JMVMProp& v) { v.setRestoredSize(77); }, "77"},
        {23, "vmPowerStatus", [](JMVMProp& v) { v.setPowerStatus(4); }, "4"},
        {24, "vmSyncStatus", [](JMVMProp& v) { v.setSyncStatus(App::VSAReplicationStatus(3)); }, "3"},
        {25, "vmLastSyncedBkpJob", [](JMVMProp& v) { v.setLastSyncedBkpJob(88); }, "88"},
        {26, "vmApplJobDetails", [](JMVMProp& v) { v.setApplJobDetails("details"); }, "details"},
        {27, "vmInstanceSize", [](JMVMProp& v) { v.setInstanceSize("m5.large"); }, "m5.large"},
        {28, "vmHostVersion", [](JMVMProp& v) { v.setHostVersion("8.0"); }, "8.0"},
        {29, "vmPseudoJobID", [](JMVMProp& v) { v.setPseudoVMJobId(501); }, "501"},
        {30, "vmDatastore", [](JMVMProp& v) { v.setDatastore("ds1"); }, "ds1"},
        {31, "vmApplAwareWorkFlowJobId", [](JMVMProp& v) { v.setApplAwareWorkflowJobId(9); }, "9"},
        {32, "vmESXProxy", [](JMVMProp& v) { v.setESXProxy("proxy"); }, "proxy"},
        {33, "vmNumHostCPUSockets", [](JMVMProp& v) { v.setHostCPUSockets(2); }, "2"},
        {34, "vmTotalFiles", [](JMVMProp& v) { v.setTotalFiles(10); }, "10"},
        {35, "vmSuccessfulCIedFiles", [](JMVMProp& v) { v.setSuccessfulCIedFiles(8); }, "8"},
        {36, "vmFailedCIedFiles", [](JMVMProp& v) { v.setFailedCIedFiles(2); }, "2"},
        {37, "vmDestinationVendor", [](JMVMProp& v) { v.setDestinationVendor(7); }, "7"},
        {38, "vmPercentComplete", [](JMVMProp& v) { v.setPercentCompleted(50); }, "50"},
        {39, "vmVmSourceBkpJobId", [](JMVMProp& v) { v.setVmSourceBkpJobId(600); }, "600"},
        {40, "vmArchFileId", [](JMVMProp& v) { v.setArchFileId(700); }, "700"},
        {41, "vmAppId", [](JMVMProp& v) { v.setAppId(800); }, "800"},
        {42, "vmAppGuid", [](JMVMProp& v) { v.setAppGuid("app-guid"); }, "app-guid"},
        {43, "vmBackupSetGuid", [](JMVMProp& v) { v.setBackupSetGuid("set-guid"); }, "set-guid"},
        {44, "vmCreateSnapshotDuration", [](JMVMProp& v) { v.setCreateSnapshotDuration(4294967295u); }, "-1"},
        {45, "vmDeleteSnapshotDuration", [](JMVMProp& v) { v.setDeleteSnapshotDuration(2147483648u); },
         "-2147483648"},
        {46, "vmSnapshotSize", [](JMVMProp& v) { v.setSnapshotSize(1024); }, "1024"},
        {47, "vmBkpLevel", [](JMVMProp& v) { v.setBkpLevel(2); }, "2"},
        {48, "vmLastSuccessfulBackupTime", [](JMVMProp& v) { v.setLastSuccessfulBackupTime(1699999999); },
         "1699999999"},
        {49, "vmCurrentThroughput", [](JMVMProp& v) { v.setCurrentThroughput(12.5f); }, "12.5"},
        {50, "vmAverageThroughput", [](JMVMProp& v) { v.setAverageThroughput(0.1f); }, "0.100000001"},
        {51, "vmBackupErrorFlags", [](JMVMProp& v) { v.setBackupErrorFlags(16); }, "16"},
    };
    return cases;
}

// The names in the order a store of every property writes them.
std::vector<std::string> storeOrder()
{
    // The store writes bits 0 to 14, then 18 and 19 (the two current-job flags), then 15, 16 and
    // 17, then 20 to 51. That is why vmIsArchivedByCurrJob comes before vmHost.
    std::vector<int> bits;
    for (int b = 0; b <= 14; ++b)
        bits.push_back(b);
    for (int b : {18, 19, 15, 16, 17})
        bits.push_back(b);
    for (int b = 20; b <= 51; ++b)
        bits.push_back(b);
    std::vector<std::string> names;
    for (int b : bits)
        names.push_back(setterCases()[b].name);
    return names;
}

class VMPropertySet : public VirtualizationTest {
protected:
    void SetUp() override
    {
        VirtualizationTest::SetUp();
        ASSERT_EQ(0, addMasterRow(kJob));
    }
    // Applying every setter marks all 52 bits.
    static void setAll(JMVMProp& vm)
    {
        for (const SetterCase& c : setterCases())
            c.set(vm);
    }
};
DB_MODES(VMPropertySet);

TEST_P(VMPropertySet, EachSetterMarksItsOwnBitAndStoresItsName)
{
    ASSERT_EQ(52u, setterCases().size());
    for (const SetterCase& c : setterCases()) {
        SCOPED_TRACE(c.name);
        // Bit b must name the same property in the names table and in this list.
        ASSERT_EQ(std::string(c.name), jmvm::kPropertyNames[c.bit]);
        // The client job 33 given here is written into each row's fourth field.
        JMVMProp vm(kJob, kLocalZorbit, kVm, 33, nullptr);
        EXPECT_EQ(0ULL, vm.getDirtyMask());
        c.set(vm);
        // A repeated setter sets the same bit again, so the mask still has exactly one bit.
        c.set(vm);  // twice: still its one bit
        EXPECT_EQ(1ULL << c.bit, vm.getDirtyMask());
        // An insert-only store of one marked property writes one row of type 2 with client job 33.
        ASSERT_EQ(0, vm.SetVMPropertiesInDB(true));
        EXPECT_EQ((std::vector<PropRow>{{c.name, c.text, 2, 33}}), propRows(kJob, kVm));
        // Clearing the table lets the next case's single row be compared alone.
        sql("DELETE FROM APP_VMProp");
    }
}

TEST_P(VMPropertySet, NewObjectReadsAsZeroEverywhere)
{
    JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
    EXPECT_EQ(0, vm.getVMStatus());
    EXPECT_EQ(0, static_cast<int>(vm.getSyncStatus()));
    EXPECT_EQ(0UL, vm.getLastSyncedBkpJob());
    EXPECT_EQ(0, vm.getHostCPUSockets());
    EXPECT_EQ(0, vm.getDestinationVendor());
    EXPECT_EQ(0, vm.getAppId());
    EXPECT_FALSE(vm.getIsArchivedByCurrentJob());
    EXPECT_EQ("", vm.getBackupsetGuid());
    EXPECT_EQ(0.0f, vm.getAverageThroughput());
}

TEST_P(VMPropertySet, EveryPropertyIsStoredInTheFixedOrderAndReadBack)
{
    JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
    setAll(vm);
    // (1 << 52) − 1 has the low 52 bits set, one per setter.
    EXPECT_EQ((1ULL << 52) - 1, vm.getDirtyMask());
    ASSERT_EQ(0, vm.SetVMPropertiesInDB(true));
    // Rows come back in insertion order, which here is the store's fixed order.
    EXPECT_EQ(storeOrder(), propNames(kJob, kVm));

    JMVMProp all(kJob, kLocalZorbit, kVm, 0, nullptr);
    ASSERT_TRUE(all.FetchAllVMProperties());
    // Loading every row marks nothing, even though every property changed from zero.
    EXPECT_EQ(0ULL, all.getDirtyMask());
    EXPECT_EQ(18446744073709551615ULL, all.getVMSize());
    EXPECT_EQ(-3, all.getVMStatus());
    EXPECT_EQ(99ULL, all.getVMPoweredOffSince());
    EXPECT_TRUE(all.getIsArchivedByCurrentJob());
    EXPECT_EQ(3, static_cast<int>(all.getSyncStatus()));
    // The "-1" text loads back as 4294967295, so the signed text form does not lose the unsigned
    // value.
    EXPECT_EQ(4294967295u, all.getCreateSnapshotDuration());
    EXPECT_EQ(2147483648u, all.getDeleteSnapshotDuration());
    EXPECT_EQ(12.5f, all.getCurrentThroughput());
    EXPECT_EQ(0.1f, all.getAverageThroughput());
    EXPECT_EQ("disk 'A' failed", all.getVMFailureReason());
    EXPECT_EQ("dest", all.getDestinationVM());

    // The fixed set leaves out what is not in it.
    JMVMProp fixed(kJob, kLocalZorbit, kVm, 0, nullptr);
    ASSERT_EQ(0, fixed.FetchVMProperties());
    EXPECT_EQ(4294967295u, fixed.getCreateSnapshotDuration());
    EXPECT_EQ(1700000100UL, fixed.getVMBackEndTime());
    EXPECT_EQ(501, fixed.getPseudoVMJobId());
    EXPECT_EQ("", fixed.getDestinationVM());
    EXPECT_EQ(0.0f, fixed.getCurrentThroughput());
}

TEST_P(VMPropertySet, TextFormsReadBackWhatTheyWrite)
{
    std::string text;
    // Each type's text form parses back to the same value, including the extremes.
    for (int v : {0, -1, INT_MIN, INT_MAX}) {
        int back = 7;
        BasicConversion::toString(v, text);
        EXPECT_TRUE(BasicConversion::fromString(back, text));
        EXPECT_EQ(v, back) << text;
    }
    for (unsigned long v : {0UL, ULONG_MAX}) {
        unsigned long back = 7;
        BasicConversion::toString(v, text);
        EXPECT_TRUE(BasicConversion::fromString(back, text));
        EXPECT_EQ(v, back) << text;
    }
    for (unsigned long long v : {0ULL, 18446744073709551615ULL}) {
        unsigned long long back = 7;
        BasicConversion::toString(v, text);
        EXPECT_TRUE(BasicConversion::fromString(back, text));
        EXPECT_EQ(v, back) << text;
    }
    for (bool v : {true, false}) {
        bool back = !v;
        BasicConversion::toString(v, text);
        EXPECT_TRUE(BasicConversion::fromString(back, text));
        EXPECT_EQ(v, back) << text;
    }
    // "0" parses as false, matching the "0" the store writes for false.
    bool fromZero = true;
    EXPECT_TRUE(BasicConversion::fromString(fromZero, "0"));
    EXPECT_FALSE(fromZero);
    // Values from tiny to near the float limit read back exactly.
    for (float v : {0.0f, 0.1f, -2.5f, 1e-30f, 3.4e38f, 123456.789f}) {
        float back = 7;
        BasicConversion::toString(v, text);
        EXPECT_TRUE(BasicConversion::fromString(back, text));
        EXPECT_EQ(v, back) << text;
    }
}

TEST_P(VMPropertySet, TheStoreStopsAtAValueOverTheLimit)
{
    struct Case {
        const char* what;
        // vmHost is stored third, so a refused host ends the store after two rows have been
        // written.
        std::string host;  // bit 15: after bits 0 and 18, before 16 and 20
        long long result;
        std::vector<std::string> written;
    };
    // The limit counts bytes: 512 of these two-byte characters make exactly 1024 bytes and pass,
    // while 513 make 1026 and fail.
    const std::string utf8Char = "\xC3\xA9";  // two bytes
    std::string utf8_512, utf8_513;
    for (int i = 0; i < 512; ++i)
        utf8_512 += utf8Char;
    utf8_513 = utf8_512 + utf8Char;
    // Up to 1024 bytes the store writes all five rows and returns 0. Past that it returns 1000
    // with the first two rows kept, and vmToolsVersion and vmIsGuestSizeValid are never written.
    const std::vector<Case> cases = {
        {"1024 bytes", std::string(1024, 'h'), 0,
         {"vmHardwareVersion", "vmIsArchivedByCurrJob", "vmHost", "vmToolsVersion", "vmIsGuestSizeValid"}},
        {"1025 bytes", std::string(1025, 'h'), 1000, {"vmHardwareVersion", "vmIsArchivedByCurrJob"}},
        {"512 two-byte characters", utf8_512, 0,
         {"vmHardwareVersion", "vmIsArchivedByCurrJob", "vmHost", "vmToolsVersion", "vmIsGuestSizeValid"}},
        {"513 two-byte characters", utf8_513, 1000, {"vmHardwareVersion", "vmIsArchivedByCurrJob"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The limit applies to both the insert-only path and the look-up-then-update path.
        for (bool insertOnly : {true, false}) {
            JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
            vm.setVMHardwareVersion("hw");
            vm.setIsArchivedByCurrentJob(true);
            vm.setVMHost(c.host);
            vm.setToolsVersion("tools");
            vm.setIsGuestSizeValid(true);
            EvLogCapture log;
            EXPECT_EQ(c.result, vm.SetVMPropertiesInDB(insertOnly));
            EXPECT_EQ(c.written, propNames(kJob, kVm));
            if (c.result == 1000)
                EXPECT_TRUE(findLine(log, "JMVMProp::SetProperty(), Error: Prop name [vmHost] or value [" + c.host +
                                              "] is longer than [1024] characters"))
                    << allLines(log);
            else
                EXPECT_EQ(c.host, propValues(kJob, kVm, "vmHost").at(0));
            // Each pass starts with an empty table, so the written names are this pass's only.
            sql("DELETE FROM APP_VMProp");
        }
    }
    // A name over the limit is refused the same way, by either write.
    JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
    EvLogCapture log;
    const std::string longName(1025, 'n');
    // A name over 1024 bytes is refused with 1000 before any row is looked up or added, and the
    // table stays empty.
    EXPECT_EQ(1000, vm.SetProperty(longName, "v", false));
    EXPECT_EQ(1000, vm.InsertProperty(longName, "v"));
    EXPECT_TRUE(findLine(log, "JMVMProp::InsertProperty(), Error: Prop name [" + longName +
                                  "] or value [v] is longer than [1024] characters"))
        << allLines(log);
    EXPECT_TRUE(propRows(kJob, kVm).empty());
}

TEST_P(VMPropertySet, UpdateChangesEveryRowOfTheNameAndInsertOnlyAddsOne)
{
    // Two rows of one name, with their own type and client job.
    sql("INSERT INTO APP_VMProp (jobId, zorbitId, VMclientId, attrName, attrType, attrVal, ClientJobId) VALUES "
        "(100, 2, 7, 'vmHost', 9, 'old', 55), (100, 2, 7, 'vmHost', 2, 'older', 56)");
    // Client job 66 is given only for the row that insert-only adds.
    JMVMProp vm(kJob, kLocalZorbit, kVm, 66, nullptr);
    {
        EvLogCapture log;
        // The look-up finds the name and the update rewrites both rows' values, keeping each row's
        // own type and client job.
        EXPECT_EQ(0, vm.SetProperty("vmHost", "new", false));
        const EvLogRecord* line = findLine(log,
                                           "APP_VMProp::getOneRow(), VM property [vmHost] for ZorbitID [2] VM client "
                                           "ID [7] exists. Updating existing property");
        ASSERT_TRUE(line) << allLines(log);
        // The update line is logged at level 3 under the "Database  " tag, which has two trailing
        // spaces, for job 100.
        EXPECT_EQ(3, line->level);
        EXPECT_EQ("Database  ", line->tag);
        EXPECT_EQ(kJob, line->jobId);
    }
    EXPECT_EQ((std::vector<PropRow>{{"vmHost", "new", 9, 55}, {"vmHost", "new", 2, 56}}), propRows(kJob, kVm));

    {
        EvLogCapture log;
        // An insert-only write adds a third row beside the two existing ones.
        EXPECT_EQ(0, vm.SetProperty("vmHost", "third", true));
        EXPECT_TRUE(findLine(log, "APP_VMProp::getOneRow(), VM property [vmHost] for ZorbitID [2] VM client ID [7] "
                                  "does not exist. Adding a new one"))
            << allLines(log);
    }
    EXPECT_EQ((std::vector<std::string>{"new", "new", "third"}), propValues(kJob, kVm, "vmHost"));
    // Only the added row carries this object's client job; the updated rows keep 55 and 56.
    EXPECT_EQ(66, propRows(kJob, kVm).back().clientJobId);
}

TEST_P(VMPropertySet, StoringTwiceWritesEveryMarkedPropertyAgain)
{
    JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
    vm.setVMStatus(4);
    vm.setVMHost("esx1");
    const unsigned long long mask = vm.getDirtyMask();
    // A store does not clear the mask: after the held status changes to 0, the second store writes
    // both marked properties again.
    ASSERT_EQ(0, vm.SetVMPropertiesInDB(false));
    vm.setVMStatus(0);
    ASSERT_EQ(0, vm.SetVMPropertiesInDB(false));
    EXPECT_EQ(mask, vm.getDirtyMask());
    EXPECT_EQ((std::vector<PropRow>{{"vmStatus", "0", 2, 0}, {"vmHost", "esx1", 2, 0}}), propRows(kJob, kVm));

    // An insert-only store of the same marked set adds duplicates, so vmStatus now has two "0"
    // rows.
    ASSERT_EQ(0, vm.SetVMPropertiesInDB(true));
    EXPECT_EQ((std::vector<std::string>{"0", "0"}), propValues(kJob, kVm, "vmStatus"));

    // With nothing marked a store touches nothing.
    JMVMProp none(kJob, kLocalZorbit, 8, 0, nullptr);
    // An object with nothing marked writes nothing and still returns 0.
    EXPECT_EQ(0, none.SetVMPropertiesInDB(false));
    EXPECT_TRUE(propRows(kJob, 8).empty());
}

// A store is one unit committed once: a write the database fails part-way
// ends the store with its code and keeps the writes before it, on the insert
// path and on the update path, alone or inside the caller's transaction; a
// commit that fails leaves none of the store's rows.
TEST_P(VMPropertySet, AStoreTheDatabaseFailsPartWayKeepsTheWritesBeforeTheFailure)
{
    // Stored in this order: vmHardwareVersion, vmStatus, vmHost,
    // vmToolsVersion, vmIsGuestSizeValid.
    auto mark = [](JMVMProp& vm, const std::string& host) {
        vm.setVMHardwareVersion("hw");
        vm.setVMStatus(1);
        vm.setVMHost(host);
        vm.setToolsVersion("tools");
        vm.setIsGuestSizeValid(true);
    };
    struct Case {
        const char* what;
        kmdb::FaultKind kind;
        const char* object;
        int skip;  // writes that succeed first
        bool insertOnly;
        size_t kept;
    };
    // Insert-only with skip 3 fails the fourth insert after three were kept. The update path finds
    // no rows, so it inserts; skip 2 fails its third insert. A failed commit keeps no rows.
    const Case cases[] = {
        {"the fourth insert", kmdb::FaultKind::Procedure, "JMAddVmProp", 3, true, 3},
        {"an insert after a look-up", kmdb::FaultKind::Procedure, "JMAddVmProp", 2, false, 2},
        {"the commit", kmdb::FaultKind::Commit, "", 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sql("DELETE FROM APP_VMProp");
        JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
        mark(vm, "first");
        // One failure of kind kind on object object is armed after c.skip successful calls.
        kmdb::injectFault(c.kind, c.object, DB_STORAGE, 1, c.skip);
        EXPECT_EQ(DB_STORAGE, vm.SetVMPropertiesInDB(c.insertOnly));
        EXPECT_EQ(c.kept, propRows(kJob, kVm).size());
        kmdb::clearFaults();
        sql("DELETE FROM APP_VMProp");
        // The mask still holds all five marks, so the same object's retry stores all five rows.
        EXPECT_EQ(0, vm.SetVMPropertiesInDB(c.insertOnly));
        EXPECT_EQ(5u, propRows(kJob, kVm).size());
    }
    // The update path: the values written before the failure are the new
    // ones, the rest stay the stored ones.
    JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
    mark(vm, "second");
    vm.setVMStatus(2);
    // The five "first" rows exist from the loop's last store, so this store updates them. Skip 2
    // lets vmHardwareVersion and vmStatus update, then vmHost fails, leaving "first".
    kmdb::injectFault(kmdb::FaultKind::Update, "APP_VMProp", DB_DEADLOCK, 1, 2);
    EXPECT_EQ(DB_DEADLOCK, vm.SetVMPropertiesInDB(false));
    EXPECT_EQ((std::vector<std::string>{"2"}), propValues(kJob, kVm, "vmStatus"));
    EXPECT_EQ((std::vector<std::string>{"first"}), propValues(kJob, kVm, "vmHost"));
    kmdb::clearFaults();
    // Inside the caller's transaction: the failed store keeps its first
    // write, and the caller's other VM stays too.
    sql("DELETE FROM APP_VMProp");
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    JMVMProp other(kJob, kLocalZorbit, 8, 0, &tran);
    mark(other, "other");
    // In the caller's transaction the store commits nothing itself, so other's five rows wait for
    // the caller's commit.
    ASSERT_EQ(0, other.SetVMPropertiesInDB(true));
    JMVMProp failing(kJob, kLocalZorbit, kVm, 0, &tran);
    mark(failing, "failing");
    // Skip 1 lets failing's first insert through before its second fails. The caller still
    // commits, so that one row and other's five remain.
    kmdb::injectFault(kmdb::FaultKind::Procedure, "JMAddVmProp", DB_STORAGE, 1, 1);
    EXPECT_EQ(DB_STORAGE, failing.SetVMPropertiesInDB(true));
    ASSERT_EQ(0, tran.commitTran(false));
    EXPECT_EQ(1u, propRows(kJob, kVm).size());
    EXPECT_EQ(5u, propRows(kJob, 8).size());
    kmdb::clearFaults();
}

TEST_P(VMPropertySet, QuotesAndPercentSignsAreStoredAndReadBackUnchanged)
{
    const std::string name = "it's %s";
    const std::string value = "a 'quoted' %d value; --";
    JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
    // The name and value pass through with their quotes, percent signs and dashes unchanged, so
    // they are neither treated as formats nor cut into SQL.
    ASSERT_EQ(0, vm.SetProperty(name, value, false));  // added
    std::string back;
    ASSERT_EQ(0, vm.FetchProperty(name, back));
    EXPECT_EQ(value, back);
    // The second write finds the row and updates it instead of adding, so one row remains.
    ASSERT_EQ(0, vm.SetProperty(name, value + "'", false));  // updated
    ASSERT_EQ(0, vm.FetchProperty(name, back));
    EXPECT_EQ(value + "'", back);
    EXPECT_EQ(1u, propRows(kJob, kVm).size());
}

TEST_P(VMPropertySet, TypedReadsOfAMissingRowGiveZeroButTheTextReadLeavesTheText)
{
    addProp(kJob, kVm, "vmStatus", "5");
    JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
    int i = 7;
    bool b = true;
    unsigned long l = 7;
    unsigned long long ll = 7;
    std::string text = "keep";
    // Typed reads of a missing row return 0 and set their output to zero or false.
    EXPECT_EQ(0, vm.FetchIntProperty("vmBackupType", i));
    EXPECT_EQ(0, vm.FetchBoolProperty("vmIsGuestSizeValid", b));
    EXPECT_EQ(0, vm.FetchLongProperty("vmBackupStartTime", l));
    EXPECT_EQ(0, vm.FetchLongLongProperty("vmSize", ll));
    // The text read of a missing row returns 0 but leaves its string untouched.
    EXPECT_EQ(0, vm.FetchProperty("vmHost", text));
    EXPECT_EQ(0, i);
    EXPECT_FALSE(b);
    EXPECT_EQ(0UL, l);
    EXPECT_EQ(0ULL, ll);
    EXPECT_EQ("keep", text);
    // A present row parses its text, 5, into the int.
    EXPECT_EQ(0, vm.FetchIntProperty("vmStatus", i));
    EXPECT_EQ(5, i);
}

TEST_P(VMPropertySet, TheObjectsJoinTheGivenTransaction)
{
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    JMVMProp vm(kJob, kLocalZorbit, kVm, 0, &tran);
    vm.setVMStatus(1);
    vm.setVMHost("h");
    ASSERT_EQ(0, vm.SetVMPropertiesInDB(false));
    // A reader joined to the same transaction sees the uncommitted rows of the first object.
    JMVMProp reader(kJob, kLocalZorbit, kVm, 0, &tran);
    ASSERT_EQ(0, reader.FetchVMProperties());
    EXPECT_EQ("h", reader.getVMHost());
    // Rolling back removes the store's rows, so the objects wrote only inside the given
    // transaction.
    ASSERT_EQ(0, tran.rollbackTran());
    EXPECT_TRUE(propRows(kJob, kVm).empty());
}

}  // namespace jm_vm_prop
}  // namespace
