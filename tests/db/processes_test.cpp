// The database layer with more than one process on the same folder: one
// writer at a time across processes, one timeout for the whole wait, and
// transactions over live and history rows, or writes run as a group, that a
// kill cannot split.
#include "support/DbFixture.h"
#include "ChildProcess.h"
#include "LayerHelpers.h"
#include "Db/Cursor/JMGetRowCount.h"
#include "Db/Tbl/JMJobStats.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// A count through the layer, on this process's own connection.
int count(const char* table, const char* condition = "1 = 1")
{
    JMGetRowCount c(nullptr);
    c.setValues(table, condition);
    const int rc = getOneRow(&c, false, -1, 0);
    return rc == 0 ? c.getDataPtr()->rowCount : -rc;
}

} // namespace

class Processes : public DbTest {};

TEST_F(Processes, TwoProcessesWriteAtOnceWithoutLossOrDamage)
{
    const int perChild = 300;
    Child a = spawnChild({"write", m_folder, "1", std::to_string(perChild), "30000"});
    Child b = spawnChild({"write", m_folder, "100001", std::to_string(perChild), "30000"});
    ASSERT_GT(a.pid, 0);
    ASSERT_GT(b.pid, 0);
    // This process writes too, in between.
    int mine = 0;
    for (int job = 200001; job < 200001 + perChild; ++job)
        mine += insertJob(job) == 0;
    const std::string expected = "committed " + std::to_string(perChild) + " deadlocks 0 errors 0";
    EXPECT_EQ(expected, a.readLine());
    EXPECT_EQ(expected, b.readLine());
    EXPECT_EQ(0, a.wait());
    EXPECT_EQ(0, b.wait());
    EXPECT_EQ(perChild, mine);
    EXPECT_EQ(3 * perChild, count("JMJobStats"));
    EXPECT_EQ(2 * perChild, count("history.JMJobInfoHistory"));
    EXPECT_EQ("ok", integrity(m_folder));
}

// The holder keeps its transaction until told, so the write meets it
// however slowly either process runs.
TEST_F(Processes, AWriterWaitsOneTimeoutInAllForAnotherProcess)
{
    EXPECT_EQ(0, count("JMJobStats")); // this thread's connection is open before the change below
    Child holder = spawnChild({"hold", m_folder});
    ASSERT_GT(holder.pid, 0);
    ASSERT_EQ("holding", holder.readLine());
    // Long enough that a second timeout on top could not hide in the time a
    // busy machine adds to the first.
    constexpr int kTimeoutMs = 5000;
    kmdb::setWriterTimeoutMs(kTimeoutMs);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DB_DEADLOCK, insertJob(7));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // One budget for both waits (the lock file, then SQLite's busy wait):
    // the whole timeout (the wait gives up only once the clock is past the
    // deadline it set after start), and not a second one on top.
    EXPECT_GE(waited.count(), kTimeoutMs);
    EXPECT_LT(waited.count(), 2 * kTimeoutMs);
    kmdb::setWriterTimeoutMs(60000);
    // The holder lets go once this thread's write has the process's turn
    // and waits for the file lock (or, should it not wait, has written).
    const uint64_t me = kmdb::currentThreadToken();
    std::atomic<bool> wrote{false}, released{false};
    std::thread release([&] {
        while (!kmdb::writerLock().heldBy(me) && !wrote)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        released = true;
        holder.release();
    });
    EXPECT_EQ(0, insertJob(8));
    wrote = true;
    EXPECT_TRUE(released.load()) << "waits for the holder to commit";
    release.join();
    EXPECT_EQ(0, holder.wait());
    EXPECT_EQ(2, count("JMJobStats"));
}

// A child commits transactions that write a live row and its history row
// until it is killed at a random moment after its first commit; after each
// kill both rows of every job are there, or neither, and every round's
// commits stay.
TEST_F(Processes, AKillNeverSplitsALiveRowFromItsHistoryRow)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(1, 40);
    int committed = 0;
    for (int round = 0; round < 100; ++round) {
        Child child = spawnChild({"loop", m_folder, std::to_string(1 + round * 100000)});
        ASSERT_GT(child.pid, 0);
        ASSERT_EQ("looping", child.readLine());
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        ::kill(child.pid, SIGKILL);
        EXPECT_EQ(-SIGKILL, child.wait());
        ASSERT_EQ(0, count("JMJobStats",
                           "jobId NOT IN (SELECT jobId FROM history.JMJobInfoHistory)"))
            << "round " << round;
        ASSERT_EQ(0, count("history.JMJobInfoHistory", "jobId NOT IN (SELECT jobId FROM JMJobStats)"))
            << "round " << round;
        committed = count("JMJobStats");
    }
    EXPECT_GE(committed, 100) << "each round committed before its kill";
    EXPECT_EQ("ok", integrity(m_folder));
}

// A child inserts rows from eight threads, each write outside a transaction,
// so that the writer letting go runs those queued behind it as one group; it
// is killed after a random number of outcomes. Every write it reported
// committed is there, none it reported refused is, and the file is whole.
TEST_F(Processes, AKillMidGroupKeepsEveryReportedWriteAndNoRefusedOne)
{
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> outcomes(20, 400);
    int refused = 0;
    for (int round = 0; round < 30; ++round) {
        Child child = spawnChild({"group", m_folder, std::to_string(1 + round * 10000000), "8"});
        ASSERT_GT(child.pid, 0);
        const size_t killAfter = static_cast<size_t>(outcomes(random));
        std::vector<std::string> lines;
        for (std::string line; lines.size() < killAfter && !(line = child.readLine()).empty();)
            lines.push_back(line);
        ::kill(child.pid, SIGKILL);
        for (std::string line; !(line = child.readLine()).empty();)
            lines.push_back(line);
        EXPECT_EQ(-SIGKILL, child.wait());
        ASSERT_GE(lines.size(), killAfter) << "the child stopped by itself in round " << round;
        for (const std::string& line : lines) {
            int job = 0, rc = 0;
            if (std::sscanf(line.c_str(), "ok %d", &job) == 1) {
                ASSERT_EQ(1, count("JMJobStats", ("jobId = " + std::to_string(job)).c_str())) << line;
            } else {
                ASSERT_EQ(2, std::sscanf(line.c_str(), "failed %d %d", &job, &rc)) << line;
                EXPECT_EQ(DB_CONSTRAINT, rc) << line;
                EXPECT_EQ(0, job % 5) << line;
                ASSERT_EQ(0, count("JMJobStats", ("jobId = " + std::to_string(job)).c_str())) << line;
                ++refused;
            }
        }
        ASSERT_EQ("ok", integrity(m_folder)) << "round " << round;
    }
    EXPECT_GT(refused, 0);
}
