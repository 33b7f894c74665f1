// What the resource calls do when the database fails them: the current
// reservations, the history and the streams that cannot be read, and the
// unit of a resource update that cannot be started or committed.
#include "ResourcesSupport.h"

#include "Db/Proc/JMGetActiveStream.h"
#include "platform/db/FaultSeam.h"

#include <vector>

using namespace resources;
using namespace streamrows;
using kmdb::FaultKind;

namespace {

// How the procedures below are made to fail: the call itself, or the first
// fetch of the rows it gives.
struct ProcedureFault {
    FaultKind kind;
    const char* on;  // as the database's error text names it
};
// Each test that loops over these runs its checks twice: once with the procedure call failing and
// once with the first read of its rows failing; `on` is the stage as the error text names it, so
// `injected` can rebuild the expected text.
constexpr ProcedureFault kProcedureFaults[] = {{FaultKind::Procedure, "procedure call"}, {FaultKind::Read, "read"}};

// Builds the error text the injected fault reports, for example "The database storage failed:
// injected fault on read of JMGetJobResources" for the read fault on that procedure; tests splice
// it into the log line they look for.
std::string injected(const ProcedureFault& f, const std::string& object)
{
    return std::string("The database storage failed: injected fault on ") + f.on + " of " + object;
}

}  // namespace

// Job 7 with drive A1 of LibA and drive B1 of LibB, and two reservations held on them, shared by
// every test below.
class ResourceReadErrors : public ResourcesTest {
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        addJob(7);
        addDrive(101, "A1", 1, "LibA");
        addDrive(102, "B1", 2, "LibB");
        // Reservation 500 is on RCID 41 with drive 101 (A1), and 501 is on RCID 42 with drive 102
        // (B1); getDriveNameForRCID(7, 42) later answers B1 from this.
        hold({500, 7, 41, 1, 1, 0, 0, 101, 77, 1});
        hold({501, 7, 42, 1, 2, 0, 0, 102, 77, 2});
    }
    // A fault still armed means the call never reached the stage it was aimed at, and it would
    // then fire in a later call of the same test.
    void expectNoFaultLeft(FaultKind kind, const char* object) { EXPECT_EQ(0, kmdb::armedFaults(kind, object)); }
};
DB_MODES(ResourceReadErrors);

// The reservations could not be read: the rows closed stay closed, and the
// lists are written from what was read, here nothing.
TEST_P(ResourceReadErrors, UnreadReservationsAnswerFalseAndTheListsAreWrittenFromWhatWasRead)
{
    for (const ProcedureFault& f : kProcedureFaults) {
        SCOPED_TRACE(f.on);
        // A successful update first, so every pass starts with both reservations open and listed,
        // whatever the previous pass left.
        ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
        ASSERT_EQ("LibA, LibB | A1, B1", listsOf(7));
        ASSERT_EQ(2, historyRows("ReleaseTime = 0"));

        EvLogCapture log;
        // Only the next stage named by f.kind on JMGetJobResources fails, with DB_STORAGE as its
        // code; nothing else in the call is touched.
        kmdb::injectFault(f.kind, "JMGetJobResources", DB_STORAGE);
        EXPECT_FALSE(db.updateResourceUsage(7, kLocalZorbit));
        expectNoFaultLeft(f.kind, "JMGetJobResources");
        // The open rows were closed before the read failed: no row is added, and none is reopened
        // since no reservation was read.
        EXPECT_EQ(2, historyRows()) << "nothing recorded";
        EXPECT_EQ(0, historyRows("ReleaseTime = 0")) << "closed, not reopened";
        // The lists print as libraries, a bar, then drives, so " | " is both written empty.
        EXPECT_EQ(" | ", listsOf(7));
        const EvLogRecord* line =
            findLine(log, "Database error encountered while using SP [JMGetJobResources], Error = [1002], [" +
                              injected(f, "JMGetJobResources") + "].");
        ASSERT_NE(nullptr, line) << allLines(log);
        EXPECT_EQ(7, line->jobId);
        // The failure is logged once, by the procedure's reader alone.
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
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    // Reservation 501 is marked released and 502 is added on drive 101, so the next update has one
    // row to close and one to record.
    exec("UPDATE MMResourceToJob SET ReleaseTime = 99 WHERE ReservationId = 501");
    hold({502, 7, 43, 1, 3, 0, 0, 101, 77, 1});

    EvLogCapture log;
    // The empty object arms the commit of any unit.
    kmdb::injectFault(FaultKind::Commit, "", DB_STORAGE);
    EXPECT_FALSE(db.updateResourceUsage(7, kLocalZorbit));
    expectNoFaultLeft(FaultKind::Commit, "");
    EXPECT_NE(nullptr, findLine(log, "Failed to commit the resources of the job in table [JMJobResourceHistory], "
                                     "Error [1002], [The database storage failed: injected fault on commit]."))
        << allLines(log);
    // Without the rollback there would be 3 rows and 501 closed, as the start fault case below
    // shows.
    EXPECT_EQ(2, historyRows()) << "rolled back: reservation 502 not recorded";
    EXPECT_EQ(2, historyRows("ReleaseTime = 0")) << "rolled back: reservation 501 still open";
    EXPECT_EQ("LibA, LibB | A1, B1", listsOf(7));

    log.clear();
    // The unit cannot be started; the call still answers true and logs nothing, running each
    // statement by itself.
    kmdb::injectFault(FaultKind::TransactionStart, "", DB_DEADLOCK);
    EXPECT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    expectNoFaultLeft(FaultKind::TransactionStart, "");
    EXPECT_TRUE(log.empty()) << allLines(log);
    // Rows 500, 501 and 502, with 501 closed and 500 and 502 open; both open ones use drive 101,
    // so one library and one drive are listed.
    EXPECT_EQ(3, historyRows());
    EXPECT_EQ(1, historyRows("reservationId = 501 AND ReleaseTime > 0"));
    EXPECT_EQ(2, historyRows("ReleaseTime = 0"));
    EXPECT_EQ("LibA | A1", listsOf(7));
}

TEST_P(ResourceReadErrors, TheDriveOfAControllerThatCannotBeRead)
{
    for (const ProcedureFault& f : kProcedureFaults) {
        SCOPED_TRACE(f.on);
        // The sentinel shows whether the output was written.
        std::string drive = "<untouched>";
        EvLogCapture log;
        kmdb::injectFault(f.kind, "JMGetJobResources", DB_STORAGE);
        EXPECT_FALSE(db.getDriveNameForRCID(7, 42, drive));
        expectNoFaultLeft(f.kind, "JMGetJobResources");
        EXPECT_EQ("<untouched>", drive);
        // This reader's line differs from the update's: lowercase "sp" and no numeric code before
        // the text.
        const EvLogRecord* line = findLine(log, "Database error encountered while using sp [JMGetJobResources], "
                                                "Error = [" + injected(f, "JMGetJobResources") + "].");
        ASSERT_NE(nullptr, line) << allLines(log);
        EXPECT_EQ(7, line->jobId);
        // The same call without a fault answers B1 for RCID 42, so the fault alone made the first
        // call fail.
        EXPECT_TRUE(db.getDriveNameForRCID(7, 42, drive));
        EXPECT_EQ("B1", drive);
    }
}

// The triplet's cursor is closed after a failed open: the caller's
// transaction goes on and reads it next time.
TEST_P(ResourceReadErrors, TheTripletThatCannotBeRead)
{
    // Client 77 matches the value in the held reservations, so the triplet can name agent
    // 'ma-one'.
    exec("INSERT INTO APP_Client (id, name) VALUES (77, 'ma-one')");
    exec("INSERT INTO MMHost (ClientId) VALUES (77)");
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));

    // One caller transaction spans both calls, to show that the failure does not end it.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    std::string agent = "<untouched>", library = "<untouched>", pool = "<untouched>";
    EvLogCapture log;
    // For this cursor the open counts as a read, so the open itself fails, as the log line says.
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

    // Succeeds inside the same transaction, which commits with 0 after it.
    EXPECT_TRUE(db.getResourceTripletForAttempt(kLocalZorbit, 7, 2, 1, 1, agent, library, pool, &tran));
    EXPECT_EQ(0, tran.commitTran(false));
    EXPECT_EQ("ma-one", agent);
    EXPECT_EQ("LibA", library);
}

TEST_P(ResourceReadErrors, ACopyCheckThatCannotReadTheHistory)
{
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    // Without a fault the copy check answers true, so the false below comes from the fault alone.
    ASSERT_TRUE(db.isResourcesAllocatedForCopyId(7, 2, 1, 1, kLocalZorbit));
    EvLogCapture log;
    kmdb::injectFault(FaultKind::Read, "JMJobResourceHistory", DB_STORAGE);
    EXPECT_FALSE(db.isResourcesAllocatedForCopyId(7, 2, 1, 1, kLocalZorbit)) << "not known to have had any";
    expectNoFaultLeft(FaultKind::Read, "JMJobResourceHistory");
    const EvLogRecord* line =
        findLine(log, "Failed to check if resources were allocated for copyId [1], Error [1002], [The database storage "
                      "failed: injected fault on read of JMJobResourceHistory].");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(7, line->jobId);
}

TEST_P(ResourceReadErrors, StreamsThatCannotBeReadLeaveAnEmptyList)
{
    ASSERT_EQ(0, addStream({7, kLocalZorbit, 41, 51, 1, 1, 2, 1}));
    for (const ProcedureFault& f : kProcedureFaults) {
        SCOPED_TRACE(f.on);
        // Two elements to start with, so an empty vector afterwards shows that the call cleared
        // it.
        std::vector<JMGetActiveStream_t> streams(2);
        EvLogCapture log;
        kmdb::injectFault(f.kind, "JMGetActiveStream", DB_STORAGE);
        EXPECT_FALSE(db.getJobStreamsInfo(streams, 7, kLocalZorbit));
        expectNoFaultLeft(f.kind, "JMGetActiveStream");
        EXPECT_TRUE(streams.empty());
        EXPECT_NE(nullptr, findLine(log, "Database error encountered when fetching from stored proc "
                                         "[JMGetActiveStream], Error = [" +
                                             injected(f, "JMGetActiveStream") + "]."))
            << allLines(log);
        // With no fault armed, the one stream added above is read.
        ASSERT_TRUE(db.getJobStreamsInfo(streams, 7, kLocalZorbit));
        EXPECT_EQ(1u, streams.size());
    }
}

// The jobs of a reservation that cannot be read: none is updated.
TEST_P(ResourceReadErrors, AReservationWhoseJobsCannotBeRead)
{
    // Job 9 also holds reservation 500, on RCID 43 with drive 101.
    addJob(9);
    hold({500, 9, 43, 1, 1, 0, 0, 101, 77, 1});
    EvLogCapture log;
    // The table cursor's open is a read, so the walk fails before it reaches any job.
    kmdb::injectFault(FaultKind::Read, "MMResourceToJob", DB_STORAGE);
    EXPECT_FALSE(db.updateResourceUsageByReservationId(500));
    expectNoFaultLeft(FaultKind::Read, "MMResourceToJob");
    // Neither job is updated: no history, and both lists are written empty.
    EXPECT_EQ(0, historyRows());
    EXPECT_EQ(" | ", listsOf(7));
    EXPECT_EQ(" | ", listsOf(9));
    EXPECT_NE(nullptr, findLine(log, "Database error encountered when fetching from MMResourceToJob table for "
                                     "reservation Id [500]. Error = [1002], [The database storage failed: injected "
                                     "fault on read of MMResourceToJob]."))
        << allLines(log);
    EXPECT_EQ(1u, log.size()) << allLines(log);

    // Without the fault, job 9 is listed with drive 101's library and drive.
    EXPECT_TRUE(db.updateResourceUsageByReservationId(500));
    EXPECT_EQ("LibA | A1", listsOf(9));
}
