// The start time of a completed backup's phase, from its newest good attempt.
#include "support/HistoryFixture.h"

#include "jobmanager/KMManageDBForJM.h"

namespace {

// Every test starts from completed backup 501, inserted in SetUp; attempt() then adds rows to
// JMBkpAtmptStats directly by SQL, and sets only the listed columns.
class AttemptStats : public HistoryTest {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        ASSERT_EQ(0, backup(501, 1000, 2000).insert());
    }
    // One attempt row of job 501 (zorbit 2 unless given).
    void attempt(int number, int phase, int status, long long start, int copyId = 1, int jobId = 501, int zorbit = 2)
    {
        sql("INSERT INTO JMBkpAtmptStats (jobId, number, phase, zorbitId, copyId, servStartDate, status) VALUES (" +
            std::to_string(jobId) + ", " + std::to_string(number) + ", " + std::to_string(phase) + ", " +
            std::to_string(zorbit) + ", " + std::to_string(copyId) + ", " + std::to_string(start) + ", " +
            std::to_string(status) + ")");
    }
};
// Each test runs twice, with the parameter 1 and then 0, and each run is named through modeName.
INSTANTIATE_TEST_SUITE_P(Modes, AttemptStats, ::testing::Values(1, 0), modeName);

TEST_P(AttemptStats, TheNewestGoodAttemptOfThePhaseGivesTheStartTime)
{
    struct Case {
        const char* what;
        int phase;
        long expected;
    };
    // Status 2 counts as failed here, while statuses 1, 3 and 14 all count as good, as the
    // expected start times show.
    attempt(1, 4, 2, 1100);           // failed
    attempt(2, 4, 3, 1200);           // good: the answer for phase 4
    attempt(1, 5, 14, 1300);          // good, attempt 1
    attempt(3, 5, 1, 1500, 2);        // good on another copy, highest number wins
    attempt(2, 5, 1, 1400, 3);
    attempt(7, 6, 2, 1600);           // failed only
    // For phase 5 the attempts on copies 1, 3 and 2 carry numbers 1, 3 and 2, so number 3 with
    // start 1500 is chosen even though it is not the last row inserted.
    const Case cases[] = {
        {"failed attempt 1, good attempt 2", 4, 1200},
        {"highest attempt number across copies", 5, 1500},
    };
    KMManageDBForJM db;
    for (const Case& c : cases) {
        long start = -1;
        // The first argument, 9, is the id the log lines carry, as the next test checks; the job
        // is 501 in zorbit 2.
        EXPECT_TRUE(db.getPhaseStartTimeForBkpJob(9, 501, 2, c.phase, start)) << c.what;
        EXPECT_EQ(c.expected, start) << c.what;
    }
}

TEST_P(AttemptStats, NoGoodAttemptIsFalseWithZeroAndTheLine)
{
    attempt(1, 6, 2, 1600);
    attempt(2, 6, 2, 1700);
    KMManageDBForJM db;
    // Preset to 55 so that the reset to 0 on failure shows.
    long start = 55;
    EvLogCapture capture;
    EXPECT_FALSE(db.getPhaseStartTimeForBkpJob(9, 501, 2, 6, start));
    EXPECT_EQ(0, start);
    const EvLogRecord* line = findLine(capture, "Failed to get start time for job [501] zorbitId [2] phase [6]. Error [100-" +
                                                    errorText(100) + "].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("Database  ", line->tag);
    EXPECT_EQ(9, line->jobId);
}

TEST_P(AttemptStats, ZorbitZeroIsNotTheLocalZorbit)
{
    attempt(1, 4, 1, 1200);
    KMManageDBForJM db;
    long start = 55;
    // Zorbit 0 finds no row for this lookup, so the result is false and start is zeroed.
    EXPECT_FALSE(db.getPhaseStartTimeForBkpJob(9, 501, 0, 4, start));
    EXPECT_EQ(0, start);
}

TEST_P(AttemptStats, OnlyTheJobsLow32BitsSelectIt)
{
    attempt(1, 4, 1, 1200);
    KMManageDBForJM db;
    long start = 0;
    // (1 << 32) + 501 is 4294967797; its low 32 bits are 501, which finds the attempt row of job
    // 501.
    EXPECT_TRUE(db.getPhaseStartTimeForBkpJob(9, (1LL << 32) + 501, 2, 4, start));
    EXPECT_EQ(1200, start);
}

TEST_P(AttemptStats, ADatabaseErrorIsFalseWithZero)
{
    attempt(1, 4, 1, 1200);
    // With the table gone the query fails with an error other than 100; only the prefix up to
    // "1001-" is compared.
    sql("DROP TABLE JMBkpAtmptStats");
    KMManageDBForJM db;
    long start = 55;
    EvLogCapture capture;
    EXPECT_FALSE(db.getPhaseStartTimeForBkpJob(9, 501, 2, 4, start));
    EXPECT_EQ(0, start);
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ(0u, capture.records()[0].text.find("Failed to get start time for job [501] zorbitId [2] phase [4]. Error [1001-"))
        << allLines(capture);
}

}  // namespace
