// The resource history of a job brought up to date from the media manager's
// reservations, with the job's library and drive lists.
#include "ResourcesSupport.h"

#include <ctime>
#include <map>

using namespace resources;
using namespace streamrows;

class JobResources : public ResourcesTest {
protected:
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
    hold({500, 7, 41, 3, 4, 5, 6, 101, 77, 1, 9, "2026-01-01 00:00:00", 2});
    hold({501, 7, 42, 3, 5, 0, 0, 102, 77, 2, 9});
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
    EXPECT_GE(h.ReservationTime, before);
    EXPECT_LE(h.ReservationTime, std::time(nullptr));
    EXPECT_EQ(kReservedAt, h.RMTimeStamp);
    EXPECT_EQ(0, h.ReleaseTime);
    EXPECT_GE(h.modifiedTime, before * 1000);
    EXPECT_EQ(0, h.totalCompBytes);
    EXPECT_EQ("LibA, LibB | A1, B1", listsOf(7));
}

TEST_P(JobResources, RecordingAgainKeepsOneRowAndReopensIt)
{
    hold({500, 7, 41, 1, 1, 0, 0, 101, 77, 1});
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    exec("UPDATE JMJobResourceHistory SET ReservationTime = 5");
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    EXPECT_EQ(1, historyRows());
    EXPECT_EQ(1, historyRows("ReleaseTime = 0 AND ReservationTime = 5"));

    ASSERT_TRUE(db.updateResourcesReleased(7, false, kLocalZorbit));
    EXPECT_EQ(1, historyRows("ReleaseTime > 0"));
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
    exec("UPDATE MMResourceToJob SET ReleaseTime = 99 WHERE ReservationId = 501");
    hold({502, 7, 43, 1, 3, 0, 0, 101, 77, 1});  // new since the last record

    const long long before = std::time(nullptr);
    ASSERT_TRUE(db.updateResourcesReleased(7, false, kLocalZorbit));
    EXPECT_EQ(2, historyRows("ReleaseTime >= " + std::to_string(before)));
    EXPECT_EQ("LibA, LibB | A1, B1", listsOf(7)) << "lists untouched without readHeld";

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
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    EXPECT_EQ(1, historyRows("ReleaseTime > 0"));
    EXPECT_EQ(" | ", listsOf(7));
}

TEST_P(JobResources, ListsNameEachLibraryAndDriveOnceComparingWholeNames)
{
    addDrive(103, "LibA1", 3, "Lib");
    addDrive(104, "O'Brien's drive", 4, "Lib, Two");
    addDrive(105, "A1x", 5, "LibX");
    hold({500, 7, 41, 1, 1, 0, 0, 103, 77, 3});
    hold({501, 7, 42, 1, 2, 0, 0, 101, 77, 1});  // A1 after LibA1
    hold({502, 7, 43, 1, 3, 0, 0, 101, 77, 1});  // A1 again: a shared drive
    hold({503, 7, 44, 1, 4, 0, 0, 104, 77, 4});
    hold({504, 7, 45, 1, 5, 0, 0, 105, 77, 5});
    ASSERT_TRUE(db.updateResourceUsage(7, kLocalZorbit));
    EXPECT_EQ("Lib, LibA, Lib, Two, LibX | LibA1, A1, O'Brien's drive, A1x", listsOf(7));
}

TEST_P(JobResources, EachJobOfAReservationIsUpdatedOnce)
{
    addJob(9);
    hold({500, 7, 41, 1, 1, 0, 0, 101, 77, 1});
    hold({500, 7, 42, 1, 1, 0, 0, 101, 77, 1});
    hold({500, 9, 43, 1, 1, 0, 0, 102, 77, 2});
    EXPECT_TRUE(db.updateResourceUsageByReservationId(500));
    EXPECT_EQ("LibA | A1", listsOf(7));
    EXPECT_EQ("LibA | A1", listsOf(9));
    EXPECT_EQ(1, historyRows("jobId = 7"));
    EXPECT_EQ(1, historyRows("jobId = 9"));
    EXPECT_TRUE(db.updateResourceUsageByReservationId(999)) << "no job holds it";

    // Every update says so in the log while the writer is busy: one close
    // failure per job, though job 7 holds the reservation twice.
    EvLogCapture log;
    {
        auto busy = holdWriter();
        kmdb::setWriterTimeoutMs(60);
        EXPECT_TRUE(db.updateResourceUsageByReservationId(500)) << "failed writes are passed over";
    }
    std::map<long long, int> closes;
    for (const EvLogRecord& r : log.records())
        if (r.text.rfind("Failed to update job info, in table [JMJobResourceHistory], for field [ReleaseTime]", 0) == 0)
            ++closes[r.jobId];
    EXPECT_EQ((std::map<long long, int>{{7, 3}, {9, 2}}), closes) << "one close per job, one reopen per row held\n"
                                                                   << allLines(log);
}

TEST_P(JobResources, FailedHistoryWritesArePassedOver)
{
    hold({500, 7, 41, 1, 1, 0, 0, 101, 77, 1});
    EvLogCapture log;
    {
        auto busy = holdWriter();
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
