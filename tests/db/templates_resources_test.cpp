// The cursor batches of the resource-triplet, workflow-children and
// replication-set families, run as their headers declare them through their own
// setValues, in both binding modes, on small fixtures of the tables they join.
#include "support/DbFixture.h"
#include "Db/Cursor/JMGetBackupSetForRepSet.h"
#include "Db/Cursor/JMGetCompletedSnapTapeJobsForWF.h"
#include "Db/Cursor/JMGetInProcessStartingJobsForWF.h"
#include "Db/Cursor/JMGetResourceTripletForAtmpt.h"
#include "Db/Cursor/JMGetRunningSnapTapeJobsForWF.h"
#include "Db/TXView/JMJobResourceHistory.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "Db/Tbl/JMJobWF.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// Every row of a cursor, then its close (which runs the batch's trailing
// statements): "" or the first failure's code and text.
template <class Cursor, class Format> std::string readAll(Cursor& c, Format format, Rows& rows)
{
    // The vector is emptied first because one vector is passed to several cursors in turn, and
    // earlier rows must not mix into the next comparison.
    rows.clear();
    // state starts at 0 and is handed back to getNextRow on every call, so whatever getNextRow
    // keeps between calls stays with this one read; rc holds the last code returned.
    int state = 0, rc;
    // Each DB_OK row is formatted from the data buffer right after its fetch; the loop stops at
    // the first code that is not DB_OK.
    while ((rc = getNextRow(&c, &state, -1, 0)) == DB_OK)
        rows.push_back(format(*c.getDataPtr()));
    // DB_NO_DATA is the normal end of rows and gives an empty error; any other code, such as a
    // failed fetch, becomes "code text" built with getErrorStr.
    const std::string error = rc == DB_NO_DATA ? "" : std::to_string(rc) + " " + DBtable::getErrorStr(rc);
    // The cursor is closed on every path, including after a failed fetch.
    const int closed = c.closeCursor();
    // A close failure is reported only when the rows were read without error, so the returned text
    // is always the earlier of the two failures.
    if (error.empty() && closed != DB_OK)
        return std::to_string(closed) + " " + DBtable::getErrorStr(closed);
    return error;
}

// Takes the rows by value and returns them sorted, so two lists whose order is not checked compare
// as multisets, with duplicates kept.
Rows sorted(Rows rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Joins the numbers with "|" and no trailing bar: {33, 40, 300} gives "33|40|300", and an empty
// list gives an empty string.
std::string join(std::initializer_list<long long> values)
{
    std::string out;
    for (long long v : values)
        out += (out.empty() ? "" : "|") + std::to_string(v);
    return out;
}

// Sets only the job and zorbit of a job stats row and returns rowInsert's code, which callers
// assert to be 0.
int insertJobStats(int jobId, int zorbitId)
{
    JMJobStats t(nullptr);
    t.getDataPtr()->jobId = jobId;
    t.getDataPtr()->zorbitId = zorbitId;
    return t.rowInsert(true);
}

} // namespace

// ---------------------------------------------------------------------------
// JMGetResourceTripletForAtmpt: media agent, library and drive pool of an
// attempt, all copies (copy 0) or one.

namespace {

// An empty column shows as nothing between the bars, so a row with all three columns empty reads
// "||".
std::string triplet(const JMGetResourceTripletForAtmpt_t& r)
{
    return std::string(r.mediaAgent) + "|" + r.libraryName + "|" + r.drivePoolName;
}

// The fields follow the order the brace initializers fill them: zorbit, job, phase, attempt, copy,
// then client, master pool, drive pool, stream and release time.
struct HistoryRow {
    int zorbitId, jobId, phase, attempt, copyId, clientId, masterPoolId, drivePoolId, streamId, releaseTime;
};

// Writes one resource history row on the given transaction, or with a null transaction when none
// is passed, and returns rowInsert's code.
int insertHistory(const HistoryRow& h, DBtran* tran = nullptr)
{
    JMJobResourceHistory t(tran);
    JMJobResourceHistory_t& r = *t.getDataPtr();
    r.zorbitId = h.zorbitId;
    r.jobId = h.jobId;
    r.phaseNum = h.phase;
    r.attemptNum = h.attempt;
    r.copyId = h.copyId;
    r.ClientId = h.clientId;
    r.MasterPoolId = h.masterPoolId;
    r.DrivePoolId = h.drivePoolId;
    r.StreamId = h.streamId;
    r.ReleaseTime = h.releaseTime;
    return t.rowInsert(false);
}

} // namespace

class TemplatesResources : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        // Client 12 has no host row; host 13 has no client row.
        exec("INSERT INTO APP_Client (id, name) VALUES (10, 'ma-one'), (11, 'ma-two')");
        // Host rows exist for clients 10 and 11 and for 13, which has no client name.
        exec("INSERT INTO MMHost (ClientId) VALUES (10), (11), (13)");
        exec("INSERT INTO MMLibrary (LibraryId, AliasName) VALUES (1, 'LibA'), (2, 'LibB')");
        // Master pool 102 points at library 99, which has no row, and pool 103 is never inserted,
        // so copies 3 and 4 read an empty library.
        exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (100, 1), (101, 2), (102, 99)");
        // Pools 200 and 202 share the name DP-A under different types, 201 has type 10001, 203 has
        // a NULL name, and pool 999 has no row at all.
        exec("INSERT INTO MMDrivePool (DrivePoolId, DrivePoolType, DrivePoolName) VALUES "
             "(200, 0, 'DP-A'), (201, 10001, 'Hidden'), (202, 5, 'DP-A'), (203, 0, NULL)");
        // The first six rows are the attempt under test, with copies 1 to 4. Each of the last four
        // differs from it in exactly one key, so a filter that ignored that key would add a row to
        // the cases below.
        const HistoryRow rows[] = {
            // job 500, zorbit 2, phase 4, attempt 1
            {2, 500, 4, 1, 1, 10, 100, 200, 1, 0},
            {2, 500, 4, 1, 1, 10, 100, 200, 2, 1700000000}, // released: counts as well
            {2, 500, 4, 1, 2, 11, 101, 201, 3, 0},
            {2, 500, 4, 1, 2, 10, 100, 202, 4, 0},
            {2, 500, 4, 1, 3, 12, 102, 999, 5, 0}, // no host, no library, no pool
            {2, 500, 4, 1, 4, 13, 103, 203, 6, 0}, // no client, no master pool, pool without a name
            // the same job elsewhere: another attempt, phase, zorbit and job
            {2, 500, 4, 2, 1, 11, 101, 200, 7, 0},
            {2, 500, 5, 1, 1, 11, 101, 200, 8, 0},
            {3, 500, 4, 1, 1, 11, 101, 200, 9, 0},
            {2, 501, 4, 1, 1, 11, 101, 200, 10, 0},
        };
        // ASSERT_EQ stops SetUp at the first failed insert, and gtest then skips the test body
        // instead of running it on partial data.
        for (const HistoryRow& h : rows)
            ASSERT_EQ(0, insertHistory(h));
    }
};
// Each test of the suite runs twice, with parameter 1 and then 0, and modeName names each run.
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesResources, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesResources, TripletsOfAnAttemptByCopy)
{
    struct Case {
        const char* name;
        int zorbitId, jobId, phase, attempt, copyId;
        Rows rows; // in any order
    };
    // Copy 0 reads the six rows of copies 1 to 4 and expects five. The two copy 1 rows collapse
    // into one, copy 2 gives two, and copies 3 and 4 each give "||". Both "||" and
    // "ma-one|LibA|DP-A" appear twice, so equal triplets collapse only within one copy.
    const Case cases[] = {
        {"copy 0: every copy of the attempt", 2, 500, 4, 1, 0,
         {"ma-one|LibA|DP-A", "ma-one|LibA|DP-A", "ma-two|LibB|", "||", "||"}},
        {"held and released rows of one triplet give one row", 2, 500, 4, 1, 1, {"ma-one|LibA|DP-A"}},
        {"type 10001 hides the pool's name; one name of two types gives two rows", 2, 500, 4, 1, 2,
         {"ma-one|LibA|DP-A", "ma-two|LibB|"}},
        {"no host, library or pool reads empty", 2, 500, 4, 1, 3, {"||"}},
        {"no client, master pool or pool name reads empty", 2, 500, 4, 1, 4, {"||"}},
        {"a copy without rows", 2, 500, 4, 1, 7, {}},
        {"another attempt", 2, 500, 4, 2, 0, {"ma-two|LibB|DP-A"}},
        {"another phase", 2, 500, 5, 1, 1, {"ma-two|LibB|DP-A"}},
        {"another zorbit", 3, 500, 4, 1, 0, {"ma-two|LibB|DP-A"}},
        {"another job", 2, 501, 4, 1, 1, {"ma-two|LibB|DP-A"}},
        {"an attempt without rows", 2, 500, 4, 9, 0, {}},
    };
    // Each case opens its own cursor with no transaction. SCOPED_TRACE adds the case name to any
    // failure, and the ASSERT on readAll ends the whole test on a cursor error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JMGetResourceTripletForAtmpt cursor(nullptr);
        // The keys go in the order zorbit, job, phase, attempt, copy, matching the Case fields.
        cursor.setValues(c.zorbitId, c.jobId, c.phase, c.attempt, c.copyId);
        Rows rows;
        ASSERT_EQ("", readAll(cursor, triplet, rows));
        // Both sides are sorted because the cursor's row order is not checked here.
        EXPECT_EQ(sorted(c.rows), sorted(rows));
    }
}

// Names group without case, as under the server's collation: either spelling
// may stand for the group.
TEST_P(TemplatesResources, NamesGroupWithoutCase)
{
    // The new client, library and pool repeat names from SetUp in another letter case: 'MA-ONE'
    // against 'ma-one', 'liba' against 'LibA', 'dp-a' against 'DP-A'.
    exec("INSERT INTO APP_Client (id, name) VALUES (14, 'MA-ONE')");
    exec("INSERT INTO MMHost (ClientId) VALUES (14)");
    exec("INSERT INTO MMLibrary (LibraryId, AliasName) VALUES (3, 'liba')");
    exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (104, 3)");
    exec("INSERT INTO MMDrivePool (DrivePoolId, DrivePoolType, DrivePoolName) VALUES (204, 0, 'dp-a')");
    // The two rows of job 510 name client 10 or 14, master pool 100 or 104 and drive pool 200 or
    // 204. Their triplets differ only in letter case, so exactly one row is expected.
    ASSERT_EQ(0, insertHistory({2, 510, 1, 1, 1, 10, 100, 200, 1, 0}));
    ASSERT_EQ(0, insertHistory({2, 510, 1, 1, 1, 14, 104, 204, 2, 0}));

    JMGetResourceTripletForAtmpt cursor(nullptr);
    cursor.setValues(2, 510, 1, 1, 0);
    Rows rows;
    ASSERT_EQ("", readAll(cursor, triplet, rows));
    ASSERT_EQ(1u, rows.size());
    // The row is lowercased before the comparison, so either returned spelling passes.
    std::string row = rows[0];
    std::transform(row.begin(), row.end(), row.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    EXPECT_EQ("ma-one|liba|dp-a", row);
}

// As the facade reads it: open on the caller's transaction, one fetch, close;
// the transaction's own uncommitted rows are seen.
TEST_P(TemplatesResources, FirstTripletOnTheCallersTransaction)
{
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // The row is inserted on the open transaction and stays uncommitted.
    ASSERT_EQ(0, insertHistory({2, 600, 1, 1, 1, 11, 101, 202, 1, 0}, &tran));

    JMGetResourceTripletForAtmpt cursor(&tran);
    cursor.setValues(2, 600, 1, 1, 1);
    // Open, fetch and close are called directly rather than through readAll.
    ASSERT_EQ(0, cursor.openCursor());
    ASSERT_EQ(0, cursor.fetchCursor(true));
    // Client 11, master pool 101 and drive pool 202 read as ma-two, LibB and DP-A.
    EXPECT_EQ("ma-two|LibB|DP-A", triplet(*cursor.getDataPtr()));
    EXPECT_EQ(0, cursor.closeCursor());

    // No row: the first fetch reports 100 and the row is left as it was.
    cursor.setValues(2, 600, 1, 2, 0);
    ASSERT_EQ(0, cursor.openCursor());
    EXPECT_EQ(DB_NO_DATA, cursor.fetchCursor(true));
    // The buffer still holds the first read's triplet, so a caller must check the fetch code
    // before trusting the row.
    EXPECT_EQ("ma-two|LibB|DP-A", triplet(*cursor.getDataPtr()));
    EXPECT_EQ(0, cursor.closeCursor());
    // The rollback ends the transaction and discards the inserted row.
    EXPECT_EQ(0, tran.rollbackTran());
}

// ---------------------------------------------------------------------------
// The workflow's children: running (live row), completed (completed-backup row)
// and starting (submitted, in neither table).

namespace {

// kWF is the workflow under test; 701 serves as another workflow.
const int kWF = 700;

struct WfRow {
    int jobId, zorbitId, applicationId, processedJobId, childJobId, submitStatus, step;
};

// The other columns follow from the processed job, so a column read from the
// wrong place shows.
int insertWF(const WfRow& w)
{
    // For example, processed job 905 gives bkpOptions 1905, fullCycleNum 2905, servEndDate
    // 1700000905, childOpType 3905 and stepType 4905, while processedZorbitId copies the zorbit.
    JMJobWF t(nullptr);
    JMJobWF_t& r = *t.getDataPtr();
    r.jobId = w.jobId;
    r.zorbitId = w.zorbitId;
    r.applicationId = w.applicationId;
    r.processedJobId = w.processedJobId;
    r.childJobId = w.childJobId;
    r.submitStatus = w.submitStatus;
    r.step = w.step;
    r.bkpOptions = w.processedJobId + 1000;
    r.fullCycleNum = w.processedJobId + 2000;
    r.servEndDate = 1700000000LL + w.processedJobId;
    r.childOpType = w.processedJobId + 3000;
    r.stepType = w.processedJobId + 4000;
    r.processedZorbitId = w.zorbitId;
    return t.rowInsert(true);
}

// A JMJobInfo row with this job, zorbit and state is what makes a child live in these tests.
int insertLiveChild(int jobId, int zorbitId, int state)
{
    JMJobInfo t(nullptr);
    t.getDataPtr()->jobId = jobId;
    t.getDataPtr()->zorbitId = zorbitId;
    t.getDataPtr()->state = state;
    return t.rowInsert(true);
}

// displayStatus is derived from status so that it can be told apart in the output: status 3 gives
// 35.
int insertCompletedChild(int jobId, int zorbitId, int status)
{
    JMBkpStats t(nullptr);
    t.getDataPtr()->jobId = jobId;
    t.getDataPtr()->zorbitId = zorbitId;
    t.getDataPtr()->status = status;
    t.getDataPtr()->displayStatus = status * 10 + 5;
    return t.rowInsert(true);
}

// The field order here fixes the order of values in the expected strings below, and the same holds
// for the other two formatters.
std::string running(const JMGetRunningSnapTapeJobsForWF_t& r)
{
    return join({r.jobId, r.applicationId, r.processedJobId, r.childJobId, r.submitStatus, r.state, r.childOpType,
                 r.step, r.stepType});
}

std::string completed(const JMGetCompletedSnapTapeJobsForWF_t& r)
{
    return join({r.jobId, r.applicationId, r.processedJobId, r.childJobId, r.submitStatus, r.status,
                 r.displayStatus, r.childOpType, r.step, r.stepType});
}

std::string starting(const JMGetInProcessStartingJobsForWF_t& r)
{
    return join({r.jobId, r.applicationId, r.processedJobId, r.bkpOptions, r.fullCycleNum, r.servEndDate,
                 r.childJobId, r.submitStatus, r.childOpType, r.step, r.stepType});
}

// Keeps only the child job id, for cases that check which children come back.
template <class Row> std::string childOf(const Row& r) { return std::to_string(r.childJobId); }

} // namespace

class TemplatesWorkflows : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        // Job stats rows exist for workflows 700 and 701 on zorbit 2, and the next line adds one
        // for 700 on zorbit 3.
        for (int job : {kWF, 701})
            ASSERT_EQ(0, insertJobStats(job, 2));
        ASSERT_EQ(0, insertJobStats(kWF, 3));
        const WfRow rows[] = {
            {kWF, 2, 11, 901, 0, 1, 1},    // no child: in no cursor
            {kWF, 2, 11, 902, 8001, 2, 1}, // live
            {kWF, 2, 12, 903, 8002, 2, 1}, // completed, status 1
            {kWF, 2, 12, 904, 8003, 2, 2}, // status 2
            {kWF, 2, 12, 905, 8004, 2, 3}, // status 3
            {kWF, 2, 12, 906, 8005, 2, 4}, // status 7
            {kWF, 2, 13, 907, 8006, 1, 1}, // submitted, in neither table
            {kWF, 2, 13, 908, 8007, 2, 1}, // in neither table, submit status 2
            {kWF, 2, 13, 909, 8008, 1, 2}, // submitted and live
            {kWF, 2, 13, 910, 8009, 1, 3}, // submitted and completed
            {kWF, 2, 5, 950, 8010, 1, 2},  // starting rows out of order
            {kWF, 2, 5, 960, 8011, 1, 1},
            {kWF, 2, 5, 940, 8012, 1, 1},
            {kWF, 2, 14, 912, 8030, 1, 1}, // its live row is of another zorbit
            {kWF, 3, 11, 920, 8001, 1, 1}, // the workflow on zorbit 3: child 8001 is live on zorbit 2 only
            {701, 2, 11, 930, 8001, 2, 1}, // another workflow
        };
        for (const WfRow& w : rows)
            ASSERT_EQ(0, insertWF(w));
        // Children 8006, 8007, 8010, 8011 and 8012 get no job stats row, and 8030 gets one only on
        // zorbit 3.
        for (int child : {8001, 8002, 8003, 8004, 8005, 8008, 8009})
            ASSERT_EQ(0, insertJobStats(child, 2));
        ASSERT_EQ(0, insertJobStats(8030, 3));
        // Live rows: 8001 and 8008 on zorbit 2 with states 3 and 2, and 8030 on zorbit 3 only.
        ASSERT_EQ(0, insertLiveChild(8001, 2, 3));
        ASSERT_EQ(0, insertLiveChild(8008, 2, 2));
        ASSERT_EQ(0, insertLiveChild(8030, 3, 3));
        // Completed rows on zorbit 2: statuses 1, 2, 3 and 7 for 8002 to 8005, and 1 for 8009,
        // whose submit status is 1.
        ASSERT_EQ(0, insertCompletedChild(8002, 2, 1));
        ASSERT_EQ(0, insertCompletedChild(8003, 2, 2));
        ASSERT_EQ(0, insertCompletedChild(8004, 2, 3));
        ASSERT_EQ(0, insertCompletedChild(8005, 2, 7));
        ASSERT_EQ(0, insertCompletedChild(8009, 2, 1));
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesWorkflows, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesWorkflows, RowsCarryTheWorkflowAndChildColumns)
{
    Rows rows;
    JMGetRunningSnapTapeJobsForWF run(nullptr);
    // The condition is SQL text added to the query, so it names columns by the query's alias:
    // JMJobWF for the running and completed cursors, WF for the starting one.
    run.setValues(kWF, 2, "JMJobWF.childJobId = 8001");
    ASSERT_EQ("", readAll(run, running, rows));
    // Traced: job 700, application 11, processed job 902, child 8001, submit status 2, live state
    // 3, childOpType 902+3000 = 3902, step 1, stepType 902+4000 = 4902. Child 8001 also sits under
    // workflow 701 and zorbit 3, but only the 700/2 row comes back.
    EXPECT_EQ(Rows{"700|11|902|8001|2|3|3902|1|4902"}, rows);

    JMGetCompletedSnapTapeJobsForWF done(nullptr);
    done.setValues(kWF, 2, "JMJobWF.childJobId = 8004");
    ASSERT_EQ("", readAll(done, completed, rows));
    // Status 3 and displayStatus 3*10+5 = 35 come from the completed row. The values 3905, step 3
    // and 4905 come from the workflow row of processed job 905.
    EXPECT_EQ(Rows{"700|12|905|8004|2|3|35|3905|3|4905"}, rows);

    JMGetInProcessStartingJobsForWF start(nullptr);
    start.setValues(kWF, 2, 1, "WF.childJobId = 8006");
    ASSERT_EQ("", readAll(start, starting, rows));
    // A starting row also carries bkpOptions 907+1000 = 1907, fullCycleNum 2907 and servEndDate
    // 1700000907 from its workflow row.
    EXPECT_EQ(Rows{"700|13|907|1907|2907|1700000907|8006|1|3907|1|4907"}, rows);
}

TEST_P(TemplatesWorkflows, RunningChildrenHaveALiveRowOfTheirZorbit)
{
    struct Case {
        const char* name;
        int jobId, zorbitId;
        const char* condition;
        Rows children;
    };
    // Child 8008 is live despite submit status 1, so submit status does not filter this cursor.
    // The zorbit 3 workflow's child 8001 is live only on zorbit 2, so it is not running there.
    const Case cases[] = {
        {"every live child", kWF, 2, "1=1", {"8001", "8008"}},
        {"the condition narrows", kWF, 2, "JMJobInfo.state = 3", {"8001"}},
        {"the workflow on another zorbit", kWF, 3, "1=1", {}},
        {"another workflow", 701, 2, "1=1", {"8001"}},
        {"a workflow without rows", 702, 2, "1=1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JMGetRunningSnapTapeJobsForWF cursor(nullptr);
        cursor.setValues(c.jobId, c.zorbitId, c.condition);
        Rows rows;
        ASSERT_EQ("", readAll(cursor, childOf<JMGetRunningSnapTapeJobsForWF_t>, rows));
        EXPECT_EQ(sorted(c.children), sorted(rows));
    }
}

// The conditions the facade's methods pass.
TEST_P(TemplatesWorkflows, CompletedChildrenByStatus)
{
    struct Case {
        const char* name;
        int zorbitId;
        const char* condition;
        Rows children;
    };
    // 8009 counts as completed although its submit status is 1. With statuses 1, 2, 3 and 7 for
    // 8002 to 8005, "<> 1" keeps 8003, 8004 and 8005.
    const Case cases[] = {
        {"completed", 2, "1=1", {"8002", "8003", "8004", "8005", "8009"}},
        {"not successful", 2, "JMBkpStats.status <> 1", {"8003", "8004", "8005"}},
        {"successful", 2, "JMBkpStats.status = 1", {"8002", "8009"}},
        {"successful or partly", 2, "JMBkpStats.status IN (1,3)", {"8002", "8004", "8009"}},
        {"failed", 2, "JMBkpStats.status = 2", {"8003"}},
        {"the workflow on another zorbit", 3, "1=1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JMGetCompletedSnapTapeJobsForWF cursor(nullptr);
        cursor.setValues(kWF, c.zorbitId, c.condition);
        Rows rows;
        ASSERT_EQ("", readAll(cursor, childOf<JMGetCompletedSnapTapeJobsForWF_t>, rows));
        EXPECT_EQ(sorted(c.children), sorted(rows));
    }
}

TEST_P(TemplatesWorkflows, StartingChildrenAreInNeitherTableInOrder)
{
    struct Case {
        const char* name;
        int zorbitId, submitStatus;
        const char* condition;
        Rows children; // by application, step, processed job
    };
    // Traced for zorbit 2 and submit status 1, the children with no live or completed row are 8006
    // (application 13), 8010, 8011 and 8012 (application 5) and 8030 (application 14). Processed
    // job 901 has child 0 and is left out. Application 5 comes first: its step 1 rows by processed
    // job, 940 then 960, and then step 2's 950. That gives 8012, 8011, 8010, 8006, 8030.
    const Case cases[] = {
        {"submitted, in neither table", 2, 1, "1=1", {"8012", "8011", "8010", "8006", "8030"}},
        {"the condition narrows", 2, 1, "WF.step = 1", {"8012", "8011", "8006", "8030"}},
        {"another submit status", 2, 2, "1=1", {"8007"}},
        {"a live row of another zorbit does not count", 3, 1, "1=1", {"8001"}},
        {"no such submit status", 2, 9, "1=1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JMGetInProcessStartingJobsForWF cursor(nullptr);
        cursor.setValues(kWF, c.zorbitId, c.submitStatus, c.condition);
        Rows rows;
        ASSERT_EQ("", readAll(cursor, childOf<JMGetInProcessStartingJobsForWF_t>, rows));
        // Compared without sorting, because the order is part of what this cursor returns.
        EXPECT_EQ(c.children, rows);
    }
}

// Without a list the facade limits each cursor to one row.
TEST_P(TemplatesWorkflows, OneRowWhenLimited)
{
    Rows rows;
    JMGetRunningSnapTapeJobsForWF run(nullptr);
    run.setValues(kWF, 2, "1=1");
    // setTop(1) comes after setValues and limits the read to one row.
    run.setTop(1);
    ASSERT_EQ("", readAll(run, childOf<JMGetRunningSnapTapeJobsForWF_t>, rows));
    // For the running and completed cursors only the count is checked, since their order is not
    // fixed. The starting cursor must return its first row in order, 8012.
    EXPECT_EQ(1u, rows.size());

    JMGetCompletedSnapTapeJobsForWF done(nullptr);
    done.setValues(kWF, 2, "1=1");
    done.setTop(1);
    ASSERT_EQ("", readAll(done, childOf<JMGetCompletedSnapTapeJobsForWF_t>, rows));
    EXPECT_EQ(1u, rows.size());

    JMGetInProcessStartingJobsForWF start(nullptr);
    start.setValues(kWF, 2, 1, "1=1");
    start.setTop(1);
    ASSERT_EQ("", readAll(start, childOf<JMGetInProcessStartingJobsForWF_t>, rows));
    EXPECT_EQ(Rows{"8012"}, rows);
}

// ---------------------------------------------------------------------------
// JMGetBackupSetForRepSet: the source backup set (and its subclients) whose
// current "FS FileReplication RepSet" property names the replication set.

namespace {

// In these fixtures subclientId is the APP_Application id, so subclient 300 of backup set 40 with
// app type 33 reads "33|40|300".
std::string backupSet(const JMGetBackupSetForRepSet_t& r) { return join({r.appTypeId, r.backupSetId, r.subclientId}); }

} // namespace

class TemplatesReplicationSets : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        // Backup sets 41 and 48 both name 16, but the case for 16 expects only 48's subclient,
        // whose row has modified 0. Backup set 45 names 20, yet no application row uses it.
        exec("INSERT INTO APP_BackupSetProp (componentNameId, attrName, attrType, attrVal, modified) VALUES "
             "(40, 'FS FileReplication RepSet', 7, '15', 0), "
             "(41, 'FS FileReplication RepSet', 7, '16', 1700000000), " // an earlier value
             "(48, 'FS FileReplication RepSet', 7, '16', 0), "
             "(42, 'FS FileReplication RepSet', 3, '17', 0), "
             "(43, 'FS Other Property', 7, '18', 0), "
             "(44, 'fs filereplication repset', 7, '19', 0), "
             "(45, 'FS FileReplication RepSet', 7, '20', 0), " // no subclient
             "(47, 'FS FileReplication RepSet', 7, '150', 0)");
        // Each application row is one subclient, with its app type and backup set; 300 and 301
        // both belong to backup set 40.
        exec("INSERT INTO APP_Application (id, clientId, appTypeId, backupSet) VALUES "
             "(300, 1, 33, 40), (301, 1, 33, 40), (302, 1, 29, 41), (303, 1, 33, 42), (304, 1, 33, 43), "
             "(305, 1, 33, 44), (306, 1, 33, 47), (307, 1, 34, 48)");
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesReplicationSets, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesReplicationSets, SourceBackupSetOfAReplicationSet)
{
    struct Case {
        const char* name;
        int repsetId;
        Rows rows;
    };
    // Repset 15 returns 300 and 301 but not 306, although 306's backup set 47 holds '150'.
    const Case cases[] = {
        {"one row per subclient", 15, {"33|40|300", "33|40|301"}},
        {"only the current property counts", 16, {"34|48|307"}},
        {"another attribute type", 17, {}},
        {"another attribute", 18, {}},
        {"the attribute's name compares without case", 19, {"33|44|305"}},
        {"a backup set without subclients", 20, {}},
        {"the id compares as a whole text", 150, {"33|47|306"}},
        {"no backup set names it", 99, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JMGetBackupSetForRepSet cursor(nullptr);
        cursor.setIsolationType(4);
        cursor.setValues(c.repsetId);
        Rows rows;
        ASSERT_EQ("", readAll(cursor, backupSet, rows));
        EXPECT_EQ(sorted(c.rows), sorted(rows));
    }
}

// As the facade reads it: one row, without a transaction.
TEST_P(TemplatesReplicationSets, FirstRowAlone)
{
    JMGetBackupSetForRepSet cursor(nullptr);
    cursor.setIsolationType(4);
    cursor.setValues(16);
    // getOneRow fills the cursor's buffer with the first row and returns 0; for repset 16 that is
    // subclient 307 of backup set 48.
    ASSERT_EQ(0, getOneRow(&cursor, false, -1, 0));
    EXPECT_EQ("34|48|307", backupSet(*cursor.getDataPtr()));
    // The same cursor takes new values. No backup set names 99, so the next read reports
    // DB_NO_DATA.
    cursor.setValues(99);
    EXPECT_EQ(DB_NO_DATA, getOneRow(&cursor, false, -1, 0));
}
