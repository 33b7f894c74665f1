// The resource history only grows: recording a job's resources must find its
// rows through an index, and callers recording one job at once must not
// record a resource twice.
#include "support/QueryPlan.h"
#include "ResourcesSupport.h"

#include "platform/db/TSqlAdapter.h"

#include <sqlite3.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace resources;
using namespace streamrows;

// Adds plan(), which turns a T-SQL statement into the plan lines SQLite would use for it in this
// test's database folder.
class ResourceHistoryGrowth : public ResourcesTest {
protected:
    // The plan's lines of a statement, as SQLite would run it here.
    std::vector<std::string> plan(const std::string& tsql)
    {
        return queryPlanLines(m_folder, tsql);
    }
};
DB_MODES(ResourceHistoryGrowth);

// Each statement is a form the recording path runs on a table that only grows: closing open rows,
// probing for one exact row, and reopening a released row. Every plan line must use an index and
// must never scan.
TEST_P(ResourceHistoryGrowth, CloseProbeAndReopenUseAnIndex)
{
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
        // An empty plan would pass the loop below without checking anything, so it is rejected
        // first.
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) {
            EXPECT_EQ(std::string::npos, line.find("SCAN")) << line;
            EXPECT_NE(std::string::npos, line.find("USING INDEX")) << line;
        }
    }
}

TEST_P(ResourceHistoryGrowth, EightThreadsRecordingOneJobLeaveOneRowPerResource)
{
    addJob(7);
    addDrive(101, "A1", 1, "LibA");
    // 10 rounds of 4 new reservations give 40 resources, and each must end with exactly one
    // history row.
    constexpr int kRounds = 10, kThreads = 8, kPerRound = 4;
    int failures = 0;
    for (int round = 0; round < kRounds; ++round) {
        // New reservations each round, recorded by all threads at once.
        for (int r = 0; r < kPerRound; ++r) {
            // n counts from 0 to 39 across rounds, so ids never repeat: for round 2 and r 3, n is
            // 11 and the reservation is 511.
            const int n = round * kPerRound + r;
            hold({500 + n, 7, 100 + n, 1, n, 0, 0, 101, 77, 1});
        }
        // A start barrier: each thread counts itself ready and then spins until all 8 have, so
        // their updateResourceUsage calls overlap as much as they can.
        std::atomic<int> ready{0};
        std::atomic<int> failed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                // Each thread builds its own instance, so no object is shared between threads;
                // only the database is.
                KMManageDBForJM own;
                ++ready;
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                if (!own.updateResourceUsage(7, kLocalZorbit))
                    ++failed;
            });
        // Joining before the next round's holds keeps rounds from mixing, and before failed is
        // read, so its count is complete.
        for (std::thread& t : threads)
            t.join();
        failures += failed.load();
    }
    EXPECT_EQ(0, failures);
    EXPECT_EQ(kRounds * kPerRound, historyRows());
    // Every held reservation is still open, so a later recording of the same job did not close
    // rows that an earlier one opened.
    EXPECT_EQ(kRounds * kPerRound, historyRows("ReleaseTime = 0")) << "every held resource ends open";
    // The job's lists name the single library and drive once each, with no repeats from the eight
    // threads.
    EXPECT_EQ("LibA | A1", listsOf(7));
}
