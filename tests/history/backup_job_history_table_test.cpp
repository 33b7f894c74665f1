// Single fields of one completed backup: keys, times, attributes, the
// application it backed up, and the administrative-history fallbacks.
#include "support/CompletedBackupsFixture.h"

#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "jobmanager/KMManageDBForJM.h"

namespace {

// Builds completed backups of subclient 1002 in cycles 3 and 9, a per-machine virtual-server job
// of zorbit 3, three administrative jobs and one running backup, and shares one KMManageDBForJM
// across each test.
class BackupHistoryTable : public CompletedBackupsTest {
protected:
    void SetUp() override
    {
        CompletedBackupsTest::SetUp();
        // Subclient 1002, cycle 3: a full, an incremental, a partial one and
        // a snapshot; cycle 9 holds only a failed job.
        CompletedBackup b = backup(701, 1000, 1100);
        // Each backup() call gives a fresh record, so cycle and every other changed field must be
        // set again for each job.
        b.cycle = 3;
        b.attributes = 0x100000;
        add(b);
        b = backup(702, 1200, 1300);
        b.cycle = 3;
        b.level = 2;
        add(b);
        b = backup(703, 1450, 1500);
        b.cycle = 3;
        b.status = 3;
        add(b);
        b = backup(704, 1350, 1450);
        b.cycle = 3;
        b.opType = 59;
        add(b);
        b = backup(720, 5000, 5100);
        b.cycle = 9;
        b.status = 2;
        add(b);
        // Only job 701 gets an archive group, a reference time and sizes; the reads below expect
        // 20, 900 and 5000 from it.
        sql("UPDATE JMBkpStats SET dataArchGrpId = 20, jobReferenceTime = 900, totalBackupSize = 5000, "
            "totalUncompBytes = 8000 WHERE jobId = 701");
        // A virtual-server job in per-machine mode, of another zorbit.
        b = backup(710, 10, 20);
        b.zorbitId = 3;
        b.attributesEx = 0x40000000;
        add(b);
        // Job 710 has a backup size of 1000 but 9000 uncompressed bytes, so the data-written read
        // shows which column it used.
        sql("UPDATE JMBkpStats SET appType = 106, totalBackupSize = 1000, totalUncompBytes = 9000 WHERE jobId = 710");
        // Administrative jobs: a disaster-recovery backup, an operation-64
        // job of subclient 1004, and another one.
        addAdmin(800, 11, 0, 0);
        addAdmin(801, 64, 1004, 30);
        addAdmin(802, 5, 1002, 31);
        // A running backup of subclient 1004.
        sql("INSERT INTO JMJobStats (jobId, zorbitId, opType) VALUES (900, 2, 4)");
        sql("INSERT INTO JMJobInfo (jobId, zorbitId, opType, state, jobStartTime, failureReason) "
            "VALUES (900, 2, 4, 1, 100, '')");
        sql("INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId, currentPolicy) VALUES (900, 2, 1004, 0)");
    }

    // Writes the master JMJobStats row and the administrative row, both in zorbit 2. ASSERT_EQ in
    // a void helper ends only this helper, not the test.
    static void addAdmin(int jobId, int opType, int appId, int archGroupId)
    {
        JMJobStats master(nullptr);
        master.getDataPtr()->jobId = jobId;
        master.getDataPtr()->zorbitId = 2;
        ASSERT_EQ(0, master.rowInsert(true));
        JMAdminJobStatsTable admin(nullptr);
        admin.getDataPtr()->jobId = jobId;
        admin.getDataPtr()->zorbitId = 2;
        admin.getDataPtr()->opType = opType;
        admin.getDataPtr()->appID = appId;
        admin.getDataPtr()->archGrpID = archGroupId;
        ASSERT_EQ(0, admin.rowInsert(true));
    }

    // Builds the exact line that a logged key read writes for a missing or failed row, with the
    // code and its error text.
    static std::string keyReadFailure(const char* tag, long long jobId, int rc)
    {
        return std::string(tag) + ", Failed to get one row for job [" + std::to_string(jobId) + "], Error [" +
               std::to_string(rc) + "] = [" + errorText(rc) + "].";
    }

    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, BackupHistoryTable, ::testing::Values(1, 0), modeName);

TEST_P(BackupHistoryTable, KeyReadsOfOneField)
{
    struct Case {
        const char* what;
        long long jobId;
        int zorbitId;
        int rc;            // 0 row, 100 none
        long long value;   // the field read, or the untouched -1
    };
    // Zorbit 0 stands for the local zorbit 2 in these reads, so job 710, kept in zorbit 3, is
    // found only when 3 is given.
    const Case cases[] = {
        {"local zorbit given", 701, 2, 0, 0},
        {"zorbit 0 is the local zorbit", 701, 0, 0, 0},
        {"another zorbit", 710, 3, 0, 0},
        {"the wrong zorbit", 710, 2, 100, -1},
        {"no such job", 999, 2, 100, -1},
    };
    for (const Case& c : cases) {
        CASE_TRACE(c);
        EvLogCapture capture;
        long long attributes = -1, attributesEx = -1;
        int appId = -1;
        long start = -1, end = -1, refTime = -1;
        // The int-returning reads hand back the database code; the bool-returning ones give true
        // only when the row exists.
        EXPECT_EQ(c.rc, db.GetAttributesForBackupJob(c.zorbitId, c.jobId, attributes));
        EXPECT_EQ(c.rc, db.GetAttributesExForBackupJob(c.zorbitId, c.jobId, attributesEx));
        EXPECT_EQ(c.rc, db.GetAppIDForCompletedBackupJob(c.jobId, appId, c.zorbitId));
        EXPECT_EQ(c.rc == 0, db.GetBkpTimeForBkpHistoryJob(c.jobId, start, end, c.zorbitId));
        EXPECT_EQ(c.rc == 0, db.getJobReferenceTime(1, c.jobId, c.zorbitId, refTime));
        EXPECT_TRUE(capture.empty()) << "quiet reads log no missing row\n" << allLines(capture);
        // A missing row leaves every checked output at its preset -1.
        if (c.rc != 0) {
            EXPECT_EQ(-1, attributes);
            EXPECT_EQ(-1, attributesEx);
            EXPECT_EQ(-1, appId);
            EXPECT_EQ(-1, start);
            EXPECT_EQ(-1, refTime);
        } else {
            // Jobs 701 and 710 both belong to application 1002.
            EXPECT_EQ(1002, appId);
        }
    }
    long long attributes = 0, attributesEx = 0, refAttr = 0, refAttrEx = 0;
    long start = 0, end = 0, refTime = 0;
    EXPECT_EQ(0, db.GetAttributesForBackupJob(2, 701, attributes));
    EXPECT_EQ(0x100000, attributes);
    EXPECT_EQ(0, db.GetAttributesExForBackupJob(3, 710, attributesEx));
    EXPECT_EQ(0x40000000, attributesEx);
    EXPECT_TRUE(db.GetBkpTimeForBkpHistoryJob(701, start, end, 0));
    EXPECT_EQ(1000, start);
    EXPECT_EQ(1100, end);
    // The optional pointers also return the job's attributes and extended attributes from the same
    // row.
    EXPECT_TRUE(db.getJobReferenceTime(1, 701, 2, refTime, &refAttr, &refAttrEx));
    EXPECT_EQ(900, refTime);
    EXPECT_EQ(0x100000, refAttr);
    EXPECT_EQ(0, refAttrEx);
}

TEST_P(BackupHistoryTable, LoggedKeyReadsNameTheMissingJob)
{
    EvLogCapture capture;
    // Preset to -1 so that the failed read shows it leaves the status untouched.
    KMJobStatus status = static_cast<KMJobStatus>(-1);
    EXPECT_FALSE(db.getStatusForBackupJob(4, 999, 2, status));
    EXPECT_EQ(-1, static_cast<int>(status));
    // The log line names getStatusBackupJob, which differs from the method's name, so it is
    // matched as written.
    EXPECT_TRUE(logged(capture, keyReadFailure("KMManageDBForJM::getStatusBackupJob()", 999, 100))) << allLines(capture);
    EXPECT_TRUE(db.getStatusForBackupJob(4, 703, 0, status));
    EXPECT_EQ(3, static_cast<int>(status));
}

TEST_P(BackupHistoryTable, AttributeSettersOnlyAddBits)
{
    struct Case {
        const char* what;
        bool extended;
        int zorbitId;
        long long bits;
        int rc;
        long long after;
    };
    // The cases run in order on job 701, so each expects the bits left by those before it:
    // 0x100000 | 0x1 is 0x100001, then | 0x100000000 is 0x100100001; zorbit 0 matches no row for
    // the setters, giving 100 and no change; the extended bits start at 0 and reach 0x10000000004.
    const Case cases[] = {
        {"a bit is added to those set", false, 2, 0x1, 0, 0x100001},
        {"a bit above bit 31 and no other", false, 2, 0x100000000LL, 0, 0x100100001LL},
        {"zorbit 0 matches no row", false, 0, 0x2, 100, 0x100100001LL},
        {"extended bits", true, 2, 0x10000000000LL, 0, 0x10000000000LL},
        {"extended bits add up", true, 2, 0x4, 0, 0x10000000004LL},
    };
    for (const Case& c : cases) {
        CASE_TRACE(c);
        // The first argument, 1, is the id the log lines carry.
        const int rc = c.extended ? db.SetAttributesExForBackupJob(1, c.zorbitId, 701, c.bits)
                                  : db.SetAttributesForBackupJob(1, c.zorbitId, 701, c.bits);
        EXPECT_EQ(c.rc, rc);
        long long now = 0;
        if (c.extended)
            db.GetAttributesExForBackupJob(2, 701, now);
        else
            db.GetAttributesForBackupJob(2, 701, now);
        EXPECT_EQ(c.after, now);
    }
}

TEST_P(BackupHistoryTable, LastSuccessfulCycleTime)
{
    long start = 0, end = 0, lastStart = 0, lastEnd = 0;
    long long lastJob = 0;
    EvLogCapture capture;
    // Job 701 (zorbit 0, so local) keeps its own times; of the status-1 jobs of cycle 3, 704 ends
    // newest at 1450, 702 ends at 1300, and 703 has status 3.
    ASSERT_TRUE(db.GetLastSuccessfulCycleTimeForBkpHistoryJob(5, 701, start, end, lastJob, lastStart, lastEnd, 0));
    EXPECT_EQ(1000, start);
    EXPECT_EQ(1100, end);
    EXPECT_EQ(704, lastJob) << "status 1 of the listed operation types, newest end; the partial job does not count";
    EXPECT_EQ(1350, lastStart);
    EXPECT_EQ(1450, lastEnd);
    EXPECT_TRUE(logged(capture, "GetLastSuccessfulCycleTimeForBkpHistoryJob: using JobId [704] (start = 1350 end = 1450)"))
        << allLines(capture);

    // The newest good job ended as this one started (not later): its own times.
    ASSERT_TRUE(db.GetLastSuccessfulCycleTimeForBkpHistoryJob(5, 703, start, end, lastJob, lastStart, lastEnd, 2));
    // Job 703 started at 1450, exactly when 704 ended, so the call returns 703 itself with its own
    // start.
    EXPECT_EQ(703, lastJob);
    EXPECT_EQ(1450, lastStart);

    capture.clear();
    // Cycle 9 has no status-1 job, so the query's condition is logged, and job 720's own id and
    // times come back with true.
    ASSERT_TRUE(db.GetLastSuccessfulCycleTimeForBkpHistoryJob(5, 720, start, end, lastJob, lastStart, lastEnd, 2));
    EXPECT_EQ(720, lastJob);
    EXPECT_EQ(5000, lastStart);
    EXPECT_EQ(5100, lastEnd);
    const EvLogRecord* line = findLine(
        capture, "GetLastSuccessfulCycleTimeForBkpHistoryJob: Failed to get any records for [appId = 1002 AND zorbitId "
                 "= 2 AND fullCycleNum = 9 AND status IN (1) AND opType in (4,18,70,59,65)].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("Database  ", line->tag);
    // The log line carries the first argument, 5, as its job id.
    EXPECT_EQ(5, line->jobId);

    lastJob = -1;
    // An unknown job gives false and leaves lastJob untouched.
    EXPECT_FALSE(db.GetLastSuccessfulCycleTimeForBkpHistoryJob(5, 999, start, end, lastJob, lastStart, lastEnd, 2));
    EXPECT_EQ(-1, lastJob);
}

TEST_P(BackupHistoryTable, ApplicationOfAJob)
{
    KMApplication app;
    // Zorbit 0 is read as the local zorbit; the names come from the fixture's application 1002.
    ASSERT_TRUE(db.GetAppIDForBkpHistory(701, app, 0));
    EXPECT_EQ("sc2", app.getSubclientName());
    EXPECT_EQ("server1", app.getClientName());
    EvLogCapture capture;
    KMApplication none;
    // A missing job gives false without logging anything.
    EXPECT_FALSE(db.GetAppIDForBkpHistory(999, none, 2));
    EXPECT_TRUE(capture.empty()) << allLines(capture);

    int appId = -1;
    // Job 900 is still running and has no completed-backup row; its application comes from
    // JMBkpJobInfo.
    EXPECT_EQ(0, db.GetAppIDForBackupJob(900, appId, 2));
    EXPECT_EQ(1004, appId) << "the running job's application";
    EXPECT_EQ(0, db.GetAppIDForBackupJob(702, appId, 2));
    EXPECT_EQ(1002, appId);
    appId = -1;
    // No row gives 100 and leaves appId as it was.
    EXPECT_EQ(100, db.GetAppIDForBackupJob(999, appId, 2));
    EXPECT_EQ(-1, appId);
}

TEST_P(BackupHistoryTable, AppIdFromJobIdFallsBackToAdministrativeHistory)
{
    struct Case {
        const char* what;
        long long jobId;
        bool ok;
        int appType;
        unsigned long appId;
    };
    // When no backup row exists, the administrative row decides. A disaster-recovery job
    // (operation 11) gives type 1000 and application 0. Operation 64 gives the agent type of its
    // application, 1004. Any other operation gives false and leaves both outputs untouched.
    const Case cases[] = {
        {"a backup", 701, true, 33, 1002},
        {"a disaster-recovery backup", 800, true, 1000, 0},
        {"operation 64: its application's agent type", 801, true, 33, 1004},
        {"another administrative job", 802, false, -1, 77},
        {"no job at all", 999, false, -1, 77},
    };
    for (const Case& c : cases) {
        CASE_TRACE(c);
        KMAppType type = static_cast<KMAppType>(-1);
        unsigned long appId = 77;
        EXPECT_EQ(c.ok, db.GetAppIdFromJobId(2, c.jobId, type, appId));
        EXPECT_EQ(c.appType, static_cast<int>(type));
        EXPECT_EQ(c.appId, appId);
    }
    unsigned long group = 0;
    // The archive group comes from the backup row for job 701 (20) and from the administrative row
    // for job 801 (30); a missing job gives 100 and leaves the value at 5.
    EXPECT_EQ(0, db.getArchGrpIdForCompletedBkpJob(701, group, 0));
    EXPECT_EQ(20u, group);
    EXPECT_EQ(0, db.getArchGrpIdForCompletedBkpJob(801, group, 2));
    EXPECT_EQ(30u, group);
    group = 5;
    EXPECT_EQ(100, db.getArchGrpIdForCompletedBkpJob(999, group, 2));
    EXPECT_EQ(5u, group);
}

TEST_P(BackupHistoryTable, WholeRowsAndCycleNumbersInATransaction)
{
    // Job 730 is written inside this transaction and rolled back at the end, so only reads given
    // &tran see it.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // Written in the transaction: seen by the reads that join it.
    CompletedBackup inTran = backup(730, 1, 2);
    inTran.appId = 1004;
    inTran.level = 2;
    inTran.cycle = 6;
    ASSERT_EQ(0, inTran.insert());
    JMBkpStats_t row;
    EXPECT_EQ(0, db.getJMBkpStatsRecord(1, 730, 0, row, &tran));
    EXPECT_EQ(1004, row.appId);
    EXPECT_EQ(0, db.getJMBkpStatsRecordFromJobAppId(1, 730, 1004, row, &tran));
    // The row is looked up by job and application together: application 1002 does not match job
    // 730's 1004, so the read gives 100.
    EXPECT_EQ(100, db.getJMBkpStatsRecordFromJobAppId(1, 730, 1002, row, &tran));
    int cycle = 0;
    EXPECT_TRUE(db.getFullCycleNumberForJob(1, 730, 2, cycle, &tran));
    EXPECT_EQ(6, cycle);
    EXPECT_EQ(0, tran.rollbackTran());

    EvLogCapture capture;
    cycle = -1;
    // After the rollback, a read without the transaction finds no job, logs it and leaves cycle at
    // -1.
    EXPECT_FALSE(db.getFullCycleNumberForJob(1, 730, 2, cycle, nullptr));
    EXPECT_EQ(-1, cycle);
    EXPECT_TRUE(logged(capture, "Failed to get full cylce number for job [730]. Job does not exist.")) << allLines(capture);
}

TEST_P(BackupHistoryTable, DataWrittenByAJob)
{
    struct Case {
        const char* what;
        long long jobId;
        unsigned long zorbitId;
        bool perVM;
        bool ok;
        long long bytes;
    };
    // The per-machine flag selects the uncompressed-bytes figure only for job 710, whose appType
    // is 106 and whose extended attributes hold 0x40000000; for job 701 it still gives the backup
    // size. A missing row gives false and sets bytes to 0.
    const Case cases[] = {
        {"backup size", 701, 2, false, true, 5000},
        {"the flag alone does not switch", 701, 2, true, true, 5000},
        {"per-machine virtual-server job", 710, 3, true, true, 9000},
        {"without the flag", 710, 3, false, true, 1000},
        {"no row gives 0", 999, 2, false, false, 0},
    };
    for (const Case& c : cases) {
        CASE_TRACE(c);
        long long bytes = -1;
        EXPECT_EQ(c.ok, db.getBackupDataWrittenForJob(c.jobId, c.zorbitId, c.perVM, bytes));
        EXPECT_EQ(c.bytes, bytes);
    }
}

TEST_P(BackupHistoryTable, DatabaseErrorsAreLoggedAndHandedBack)
{
    // Every read and write of the table fails, as when the writer cannot be had.
    kmdb::injectFault(kmdb::FaultKind::Read, "JMBkpStats", DB_DEADLOCK, 100);
    kmdb::injectFault(kmdb::FaultKind::Update, "JMBkpStats", DB_DEADLOCK, 100);
    EvLogCapture capture;
    long long attributes = -1;
    // The deadlock code is handed back unchanged, and attributes stays at -1.
    EXPECT_EQ(DB_DEADLOCK, db.GetAttributesForBackupJob(2, 701, attributes));
    EXPECT_EQ(-1, attributes);
    EXPECT_TRUE(logged(capture, keyReadFailure("KMManageDBForJM::GetAttributesBackupJob()", 701, DB_DEADLOCK)))
        << allLines(capture);

    capture.clear();
    // The setter logs the bits in decimal, so 0x8 appears as 8, together with the code 1025 and
    // DB_DEADLOCK's error text; the line carries the first argument, 6, as its job id.
    EXPECT_EQ(DB_DEADLOCK, db.SetAttributesExForBackupJob(6, 2, 701, 0x8));
    const EvLogRecord* line = findLine(capture, "Failed to set extended backup attributes [8] for job [701] zorbitId [2] "
                                                "in JMBkpStats table with error [1025], [" + errorText(DB_DEADLOCK) + "].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ(6, line->jobId);

    capture.clear();
    JMBkpStats_t row;
    // The whole-row read logs a failed open of the table rather than a missing row.
    EXPECT_EQ(DB_DEADLOCK, db.getJMBkpStatsRecord(7, 701, 2, row, nullptr));
    EXPECT_TRUE(logged(capture, "Database error encountered when opening tbl [JMBkpStats] for jobId 701, Error = [" +
                                    errorText(DB_DEADLOCK) + "]."))
        << allLines(capture);
    KMApplication app;
    // The bool-returning application read gives false on the same read fault.
    EXPECT_FALSE(db.GetAppIDForBkpHistory(701, app, 2));
}

}  // namespace
