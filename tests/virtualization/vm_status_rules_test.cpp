// The status rules of a virtual-server job's virtual machines: the code table,
// the counts and checks over their "vmStatus" rows, the per-VM child jobs,
// the synthetic full's final status, the kill, one status for all, and the
// removal of their properties.
#include "VirtualizationSupport.h"

#include "platform/db/FaultSeam.h"
#include "support/BusyWriter.h"

#include <fstream>

namespace {

using namespace vmt;

constexpr int kJob = 100;

class VMStatusRules : public VirtualizationTest {
protected:
    void SetUp() override
    {
        VirtualizationTest::SetUp();
        addLiveJob(kJob);
    }
    // A virtual machine of the job with its status twice: property and row.
    void addVM(int clientId, int status, int jobId = kJob)
    {
        addProp(jobId, clientId, "vmStatus", std::to_string(status));
        sql("INSERT INTO JMFerlinUpdateStatus (jobId, zorbitId, clientId, clientName, status, category, ostype, "
            "discoverPhaseStatus, foreignZorbitName, statusMessage, transferStatus) VALUES (" +
            std::to_string(jobId) + ", 2, " + std::to_string(clientId) + ", 'vm', " + std::to_string(status) +
            ", 4, 0, 0, '', '', 0)");
    }
    static bool anyLineStartingWith(const EvLogCapture& log, const std::string& start)
    {
        for (const EvLogRecord& r : log.records())
            if (r.text.rfind(start, 0) == 0)
                return true;
        return false;
    }
    KMManageDBForJM db;
};
DB_MODES(VMStatusRules);

TEST_P(VMStatusRules, TheConditionTextsKeepTheirTabsAndBlanks)
{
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
    struct Case {
        int status;
        int state;
        bool final;
        bool unknownLine;
    };
    const Case cases[] = {{0, 9, true, false},  {1, 10, true, false}, {2, 1, false, false},  {3, 12, true, false},
                          {4, 3, false, false}, {5, 6, false, false}, {6, 11, true, false},  {7, 2, false, false},
                          {8, 5, false, false}, {9, 3, false, true},  {10, 3, false, true}, {42, 3, false, true}};
    int vm = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status));
        addProp(kJob, ++vm, "vmStatus", std::to_string(c.status));
        for (bool finalBefore : {false, true}) {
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
                EXPECT_EQ(555, line->jobId);
            }
        }
    }
    KMJobState state = KMJobState(77);
    bool final = false;
    EvLogCapture log;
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
    for (int skip : {0, 1, 2}) {  // the open, the first fetch, the second fetch
        SCOPED_TRACE("statements let through: " + std::to_string(skip));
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
        sql("DELETE FROM APP_VMProp");
        addProp(kJob, 11, "vmStatus", "0");  // the asking one
        int vm = 20;
        for (int status : c.others)
            addProp(kJob, ++vm, "vmStatus", std::to_string(status));
        EXPECT_EQ(c.valid, db.isAnyOtherVMValidInJob(kJob, 11, kLocalZorbit));
    }
    failStatementsOn("APP_VMProp");
    EvLogCapture log;
    EXPECT_TRUE(db.isAnyOtherVMValidInJob(kJob, 11, kLocalZorbit));
    EXPECT_TRUE(anyLineStartingWith(log, "Error : Failed to read APP_VMProp to to check for valid VMs. Error ["))
        << allLines(log);
}

TEST_P(VMStatusRules, BackedUpAndCompletedCountDifferentCodes)
{
    addProp(kJob, 11, "vmStatus", "1");
    addProp(kJob, 12, "vmStatus", "2");
    EvLogCapture log;
    EXPECT_FALSE(db.IsAtleastOneVMBackedUpForJob(0, kJob));
    EXPECT_TRUE(log.empty()) << allLines(log);
    unsigned long count = 99;
    EXPECT_EQ(0, db.getCompletedVMCount(kJob, kLocalZorbit, count));
    EXPECT_EQ(1UL, count);  // code 1 completed, not backed up
    EXPECT_TRUE(findLine(log, "Number of completed VMs [1]")) << allLines(log);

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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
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
    auto option = [](int child) {
        sql("INSERT INTO JMJobOptions (jobId, zorbitId, attributeId, attributeName, attributeValueInt, "
            "attributeValue) VALUES (100, 2, 53, 'Pseudo VM job', 0, '" + std::to_string(child) + "')");
    };
    EXPECT_TRUE(db.areAllVMLevelJobsComplete(kJob, kLocalZorbit));
    EXPECT_TRUE(db.areAllVMLevelJobsStopped(kJob, kLocalZorbit));

    struct Case {
        const char* what;
        int masterStatus;  // -1: no master row
        int liveState;     // -1: no live row
        bool complete, stopped;
    };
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
        sql("DELETE FROM JMJobOptions");
        ++child;
        if (c.masterStatus >= 0) {
            ASSERT_EQ(0, addMasterRow(child));
            sql("UPDATE JMJobStats SET status = " + std::to_string(c.masterStatus) + " WHERE jobId = " +
                std::to_string(child));
        }
        if (c.liveState >= 0) {
            addLiveJob(child);
            sql("UPDATE JMJobInfo SET state = " + std::to_string(c.liveState) + " WHERE jobId = " + std::to_string(child));
        }
        option(child);
        EXPECT_EQ(c.complete, db.areAllVMLevelJobsComplete(kJob, kLocalZorbit));
        EXPECT_EQ(c.stopped, db.areAllVMLevelJobsStopped(kJob, kLocalZorbit));
    }
    option(9999);  // no rows at all: not complete, and stopped
    EvLogCapture log;
    EXPECT_FALSE(db.areAllVMLevelJobsComplete(kJob, kLocalZorbit));
    EXPECT_TRUE(findLine(log, "Got active VM level job count [2].")) << allLines(log);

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
    const Case cases[] = {{{}, 4},     {{0, 0}, 1}, {{1, 5}, 2}, {{0, 1}, 3}, {{3, 3}, 3},
                          {{6, 6}, 4}, {{6, 0}, 3}, {{6, 1}, 3}, {{3}, 3},    {{42, 9}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.statuses));
        sql("DELETE FROM JMFerlinUpdateStatus");
        int vm = 10;
        for (int status : c.statuses)
            addVM(++vm, status);
        KMJobStatus status = KMJobStatus(77);
        ASSERT_TRUE(db.getFinalJobStatusForVSASyntheticFull(kJob, status, 0));
        EXPECT_EQ(c.final, static_cast<int>(status));
    }
    failStatementsOn("JMFerlinUpdateStatus");
    KMJobStatus status = KMJobStatus(77);
    EvLogCapture log;
    EXPECT_FALSE(db.getFinalJobStatusForVSASyntheticFull(kJob, status, 0));
    EXPECT_EQ(77, static_cast<int>(status));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("KMManageDBForJM::getFinalJobStatusForVSASyntheticFull()", log.records().back().tag);
    EXPECT_EQ(0u, log.records().back().text.rfind(
                      "Database error encountered when opening cursor [JMFerlinUpdateStatus], Error = [", 0));
}

TEST_P(VMStatusRules, AKilledJobMarksItsUnfinishedVirtualMachines)
{
    const std::vector<int> before = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 42};
    const std::vector<int> after = {0, 6, 6, 3, 6, 6, 6, 6, 6, 9, 10, 6};
    for (size_t k = 0; k < before.size(); ++k)
        addVM(static_cast<int>(11 + k), before[k]);
    addLiveJob(77);
    addVM(11, 2, 77);  // another job's
    EvLogCapture log;
    ASSERT_TRUE(db.updateKilledStatusForIncompleteVMs(kJob, kLocalZorbit));
    for (size_t k = 0; k < before.size(); ++k) {
        const int vm = static_cast<int>(11 + k);
        SCOPED_TRACE("was " + std::to_string(before[k]));
        EXPECT_EQ((std::vector<std::string>{std::to_string(after[k])}), propValues(kJob, vm, "vmStatus"));
        EXPECT_EQ(after[k], statusRow(kJob, vm).status);
        EXPECT_EQ(4, statusRow(kJob, vm).category);
    }
    EXPECT_EQ(2, statusRow(77, 11).status);
    EXPECT_TRUE(findLine(log, "Updated VM status in JMFerlinUpdateStatus as killed for incomplete VMs")) << allLines(log);

    // All finished: nothing to change, still true.
    EXPECT_TRUE(db.updateKilledStatusForIncompleteVMs(kJob, kLocalZorbit));

    failStatementsOn("JMFerlinUpdateStatus");
    log.clear();
    EXPECT_FALSE(db.updateKilledStatusForIncompleteVMs(kJob, kLocalZorbit));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("JobSvr Obj", log.records().back().tag);
    EXPECT_EQ(0u, log.records().back().text.rfind(
                      "Error: Failed to update status as killed for incomplete VMs in JMFerlinUpdateStatus. ErrorCode [", 0));
}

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
    EXPECT_FALSE(db.updateStatusForAllVMs(kJob, kLocalZorbit, JobManager::VMClientBkupStatus(6)));
    EXPECT_EQ((std::vector<std::string>{"6"}), propValues(kJob, 11, "vmStatus"));
}

TEST_P(VMStatusRules, RemovingTheJobsPropertiesMayKeepTheBackupLevels)
{
    addLiveJob(77);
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

    sql("DELETE FROM JMFerlinUpdateStatus");
    fill();
    ASSERT_TRUE(db.deleteVMInfoFromDB(kJob, false, nullptr, kLocalZorbit));
    EXPECT_EQ(0, countRows("APP_VMProp", "jobId = 100"));
    EXPECT_EQ(1, countRows("APP_VMProp", "jobId = 77"));
    EXPECT_TRUE(db.deleteVMInfoFromDB(kJob, false, nullptr, kLocalZorbit));  // none left: still true

    failStatementsOn("APP_VMProp");
    EvLogCapture log;
    EXPECT_FALSE(db.deleteVMInfoFromDB(kJob, false));
    EXPECT_TRUE(anyLineStartingWith(log, "Failed to delete rows from table [App_VMProp]. Error [")) << allLines(log);
}

TEST_P(VMStatusRules, OneVirtualMachinesFailureReason)
{
    addProp(kJob, 11, "vmFailureReason", "disk 'A' failed");
    std::string text = "keep";
    EXPECT_EQ(0, db.getVMFailureReason(kJob, kLocalZorbit, 11, text));
    EXPECT_EQ("disk 'A' failed", text);
    text = "keep";
    EXPECT_EQ(100, db.getVMFailureReason(kJob, kLocalZorbit, 12, text));
    EXPECT_EQ("keep", text);
    failStatementsOn("APP_VMProp");
    EvLogCapture log;
    const int rc = db.getVMFailureReason(kJob, kLocalZorbit, 11, text);
    EXPECT_NE(0, rc);
    EXPECT_NE(100, rc);
    EXPECT_EQ("keep", text);
    EXPECT_TRUE(findLine(log, "Failed to fetch failure reason for jobId [100] ZorbitID [2] VM client ID [11]. Error [" +
                                  DBtable::getErrorStr(rc) + "]"))
        << allLines(log);
}

// ---- a busy writer ----

class VMPropertyRemovalRetry : public VMStatusRules {
protected:
    void SetUp() override
    {
        VMStatusRules::SetUp();
        m_log = m_folder + "/jm.log";
        ASSERT_TRUE(EvDebug::setLogFile(m_log));
        kmdb::setWriterTimeoutMs(200);
    }
    void TearDown() override
    {
        EvDebug::setLogFile("");
        VMStatusRules::TearDown();
    }
    std::string m_log;
};
DB_MODES(VMPropertyRemovalRetry);

TEST_P(VMPropertyRemovalRetry, ADeadlockIsRetriedOnce)
{
    const std::string retry = "KMManageDBForJM::deleteVMInfoFromDB(). Deadlock occurred. Retrying the query.";
    addProp(kJob, 11, "vmHost", "esx");
    {
        // The writer lets go once the retry is announced.
        BusyWriter busy(m_log, retry);
        ASSERT_EQ(0, busy.startCode());
        EvLogCapture log(true);
        EXPECT_TRUE(db.deleteVMInfoFromDB(kJob, false, nullptr, kLocalZorbit));
        EXPECT_TRUE(findLine(log, retry)) << allLines(log);
    }
    EXPECT_EQ(0, countRows("APP_VMProp"));

    std::ofstream(m_log, std::ios::trunc).close();
    addProp(kJob, 11, "vmHost", "esx");
    BusyWriter busy(m_log, "");
    EvLogCapture log;
    EXPECT_FALSE(db.deleteVMInfoFromDB(kJob, false, nullptr, kLocalZorbit));
    busy.release();
    ASSERT_EQ(2u, log.size()) << allLines(log);
    EXPECT_EQ(retry, log.records()[0].text);
    EXPECT_EQ("Failed to delete rows from table [App_VMProp]. Error [1025] = " + DBtable::getErrorStr(1025),
              log.records()[1].text);
    EXPECT_EQ(1, countRows("APP_VMProp"));
}

}  // namespace
