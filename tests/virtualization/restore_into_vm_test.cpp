// The restore into a virtual machine: the Revivo row of JMJobWF through its
// life, the state of either side, and the options it reads and resets.
#include "RestoreIntoVMSupport.h"

#include "platform/db/Database.h"
#include "support/BusyWriter.h"

#include <thread>

using testlog::allLines;
using testlog::findLine;

namespace {

// Instantiates RestoreIntoVM for both binding modes. Every TEST_P of this suite runs once per mode
// through this line, including the default-subclient test kept in its own file.
DB_MODES(RestoreIntoVM);

// Takes one Revivo link through create, read, repoint and delete. rows() renders each JMJobWF row
// of the job as child id, child op type and a third field, so "301/89/0" is one row linking job
// 300 to restore 301 with op type 89.
TEST_P(RestoreIntoVM, TheRevivoRowIsMadeRepointedFollowedAndRemoved)
{
    // The outputs start at -1 so that each check below proves the call wrote them and did not
    // simply keep a default.
    long long child = -1, parent = -1;
    KMJobState state = static_cast<KMJobState>(-1);
    // With no row yet, the lookup still returns true and sets child and state to 0, so an absent
    // link is not an error.
    EXPECT_TRUE(db.getChildRestoreJobForRevivo(kRevivo, 2, child, state, false));
    EXPECT_EQ(0, child) << "no row yet";
    EXPECT_EQ(0, state);

    EXPECT_TRUE(db.updateWFTableForRevivo(kRevivo, kRestore, 2));
    EXPECT_EQ("301/89/0", rows(kRevivo));
    // Once the job is linked, the child id comes from JMJobWF while the state is read from the
    // child job itself.
    EXPECT_TRUE(db.getChildRestoreJobForRevivo(kRevivo, 2, child, state, false));
    EXPECT_EQ(kRestore, child);
    EXPECT_EQ(5, state) << "the child's live state";
    EXPECT_TRUE(db.getParentRevivoJobId(kRestore, 2, parent));
    EXPECT_EQ(kRevivo, parent);

    // Repointing to another restore rewrites the existing row in place. The job keeps one row, and
    // 301 no longer has a Revivo parent.
    EXPECT_TRUE(db.updateWFTableForRevivo(kRevivo, kRestore2, 2));
    EXPECT_EQ("302/89/0", rows(kRevivo)) << "updated, not added";
    EXPECT_TRUE(db.getParentRevivoJobId(kRestore, 2, parent));
    EXPECT_EQ(0, parent) << "the old child is no Revivo child any more";

    // Capture starts only here, so the success line checked below can only come from the cleanup.
    EvLogCapture log;
    EXPECT_TRUE(db.cleanupWFTableForRevivo(kRevivo, 2));
    EXPECT_EQ("", rows(kRevivo));
    const EvLogRecord* cleaned = findLine(log, "Successfully cleaned up table [JMJobWF].");
    ASSERT_NE(nullptr, cleaned) << allLines(log);
    EXPECT_EQ(4, cleaned->level);
    log.clear();
    // A second cleanup finds nothing, still returns true and writes no success line, so that line
    // is logged only when a row is removed.
    EXPECT_TRUE(db.cleanupWFTableForRevivo(kRevivo, 2)) << "nothing left to remove";
    EXPECT_TRUE(log.empty()) << allLines(log);
}

// The update matches the job's rows by job and zorbit alone. The hand-made row with child 77 and
// op type 5 is repointed to 301 and keeps op type 5, and no op-type-89 row is added beside it.
TEST_P(RestoreIntoVM, RepointingChangesEveryRowOfTheJobWhateverItsKind)
{
    cfg::sql("INSERT INTO JMJobWF (jobId, zorbitId, childJobId, childOpType) VALUES (300, 2, 77, 5)");
    EXPECT_TRUE(db.updateWFTableForRevivo(kRevivo, kRestore, 2));
    EXPECT_EQ("301/5/0", rows(kRevivo)) << "the job had a row: no Revivo row is added";
}

// Races two first calls for one job. Each thread builds its own KMManageDBForJM, bumps ready, and
// spins until both have arrived so the two writes start together. Twenty rounds, each on a new job
// id, give the race repeated chances; both calls must succeed and exactly one row must remain,
// naming either child.
TEST_P(RestoreIntoVM, TwoFirstCallsForOneJobLeaveOneRow)
{
    // Each round a fresh Revivo job; both threads start at once.
    for (int round = 0; round < 20; ++round) {
        const long long job = 1000 + round;
        vsa::liveJob(job, 89);
        std::atomic<int> ready{0};
        bool ok[2] = {false, false};
        auto call = [&](int i) {
            KMManageDBForJM own;
            ++ready;
            while (ready.load() < 2) {
            }
            ok[i] = own.updateWFTableForRevivo(job, 2000 + i, 2);
        };
        std::thread a(call, 0), b(call, 1);
        a.join();
        b.join();
        EXPECT_TRUE(ok[0] && ok[1]) << round;
        const std::string made = rows(job);
        EXPECT_TRUE(made == "2000/89/0" || made == "2001/89/0") << round << ": " << made;
    }
}

TEST_P(RestoreIntoVM, FailedWritesAreLoggedAndFalse)
{
    // refuse makes the database reject the named statement on the table; the trigger it creates is
    // named refuse_INSERT_JMJobWF, as the DROP below shows.
    refuse("JMJobWF", "INSERT");
    EvLogCapture log;
    EXPECT_FALSE(db.updateWFTableForRevivo(kRevivo, kRestore, 2));
    // Exactly one line is expected. Its text is matched by prefix (find == 0), leaving the error
    // text after the bracket unchecked.
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_EQ("updateWFTableForRevivo", log.records()[0].tag);
    EXPECT_EQ(0u, log.records()[0].text.find(
                      "Failed to insert data for childJobId [301] in table [JMJobWF] with errorcode [103], error ["))
        << allLines(log);
    EXPECT_EQ("", rows(kRevivo));

    // With inserts allowed again, a row for the job is planted so the next call takes the update
    // path. Update and delete are then refused so that both the repoint and the cleanup fail.
    exec("DROP TRIGGER refuse_INSERT_JMJobWF");
    cfg::sql("INSERT INTO JMJobWF (jobId, zorbitId, childJobId, childOpType) VALUES (300, 2, 77, 89)");
    refuse("JMJobWF", "UPDATE");
    refuse("JMJobWF", "DELETE");
    log.clear();
    EXPECT_FALSE(db.updateWFTableForRevivo(kRevivo, kRestore, 2));
    EXPECT_FALSE(db.cleanupWFTableForRevivo(kRevivo, 2));
    ASSERT_EQ(2u, log.size()) << allLines(log);
    EXPECT_EQ(0u, log.records()[0].text.find(
                      "Failed to update childJobId [301] in table [JMJobWF] with errorcode [103], error ["));
    EXPECT_EQ(0u, log.records()[1].text.find("Failed to cleanup table [JMJobWF] with errorcode [103], error ["));
    // Neither failed write changed the planted row.
    EXPECT_EQ("77/89/0", rows(kRevivo));
}

TEST_P(RestoreIntoVM, ABusyWriterMakesTheFirstCallFailWithoutARow)
{
    // A 200 ms writer timeout makes the call give up quickly while another writer holds the
    // database.
    kmdb::setWriterTimeoutMs(200);
    EvLogCapture log;
    {
        // The busy writer lives only inside these braces. startCode 0 proves it really started,
        // without which the failure below would prove nothing.
        BusyWriter busy(m_folder + "/none.log", "");
        ASSERT_EQ(0, busy.startCode());
        EXPECT_FALSE(db.updateWFTableForRevivo(kRevivo, kRestore, 2));
    }
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_EQ(0u, log.records()[0].text.find("Failed to open table [JMJobWF] with errorcode [1025], error ["))
        << allLines(log);
    // The failed open added no row, and once the writer is gone the same call succeeds.
    EXPECT_EQ("", rows(kRevivo));
    EXPECT_TRUE(db.updateWFTableForRevivo(kRevivo, kRestore, 2)) << "once the writer is gone";
}

TEST_P(RestoreIntoVM, ReadsThatFailAreLoggedWithTheJobTheyWereAskedFor)
{
    // Without the table, both reads fail with errorcode 1001. Each message names the id that call
    // was given: 301 for the parent lookup and 300 for the child lookup. parent is set to 0 even
    // on failure.
    exec("DROP TABLE JMJobWF");
    EvLogCapture log;
    long long parent = -1, child = -1;
    KMJobState state = static_cast<KMJobState>(-1);
    EXPECT_FALSE(db.getParentRevivoJobId(kRestore, 2, parent));
    EXPECT_EQ(0, parent);
    // The last argument is true here, yet this failure is still logged, because that flag silences
    // only the child-state failure shown in the next test.
    EXPECT_FALSE(db.getChildRestoreJobForRevivo(kRevivo, 2, child, state, true));
    ASSERT_EQ(2u, log.size()) << allLines(log);
    EXPECT_EQ("getParentRevivoJobId", log.records()[0].tag);
    EXPECT_EQ(0u, log.records()[0].text.find(
                      "Failed to check and get parent revivo job JobId [301] in table [JMJobWF] with errorcode [1001]"));
    EXPECT_EQ("getChildRestoreJobForRevivo", log.records()[1].tag);
    EXPECT_EQ(0u, log.records()[1].text.find(
                      "Failed to check and get parent revivo job JobId [300] in table [JMJobWF] with errorcode [1001]"));
}

// Job 310 is linked as the child, but its state lookup fails with errorcode 100. The call returns
// false and keeps child at 310; with the last argument true nothing is logged, and with false the
// failure line appears.
TEST_P(RestoreIntoVM, AChildWhoseLiveRowIsGoneFailsLoggedUnlessSilent)
{
    vsa::master(310);
    cfg::sql("INSERT INTO JMJobWF (jobId, zorbitId, childJobId, childOpType) VALUES (300, 2, 310, 89)");
    EvLogCapture log;
    long long child = 0;
    KMJobState state = static_cast<KMJobState>(0);
    EXPECT_FALSE(db.getChildRestoreJobForRevivo(kRevivo, 2, child, state, true));
    EXPECT_EQ(310, child) << "the child stays set";
    EXPECT_TRUE(log.empty()) << allLines(log);
    EXPECT_FALSE(db.getChildRestoreJobForRevivo(kRevivo, 2, child, state, false));
    EXPECT_NE(nullptr, findLine(log, "Failed to get jobs state for JobId [310] with errorcode [100]."))
        << allLines(log);
}

// The Revivo job's phase, state and user read as 4, 1 and 9, and an unknown job 999 gives false.
// isRevivoJobRunning is true only for the Revivo job; the restore job and the unknown job give
// false, and the unknown one is also logged.
TEST_P(RestoreIntoVM, TheRevivoJobsLiveStateAndWhetherItRuns)
{
    JMRevivoJobPhase phase = static_cast<JMRevivoJobPhase>(0);
    KMJobState state = static_cast<KMJobState>(0);
    int user = 0;
    EXPECT_TRUE(db.getParentRevivoJobInfo(kRevivo, 2, phase, state, user));
    EXPECT_EQ(4, phase);
    EXPECT_EQ(1, state);
    EXPECT_EQ(9, user);
    EXPECT_FALSE(db.getParentRevivoJobInfo(999, 2, phase, state, user));

    EXPECT_TRUE(db.isRevivoJobRunning(kRevivo, 2));
    EXPECT_FALSE(db.isRevivoJobRunning(kRestore, 2)) << "a restore";
    EvLogCapture log;
    EXPECT_FALSE(db.isRevivoJobRunning(999, 2));
    EXPECT_NE(std::string::npos, allLines(log).find("isRevivoJobRunning, No row found in JMJobInfo for job [999]"))
        << "a missing row is logged: " << allLines(log);
}

// Restore 320 gets a JMRestoreStats row with status 3 and times 1000 and 2000, which the call
// copies out, and the output pointers may be null. kRestore has no stats row, so the call returns
// false, leaves start at -1 and logs nothing.
TEST_P(RestoreIntoVM, TheCompletedRestoreGivesItsStatusAndTimes)
{
    vsa::master(320);
    cfg::sql("INSERT INTO JMRestoreStats (jobId, zorbitId, status, servStartTime, servEndTime) "
             "VALUES (320, 2, 3, 1000, 2000)");
    KMJobStatus status = static_cast<KMJobStatus>(0);
    int start = 0, end = 0;
    EXPECT_TRUE(db.getRestoreJobDetailsForRevivoJob(kRevivo, 320, 2, &status, &start, &end));
    EXPECT_EQ(3, status);
    EXPECT_EQ(1000, start);
    EXPECT_EQ(2000, end);
    EXPECT_TRUE(db.getRestoreJobDetailsForRevivoJob(kRevivo, 320, 0, nullptr, nullptr, nullptr))
        << "zorbit 0 is the local one; no output asked for";
    EvLogCapture log;
    start = -1;
    EXPECT_FALSE(db.getRestoreJobDetailsForRevivoJob(kRevivo, kRestore, 2, &status, &start, &end));
    EXPECT_EQ(-1, start);
    EXPECT_TRUE(log.empty()) << allLines(log);
}

// Only the job's attribute-20 option is deleted and attribute 21 stays, and a second reset with
// nothing to delete still returns true. With DELETE refused, the reset returns false and logs
// under the tag "Database  ", whose two trailing spaces are matched exactly.
TEST_P(RestoreIntoVM, TheClientNameOptionIsResetAndAFailedResetReported)
{
    vsa::option(kRevivo, 20, "vm-a");
    vsa::option(kRevivo, 21, "kept");
    EXPECT_TRUE(db.resetClientNameOptionForRevivo(kRevivo, 2));
    EXPECT_EQ(0, countRows("JMJobOptions", "jobId = 300 AND attributeId = 20"));
    EXPECT_EQ(1, countRows("JMJobOptions", "jobId = 300 AND attributeId = 21"));
    EXPECT_TRUE(db.resetClientNameOptionForRevivo(kRevivo, 2)) << "absent";

    vsa::option(kRevivo, 20, "vm-a");
    refuse("JMJobOptions", "DELETE");
    EvLogCapture log;
    EXPECT_FALSE(db.resetClientNameOptionForRevivo(kRevivo, 2));
    const EvLogRecord* line = findLine(log, "Failed to reset client name option.");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ("Database  ", line->tag);
}

// The expected values amount to a mask test on 4: 5 (0b101) and 4 have that bit, 3 (0b011) does
// not. A parent with no option 57 gives false and logs the failed context read.
TEST_P(RestoreIntoVM, PhysicalToCloudIsBit4OfTheParentsOption57)
{
    const struct {
        long long parent;
        long long value;  // below 0: no option
        bool expected;
    } cases[] = {{400, 5, true}, {401, 3, false}, {402, 4, true}, {403, -1, false}};
    for (const auto& c : cases) {
        vsa::master(c.parent);
        if (c.value >= 0)
            vsa::option(c.parent, 57, "", c.value);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parent);
        EvLogCapture log;
        EXPECT_EQ(c.expected, db.isRVOParentJobPhysicalToCloudOperation(kRevivo, c.parent, 2));
        if (c.value < 0) {
            EXPECT_NE(nullptr, findLine(log, "Failed to get Extended Current context for parent job [403]"))
                << allLines(log);
        }
    }
    vsa::master(404);
    vsa::option(404, 57, "", 4);
    // The call also accepts the caller's open transaction and reads inside it. The rollback
    // afterwards ends the transaction the test began.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    EXPECT_TRUE(db.isRVOParentJobPhysicalToCloudOperation(kRevivo, 404, 2, &tran)) << "inside the caller's unit";
    tran.rollbackTran();
}

}  // namespace
