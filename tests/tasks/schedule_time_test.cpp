// A job's scheduled time: its request's creation time, local to client 2,
// turned into UTC seconds by the conversion cursor, daylight-saving aware.
#include "support/DbFixture.h"
#include "jobmanager/KMManageDBForJM.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

// Seconds since the epoch of a wall-clock time read as if it were UTC.
long long wallClock(int y, int mo, int d, int h, int mi)
{
    // Zeroed fields leave seconds at 0, and timegm reads the fields as UTC, so the host's time
    // zone has no effect.
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    return static_cast<long long>(timegm(&tm));
}

class ScheduleTime : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        // Job 40 points at request 5, whose creation time setCreated supplies.
        exec("INSERT INTO TM_Jobs (jobId, jobRequestId, predecessor, status, timeToStart) VALUES (40, 5, 0, 0, 0)");
    }
    void setCreated(long long created)
    {
        // Replaces request 5, so every case reads exactly one creation time.
        exec("DELETE FROM TM_JobRequest");
        exec("INSERT INTO TM_JobRequest (jobRequestId, taskId, subTaskId, subTaskType, operationType, initiatedFrom, "
             "userId, created) VALUES (5, 100, 101, 2, 2, 1, 1, " +
             std::to_string(created) + ")");
    }
    void setZone(const std::string& rule, int offsetMinutes = 0)
    {
        exec("DELETE FROM APP_ClientTimeZone");
        // One zone row for client 2: a fixed offset and a POSIX TZ rule, stored as NULL when the
        // rule is empty.
        exec("INSERT INTO APP_ClientTimeZone (clientId, utcOffsetMinutes, tzRule) VALUES (2, " +
             std::to_string(offsetMinutes) + ", " + (rule.empty() ? std::string("NULL") : "'" + rule + "'") + ")");
    }
    KMManageDBForJM db;
};

TEST_P(ScheduleTime, LocalTimesBecomeUTCOnBothSidesOfADaylightSavingChange)
{
    const char* const newYork = "EST5EDT,M3.2.0,M11.1.0";
    const char* const berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
    const char* const sydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";
    const struct {
        const char* zone;
        long long local, utc;
    } cases[] = {
        // west of UTC: spring change on 10 March 2024, autumn on 3 November
        {newYork, wallClock(2024, 3, 9, 12, 0), wallClock(2024, 3, 9, 17, 0)},
        {newYork, wallClock(2024, 3, 11, 12, 0), wallClock(2024, 3, 11, 16, 0)},
        {newYork, wallClock(2024, 11, 2, 12, 0), wallClock(2024, 11, 2, 16, 0)},
        {newYork, wallClock(2024, 11, 4, 12, 0), wallClock(2024, 11, 4, 17, 0)},
        {newYork, wallClock(2024, 3, 10, 1, 59), wallClock(2024, 3, 10, 6, 59)},
        {newYork, wallClock(2024, 3, 10, 3, 0), wallClock(2024, 3, 10, 7, 0)},
        // east of UTC: spring change on 31 March 2024, autumn on 27 October
        {berlin, wallClock(2024, 3, 30, 12, 0), wallClock(2024, 3, 30, 11, 0)},
        {berlin, wallClock(2024, 4, 1, 12, 0), wallClock(2024, 4, 1, 10, 0)},
        {berlin, wallClock(2024, 10, 26, 12, 0), wallClock(2024, 10, 26, 10, 0)},
        {berlin, wallClock(2024, 10, 28, 12, 0), wallClock(2024, 10, 28, 11, 0)},
        {berlin, wallClock(2024, 10, 27, 3, 0), wallClock(2024, 10, 27, 2, 0)},
        // southern summer spans the new year
        {sydney, wallClock(2024, 1, 15, 12, 0), wallClock(2024, 1, 15, 1, 0)},
        {sydney, wallClock(2024, 7, 15, 12, 0), wallClock(2024, 7, 15, 2, 0)},
    };
    for (const auto& c : cases) {
        setZone(c.zone);
        setCreated(c.local);
        long stamp = 0;
        ASSERT_TRUE(db.getTimeStampByJobID(40, stamp, nullptr)) << c.zone;
        EXPECT_EQ(c.utc, stamp) << c.zone << " local " << c.local;
    }
}

TEST_P(ScheduleTime, ZonesWithoutARuleKeepTheirFixedOffset)
{
    const long long local = wallClock(2024, 7, 1, 12, 0);
    setCreated(local);
    const struct {
        bool hasRow;
        int offsetMinutes;
        long long utc;
    } cases[] = {
        {false, 0, local},
        {true, 330, local - 330 * 60},
        {true, -300, local + 300 * 60},
    };
    for (const auto& c : cases) {
        exec("DELETE FROM APP_ClientTimeZone");
        if (c.hasRow)
            setZone("", c.offsetMinutes);
        long stamp = 0;
        ASSERT_TRUE(db.getTimeStampByJobID(40, stamp, nullptr));
        EXPECT_EQ(c.utc, stamp) << c.offsetMinutes;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ScheduleTime, ::testing::Values(1, 0), modeName);

}  // namespace
