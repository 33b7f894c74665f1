// Dynamic phase percentages: what the method binds and logs, and what the
// procedure computes from a subclient's past attempts.
#include "support/HistoryFixture.h"

#include "Db/Proc/JMCalculateDynamicPhasePercentages.h"
#include "Db/Tbl/JMBkpAtmptStats.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/log/EvLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace dynamic_phase_percentages {

// The job the calculation is run and logged for; it is none of the past jobs the fixture adds.
constexpr long long kJob = 9000;

// Fixture for the calculation: pastBackup writes finished jobs with their attempts, calculate
// calls the method with one request shape, and args and output rebuild the text of the log lines
// so tests compare them whole.
class PhasePercentagesTest : public HistoryTest {
protected:
    // A successful full backup of subclient 1002 with a data storage policy,
    // and its attempts: (phase, elapsed seconds).
    void pastBackup(int jobId, long long end, const std::vector<std::pair<int, long long>>& attempts,
                    int dataSP = 5, int logSP = 0, int diffSP = 0, int appId = 1002)
    {
        // The job runs for 100 seconds ending at end; end is what orders the jobs when only the
        // newest count.
        CompletedBackup b = backup(jobId, end - 100, end);
        b.appId = appId;
        ASSERT_EQ(0, b.insert());
        // Policy ids are set on the stored row after the insert, so each job can carry its own mix
        // of data, log and differential policies.
        sql("UPDATE JMBkpStats SET dataArchGrpId = " + std::to_string(dataSP) + ", logArchGrpId = " +
            std::to_string(logSP) + ", diffArchGrpId = " + std::to_string(diffSP) +
            " WHERE jobId = " + std::to_string(jobId));
        int number = 0;
        for (const auto& a : attempts) {
            // One attempt row per pair, numbered from 1 within the job, each in zorbit 2 like the
            // request.
            JMBkpAtmptStats t(nullptr);
            JMBkpAtmptStats_t& r = *t.getDataPtr();
            r.jobId = jobId;
            r.zorbitId = 2;
            r.number = ++number;
            r.phase = a.first;
            r.elapsedTime = a.second;
            ASSERT_EQ(0, t.rowInsert(false));
        }
    }
    // Runs the method for subclient 1002, full backups of op type 4.
    bool calculate(EvLogCapture& capture, int dataSP = 5, int logSP = 0, int diffSP = 0,
                   unsigned long subclientId = 1002, unsigned int zorbitId = 2)
    {
        // Cleared first so a capture reused across calls holds only this call's lines.
        capture.clear();
        // A null transaction lets the method run on its own; the text argument is passed but the
        // expected log lines never show it.
        return db.calculateDynamicPhasePercentages(kJob, zorbitId, subclientId, static_cast<KMOpType>(4),
                                                   static_cast<KMOpType>(0), static_cast<KMBkpLevel>(1), dataSP, logSP,
                                                   diffSP, "not read", nullptr);
    }
    // Rebuilds the argument text both log lines share, in the order the method prints it.
    static std::string args(long subclientId, int dataSP, int logSP, int diffSP, int zorbitId = 2)
    {
        return "zorbitId [" + std::to_string(zorbitId) + "], subclientId [" + std::to_string(subclientId) +
               "], opType [4], subOpType [0], bkpLevel [1], dataSP [" + std::to_string(dataSP) + "], logSP [" +
               std::to_string(logSP) + "], diffSP [" + std::to_string(diffSP) + "]";
    }
    static std::string output(const std::string& a, const char* percents, const char* timings)
    {
        return "Output for dynamic phase percentages calculation for " + a + " is: percents - [" + percents +
               "], timings - [" + timings + "].";
    }
    KMManageDBForJM db;
};

TEST_P(PhasePercentagesTest, LogsThePercentagesOfThePastAttempts)
{
    pastBackup(1, 1000, {{4, 30}, {5, 60}, {6, 10}});
    pastBackup(2, 2000, {{4, 10}, {5, 80}, {5, 10}});  // a restarted phase counts twice
    EvLogCapture capture;
    ASSERT_TRUE(calculate(capture));
    const std::string a = args(1002, 5, 0, 0);
    // Timings are each phase's seconds per job, 40/2, 150/2 and 10/2, giving 20, 75, 5; they equal
    // the percents here only because 200 seconds over two jobs is 100 per job.
    ASSERT_EQ(2u, capture.size()) << allLines(capture);
    EXPECT_EQ("Calculating dynamic phase percentages for " + a + ".", capture.records()[0].text);
    // 40 + 150 + 10 = 200 seconds over two jobs.
    EXPECT_EQ(output(a, "4:20,5:75,6:5", "4:20,5:75,6:5"), capture.records()[1].text);
    for (const EvLogRecord& r : capture.records()) {
        // Both lines, start and result, are logged at level 5 under the database tag and the
        // requesting job.
        EXPECT_EQ(5, r.level);
        EXPECT_EQ("Database  ", r.tag);
        EXPECT_EQ(kJob, r.jobId);
    }
}

TEST_P(PhasePercentagesTest, RoundingGivesTheRemainderToTheLargestPhase)
{
    pastBackup(1, 1000, {{4, 1}, {5, 2}, {6, 1}, {7, 2}, {8, 1}});  // 7 seconds: 14,28,14,28,14 = 98
    EvLogCapture capture;
    ASSERT_TRUE(calculate(capture));
    ASSERT_EQ(2u, capture.size());
    // Phases 5 and 7 tie at 28; the 2 missing points go to phase 5, the first of the tie, giving
    // 30 and a total of 100, while timings stay the raw seconds of the single job.
    EXPECT_EQ(output(args(1002, 5, 0, 0), "4:14,5:30,6:14,7:28,8:14", "4:1,5:2,6:1,7:2,8:1"),
              capture.records()[1].text);
}

TEST_P(PhasePercentagesTest, OnlyTheTenNewestMatchingJobsCount)
{
    pastBackup(1, 100, {{9, 1000}});  // the eleventh newest
    for (int j = 2; j <= 11; ++j)
        pastBackup(j, 1000 + j, {{4, 10}});
    // Not of the request's shape: another subclient, a failed job, a log
    // storage policy.
    pastBackup(20, 5000, {{8, 500}}, 5, 0, 0, 1001);
    // Log policy 7 where the request has none.
    pastBackup(21, 5000, {{8, 500}}, 5, 7, 0);
    // Status 2 marks job 20 as failed as well as being of another subclient.
    sql("UPDATE JMBkpStats SET status = 2 WHERE jobId = 20");
    EvLogCapture capture;
    ASSERT_TRUE(calculate(capture));
    ASSERT_EQ(2u, capture.size());
    // Ten jobs of 10 seconds in phase 4 give all 100 points, and 100 seconds over ten jobs is 10;
    // phase 9 of job 1 and phase 8 of jobs 20 and 21 do not appear.
    EXPECT_EQ(output(args(1002, 5, 0, 0), "4:100", "4:10"), capture.records()[1].text);
}

TEST_P(PhasePercentagesTest, StoragePolicyIdsPassOnOnlyWhetherTheyArePositive)
{
    // Past jobs: data policy only, and data with log policy.
    pastBackup(1, 1000, {{4, 10}}, 5, 0, 0);
    pastBackup(2, 2000, {{5, 10}}, 5, 8, 0);
    pastBackup(3, 3000, {{6, 10}}, 0, 0, 9);
    struct Case {
        int dataSP, logSP, diffSP;
        const char* percents;  // null: not yet computed
        const char* timings;
    };
    // Only whether each id is positive decides the match: {5,0,0} and {1,-3,0} select job 1,
    // {77,2,0} job 2 though neither 77 nor 2 was stored, {0,0,12} and {-1,0,1} job 3, while
    // {1,1,1} and {0,0,0} match no job's mix.
    const Case cases[] = {
        {5, 0, 0, "4:100", "4:10"},
        {1, -3, 0, "4:100", "4:10"},  // negative is no policy
        {77, 2, 0, "5:100", "5:10"},
        {0, 0, 12, "6:100", "6:10"},
        {-1, 0, 1, "6:100", "6:10"},
        {1, 1, 1, nullptr, nullptr},
        {0, 0, 0, nullptr, nullptr},
    };
    // A fresh capture per case, so each case sees exactly its own two lines.
    for (const Case& c : cases) {
        EvLogCapture capture;
        EXPECT_TRUE(calculate(capture, c.dataSP, c.logSP, c.diffSP));
        ASSERT_EQ(2u, capture.size()) << allLines(capture);
        const std::string a = args(1002, c.dataSP, c.logSP, c.diffSP);
        EXPECT_EQ("Calculating dynamic phase percentages for " + a + ".", capture.records()[0].text);
        if (c.percents)
            EXPECT_EQ(output(a, c.percents, c.timings), capture.records()[1].text);
        else
            EXPECT_EQ("Dynamic phase percentages is not yet computed for " + a + ".", capture.records()[1].text);
    }
}

TEST_P(PhasePercentagesTest, NoPastAttemptsIsNotYetComputed)
{
    struct Case {
        const char* what;
        bool withJob;
        std::vector<std::pair<int, long long>> attempts;
    };
    const Case cases[] = {
        {"no jobs", false, {}},
        {"a job without attempts", true, {}},
        {"attempts without elapsed time", true, {{4, 0}, {5, 0}}},
    };
    // jobId grows only for cases that add a job, so earlier jobs stay in place for later cases:
    // the third case sees job 1 without attempts and job 2 whose attempts total 0 seconds.
    int jobId = 0;
    for (const Case& c : cases) {
        if (c.withJob) {
            ++jobId;
            pastBackup(jobId, 1000 + jobId, c.attempts);
        }
        EvLogCapture capture;
        EXPECT_TRUE(calculate(capture)) << c.what;
        ASSERT_EQ(2u, capture.size()) << c.what;
        EXPECT_EQ("Dynamic phase percentages is not yet computed for " + args(1002, 5, 0, 0) + ".",
                  capture.records()[1].text)
            << c.what;
        // Not computed is reported at the same level 5 as a result.
        EXPECT_EQ(5, capture.records()[1].level);
    }
}

TEST_P(PhasePercentagesTest, TheSubclientIdIsBoundAsItsLow32Bits)
{
    pastBackup(1, 1000, {{4, 10}});
    // 2^32 + 1002: only its low 32 bits, 1002, reach the query, so job 1 is found, while the log
    // prints the full value.
    const unsigned long wide = (1UL << 32) + 1002;
    EvLogCapture capture;
    ASSERT_TRUE(calculate(capture, 5, 0, 0, wide));
    ASSERT_EQ(2u, capture.size());
    EXPECT_EQ(output(args(static_cast<long>(wide), 5, 0, 0), "4:100", "4:10"), capture.records()[1].text);
}

TEST_P(PhasePercentagesTest, ZorbitZeroIsPassedOnAndReadAsTheLocalZorbit)
{
    pastBackup(1, 1000, {{4, 10}});
    EvLogCapture capture;
    // Zorbit 0 finds job 1 stored under zorbit 2 and is still logged as 0; zorbit 7 below finds
    // nothing.
    ASSERT_TRUE(calculate(capture, 5, 0, 0, 1002, 0));
    ASSERT_EQ(2u, capture.size());
    EXPECT_EQ(output(args(1002, 5, 0, 0, 0), "4:100", "4:10"), capture.records()[1].text);
    ASSERT_TRUE(calculate(capture, 5, 0, 0, 1002, 7));
    EXPECT_EQ("Dynamic phase percentages is not yet computed for " + args(1002, 5, 0, 0, 7) + ".",
              capture.records()[1].text);
}

TEST_P(PhasePercentagesTest, ADatabaseErrorIsLoggedAndFails)
{
    pastBackup(1, 1000, {{4, 10}});
    // With the attempts table gone the query fails, and the method returns false after logging the
    // error.
    sql("DROP TABLE JMBkpAtmptStats");
    EvLogCapture capture;
    EXPECT_FALSE(calculate(capture));
    ASSERT_EQ(2u, capture.size()) << allLines(capture);
    const EvLogRecord& line = capture.records()[1];
    const std::string start = "Error: Failed to get dynamic phase percentages for " + args(1002, 5, 0, 0) + ". Error [";
    // rfind with position 0 checks that the line starts with start; the error text between the
    // brackets varies, so only the two ends are compared.
    EXPECT_EQ(0u, line.text.rfind(start, 0)) << line.text;
    EXPECT_EQ("].", line.text.substr(line.text.size() - 2));
    EXPECT_EQ("Database  ", line.tag);
    EXPECT_EQ(kJob, line.jobId);
}

TEST_P(PhasePercentagesTest, RunsInTheCallersTransaction)
{
    // Job 1 is written inside this transaction and never committed; passing it lets the method see
    // the row, and the rollback leaves the database as it was.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    pastBackup(1, 1000, {{4, 10}});  // not committed: seen only inside
    EvLogCapture capture;
    ASSERT_TRUE(db.calculateDynamicPhasePercentages(kJob, 2, 1002, static_cast<KMOpType>(4), static_cast<KMOpType>(0),
                                                    static_cast<KMBkpLevel>(1), 5, 0, 0, "", &tran));
    ASSERT_EQ(2u, capture.size());
    EXPECT_EQ(output(args(1002, 5, 0, 0), "4:100", "4:10"), capture.records()[1].text);
    ASSERT_EQ(0, tran.rollbackTran());
}

// Runs every test in both binding modes, 1 and 0, named by modeName.
INSTANTIATE_TEST_SUITE_P(Modes, PhasePercentagesTest, ::testing::Values(1, 0), modeName);

}  // namespace dynamic_phase_percentages
}  // namespace
