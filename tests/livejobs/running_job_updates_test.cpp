// A running job's progress written into its JMJobInfo row: the batched update
// with its failure reason and backup level, and the one-column updaters.
#include "support/LiveJobsSupport.h"
#include "LiveJobMessages.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMRpxJobs.h"
#include "platform/time/MDTime.h"

namespace {

// Each test starts with two live jobs, 1 and 3, in the local zorbit. Every JMJobInfo row is then
// set to displayState 6 and percentcomplete 10, so a check can tell a column an update left alone
// from one it wrote.
class RunningJobUpdates : public LiveJobsTest {
protected:
    void SetUp() override
    {
        LiveJobsTest::SetUp();
        ASSERT_EQ(0, addLiveJob(1));
        ASSERT_EQ(0, addLiveJob(3));
        exec("UPDATE JMJobInfo SET displayState = 6, percentcomplete = 10");
    }
    // Reads the job's failureReason column through readJobInfo. A missing row comes back as "<no
    // row>", so the test fails on the comparison instead of dereferencing null.
    std::string reasonOf(int jobId)
    {
        JMJobInfo t(nullptr);
        const JMJobInfo_t* row = readJobInfo(t, jobId);
        return row ? row->failureReason : "<no row>";
    }
    // Counts failure-reason message rows matching the condition. The default "1 = 1" counts every
    // row, whichever job it belongs to.
    int messages(const std::string& condition = "1 = 1") { return countRows("JMFailureReasonMsg", condition); }
};
DB_MODES(RunningJobUpdates);

// Only the fields that are set join the SET clause, in the order state, percentcomplete. A true
// third argument adds lastStateChangeTime, stamped in milliseconds, and the whole clause is
// written in a single update of job 1's row.
TEST_P(RunningJobUpdates, TheSetPartsThatAreGivenAreJoinedInOneUpdate)
{
    JobUpdateFields f;
    f.state = 3;
    f.percentComplete = 40;
    EvLogCapture capture;
    // The stamp is taken inside the call, so it must fall between these two clock reads.
    const long long before = MDTime::getCurrentTimeInMSecs();
    ASSERT_TRUE(db.updateRunningJobInfoInDB(1, f, true, kLocalZorbit));
    const long long after = MDTime::getCurrentTimeInMSecs();

    JMJobInfo t(nullptr);
    const JMJobInfo_t* row = readJobInfo(t, 1);
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(3, row->state);
    EXPECT_EQ(6, row->displayState) << "0 leaves it alone";
    EXPECT_EQ(40, row->percentcomplete);
    EXPECT_GE(row->lastStateChangeTime, before);
    EXPECT_LE(row->lastStateChangeTime, after);
    // Job 3 still has its seeded state 1 and percentcomplete 10, so the update's WHERE clause
    // picked job 1 alone.
    EXPECT_EQ(1, countRows("JMJobInfo", "jobId = 3 AND state = 1 AND percentcomplete = 10")) << "only job 1";

    // The one success line is logged at level 5 and echoes the exact clause, stamp value included.
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(5, capture.records()[0].level);
    EXPECT_EQ("Successfully updated [state = 3, percentcomplete = 40, lastStateChangeTime = " +
                  std::to_string(row->lastStateChangeTime) + "] in JMJobInfo table.",
              capture.texts()[0]);
}

// A zero field is left out of the clause. A negative state such as -2 is still written, while the
// negative percentComplete leaves percentcomplete at its seeded 10.
TEST_P(RunningJobUpdates, ZeroSkipsAColumnButANegativeStateIsWritten)
{
    JobUpdateFields f;
    f.state = -2;
    f.percentComplete = -5;
    ASSERT_TRUE(db.updateRunningJobInfoInDB(1, f, false, kLocalZorbit));
    EXPECT_EQ(1, countRows("JMJobInfo", "jobId = 1 AND state = -2 AND displayState = 6 AND percentcomplete = 10"));
    // Resetting to a default record leaves only displayState set for the second call.
    f = JobUpdateFields();
    f.displayState = 9;
    // Job id 2^32 + 1 updates job 1's row, so only the low 32 bits of the id select the row.
    ASSERT_TRUE(db.updateRunningJobInfoInDB((1LL << 32) + 1, f, false, kLocalZorbit));
    EXPECT_EQ(1, countRows("JMJobInfo", "jobId = 1 AND displayState = 9"));
}

// With the delete flag true, the old reason "a,b," is replaced by "c,". Afterwards messages a and
// b are gone and only c is left, so the delete runs after the new reason is written.
TEST_P(RunningJobUpdates, ANewReasonReplacesTheOldAndItsMessagesGoAfterwards)
{
    // storeMessage inserts a failure-reason message for job 1 and returns its id. A positive c
    // shows that the inserts succeeded.
    const int a = storeMessage(1, 100), b = storeMessage(1, 101), c = storeMessage(1, 102);
    ASSERT_GT(c, 0);
    const std::string old = std::to_string(a) + "," + std::to_string(b) + ",";
    // The reason column holds a list of message ids, each followed by a comma, for example
    // "12,13,".
    exec("UPDATE JMJobInfo SET failureReason = '" + old + "' WHERE jobId = 1");

    JobUpdateFields f(std::to_string(c) + ",", true);
    f.state = 5;
    ASSERT_TRUE(db.updateRunningJobInfoInDB(1, f, false, kLocalZorbit));
    EXPECT_EQ(std::to_string(c) + ",", reasonOf(1));
    EXPECT_EQ(1, countRows("JMJobInfo", "jobId = 1 AND state = 5"));
    EXPECT_EQ(1, messages());
    EXPECT_EQ(1, messages("id = " + std::to_string(c)));
}

// With the delete flag false, the old reason is neither read nor cleaned up: "77," is written and
// the old message stays.
TEST_P(RunningJobUpdates, AReasonWithoutDeleteIsWrittenWithoutReadingOrDeleting)
{
    const int a = storeMessage(1, 100);
    exec("UPDATE JMJobInfo SET failureReason = '" + std::to_string(a) + ",' WHERE jobId = 1");
    ASSERT_TRUE(db.updateRunningJobInfoInDB(1, JobUpdateFields("77,", false), false, kLocalZorbit));
    EXPECT_EQ("77,", reasonOf(1));
    EXPECT_EQ(1, messages()) << "the old message stays";

    // Without a read first, a job without row fails at the update.
    EvLogCapture capture;
    // Job 9 has no row, and the failure surfaces at the update with Error [100]. The clause text
    // begins with lastStateChangeTime because the third argument is true.
    EXPECT_FALSE(db.updateRunningJobInfoInDB(9, JobUpdateFields("77,", false), true, kLocalZorbit));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(0u, capture.texts()[0].find("Failed to update with update clause [lastStateChangeTime = "));
    EXPECT_NE(std::string::npos, capture.texts()[0].find("] in JMJobInfo table. Error [100] :: ["));
}

// A 300-character reason is stored as its first 255 characters.
TEST_P(RunningJobUpdates, AReasonKeepsItsFirst255Characters)
{
    const std::string longReason(300, '7');
    ASSERT_TRUE(db.updateRunningJobInfoInDB(1, JobUpdateFields(longReason, true), false, kLocalZorbit));
    EXPECT_EQ(longReason.substr(0, 255), reasonOf(1));
}

// With the delete flag true, the old reason is read before anything is written. A missing row
// therefore fails at that read, and the log line carries the pending clause "state = 4" and
// DB_NO_DATA.
TEST_P(RunningJobUpdates, AJobWithoutRowFailsWithOneLogLine)
{
    EvLogCapture capture;
    JobUpdateFields f("12,", true);
    f.state = 4;
    EXPECT_FALSE(db.updateRunningJobInfoInDB(9, f, false, kLocalZorbit));
    // Zorbit 0 is not replaced by the local zorbit, so job 1 is not found there. Each of the two
    // calls leaves one log line.
    EXPECT_FALSE(db.updateRunningJobInfoInDB(1, f, false, 0)) << "zorbit 0 is used as given";
    ASSERT_EQ(2u, capture.size());
    EXPECT_EQ(lineOf("Failed to get failure reason from JMJobInfo table. updateClause=[%s] Error [%d] :: [%s]",
                     "state = 4", DB_NO_DATA, DBtable::getErrorStr(DB_NO_DATA).c_str()),
              capture.texts()[0]);
    // Neither failed call wrote a state or a reason to any row.
    EXPECT_EQ(0, countRows("JMJobInfo", "state = 4 OR failureReason <> ''")) << "nothing written";
}

// bkpLevel is written to JMBkpJobInfo in a second update, after the JMJobInfo update.
TEST_P(RunningJobUpdates, TheBackupLevelGoesToTheBackupRowAfterTheJobRow)
{
    // Only job 1 gets a backup row, starting at level 1.
    ASSERT_EQ(0, addRow<JMBkpJobInfo>([](auto& r) { r.jobId = 1; r.zorbitId = kLocalZorbit; r.bkpLevel = 1; }));
    JobUpdateFields f;
    f.state = 7;
    f.bkpLevel = 2;
    EvLogCapture capture;
    EXPECT_TRUE(db.updateRunningJobInfoInDB(1, f, false, kLocalZorbit));
    EXPECT_EQ(1, countRows("JMBkpJobInfo", "jobId = 1 AND bkpLevel = 2"));
    EXPECT_TRUE(logged(capture, "Successfully updated [bkpLevel = 2] in JMBkpJobInfo table."));

    // Job 3 has no backup row: its job row is updated all the same.
    capture.clear();
    // Job 3 has no backup row, so the call returns false, yet its JMJobInfo state 7 has already
    // been written. The two updates are not undone as a pair.
    EXPECT_FALSE(db.updateRunningJobInfoInDB(3, f, false, kLocalZorbit));
    EXPECT_EQ(1, countRows("JMJobInfo", "jobId = 3 AND state = 7"));
    EXPECT_TRUE(logged(capture, lineOf("Failed to update with update clause [%s] in JMBkpJobInfo table. Error [%d] :: [%s]",
                                       "bkpLevel = 2", DB_NO_DATA, DBtable::getErrorStr(DB_NO_DATA).c_str())));
}

// A record with nothing set yields an empty clause. The database rejects it with error 1001, the
// call returns false, and the row keeps its seeded values.
TEST_P(RunningJobUpdates, ARecordThatSetsNothingIsAnErrorCodeNotACrash)
{
    EvLogCapture capture;
    EXPECT_FALSE(db.updateRunningJobInfoInDB(1, JobUpdateFields(), false, kLocalZorbit));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(0u, capture.texts()[0].find("Failed to update with update clause [] in JMJobInfo table. Error [1001] :: ["));
    EXPECT_EQ(1, countRows("JMJobInfo", "jobId = 1 AND state = 1 AND displayState = 6"));
}

TEST_P(RunningJobUpdates, ADatabaseErrorOnTheUpdateKeepsTheOldReasonAndItsMessages)
{
    const int a = storeMessage(1, 100);
    const std::string old = std::to_string(a) + ",";
    exec("UPDATE JMJobInfo SET failureReason = '" + old + "' WHERE jobId = 1");
    // refuse makes every UPDATE on JMJobInfo fail with DB_CONSTRAINT.
    refuse("JMJobInfo", "UPDATE");
    EvLogCapture capture;
    EXPECT_FALSE(db.updateRunningJobInfoInDB(1, JobUpdateFields("5,", true), false, kLocalZorbit));
    // The old reason survives and its message is not deleted, so messages are removed only after a
    // successful update. The logged clause is empty because the reason is not part of the clause
    // text.
    EXPECT_EQ(old, reasonOf(1));
    EXPECT_EQ(1, messages());
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(lineOf("Failed to update with update clause [%s] in JMJobInfo table. Error [%d] :: [%s]", "",
                     DB_CONSTRAINT, DBtable::getErrorStr(DB_CONSTRAINT).c_str()),
              capture.texts()[0]);
}

// Rewriting a reason deletes only the messages the new list no longer names;
// a list kept whole, or grown, keeps every message it still shows.
TEST_P(RunningJobUpdates, MessagesTheNewReasonStillNamesAreKept)
{
    // Three messages a, b and c, with the stored reason naming a and b. Each later call compares
    // the new list against the one it replaces.
    const int a = storeMessage(1, 100), b = storeMessage(1, 101), c = storeMessage(1, 102);
    const std::string sa = std::to_string(a) + ",", sb = std::to_string(b) + ",", sc = std::to_string(c) + ",";
    exec("UPDATE JMJobInfo SET failureReason = '" + sa + sb + "' WHERE jobId = 1");

    ASSERT_TRUE(db.updateRunningJobInfoInDB(1, JobUpdateFields(sa + sb, true), false, kLocalZorbit));
    EXPECT_EQ(3, messages()) << "the same list again";
    ASSERT_TRUE(db.updateRunningJobInfoInDB(1, JobUpdateFields(sa + sb + sc, true), false, kLocalZorbit));
    EXPECT_EQ(3, messages()) << "a grown list";
    // The list "b,c," drops a, so a's message is deleted and b's and c's are kept.
    ASSERT_TRUE(db.updateRunningJobInfoInDB(1, JobUpdateFields(sb + sc, true), false, kLocalZorbit));
    EXPECT_EQ(2, messages());
    EXPECT_EQ(0, messages("id = " + std::to_string(a)));
}

// A list cut at 255 characters may end in part of an id: that part names no
// message and deletes none later.
TEST_P(RunningJobUpdates, AnIdCutShortNamesNoMessage)
{
    // The list is built by repeating "99999," up to 254 characters and then appending a's id onto
    // the end of the cut. The 255-character limit leaves the last stored token holding a piece of
    // that id, not the id itself.
    const int a = storeMessage(1, 100);
    ASSERT_GT(a, 0);
    std::string list;
    while (list.size() < 254)
        list += "99999,";
    list = list.substr(0, 254) + std::to_string(a);
    ASSERT_TRUE(db.updateRunningJobInfoInDB(1, JobUpdateFields(list, true), false, kLocalZorbit));
    ASSERT_TRUE(db.updateRunningJobInfoInDB(1, JobUpdateFields("5,", true), false, kLocalZorbit));
    // Replacing the long list deleted nothing. The trailing fragment did not match a's id, and
    // 99999 names no stored message.
    EXPECT_EQ(1, messages());
}

// ---- one-column updates ----

TEST_P(RunningJobUpdates, OneColumnUpdatesTakeTheValueAndHandBackTheCode)
{
    // A second row for job 1, in another zorbit, brings JMJobInfo to three rows.
    ASSERT_EQ(0, addLiveJob(1, 5));
    // The value is substituted through %lld at full width: 2^40 is stored as 1099511627776.
    EXPECT_EQ(0, db.updateJobInfoTable(1, "seqNumber", "seqNumber = %lld", 1LL << 40, kLocalZorbit));
    EXPECT_EQ(1, countRows("JMJobInfo", "seqNumber = 1099511627776"));
    // Job id 0 together with zorbit 0 updates every row. A format without a conversion ignores the
    // value 77.
    EXPECT_EQ(0, db.updateJobInfoTable(0, "noOfGUIMonitors", "noOfGUIMonitors = 0", 77, 0));
    EXPECT_EQ(0, db.updateJobInfoTable(0, "noOfGUIMonitors", "noOfGUIMonitors = noOfGUIMonitors + 1", 0, 0));
    EXPECT_EQ(3, countRows("JMJobInfo", "noOfGUIMonitors = 1")) << "job id 0: every row, every zorbit";

    EvLogCapture capture;
    // A job without a row returns DB_NO_DATA and writes no log line. Database errors, as at the
    // refused UPDATE below, are logged with the field name.
    EXPECT_EQ(DB_NO_DATA, db.updateJobInfoTable(9, "seqNumber", "seqNumber = %lld", 1, kLocalZorbit));
    EXPECT_TRUE(capture.empty());

    const long long before = MDTime::getCurrentTimeInMSecs();
    // updateJobLastStateChangeTime stamps only job 1's row in the local zorbit, with a time no
    // earlier than before.
    EXPECT_EQ(0, db.updateJobLastStateChangeTime(1, kLocalZorbit));
    EXPECT_EQ(1, countRows("JMJobInfo", "jobId = 1 AND zorbitId = 2 AND lastStateChangeTime >= " + std::to_string(before)));

    refuse("JMJobInfo", "UPDATE");
    EXPECT_EQ(DB_CONSTRAINT, db.updateJobInfoTable(1, "seqNumber", "seqNumber = %lld", 2, kLocalZorbit));
    EXPECT_TRUE(logged(capture, lineOf("Failed to update JMJobInfo, for field [%s] with error [%d], [%s].", "seqNumber",
                                       DB_CONSTRAINT, DBtable::getErrorStr(DB_CONSTRAINT).c_str())));
}

// A null format, a %s, two conversions, or %n are each rejected with DB_BAD_INPUT by both
// updaters. Each call logs one line, so two lines per pass.
TEST_P(RunningJobUpdates, AMissingOrForeignFormatIsRefusedAndChangesNothing)
{
    for (const char* format : {static_cast<const char*>(nullptr), "seqNumber = %s", "seqNumber = %lld + %lld", "a = %n"}) {
        SCOPED_TRACE(format ? format : "(null)");
        EvLogCapture capture;
        EXPECT_EQ(DB_BAD_INPUT, db.updateJobInfoTable(0, "seqNumber", format, 5, 0));
        EXPECT_EQ(DB_BAD_INPUT, db.updateRPXJobTable(0, "seqNumber", format, 5, 0));
        EXPECT_EQ(2u, capture.size());
        // Job id 0 would reach every row, so the two unchanged rows show that no refused format
        // wrote anything.
        EXPECT_EQ(2, countRows("JMJobInfo", "state = 1 AND displayState = 6"));
    }
    // A doubled percent sign is accepted and becomes a literal %, so SQL computes 50 % 7 = 1.
    EXPECT_EQ(0, db.updateJobInfoTable(1, "percentcomplete", "percentcomplete = 50 %% 7", 0, kLocalZorbit));
    EXPECT_EQ(1, countRows("JMJobInfo", "percentcomplete = 1"));
}

// updateRPXJobTable follows the same contract on JMRpxJobs: rows for jobs 4 and 6, DB_NO_DATA for
// job 1, and job 0 with zorbit 0 updating both rows.
TEST_P(RunningJobUpdates, TheReplicationPairTableIsUpdatedTheSameWay)
{
    for (int job : {4, 6})
        ASSERT_EQ(0, addRow<JMRpxJobs>([&](auto& r) { r.jobId = job; r.zorbitId = kLocalZorbit; }));
    EXPECT_EQ(0, db.updateRPXJobTable(4, "noOfGUIMonitors", "noOfGUIMonitors = %lld", 3, kLocalZorbit));
    EXPECT_EQ(1, countRows("JMRpxJobs", "jobId = 4 AND noOfGUIMonitors = 3"));
    EXPECT_EQ(DB_NO_DATA, db.updateRPXJobTable(1, "noOfGUIMonitors", "noOfGUIMonitors = %lld", 3, kLocalZorbit));
    EXPECT_EQ(0, db.updateRPXJobTable(0, "noOfGUIMonitors", "noOfGUIMonitors = 0", 0, 0));
    EXPECT_EQ(2, countRows("JMRpxJobs", "noOfGUIMonitors = 0"));

    exec("DROP TABLE JMRpxJobs");
    EvLogCapture capture;
    // Once the table is dropped, the statement fails with DB_STATEMENT and the log line names
    // JMRpxJobs.
    EXPECT_EQ(DB_STATEMENT, db.updateRPXJobTable(4, "noOfGUIMonitors", "noOfGUIMonitors = 0", 0, kLocalZorbit));
    EXPECT_TRUE(logged(capture, lineOf("Failed to update JMRpxJobs, for field [%s] with error [%d], [%s].",
                                       "noOfGUIMonitors", DB_STATEMENT, DBtable::getErrorStr(DB_STATEMENT).c_str())));
}

}  // namespace
