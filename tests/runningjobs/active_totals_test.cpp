// The active-job totals against plain counts: after several threads have
// added jobs, changed their states and operation types, deleted them and
// rolled transactions back at random, each total is the COUNT(*) SQLite
// itself gives for its condition as written.
#include "RunningJobRows.h"

#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "platform/db/Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace rj {
namespace {

// Compares the totals KMManageDBForJM reports with counts taken on a second, read-only SQLite
// connection to the same main.db, so the reference count goes through none of the code under test.
class ActiveTotals : public RunningJobsTest {
protected:
    // COUNT(*) of a condition, on a plain connection of the test's own.
    long long plainCount(const std::string& from, const std::string& condition)
    {
        sqlite3* raw = nullptr;
        long long n = -1;
        // n stays -1 when the open, prepare or step fails, which marks a count that could not be
        // taken.
        if (sqlite3_open_v2((m_folder + "/main.db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            const std::string sql = "SELECT COUNT(*) FROM " + from + " WHERE " + condition;
            if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                n = sqlite3_column_int64(stmt, 0);
            // Finalizing and closing run on every path; SQLite treats a null statement or
            // connection here as a no-op.
            sqlite3_finalize(stmt);
        }
        sqlite3_close(raw);
        return n;
    }
    void expectPlainCounts()
    {
        // Each row pairs the flags passed to getTotalNumberOfJobsActiveJobs with the condition its
        // total must equal, e.g. all = true, ignoreSuspended = true counts zorbit 2 rows of
        // JMJobInfo whose state is not 5, 14 or 20.
        const struct {
            bool all, ignoreSuspended;
            const char* condition;
        } totals[] = {
            {true, true, "zorbitId = 2 AND state NOT IN (5,14,20)"},
            {true, false, "zorbitId = 2 AND opType <> 0"},
            {false, true, "zorbitId = 2 AND opType NOT IN (33,17) AND state NOT IN (5,14,20)"},
            {false, false, "zorbitId = 2 AND opType NOT IN (33,17)"},
        };
        for (const auto& t : totals)
            EXPECT_EQ(plainCount("JMJobInfo", t.condition), db.getTotalNumberOfJobsActiveJobs(t.all, t.ignoreSuspended))
                << t.condition;
        unsigned long running = 0;
        EXPECT_TRUE(db.GetRunningAndWaitingBackupCount(0, running));
        // The running and waiting backup count must equal the RunningBackups rows in state 1 or 3.
        EXPECT_EQ(plainCount("RunningBackups", "state IN(1,3)"), static_cast<long long>(running));
    }
    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, ActiveTotals, ::testing::Values(1, 0), modeName);

// One thread's random work on jobs of its own (ids from `first` on). Every
// write that fails would show as a difference, so each is checked.
void randomWork(int first, unsigned seed, int steps)
{
    // Seeded per thread so each thread's sequence of choices repeats from run to run; only the
    // interleaving of the threads varies.
    std::mt19937 rng(seed);
    // Picks uniformly among the listed values, so repeats weight the choice: {2, 2, 2, 3} gives
    // zorbit 2 three times in four.
    auto pick = [&rng](std::initializer_list<int> values) {
        return *(values.begin() + std::uniform_int_distribution<size_t>(0, values.size() - 1)(rng));
    };
    std::vector<int> jobs;
    // Writes the master row, then JMJobInfo with the same zorbit, and half the time a JMBkpJobInfo
    // row for application 7, all in tran when one is given.
    auto addJob = [&](DBtran* tran, int jobId) {
        JMJobStats master(tran);
        master.getDataPtr()->jobId = jobId;
        master.getDataPtr()->zorbitId = pick({2, 2, 2, 3});
        JMJobInfo info(tran);
        info.getDataPtr()->jobId = jobId;
        info.getDataPtr()->zorbitId = master.getDataPtr()->zorbitId;
        info.getDataPtr()->opType = pick({0, 4, 4, 11, 17, 33});
        info.getDataPtr()->state = pick({1, 1, 3, 5, 14, 20, 21});
        EXPECT_EQ(0, master.rowInsert(false));
        EXPECT_EQ(0, info.rowInsert(false));
        if (pick({0, 1}) == 1) {
            JMBkpJobInfo backup(tran);
            backup.getDataPtr()->jobId = jobId;
            backup.getDataPtr()->zorbitId = master.getDataPtr()->zorbitId;
            backup.getDataPtr()->applicationId = 7;
            EXPECT_EQ(0, backup.rowInsert(false));
        }
    };
    auto change = [&](DBtran* tran, int jobId, const char* column, int value) {
        JMJobInfo info(tran);
        info.setWhere("jobId = %d", jobId);
        const int rc = info.rowUpdate("%s = %d", column, value);
        // A change that touches no row, DB_NO_DATA, is accepted as well as success.
        EXPECT_TRUE(rc == 0 || rc == DB_NO_DATA) << rc;
    };
    for (int step = 0, next = first; step < steps; ++step) {
        // With no jobs yet the step always adds one; otherwise the eight entries give adding and
        // state changes 2 in 8 each and the other four kinds 1 in 8 each.
        const int what = jobs.empty() ? 0 : pick({0, 0, 1, 1, 2, 3, 4, 5});
        const int job = jobs.empty() ? 0 : jobs[std::uniform_int_distribution<size_t>(0, jobs.size() - 1)(rng)];
        switch (what) {
        case 0:  // a new job, on its own or in a transaction
            if (pick({0, 1}) == 1) {
                DBtran tran;
                // ASSERT_* in this void function returns from randomWork, ending only this
                // thread's work.
                ASSERT_EQ(0, tran.startTran());
                addJob(&tran, next);
                ASSERT_EQ(0, tran.commitTran(false));
            } else {
                addJob(nullptr, next);
            }
            // Ids grow by one per added job; at most kSteps of them fit well inside the 10000 ids
            // between threads' starting points.
            jobs.push_back(next++);
            break;
        case 1:
            change(nullptr, job, "state", pick({1, 3, 5, 14, 20, 21}));
            break;
        case 2:
            change(nullptr, job, "opType", pick({0, 4, 17, 33}));
            break;
        case 3: {  // the job goes, its rows with it
            JMJobStats master(nullptr);
            master.setWhere("jobId = %d", job);
            EXPECT_EQ(0, master.rowDelete());
            // Dropped from the list so no later step picks a deleted job.
            jobs.erase(std::find(jobs.begin(), jobs.end(), job));
            break;
        }
        case 4: {  // only its backup row goes
            JMBkpJobInfo backup(nullptr);
            backup.setWhere("jobId = %d", job);
            const int rc = backup.rowDelete();
            // DB_NO_DATA is expected when the job never had a backup row or it was already
            // deleted.
            EXPECT_TRUE(rc == 0 || rc == DB_NO_DATA) << rc;
            break;
        }
        default: {  // work that is rolled back
            DBtran tran;
            ASSERT_EQ(0, tran.startTran());
            // The rolled-back job takes an id 500000 above next, outside every thread's range, and
            // next does not advance; its insert, the state change and the delete must all leave no
            // trace after rollbackTran.
            addJob(&tran, next + 500000);
            change(&tran, job, "state", 1);
            JMJobStats master(&tran);
            master.setWhere("jobId = %d", job);
            EXPECT_EQ(0, master.rowDelete());
            ASSERT_EQ(0, tran.rollbackTran());
        }
        }
    }
}

TEST_P(ActiveTotals, EqualPlainCountsAfterRandomWorkOfSeveralThreads)
{
    // Application 7 is the one every backup row written by randomWork names.
    application(7, 5, 33);
    // Sets the writer timeout to 60000 ms before four threads write at once, since every failed
    // write is reported as a test failure.
    kmdb::setWriterTimeoutMs(60000);
    constexpr int kThreads = 4, kSteps = 120;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(randomWork, (round * kThreads + t + 1) * 10000, 1000u * round + t, kSteps);
        for (std::thread& t : threads)
            t.join();
        SCOPED_TRACE(round);
        // Counts are compared only after all threads have joined, so no write is in flight.
        expectPlainCounts();
    }
    // Guards against every total matching only because nothing was left to count.
    EXPECT_GT(plainCount("JMJobInfo", "zorbitId = 2"), 0) << "the work left jobs to count";
}

}  // namespace
}  // namespace rj
