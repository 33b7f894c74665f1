// Flags and small values of a running job in its JMJobInfo row: setters,
// monitor counts, readers and the running tests.
#include "support/LookupsSupport.h"
#include "Db/Tbl/JMRpxJobs.h"
#include "platform/task/JobStateNames.h"

#include <cstring>
#include <functional>
#include <thread>

namespace {

class JobInfoFlags : public LookupsTest {
protected:
    // The job's JMJobInfo row as stored, or null.
    JMJobInfo_t* row(JMJobInfo& t, int job, int zorbitId = kLocalZorbit)
    {
        t.setWhere("jobId = %d AND zorbitId = %d", job, zorbitId);
        return getOneRow(&t, false, -1, 0) == 0 ? t.getDataPtr() : nullptr;
    }
    // -1 when the row is missing, so a missing row can't pass for a count of 0.
    int monitors(int job)
    {
        JMJobInfo t(nullptr);
        JMJobInfo_t* r = row(t, job);
        return r ? r->noOfGUIMonitors : -1;
    }
    static int addPairJob(int job, int monitors)
    {
        return addRow<JMRpxJobs>([&](JMRpxJobs_t& r) {
            r.jobId = job;
            r.zorbitId = kLocalZorbit;
            r.noOfGUIMonitors = monitors;
        });
    }
    // Reads the pair table's monitor count, -1 when the row is missing.
    static int pairMonitors(int job)
    {
        JMRpxJobs t(nullptr);
        t.setWhere("jobId = %d AND zorbitId = %d", job, kLocalZorbit);
        return getOneRow(&t, false, -1, 0) == 0 ? t.getDataPtr()->noOfGUIMonitors : -1;
    }
    // An SQLite trigger that aborts every UPDATE on the table; the tests expect the failure to
    // surface as DB_CONSTRAINT.
    void refuseUpdates(const std::string& table)
    {
        exec("CREATE TRIGGER refuse_" + table + " BEFORE UPDATE ON " + table +
             " BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    }
    // A writable heap copy made with new[], used for the row's char* opUsername; it is not deleted
    // here.
    static char* ownedText(const char* text)
    {
        char* copy = new char[std::strlen(text) + 1];
        std::strcpy(copy, text);
        return copy;
    }
};
DB_MODES(JobInfoFlags);

TEST_P(JobInfoFlags, OneColumnSettersWriteTheirColumnAndForgiveAMissingRow)
{
    ASSERT_EQ(0, addJobInfo(1));
    ASSERT_EQ(0, addJobInfo(2));
    // 5000000123 is beyond the 32-bit int range, so seqNumber must be stored and read as 64-bit.
    const long long sequence = 5000000123LL;
    EXPECT_TRUE(db.setSequenceNumber(1, sequence, kLocalZorbit));
    EXPECT_TRUE(db.setResourceAllocatedForJob(1, true, kLocalZorbit));
    EXPECT_TRUE(db.setRecoveredFromServiceRestart(1, true, kLocalZorbit));
    EXPECT_TRUE(db.setResourceAllocatedForJob(2, false, kLocalZorbit));
    {
        JMJobInfo t(nullptr);
        JMJobInfo_t* r = row(t, 1);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(sequence, r->seqNumber);
        EXPECT_EQ(1, r->resourcesAllocated);
        EXPECT_EQ(1, r->recoveredFromServiceRestart);
    }
    EXPECT_TRUE(db.setRecoveredFromServiceRestart(1, false, kLocalZorbit));
    {
        JMJobInfo t(nullptr);
        EXPECT_EQ(0, row(t, 1)->recoveredFromServiceRestart);
        // Job 2's seqNumber stays 0 after job 1's was set.
        EXPECT_EQ(0, row(t, 2)->seqNumber) << "only the job's own row";
    }

    // Each setter targets a row that isn't there and must still return true.
    const std::function<bool()> setters[] = {
        [&] { return db.setSequenceNumber(9, 1, kLocalZorbit); },
        [&] { return db.setResourceAllocatedForJob(9, true, kLocalZorbit); },
        [&] { return db.setRecoveredFromServiceRestart(1, true, 0); },
    };
    for (const auto& set : setters)
        EXPECT_TRUE(set()) << "a job without row is no failure";
    // From here on every JMJobInfo update aborts, so each setter returns false.
    refuseUpdates("JMJobInfo");
    const std::function<bool()> failing[] = {
        [&] { return db.setSequenceNumber(1, 1, kLocalZorbit); },
        [&] { return db.setResourceAllocatedForJob(1, true, kLocalZorbit); },
        [&] { return db.setRecoveredFromServiceRestart(1, true, kLocalZorbit); },
    };
    for (const auto& set : failing)
        EXPECT_FALSE(set());
}

TEST_P(JobInfoFlags, MonitorCountsLiveOnTheJobInfoOrThePairRow)
{
    ASSERT_EQ(0, addJobInfo(1));
    ASSERT_EQ(0, addPairJob(2, 0));
    // Job 1 has both rows, and its increments must go to JMJobInfo only, leaving the pair row at
    // 7.
    ASSERT_EQ(0, addPairJob(1, 7));  // a job info row wins over a pair row

    EXPECT_TRUE(db.incrementGuiMonitors(1, kLocalZorbit));
    EXPECT_TRUE(db.incrementGuiMonitors(1, kLocalZorbit));
    EXPECT_TRUE(db.incrementGuiMonitors(2, kLocalZorbit));
    EXPECT_TRUE(db.incrementGuiMonitors(3, kLocalZorbit)) << "neither row";
    // After the increments: job 1's info count is 2, its pair row is still 7, and job 2's pair row
    // is 1.
    EXPECT_EQ(2, monitors(1));
    EXPECT_EQ(7, pairMonitors(1));
    EXPECT_EQ(1, pairMonitors(2));

    // Job 1 goes from 2 to 1. Job 2 goes from 1 to 0, and the second decrement leaves it at 0.
    EXPECT_TRUE(db.decrementGuiMonitors(1, kLocalZorbit));
    EXPECT_TRUE(db.decrementGuiMonitors(2, kLocalZorbit));
    EXPECT_TRUE(db.decrementGuiMonitors(2, kLocalZorbit));
    EXPECT_TRUE(db.decrementGuiMonitors(3, kLocalZorbit));
    EXPECT_EQ(1, monitors(1));
    EXPECT_EQ(0, pairMonitors(2)) << "never below 0";

    bool monitored = false;
    EXPECT_TRUE(db.isJobBeingMonitored(1, monitored, kLocalZorbit));
    EXPECT_TRUE(monitored);

    // Resetting zeroes both tables, including job 1's untouched pair count of 7.
    EXPECT_TRUE(db.resetAllGuiMonitors());
    EXPECT_EQ(0, monitors(1));
    EXPECT_EQ(0, pairMonitors(1));
}

TEST_P(JobInfoFlags, ResettingMonitorsTriesBothTablesAndReportsEitherFailure)
{
    ASSERT_EQ(0, addJobInfo(1, [](JMJobInfo_t& r) { r.noOfGUIMonitors = 4; }));
    ASSERT_EQ(0, addPairJob(2, 5));
    refuseUpdates("JMRpxJobs");
    // Returns false because the pair table's update is refused.
    EXPECT_FALSE(db.resetAllGuiMonitors());
    EXPECT_EQ(0, monitors(1)) << "the first table was reset all the same";
    // The pair row keeps its 5 because its update was refused.
    EXPECT_EQ(5, pairMonitors(2));
    // Job 2 has only a pair row, so its increment hits the refused update and fails.
    EXPECT_FALSE(db.incrementGuiMonitors(2, kLocalZorbit));
}

TEST_P(JobInfoFlags, ConcurrentMonitorsLoseNoCount)
{
    ASSERT_EQ(0, addJobInfo(1));
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            // Each thread uses its own KMManageDBForJM instance.
            KMManageDBForJM own;
            for (int n = 0; n < kEach; ++n)
                if (!own.incrementGuiMonitors(1, kLocalZorbit))
                    ++failures;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, failures.load());
    // 4 threads times 25 increments gives 100; any lost update leaves the count lower.
    EXPECT_EQ(kThreads * kEach, monitors(1));
}

TEST_P(JobInfoFlags, TextSettersKeepQuotesAndLogFailures)
{
    ASSERT_EQ(0, addJobInfo(1));
    // The text holds quotes, a backslash, a semicolon and a comment marker, all of which must be
    // stored as they are.
    const std::string restart = "path='C:\\it''s'; --x";
    EXPECT_TRUE(db.setRestartStringForJobId(1, restart, kLocalZorbit));
    EXPECT_TRUE(db.setUserForCurrentOperation(1, "o'brien", kLocalZorbit));
    {
        JMJobInfo t(nullptr);
        JMJobInfo_t* r = row(t, 1);
        ASSERT_NE(nullptr, r);
        ASSERT_NE(nullptr, r->restartString);
        EXPECT_EQ(restart, r->restartString);
        EXPECT_STREQ("o'brien", r->opUsername);
    }
    EXPECT_TRUE(db.setRestartStringForJobId(2, "x", kLocalZorbit)) << "a job without row is no failure";
    EXPECT_TRUE(db.setUserForCurrentOperation(2, "x", kLocalZorbit));

    EvLogCapture capture;
    // A null user returns false, logs nothing and leaves the stored user as it was.
    EXPECT_FALSE(db.setUserForCurrentOperation(1, nullptr, kLocalZorbit));
    EXPECT_TRUE(capture.empty());
    std::string user;
    EXPECT_TRUE(db.getUserForCurrentOperation(1, user, kLocalZorbit));
    EXPECT_EQ("o'brien", user) << "a null user touches nothing";

    refuseUpdates("JMJobInfo");
    EXPECT_FALSE(db.setRestartStringForJobId(1, "y", kLocalZorbit));
    EXPECT_FALSE(db.setUserForCurrentOperation(1, "y", kLocalZorbit));
    // One failure line per refused setter, in call order, each naming its field.
    ASSERT_EQ(2u, capture.size());
    const char* format = "Failed to update job info in table [%s], for field [%s] with error [%d], [%s].";
    const int code = DB_CONSTRAINT;
    EXPECT_EQ(lineOf(format, "JMJobInfo", "restartString", code, DBtable::getErrorStr(code).c_str()),
              capture.texts()[0]);
    EXPECT_EQ(lineOf(format, "JMJobInfo", "opUsername", code, DBtable::getErrorStr(code).c_str()),
              capture.texts()[1]);
}

TEST_P(JobInfoFlags, ReadersPickTheirColumnAndAnswerForMissingRowsAndErrors)
{
    ASSERT_EQ(0, addJobInfo(1, [](JMJobInfo_t& r) {
                  // A reason of "12,13," counts as set for job 1; job 2 keeps the default and
                  // counts as not set.
                  std::strcpy(r.failureReason, "12,13,");
                  r.combPriority = 166;
                  r.restartable = 1;
                  r.preemptable = 1;
                  r.noOfGUIMonitors = 0;
                  r.recoveredFromServiceRestart = 1;
                  r.resourcesAllocated = 0;
                  r.opUsername = JobInfoFlags::ownedText("admin");
              }));
    ASSERT_EQ(0, addJobInfo(2, [](JMJobInfo_t& r) { r.resourcesAllocated = 1; }));

    EXPECT_TRUE(db.isJobPendingReasonSetForJob(1, kLocalZorbit));
    EXPECT_FALSE(db.isJobPendingReasonSetForJob(2, kLocalZorbit));
    EXPECT_FALSE(db.areResourcesAllocatedForJob(1, kLocalZorbit));
    EXPECT_TRUE(db.areResourcesAllocatedForJob(2, kLocalZorbit));

    int priority = -1;
    bool restartable = false;
    bool preemptable = false;
    EXPECT_TRUE(db.GetPriorityAndRestartableForJobID(1, priority, restartable, &preemptable, kLocalZorbit));
    EXPECT_EQ(166, priority);
    EXPECT_TRUE(restartable);
    EXPECT_TRUE(preemptable);
    // Job 2 has default values: priority 0 and not restartable; the preemptable output may be
    // null.
    EXPECT_TRUE(db.GetPriorityAndRestartableForJobID(2, priority, restartable, nullptr, kLocalZorbit));
    EXPECT_EQ(0, priority);
    EXPECT_FALSE(restartable);

    bool flag = true;
    EXPECT_TRUE(db.isJobBeingMonitored(1, flag, kLocalZorbit));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(db.isRecoveredFromServiceRestart(1, flag, kLocalZorbit));
    EXPECT_TRUE(flag);
    std::string user = "before";
    EXPECT_TRUE(db.getUserForCurrentOperation(1, user, kLocalZorbit));
    EXPECT_EQ("admin", user);
    // Job 2's opUsername is null, and it reads back as an empty string.
    EXPECT_TRUE(db.getUserForCurrentOperation(2, user, kLocalZorbit));
    EXPECT_EQ("", user) << "a null user reads as empty";

    // No row (job 3): each answer as its own, outputs untouched, nothing logged.
    EvLogCapture capture;
    // Sentinel values, so the checks below can prove the outputs were left untouched.
    user = "before";
    flag = true;
    priority = -1;
    // With no row: no pending reason, resources count as allocated, the priority, monitored and
    // recovered readers fail, and the user reader succeeds without writing.
    EXPECT_FALSE(db.isJobPendingReasonSetForJob(3, kLocalZorbit));
    EXPECT_TRUE(db.areResourcesAllocatedForJob(3, kLocalZorbit));
    EXPECT_FALSE(db.GetPriorityAndRestartableForJobID(3, priority, restartable, nullptr, kLocalZorbit));
    EXPECT_FALSE(db.isJobBeingMonitored(3, flag, kLocalZorbit));
    EXPECT_FALSE(db.isRecoveredFromServiceRestart(3, flag, kLocalZorbit));
    EXPECT_TRUE(db.getUserForCurrentOperation(3, user, kLocalZorbit));
    EXPECT_EQ("before", user);
    EXPECT_TRUE(flag);
    EXPECT_EQ(-1, priority);
    EXPECT_TRUE(capture.empty());

    // A database error.
    breakTable("JMJobInfo");
    // On a database error the pending reason and resource readers answer true; the others fail and
    // leave their outputs alone.
    EXPECT_TRUE(db.isJobPendingReasonSetForJob(1, kLocalZorbit));
    EXPECT_TRUE(db.areResourcesAllocatedForJob(1, kLocalZorbit));
    EXPECT_FALSE(db.GetPriorityAndRestartableForJobID(1, priority, restartable, nullptr, kLocalZorbit));
    EXPECT_FALSE(db.isJobBeingMonitored(1, flag, kLocalZorbit));
    EXPECT_FALSE(db.isRecoveredFromServiceRestart(1, flag, kLocalZorbit));
    EXPECT_FALSE(db.getUserForCurrentOperation(1, user, kLocalZorbit));
    EXPECT_EQ("before", user);
    EXPECT_EQ(-1, priority);
}

TEST_P(JobInfoFlags, RunningTestsByState)
{
    // Only state 1 counts as on RUNNING. States 1, 6, 7, 8, 13, 17 and 18 count as running; the
    // rest, including -1 and 33, do not.
    const struct {
        int state;
        bool onRunning;
        bool running;
    } cases[] = {{1, true, true},   {6, false, true},   {7, false, true},  {8, false, true},
                 {13, false, true}, {17, false, true},  {18, false, true}, {0, false, false},
                 {4, false, false}, {5, false, false},  {14, false, false}, {19, false, false},
                 {-1, false, false}, {33, false, false}};
    int job = 10;
    for (const auto& c : cases) {
        ASSERT_EQ(0, addJobInfo(++job, c.state));
        // The output is preset to the opposite of the expected answer, so the check proves it was
        // written.
        bool running = !c.running;
        std::string name;
        // -9 is a sentinel, so the check below proves the state was written.
        KMJobState state = static_cast<KMJobState>(-9);
        EXPECT_TRUE(db.isJobRunning(job, running, &name, &state, kLocalZorbit));
        EXPECT_EQ(c.running, running) << "state " << c.state;
        EXPECT_EQ(c.state, state);
        EXPECT_EQ(getJobStateName(static_cast<KMJobState>(c.state)), name);
        running = !c.onRunning;
        EXPECT_TRUE(db.isJobOnRUNNINGState(job, running, nullptr, nullptr, kLocalZorbit));
        EXPECT_EQ(c.onRunning, running) << "state " << c.state;
    }
}

TEST_P(JobInfoFlags, AJobWithOnlyItsMasterRowIsReportedFinished)
{
    // Both master rows are given state 4 and differ only in their last argument.
    ASSERT_EQ(0, addMaster(1, 4, 0, 1));
    ASSERT_EQ(0, addMaster(2, 4, 0, 0));
    for (int job : {1, 2}) {
        bool running = true;
        std::string name;
        KMJobState state = static_cast<KMJobState>(1);
        EXPECT_TRUE(db.isJobRunning(job, running, &name, &state, kLocalZorbit)) << "whatever the master status";
        EXPECT_FALSE(running);
        EXPECT_EQ(4, state);
        EXPECT_EQ(getJobStateName(static_cast<KMJobState>(4)), name);
        running = true;
        EXPECT_TRUE(db.isJobOnRUNNINGState(job, running, nullptr, nullptr, kLocalZorbit));
        EXPECT_FALSE(running);
    }
    bool running = true;
    std::string name = "before";
    KMJobState state = static_cast<KMJobState>(1);
    // Job 3 has no row at all: both calls fail and leave every output as it was.
    EXPECT_FALSE(db.isJobRunning(3, running, &name, &state, kLocalZorbit));
    EXPECT_FALSE(db.isJobOnRUNNINGState(3, running, &name, &state, kLocalZorbit));
    EXPECT_TRUE(running);
    EXPECT_EQ("before", name);
    EXPECT_EQ(1, state);
}

}  // namespace
