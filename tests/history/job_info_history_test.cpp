// The job info history rows: adding (with and without replacing a job's
// earlier rows) inside the caller's transaction, createTime by time zone,
// and setting and clearing flag bits.
#include "support/ScopedTimeZone.h"
#include "support/HistoryFixture.h"

#include "HistoryDB/Tbl/JMJobInfoHistory.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/log/EvLogCapture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

// row() builds the input for addToJMJobInfoHistory, stored() writes a row straight to the table
// with a chosen createTime, and rowsOf and flagsOf read the rows back; db is shared by all the
// calls of one test.
class JobInfoHistoryTest : public HistoryTest {
protected:
    // createTime is left unset: addToJMJobInfoHistory writes the stored value back into the
    // caller's struct.
    static JMJobInfoHistory_t row(int jobId, int flags = 0, int zorbitId = 2)
    {
        JMJobInfoHistory_t r;
        r.jobId = jobId;
        r.zorbitId = zorbitId;
        r.opType = 4;
        r.subOpType = 1;
        r.state = 7;
        r.rstTaskId = 11;
        r.SIDBStoreId = 12;
        r.flags = flags;
        return r;
    }
    // Rows of the job, oldest first.
    static std::vector<JMJobInfoHistory_t> rowsOf(int jobId)
    {
        std::vector<JMJobInfoHistory_t> out;
        JMJobInfoHistory t(nullptr);
        t.setWhere("jobId = %d", jobId);
        t.setOrderBy("createTime");
        int state = 0;
        // Reads on until getNextRow returns nonzero and copies each row; the cursor is closed
        // after the loop.
        while (getNextRow(&t, &state, 0, 0) == 0)
            out.push_back(*t.getDataPtr());
        t.closeCursor();
        return out;
    }
    // A stored row with a known createTime.
    void stored(int jobId, int zorbitId, long long createTime, int flags)
    {
        // An explicit createTime lets later tests name a row by job, zorbit and createTime, the
        // three keys that setUnsetJobHistoryFlags uses.
        sql("INSERT INTO JMJobInfoHistory (jobId, zorbitId, opType, subOpType, state, rstTaskId, SIDBStoreId, "
            "flags, createTime) VALUES (" + std::to_string(jobId) + ", " + std::to_string(zorbitId) + ", 4, 0, 1, 0, 0, " +
            std::to_string(flags) + ", " + std::to_string(createTime) + ")");
    }
    static int flagsOf(int jobId)
    {
        const std::vector<JMJobInfoHistory_t> rows = rowsOf(jobId);
        // Returns -1 when the job has no row; otherwise it returns the flags of the oldest row.
        return rows.empty() ? -1 : rows.front().flags;
    }
    KMManageDBForJM db;
};

TEST_P(JobInfoHistoryTest, AddsTheRowWithEveryField)
{
    JMJobInfoHistory_t r = row(101, 3);
    ASSERT_TRUE(db.addToJMJobInfoHistory(r, false, nullptr));
    const std::vector<JMJobInfoHistory_t> rows = rowsOf(101);
    ASSERT_EQ(1u, rows.size());
    const JMJobInfoHistory_t& s = rows[0];
    EXPECT_EQ(2, s.zorbitId);
    EXPECT_EQ(4, s.opType);
    EXPECT_EQ(1, s.subOpType);
    EXPECT_EQ(7, s.state);
    EXPECT_EQ(11, s.rstTaskId);
    EXPECT_EQ(12, s.SIDBStoreId);
    EXPECT_EQ(3, s.flags);
    // r went in by reference; its createTime must equal the one read back from the table.
    EXPECT_EQ(r.createTime, s.createTime) << "the caller gets the stored createTime";
}

TEST_P(JobInfoHistoryTest, ReplaceKeepsOnlyTheNewRowOfThatJob)
{
    struct Case {
        const char* what;
        int earlierRowsOfJob;
        bool replace;
        size_t rowsAfter;
    };
    // Replacing removes all earlier rows of the job, even two of them, before the new row goes in;
    // adding leaves them in place.
    const Case cases[] = {
        {"no earlier row, replacing (delete finds nothing)", 0, true, 1},
        {"no earlier row, adding", 0, false, 1},
        {"two earlier rows, replacing", 2, true, 1},
        {"one earlier row, adding beside it", 1, false, 2},
    };
    int jobId = 200;
    for (const Case& c : cases) {
        ++jobId;
        for (int i = 0; i < c.earlierRowsOfJob; ++i)
            stored(jobId, 2, 1000 + i, 0);
        stored(jobId + 1000, 2, 1000, 0);  // another job's row stays
        JMJobInfoHistory_t r = row(jobId);
        EXPECT_TRUE(db.addToJMJobInfoHistory(r, c.replace, nullptr)) << c.what;
        const std::vector<JMJobInfoHistory_t> rows = rowsOf(jobId);
        EXPECT_EQ(c.rowsAfter, rows.size()) << c.what;
        // rowsOf orders rows by createTime, and the earlier rows were stored at 1000 and 1001, so
        // the new row has to come last.
        EXPECT_EQ(r.createTime, rows.back().createTime) << c.what << ": the new row is the newest";
        EXPECT_EQ(1u, rowsOf(jobId + 1000).size()) << c.what;
    }
}

TEST_P(JobInfoHistoryTest, ReplaceMatchesTheZorbitToo)
{
    stored(300, 5, 1000, 0);
    JMJobInfoHistory_t r = row(300, 0, 2);
    ASSERT_TRUE(db.addToJMJobInfoHistory(r, true, nullptr));
    // The replace removed only rows of job 300 in zorbit 2, so the zorbit 5 row survives next to
    // the new one.
    EXPECT_EQ(2u, rowsOf(300).size()) << "the row of zorbit 5 is not the job's row of zorbit 2";
}

TEST_P(JobInfoHistoryTest, CreateTimeIsNowShiftedByTheZoneStandardOffset)
{
    struct Case {
        const char* zone;
        long long offsetEastSeconds;  // standard offset; east of UTC is positive
    };
    // Worked example for JST-9: createTime has to lie between before - 32400 and after - 32400,
    // where before and after are the UTC seconds read around the call.
    const Case cases[] = {
        {"UTC0", 0},
        {"JST-9", 9 * 3600},
        {"EST5", -5 * 3600},
        // Daylight saving whatever the date: the standard offset applies.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 3600},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 10 * 3600},
    };
    int jobId = 400;
    for (const Case& c : cases) {
        ScopedTimeZone zone(c.zone);
        JMJobInfoHistory_t r = row(++jobId);
        const long long before = time(nullptr);
        ASSERT_TRUE(db.addToJMJobInfoHistory(r, false, nullptr)) << c.zone;
        const long long after = time(nullptr);
        EXPECT_GE(r.createTime, before - c.offsetEastSeconds) << c.zone;
        EXPECT_LE(r.createTime, after - c.offsetEastSeconds) << c.zone;
        EXPECT_EQ(r.createTime, rowsOf(jobId).at(0).createTime) << c.zone;
    }
}

TEST_P(JobInfoHistoryTest, JoinsTheCallersTransactionWithTheJobTables)
{
    // The rollback round uses job 500 and the commit round uses job 501. Each starts with a row
    // stored at 1000, replaced inside the same transaction that inserts the job's master row.
    for (bool commit : {false, true}) {
        const int jobId = commit ? 501 : 500;
        stored(jobId, 2, 1000, 0);
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        JMJobStats master(&tran);
        master.getDataPtr()->jobId = jobId;
        master.getDataPtr()->zorbitId = 2;
        ASSERT_EQ(0, master.rowInsert(true));
        JMJobInfoHistory_t r = row(jobId);
        ASSERT_TRUE(db.addToJMJobInfoHistory(r, true, &tran));
        if (commit)
            ASSERT_EQ(0, tran.commitTran(false));
        else
            ASSERT_EQ(0, tran.rollbackTran());
        const std::vector<JMJobInfoHistory_t> rows = rowsOf(jobId);
        ASSERT_EQ(1u, rows.size()) << (commit ? "commit" : "rollback");
        // After a rollback, the replaced row (createTime 1000) is back and the master row is
        // missing (DB_NO_DATA). After a commit, only the new row and the master row remain.
        EXPECT_EQ(commit ? r.createTime : 1000, rows[0].createTime) << "all or nothing with the main table";
        JMJobStats read(nullptr);
        read.setWhere("jobId = %d", jobId);
        EXPECT_EQ(commit ? 0 : DB_NO_DATA, getOneRow(&read, false, -1, 0));
    }
}

TEST_P(JobInfoHistoryTest, AFailedStatementIsLoggedAndNothingIsAdded)
{
    struct Case {
        const char* what;
        const char* trigger;
        bool replace;
        const char* line;  // the start of the logged text
        size_t rowsAfter;
    };
    // The delete is refused only when replacing, and the insert only when adding. Either way the
    // call fails with the stored row intact and logs one line, which carries the database's own
    // error text.
    const Case cases[] = {
        {"delete refused", "BEFORE DELETE", true,
         "Error: Failed to delete existing job info in history table for job [600], Error [", 1},
        {"insert refused", "BEFORE INSERT", false, "Error: Failed add job info to history table for job [600], Error [",
         1},
    };
    for (const Case& c : cases) {
        // Clearing the table first leaves only the row stored at 1000 for each case.
        sql("DELETE FROM JMJobInfoHistory");
        stored(600, 2, 1000, 0);
        sql(std::string("CREATE TRIGGER refuse ") + c.trigger +
            " ON JMJobInfoHistory BEGIN SELECT RAISE(ABORT, 'refused'); END");
        EvLogCapture capture;
        JMJobInfoHistory_t r = row(600);
        EXPECT_FALSE(db.addToJMJobInfoHistory(r, c.replace, nullptr)) << c.what;
        const std::vector<JMJobInfoHistory_t> rows = rowsOf(600);
        ASSERT_EQ(c.rowsAfter, rows.size()) << c.what;
        EXPECT_EQ(1000, rows[0].createTime) << c.what << ": the old row stays";
        ASSERT_EQ(1u, capture.size()) << c.what << "\n" << allLines(capture);
        const EvLogRecord& line = capture.records()[0];
        // rfind with position 0 returns 0 only when the text starts with the expected prefix.
        EXPECT_EQ(0u, line.text.rfind(c.line, 0)) << line.text;
        EXPECT_NE(std::string::npos, line.text.find("refused")) << "the database's text: " << line.text;
        EXPECT_EQ("Database  ", line.tag);
        EXPECT_EQ(600, line.jobId);
        // Drops the trigger so that the next case can create it again under the same name.
        sql("DROP TRIGGER refuse");
    }
}

TEST_P(JobInfoHistoryTest, SetsAndClearsFlagBits)
{
    struct Case {
        int flags;
        bool set;
        int bits;
        int flagsAfter;
        bool needsUpdate;
    };
    // Traces: 5 (101) cleared of 6 (110) gives 1 (001), and 3 (011) set with 6 (110) gives 7
    // (111). For -1, clearing the sign bit -2147483648 leaves every other bit, 2147483647.
    const Case cases[] = {
        {1, true, 4, 5, true},     // adds the bit
        {5, false, 6, 1, true},    // clears the bits that are set
        {5, true, 4, 5, false},    // all set already
        {5, true, 5, 5, false},
        {1, false, 6, 1, false},   // none of them set
        {0, false, 0, 0, false},
        {3, true, 6, 7, true},     // some of the bits set
        {-1, false, -2147483647 - 1, 2147483647, true},
    };
    int jobId = 700;
    for (const Case& c : cases) {
        ++jobId;
        // Stored with createTime 5000, the third key the call uses to find the row.
        stored(jobId, 2, 5000, c.flags);
        // An UPDATE where nothing is to change would fail here.
        if (!c.needsUpdate)
            sql("CREATE TRIGGER refuse BEFORE UPDATE ON JMJobInfoHistory BEGIN SELECT RAISE(ABORT, 'refused'); END");
        EvLogCapture capture;
        EXPECT_TRUE(db.setUnsetJobHistoryFlags(jobId, 2, 5000, c.set, c.bits, nullptr))
            << c.flags << (c.set ? " set " : " clear ") << c.bits;
        EXPECT_EQ(c.flagsAfter, flagsOf(jobId)) << c.flags << (c.set ? " set " : " clear ") << c.bits;
        // A successful call, with or without an UPDATE, logs nothing.
        EXPECT_TRUE(capture.empty()) << allLines(capture);
        if (!c.needsUpdate)
            sql("DROP TRIGGER refuse");
    }
}

TEST_P(JobInfoHistoryTest, FlagsOfAMissingRowAreNotChanged)
{
    struct Case {
        const char* what;
        int jobId, zorbitId, createTime;
    };
    // Each case differs from the stored row in exactly one of job, zorbit and createTime. The call
    // returns false without logging and leaves flags 1.
    const Case cases[] = {
        {"other createTime", 800, 2, 5001},
        {"other zorbit", 800, 3, 5000},
        {"other job", 801, 2, 5000},
    };
    stored(800, 2, 5000, 1);
    for (const Case& c : cases) {
        EvLogCapture capture;
        EXPECT_FALSE(db.setUnsetJobHistoryFlags(c.jobId, c.zorbitId, c.createTime, true, 4, nullptr)) << c.what;
        EXPECT_TRUE(capture.empty()) << c.what << ": nothing logged\n" << allLines(capture);
    }
    EXPECT_EQ(1, flagsOf(800));
}

TEST_P(JobInfoHistoryTest, FlagsOnlyTouchTheIdentifiedRow)
{
    stored(900, 2, 5000, 1);
    stored(900, 2, 6000, 1);
    ASSERT_TRUE(db.setUnsetJobHistoryFlags(900, 2, 6000, true, 8, nullptr));
    const std::vector<JMJobInfoHistory_t> rows = rowsOf(900);
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(1, rows[0].flags);
    // Only the row keyed by createTime 6000 changes: 1 | 8 gives 9. The row at 5000, which comes
    // first because rows are ordered by createTime, keeps 1.
    EXPECT_EQ(9, rows[1].flags);
}

TEST_P(JobInfoHistoryTest, FlagChangesFollowTheCallersTransaction)
{
    stored(950, 2, 5000, 1);
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    ASSERT_TRUE(db.setUnsetJobHistoryFlags(950, 2, 5000, true, 2, &tran));
    // The flag change was made inside this transaction, so the rollback restores the old flags, 1.
    ASSERT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(1, flagsOf(950));
}

TEST_P(JobInfoHistoryTest, FailedFlagStatementsAreLogged)
{
    stored(960, 2, 5000, 1);
    {
        sql("CREATE TRIGGER refuse BEFORE UPDATE ON JMJobInfoHistory BEGIN SELECT RAISE(ABORT, 'refused'); END");
        for (bool set : {true, false}) {
            EvLogCapture capture;
            // Setting 4 on flags 1 and clearing 1 both change the value, so the refused UPDATE is
            // really attempted and is not skipped as a no-op.
            EXPECT_FALSE(db.setUnsetJobHistoryFlags(960, 2, 5000, set, set ? 4 : 1, nullptr));
            ASSERT_EQ(1u, capture.size()) << allLines(capture);
            const std::string start = std::string("Failed to ") + (set ? "Set" : "Reset") + " flags for jobId [960], Error [";
            EXPECT_EQ(0u, capture.records()[0].text.rfind(start, 0)) << capture.records()[0].text;
            EXPECT_EQ("Database  ", capture.records()[0].tag);
            EXPECT_EQ(960, capture.records()[0].jobId);
        }
        sql("DROP TRIGGER refuse");
    }
    // Without the table, the read that comes before any UPDATE fails, and a different line is
    // logged.
    sql("DROP TABLE JMJobInfoHistory");
    EvLogCapture capture;
    EXPECT_FALSE(db.setUnsetJobHistoryFlags(960, 2, 5000, true, 4, nullptr));
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ(0u, capture.records()[0].text.rfind("Failed to query for job history for JobId [960], Error [", 0))
        << capture.records()[0].text;
}

// Runs each test with mode values 1 and 0.
INSTANTIATE_TEST_SUITE_P(Modes, JobInfoHistoryTest, ::testing::Values(1, 0), modeName);

}  // namespace
