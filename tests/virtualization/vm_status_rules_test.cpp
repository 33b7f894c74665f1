// The status rules of a virtual-server job's virtual machines: the code table,
// the counts and checks over their "vmStatus" rows, the per-VM child jobs and
// the synthetic full's final status.
#include "VMStatusRulesSupport.h"

#include "platform/db/FaultSeam.h"

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace vm_status_rules {

using namespace vmt;

// Job id of every test here; the option helper below writes 100 into its SQL directly, so both
// must change together.
constexpr int kJob = 100;

DB_MODES(VMStatusRules);

// Condition texts are compared character for character, including runs of 5, 6 and 8 tabs and
// trailing blanks, so reformatting any constant fails this test.
TEST_P(VMStatusRules, TheConditionTextsKeepTheirTabsAndBlanks)
{
    // Tab runs are built as strings so the expected texts show their exact widths.
    const std::string t5(5, '\t'), t6(6, '\t'), t8(8, '\t');
    EXPECT_EQ("jobId = %lld AND zorbitId = %d AND VMclientId <> %d " + t5 +
                  " AND attrName = 'vmStatus' AND attrVal IN ('%d', '%d', '%d', '%d', '%d', '%d')",
              vmrules::kOtherValidVM);
    EXPECT_EQ("zorbitId = %d AND jobId = %d AND attrName = '%s' AND attrval in ('0','3') ", std::string(vmrules::kBackedUpVM));
    EXPECT_EQ("jobId = %lld AND zorbitId = %d" + t5 + " AND attrName = 'vmStatus' AND attrVal IN ('%d', '%d', '%d')",
              vmrules::kCompletedVMs);
    EXPECT_EQ("jobId = %lld AND zorbitId = %d AND attributeId = %d " + t6 +
                  "   AND NOT EXISTS(SELECT 1 FROM JMJobStats JS WHERE JS.jobId = attributeValue AND JS.status IN (%d, "
                  "%d))",
              vmrules::kIncompleteChildren);
    EXPECT_EQ("jobId = %lld AND zorbitId = %d AND attributeId = %d " + t8 +
                  "AND EXISTS(SELECT 1 FROM JMJobInfo JI WHERE JI.jobId = attributeValue AND JI.state <> %d)",
              vmrules::kRunningChildren);
    EXPECT_EQ("jobId = %lld AND zorbitId = %d" + t5 + " AND attrName = 'vmStatus' AND attrVal NOT IN ('%d', '%d', '%d', '%d')",
              vmrules::kUnfinishedVMs);
    EXPECT_EQ("jobId = %lld AND zorbitId = %d AND attrName = 'vmStatus' ", std::string(vmrules::kStatusOfAllVMs));
    EXPECT_EQ("jobId = %d AND zorbitId = %ld ", std::string(vmrules::kAllStatusRows));
    EXPECT_EQ("jobId = %ld AND zorbitId = %ld AND attrName <> N'vmBkpLevel'", std::string(vmrules::kPropsButBackupLevel));
}

TEST_P(VMStatusRules, APerVMJobShowsTheStateOfItsVirtualMachinesStatus)
{
    // Per status: the vmStatus written, the state expected back, whether final must end up true,
    // and whether the unknown-status line is logged.
    struct Case {
        int status;
        int state;
        bool final;
        bool unknownLine;
    };
    // Statuses 0, 1, 3 and 6 turn final on. Statuses 9, 10 and 42 count as unknown: they answer
    // state 3 and log their line, yet the call still succeeds.
    const Case cases[] = {{0, 9, true, false},  {1, 10, true, false}, {2, 1, false, false},  {3, 12, true, false},
                          {4, 3, false, false}, {5, 6, false, false}, {6, 11, true, false},  {7, 2, false, false},
                          {8, 5, false, false}, {9, 3, false, true},  {10, 3, false, true}, {42, 3, false, true}};
    // Each case uses a fresh VM id, from 11 to 22, so earlier rows cannot affect later ones.
    int vm = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status));
        addProp(kJob, ++vm, "vmStatus", std::to_string(c.status));
        // final is only ever turned on: starting true, it stays true whatever the status.
        for (bool finalBefore : {false, true}) {
            // 77 is a marker value that must be overwritten on success.
            KMJobState state = KMJobState(77);
            bool final = finalBefore;
            EvLogCapture log;
            ASSERT_TRUE(db.getPseudoVMJobState(555, kJob, vm, state, final, kLocalZorbit));
            EXPECT_EQ(c.state, static_cast<int>(state));
            EXPECT_EQ(c.final || finalBefore, final);
            const EvLogRecord* line =
                findLine(log, "Failed to get Pseudo VM job state. Unknown VM state [" + std::to_string(c.status) + "].");
            EXPECT_EQ(c.unknownLine, line != nullptr) << allLines(log);
            if (line) {
                // The unknown-status line is logged under the per-VM job id 555.
                EXPECT_EQ(555, line->jobId);
            }
        }
    }
    KMJobState state = KMJobState(77);
    bool final = false;
    EvLogCapture log;
    // VM 99 has no status row, so the call fails, logs job 100 and zorbit 2, and leaves state at
    // 77.
    EXPECT_FALSE(db.getPseudoVMJobState(555, kJob, 99, state, final, kLocalZorbit));
    EXPECT_EQ(77, static_cast<int>(state));
    EXPECT_TRUE(findLine(log, "Error : Failed to get VM status from DB for VM [99] and job [100] zorbitID [2]. "))
        << allLines(log);
}

// A read of the virtual machine's rows that fails, at its start or after a
// row, answers false with its line and leaves state and final as they were.
TEST_P(VMStatusRules, APerVMJobWhoseRowsCannotBeReadHasNoState)
{
    addProp(kJob, 11, "vmHost", "esx1");
    addProp(kJob, 11, "vmStatus", "0");
    // skip lets 0, 1 or 2 statements through before the fault, so the failure hits the open, the
    // first fetch or the second. VM 11 has two rows, which makes two fetches.
    for (int skip : {0, 1, 2}) {  // the open, the first fetch, the second fetch
        SCOPED_TRACE("statements let through: " + std::to_string(skip));
        // Arms one read fault answering DB_STORAGE; armedFaults of 0 afterwards shows the call
        // reached it.
        kmdb::injectFault(kmdb::FaultKind::Read, "APP_VMProp", DB_STORAGE, 1, skip);
        KMJobState state = KMJobState(77);
        bool final = false;
        EvLogCapture log;
        EXPECT_FALSE(db.getPseudoVMJobState(555, kJob, 11, state, final, kLocalZorbit));
        EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, "APP_VMProp"));
        EXPECT_EQ(77, static_cast<int>(state));
        EXPECT_FALSE(final);
        const EvLogRecord* line =
            findLine(log, "Error : Failed to get VM status from DB for VM [11] and job [100] zorbitID [2]. ");
        ASSERT_TRUE(line) << allLines(log);
        EXPECT_EQ(555, line->jobId);
        // FetchVMProperties logs its own line with the storage error's text.
        EXPECT_TRUE(findLine(log, "JMVMProp::FetchVMProperties(), Failed to fetch properties for ZorbitID [2] VM "
                                  "client ID [11]. Error [" + DBtable::getErrorStr(DB_STORAGE) + "]"))
            << allLines(log);
    }
}

TEST_P(VMStatusRules, OnlyOtherVirtualMachinesWorthWaitingForCount)
{
    struct Case {
        const char* what;
        std::vector<int> others;  // statuses of virtual machines 21, 22, ...
        bool valid;
    };
    // Statuses 1, 5, 6, 9 and 10 alone never count. Any 2, 0, 3 or 8 among the others makes the
    // answer true.
    const Case cases[] = {
        {"no other", {}, false},
        {"others failed, killed or unknown", {1, 5, 6, 9, 10}, false},
        {"one running", {1, 2}, true},
        {"one succeeded", {6, 0}, true},
        {"one partly succeeded", {3}, true},
        {"one waiting", {8}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty property table, so only its own VMs are seen.
        sql("DELETE FROM APP_VMProp");
        // VM 11 has status 0 but is excluded as the asker, so "no other" answers false.
        addProp(kJob, 11, "vmStatus", "0");  // the asking one
        int vm = 20;
        for (int status : c.others)
            addProp(kJob, ++vm, "vmStatus", std::to_string(status));
        EXPECT_EQ(c.valid, db.isAnyOtherVMValidInJob(kJob, 11, kLocalZorbit));
    }
    // When the read fails, the call answers true and logs the error.
    failStatementsOn("APP_VMProp");
    EvLogCapture log;
    EXPECT_TRUE(db.isAnyOtherVMValidInJob(kJob, 11, kLocalZorbit));
    EXPECT_TRUE(anyLineStartingWith(log, "Error : Failed to read APP_VMProp to to check for valid VMs. Error ["))
        << allLines(log);
}

TEST_P(VMStatusRules, BackedUpAndCompletedCountDifferentCodes)
{
    // With statuses 1 and 2, no VM is backed up, and only status 1 counts as completed.
    addProp(kJob, 11, "vmStatus", "1");
    addProp(kJob, 12, "vmStatus", "2");
    EvLogCapture log;
    // A plain no finds nothing and logs nothing.
    EXPECT_FALSE(db.IsAtleastOneVMBackedUpForJob(0, kJob));
    EXPECT_TRUE(log.empty()) << allLines(log);
    unsigned long count = 99;
    EXPECT_EQ(0, db.getCompletedVMCount(kJob, kLocalZorbit, count));
    EXPECT_EQ(1UL, count);  // code 1 completed, not backed up
    EXPECT_TRUE(findLine(log, "Number of completed VMs [1]")) << allLines(log);

    // Adding statuses 3 and 0 gives a backed-up VM. Completed now counts 1, 3 and 0 (3 VMs). Total
    // counts all four status rows but not the vmHost row.
    addProp(kJob, 13, "vmStatus", "3");
    addProp(kJob, 14, "vmStatus", "0");
    addProp(kJob, 15, "vmHost", "not a status");
    EXPECT_TRUE(db.IsAtleastOneVMBackedUpForJob(0, kJob));
    EXPECT_TRUE(findLine(log, "KMManageDBForJM::IsAtleastOneVMBackedUpForJob() This job is eligible for user commit."))
        << allLines(log);
    EXPECT_EQ(0, db.getCompletedVMCount(kJob, kLocalZorbit, count));
    EXPECT_EQ(3UL, count);
    EXPECT_EQ(0, db.getTotalVMCount(kJob, kLocalZorbit, count));
    EXPECT_EQ(4UL, count);
    EXPECT_TRUE(findLine(log, "Number of total VMs [4]")) << allLines(log);
    // Zorbit 3 has no rows for job 100, so its total is 0.
    EXPECT_EQ(0, db.getTotalVMCount(kJob, 3, count));
    EXPECT_EQ(0UL, count);

    // Inside a transaction the counts see its own rows.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    APP_VMProp failAll(&tran);
    failAll.setWhere("jobId = 100 AND attrName = 'vmStatus'");
    ASSERT_EQ(0, failAll.rowUpdate("attrVal = '1'"));
    EXPECT_EQ(0, db.getCompletedVMCount(kJob, kLocalZorbit, count, &tran));
    EXPECT_EQ(4UL, count);
    EXPECT_FALSE(db.IsAtleastOneVMBackedUpForJob(0, kJob, &tran));
    tran.rollbackTran();

    // On a failing read, the completed count sets count to 0 and answers the error code, and the
    // total count answers the same code. The backed-up check says no and logs the code.
    failStatementsOn("APP_VMProp");
    log.clear();
    const int rc = db.getCompletedVMCount(kJob, kLocalZorbit, count);
    EXPECT_NE(0, rc);
    EXPECT_EQ(0UL, count);
    EXPECT_TRUE(findLine(log, "getRowsInTable failed with Error [" + std::to_string(rc) + "] [" +
                                  DBtable::getErrorStr(rc) + "]"))
        << allLines(log);
    EXPECT_EQ(rc, db.getTotalVMCount(kJob, kLocalZorbit, count));
    EXPECT_FALSE(db.IsAtleastOneVMBackedUpForJob(0, kJob));
    EXPECT_TRUE(anyLineStartingWith(log, "KMManageDBForJM::IsAtleastOneVMBackedUpForJob(), Failed on getOneRow call, "
                                         "Error [" + std::to_string(rc) + "]"))
        << allLines(log);
}

// The backed-up read takes 1004 (an input the database cannot use) as a
// row: the job may be committed; other failures say no, with their line.
TEST_P(VMStatusRules, TheBackedUpReadCounts1004AsARow)
{
    // Only status 1 exists, so a true answer can come only from the injected code.
    addProp(kJob, 11, "vmStatus", "1");  // nothing backed up
    const struct {
        int code;
        bool answer;
        const char* line;
    } cases[] = {
        {DB_BAD_INPUT, true, "KMManageDBForJM::IsAtleastOneVMBackedUpForJob() This job is eligible for user commit."},
        {DB_STORAGE, false, "KMManageDBForJM::IsAtleastOneVMBackedUpForJob(), Failed on getOneRow call, Error [1002]"},
        {DB_MISUSE, false, "KMManageDBForJM::IsAtleastOneVMBackedUpForJob(), Failed on getOneRow call, Error [1003]"},
        {DB_NO_DATA, false, nullptr},
    };
    // DB_BAD_INPUT is taken as a found row and logs the commit line. DB_STORAGE and DB_MISUSE log
    // their codes. DB_NO_DATA says no without logging, as a real empty read does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Arms one read fault on APP_VMProp answering the case's code; armedFaults of 0 shows it
        // was used.
        kmdb::injectFault(kmdb::FaultKind::Read, "APP_VMProp", c.code);
        EvLogCapture log;
        EXPECT_EQ(c.answer, db.IsAtleastOneVMBackedUpForJob(0, kJob));
        EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, "APP_VMProp"));
        if (c.line) {
            EXPECT_TRUE(anyLineStartingWith(log, c.line)) << allLines(log);
        } else {
            EXPECT_TRUE(log.empty()) << allLines(log);
        }
    }
    // Unarmed, the same rows say no.
    EXPECT_FALSE(db.IsAtleastOneVMBackedUpForJob(0, kJob));
}

TEST_P(VMStatusRules, PerVMChildJobsAreCompleteOrStoppedByTheirOwnRows)
{
    // Adds an option row of job 100 with attributeId 53, naming the child job id as text in
    // attributeValue; the conditions look that id up in JMJobStats and JMJobInfo.
    auto option = [](int child) {
        sql("INSERT INTO JMJobOptions (jobId, zorbitId, attributeId, attributeName, attributeValueInt, "
            "attributeValue) VALUES (100, 2, 53, 'Pseudo VM job', 0, '" + std::to_string(child) + "')");
    };
    // With no option rows, both checks answer true.
    EXPECT_TRUE(db.areAllVMLevelJobsComplete(kJob, kLocalZorbit));
    EXPECT_TRUE(db.areAllVMLevelJobsStopped(kJob, kLocalZorbit));

    struct Case {
        const char* what;
        int masterStatus;  // -1: no master row
        int liveState;     // -1: no live row
        bool complete, stopped;
    };
    // Complete needs a JMJobStats row of status 2 or 3. Stopped fails only while a JMJobInfo row
    // exists with a state other than the suspended case's 5.
    const Case cases[] = {
        {"finished with status 2", 2, -1, true, true},
        {"finished with status 3", 3, -1, true, true},
        {"master row of status 1", 1, -1, false, true},
        {"running", 1, 1, false, false},
        {"suspended", 1, 5, false, true},
    };
    int child = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case deletes the options so only its own child is checked.
        sql("DELETE FROM JMJobOptions");
        ++child;
        if (c.masterStatus >= 0) {
            ASSERT_EQ(0, addMasterRow(child));
            sql("UPDATE JMJobStats SET status = " + std::to_string(c.masterStatus) + " WHERE jobId = " +
                std::to_string(child));
        }
        if (c.liveState >= 0) {
            addJobWithLiveRow(child);
            sql("UPDATE JMJobInfo SET state = " + std::to_string(c.liveState) + " WHERE jobId = " + std::to_string(child));
        }
        option(child);
        EXPECT_EQ(c.complete, db.areAllVMLevelJobsComplete(kJob, kLocalZorbit));
        EXPECT_EQ(c.stopped, db.areAllVMLevelJobsStopped(kJob, kLocalZorbit));
    }
    // Added without clearing, next to child 205 from the suspended case. Neither has status 2 or
    // 3, so the active count is 2.
    option(9999);  // no rows at all: not complete, and stopped
    EvLogCapture log;
    EXPECT_FALSE(db.areAllVMLevelJobsComplete(kJob, kLocalZorbit));
    EXPECT_TRUE(findLine(log, "Got active VM level job count [2].")) << allLines(log);

    // With JMJobOptions failing, both checks answer false and log their errors.
    failStatementsOn("JMJobOptions");
    log.clear();
    EXPECT_FALSE(db.areAllVMLevelJobsComplete(kJob, kLocalZorbit));
    EXPECT_FALSE(db.areAllVMLevelJobsStopped(kJob, kLocalZorbit));
    EXPECT_TRUE(anyLineStartingWith(log, "Failed to get active pseudo job count. Error [")) << allLines(log);
    EXPECT_TRUE(anyLineStartingWith(log, "Failed to get non-stopped pseudo job count. Error [")) << allLines(log);
}

TEST_P(VMStatusRules, ASyntheticFullEndsByItsStatusRows)
{
    struct Case {
        std::vector<int> statuses;
        int final;
    };
    // Only all-0 rows give 1, and only no rows or all-6 rows give 4. {1,5} and {42,9} give 2;
    // {0,1}, {3,3}, {3}, {6,0} and {6,1} give 3.
    const Case cases[] = {{{}, 4},     {{0, 0}, 1}, {{1, 5}, 2}, {{0, 1}, 3}, {{3, 3}, 3},
                          {{6, 6}, 4}, {{6, 0}, 3}, {{6, 1}, 3}, {{3}, 3},    {{42, 9}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.statuses));
        // Rows are cleared per case, so each status list is judged on its own.
        sql("DELETE FROM JMFerlinUpdateStatus");
        int vm = 10;
        for (int status : c.statuses)
            addVM(++vm, status);
        // 77 marks a status left untouched.
        KMJobStatus status = KMJobStatus(77);
        ASSERT_TRUE(db.getFinalJobStatusForVSASyntheticFull(kJob, status, 0));
        EXPECT_EQ(c.final, static_cast<int>(status));
    }
    failStatementsOn("JMFerlinUpdateStatus");
    KMJobStatus status = KMJobStatus(77);
    EvLogCapture log;
    // A failing status-table read answers false, leaves status at 77, and logs the cursor error
    // last.
    EXPECT_FALSE(db.getFinalJobStatusForVSASyntheticFull(kJob, status, 0));
    EXPECT_EQ(77, static_cast<int>(status));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("KMManageDBForJM::getFinalJobStatusForVSASyntheticFull()", log.records().back().tag);
    EXPECT_EQ(0u, log.records().back().text.rfind(
                      "Database error encountered when opening cursor [JMFerlinUpdateStatus], Error = [", 0));
}

// ---- a busy writer ----

}  // namespace vm_status_rules
}  // namespace
