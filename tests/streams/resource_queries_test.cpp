// Questions about a job's resources: the drive of a resource controller, the
// library and drive lists, the triplet of an attempt, the copy check and
// whether more may be allocated; and the same readers when the database fails
// their reads, at once or after some rows.
#include "ReadErrorsSupport.h"

#include <vector>

using namespace resources;
using namespace streamrows;
using kmdb::FaultKind;

DB_MODES(ResourceQueries);

TEST_P(ResourceQueries, TheDriveOfAResourceController)
{
    hold({500, 7, 41, 1, 1, 0, 0, 101, 77, 1});
    hold({501, 7, 42, 1, 2, 0, 0, 102, 77, 2});
    std::string drive = "<untouched>";
    // Asking for controller 42 gives B1, from the second reservation (drive 102), not from the
    // first.
    EXPECT_TRUE(db.getDriveNameForRCID(7, 42, drive));
    EXPECT_EQ("B1", drive);
    drive = "<untouched>";
    // An unknown controller returns true and leaves the output unchanged, so the caller must keep
    // its own default.
    EXPECT_TRUE(db.getDriveNameForRCID(7, 43, drive)) << "no match is no failure";
    EXPECT_EQ("<untouched>", drive);

    // A reservation row without a job (both halves 0) is passed over.
    addJob(0);
    hold({502, 0, 43, 1, 3, 0, 0, 101, 77, 1});
    // A row exists for controller 43, but it belongs to job 0, so the output is still unchanged.
    EXPECT_TRUE(db.getDriveNameForRCID(0, 43, drive));
    EXPECT_EQ("<untouched>", drive);
}

TEST_P(ResourceQueries, TheListsOfAJob)
{
    std::string libraries = "<untouched>", drives = "<untouched>";
    // Job 7 has no lists, so both outputs are set to empty strings rather than left unchanged.
    EXPECT_TRUE(db.getLibraryAndDrives(7, libraries, drives, kLocalZorbit));
    EXPECT_EQ("", libraries) << "null lists read as empty";
    EXPECT_EQ("", drives);
    libraries = drives = "<untouched>";
    EvLogCapture log;
    // Job 8 gives false with both outputs unchanged and no log line, so false here is not reported
    // as an error.
    EXPECT_FALSE(db.getLibraryAndDrives(8, libraries, drives, kLocalZorbit));
    EXPECT_EQ("<untouched>", libraries);
    EXPECT_EQ("<untouched>", drives);
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(ResourceQueries, TheTripletOfAnAttempt)
{
    exec("INSERT INTO APP_Client (id, name) VALUES (77, 'ma-one'), (78, 'ma-two')");
    exec("INSERT INTO MMHost (ClientId) VALUES (77), (78)");
    exec("INSERT INTO MMDrivePool (DrivePoolId, DrivePoolType, DrivePoolName) VALUES (9, 1, 'pool9'), (10, 10001, "
         "'pool10')");
    // A closed row of agent 78 with drive pool 10, whose type 10001 leaves the pool name empty.
    addHistory(3, 78, 2, 10, 1234);  // closed rows count too
    std::string agent = "<untouched>", library = "<untouched>", pool = "<untouched>";
    EXPECT_TRUE(db.getResourceTripletForAttempt(kLocalZorbit, 7, 2, 1, 0, agent, library, pool));
    EXPECT_EQ("ma-two", agent);
    EXPECT_EQ("LibB", library);
    EXPECT_EQ("", pool) << "drive pools of type 10001 are not named";

    addHistory(4, 77, 1, 9);
    // With the second history row added, passing 4 in place of 0 gives that row's agent, library
    // and named pool.
    EXPECT_TRUE(db.getResourceTripletForAttempt(kLocalZorbit, 7, 2, 1, 4, agent, library, pool));
    EXPECT_EQ("ma-one", agent);
    EXPECT_EQ("LibA", library);
    EXPECT_EQ("pool9", pool);

    agent = library = pool = "<untouched>";
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // Run inside the caller's transaction: attempt 2 has no rows, so the call still returns true
    // and leaves the outputs unchanged.
    EXPECT_TRUE(db.getResourceTripletForAttempt(kLocalZorbit, 7, 2, 2, 0, agent, library, pool, &tran));
    tran.commitTran(false);
    EXPECT_EQ("<untouched>", agent) << "another attempt has no rows";
    EXPECT_EQ("<untouched>", pool);
}

TEST_P(ResourceQueries, ACopyHadResourcesWhenTheHistoryHasARowOfIt)
{
    // False with no history at all; a closed row is enough to make it true, while another attempt
    // (2) or another zorbitId (5) stays false.
    EXPECT_FALSE(db.isResourcesAllocatedForCopyId(7, 2, 1, 3, kLocalZorbit));
    addHistory(3, 0, 0, 0, 1234);
    EXPECT_TRUE(db.isResourcesAllocatedForCopyId(7, 2, 1, 3, kLocalZorbit)) << "closed rows count";
    EXPECT_FALSE(db.isResourcesAllocatedForCopyId(7, 2, 2, 3, kLocalZorbit));
    EXPECT_FALSE(db.isResourcesAllocatedForCopyId(7, 2, 1, 3, 5));
}

TEST_P(ResourceQueries, MoreResourcesOnlyForTheRunningAttempt)
{
    addJob(8, kLocalZorbit, 2, 1, 3, 1000);
    struct Case {
        int job;
        long long attemptStart;
        bool result, canAllocate;
    };
    // canAllocate starts at true, so every false in the table must have been written by the call.
    // Job 9 both fails and writes false, and a start time of 999 instead of 1000 is enough to
    // refuse.
    for (const Case& c : {Case{7, 1000, true, true}, Case{7, 999, true, false}, Case{8, 1000, true, false},
                          Case{9, 1000, false, false}}) {
        SCOPED_TRACE(c.job);
        bool canAllocate = true;
        EXPECT_EQ(c.result, db.canAllocateAdditionalResources(c.job, c.attemptStart, canAllocate, kLocalZorbit));
        EXPECT_EQ(c.canAllocate, canAllocate);
    }
}

TEST_P(ResourceReadErrors, TheDriveOfAControllerThatCannotBeRead)
{
    for (const ProcedureFault& f : kProcedureFaults) {
        SCOPED_TRACE(f.on);
        std::string drive = "<untouched>";
        EvLogCapture log;
        kmdb::injectFault(f.kind, "JMGetJobResources", DB_STORAGE);
        EXPECT_FALSE(db.getDriveNameForRCID(7, 42, drive));
        // The fault is used up, so the reader reached JMGetJobResources, and the retry below runs
        // with nothing armed.
        expectNoFaultLeft(f.kind, "JMGetJobResources");
        EXPECT_EQ("<untouched>", drive);
        const EvLogRecord* line = findLine(log, "Database error encountered while using sp [JMGetJobResources], "
                                                "Error = [" + injected(f, "JMGetJobResources") + "].");
        ASSERT_NE(nullptr, line) << allLines(log);
        EXPECT_EQ(7, line->jobId);
        // The failed read changed nothing in the stored data: the retry gives the same drive as a
        // clean read.
        EXPECT_TRUE(db.getDriveNameForRCID(7, 42, drive));
        EXPECT_EQ("B1", drive);
    }
}

// The triplet's cursor is closed after a failed open: the caller's
// transaction goes on and reads it next time.
TEST_P(ResourceReadErrors, TheTripletThatCannotBeRead)
{
    exec("INSERT INTO APP_Client (id, name) VALUES (77, 'ma-one')");
    exec("INSERT INTO MMHost (ClientId) VALUES (77)");
    // Records job 7's resources in the history, so the triplet lookup has a row of client 77 to
    // find.
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));

    // One transaction spans the failed call and the retry, so the failed open must not end it.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    std::string agent = "<untouched>", library = "<untouched>", pool = "<untouched>";
    EvLogCapture log;
    // The read fault hits the cursor's open, which the log line names as opening.
    kmdb::injectFault(FaultKind::Read, "JMGetResourceTripletForAtmpt", DB_STORAGE);
    EXPECT_FALSE(db.getResourceTripletForAttempt(kLocalZorbit, 7, 2, 1, 0, agent, library, pool, &tran));
    expectNoFaultLeft(FaultKind::Read, "JMGetResourceTripletForAtmpt");
    EXPECT_EQ("<untouched>", agent);
    EXPECT_EQ("<untouched>", library);
    EXPECT_EQ("<untouched>", pool);
    const EvLogRecord* line =
        findLine(log, "Database error encountered when opening cursor [JMGetResourceTripletForAtmpt], Error = [1002], "
                      "[The database storage failed: injected fault on read of JMGetResourceTripletForAtmpt].");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(7, line->jobId);

    // The same transaction opens the cursor again and reads the triplet, and it then commits with
    // code 0.
    EXPECT_TRUE(db.getResourceTripletForAttempt(kLocalZorbit, 7, 2, 1, 1, agent, library, pool, &tran));
    EXPECT_EQ(0, tran.commitTran(false));
    EXPECT_EQ("ma-one", agent);
    EXPECT_EQ("LibA", library);
}

TEST_P(ResourceReadErrors, ACopyCheckThatCannotReadTheHistory)
{
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    ASSERT_TRUE(db.isResourcesAllocatedForCopyId(7, 2, 1, 1, kLocalZorbit));
    EvLogCapture log;
    kmdb::injectFault(FaultKind::Read, "JMJobResourceHistory", DB_STORAGE);
    // The read fails, so the check answers false even though the baseline just before showed a
    // row.
    EXPECT_FALSE(db.isResourcesAllocatedForCopyId(7, 2, 1, 1, kLocalZorbit)) << "not known to have had any";
    expectNoFaultLeft(FaultKind::Read, "JMJobResourceHistory");
    const EvLogRecord* line =
        findLine(log, "Failed to check if resources were allocated for copyId [1], Error [1002], [The database storage "
                      "failed: injected fault on read of JMJobResourceHistory].");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(7, line->jobId);
}

// A drive found before the failing fetch is the answer; one that would have
// come after it is not known.
TEST_P(ResourceReadsFailingPartWay, TheDriveOfAControllerReadPartWay)
{
    // Both reservations of job 7 are held, with controller 41 read first and 42 second.
    holdBoth();
    const struct {
        int rcid;
        bool answer;
        const char* drive;
        int faultsLeft;  // the search stops at its match
    } cases[] = {{41, true, "A1", 1}, {42, false, "<untouched>", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rcid);
        std::string drive = "<untouched>";
        EvLogCapture log;
        // The first fetch gives a row and the next one fails.
        failFetchAfter("JMGetJobResources", 1);
        EXPECT_EQ(c.answer, db.getDriveNameForRCID(7, c.rcid, drive));
        EXPECT_EQ(c.faultsLeft, kmdb::armedFaults(FaultKind::Read, "JMGetJobResources"));
        // In the case for controller 41 the search stops at its match, leaving one fault armed;
        // clearing keeps it from hitting the next case.
        kmdb::clearFaults();
        EXPECT_EQ(c.drive, drive);
        // A drive found before the failure is a clean answer with no log line; only a failed
        // search logs.
        EXPECT_EQ(c.answer ? 0u : 1u, log.size()) << allLines(log);
        if (!c.answer) {
            EXPECT_NE(nullptr, findLine(log, "Database error encountered while using sp [JMGetJobResources], Error = [" +
                                                 injectedRead("JMGetJobResources") + "]."))
                << allLines(log);
        }
    }
}

// The cursor opens and its fetch fails: the outputs stay as they were, the
// cursor is closed and the caller's transaction goes on.
TEST_P(ResourceReadsFailingPartWay, TheTripletWhoseFetchFails)
{
    hold({500, 7, 41, 1, 1, 0, 0, 101, 77, 1});
    exec("INSERT INTO APP_Client (id, name) VALUES (77, 'ma-one')");
    exec("INSERT INTO MMHost (ClientId) VALUES (77)");
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));

    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    std::string agent = "<untouched>", library = "<untouched>", pool = "<untouched>";
    EvLogCapture log;
    // With 0 rows allowed, the cursor opens and its very first fetch fails, so the log names
    // fetching rather than opening.
    failCursorFetchAfter("JMGetResourceTripletForAtmpt", 0);
    EXPECT_FALSE(db.getResourceTripletForAttempt(kLocalZorbit, 7, 2, 1, 1, agent, library, pool, &tran));
    EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMGetResourceTripletForAtmpt"));
    EXPECT_EQ("<untouched>", agent);
    EXPECT_EQ("<untouched>", library);
    EXPECT_EQ("<untouched>", pool);
    const EvLogRecord* line =
        findLine(log, "Database error encountered when fetching cursor [JMGetResourceTripletForAtmpt], Error = [1002], "
                      "[" + injectedRead("JMGetResourceTripletForAtmpt") + "].");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(7, line->jobId);
    // One line only: closing the cursor after the failed fetch logs nothing more.
    EXPECT_EQ(1u, log.size()) << allLines(log);

    // The caller's transaction still works after the failed fetch: the retry reads the triplet and
    // the commit returns 0.
    EXPECT_TRUE(db.getResourceTripletForAttempt(kLocalZorbit, 7, 2, 1, 1, agent, library, pool, &tran));
    EXPECT_EQ(0, tran.commitTran(false));
    EXPECT_EQ("ma-one", agent);
    EXPECT_EQ("LibA", library);
}
