// Job ids from the database: never the same id twice, across threads,
// processes and a reopened database; 0 and two log lines when none is had.
#include "support/JmTestSupport.h"
#include "jobmanager/JMAppMgr.h"
#include "platform/log/EvLogCapture.h"

#include <cstdio>
#include <set>
#include <thread>
#include <vector>

// Adds to DbTest a way to restart the database in the same folder, so a test can check what
// survives in the file and what was held only in memory.
class JobIds : public DbTest {
protected:
    // Closes the database, opens the same m_folder again and installs the schema once more, as a
    // restarted process would. An ASSERT failing here returns only from this helper, so the
    // calling test goes on running after it.
    void reopen()
    {
        kmdb::closeDatabase();
        kmdb::DatabaseOptions options;
        options.folder = m_folder;
        ASSERT_EQ(0, kmdb::openDatabase(options));
        std::string error;
        ASSERT_EQ(0, kmdb::installSchema(&error)) << error;
    }
};

TEST_F(JobIds, OneAfterAnotherFromOne)
{
    JMAppMgr mgr;
    EvLogCapture capture;
    // On a freshly installed schema the first id is 1 and each call adds one. The empty capture
    // checks that a successful call logs nothing.
    for (long long expected = 1; expected <= 5; ++expected)
        EXPECT_EQ(expected, mgr.getNextJobID());
    EXPECT_TRUE(capture.empty());
}

TEST_F(JobIds, EightThreadsGetTenThousandDistinctIds)
{
    const int threads = 8, perThread = 1250;
    std::vector<std::vector<long long>> got(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // Each thread makes its own JMAppMgr, so no two threads ever share one object's state.
            JMAppMgr mgr;
            for (int i = 0; i < perThread; ++i)
                got[t].push_back(mgr.getNextJobID());
        });
    for (std::thread& w : workers)
        w.join();
    std::set<long long> all;
    for (const std::vector<long long>& ids : got) {
        for (size_t i = 1; i < ids.size(); ++i)
            EXPECT_LT(ids[i - 1], ids[i]) << "a thread's ids only grow";
        all.insert(ids.begin(), ids.end());
    }
    // 8 × 1250 = 10000 ids. With 10000 distinct values, the smallest 1 and the largest 10000, the
    // ids must be exactly 1..10000, with no gap and no repeat.
    EXPECT_EQ(size_t(threads * perThread), all.size());
    EXPECT_EQ(0, all.count(0)) << "no failures";
    EXPECT_EQ(1, *all.begin());
    EXPECT_EQ(threads * perThread, *all.rbegin()) << "none skipped";
}

TEST_F(JobIds, AReopenedDatabaseGoesOnFromTheLastId)
{
    JMAppMgr mgr;
    for (int i = 0; i < 3; ++i)
        mgr.getNextJobID();
    reopen();
    // Ids 1, 2 and 3 were taken before the reopen, and the same mgr then gets 4, so the last id
    // was kept in the file rather than in mgr.
    EXPECT_EQ(4, mgr.getNextJobID());
}

TEST_F(JobIds, ACounterMadeOnADatabaseWithJobsStartsAfterThem)
{
    // With the counter table dropped, installSchema makes it again. It starts after the largest
    // job id already stored: the larger of 500 in JMJobStats and 320 in TM_Jobs is 500, so the
    // first id is 501.
    exec("DROP TABLE TM_JobIdCounter");
    exec("INSERT INTO JMJobStats (jobId, zorbitId, status) VALUES (500, 2, 1)");
    exec("INSERT INTO TM_Jobs (jobId, jobRequestId, status) VALUES (320, 0, 0)");
    std::string error;
    ASSERT_EQ(0, kmdb::installSchema(&error)) << error;
    JMAppMgr mgr;
    EXPECT_EQ(501, mgr.getNextJobID());
    // Installing again keeps the counter where it is.
    ASSERT_EQ(0, kmdb::installSchema(&error)) << error;
    EXPECT_EQ(502, mgr.getNextJobID());
}

TEST_F(JobIds, TwoProcessesAndThisOneNeverShareAnId)
{
    const int perProcess = 1500;
    // The folder is put in single quotes so that a path with spaces reaches the child as a single
    // argument.
    const std::string command = std::string(JM_CHILD) + " ids '" + m_folder + "' " + std::to_string(perProcess);
    FILE* a = ::popen(command.c_str(), "r");
    FILE* b = ::popen(command.c_str(), "r");
    ASSERT_TRUE(a && b);
    std::vector<long long> mine;
    JMAppMgr mgr;
    // This process takes its ids while both children run, so all three draw from the same database
    // file at the same time.
    for (int i = 0; i < perProcess; ++i)
        mine.push_back(mgr.getNextJobID());
    std::multiset<long long> all(mine.begin(), mine.end());
    for (FILE* child : {a, b}) {
        char line[64];
        int ids = 0;
        bool done = false;
        // Reads until the child prints "done" or its output ends. A child that stops early leaves
        // done false and fewer ids.
        while (std::fgets(line, sizeof line, child)) {
            if (std::string(line) == "done\n") {
                done = true;
                break;
            }
            all.insert(std::atoll(line));
            ++ids;
        }
        EXPECT_TRUE(done);
        EXPECT_EQ(perProcess, ids);
        // pclose gives the child's wait status. jm_child returns 2 for bad arguments and 3 when it
        // cannot open the database.
        EXPECT_EQ(0, ::pclose(child));
    }
    EXPECT_EQ(size_t(3 * perProcess), all.size());
    // The multiset keeps duplicates and the set drops them, so the two sizes are equal only if no
    // id came out twice.
    EXPECT_EQ(size_t(3 * perProcess), std::set<long long>(all.begin(), all.end()).size()) << "every id once";
    EXPECT_EQ(0u, all.count(0));
}

TEST_F(JobIds, NoIdPastTheLargest32BitIdAndTheCounterStays)
{
    // 2147483646 is one below the largest signed 32-bit value, 2147483647. The next call gets that
    // largest value and the call after it must fail.
    exec("UPDATE TM_JobIdCounter SET lastJobId = 2147483646");
    JMAppMgr mgr;
    EXPECT_EQ(2147483647, mgr.getNextJobID());
    EvLogCapture capture;
    EXPECT_EQ(0, mgr.getNextJobID()) << "never wraps to a negative or reused id";
    // A failed call writes two log lines. The first comes from the service and the second from
    // getNextJobID, with job id 0.
    ASSERT_EQ(2u, capture.size());
    const std::string error = DBtable::getErrorStr(100);
    EXPECT_EQ(EvDebug::kErrorLevel, capture.records()[0].level);
    EXPECT_EQ("Service   ", capture.records()[0].tag);
    EXPECT_EQ("Cannot get Next Job Id, error [" + error + "]", capture.records()[0].text);
    EXPECT_EQ("JMAppMgr::getNextJobID()", capture.records()[1].tag);
    EXPECT_EQ(0, capture.records()[1].jobId);
    EXPECT_EQ("Database error encountered opening cursor [TM_GetNextJobId], Error = [" + error + "].",
              capture.records()[1].text);
    // A third call also gives 0, so a failure leaves the counter at 2147483647.
    EXPECT_EQ(0, mgr.getNextJobID());
}

TEST_F(JobIds, ADatabaseErrorIsZeroWithTheDatabasesText)
{
    // Without the counter table the call fails inside the database. The first log line then
    // carries the database's own message, which names the table.
    exec("DROP TABLE TM_JobIdCounter");
    JMAppMgr mgr;
    EvLogCapture capture;
    EXPECT_EQ(0, mgr.getNextJobID());
    ASSERT_EQ(2u, capture.size());
    EXPECT_NE(std::string::npos, capture.records()[0].text.find("TM_JobIdCounter")) << capture.records()[0].text;
    EXPECT_EQ(0u, capture.records()[1].text.find("Database error encountered opening cursor [TM_GetNextJobId], Error = ["));
}
