// Loading a virtual machine's properties (the fixed set with the per-VM job's
// backup-set GUID, every row), the guest size of the last backup, and what
// each read does when the database fails it.
#include "support/QueryPlan.h"
#include "VirtualizationSupport.h"

#include "jobmanager/virtualization/jmvmprop/JMVMProp.h"
#include "platform/db/FaultSeam.h"
#include "platform/db/TSqlAdapter.h"

#include <sqlite3.h>

#include <cstdio>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace jm_vm_prop_reads {

using namespace vmt;

// kJob is the running job whose master row SetUp adds, and kVm is the virtual machine client id
// that the log lines quote as "VM client id [7]".
constexpr int kJob = 100;
constexpr int kVm = 7;
// The running job's subclient, which the last-backup read quotes as "applicationId [900]" when it
// finds no completed backup of it.
constexpr int kSubclient = 900;

// Every test starts from a database that holds kJob's master row, and DB_MODES instantiates these
// parameterized tests.
class VMPropertyReads : public VirtualizationTest {
protected:
    void SetUp() override
    {
        VirtualizationTest::SetUp();
        // Property inserts for a job without a master row are refused, as
        // AnInsertTheTableRefusesFailsTheStore shows, so the row must exist before any store.
        ASSERT_EQ(0, addMasterRow(kJob));
    }
    // The running job's subclient and its completed backups 60 and 70, the
    // newest, which recorded the virtual machine with these values.
    void lastBackupRecorded(const std::string& status, const std::string& size, const std::string& valid)
    {
        addRunningBackup(kJob, kSubclient);
        addCompletedBackup(60, kSubclient);
        addCompletedBackup(70, kSubclient);
        // Job 60 holds a successful status with size 1111, so a read that picked the older backup
        // instead of the newest, job 70, would show 1111 rather than the case's value.
        addProp(60, kVm, "vmStatus", "0");
        addProp(60, kVm, "vmGuestSize", "1111");
        addProp(60, kVm, "vmIsGuestSizeValid", "1");
        // An empty argument leaves that property out of job 70, which drives the "no status", "no
        // size" and "no validity" refusals.
        if (!status.empty())
            addProp(70, kVm, "vmStatus", status);
        if (!size.empty())
            addProp(70, kVm, "vmGuestSize", size);
        if (!valid.empty())
            addProp(70, kVm, "vmIsGuestSizeValid", valid);
    }
};
DB_MODES(VMPropertyReads);

TEST_P(VMPropertyReads, FixedSetOfAVirtualMachineWithoutRowsChangesNothing)
{
    JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
    vm.setVMStatus(7);
    vm.setBackupSetGuid("held");
    EvLogCapture log;
    // With no rows the existence read finds nothing and returns 100, the same code the refusal
    // lines quote as ret code [100]; no single reads follow, no line is logged, and the values set
    // beforehand survive.
    EXPECT_EQ(100, vm.FetchVMProperties());
    EXPECT_TRUE(log.empty()) << allLines(log);
    EXPECT_EQ(7, vm.getVMStatus());
    EXPECT_EQ("held", vm.getBackupSetGuid());
}

TEST_P(VMPropertyReads, FixedSetTakesTheBackupSetGuidOfThePerVMJob)
{
    // Each case decides whether the per-VM job's subclient 901 leads through configuration row 410
    // to a backup-set GUID that replaces the stored one.
    struct Case {
        const char* what;
        int pseudoJob;
        bool completed;        // the per-VM job has a completed backup row of subclient 901
        bool configured;       // subclient 901 has a configuration row
        std::string expected;  // vmBackupSetGuid afterwards
        // Whether the load logs the invalid appId line for subclient 901.
        bool invalidAppLine;
    };
    const Case cases[] = {
        {"no per-VM job", 0, true, true, "stored-guid", false},
        {"per-VM job of a configured subclient", 501, true, true, "SET-GUID-410", false},
        {"per-VM job without a completed row", 502, false, true, "stored-guid", false},
        {"per-VM job of a subclient without configuration", 503, true, false, "stored-guid", true},
    };
    // Backup set 410 is the one that addSubclient(901, 410) links a configured subclient to.
    addBackupSet(410, "SET-GUID-410");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Properties and subclient configuration are cleared per case, but JMBkpStats rows stay,
        // which is why the completed row below is added only once per job.
        sql("DELETE FROM APP_VMProp");
        sql("DELETE FROM APP_Application");
        if (c.configured)
            addSubclient(901, 410);
        if (c.completed && c.pseudoJob != 0 && countRows("JMBkpStats", "jobId = " + std::to_string(c.pseudoJob)) == 0)
            addCompletedBackup(c.pseudoJob, 901);
        addProp(kJob, kVm, "vmPseudoJobID", std::to_string(c.pseudoJob));
        addProp(kJob, kVm, "vmBackupSetGuid", "stored-guid");
        JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
        EvLogCapture log;
        // The stored GUID is replaced only when the pseudo job is nonzero, has a completed backup
        // row and its subclient is configured; a completed row without configuration keeps
        // "stored-guid" and logs the invalid appId line.
        ASSERT_EQ(0, vm.FetchVMProperties());
        EXPECT_EQ(c.expected, vm.getBackupSetGuid());
        EXPECT_EQ(c.expected, vm.getBackupsetGuid());
        // A GUID replaced during a load marks nothing, so a following store would not write it.
        EXPECT_EQ(0ULL, vm.getDirtyMask());
        const EvLogRecord* line = findLine(log, "JMVMProp::SetProperty(), Error: invalid appId [901].");
        EXPECT_EQ(c.invalidAppLine, line != nullptr) << allLines(log);
        if (line) {
            // The invalid appId line is logged at level 5.
            EXPECT_EQ(5, line->level);
        }
    }
}

TEST_P(VMPropertyReads, AllRowsSkipUnknownNamesAndKeepTheLaterOfTwo)
{
    JMVMProp none(kJob, kLocalZorbit, kVm, 0, nullptr);
    // With no rows at all, the all-rows read returns false instead of a code.
    EXPECT_FALSE(none.FetchAllVMProperties());

    addProp(kJob, kVm, "vmNothing", "1");
    addProp(kJob, kVm, "VMSTATUSX", "1");
    addProp(kJob, kVm, "vmBackupErrorFlags", "16");
    // None of these names sets the status, including VMSTATUSX, which differs from vmStatus only
    // in case and suffix, so the held 4 survives. The read still returns true because rows exist.
    JMVMProp unknown(kJob, kLocalZorbit, kVm, 0, nullptr);
    unknown.setVMStatus(4);
    EXPECT_TRUE(unknown.FetchAllVMProperties());
    EXPECT_EQ(4, unknown.getVMStatus());

    // Two rows of one name: the value read later, 6, overwrites the earlier 1.
    addProp(kJob, kVm, "vmStatus", "1");
    addProp(kJob, kVm, "vmStatus", "6");
    addProp(kJob, kVm, "vmSyncStatus", "4294967298");  // low 32 bits: 2
    // The single quote must reach the getter intact, so the value is not cut or escaped on the way
    // back.
    addProp(kJob, kVm, "vmHost", "esx'2");
    JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
    EXPECT_TRUE(vm.FetchAllVMProperties());
    EXPECT_EQ(6, vm.getVMStatus());
    EXPECT_EQ(2, static_cast<int>(vm.getSyncStatus()));
    EXPECT_EQ("esx'2", vm.getVMHost());
    // Loading marks nothing dirty, so a store straight after a load writes nothing.
    EXPECT_EQ(0ULL, vm.getDirtyMask());
}

TEST_P(VMPropertyReads, TheLastBackupsGuestSizeIsTakenOnlyFromASuccessfulBackup)
{
    struct Case {
        const char* what;
        std::string status, size, valid;
        // Each PropRow is the name, the value text, the attribute type 2 and the client job 0 that
        // the store writes.
        std::vector<PropRow> written;
        const char* refusal;  // the line that says why not, or null
    };
    // Status 0 and status 3 are accepted with their own validity. Status 1 is refused with a line.
    // A size of 0 is refused with no refusal line, only the general warning. A missing property is
    // refused, quoting ret code 100 and job 70.
    const std::vector<Case> cases = {
        {"succeeded", "0", "5000", "1", {{"vmGuestSize", "5000", 2, 0}, {"vmIsGuestSizeValid", "1", 2, 0}}, nullptr},
        {"partly succeeded", "3", "6000", "0", {{"vmGuestSize", "6000", 2, 0}, {"vmIsGuestSizeValid", "0", 2, 0}},
         nullptr},
        {"failed", "1", "5000", "1", {},
         "Unable to use the VM guest size from the last backup as its status was not successful or partial success. "
         "VM client id [7], Backup job [70], status [1]"},
        {"size 0", "0", "0", "1", {}, nullptr},
        {"no status", "", "5000", "1", {},
         "Unable to get the VM backup status. appVmProp table query has failed. Ret code [100], vm client id [7], "
         "jobId [70], zorbitId [2]"},
        {"no validity", "0", "5000", "", {},
         "appVmProp query for VM guest size valid value property has failed. ret code [100], vm client id [7], "
         "jobId [70], zorbitId [2]"},
        {"no size", "0", "", "1", {},
         "appVmProp query for VM guest size value property has failed. ret code [100], vm client id [7], jobId [70], "
         "zorbitId [2]"},
    };
    const std::string warning =
        "Warning: Unable to get the VM guest size from the last backup for VM client id [7]. Using current values";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new database, because lastBackupRecorded reuses the fixed job ids 60
        // and 70.
        openFresh();
        ASSERT_EQ(0, addMasterRow(kJob));
        lastBackupRecorded(c.status, c.size, c.valid);
        JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
        // The switch makes the store first look up the guest size of the subclient's newest
        // completed backup. Nothing else is marked, so rows appear only when that look-up
        // succeeds.
        vm.enableUseLastBackupVmGuestSize(true);
        EvLogCapture log;
        ASSERT_EQ(0, vm.SetVMPropertiesInDB(false));
        EXPECT_EQ(c.written, propRows(kJob, kVm));
        // The warning appears exactly when nothing was written, so it covers both the logged
        // refusals and the silent size-0 case.
        EXPECT_EQ(c.written.empty(), findLine(log, warning) != nullptr) << allLines(log);
        if (c.refusal) {
            EXPECT_TRUE(findLine(log, c.refusal)) << allLines(log);
        }
        if (!c.written.empty()) {
            // For "succeeded" this is "Guest Size: [5000], Is Guest Size valid [TRUE]", built from
            // the written values.
            EXPECT_TRUE(findLine(log, "VM Client Id [7], Guest Size: [" + c.written[0].value +
                                          "], Is Guest Size valid [" + (c.written[1].value == "1" ? "TRUE" : "FALSE") +
                                          "]"))
                << allLines(log);
        }
        // The switch is cleared by the store: a second one looks no more.
        EvLogCapture again;
        ASSERT_EQ(0, vm.SetVMPropertiesInDB(false));
        EXPECT_FALSE(findLine(again, warning));
    }
}

TEST_P(VMPropertyReads, ARefusedGuestSizeLeavesTheHeldValuesToBeWritten)
{
    lastBackupRecorded("1", "5000", "1");
    JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
    // Only vmGuestSize is marked, so the refused look-up leaves the held 1234 to be written and no
    // validity row appears.
    vm.setVMGuestSize(1234);
    vm.enableUseLastBackupVmGuestSize(true);
    ASSERT_EQ(0, vm.SetVMPropertiesInDB(true));
    EXPECT_EQ((std::vector<PropRow>{{"vmGuestSize", "1234", 2, 0}}), propRows(kJob, kVm));
}

TEST_P(VMPropertyReads, AJobWithoutARunningBackupRowHasNoLastBackup)
{
    JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
    long long size = 0;
    bool valid = false;
    EvLogCapture log;
    // With no running backup row the first query, on JMBkpJobInfo, finds nothing (100) and the
    // read returns false.
    EXPECT_FALSE(vm.FetchVmGuestSizeFromLastBackupJob(kVm, size, valid));
    EXPECT_TRUE(findLine(log, "Unable to get the subclient id of the running job. JMBkpJobInfo query has failed. ret "
                              "code [100], VM client id [7], jobId [100], zorbitId [2]"))
        << allLines(log);
    // Once the running row exists, the failure moves to the next query: subclient 900 has no
    // completed backup in JMBkpStats.
    addRunningBackup(kJob, kSubclient);
    EXPECT_FALSE(vm.FetchVmGuestSizeFromLastBackupJob(kVm, size, valid));
    EXPECT_TRUE(findLine(log, "Unable to get the last backup job id for this subclient. JMBkpStats query has failed. "
                              "ret code [100], VM client id [7], applicationId [900], zorbitId [2]"))
        << allLines(log);
}

// ---- database failures ----

TEST_P(VMPropertyReads, EveryReadOfThePropertiesReportsADatabaseFailure)
{
    addProp(kJob, kVm, "vmHost", "esx1");
    // Every statement on APP_VMProp now fails, so each read below reports that table's failure
    // code.
    failStatementsOn("APP_VMProp");
    JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
    vm.setVMStatus(4);
    EvLogCapture log;

    std::string text = "keep";
    const long long rc = vm.FetchProperty("vmHost", text);
    // A failure is neither success nor the no-rows code 100, and the text read leaves its output
    // untouched.
    EXPECT_NE(0, rc);
    EXPECT_NE(100, rc);
    EXPECT_EQ("keep", text);
    // The expected log text is built from the library's own error string for the returned code, so
    // the test does not depend on which code the failure carries.
    const std::string detail = DBtable::getErrorStr(static_cast<int>(rc));
    EXPECT_TRUE(findLine(log, "JMVMProp::FetchProperty(), Failed to fetch property [vmHost] for zorbitID [2] VM client "
                              "ID [7]. Error [" + detail + "]"))
        << allLines(log);

    int i = 9;
    // The typed read returns the same code and leaves 9, whereas a missing row would set 0.
    EXPECT_EQ(rc, vm.FetchIntProperty("vmStatus", i));
    EXPECT_EQ(9, i);

    log.clear();
    // SetProperty fails at its look-up, which logs under APP_VMProp::getOneRow(), before any write
    // is tried.
    EXPECT_EQ(rc, vm.SetProperty("vmHost", "x", false));
    EXPECT_TRUE(findLine(log, "APP_VMProp::getOneRow(), Failed to fetch property [vmHost] for ZorbitID [2] VM client "
                              "ID [7]. Error [" + detail + "]"))
        << allLines(log);
    // The held vmStatus is marked, so the store reaches SetProperty and returns the same code.
    EXPECT_EQ(rc, vm.SetVMPropertiesInDB(false));

    const std::string fetchLine = "JMVMProp::FetchVMProperties(), Failed to fetch properties for ZorbitID [2] VM client "
                                  "ID [7]. Error [" + detail + "]";
    log.clear();
    // The fixed-set read fails at its existence read with its own line, and the held status 4
    // stays.
    EXPECT_EQ(rc, vm.FetchVMProperties());
    EXPECT_TRUE(findLine(log, fetchLine)) << allLines(log);
    EXPECT_EQ(4, vm.getVMStatus());

    log.clear();
    // The all-rows read fails with the same line but returns only false.
    EXPECT_FALSE(vm.FetchAllVMProperties());
    EXPECT_TRUE(findLine(log, fetchLine)) << allLines(log);
}

// The fixed set is read one property at a time in this order: a read that
// fails names its property, so failing the k-th read in turn spells the order
// out; the reads before it keep what they read, the rest stay as they were.
TEST_P(VMPropertyReads, TheFixedSetIsReadInItsOrderAndStopsAtTheFirstFailure)
{
    const char* const order[] = {
        "vmHardwareVersion", "vmTransportMode", "vmCBTStatus", "vmBackupType", "vmSize", "vmBackupStartTime",
        "vmBackupEndTime", "vmFailureReason", "vmStatus", "vmOperatingSystem", "vmUsedSpace", "vmStubStatus",
        "vmGUID", "vmAgent", "vmPowerState", "vmIsArchivedByCurrJob", "vmIsPoweredOffByCurrJob", "vmHost",
        "vmToolsVersion", "vmGuestSize", "vmIsGuestSizeValid", "vmPseudoJobID", "vmVmSourceBkpJobId",
        "vmArchFileId", "vmAppId", "vmAppGuid", "vmBackupSetGuid", "vmCreateSnapshotDuration",
        "vmDeleteSnapshotDuration", "vmSnapshotSize", "vmBkpLevel", "vmLastSuccessfulBackupTime",
    };
    // vmPseudoJobID is stored as 0, so, as in the "no per-VM job" case, the load does no
    // backup-set look-up. Every other property reads back as 1.
    for (const char* name : order)
        addProp(kJob, kVm, name, std::string(name) == "vmPseudoJobID" ? "0" : "1");
    // A read is one statement: its open and its one fetch each meet the seam.
    constexpr int kExistenceRead = 2;
    constexpr int kPerRead = 2;
    // The loop covers all 32 properties of the fixed set, one per index of order.
    for (int k = 0; k < 32; ++k) {
        SCOPED_TRACE(order[k]);
        JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
        // The single armed failure lets the first 2 + 2k open/fetch meetings pass. For k = 8
        // (vmStatus) that is 18 meetings: the existence read plus eight full reads, so the ninth
        // read's open fails.
        kmdb::injectFault(kmdb::FaultKind::Read, "APP_VMProp", DB_STORAGE, 1, kExistenceRead + kPerRead * k);
        EvLogCapture log;
        EXPECT_EQ(DB_STORAGE, vm.FetchVMProperties());
        // Only the failing read logs, and nothing after it runs to log more.
        ASSERT_EQ(1u, log.records().size()) << allLines(log);
        EXPECT_EQ("JMVMProp::FetchProperty(), Failed to fetch property [" + std::string(order[k]) +
                      "] for zorbitID [2] VM client ID [7]. Error [" + DBtable::getErrorStr(DB_STORAGE) + "]",
                  log.records()[0].text);
        // vmStatus and vmUsedSpace, read 9th and 11th, as witnesses.
        EXPECT_EQ(k > 8 ? 1 : 0, vm.getVMStatus());
        EXPECT_EQ(k > 10 ? 1ULL : 0ULL, vm.getVMUsedSpace());
        // Clearing the armed failure lets the next iteration count its meetings from zero.
        kmdb::clearFaults();
    }
    // Exactly 32 reads after the existence read: a fault past them is not met.
    JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
    // A skip of 66 lies past the existence read's 2 meetings plus 32 reads of 2, so the load
    // succeeds and the failure stays armed.
    kmdb::injectFault(kmdb::FaultKind::Read, "APP_VMProp", DB_STORAGE, 1, kExistenceRead + kPerRead * 32);
    EXPECT_EQ(0, vm.FetchVMProperties());
    EXPECT_EQ(1, kmdb::armedFaults(kmdb::FaultKind::Read, "APP_VMProp"));
}

TEST_P(VMPropertyReads, EveryReadOfTheLastBackupReportsADatabaseFailure)
{
    // Each case fails one table that the last-backup read queries, in the order the read meets
    // them.
    struct Case {
        const char* table;
        std::string line;  // its start, up to the code
    };
    const Case cases[] = {
        {"JMBkpJobInfo", "Unable to get the subclient id of the running job. JMBkpJobInfo query has failed. ret code ["},
        {"JMBkpStats", "Unable to get the last backup job id for this subclient. JMBkpStats query has failed. ret "
                       "code ["},
        {"APP_VMProp", "Unable to get the VM backup status. appVmProp table query has failed. Ret code ["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        openFresh();
        ASSERT_EQ(0, addMasterRow(kJob));
        lastBackupRecorded("0", "5000", "1");
        // Only the named table fails, after the rows were written, so the queries before it
        // succeed and the read stops at that table's query.
        failStatementsOn(c.table);
        JMVMProp vm(kJob, kLocalZorbit, kVm, 0, nullptr);
        long long size = 0;
        bool valid = false;
        EvLogCapture log;
        EXPECT_FALSE(vm.FetchVmGuestSizeFromLastBackupJob(kVm, size, valid));
        bool found = false;
        for (const EvLogRecord& r : log.records())
            found = found || r.text.rfind(c.line, 0) == 0;
        EXPECT_TRUE(found) << allLines(log);
    }
}

TEST_P(VMPropertyReads, AnInsertTheTableRefusesFailsTheStore)
{
    // Job 4242 has no master row, so the table refuses the insert.
    constexpr int kNoSuchJob = 4242;  // no master row
    JMVMProp vm(kNoSuchJob, kLocalZorbit, kVm, 0, nullptr);
    vm.setVMStatus(1);
    vm.setVMHost("h");
    EvLogCapture log;
    const long long rc = vm.SetVMPropertiesInDB(false);
    // The store stops at its first property, vmStatus, returns the refused insert's code 103, and
    // leaves no row, so vmHost is never written.
    EXPECT_EQ(103, rc);
    EXPECT_TRUE(findLine(log, " Failed to insert row in APP_VMProp table for  ZorbitID [2] VM client ID [7] VMprop "
                              "[vmStatus]. Error [" + DBtable::getErrorStr(103) + "]"))
        << allLines(log);
    EXPECT_EQ(0, countRows("APP_VMProp"));
}

// ---- query plans ----

class VMPropertyPlans : public VirtualizationTest {
protected:
    std::vector<std::string> plan(const std::string& text)
    {
        // The lines are the query plan of text on the test database in m_folder.
        return queryPlanLines(m_folder, text);
    }
};
// Plans are checked under one mode only.
INSTANTIATE_TEST_SUITE_P(Modes, VMPropertyPlans, ::testing::Values(1), modeName);

TEST_P(VMPropertyPlans, NoReadOrWriteScansThePropertyOrHistoryTable)
{
    const char* texts[] = {
        // one property: look-up, update, read
        "SELECT * FROM APP_VMProp WHERE jobId = 1 AND zorbitId = 2 AND VMclientId = 3 AND attrName = 'vmHost'",
        "UPDATE APP_VMProp SET  attrVal = N'x' WHERE jobId = 1 AND zorbitId = 2 AND VMclientId = 3 AND attrName = "
        "'vmHost'",
        // the fixed set's existence read and the read of all rows
        "SELECT * FROM APP_VMProp WHERE jobId = 1 AND zorbitId = 2 AND VMclientId = 3 ",
        // the last backup's guest size
        "SELECT TOP 1 * FROM JMBkpStats WHERE appId = 900 AND zorbitId = 2 ORDER BY jobID DESC",
        "SELECT * FROM APP_VMProp WHERE VMClientId = 3 AND attrName = 'vmStatus' AND jobId = 70 AND zorbitID = 2",
    };
    for (const char* text : texts) {
        for (const std::string& line : plan(text)) {
            // A full scan shows as a "SCAN <table>" line; an indexed look-up does not, so the
            // absence of these lines means each statement uses an index.
            EXPECT_EQ(std::string::npos, line.find("SCAN APP_VMProp")) << text << "\n" << line;
            EXPECT_EQ(std::string::npos, line.find("SCAN JMBkpStats")) << text << "\n" << line;
        }
    }
}

TEST_P(VMPropertyPlans, TheStatusRulesReadOneJobThroughAnIndex)
{
    char where[1024];
    std::vector<std::string> texts;
    auto add = [&](const std::string& head, const std::string& condition) { texts.push_back(head + condition); };
    // The rule formats are filled with this job, zorbit and VM and their status values, into a
    // buffer of 1024 bytes.
    std::snprintf(where, sizeof where, vmrules::kOtherValidVM, 100LL, 2, 7, 0, 2, 3, 4, 7, 8);
    add("SELECT * FROM APP_VMProp WHERE ", where);
    std::snprintf(where, sizeof where, vmrules::kBackedUpVM, 2, 100, "vmStatus");
    add("SELECT * FROM APP_VMProp WHERE ", where);
    std::snprintf(where, sizeof where, vmrules::kCompletedVMs, 100LL, 2, 0, 1, 3);
    add("SELECT COUNT(*) FROM APP_VMProp WHERE ", where);
    std::snprintf(where, sizeof where, vmrules::kUnfinishedVMs, 100LL, 2, 0, 3, 9, 10);
    add("UPDATE APP_VMProp SET attrVal = '6' WHERE ", where);
    std::snprintf(where, sizeof where, vmrules::kPropsButBackupLevel, 100L, 2L);
    add("DELETE FROM APP_VMProp WHERE ", where);
    std::snprintf(where, sizeof where, vmrules::kUnfinishedStatusRows, 100, 2L, 0, 3, 9, 10);
    add("UPDATE JMFerlinUpdateStatus SET status = 6 WHERE ", where);
    add("SELECT * FROM JMFerlinUpdateStatus WHERE ", "jobId = 100 AND zorbitId = 2");
    std::snprintf(where, sizeof where, vmrules::kIncompleteChildren, 100LL, 2, 53, 2, 3);
    add("SELECT COUNT(*) FROM JMJobOptions WHERE ", where);
    std::snprintf(where, sizeof where, vmrules::kRunningChildren, 100LL, 2, 53, 5);
    add("SELECT COUNT(*) FROM JMJobOptions WHERE ", where);
    // An IN list is bound as one value and walked as json_each: not a table.
    for (const std::string& text : texts)
        for (const std::string& line : plan(text))
            EXPECT_FALSE(line.rfind("SCAN ", 0) == 0 && line.rfind("SCAN json_each", 0) != 0) << text << "\n" << line;
}

}  // namespace jm_vm_prop_reads
}  // namespace
