// Suspended-time bookkeeping: the start of a suspension (item 21), the total
// (item 22), the grace period on a resume past the time limit, and the total
// reported with a suspension still running. Times are the real clock's: each
// check allows for the clock moving on during the call.
#include "JobLifeTestSupport.h"

#include <ctime>

namespace {

constexpr int kStart = 21, kTotal = 22;
const KMJobCntlOp kSuspendOp = static_cast<KMJobCntlOp>(2);
const KMJobCntlOp kResumeOp = static_cast<KMJobCntlOp>(3);

int now() { return static_cast<int>(std::time(nullptr)); }

} // namespace

class SuspendedTime : public LiveJobTest {
protected:
    void addJob(int jobId, int state)
    {
        ASSERT_EQ(0, insertRow<JMJobStats>(jobId, kLocalZorbit, [](JMJobStats_t& r) { r.opType = 4; }));
        ASSERT_EQ(0, insertRow<JMJobInfo>(jobId, kLocalZorbit, [&](JMJobInfo_t& r) {
            r.opType = 4;
            r.state = state;
        }));
    }
    void setItem(int jobId, int itemType, int value)
    {
        ASSERT_EQ(0, m_db.insertOneRowInJMMiscTable(jobId, itemType, 0, value, nullptr, nullptr, kLocalZorbit));
    }
    // The item's value, or minus the read's code.
    int item(int jobId, int itemType)
    {
        int value = 0;
        const int rc = m_db.getOneRowFromJMMiscTable(jobId, itemType, &value, nullptr, nullptr, kLocalZorbit);
        return rc == 0 ? value : -rc;
    }
    int items(int jobId, int itemType)
    {
        return countRows("JMMisc", jobCondition(jobId, kLocalZorbit) + " AND itemType = " + std::to_string(itemType));
    }
    KMManageDBForJM m_db;
};
INSTANTIATE_TEST_SUITE_P(Modes, SuspendedTime, ::testing::Values(0, 1), modeName);

TEST_P(SuspendedTime, SuspendRecordsTheStartOfTheSuspension)
{
    addJob(1, 5);
    EvLogCapture log;
    const int before = now();
    EXPECT_TRUE(m_db.updateSuspendedTimeForJob(1, kSuspendOp, nullptr, 0, 0));
    const int start = item(1, kStart);
    EXPECT_GE(start, before);
    EXPECT_LE(start, now());
    EXPECT_EQ(-100, item(1, kTotal)) << "no total before the first resume";
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("KMManageDBForJM::updateSuspendedTimeForJob() Suspended the job at [" + std::to_string(start) + "]",
              log.records()[0].text);
    EXPECT_EQ(5, log.records()[0].level);
    EXPECT_EQ("Database  ", log.records()[0].tag);
}

// A second suspend restarts the clock; the elapsed part goes into the total
// only when the job is suspended.
TEST_P(SuspendedTime, ASecondSuspendRestartsTheClock)
{
    struct Case {
        int jobId, state;
        bool counted;
    };
    for (const Case& c : {Case{2, 5, true}, Case{3, 14, true}, Case{4, 1, false}}) {
        SCOPED_TRACE(c.state);
        addJob(c.jobId, c.state);
        setItem(c.jobId, kStart, now() - 300);
        setItem(c.jobId, kTotal, 40);
        const int before = now();
        EXPECT_TRUE(m_db.updateSuspendedTimeForJob(c.jobId, kSuspendOp, nullptr, 0, 0));
        EXPECT_EQ(1, items(c.jobId, kStart));
        EXPECT_GE(item(c.jobId, kStart), before);
        if (c.counted) {
            EXPECT_GE(item(c.jobId, kTotal), 340);
            EXPECT_LE(item(c.jobId, kTotal), 340 + now() - before);
        } else {
            EXPECT_EQ(40, item(c.jobId, kTotal));
        }
    }
}

TEST_P(SuspendedTime, ResumeAddsTheSuspensionAndDropsItsStart)
{
    struct Case {
        int jobId;
        int oldTotal;  // -1: none
    };
    for (const Case& c : {Case{5, -1}, Case{6, 100}}) {
        SCOPED_TRACE(c.jobId);
        addJob(c.jobId, 5);
        const int before = now();
        setItem(c.jobId, kStart, before - 600);
        if (c.oldTotal >= 0)
            setItem(c.jobId, kTotal, c.oldTotal);
        EvLogCapture log;
        // The time limit lies far ahead: no grace period.
        EXPECT_TRUE(m_db.updateSuspendedTimeForJob(c.jobId, kResumeOp, nullptr, 0, 2000000000));
        const int elapsed = now() - before;
        const int total = item(c.jobId, kTotal);
        EXPECT_GE(total, std::max(c.oldTotal, 0) + 600);
        EXPECT_LE(total, std::max(c.oldTotal, 0) + 600 + elapsed);
        EXPECT_EQ(0, items(c.jobId, kStart));
        EXPECT_EQ(1, items(c.jobId, kTotal));
        EXPECT_FALSE(anyLineContains(log, "Grace period"));
        EXPECT_TRUE(anyLineContains(log, "Total suspend time for the job is [" + std::to_string(total) + "]"));
    }
}

// Past the time limit, the total grows so that startTime + timeLimit + total
// is one hour after the resume.
TEST_P(SuspendedTime, AResumePastTheLimitGetsAGracePeriodOfOneHour)
{
    struct Case {
        int jobId;
        int oldTotal;  // -1: none
        int startAgo, timeLimit;
    };
    const Case cases[] = {{7, -1, 10000, 1000}, {8, 250, 10000, 1000}, {9, -1, 5000, 4399}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobId);
        addJob(c.jobId, 5);
        const int before = now();
        setItem(c.jobId, kStart, before - 600);
        if (c.oldTotal >= 0)
            setItem(c.jobId, kTotal, c.oldTotal);
        const int startTime = before - c.startAgo;
        EvLogCapture log;
        EXPECT_TRUE(m_db.updateSuspendedTimeForJob(c.jobId, kResumeOp, nullptr, startTime, c.timeLimit));
        const int after = now();
        const int end = startTime + c.timeLimit + item(c.jobId, kTotal);
        EXPECT_GE(end, before + 3600);
        EXPECT_LE(end, after + 3600);
        EXPECT_TRUE(anyLineContains(log, "Grace period needed for this job is ["));
        EXPECT_EQ(0, items(c.jobId, kStart));
    }
}

TEST_P(SuspendedTime, AResumeWithinTheLimitGetsNoGrace)
{
    addJob(10, 5);
    const int t = now();
    setItem(10, kStart, t - 100);
    // Start 1000 s ago, limit 2000 s: 1000 + 100 suspended still leaves time.
    EXPECT_TRUE(m_db.updateSuspendedTimeForJob(10, kResumeOp, nullptr, t - 1000, 2000));
    EXPECT_LE(item(10, kTotal), 100 + now() - t);
}

TEST_P(SuspendedTime, AResumeWithoutASuspensionIsASilentFailure)
{
    addJob(11, 1);
    EvLogCapture log;
    EXPECT_FALSE(m_db.updateSuspendedTimeForJob(11, kResumeOp, nullptr, 0, 0));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(0, countRows("JMMisc", "1 = 1"));
}

TEST_P(SuspendedTime, OtherOperationsWriteNothing)
{
    addJob(12, 1);
    for (int other : {0, 1, 4, 7}) {
        EXPECT_TRUE(m_db.updateSuspendedTimeForJob(12, static_cast<KMJobCntlOp>(other), nullptr, 0, 0));
    }
    EXPECT_EQ(0, countRows("JMMisc", "1 = 1"));
}

TEST_P(SuspendedTime, AJobWithoutStateCannotBeAccounted)
{
    EvLogCapture log;
    EXPECT_FALSE(m_db.updateSuspendedTimeForJob(13, kSuspendOp, nullptr, 0, 0));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("KMManageDBForJM::updateSuspendedTimeForJob() Failed to get job state,ErrorCode [100]",
              log.records()[0].text);
    unsigned long total = 9;
    EXPECT_FALSE(m_db.getSuspendedTimeForJob(13, total, nullptr));
    EXPECT_EQ(9u, total);
    EXPECT_EQ(0, countRows("JMMisc", "1 = 1"));
}

// A suspend whose old start cannot be removed must not report success, nor
// leave two starts behind.
TEST_P(SuspendedTime, AFailedDeleteOfTheOldStartFailsTheSuspend)
{
    addJob(14, 5);
    setItem(14, kStart, now() - 50);
    setItem(14, kTotal, 10);
    exec("CREATE TRIGGER keep_start BEFORE DELETE ON JMMisc WHEN old.itemType = 21 "
         "BEGIN SELECT RAISE(ABORT, 'kept'); END");
    EvLogCapture log;
    EXPECT_FALSE(m_db.updateSuspendedTimeForJob(14, kSuspendOp, nullptr, 0, 0));
    EXPECT_EQ(1, items(14, kStart));
    EXPECT_EQ(10, item(14, kTotal));
    EXPECT_FALSE(anyLineContains(log, "Suspended the job at"));
}

TEST_P(SuspendedTime, AFailedDeleteAfterAResumeIsLoggedOnly)
{
    addJob(15, 5);
    setItem(15, kStart, now() - 50);
    exec("CREATE TRIGGER keep_start BEFORE DELETE ON JMMisc WHEN old.itemType = 21 "
         "BEGIN SELECT RAISE(ABORT, 'kept'); END");
    EvLogCapture log;
    EXPECT_TRUE(m_db.updateSuspendedTimeForJob(15, kResumeOp, nullptr, 0, 2000000000));
    EXPECT_GE(item(15, kTotal), 50);
    EXPECT_TRUE(anyLineContains(log, "Failed to delete suspend start time from JMMisc table"));
}

TEST_P(SuspendedTime, TheReportedTotalCountsARunningSuspension)
{
    struct Case {
        int jobId, state;
        int startAgo;      // -1: no item 21
        int total;         // -1: no item 22
        unsigned long callerValue, expected;
        bool running;      // expected grows by the running suspension
    };
    const Case cases[] = {
        {20, 5, 100, 50, 0, 150, false},  // 100 running + 50 before
        {21, 14, 100, 50, 0, 150, false},
        {22, 1, 100, 50, 0, 50, false},   // not suspended: the total only
        {23, 5, 100, -1, 1000, 1100, false},  // no total: the caller's value grows
        {24, 1, -1, -1, 1000, 1000, false},
        {25, 5, -1, 30, 0, 30, false},    // no start: nothing running is added
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobId);
        addJob(c.jobId, c.state);
        const int before = now();
        if (c.startAgo >= 0)
            setItem(c.jobId, kStart, before - c.startAgo);
        if (c.total >= 0)
            setItem(c.jobId, kTotal, c.total);
        unsigned long total = c.callerValue;
        EvLogCapture log;
        EXPECT_TRUE(m_db.getSuspendedTimeForJob(c.jobId, total, nullptr));
        EXPECT_GE(total, c.expected);
        EXPECT_LE(total, c.expected + static_cast<unsigned long>(now() - before));
        EXPECT_TRUE(anyLineContains(log, "Total suspeneded time for job is [" + std::to_string(total) + "]"));
    }
}

// Resume and report inside a caller's transaction: the reads see the
// transaction's own writes, and the commit keeps the total alone.
TEST_P(SuspendedTime, AWholeSuspensionCycleInsideACallersTransaction)
{
    addJob(30, 5);
    ASSERT_TRUE(m_db.updateSuspendedTimeForJob(30, kSuspendOp, nullptr, 0, 0));
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    EXPECT_TRUE(m_db.updateSuspendedTimeForJob(30, kResumeOp, &tran, 0, 2000000000));
    unsigned long total = 0;
    EXPECT_TRUE(m_db.getSuspendedTimeForJob(30, total, &tran));
    EXPECT_LE(total, 2u);
    ASSERT_EQ(0, tran.commitTran(false));
    EXPECT_EQ(0, items(30, kStart));
    EXPECT_EQ(1, items(30, kTotal));
}
