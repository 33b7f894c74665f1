// Resource reads that fail after some rows came: what was read before the
// failure is used as far as each call promises, and nothing more is taken
// for granted.
#include "ResourcesSupport.h"

#include "Db/Proc/JMGetActiveStream.h"
#include "platform/db/FaultSeam.h"

#include <vector>

using namespace resources;
using namespace streamrows;
using kmdb::FaultKind;

namespace {

std::string injectedRead(const std::string& object)
{
    return "The database storage failed: injected fault on read of " + object;
}

}  // namespace

class ResourceReadsFailingPartWay : public ResourcesTest {
protected:
    // Job 7 holds reservation 500 on drive A1 (RCID 41) and 501 on drive B1
    // (RCID 42); the procedure gives them in RCID order.
    void SetUp() override
    {
        ResourcesTest::SetUp();
        addJob(7);
        addDrive(101, "A1", 1, "LibA");
        addDrive(102, "B1", 2, "LibB");
    }
    void holdBoth()
    {
        hold({500, 7, 41, 1, 1, 0, 0, 101, 77, 1});
        hold({501, 7, 42, 1, 2, 0, 0, 102, 77, 2});
    }
    // The first `rows` fetches give rows, the next one fails. A procedure's
    // call is not a read; a table or batch cursor's open is.
    static void failFetchAfter(const char* procedure, int rows)
    {
        kmdb::injectFault(FaultKind::Read, procedure, DB_STORAGE, 1, rows);
    }
    static void failCursorFetchAfter(const char* object, int rows)
    {
        kmdb::injectFault(FaultKind::Read, object, DB_STORAGE, 1, 1 + rows);
    }
};
DB_MODES(ResourceReadsFailingPartWay);

// The reservation read before the failure is recorded and listed; the one
// after it is not, and the answer is false.
TEST_P(ResourceReadsFailingPartWay, ReservationsReadBeforeAFailureAreRecordedAndListed)
{
    holdBoth();
    EvLogCapture log;
    failFetchAfter("JMGetJobResources", 1);
    EXPECT_FALSE(db.updateResourceUsage(7, kLocalZorbit));
    EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMGetJobResources"));
    EXPECT_EQ(1, historyRows());
    EXPECT_EQ(1, historyRows("reservationId = 500 AND ReleaseTime = 0"));
    EXPECT_EQ("LibA | A1", listsOf(7)) << "the lists gathered so far are written";
    const EvLogRecord* line =
        findLine(log, "Database error encountered while using SP [JMGetJobResources], Error = [1002], [" +
                          injectedRead("JMGetJobResources") + "].");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(7, line->jobId);
    EXPECT_EQ(1u, log.size()) << allLines(log);

    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    ASSERT_EQ("LibA, LibB | A1, B1", listsOf(7));
    ASSERT_EQ(2, historyRows("ReleaseTime = 0"));

    // Releasing: every row is closed, and only the reservation read is
    // reopened.
    failFetchAfter("JMGetJobResources", 1);
    EXPECT_FALSE(db.updateResourcesReleased(7, true, kLocalZorbit));
    EXPECT_EQ(2, historyRows());
    EXPECT_EQ(1, historyRows("reservationId = 500 AND ReleaseTime = 0"));
    EXPECT_EQ(1, historyRows("reservationId = 501 AND ReleaseTime > 0"));
    EXPECT_EQ("LibA | A1", listsOf(7));
}

// A drive found before the failing fetch is the answer; one that would have
// come after it is not known.
TEST_P(ResourceReadsFailingPartWay, TheDriveOfAControllerReadPartWay)
{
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
        failFetchAfter("JMGetJobResources", 1);
        EXPECT_EQ(c.answer, db.getDriveNameForRCID(7, c.rcid, drive));
        EXPECT_EQ(c.faultsLeft, kmdb::armedFaults(FaultKind::Read, "JMGetJobResources"));
        kmdb::clearFaults();
        EXPECT_EQ(c.drive, drive);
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
    EXPECT_EQ(1u, log.size()) << allLines(log);

    EXPECT_TRUE(db.getResourceTripletForAttempt(kLocalZorbit, 7, 2, 1, 1, agent, library, pool, &tran));
    EXPECT_EQ(0, tran.commitTran(false));
    EXPECT_EQ("ma-one", agent);
    EXPECT_EQ("LibA", library);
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
    EXPECT_EQ("LibA | A1", listsOf(7));
    EXPECT_EQ(1, historyRows("jobId = 7"));
    EXPECT_EQ(" | ", listsOf(9));
    EXPECT_EQ(0, historyRows("jobId = 9"));
    EXPECT_NE(nullptr, findLine(log, "Database error encountered when fetching from MMResourceToJob table for "
                                     "reservation Id [500]. Error = [1002], [" +
                                         injectedRead("MMResourceToJob") + "]."))
        << allLines(log);
    EXPECT_EQ(1u, log.size()) << allLines(log);

    EXPECT_TRUE(db.updateResourceUsageByReservationId(500));
    EXPECT_EQ("LibA | A1", listsOf(9));
}

// The streams read before the failure stay in the caller's vector.
TEST_P(ResourceReadsFailingPartWay, StreamsReadBeforeAFailureStayInTheVector)
{
    ASSERT_EQ(0, addStream({7, kLocalZorbit, 21, 31, 1, 1, 2, 1}));
    ASSERT_EQ(0, addStream({7, kLocalZorbit, 22, 32, 1, 2, 2, 1}));
    ASSERT_EQ(0, addStream({7, kLocalZorbit, 23, 33, 1, 3, 2, 1}));
    for (int rows : {1, 2}) {
        SCOPED_TRACE(rows);
        std::vector<JMGetActiveStream_t> streams(5);
        EvLogCapture log;
        failFetchAfter("JMGetActiveStream", rows);
        EXPECT_FALSE(db.getJobStreamsInfo(streams, 7, kLocalZorbit));
        EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMGetActiveStream"));
        ASSERT_EQ(static_cast<size_t>(rows), streams.size()) << "cleared, then the rows read";
        EXPECT_EQ(21, streams[0].srcRcId);
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ("Database error encountered when fetching from stored proc [JMGetActiveStream], Error = [" +
                      injectedRead("JMGetActiveStream") + "].",
                  log.records()[0].text);
        EXPECT_EQ(0, log.records()[0].jobId);
    }
}
