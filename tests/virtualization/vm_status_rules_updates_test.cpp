// What the status rules change: a killed job's unfinished virtual machines,
// one status for all, the removal of the job's properties (and its one retry
// against a busy writer), and one virtual machine's failure reason.
#include "VMStatusRulesSupport.h"

#include "platform/db/FaultSeam.h"
#include "platform/log/EvDebug.h"
#include "support/BusyWriter.h"

#include <fstream>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace vm_status_rules_updates {

using namespace vmt;

// Job 100 is the job whose rows each test changes; job 77 is added where a test must show that
// another job's rows stay as they were.
constexpr int kJob = 100;

// Both binding modes: the suite is instantiated in vm_status_rules_test.cpp.
TEST_P(VMStatusRules, AKilledJobMarksItsUnfinishedVirtualMachines)
{
    // Statuses are stored on VMs 11 + k, so VM 11 starts at 0, VM 14 at 3 and VM 22 at the unknown
    // status 42.
    const std::vector<int> before = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 42};
    // Statuses 0, 3, 9 and 10 count as finished and stay; every other one, 42 included, becomes 6.
    // For example, VM 12 goes from 1 to 6, while VM 20 keeps 9.
    const std::vector<int> after = {0, 6, 6, 3, 6, 6, 6, 6, 6, 9, 10, 6};
    for (size_t k = 0; k < before.size(); ++k)
        addVM(static_cast<int>(11 + k), before[k]);
    // VM 11 of job 77 has the unfinished status 2, which must stay 2 because only job 100's rows
    // are in scope.
    addJobWithLiveRow(77);
    addVM(11, 2, 77);  // another job's
    EvLogCapture log;
    ASSERT_TRUE(db.updateKilledStatusForIncompleteVMs(kJob, kLocalZorbit));
    for (size_t k = 0; k < before.size(); ++k) {
        const int vm = static_cast<int>(11 + k);
        SCOPED_TRACE("was " + std::to_string(before[k]));
        EXPECT_EQ((std::vector<std::string>{std::to_string(after[k])}), propValues(kJob, vm, "vmStatus"));
        EXPECT_EQ(after[k], statusRow(kJob, vm).status);
        // Category 4 is expected on every row of the job, whether or not its status changed.
        EXPECT_EQ(4, statusRow(kJob, vm).category);
    }
    EXPECT_EQ(2, statusRow(77, 11).status);
    EXPECT_TRUE(findLine(log, "Updated VM status in JMFerlinUpdateStatus as killed for incomplete VMs")) << allLines(log);

    // All finished: nothing to change, still true.
    EXPECT_TRUE(db.updateKilledStatusForIncompleteVMs(kJob, kLocalZorbit));

    // From here on, statements on this table fail, so the call answers false and logs the error
    // under the tag "JobSvr Obj".
    failStatementsOn("JMFerlinUpdateStatus");
    log.clear();
    EXPECT_FALSE(db.updateKilledStatusForIncompleteVMs(kJob, kLocalZorbit));
    ASSERT_FALSE(log.empty());
    // rfind with position 0 tests for a prefix; the error code and its text follow it.
    EXPECT_EQ("JobSvr Obj", log.records().back().tag);
    EXPECT_EQ(0u, log.records().back().text.rfind(
                      "Error: Failed to update status as killed for incomplete VMs in JMFerlinUpdateStatus. ErrorCode [", 0));
}

// updateStatusForAllVMs counts a job with no property rows as a failure: it answers false and logs
// code 100 instead of doing nothing quietly.
TEST_P(VMStatusRules, OneStatusForAllVirtualMachinesNeedsSomeToSet)
{
    const JobManager::VMClientBkupStatus failed = JobManager::VMClientBkupStatus(1);
    EvLogCapture log;
    EXPECT_FALSE(db.updateStatusForAllVMs(kJob, kLocalZorbit, failed));
    EXPECT_TRUE(findLine(log, "Error: Failed to update status for all VMs in APP_VMProp. ErrorCode [100], ErrorStr [" +
                                  DBtable::getErrorStr(100) + "]"))
        << allLines(log);

    addVM(11, 0);
    addVM(12, 3);
    log.clear();
    ASSERT_TRUE(db.updateStatusForAllVMs(kJob, kLocalZorbit, failed));
    EXPECT_TRUE(findLine(log, "Updated VM status in APP_VMProp for all VMs as : 1")) << allLines(log);
    EXPECT_TRUE(findLine(log, "Updated VM status in JMFerlinUpdateStatus for all VMs as : 1")) << allLines(log);
    for (int vm : {11, 12}) {
        EXPECT_EQ((std::vector<std::string>{"1"}), propValues(kJob, vm, "vmStatus"));
        EXPECT_EQ(1, statusRow(kJob, vm).status);
    }

    // Properties without status rows: the first update stands, the second fails.
    sql("DELETE FROM JMFerlinUpdateStatus");
    // Deleting the status rows leaves the vmStatus properties without matching rows in
    // JMFerlinUpdateStatus.
    EXPECT_FALSE(db.updateStatusForAllVMs(kJob, kLocalZorbit, JobManager::VMClientBkupStatus(6)));
    // The property update is not undone when the status-row update fails after it.
    EXPECT_EQ((std::vector<std::string>{"6"}), propValues(kJob, 11, "vmStatus"));
}

// Passing true keeps only the vmBkpLevel properties of job 100; false removes all of them. Job
// 77's row and the status rows are left alone in both cases.
TEST_P(VMStatusRules, RemovingTheJobsPropertiesMayKeepTheBackupLevels)
{
    addJobWithLiveRow(77);
    // Each fill gives VMs 11 and 12 both a level and a host property. It also removes VM 12's
    // status row, which shows that pruning a VM's properties does not need its status row.
    auto fill = [this] {
        sql("DELETE FROM APP_VMProp");
        for (int vm : {11, 12}) {
            addVM(vm, 0);
            addProp(kJob, vm, "vmBkpLevel", "2");
            addProp(kJob, vm, "vmHost", "esx");
        }
        sql("DELETE FROM JMFerlinUpdateStatus WHERE clientId = 12");
        addProp(77, 11, "vmHost", "other job");
    };
    fill();
    ASSERT_TRUE(db.deleteVMInfoFromDB(kJob, true, nullptr, 0));
    EXPECT_EQ((std::vector<std::string>{"vmBkpLevel"}), propNames(kJob, 11));
    EXPECT_EQ((std::vector<std::string>{"vmBkpLevel"}), propNames(kJob, 12));
    EXPECT_EQ(1, countRows("APP_VMProp", "jobId = 77"));
    EXPECT_EQ(0, statusRow(kJob, 11).status);  // status rows stay
    EXPECT_EQ(11, statusRow(kJob, 11).clientId);

    // The status table is emptied so that fill's addVM calls start again from no rows.
    sql("DELETE FROM JMFerlinUpdateStatus");
    fill();
    ASSERT_TRUE(db.deleteVMInfoFromDB(kJob, false, nullptr, kLocalZorbit));
    EXPECT_EQ(0, countRows("APP_VMProp", "jobId = 100"));
    EXPECT_EQ(1, countRows("APP_VMProp", "jobId = 77"));
    // Removing from a job that has no rows left still counts as success.
    EXPECT_TRUE(db.deleteVMInfoFromDB(kJob, false, nullptr, kLocalZorbit));  // none left: still true

    failStatementsOn("APP_VMProp");
    EvLogCapture log;
    // With only two arguments, the defaults for the last two are used. The log spells the table
    // App_VMProp, so only the prefix of the message is matched.
    EXPECT_FALSE(db.deleteVMInfoFromDB(kJob, false));
    EXPECT_TRUE(anyLineStartingWith(log, "Failed to delete rows from table [App_VMProp]. Error [")) << allLines(log);
}

// getVMFailureReason answers 0 and fills the text when the property exists. It answers 100 when
// the VM has none, and another code when the read fails. The text is changed only on success.
TEST_P(VMStatusRules, OneVirtualMachinesFailureReason)
{
    addProp(kJob, 11, "vmFailureReason", "disk 'A' failed");
    // The value "keep" lets the test see whether a call touched its output.
    std::string text = "keep";
    EXPECT_EQ(0, db.getVMFailureReason(kJob, kLocalZorbit, 11, text));
    EXPECT_EQ("disk 'A' failed", text);
    text = "keep";
    EXPECT_EQ(100, db.getVMFailureReason(kJob, kLocalZorbit, 12, text));
    EXPECT_EQ("keep", text);
    failStatementsOn("APP_VMProp");
    EvLogCapture log;
    const int rc = db.getVMFailureReason(kJob, kLocalZorbit, 11, text);
    // A failed read must be told apart from both success (0) and "no row" (100).
    EXPECT_NE(0, rc);
    EXPECT_NE(100, rc);
    EXPECT_EQ("keep", text);
    // kLocalZorbit is printed as ZorbitID [2].
    EXPECT_TRUE(findLine(log, "Failed to fetch failure reason for jobId [100] ZorbitID [2] VM client ID [11]. Error [" +
                                  DBtable::getErrorStr(rc) + "]"))
        << allLines(log);
}

// ---- a busy writer ----

class VMPropertyRemovalRetry : public VMStatusRules {
protected:
    // The log is sent to a file in the test folder because BusyWriter watches that file for its
    // release line. The 200 ms writer timeout makes a held writer fail calls quickly.
    void SetUp() override
    {
        VMStatusRules::SetUp();
        m_log = m_folder + "/jm.log";
        ASSERT_TRUE(EvDebug::setLogFile(m_log));
        kmdb::setWriterTimeoutMs(200);
    }
    void TearDown() override
    {
        // This reverses SetUp's setLogFile before the base fixture tears down, so teardown runs in
        // the opposite order to setup.
        EvDebug::setLogFile("");
        VMStatusRules::TearDown();
    }
    std::string m_log;
};
DB_MODES(VMPropertyRemovalRetry);

// First half: the injected deadlock fails the first delete, and the retry is logged. The writer
// lets go on seeing that line, and the retry then succeeds. Second half: the writer never lets go,
// both attempts time out with 1025, and the call gives up after exactly one retry.
TEST_P(VMPropertyRemovalRetry, ADeadlockIsRetriedOnce)
{
    // This text must match exactly: the writer waits for it in the file, and the second half
    // compares whole records with it.
    const std::string retry = "KMManageDBForJM::deleteVMInfoFromDB(). Deadlock occurred. Retrying the query.";
    addProp(kJob, 11, "vmHost", "esx");
    {
        // The writer lets go once the retry is announced; the first 1025
        // comes through the fault seam, and the retry waits for the writer
        // however slowly it gets to the line.
        kmdb::setWriterTimeoutMs(60000);
        BusyWriter busy(m_log, retry);
        // A start code of 0 means the writer is already holding when the delete starts.
        ASSERT_EQ(0, busy.startCode());
        EvLogCapture log(true);
        kmdb::injectFault(kmdb::FaultKind::Delete, "APP_VMProp", DB_DEADLOCK);
        EXPECT_TRUE(db.deleteVMInfoFromDB(kJob, false, nullptr, kLocalZorbit));
        // The armed fault is used up by exactly one delete, so the retry runs without it.
        EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Delete, "APP_VMProp"));
        EXPECT_TRUE(findLine(log, retry)) << allLines(log);
    }
    // The short timeout is restored so that each attempt in the second half gives up after 200 ms.
    kmdb::setWriterTimeoutMs(200);
    EXPECT_EQ(0, countRows("APP_VMProp"));

    // The second half starts with an empty log file, without the first half's retry line.
    std::ofstream(m_log, std::ios::trunc).close();
    addProp(kJob, 11, "vmHost", "esx");
    // With an empty release line, the writer holds until release() is called explicitly.
    BusyWriter busy(m_log, "");
    EvLogCapture log;
    EXPECT_FALSE(db.deleteVMInfoFromDB(kJob, false, nullptr, kLocalZorbit));
    busy.release();
    // Exactly two records are expected: one retry notice, then the 1025 failure. A second retry
    // would add a third record.
    ASSERT_EQ(2u, log.size()) << allLines(log);
    EXPECT_EQ(retry, log.records()[0].text);
    EXPECT_EQ("Failed to delete rows from table [App_VMProp]. Error [1025] = " + DBtable::getErrorStr(1025),
              log.records()[1].text);
    // The failed delete leaves the property row in place.
    EXPECT_EQ(1, countRows("APP_VMProp"));
}

}  // namespace vm_status_rules_updates
}  // namespace
