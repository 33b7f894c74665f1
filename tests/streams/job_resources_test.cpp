// The resource history of a job brought up to date from the media manager's
// reservations, with the job's library and drive lists; the history only
// grows (recording a job's resources finds its rows through an index, and
// callers recording one job at once never record a resource twice); and the
// updates whose reads the database fails, at once or after some rows.
#include "support/QueryPlan.h"
#include "ReadErrorsSupport.h"

#include "platform/db/TSqlAdapter.h"

#include <sqlite3.h>

#include <atomic>
#include <ctime>
#include <map>
#include <thread>
#include <vector>

using namespace resources;
using namespace streamrows;
using kmdb::FaultKind;

// Tests KMManageDBForJM's resource history. updateResourceUsage turns the reservations a job holds
// into rows of JMJobResourceHistory, which stay open while ReleaseTime is 0, and rewrites the
// job's library and drive lists. updateResourcesReleased closes the job's open rows and, when told
// to read what is held, reopens those; updateResourceUsageByReservationId runs the update for each
// job holding one reservation. JobResources starts with job 7 and drives 101 (A1, LibA) and 102
// (B1, LibB); ResourceHistoryGrowth checks query plans and eight concurrent recorders; the
// read-error fixtures arm injected faults and show what a failed read, commit or transaction start
// leaves written.
class JobResources : public ResourcesTest {
protected:
    // The base set-up runs first, because the job and drives added here go into the database it
    // prepares.
    void SetUp() override
    {
        ResourcesTest::SetUp();
        addJob(7);
        addDrive(101, "A1", 1, "LibA");
        addDrive(102, "B1", 2, "LibB");
    }
};
DB_MODES(JobResources);

TEST_P(JobResources, RecordingMapsEachHeldReservationToOneOpenRow)
{
    // Fields as the checks below read them back: reservation 500, job 7, copy 3, stream 4, volume
    // 5, media 6, drive 101, client 77, master pool 1, drive pool 9, the media manager's stamp and
    // reservation type 2.
    hold({500, 7, 41, 3, 4, 5, 6, 101, 77, 1, 9, "2026-01-01 00:00:00", 2});
    // This reservation gives no stamp or type and takes hold's defaults.
    hold({501, 7, 42, 3, 5, 0, 0, 102, 77, 2, 9});
    // In whole seconds. ReservationTime is checked in seconds; modifiedTime is checked against
    // before * 1000, in milliseconds.
    const long long before = std::time(nullptr);
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));

    EXPECT_EQ(2, historyRows());
    JMJobResourceHistory t(nullptr);
    t.setWhere("reservationId = 500");
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
    const JMJobResourceHistory_t& h = *t.getDataPtr();
    EXPECT_EQ(7, h.jobId);
    EXPECT_EQ(kLocalZorbit, h.zorbitId);
    EXPECT_EQ(2, h.phaseNum);
    EXPECT_EQ(1, h.attemptNum);
    EXPECT_EQ(3, h.copyId);
    EXPECT_EQ(4, h.StreamId);
    EXPECT_EQ(5, h.VolumeId);
    EXPECT_EQ(6, h.MediaId);
    EXPECT_EQ(101, h.DriveId);
    EXPECT_EQ(77, h.ClientId);
    EXPECT_EQ(1, h.MasterPoolId);
    EXPECT_EQ(9, h.DrivePoolId);
    EXPECT_EQ(2, h.ReservationType);
    // ReservationTime is when the history row was written. The reservation's own stamp goes to
    // RMTimeStamp.
    EXPECT_GE(h.ReservationTime, before);
    EXPECT_LE(h.ReservationTime, std::time(nullptr));
    EXPECT_EQ(kReservedAt, h.RMTimeStamp);
    // 0 marks an open row.
    EXPECT_EQ(0, h.ReleaseTime);
    EXPECT_GE(h.modifiedTime, before * 1000);
    EXPECT_EQ(0, h.totalCompBytes);
    // Libraries, then " | ", then drives, each list joined by ", " in the order the reservations
    // are read.
    EXPECT_EQ("LibA, LibB | A1, B1", listsOf(7));
}

TEST_P(JobResources, RecordingAgainKeepsOneRowAndReopensIt)
{
    hold({500, 7, 41, 1, 1, 0, 0, 101, 77, 1});
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    // A marker time: if the second call rewrote the open row, the 5 would be lost.
    exec("UPDATE JMJobResourceHistory SET ReservationTime = 5");
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    EXPECT_EQ(1, historyRows());
    EXPECT_EQ(1, historyRows("ReleaseTime = 0 AND ReservationTime = 5"));

    // Releasing without reading what is held closes the row.
    ASSERT_TRUE(db.updateResourcesReleased(7, false, kLocalZorbit));
    EXPECT_EQ(1, historyRows("ReleaseTime > 0"));
    // Recording again finds the closed row for the same resource and sets its ReleaseTime back to
    // 0.
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    EXPECT_EQ(1, historyRows()) << "a released row is opened again, not added";
    EXPECT_EQ(1, historyRows("ReleaseTime = 0"));

    // The same reservation on another stream is another resource.
    exec("UPDATE MMResource SET StreamId = 2");
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    EXPECT_EQ(2, historyRows());
}

TEST_P(JobResources, ReleasingClosesTheOpenRowsAndReopensOnlyWhatIsHeld)
{
    hold({500, 7, 41, 1, 1, 0, 0, 101, 77, 1});
    hold({501, 7, 42, 1, 2, 0, 0, 102, 77, 2});
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    // Reservation 501 is marked released in MMResourceToJob. Reservation 502 arrives after the
    // last recording.
    exec("UPDATE MMResourceToJob SET ReleaseTime = 99 WHERE ReservationId = 501");
    hold({502, 7, 43, 1, 3, 0, 0, 101, 77, 1});  // new since the last record

    const long long before = std::time(nullptr);
    // Without readHeld every open row is closed and nothing is read, so the lists keep what the
    // last recording wrote.
    ASSERT_TRUE(db.updateResourcesReleased(7, false, kLocalZorbit));
    // Both rows, 500 and 501, now carry a release time of before or later.
    EXPECT_EQ(2, historyRows("ReleaseTime >= " + std::to_string(before)));
    EXPECT_EQ("LibA, LibB | A1, B1", listsOf(7)) << "lists untouched without readHeld";

    // With readHeld, rows of reservations still held are reopened. 500 is reopened; 501 is
    // released and stays closed; 502 was never recorded and gets no row. The lists come from 500
    // and 502, both on drive 101.
    ASSERT_TRUE(db.updateResourcesReleased(7, true, kLocalZorbit));
    EXPECT_EQ(2, historyRows()) << "releasing records nothing new";
    EXPECT_EQ(1, historyRows("reservationId = 500 AND ReleaseTime = 0"));
    EXPECT_EQ(1, historyRows("reservationId = 501 AND ReleaseTime > 0"));
    EXPECT_EQ("LibA | A1", listsOf(7));
}

TEST_P(JobResources, AJobWithoutReservationsClosesEverythingAndEmptiesItsLists)
{
    hold({500, 7, 41, 1, 1, 0, 0, 101, 77, 1});
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    exec("DELETE FROM MMResourceToJob");
    // No reservation is left, so this recording closes the row and writes both lists empty.
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    EXPECT_EQ(1, historyRows("ReleaseTime > 0"));
    EXPECT_EQ(" | ", listsOf(7));
}

TEST_P(JobResources, ListsNameEachLibraryAndDriveOnceComparingWholeNames)
{
    // Names chosen to catch partial matching: Lib inside LibA, A1 inside LibA1 and A1x, and names
    // holding a comma or a quote.
    addDrive(103, "LibA1", 3, "Lib");
    addDrive(104, "O'Brien's drive", 4, "Lib, Two");
    addDrive(105, "A1x", 5, "LibX");
    hold({500, 7, 41, 1, 1, 0, 0, 103, 77, 3});
    hold({501, 7, 42, 1, 2, 0, 0, 101, 77, 1});  // A1 after LibA1
    hold({502, 7, 43, 1, 3, 0, 0, 101, 77, 1});  // A1 again: a shared drive
    hold({503, 7, 44, 1, 4, 0, 0, 104, 77, 4});
    hold({504, 7, 45, 1, 5, 0, 0, 105, 77, 5});
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    // In reservation order: 103 gives Lib and LibA1; 101 gives LibA and A1; 104 gives "Lib, Two"
    // and O'Brien's drive; 105 gives LibX and A1x. Whole names are compared, so none is mistaken
    // for another.
    EXPECT_EQ("Lib, LibA, Lib, Two, LibX | LibA1, A1, O'Brien's drive, A1x", listsOf(7));
}

TEST_P(JobResources, EachJobOfAReservationIsUpdatedOnce)
{
    addJob(9);
    hold({500, 7, 41, 1, 1, 0, 0, 101, 77, 1});
    // Job 7 holds 500 twice on the same stream, which is one resource and so one history row.
    hold({500, 7, 42, 1, 1, 0, 0, 101, 77, 1});
    hold({500, 9, 43, 1, 1, 0, 0, 102, 77, 2});
    EXPECT_TRUE(db.updateResourceUsageByReservationId(500));
    EXPECT_EQ("LibA | A1", listsOf(7));
    EXPECT_EQ("LibA | A1", listsOf(9));
    EXPECT_EQ(1, historyRows("jobId = 7"));
    EXPECT_EQ(1, historyRows("jobId = 9"));
    // A reservation that no job holds still answers true.
    EXPECT_TRUE(db.updateResourceUsageByReservationId(999)) << "no job holds it";

    // Every update says so in the log while the writer is busy: one close
    // failure per job, though job 7 holds the reservation twice.
    EvLogCapture log;
    {
        // holdWriter keeps the writer busy for this scope, so the call's writes fail; the short
        // timeout keeps each wait brief.
        auto busy = holdWriter();
        kmdb::setWriterTimeoutMs(60);
        EXPECT_TRUE(db.updateResourceUsageByReservationId(500)) << "failed writes are passed over";
    }
    std::map<long long, int> closes;
    for (const EvLogRecord& r : log.records())
        if (r.text.rfind("Failed to update job info, in table [JMJobResourceHistory], for field [ReleaseTime]", 0) == 0)
            ++closes[r.jobId];
    // Job 7 gets one close plus one reopen for each of its two held rows, which makes 3. Job 9
    // gets one close and one reopen, which makes 2.
    EXPECT_EQ((std::map<long long, int>{{7, 3}, {9, 2}}), closes) << "one close per job, one reopen per row held\n"
                                                                   << allLines(log);
}

TEST_P(JobResources, FailedHistoryWritesArePassedOver)
{
    hold({500, 7, 41, 1, 1, 0, 0, 101, 77, 1});
    EvLogCapture log;
    {
        auto busy = holdWriter();
        // With the writer held, every write fails, yet the call answers true.
        EXPECT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    }
    EXPECT_EQ(0, historyRows());
    int failures = 0;
    for (const EvLogRecord& r : log.records())
        failures += r.text.find("rror [1025]") != std::string::npos;
    EXPECT_EQ(4, failures) << "close, insert, reopen and lists, each logged\n" << allLines(log);
    EXPECT_NE(nullptr, findLine(log, withErrorText("Failed to update job info, in table [JMJobResourceHistory], for "
                                                   "field [ReleaseTime] with error [1025], [<error text>].")))
        << allLines(log);
}

// Checks how SQLite plans the history statements, and how the history grows under concurrent
// recording.
class ResourceHistoryGrowth : public ResourcesTest {
protected:
    // The plan's lines of a statement, as SQLite would run it here.
    std::vector<std::string> plan(const std::string& tsql)
    {
        // The plan of tsql against the fixture's database under m_folder, one string per line.
        return queryPlanLines(m_folder, tsql);
    }
};
DB_MODES(ResourceHistoryGrowth);

TEST_P(ResourceHistoryGrowth, CloseProbeAndReopenUseAnIndex)
{
    // The close, the probe for an existing row and the reopen, in the T-SQL form that plan takes
    // (TOP 1, NOLOCK, tabs).
    const char* statements[] = {
        "UPDATE JMJobResourceHistory SET ReleaseTime = 5, modifiedTime = 6 WHERE jobId = 7 AND zorbitId = 2 AND "
        "ReleaseTime = 0",
        "SELECT TOP 1 * FROM JMJobResourceHistory WITH (NOLOCK) WHERE jobId = 7 AND zorbitId = 2 AND phaseNum = 2 AND "
        "attemptNum = 1 AND \t\t\t\t\treservationId = 500 AND StreamId = 1 AND VolumeId = 0 AND MediaId = 0 AND DriveId "
        "= 101  AND ClientId = 77 AND \t\t\t\t\tMasterPoolId = 1 AND DrivePoolId = 0 AND ReservationType = 1 AND copyId "
        "= 1",
        "UPDATE JMJobResourceHistory SET ReleaseTime = 0 WHERE jobId = 7 AND phaseNum = 2 AND attemptNum = 1 AND "
        "reservationId = 500 AND ReleaseTime <> 0",
    };
    for (const char* s : statements) {
        SCOPED_TRACE(s);
        const std::vector<std::string> lines = plan(s);
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) {
            // No plan line may scan, and each must use an index, so these statements keep their
            // cost as the history grows.
            EXPECT_EQ(std::string::npos, line.find("SCAN")) << line;
            EXPECT_NE(std::string::npos, line.find("USING INDEX")) << line;
        }
    }
}

TEST_P(ResourceHistoryGrowth, EightThreadsRecordingOneJobLeaveOneRowPerResource)
{
    addJob(7);
    addDrive(101, "A1", 1, "LibA");
    // 10 rounds of 4 new reservations each make 40 resources in the end.
    constexpr int kRounds = 10, kThreads = 8, kPerRound = 4;
    int failures = 0;
    for (int round = 0; round < kRounds; ++round) {
        // New reservations each round, recorded by all threads at once.
        for (int r = 0; r < kPerRound; ++r) {
            const int n = round * kPerRound + r;
            // n runs from 0 to 39, which gives each reservation its own id (500 + n) and its own
            // stream.
            hold({500 + n, 7, 100 + n, 1, n, 0, 0, 101, 77, 1});
        }
        // A barrier: each thread counts itself ready and yields until all 8 are ready, so the
        // calls start together.
        std::atomic<int> ready{0};
        std::atomic<int> failed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                // Each thread calls through its own KMManageDBForJM rather than through the
                // fixture's db.
                KMManageDBForJM own;
                ++ready;
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                if (!own.updateResourceUsage(7, kLocalZorbit))
                    ++failed;
            });
        for (std::thread& t : threads)
            t.join();
        failures += failed.load();
    }
    EXPECT_EQ(0, failures);
    // One row per resource: eight recorders of the same reservations added no duplicates.
    EXPECT_EQ(kRounds * kPerRound, historyRows());
    EXPECT_EQ(kRounds * kPerRound, historyRows("ReleaseTime = 0")) << "every held resource ends open";
    EXPECT_EQ("LibA | A1", listsOf(7));
}

// Runs the tests of the two fault fixtures under each database mode.
DB_MODES(ResourceReadErrors);
DB_MODES(ResourceReadsFailingPartWay);

// The reservations could not be read: the rows closed stay closed, and the
// lists are written from what was read, here nothing.
TEST_P(ResourceReadErrors, UnreadReservationsAnswerFalseAndTheListsAreWrittenFromWhatWasRead)
{
    // Takes each procedure fault in turn. The first three checks bring back two open rows at the
    // start of each pass.
    for (const ProcedureFault& f : kProcedureFaults) {
        SCOPED_TRACE(f.on);
        ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
        ASSERT_EQ("LibA, LibB | A1, B1", listsOf(7));
        ASSERT_EQ(2, historyRows("ReleaseTime = 0"));

        EvLogCapture log;
        // The next call of JMGetJobResources fails with DB_STORAGE.
        kmdb::injectFault(f.kind, "JMGetJobResources", DB_STORAGE);
        EXPECT_FALSE(db.updateResourceUsage(7, kLocalZorbit));
        // The fault was used up by this call.
        expectNoFaultLeft(f.kind, "JMGetJobResources");
        EXPECT_EQ(2, historyRows()) << "nothing recorded";
        // Closing comes before the read. Both rows are closed, and with nothing read, none is
        // reopened.
        EXPECT_EQ(0, historyRows("ReleaseTime = 0")) << "closed, not reopened";
        EXPECT_EQ(" | ", listsOf(7));
        const EvLogRecord* line =
            findLine(log, "Database error encountered while using SP [JMGetJobResources], Error = [1002], [" +
                              injected(f, "JMGetJobResources") + "].");
        ASSERT_NE(nullptr, line) << allLines(log);
        EXPECT_EQ(7, line->jobId);
        // The failed read is the only line logged.
        EXPECT_EQ(1u, log.size()) << allLines(log);

        // Releasing reads them the same way.
        ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
        kmdb::injectFault(f.kind, "JMGetJobResources", DB_STORAGE);
        EXPECT_FALSE(db.updateResourcesReleased(7, true, kLocalZorbit));
        EXPECT_EQ(0, historyRows("ReleaseTime = 0"));
        EXPECT_EQ(" | ", listsOf(7));
    }
}

// A unit that cannot be committed keeps nothing of the call; one that cannot
// be started leaves each statement to run on its own.
TEST_P(ResourceReadErrors, TheUnitOfAnUpdateFailingToCommitOrToStart)
{
    // Starting state: reservations 500 and 501 recorded and open, then 501 released and 502 added.
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    exec("UPDATE MMResourceToJob SET ReleaseTime = 99 WHERE ReservationId = 501");
    hold({502, 7, 43, 1, 3, 0, 0, 101, 77, 1});

    EvLogCapture log;
    // The next commit fails, so the whole unit rolls back and the call answers false.
    kmdb::injectFault(FaultKind::Commit, "", DB_STORAGE);
    EXPECT_FALSE(db.updateResourceUsage(7, kLocalZorbit));
    expectNoFaultLeft(FaultKind::Commit, "");
    EXPECT_NE(nullptr, findLine(log, "Failed to commit the resources of the job in table [JMJobResourceHistory], "
                                     "Error [1002], [The database storage failed: injected fault on commit]."))
        << allLines(log);
    EXPECT_EQ(2, historyRows()) << "rolled back: reservation 502 not recorded";
    EXPECT_EQ(2, historyRows("ReleaseTime = 0")) << "rolled back: reservation 501 still open";
    EXPECT_EQ("LibA, LibB | A1, B1", listsOf(7));

    log.clear();
    // The transaction fails to start, yet the call answers true and logs nothing. Its statements
    // take effect one by one: 502 recorded, 501 closed, 500 and 502 open.
    kmdb::injectFault(FaultKind::TransactionStart, "", DB_DEADLOCK);
    EXPECT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    expectNoFaultLeft(FaultKind::TransactionStart, "");
    EXPECT_TRUE(log.empty()) << allLines(log);
    EXPECT_EQ(3, historyRows());
    EXPECT_EQ(1, historyRows("reservationId = 501 AND ReleaseTime > 0"));
    EXPECT_EQ(2, historyRows("ReleaseTime = 0"));
    EXPECT_EQ("LibA | A1", listsOf(7));
}

// The jobs of a reservation that cannot be read: none is updated.
TEST_P(ResourceReadErrors, AReservationWhoseJobsCannotBeRead)
{
    addJob(9);
    hold({500, 9, 43, 1, 1, 0, 0, 101, 77, 1});
    EvLogCapture log;
    // Reading MMResourceToJob for the reservation fails before any job is reached.
    kmdb::injectFault(FaultKind::Read, "MMResourceToJob", DB_STORAGE);
    EXPECT_FALSE(db.updateResourceUsageByReservationId(500));
    expectNoFaultLeft(FaultKind::Read, "MMResourceToJob");
    EXPECT_EQ(0, historyRows());
    EXPECT_EQ(" | ", listsOf(7));
    EXPECT_EQ(" | ", listsOf(9));
    EXPECT_NE(nullptr, findLine(log, "Database error encountered when fetching from MMResourceToJob table for "
                                     "reservation Id [500]. Error = [1002], [The database storage failed: injected "
                                     "fault on read of MMResourceToJob]."))
        << allLines(log);
    EXPECT_EQ(1u, log.size()) << allLines(log);

    // Once the fault is used up, the same call updates job 9.
    EXPECT_TRUE(db.updateResourceUsageByReservationId(500));
    EXPECT_EQ("LibA | A1", listsOf(9));
}

// The reservation read before the failure is recorded and listed; the one
// after it is not, and the answer is false.
TEST_P(ResourceReadsFailingPartWay, ReservationsReadBeforeAFailureAreRecordedAndListed)
{
    holdBoth();
    EvLogCapture log;
    // The fetch after the first row of JMGetJobResources fails.
    failFetchAfter("JMGetJobResources", 1);
    EXPECT_FALSE(db.updateResourceUsage(7, kLocalZorbit));
    EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMGetJobResources"));
    // Only reservation 500, read before the failure, is recorded and left open.
    EXPECT_EQ(1, historyRows());
    EXPECT_EQ(1, historyRows("reservationId = 500 AND ReleaseTime = 0"));
    EXPECT_EQ("LibA | A1", listsOf(7)) << "the lists gathered so far are written";
    const EvLogRecord* line =
        findLine(log, "Database error encountered while using SP [JMGetJobResources], Error = [1002], [" +
                          injectedRead("JMGetJobResources") + "].");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(7, line->jobId);
    EXPECT_EQ(1u, log.size()) << allLines(log);

    // Records both reservations again before the releasing run.
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    ASSERT_EQ("LibA, LibB | A1, B1", listsOf(7));
    ASSERT_EQ(2, historyRows("ReleaseTime = 0"));

    // Releasing: every row is closed, and only the reservation read is
    // reopened.
    failFetchAfter("JMGetJobResources", 1);
    // Both rows are closed first. Only 500, read before the failure, is reopened, and the lists
    // are written from it.
    EXPECT_FALSE(db.updateResourcesReleased(7, true, kLocalZorbit));
    EXPECT_EQ(2, historyRows());
    EXPECT_EQ(1, historyRows("reservationId = 500 AND ReleaseTime = 0"));
    EXPECT_EQ(1, historyRows("reservationId = 501 AND ReleaseTime > 0"));
    EXPECT_EQ("LibA | A1", listsOf(7));
}

// Jobs 7, 7, 9 hold reservation 500: the walk fails on its third row, after
// job 7 was updated (once), and before job 9 is reached.
TEST_P(ResourceReadsFailingPartWay, AReservationWalkFailingOnALaterRow)
{
    addJob(9);
    hold({500, 7, 41, 1, 1, 0, 0, 101, 77, 1});
    hold({500, 7, 42, 1, 1, 0, 0, 101, 77, 1});
    hold({500, 9, 43, 1, 1, 0, 0, 101, 77, 1});
    EvLogCapture log;
    failCursorFetchAfter("MMResourceToJob", 2);
    EXPECT_FALSE(db.updateResourceUsageByReservationId(500));
    EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "MMResourceToJob"));
    // Job 7's lists and single row show it was updated once, though it appears in two of the rows
    // read.
    EXPECT_EQ("LibA | A1", listsOf(7));
    EXPECT_EQ(1, historyRows("jobId = 7"));
    EXPECT_EQ(" | ", listsOf(9));
    EXPECT_EQ(0, historyRows("jobId = 9"));
    EXPECT_NE(nullptr, findLine(log, "Database error encountered when fetching from MMResourceToJob table for "
                                     "reservation Id [500]. Error = [1002], [" +
                                         injectedRead("MMResourceToJob") + "]."))
        << allLines(log);
    EXPECT_EQ(1u, log.size()) << allLines(log);

    // With the fault used up, job 9 is updated too.
    EXPECT_TRUE(db.updateResourceUsageByReservationId(500));
    EXPECT_EQ("LibA | A1", listsOf(9));
}
