// Small questions about one job: its backup rows, levels, media flags,
// workflow, interruptions, clients, initiation, phase, start times and
// operation types.
#include "support/LookupsSupport.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMRstJobInfo.h"
#include "platform/settings/ResourceManagerParams.h"

namespace {

// Tests the database layer's small lookups about one job, once for each mode that DB_MODES
// supplies. They cover reads from the live and history backup rows, the last incremental before a
// synthetic full, the end of the last update job, the backup level, the new-media flag and
// workflow, interruption rules driven by three global settings, job info fields and start times,
// and the master row's operation types. Each test seeds rows through the LookupsTest helpers and
// checks both the results and the outputs. It then drives failure paths: missing rows, tables
// broken by breakTable, and injected faults. It checks what each failure logs and whether the
// outputs stay untouched or are reset.
class OtherLookups : public LookupsTest {};
DB_MODES(OtherLookups);

TEST_P(OtherLookups, TheRunningAndCompletedBackupRows)
{
    // Job 1 has only a live backup row and job 2 only a history stats row. Each lookup reads one
    // of the two tables, so the crossed queries below find nothing. The sizes are above the 32-bit
    // range, which shows they are carried as 64-bit values.
    ASSERT_EQ(0, addLive<JMBkpJobInfo>(1, [](JMBkpJobInfo_t& r) {
                  r.applicationId = 40;
                  r.unCompBytes = 7000000000LL;
              }));
    ASSERT_EQ(0, addHistory<JMBkpStats>(2, [](JMBkpStats_t& r) {
                  r.totalNumOfFiles = 12;
                  r.totalUncompBytes = 9000000000LL;
              }));

    int appId = -1;
    long long size = -1;
    EXPECT_EQ(0, db.GetAppIDForRunningBackupJob(1, appId, kLocalZorbit));
    EXPECT_EQ(40, appId);
    EXPECT_EQ(0, db.GetBackupSizeForRunningBackupJob(1, kLocalZorbit, size));
    EXPECT_EQ(7000000000LL, size);
    long long files = -1;
    long long appSize = -1;
    EXPECT_TRUE(db.getFileCountForBackupJob(0, 2, files)) << "zorbit 0 is the local zorbit";
    EXPECT_EQ(12, files);
    EXPECT_TRUE(db.getAppSizeForBackupJob(kLocalZorbit, 2, appSize));
    EXPECT_EQ(9000000000LL, appSize);

    EvLogCapture capture;
    appId = -1;
    size = -1;
    files = -1;
    // Zorbit 0 finds no row here, while getFileCountForBackupJob above mapped 0 to the local
    // zorbit.
    EXPECT_EQ(DB_NO_DATA, db.GetAppIDForRunningBackupJob(1, appId, 0)) << "zorbit 0 is used as given";
    EXPECT_EQ(DB_NO_DATA, db.GetBackupSizeForRunningBackupJob(2, kLocalZorbit, size));
    EXPECT_FALSE(db.getFileCountForBackupJob(kLocalZorbit, 1, files));
    EXPECT_FALSE(db.getAppSizeForBackupJob(kLocalZorbit, 1, appSize));
    // Misses leave every output as it was and log nothing.
    EXPECT_EQ(-1, appId);
    EXPECT_EQ(-1, size);
    EXPECT_EQ(-1, files);
    EXPECT_TRUE(capture.empty());
    // An injected read fault makes the call return the fault's code unchanged.
    kmdb::injectFault(kmdb::FaultKind::Read, "JMBkpJobInfo", DB_DEADLOCK);
    EXPECT_EQ(DB_DEADLOCK, db.GetAppIDForRunningBackupJob(1, appId, kLocalZorbit));
}

TEST_P(OtherLookups, TheLastIncrementalBeforeASyntheticFull)
{
    // For app 40 the answer is 1200, from job 12 at level 4. Job 15 at level 128 is skipped even
    // though it started earlier than the synthetic full, job 20, so level 128 does not count. Job
    // 30, at level 2 and time 3000, is passed over as well. Job 32 sits on zorbit 5.
    const struct {
        int job;
        int app;
        int level;
        int status;
        long long start;
    } rows[] = {
        {10, 40, 2, 1, 1000}, {12, 40, 4, 3, 1200}, {15, 40, 128, 3, 1500}, {20, 40, 64, 1, 2000},
        {30, 40, 2, 5, 3000}, {31, 41, 64, 1, 3100}, {32, 42, 2, 1, 3200},
    };
    for (const auto& r : rows)
        ASSERT_EQ(0, addHistory<JMBkpStats>(r.job, [&](JMBkpStats_t& s) {
                      s.appId = r.app;
                      s.bkpLevel = r.level;
                      s.status = r.status;
                      s.servStartDate = r.start;
                  }, r.job == 32 ? 5 : kLocalZorbit));
    // Zorbit 0 gives the same 1200 as the local zorbit.
    EXPECT_EQ(1200, db.getLastIncrJobStartTimeForSynthFullJob(1, 40, 0, nullptr));
    // App 41 has only the synthetic full itself, job 31, so there is no incremental and the answer
    // is 0.
    EXPECT_EQ(0, db.getLastIncrJobStartTimeForSynthFullJob(1, 41, kLocalZorbit, nullptr)) << "only a synthetic full";
    EXPECT_EQ(0, db.getLastIncrJobStartTimeForSynthFullJob(1, 42, kLocalZorbit, nullptr)) << "another zorbit";
    EXPECT_EQ(3200, db.getLastIncrJobStartTimeForSynthFullJob(1, 42, 5, nullptr));
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // Inside an open transaction the answer is the same. The transaction is then rolled back.
        EXPECT_EQ(1200, db.getLastIncrJobStartTimeForSynthFullJob(1, 40, kLocalZorbit, &tran));
        tran.rollbackTran();
    }

    EvLogCapture capture;
    breakTable("JMBkpStats");
    // A broken table answers -1 and logs exactly one line with the statement error.
    EXPECT_EQ(-1, db.getLastIncrJobStartTimeForSynthFullJob(1, 40, kLocalZorbit, nullptr));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(lineOf("KMManageDBForJM::getLastIncrJobStartTimeForSynthFullJob(), Failed to get last incremental "
                     "time for synth full, Error [%d] = [%s].",
                     DB_STATEMENT, DBtable::getErrorStr(DB_STATEMENT).c_str()),
              capture.texts()[0]);
}

TEST_P(OtherLookups, TheLastSoftwareUpdateJobEndedBeforeAGivenStart)
{
    const struct {
        int job;
        int opType;
        long long start;
        long long end;
    } rows[] = {{1, 35, 100, 500}, {2, 35, 300, 400}, {3, 35, 900, 1000}, {4, 3, 100, 2000}};
    for (const auto& r : rows)
        ASSERT_EQ(0, addHistory<JMAdminJobStatsTable>(r.job, [&](JMAdminJobStatsTable_t& s) {
                      s.opType = r.opType;
                      s.servStart = r.start;
                      s.servEnd = r.end;
                  }));
    // Jobs are picked by start time strictly before the given value, and the latest end among them
    // wins. Before 350 picks jobs 1 and 2, with ends 500 and 400, so the answer is 500. Before 100
    // picks none and gives 0, but still returns true. Zorbit 0 finds nothing.
    const struct {
        long before;
        unsigned long zorbit;
        long end;
    } cases[] = {{800, kLocalZorbit, 500},
                 {350, kLocalZorbit, 500},
                 {2000, kLocalZorbit, 1000},
                 {100, kLocalZorbit, 0},
                 {800, 0, 0}};
    for (const auto& c : cases) {
        long end = -1;
        EXPECT_TRUE(db.getLastFerlinUpdateJobEndTime(1, c.before, end, c.zorbit)) << "before " << c.before;
        EXPECT_EQ(c.end, end) << "before " << c.before;
    }
    EvLogCapture capture;
    breakTable("JMAdminJobStatsTable");
    long end = -1;
    // On failure the end keeps its old value.
    EXPECT_FALSE(db.getLastFerlinUpdateJobEndTime(1, 800, end, kLocalZorbit));
    EXPECT_EQ(-1, end);
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(lineOf("KMManageDBForJM::getLastFerlinUpdateJobEndTime(), Failed to get one row, Error [%d] = [%s].",
                     DB_STATEMENT, DBtable::getErrorStr(DB_STATEMENT).c_str()),
              capture.texts()[0]);
}

TEST_P(OtherLookups, TheBackupLevelFromHistoryOrTheRunningRow)
{
    ASSERT_EQ(0, addLive<JMBkpJobInfo>(1, [](JMBkpJobInfo_t& r) { r.bkpLevel = 2; }));
    ASSERT_EQ(0, addHistory<JMBkpStats>(1, [](JMBkpStats_t& r) { r.bkpLevel = 64; }));
    KMBkpLevel level = static_cast<KMBkpLevel>(-1);
    // True reads the history level, 64. False reads the live row's level, 2.
    EXPECT_TRUE(db.GetBackupLevelForJobID(1, level, kLocalZorbit, true));
    EXPECT_EQ(64, level);
    EXPECT_TRUE(db.GetBackupLevelForJobID(1, level, kLocalZorbit, false));
    EXPECT_EQ(2, level);

    EvLogCapture capture;
    level = static_cast<KMBkpLevel>(-1);
    EXPECT_FALSE(db.GetBackupLevelForJobID(2, level, kLocalZorbit, true));
    // Each failed call writes level 0 and logs its own line, one for the history table and one for
    // the live row.
    EXPECT_EQ(0, level) << "a failure answers level 0";
    level = static_cast<KMBkpLevel>(-1);
    EXPECT_FALSE(db.GetBackupLevelForJobID(2, level, kLocalZorbit, false));
    EXPECT_EQ(0, level);
    ASSERT_EQ(2u, capture.size());
    EXPECT_EQ("Failed to retrieve backup level for JobId [2] from history table. Error code [100]", capture.texts()[0]);
    EXPECT_EQ(lineOf("Failed to retrieve backup level for JobId [2]: %s", DBtable::getErrorStr(DB_NO_DATA).c_str()),
              capture.texts()[1]);
}

TEST_P(OtherLookups, WhetherAJobStartsOnNewMedia)
{
    ASSERT_EQ(0, addLive<JMBkpJobInfo>(1, [](JMBkpJobInfo_t& r) { r.startNewMedia = 1; }));
    ASSERT_EQ(0, addLive<JMBkpJobInfo>(2, [](JMBkpJobInfo_t& r) { r.startNewMedia = 0; }));
    ASSERT_EQ(0, addLive<JMAdminJobInfoTable>(3, [](JMAdminJobInfoTable_t& r) {
                  r.AC_NewMediaFlag = 1;
                  r.workFlowId = 77;
              }));
    ASSERT_EQ(0, addLive<JMAdminJobInfoTable>(4, [](JMAdminJobInfoTable_t& r) { r.AC_NewMediaFlag = 0; }));

    // Types 4, 22 and 14 read the backup row, and 13 and 74 read the administrative row. Types 5
    // and 3 are refused even for jobs that have rows. A backup flag of 0 writes false. An
    // administrative flag of 0 leaves the flag as it was (job 4). A missing backup row clears the
    // flag, while a missing administrative row leaves it.
    const struct {
        int job;
        int opType;
        bool before;
        bool found;
        bool after;
    } cases[] = {
        {1, 4, false, true, true},   {1, 22, false, true, true}, {2, 14, true, true, false},
        {3, 13, false, true, true},  {3, 74, false, true, true}, {4, 74, true, true, true},
        {4, 74, false, true, false}, {1, 5, true, false, true},  {3, 3, false, false, false},
        {9, 4, true, false, false},  {9, 74, true, false, true},
    };
    for (const auto& c : cases) {
        bool flag = c.before;
        EXPECT_EQ(c.found,
                  db.GetStartNewMediaFlagForJob(c.job, static_cast<KMOpType>(c.opType), flag, nullptr, kLocalZorbit))
            << "job " << c.job << " type " << c.opType;
        EXPECT_EQ(c.after, flag) << "job " << c.job << " type " << c.opType;
    }

    unsigned long workFlow = 0;
    EXPECT_TRUE(db.GetWorkFlowId(3, &workFlow, nullptr, kLocalZorbit));
    EXPECT_EQ(77u, workFlow);
    // A null output pointer is allowed and still answers true.
    EXPECT_TRUE(db.GetWorkFlowId(3, nullptr, nullptr, kLocalZorbit));
    EvLogCapture capture;
    EXPECT_FALSE(db.GetWorkFlowId(9, &workFlow, nullptr, kLocalZorbit));
    // A failed lookup leaves the workflow id untouched.
    EXPECT_EQ(77u, workFlow);
    EXPECT_FALSE(capture.empty()) << "a missing administrative row is logged";
}

TEST_P(OtherLookups, WhichJobsMayInterruptWhich)
{
    // Backup 1, auxiliary copy 2, restore 3, other administrative job 4,
    // synthetic full 5, a job of type 11 (6).
    const int types[] = {4, 13, 5, 3, 14, 11};
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(0, addMaster(i + 1, types[i]));
    // Examples: a backup interrupted by a backup follows the backup switch alone, so 1 gives true
    // and 0 gives false even with the other switches on. An auxiliary copy interrupted by a backup
    // follows the third switch. The values 2 and 7 act like 1. A removed setting acts like 0 in
    // both cases that use it.
    const struct {
        int job;
        int by;
        int backups;  // the three switches; -1: no setting
        int restores;
        int others;
        bool interruptable;
    } cases[] = {
        {1, 1, 1, 0, 0, true},   {1, 1, 0, 1, 1, false},  {6, 5, 0, 1, 1, true},   {1, 6, 2, 0, 0, true},
        {6, 1, -1, 1, 1, false}, {2, 1, 1, 0, 0, false},  {2, 1, 0, 0, 1, true},   {5, 6, 1, 1, 0, false},
        {4, 1, 0, 0, 0, true},   {3, 1, 0, 0, 0, true},   {4, 3, 1, 0, 1, false},  {1, 3, 0, 7, 0, true},
        {3, 3, 1, -1, 1, false}, {1, 2, 0, 0, 0, true},   {3, 4, 0, 0, 0, true},
    };
    const char* names[] = {RM_BACKUP_INTERRUPT_BACKUP, RM_RESTORE_INTERRUPT_OTHER_JOBS,
                           RM_OTHER_JOBS_INTERRUPT_AUXCOPY};
    for (const auto& c : cases) {
        const int values[] = {c.backups, c.restores, c.others};
        for (int i = 0; i < 3; ++i) {
            // Removing the setting, rather than storing -1, tests how the lookup behaves when the
            // setting is absent.
            if (values[i] < 0)
                KMGlobalParam().remove(names[i]);
            else
                ASSERT_EQ(0, KMGlobalParam().set(names[i], values[i]));
        }
        // The output is preset to the opposite answer so each case shows the lookup wrote it.
        bool interruptable = !c.interruptable;
        EXPECT_TRUE(db.isJobInterruptableByJob(c.job, c.by, interruptable)) << c.job << " by " << c.by;
        EXPECT_EQ(c.interruptable, interruptable) << c.job << " by " << c.by;
    }
    // An unknown job on either side fails, but the output is already true because it is set before
    // the types are read.
    for (const auto& pair : {std::make_pair(9, 1), std::make_pair(1, 9)}) {
        bool interruptable = false;
        EXPECT_FALSE(db.isJobInterruptableByJob(pair.first, pair.second, interruptable));
        EXPECT_TRUE(interruptable) << "set true before the types are read";
    }
}

TEST_P(OtherLookups, JobInfoFieldsAndStartTimes)
{
    ASSERT_EQ(0, addJobInfo(1, [](JMJobInfo_t& r) {
                  r.initFrom = 3;
                  r.currentPhase = 5;
                  r.jobStartTime = 123456;
              }));
    // Job 2's row is on zorbit 6.
    ASSERT_EQ(0, addJobInfo(2, [](JMJobInfo_t& r) { r.currentPhase = 7; }, 6));
    ASSERT_EQ(0, addHistory<JMBkpStats>(3, [](JMBkpStats_t& r) { r.servStartDate = 654321; }));

    int value = -1;
    EXPECT_TRUE(db.getInitFromForJobID(1, value));
    EXPECT_EQ(3, value);
    EXPECT_TRUE(db.getCurrentPhaseForJobId(1, value, kLocalZorbit));
    EXPECT_EQ(5, value);
    EXPECT_TRUE(db.getCurrentPhaseForJobId(2, value, 6));
    EXPECT_EQ(7, value);
    long start = -1;
    EXPECT_TRUE(db.getJobStartTime(1, start, kLocalZorbit));
    EXPECT_EQ(123456, start);
    // History job 3 gives its servStartDate when zorbit 0 is passed.
    EXPECT_TRUE(db.getStartTimeCompletedVmBkpJob(3, 3, 0, start, nullptr));
    EXPECT_EQ(654321, start);

    EvLogCapture capture;
    value = -1;
    // Job 2 is on zorbit 6, and this lookup takes no zorbit, so it is not found.
    EXPECT_FALSE(db.getInitFromForJobID(2, value)) << "the local zorbit only";
    EXPECT_FALSE(db.getCurrentPhaseForJobId(3, value, kLocalZorbit));
    EXPECT_EQ(-1, value);
    // The init and phase lookups fail without logging and leave the value untouched.
    EXPECT_TRUE(capture.empty());
    start = -1;
    EXPECT_FALSE(db.getJobStartTime(3, start, kLocalZorbit));
    // Both start-time lookups write 0 on a miss and log one line each.
    EXPECT_EQ(0, start) << "written even without a row";
    start = -1;
    EXPECT_FALSE(db.getStartTimeCompletedVmBkpJob(1, 55, kLocalZorbit, start, nullptr));
    EXPECT_EQ(0, start);
    EXPECT_EQ(2u, capture.size()) << "both log a missing row";
}

TEST_P(OtherLookups, TheOperationTypesOfTheMasterRow)
{
    ASSERT_EQ(0, addMaster(1, 4, 136));
    KMOpType op = static_cast<KMOpType>(-1);
    KMOpType sub = static_cast<KMOpType>(-1);
    EXPECT_TRUE(db.getOptypesForJob(50, 1, &op, &sub, kLocalZorbit));
    EXPECT_EQ(4, op);
    EXPECT_EQ(136, sub);
    // Both outputs are optional. Here only the sub type is asked for, with zorbit 0.
    EXPECT_TRUE(db.getOptypesForJob(50, 1, nullptr, &sub, 0)) << "zorbit 0 is the local zorbit";

    EvLogCapture capture;
    op = static_cast<KMOpType>(-1);
    // A missing job still answers true with the outputs unchanged. Its one log line is tagged with
    // the first argument, 50, as the job id.
    EXPECT_TRUE(db.getOptypesForJob(50, 2, &op, nullptr, kLocalZorbit));
    EXPECT_EQ(-1, op);
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(50, capture.records()[0].jobId);
    EXPECT_EQ("Job not [2] found in JMJobStats table, unable to get optypes.", capture.texts()[0]);
    breakTable("JMJobStats");
    // A broken table answers false, leaves op alone, and logs the job id and zorbit it queried.
    EXPECT_FALSE(db.getOptypesForJob(50, 1, &op, nullptr, kLocalZorbit));
    EXPECT_EQ(-1, op);
    EXPECT_TRUE(hasLine(capture, lineOf("Failed to check jobId [%lld] and zorbitId [%ld] from JMJobStats. Error [%d]. ",
                                        1LL, 2L, DB_STATEMENT)));
}

}  // namespace
