// Separate filterers may run at once, each on its own thread and message.
#include "FilterFixture.h"

#include <atomic>
#include <thread>

namespace {

using namespace jof;

// Adds nothing to JobOptionFilterTest; it lets the threaded test run under each mode parameter.
class ParallelFiltersTest : public JobOptionFilterTest {};

TEST_P(ParallelFiltersTest, FilterersOnSeveralThreadsGiveTheSingleThreadedResults)
{
    // Group membership, a running backup on the farm client and a backup set property make the
    // jobs below take different filtering paths.
    addToGroup(kSynthFullNotSupportedGroup, 125);
    addRunningBackup(5001, cfg::kFarmSc);
    cfg::setBackupSetProp(cfg::kFarmSet, "SharePoint Database Backup Set", "1");

    struct Job {
        int jobId, opType, appType;
    };
    const Job jobs[] = {
        {5001, kBackupOp, 78}, {11, kBackupOp, 125}, {12, kBackupOp, 1}, {13, kRestoreOp, 78},
        {14, kAdminRemovesBackupOptionsOp, 33}, {5999, kBackupOp, 78},
    };
    constexpr size_t kJobs = sizeof jobs / sizeof jobs[0];
    std::set<std::string> expected[kJobs];
    int expectedResult[kJobs];
    // The single-threaded results are worked out first and are what every threaded run must match.
    for (size_t j = 0; j < kJobs; ++j) {
        TMMsg::JobOption options = fullOptions();
        expectedResult[j] = JobOptionsFilterer(jobs[j].jobId, jobs[j].opType, jobs[j].appType).filterXml(&options);
        expected[j] = present(options);
    }
    // Job 5999 gives result 1 rather than 0, so a failing result is checked across threads too.
    ASSERT_EQ(1, expectedResult[5]) << "job 5999 has no application";

    constexpr int kThreads = 6, kRounds = 15;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Each thread starts at a different job and walks through all six: thread 2 in
                // round 5 takes job (2 + 5) % 6 = 1, which is job 11.
                const size_t j = static_cast<size_t>(t + round) % kJobs;
                TMMsg::JobOption options = fullOptions();
                JobOptionsFilterer filterer(jobs[j].jobId, jobs[j].opType, jobs[j].appType);
                // Each thread builds its own message and filterer; a mismatch is only counted
                // here, in an atomic read once every thread has been joined.
                if (filterer.filterXml(&options) != expectedResult[j] || present(options) != expected[j])
                    ++mismatches;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, mismatches.load());
}

INSTANTIATE_TEST_SUITE_P(Modes, ParallelFiltersTest, ::testing::Values(1, 0), modeName);

}  // namespace
