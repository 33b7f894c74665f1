// The rows of a workflow: saving the lists, counting and reading them,
// recording children and handing processed jobs over.
#include "WorkflowFixture.h"

#include "Db/Tbl/JMBkpStats.h"

#include <atomic>
#include <thread>

namespace {

// Drives the writers and readers of a workflow's JMJobWF rows through KMManageDBForJM, once for
// each mode value. saveMaterializeJobsList and saveFDCJobsList insert rows and skip those already
// present. The remaining and total readers count the rows, and the child lookups find a row by its
// child. updateWFDB, updateWFDBbyChildJobId and updateJMJobWF record children, statuses and
// processed jobs. Tests seed a master row with master, or the whole workflow with addWorkflow, and
// read the stored rows back through rows(). Failures come from dropped tables or a BusyWriter
// under a short writer timeout, and EvLogCapture collects the log lines.
class WorkflowTable : public WorkflowTest {
protected:
    // Builds one entry to materialize; archGroupId defaults to 0 and the zorbit to the local one.
    static ArchGetJobsToMaterialize_t entry(int jobId, int appId, int archGroupId = 0, int zorbitId = kLocalZorbit)
    {
        ArchGetJobsToMaterialize_t e;
        e.zorbitId = zorbitId;
        e.jobId = jobId;
        e.archGroupId = archGroupId;
        e.appId = appId;
        return e;
    }
    // Gives every field a value the tests can spot, to show which ones the FDC save keeps,
    // replaces or zeroes; processedZorbitId 3, childOpType 80, bkpOptions 2 and fullCycleNum 9 are
    // kept.
    static JMJobWF_t fdcRow(int zorbitId, int appId, int processed, int step)
    {
        JMJobWF_t r;
        r.zorbitId = zorbitId;
        r.applicationId = appId;
        r.processedJobId = processed;
        r.processedZorbitId = 3;
        r.childOpType = 80;
        r.step = step;
        r.bkpOptions = 2;
        r.fullCycleNum = 9;
        r.servEndDate = 1700000123;
        r.itemId = 77;        // the database assigns it
        r.childJobId = 55;    // not yet started, whatever the caller says
        r.submitStatus = 1;
        r.stepType = 4;       // always 0
        r.archGroupId = 12;   // always 0
        return r;
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, WorkflowTable, ::testing::Values(1, 0), modeName);

TEST_P(WorkflowTable, MaterializeListTakesLevelCycleAndEndFromTheProcessedJob)
{
    master(kWorkflow);
    completed(101, 1, 2, 1, 7, 1700000101);  // level 2 with index override: 18
    completed(102, 1, 4, 0, 8, 1700000102);
    GetJobsToMaterializeRet_t list = {entry(101, 1001, 31), entry(102, 1002, 32), entry(103, 1003)};
    EvLogCapture log;
    // Entries 101 and 102 have completed rows that supply bkpOptions, cycle and end date; 103 has
    // none.
    ASSERT_TRUE(m_db.saveMaterializeJobsList(kWorkflow, list, static_cast<KMOpType>(59)));

    const std::vector<WFRow> r = rows(kWorkflow);
    ASSERT_EQ(3u, r.size());
    EXPECT_EQ(18, r[0].bkpOptions);
    EXPECT_EQ(7, r[0].fullCycleNum);
    EXPECT_EQ(1700000101, r[0].servEndDate);
    // The entry's archGroupId 31 is stored, not any value from the completed row.
    EXPECT_EQ(31, r[0].archGroupId);
    // 102's level 4 has no override and passes through as 4.
    EXPECT_EQ(4, r[1].bkpOptions);
    // 103 has no completed row: inserted all the same, with level 1.
    EXPECT_EQ(1, r[2].bkpOptions);
    EXPECT_EQ(0, r[2].fullCycleNum);
    EXPECT_EQ(0, r[2].servEndDate);
    // The failed lookup of 103 is only logged, with error 100; the save still returned true.
    EXPECT_NE(nullptr, findLine(log, "saveMaterializeJobsList, Failed to get one row for job [103], Error [100] = [" +
                                         DBtable::getErrorStr(100) + "]."))
        << allLines(log);
    // Every row takes the local zorbit, the operation type passed, step 1, step type 0, no child
    // and submit status 0, whatever the entry held.
    for (const WFRow& w : r) {
        EXPECT_EQ(kLocalZorbit, w.zorbitId);
        EXPECT_EQ(kLocalZorbit, w.processedZorbitId);
        EXPECT_EQ(59, w.childOpType);
        EXPECT_EQ(1, w.step);
        EXPECT_EQ(0, w.stepType);
        EXPECT_EQ(0, w.childJobId);
        EXPECT_EQ(0, w.submitStatus);
    }
}

TEST_P(WorkflowTable, SyntheticFullRowsReadNoCompletedRow)
{
    master(kWorkflow);
    completed(101, 1, 2, 1, 7, 1700000101);
    GetJobsToMaterializeRet_t list = {entry(101, 1001)};
    EvLogCapture log;
    // With operation type 14 the completed row of 101 is never read: the row gets level 1, cycle 0
    // and end date 0, and no lookup failure is logged.
    ASSERT_TRUE(m_db.saveMaterializeJobsList(kWorkflow, list, static_cast<KMOpType>(14)));
    const std::vector<WFRow> r = rows(kWorkflow);
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(1, r[0].bkpOptions);
    EXPECT_EQ(0, r[0].fullCycleNum);
    EXPECT_EQ(0, r[0].servEndDate);
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(WorkflowTable, EmptyListsAreTrueAndFalse)
{
    master(kWorkflow);
    GetJobsToMaterializeRet_t none;
    std::vector<JMJobWF_t> noRows;
    EvLogCapture log;
    // An empty materialize list returns true silently, while an empty FDC list returns false and
    // logs that no child jobs were inserted.
    EXPECT_TRUE(m_db.saveMaterializeJobsList(kWorkflow, none, static_cast<KMOpType>(59)));
    EXPECT_TRUE(log.empty()) << allLines(log);
    EXPECT_FALSE(m_db.saveFDCJobsList(kWorkflow, noRows));
    EXPECT_LINE(log, "Delay Msg ", kWorkflow, "no child jobs inserted");
}

TEST_P(WorkflowTable, SavingAListAgainLeavesEachRowOnce)
{
    master(kWorkflow);
    GetJobsToMaterializeRet_t list = {entry(101, 1001), entry(102, 1001)};
    // Two materialize rows and two FDC rows; the FDC pair differs only in step.
    ASSERT_TRUE(m_db.saveMaterializeJobsList(kWorkflow, list, static_cast<KMOpType>(14)));
    std::vector<JMJobWF_t> fdc = {fdcRow(kLocalZorbit, 1001, 301, 1), fdcRow(kLocalZorbit, 1001, 301, 2)};
    ASSERT_TRUE(m_db.saveFDCJobsList(kWorkflow, fdc));

    // A started child does not make its row a new one.
    ASSERT_EQ(0, m_db.updateWFDB(kWorkflow, 0, 101, 1001, static_cast<KMOpType>(14), KM_WF_JOB_SUBMITTED, 901));
    EvLogCapture log;
    list.push_back(entry(103, 1001));
    // Saving both lists again, now with entry 103, adds only 103's row, 5 in all, without a log
    // line; 101's row still counts as present after its child and status changed.
    EXPECT_TRUE(m_db.saveMaterializeJobsList(kWorkflow, list, static_cast<KMOpType>(14)));
    EXPECT_TRUE(m_db.saveFDCJobsList(kWorkflow, fdc));
    EXPECT_TRUE(log.empty()) << allLines(log);
    EXPECT_EQ(5u, rows(kWorkflow).size());

    // Another operation type, step, application or workflow is another row.
    EXPECT_TRUE(m_db.saveMaterializeJobsList(kWorkflow, list, static_cast<KMOpType>(15)));
    // The same three entries under operation type 15 make three new rows, 8 in all.
    EXPECT_EQ(8u, rows(kWorkflow).size());
}

TEST_P(WorkflowTable, RowsWithoutAProcessedJobAreNeverRefused)
{
    // Restore-into-VM rows carry only the job, its zorbit, the child and 89.
    master(kWorkflow);
    // Child 901 is inserted twice; these rows have no processed job, and rowInsert returns 0 for
    // all three.
    for (int child : {901, 901, 902}) {
        JMJobWF t(nullptr);
        t.getDataPtr()->jobId = kWorkflow;
        t.getDataPtr()->zorbitId = kLocalZorbit;
        t.getDataPtr()->childJobId = child;
        t.getDataPtr()->childOpType = 89;
        EXPECT_EQ(0, t.rowInsert(true));
    }
    EXPECT_EQ(3u, rows(kWorkflow).size());
}

TEST_P(WorkflowTable, FdcRowsKeepTheCallersValuesButNotItsStepTypeOrPolicy)
{
    master(kWorkflow);
    master(kWorkflow, 7);
    std::vector<JMJobWF_t> fdc = {fdcRow(7, 1001, 301, 1), fdcRow(0 + kLocalZorbit, 1002, 302, 2)};
    // One row goes to zorbit 7 and one to the local zorbit, each of which has a master row of the
    // workflow.
    ASSERT_TRUE(m_db.saveFDCJobsList(kWorkflow, fdc));
    const std::vector<WFRow> foreign = rows(kWorkflow, 7);
    ASSERT_EQ(1u, foreign.size());
    const WFRow& w = foreign[0];
    EXPECT_EQ(1001, w.applicationId);
    EXPECT_EQ(301, w.processedJobId);
    EXPECT_EQ(3, w.processedZorbitId);
    EXPECT_EQ(80, w.childOpType);
    EXPECT_EQ(1, w.step);
    EXPECT_EQ(2, w.bkpOptions);
    EXPECT_EQ(9, w.fullCycleNum);
    EXPECT_EQ(1700000123, w.servEndDate);
    EXPECT_NE(77, w.itemId);
    EXPECT_EQ(0, w.childJobId);
    EXPECT_EQ(0, w.submitStatus);
    EXPECT_EQ(0, w.stepType);
    EXPECT_EQ(0, w.archGroupId);
    // rows(kWorkflow) without a zorbit sees only the local zorbit's row.
    EXPECT_EQ(1u, rows(kWorkflow).size());
}

TEST_P(WorkflowTable, FdcInsertFailureStopsTheLoop)
{
    master(kWorkflow);
    // Zorbit 9 has no master row of the workflow job: the insert is refused.
    std::string refused;
    {
        // The refused row comes first, so nothing is inserted and the save also logs that no child
        // jobs went in.
        std::vector<JMJobWF_t> firstFails = {fdcRow(9, 1001, 301, 1), fdcRow(kLocalZorbit, 1001, 302, 1)};
        EvLogCapture log;
        EXPECT_FALSE(m_db.saveFDCJobsList(kWorkflow, firstFails));
        refused = "Failed to insert table record [JMJobWF]. Error [103] = " + DBtable::getErrorStr(103);
        EXPECT_LINE(log, "Delay Msg ", kWorkflow, refused);
        EXPECT_LINE(log, "Delay Msg ", kWorkflow, "no child jobs inserted");
        EXPECT_EQ(0u, rows(kWorkflow).size());
    }
    {
        // Here the first row is inserted, the second refused and the third never tried; the
        // no-child-jobs line is absent because one row went in.
        std::vector<JMJobWF_t> secondFails = {fdcRow(kLocalZorbit, 1001, 301, 1), fdcRow(9, 1001, 302, 1),
                                              fdcRow(kLocalZorbit, 1001, 303, 1)};
        EvLogCapture log;
        EXPECT_FALSE(m_db.saveFDCJobsList(kWorkflow, secondFails));
        EXPECT_LINE(log, "Delay Msg ", kWorkflow, refused);
        EXPECT_EQ(nullptr, findLine(log, "no child jobs inserted"));
        EXPECT_EQ(1u, rows(kWorkflow).size()) << "the row before the failure stays, the one after is not tried";
    }
}

TEST_P(WorkflowTable, MaterializeInsertFailureIsLoggedAndFalse)
{
    master(kWorkflow);
    // With the writer timeout shortened, the BusyWriter holding the database makes the insert fail
    // with 1025, which is logged and makes the save return false.
    shortWriterTimeout();
    GetJobsToMaterializeRet_t list = {entry(101, 1001)};
    EvLogCapture log;
    {
        BusyWriter busy("", "");
        ASSERT_EQ(0, busy.startCode());
        EXPECT_FALSE(m_db.saveMaterializeJobsList(kWorkflow, list, static_cast<KMOpType>(14)));
    }
    EXPECT_LINE(log, "Delay Msg ", kWorkflow,
                "Failed to insert table record [JMJobWF]. Error [1025] = " + DBtable::getErrorStr(1025));
    EXPECT_EQ(0u, rows(kWorkflow).size());
}

TEST_P(WorkflowTable, TwoThreadsSavingTheSameListLeaveEachRowOnce)
{
    master(kWorkflow);
    GetJobsToMaterializeRet_t list;
    // 60 entries spread over applications 1001 to 1003.
    for (int j = 0; j < 60; ++j)
        list.push_back(entry(1000 + j, 1001 + j % 3));
    std::atomic<int> ready{0};
    bool results[2] = {false, false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            KMManageDBForJM db;
            GetJobsToMaterializeRet_t mine = list;
            ++ready;
            // Each thread spins until both have copied the list, so the two saves overlap as
            // closely as possible.
            while (ready.load() < 2) {
            }
            results[t] = db.saveMaterializeJobsList(kWorkflow, mine, static_cast<KMOpType>(14));
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    // Both saves succeed and each of the 60 rows exists once, so a row the other thread inserted
    // first is skipped, not refused.
    EXPECT_EQ(60u, rows(kWorkflow).size());
}

TEST_P(WorkflowTable, RemainingAndTotalCountTheWorkflowsRows)
{
    addWorkflow();
    std::list<JMJobWF_t> remaining(1);  // rows are appended to what is there
    // Of the seed only 108 remains, so the count is 1 and the list grows from 1 to 2 entries.
    EXPECT_EQ(1, m_db.getJobsRemainingToWFDB(kWorkflow, 0, &remaining));
    ASSERT_EQ(2u, remaining.size());
    EXPECT_EQ(108, remaining.back().processedJobId);
    // The SnapTape form with kLocalZorbit and a null list finds the same waiting row; workflow 600
    // has none.
    EXPECT_EQ(1, m_db.getJobsRemainingToSnapTapeWFDB(kWorkflow, kLocalZorbit, nullptr));
    EXPECT_EQ(0, m_db.getJobsRemainingToWFDB(600, 0, nullptr));

    int total = -5;
    // The seed has 8 rows in zorbit 0 and 1 in zorbit 7; an unknown workflow is no error and
    // totals 0.
    EXPECT_TRUE(m_db.getTotalJobsToWFDB(kWorkflow, 0, total));
    EXPECT_EQ(8, total);
    EXPECT_TRUE(m_db.getTotalJobsToSnapTapeWFDB(kWorkflow, 7, total));
    EXPECT_EQ(1, total);
    EXPECT_TRUE(m_db.getTotalJobsToWFDB(999, 0, total));
    EXPECT_EQ(0, total);

    // Without a list at most one row is read, however many wait.
    master(kWorkflow + 1);
    for (int p = 1; p <= 5; ++p)
        row(kWorkflow + 1, p, 0, 0);
    EXPECT_EQ(1, m_db.getJobsRemainingToWFDB(kWorkflow + 1, 0, nullptr));
    std::list<JMJobWF_t> all;
    // With a list all five waiting rows come back, in processed-job order 1 to 5.
    EXPECT_EQ(5, m_db.getJobsRemainingToWFDB(kWorkflow + 1, 0, &all));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), processed(all));
}

TEST_P(WorkflowTable, ReadErrorsAreLoggedWithTheirTags)
{
    addWorkflow();
    exec("DROP TABLE JMJobWF");
    EvLogCapture log;
    std::list<JMJobWF_t> remaining;
    // With JMJobWF gone each reader fails: -1 with the list untouched, false with total set to -1,
    // and 1001 from both child lookups.
    EXPECT_EQ(-1, m_db.getJobsRemainingToWFDB(kWorkflow, 0, &remaining));
    EXPECT_TRUE(remaining.empty());
    int total = 5;
    EXPECT_FALSE(m_db.getTotalJobsToWFDB(kWorkflow, 0, total));
    EXPECT_EQ(-1, total);
    long long processedJob = 9;
    EXPECT_EQ(1001, m_db.getJobIdBeingSnapToTaped(201, 0, &processedJob));
    // The lookup by child zeroes the processed job on failure, while the record lookup leaves the
    // record as it was.
    EXPECT_EQ(0, processedJob);
    JMJobWF_t record;
    record.processedJobId = 42;
    EXPECT_EQ(1001, m_db.getJMJobWFRecordForChildJobId(77, 201, 0, record));
    EXPECT_EQ(42, record.processedJobId);

    const std::string error = DBtable::getErrorStr(1001);  // with SQLite's detail of these failures
    const std::string cursorLine = "Database error encountered when opening cursor [JMJobWF], Error = [" + error + "].";
    // Exactly one line per call: the total count logs under "Database  " with job id 0 and names
    // itself in the text, the child lookup names child 201, and the record lookup names its first
    // argument 77 and says tbl rather than cursor.
    ASSERT_EQ(4u, log.size()) << allLines(log);
    EXPECT_EQ("KMManageDBForJM::getJobsRemainingToWFDB()", log.records()[0].tag);
    EXPECT_EQ(kWorkflow, log.records()[0].jobId);
    EXPECT_EQ(cursorLine, log.records()[0].text);
    EXPECT_EQ("Database  ", log.records()[1].tag);
    EXPECT_EQ(0, log.records()[1].jobId);
    EXPECT_EQ("KMManageDBForJM::getTotalJobsToWFDB(), Error in opening cursor JMGetRowCount. [" +
                  error + "]",
              log.records()[1].text);
    EXPECT_EQ("KMManageDBForJM::getJobIdBeingSnapToTaped()", log.records()[2].tag);
    EXPECT_EQ(201, log.records()[2].jobId);
    EXPECT_EQ(cursorLine, log.records()[2].text);
    EXPECT_EQ("KMManageDBForJM::getJMJobWFRecordForChildJobId()", log.records()[3].tag);
    EXPECT_EQ(77, log.records()[3].jobId);
    EXPECT_EQ("Database error encountered when opening tbl [JMJobWF], Error = [" + error + "].",
              log.records()[3].text);
}

TEST_P(WorkflowTable, ChildLookups)
{
    addWorkflow();
    // Child 203 now has two rows, for processed jobs 103 and 109; the lookup returns the first,
    // 103.
    row(kWorkflow, 109, 203, 1);  // a second row of child 203, later in itemId order
    long long processedJob = -1;
    EXPECT_EQ(0, m_db.getJobIdBeingSnapToTaped(203, 0, &processedJob));
    EXPECT_EQ(103, processedJob);
    EXPECT_EQ(0, m_db.getJobIdBeingSnapToTaped(203, 0, nullptr));
    EvLogCapture log;
    // An unknown child returns 100 and zeroes the processed job, without a log line.
    EXPECT_EQ(100, m_db.getJobIdBeingSnapToTaped(999, 0, &processedJob));
    EXPECT_EQ(0, processedJob);
    // Zorbit 7's child 701 is found when zorbit 7 is passed, giving processed job 171.
    EXPECT_EQ(0, m_db.getJobIdBeingSnapToTaped(701, 7, &processedJob));
    EXPECT_EQ(171, processedJob);

    JMJobWF_t record;
    EXPECT_EQ(0, m_db.getJMJobWFRecordForChildJobId(1, 203, 0, record));
    EXPECT_EQ(103, record.processedJobId);
    EXPECT_EQ(kWorkflow, record.jobId);
    record.processedJobId = 42;
    // An unknown child returns 100 and leaves the record untouched.
    EXPECT_EQ(100, m_db.getJMJobWFRecordForChildJobId(1, 999, 0, record));
    EXPECT_EQ(42, record.processedJobId);
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(WorkflowTable, UpdatesRecordChildrenAndStatuses)
{
    addWorkflow();
    EvLogCapture log;
    // Child 0 leaves the child column alone.
    EXPECT_EQ(0, m_db.updateWFDB(kWorkflow, 0, 108, 1001, static_cast<KMOpType>(59), static_cast<KMWFJobSubmitStatus>(7), 0));
    WFRow r = rows(kWorkflow)[7];
    EXPECT_EQ(0, r.childJobId);
    EXPECT_EQ(7, r.submitStatus);
    // A nonzero child is stored together with the status, here 208 and submitted (1).
    EXPECT_EQ(0, m_db.updateWFDB(kWorkflow, 0, 108, 1001, static_cast<KMOpType>(59), KM_WF_JOB_SUBMITTED, 208));
    r = rows(kWorkflow)[7];
    EXPECT_EQ(208, r.childJobId);
    EXPECT_EQ(1, r.submitStatus);
    // No row of that operation type, application or zorbit: 100, unlogged.
    EXPECT_EQ(100, m_db.updateWFDB(kWorkflow, 0, 108, 1001, static_cast<KMOpType>(60), KM_WF_JOB_SUBMITTED, 208));
    EXPECT_EQ(100, m_db.updateWFDB(kWorkflow, 0, 108, 1002, static_cast<KMOpType>(59), KM_WF_JOB_SUBMITTED, 208));
    EXPECT_EQ(100, m_db.updateWFDB(kWorkflow, 7, 108, 1001, static_cast<KMOpType>(59), KM_WF_JOB_SUBMITTED, 208));

    // The status of every row of a child; zorbit 0 is the local zorbit.
    EXPECT_EQ(0, m_db.updateWFDBbyChildJobId(3, 0, 208, static_cast<KMWFJobSubmitStatus>(9)));
    EXPECT_EQ(9, rows(kWorkflow)[7].submitStatus);
    // No row has child 999, so the call returns 100.
    EXPECT_EQ(100, m_db.updateWFDBbyChildJobId(3, 0, 999, static_cast<KMWFJobSubmitStatus>(9)));
    // Re-pointing stores the processed zorbit as passed, 0 included.
    EXPECT_EQ(0, m_db.updateWFDBbyChildJobId(0UL, 208, 0UL, 118));
    r = rows(kWorkflow)[7];
    EXPECT_EQ(118, r.processedJobId);
    EXPECT_EQ(0, r.processedZorbitId);
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(WorkflowTable, RePointingTwoRowsOfAChildToOneProcessedJobIsNotRefused)
{
    master(kWorkflow);
    row(kWorkflow, 101, 0, 0);
    row(kWorkflow, 102, 0, 0);
    row(kWorkflow, 103, 0, 0);
    ASSERT_EQ(0, m_db.updateWFDB(kWorkflow, 0, 101, 1001, static_cast<KMOpType>(59), KM_WF_JOB_SUBMITTED, 201));
    // 201 takes over 102 as well, then turns out to process 103.
    ASSERT_EQ(0, m_db.updateJMJobWF(102, 101, 201, 201, 0 + kLocalZorbit));
    // updateJMJobWF gave 102's row child 201 too, so re-pointing child 201 moves both rows to 103;
    // together with 103's own row, three rows now process 103.
    EXPECT_EQ(0, m_db.updateWFDBbyChildJobId(0UL, 201, 2UL, 103));
    int onto103 = 0;
    for (const WFRow& w : rows(kWorkflow))
        onto103 += w.processedJobId == 103;
    EXPECT_EQ(3, onto103);
    // The list saved again adds nothing: each row was inserted once.
    GetJobsToMaterializeRet_t list = {entry(101, 1001), entry(102, 1001), entry(103, 1001)};
    EXPECT_TRUE(m_db.saveMaterializeJobsList(kWorkflow, list, static_cast<KMOpType>(59)));
    EXPECT_EQ(3u, rows(kWorkflow).size());
}

TEST_P(WorkflowTable, HandingOverChangesOnlyTheWorkflowThatHoldsTheChild)
{
    master(kWorkflow);
    master(600);
    row(kWorkflow, 101, 201, 1);
    row(kWorkflow, 102, 0, 0);
    row(600, 102, 0, 0);
    EvLogCapture log;
    // The workflow whose row for processed job 101 has child 201 gets child 202 with submit status
    // 2 on its row for 102; workflow 600's row for 102 is left alone.
    EXPECT_EQ(0, m_db.updateJMJobWF(102, 101, 201, 202, kLocalZorbit));
    EXPECT_EQ(202, rows(kWorkflow)[1].childJobId);
    EXPECT_EQ(2, rows(kWorkflow)[1].submitStatus);
    EXPECT_EQ(0, rows(600)[0].childJobId);
    // The zorbit is taken as passed: 0 is zorbit 0, where nothing matches.
    EXPECT_EQ(100, m_db.updateJMJobWF(102, 101, 201, 203, 0));
    // No row holds child 999, so nothing changes and 100 comes back unlogged.
    EXPECT_EQ(100, m_db.updateJMJobWF(102, 101, 999, 203, kLocalZorbit));
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(WorkflowTable, JobIdsOf2To31AndAboveGoOutAsTheirLow32Bits)
{
    const long long workflow = kTwo31 + 500;  // stored as -2147483148
    // 2^31 + 500 - 2^32 = -2147483148, the signed low 32 bits that key the master row.
    const int stored = static_cast<int>(workflow - kTwo32);
    master(stored);
    completed(static_cast<int>(kTwo31 + 101 - kTwo32), 1, 2, 0, 4, 1700000001);
    GetJobsToMaterializeRet_t list = {entry(static_cast<int>(kTwo31 + 101 - kTwo32), 1001)};
    // The save takes the 64-bit id and writes its low 32 bits, and it finds the processed job's
    // completed row by its low bits too.
    ASSERT_TRUE(m_db.saveMaterializeJobsList(workflow, list, static_cast<KMOpType>(59)));
    ASSERT_EQ(1u, rows(workflow).size());
    EXPECT_EQ(stored, rows(workflow)[0].jobId);
    EXPECT_EQ(2, rows(workflow)[0].bkpOptions) << "the processed job's completed row was found";
    EXPECT_EQ(1, m_db.getJobsRemainingToWFDB(workflow, 0, nullptr));
    int total = 0;
    EXPECT_TRUE(m_db.getTotalJobsToWFDB(workflow, 0, total));
    EXPECT_EQ(1, total);

    // A child of 2^31 or more is recorded as the readers look it up.
    const long long processed = kTwo31 + 101;
    const long long child = kTwo32 + kTwo31 + 9;
    // Processed job 2^31 + 101 and child 2^32 + 2^31 + 9 are matched and stored by their low 32
    // bits.
    EXPECT_EQ(0, m_db.updateWFDB(workflow, 0, processed, 1001, static_cast<KMOpType>(59), KM_WF_JOB_SUBMITTED, child));
    long long found = 0;
    EXPECT_EQ(0, m_db.getJobIdBeingSnapToTaped(child, 0, &found));
    // The lookup by the same 64-bit child returns the stored processed job, 2^31 + 101 - 2^32 =
    // -2147483547.
    EXPECT_EQ(static_cast<int>(processed - kTwo32), found);

    // updateJMJobWF stores the new child's low 32 bits too.
    row(workflow, 102, 0, 0);
    const long long newChild = kTwo31 + 77;
    // Child 2^31 + 77 goes in as its low 32 bits, and the lookup by the 64-bit id still finds
    // 102's row.
    EXPECT_EQ(0, m_db.updateJMJobWF(102, processed, child, newChild, kLocalZorbit));
    JMJobWF_t record;
    EXPECT_EQ(0, m_db.getJMJobWFRecordForChildJobId(0, newChild, 0, record));
    EXPECT_EQ(102, record.processedJobId);
    EXPECT_EQ(2, record.submitStatus);
}

TEST_P(WorkflowTable, UpdateErrorsAreLoggedAndReturned)
{
    addWorkflow();
    shortWriterTimeout();
    EvLogCapture log;
    {
        BusyWriter busy("", "");
        ASSERT_EQ(0, busy.startCode());
        // While the writer holds the database, each update returns 1025 rather than 0 or 100.
        EXPECT_EQ(1025, m_db.updateJMJobWF(102, 101, 201, 202, kLocalZorbit));
        EXPECT_EQ(1025, m_db.updateWFDB(kWorkflow, 0, 108, 1001, static_cast<KMOpType>(59), KM_WF_JOB_SUBMITTED, 208));
        EXPECT_EQ(1025, m_db.updateWFDBbyChildJobId(0UL, 201, 2UL, 118));
        EXPECT_EQ(1025, m_db.updateWFDBbyChildJobId(33, 0, 201, KM_WF_JOB_HANDED_OVER));
    }
    const std::string error = DBtable::getErrorStr(1025);
    const std::string cursorLine = "Database error encountered when opening cursor [JMJobWF], Error = [" + error + "].";
    // One line per call: updateJMJobWF logs under "Database  " with the old child 201 and its own
    // message; the others log the cursor line under their own tags.
    ASSERT_EQ(4u, log.size()) << allLines(log);
    EXPECT_EQ("Database  ", log.records()[0].tag);
    EXPECT_EQ(201, log.records()[0].jobId);
    EXPECT_EQ("Failed to update JMJobWF with error [1025], [" + error + "].", log.records()[0].text);
    EXPECT_EQ("KMManageDBForJM::updateWFDB()", log.records()[1].tag);
    EXPECT_EQ(kWorkflow, log.records()[1].jobId);
    EXPECT_EQ(cursorLine, log.records()[1].text);
    for (int i : {2, 3}) {
        EXPECT_EQ("KMManageDBForJM::updateWFDBbyChildJobId()", log.records()[i].tag);
        EXPECT_EQ(cursorLine, log.records()[i].text);
    }
    EXPECT_EQ(201, log.records()[2].jobId) << "the first overload names the child";
    EXPECT_EQ(33, log.records()[3].jobId) << "the second its first argument";
}

TEST_P(WorkflowTable, UpdatesJoinTheCallersTransaction)
{
    addWorkflow();
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // Both updates and the lookup share tran, so the lookup already sees processed job 118 on
        // child 208.
        EXPECT_EQ(0, m_db.updateWFDB(kWorkflow, 0, 108, 1001, static_cast<KMOpType>(59), KM_WF_JOB_SUBMITTED, 208, &tran));
        EXPECT_EQ(0, m_db.updateWFDBbyChildJobId(0UL, 208, 2UL, 118, &tran));
        JMJobWF_t record;
        EXPECT_EQ(0, m_db.getJMJobWFRecordForChildJobId(0, 208, 0, record, &tran));
        EXPECT_EQ(118, record.processedJobId);
        ASSERT_EQ(0, tran.rollbackTran());
    }
    // After the rollback, row 108 has neither child 208 nor processed job 118, so neither update
    // committed on its own.
    EXPECT_EQ(0, rows(kWorkflow)[7].childJobId);
    EXPECT_EQ(108, rows(kWorkflow)[7].processedJobId);
}

}  // namespace
