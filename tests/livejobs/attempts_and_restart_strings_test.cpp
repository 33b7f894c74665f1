// What a job did before and where it stands: restart strings, attempts,
// whether it is active, whether a chunk may be committed, failed files.
#include "support/LookupsSupport.h"
#include "Db/Tbl/JMAdminJobAttemptInfoTable.h"
#include "Db/Tbl/JMBkpAttemptInfo.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMMisc.h"

#include <cstring>

namespace {

class Attempts : public LookupsTest {
protected:
    // One attempt row's values; a null restartString leaves the column null, unlike an empty
    // string.
    struct Attempt {
        int attempt;
        int phase;
        int status;
        int start;
        int end;
        const char* restartString;  // null: none
    };
    // Makes a new[] heap copy for the row's char* restartString column; null passes through, so
    // null and empty columns can both be set up.
    static char* ownedText(const char* text)
    {
        if (text == nullptr)
            return nullptr;
        char* copy = new char[std::strlen(text) + 1];
        std::strcpy(copy, text);
        return copy;
    }
    // The zorbit parameter lets a test add a row on another zorbit, which the lookups must ignore.
    static int addBackupAttempt(int job, const Attempt& a, int zorbitId = kLocalZorbit)
    {
        return addLive<JMBkpAttemptInfo>(job, [&](JMBkpAttemptInfo_t& r) {
            r.attemptNum = a.attempt;
            r.phaseNum = a.phase;
            r.status = a.status;
            r.startTime = a.start;
            r.endTime = a.end;
            r.restartString = ownedText(a.restartString);
        }, zorbitId);
    }
    static int addAdminAttempt(int job, const Attempt& a)
    {
        return addLive<JMAdminJobAttemptInfoTable>(job, [&](JMAdminJobAttemptInfoTable_t& r) {
            r.attemptNum = a.attempt;
            r.phaseNum = a.phase;
            r.status = a.status;
            r.startTime = a.start;
            r.endTime = a.end;
        });
    }
    // The time the job's indexing failure was last flagged.
    static int flagIndexingFailure(int job, int time)
    {
        return addHistory<JMMisc>(job, [&](JMMisc_t& r) {
            r.itemType = 36;
            r.intData = time;
        });
    }
};
DB_MODES(Attempts);

// A null column reads back as the empty string, just like an empty one, and each successful read
// logs one level-3 line.
TEST_P(Attempts, TheRestartStringTheDatabaseKeepsForTheJob)
{
    ASSERT_EQ(0, addJobInfo(1, [](JMJobInfo_t& r) { r.restartString = Attempts::ownedText("phase=4;offset='9'"); }));
    ASSERT_EQ(0, addJobInfo(2, [](JMJobInfo_t& r) { r.restartString = Attempts::ownedText(""); }));
    ASSERT_EQ(0, addJobInfo(3));  // null
    const struct {
        int job;
        const char* text;
    } cases[] = {{1, "phase=4;offset='9'"}, {2, ""}, {3, ""}};
    for (const auto& c : cases) {
        EvLogCapture capture;
        std::string text = "stale";
        EXPECT_TRUE(db.getRestartStringForJobID(c.job, text, kLocalZorbit)) << "job " << c.job;
        EXPECT_EQ(c.text, text);
        ASSERT_EQ(1u, capture.size());
        EXPECT_EQ(3, capture.records()[0].level);
        EXPECT_EQ(lineOf("Restart string for the job [%lld] = [%s].", static_cast<long long>(c.job), c.text),
                  capture.texts()[0]);
    }

    EvLogCapture capture;
    std::string text = "stale";
    // Zorbit 0 is not mapped to the local zorbit here, so no row is found; text is emptied even
    // though the read fails.
    EXPECT_FALSE(db.getRestartStringForJobID(1, text, 0)) << "zorbit 0 is passed on as 0";
    EXPECT_EQ("", text) << "emptied before the read";
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(lineOf("Error: Failed to get restart string for job [%lld]. ErrorCode [%d] ErrorString [%s].", 1LL,
                     DB_NO_DATA, DBtable::getErrorStr(DB_NO_DATA).c_str()),
              capture.texts()[0]);
}

// Trace for job 1, phase 3, with the flag at 200: attempts 1 and 2 start at or before 200 and drop
// out, and attempt 5's empty string is skipped. Attempts 3 and 4 remain, and 4 wins with the later
// end (400) and the higher number. Job 2 has no flag: attempt 5 is empty, so attempt 2 (end 600)
// wins over attempt 1 (end 500).
TEST_P(Attempts, APhaseRestartsFromItsNewestAttemptAfterTheIndexingFailure)
{
    // Job 1: phase 3 attempts around an indexing failure flagged at 200.
    const Attempt attempts[] = {
        {1, 3, 1, 100, 500, "started before the flag"},
        {2, 3, 1, 200, 600, "started at the flag"},
        {3, 3, 1, 210, 300, "after the flag, older end"},
        {4, 3, 1, 220, 400, "after the flag"},
        {5, 3, 1, 230, 700, ""},
        {6, 4, 1, 240, 900, "other phase"},
    };
    for (const Attempt& a : attempts)
        ASSERT_EQ(0, addBackupAttempt(1, a));
    // Job 2: the same attempts without the flag; job 3: only empty strings.
    for (const Attempt& a : attempts)
        ASSERT_EQ(0, addBackupAttempt(2, a));
    ASSERT_EQ(0, addBackupAttempt(3, {1, 3, 1, 100, 200, ""}));
    // A null restart string counts as empty, so job 3 has nothing to return.
    ASSERT_EQ(0, addBackupAttempt(3, {2, 3, 1, 100, 300, nullptr}));
    ASSERT_EQ(0, flagIndexingFailure(1, 200));

    const struct {
        int job;
        int phase;
        bool found;
        const char* text;
    } cases[] = {
        {1, 3, true, "after the flag"},
        {2, 3, true, "started at the flag"},
        {1, 4, true, "other phase"},
        {1, 5, false, ""},
        {3, 3, false, ""},
        {4, 3, false, ""},
    };
    EvLogCapture capture;
    for (const auto& c : cases) {
        std::string text = "stale";
        EXPECT_EQ(c.found, db.getRestartStringFromAttemptInfo(c.job, text, c.phase, kLocalZorbit))
            << "job " << c.job << " phase " << c.phase;
        EXPECT_EQ(c.text, text) << "job " << c.job << " phase " << c.phase;
    }
    // Neither a miss nor a hit is logged.
    EXPECT_TRUE(capture.empty());
}

// Trace for job 1. Phase 2 leaves only attempt 3, giving status 9. Phase 7 leaves all three
// attempts, and the expected status 4 belongs to attempt 2 (end 300), not to the higher-numbered
// attempt 3 (end 200). So the newest attempt is picked by end time.
TEST_P(Attempts, ThePreviousPhaseStatusIsThatOfTheNewestAttemptOfAnotherPhase)
{
    const Attempt attempts[] = {{1, 2, 3, 0, 100, nullptr}, {2, 2, 4, 0, 300, nullptr}, {3, 5, 9, 0, 200, nullptr}};
    for (const Attempt& a : attempts) {
        ASSERT_EQ(0, addBackupAttempt(1, a));
        ASSERT_EQ(0, addAdminAttempt(1, a));
    }
    ASSERT_EQ(0, addBackupAttempt(2, {1, 2, 7, 0, 100, nullptr}));
    ASSERT_EQ(0, addAdminAttempt(2, {1, 2, 7, 0, 100, nullptr}));

    const struct {
        int job;
        int phase;
        bool found;
        int status;
    } cases[] = {{1, 2, true, 9},   {1, 5, true, 4}, {1, 7, true, 4},
                 {2, 2, false, -1}, {2, 3, true, 7}, {3, 1, false, -1}};
    EvLogCapture capture;
    for (const auto& c : cases) {
        KMJobStatus backup = static_cast<KMJobStatus>(-1);
        KMJobStatus admin = static_cast<KMJobStatus>(-1);
        EXPECT_EQ(c.found, db.getPreviousAttemptPhaseStatusForBackup(c.job, c.phase, &backup, kLocalZorbit));
        EXPECT_EQ(c.found, db.getPreviousAttemptPhaseStatusForAdmin(c.job, c.phase, &admin, kLocalZorbit));
        EXPECT_EQ(c.status, backup) << "job " << c.job << " phase " << c.phase;
        EXPECT_EQ(c.status, admin) << "job " << c.job << " phase " << c.phase;
    }
    // A null status pointer is accepted when only the found flag is wanted.
    EXPECT_TRUE(db.getPreviousAttemptPhaseStatusForBackup(1, 2, nullptr, kLocalZorbit));
    EXPECT_TRUE(capture.empty()) << "no row is no error";

    breakTable("JMBkpAttemptInfo");
    breakTable("JMAdminJobAttemptInfoTable");
    EXPECT_FALSE(db.getPreviousAttemptPhaseStatusForBackup(1, 2, nullptr, kLocalZorbit));
    // The text is read right after each failing call because it names the failing table.
    std::string error = DBtable::getErrorStr(DB_STATEMENT);  // names the table
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(lineOf("KMManageDBForJM::getPreviousAttemptPhaseStatusForBackup(), Failed on getOneRow call, Error "
                     "[%d], [%s].",
                     DB_STATEMENT, error.c_str()),
              capture.texts()[0]);
    EXPECT_FALSE(db.getPreviousAttemptPhaseStatusForAdmin(1, 2, nullptr, kLocalZorbit));
    error = DBtable::getErrorStr(DB_STATEMENT);
    ASSERT_EQ(2u, capture.size());
    EXPECT_EQ(lineOf("KMManageDBForJM::getPreviousAttemptPhaseStatusForAdmin(), Failed on getOneRow call, Error "
                     "[%d], [%s].",
                     DB_STATEMENT, error.c_str()),
              capture.texts()[1]);
}

// Attempt 2 (end 400) is expected over attempt 3 (end 200), so the last attempt is picked by end
// time. The row on zorbit 5 with end 999 is ignored.
TEST_P(Attempts, TheLastAttemptOfABackup)
{
    ASSERT_EQ(0, addBackupAttempt(1, {1, 2, 3, 0, 100, nullptr}));
    ASSERT_EQ(0, addBackupAttempt(1, {2, 4, 5, 0, 400, nullptr}));
    ASSERT_EQ(0, addBackupAttempt(1, {3, 6, 7, 0, 200, nullptr}));
    ASSERT_EQ(0, addBackupAttempt(1, {9, 9, 9, 0, 999, nullptr}, 5));

    int phase = -1;
    int attempt = -1;
    KMJobStatus status = static_cast<KMJobStatus>(-1);
    EXPECT_TRUE(db.getLastAttemptForBackup(1, &phase, &attempt, &status, kLocalZorbit));
    EXPECT_EQ(4, phase);
    EXPECT_EQ(2, attempt);
    EXPECT_EQ(5, status);
    // Each output pointer may be null.
    EXPECT_TRUE(db.getLastAttemptForBackup(1, nullptr, nullptr, nullptr, kLocalZorbit));

    EvLogCapture capture;
    phase = -1;
    EXPECT_FALSE(db.getLastAttemptForBackup(2, &phase, nullptr, nullptr, kLocalZorbit));
    // Zorbit 0 is passed through as 0 here too, so it finds no attempts.
    EXPECT_FALSE(db.getLastAttemptForBackup(1, &phase, nullptr, nullptr, 0));
    EXPECT_EQ(-1, phase);
    EXPECT_TRUE(capture.empty());
    breakTable("JMBkpAttemptInfo");
    EXPECT_FALSE(db.getLastAttemptForBackup(1, &phase, nullptr, nullptr, kLocalZorbit));
    ASSERT_EQ(1u, capture.size());
    // The tag is compared exactly, trailing blanks included.
    EXPECT_EQ("Database  ", capture.records()[0].tag);
    EXPECT_EQ(lineOf("KMManageDBForJM::getLastAttemptForBackup(), Failed on getOneRow call, Error [%d], [%s].",
                     DB_STATEMENT, DBtable::getErrorStr(DB_STATEMENT).c_str()),
              capture.texts()[0]);
}

TEST_P(Attempts, AChunkMayBeCommittedOnlyInTheCommitStates)
{
    // Each state from -1 to 33 gets its own job 100+state; the call returns true whenever the row
    // exists, and canCommit carries the answer.
    for (int state = -1; state <= 33; ++state) {
        const int job = 100 + state;
        ASSERT_EQ(0, addJobInfo(job, state));
        bool canCommit = !true;
        const bool expected = state == 1 || state == 6 || state == 7 || state == 8 || state == 13 || state == 18;
        EXPECT_TRUE(db.canChunkBeCommitted(job, canCommit)) << "state " << state;
        EXPECT_EQ(expected, canCommit) << "state " << state;
    }
    // Job 5's row is on zorbit 9; the call takes no zorbit and finds only local rows.
    ASSERT_EQ(0, addJobInfo(5, 1, 9));
    bool canCommit = true;
    EXPECT_FALSE(db.canChunkBeCommitted(5, canCommit)) << "only the local zorbit";
    EXPECT_FALSE(db.canChunkBeCommitted(6, canCommit));
    // When the row is missing, canCommit keeps the true it had before.
    EXPECT_TRUE(canCommit) << "left unchanged";
}

TEST_P(Attempts, AJobIsActiveWhileItsMasterRowSaysSo)
{
    ASSERT_EQ(0, addMaster(1, 4, 0, 1));
    ASSERT_EQ(0, addMaster(2, 4, 0, 0));
    ASSERT_EQ(0, addMaster(3, 4, 0, 1, 7));
    const struct {
        unsigned long zorbit;
        int job;
        bool found;
        bool active;
    } cases[] = {{kLocalZorbit, 1, true, true}, {0, 1, true, true}, {kLocalZorbit, 2, true, false}, {7, 3, true, true},
                 {0, 3, false, false},    {kLocalZorbit, 4, false, false}};
    EvLogCapture capture;
    for (const auto& c : cases) {
        // Starts opposite to the expected value, so a missing assignment shows.
        bool active = !c.active;
        // The first argument (99) is the job id put on log records, as the error case checks.
        EXPECT_EQ(c.found, KMManageDBForJM::isJobActive(99, c.zorbit, c.job, active)) << "job " << c.job;
        if (c.found)
            EXPECT_EQ(c.active, active) << "job " << c.job;
        else
            EXPECT_EQ(!c.active, active) << "job " << c.job << ": left unchanged";
    }
    EXPECT_TRUE(capture.empty()) << "a missing master row is not logged";

    {
        // A caller's transaction sees its own master row.
        DBtran tran;
        // The row is inserted in an uncommitted transaction, and passing &tran lets isJobActive
        // see it; the rollback leaves no row behind.
        ASSERT_EQ(0, tran.startTran());
        JMJobStats t(&tran);
        t.getDataPtr()->jobId = 5;
        t.getDataPtr()->zorbitId = kLocalZorbit;
        t.getDataPtr()->status = 1;
        ASSERT_EQ(0, t.rowInsert(true));
        bool active = false;
        EXPECT_TRUE(KMManageDBForJM::isJobActive(5, 0, 5, active, &tran));
        EXPECT_TRUE(active);
        ASSERT_EQ(0, tran.rollbackTran());
    }

    breakTable("JMJobStats");
    bool active = false;
    // The id does not fit in 32 bits, and the log line must print it whole with %lld.
    EXPECT_FALSE(KMManageDBForJM::isJobActive(99, kLocalZorbit, 0x100000001LL, active));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(99, capture.records()[0].jobId);
    EXPECT_EQ(lineOf("KMManageDBForJM::isJobActive(), Failed get status of job [%lld], Error[%d] = [%s].",
                     0x100000001LL, DB_STATEMENT, DBtable::getErrorStr(DB_STATEMENT).c_str()),
              capture.texts()[0]);
}

// Trace for application 40: with no bound, job 20's five failures give status 1; before job 20
// only job 10 qualifies, and its zero failures give 0; before job 10 nothing qualifies.
TEST_P(Attempts, TheFailedFileStatusOfASubclientsBackup)
{
    ASSERT_EQ(0, addHistory<JMBkpStats>(10, [](JMBkpStats_t& r) {
                  r.appId = 40;
                  r.backupFileFailures = 0;
              }));
    ASSERT_EQ(0, addHistory<JMBkpStats>(20, [](JMBkpStats_t& r) {
                  r.appId = 40;
                  r.backupFileFailures = 5;
              }));
    const struct {
        unsigned long long app;
        int beforeJob;
        bool found;
        int status;
    } cases[] = {{40, 0, true, 1}, {40, 20, true, 0}, {40, 10, false, -1}, {41, 0, false, -1}};
    for (const auto& c : cases) {
        EvLogCapture capture;
        int status = -1;
        EXPECT_EQ(c.found, db.getFailedFileExistStatus(77, c.app, c.beforeJob, status));
        EXPECT_EQ(c.status, status);
        if (c.found) {
            EXPECT_TRUE(capture.empty());
        } else {
            ASSERT_EQ(1u, capture.size());
            // The first argument, 77, is used only as the log record's job id.
            EXPECT_EQ(77, capture.records()[0].jobId);
            EXPECT_EQ(lineOf("KMManageDBForJM::getFailedFileExistStatus(). Failed in getting failedFileExist(ffe) "
                             "status. Retcode [%d], [%s].",
                             DB_NO_DATA, DBtable::getErrorStr(DB_NO_DATA).c_str()),
                      capture.texts()[0]);
        }
    }
}

}  // namespace
