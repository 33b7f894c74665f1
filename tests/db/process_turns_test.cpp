// A process that sees another waiting for the writer lock leaves it the lock
// after a turn, however its own writes come: from one thread or several,
// transactions held open or as short as they come, back to back. Processes
// take it in the order they came, and one killed in line stalls nobody.
#include "support/DbFixture.h"
#include "ChildProcess.h"
#include "Eventually.h"
#include "LayerHelpers.h"

#include "platform/db/WriterLock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// Names of this file's own: test programs build several files as one unit.
namespace process_turns {

using Clock = std::chrono::steady_clock;

// This process's write: a single insert, or one inside a DBtran of its own.
int writeOne(int job, bool inTransaction)
{
    if (!inTransaction)
        return insertJob(job);
    DBtran tran;
    int rc = tran.startTran();
    if (rc == 0)
        rc = insertJob(job, 2, &tran);
    if (rc != 0) {
        tran.rollbackTran();
        return rc;
    }
    return tran.commitTran(false);
}

// Until the busy process has committed more than `than` (a read: it waits
// for no writer); false if it stopped committing for a minute.
bool commitsPast(int first, int span, int than)
{
    return eventually([&] { return jobsFrom(first, span) > than; });
}

struct Busy {
    const char* name;
    int threads;
    int pauseMs; // how long each of its transactions stays open
};

const Busy kBusy[] = {
    {"one thread, 20 ms transactions", 1, 20},
    {"one thread, 1 ms transactions", 1, 1},
    {"one thread, transactions as short as they come", 1, 0},
    {"four threads, transactions as short as they come", 4, 0},
};

constexpr int kWrites = 20;
constexpr int kSpan = 100000000; // a busy process's job ids
constexpr int kTurnMs = 5;       // a process's turn while another waits (docs/design.md, One writer)

} // namespace process_turns

class ProcessTurns : public DbTest {};

// The busy process commits until told to stop, and is told only once this
// process's writes are done; before each, this process waits until it has
// committed again, so that every write comes while it is busy. Before, it
// kept the file lock whenever its own threads had none waiting in line, and
// its turn began again at each transaction: a write here got in only by
// chance, in the moment between two of its transactions, after dozens of
// them (seconds beside 20 ms ones), or got 1025 past the timeout, which is
// over a thousand of its turns. Each case prints this process's waits.
TEST_F(ProcessTurns, AWriterGetsItsTurnBesideAnotherProcessCommittingBackToBack)
{
    using namespace process_turns;
    kmdb::setWriterTimeoutMs(30000);
    for (size_t i = 0; i < std::size(kBusy); ++i) {
        const Busy& b = kBusy[i];
        SCOPED_TRACE(b.name);
        const int first = 1 + static_cast<int>(i) * kSpan, mine = 2000000000 + static_cast<int>(i) * 1000;
        Child busy = spawnChild({"busy", m_folder, std::to_string(first), std::to_string(b.threads),
                                 std::to_string(b.pauseMs)});
        ASSERT_GT(busy.pid, 0);
        struct StopOnExit { // a case that stops half-way stops it too
            Child& child;
            ~StopOnExit() { child.release(); }
        } stop{busy};
        ASSERT_EQ("busy", busy.readLine());
        std::vector<double> waits;
        int waitedThrough = 0; // its commits while this process's writes waited
        for (int w = 0; w < kWrites; ++w) {
            const int before = jobsFrom(first, kSpan);
            const auto start = Clock::now();
            EXPECT_EQ(0, writeOne(mine + w, w % 2 == 1)) << "write " << w;
            waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            const int after = jobsFrom(first, kSpan);
            waitedThrough += after - before;
            ASSERT_TRUE(commitsPast(first, kSpan, after)) << "the busy process stopped after write " << w;
        }
        // A transaction held open lasts at least its pause, however fast the
        // machine: a turn holds at most kTurnMs / pause + 1 of them. Twice
        // that on average leaves room for a write that, on a crowded machine,
        // missed the moment left to it and waited for another turn. How many
        // transactions as short as they come make a turn is the machine's
        // speed: for those, the results and the waits printed.
        if (b.pauseMs > 0) {
            const int perTurn = kTurnMs / b.pauseMs + 1;
            EXPECT_LE(waitedThrough, 2 * perTurn * kWrites) << "writes waited for run after run of its transactions";
        }
        const BusyReport report = stopBusy(busy);
        ASSERT_GE(report.committed, 0) << report.line;
        EXPECT_EQ(0, report.exit);
        EXPECT_EQ(0, report.errors);
        EXPECT_EQ(report.committed, jobsFrom(first, kSpan)) << "every commit it reported is there";
        EXPECT_EQ(kWrites, jobsFrom(mine, kWrites));
        std::sort(waits.begin(), waits.end());
        std::printf("[ waits    ] beside %s: median %.1f ms, worst %.1f ms, through %d of its commits\n", b.name,
                    waits[kWrites / 2], waits.back(), waitedThrough);
    }
    EXPECT_EQ("ok", integrity(m_folder));
}

namespace process_turns {

constexpr int kBusyProcesses = 3;
constexpr int kLineWrites = 40;

// The first column of a query's rows, on a connection of its own.
std::vector<int> column(const std::string& folder, const char* sql)
{
    std::vector<int> values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            values.push_back(sqlite3_column_int(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return values;
}

// The job ids of JMJobStats in the order they were committed, one a commit:
// its rowids, each one past the largest (no row is deleted here), follow
// the writers' order, and what a read sees is the first so many of them.
std::vector<int> jobsInCommitOrder(const std::string& folder)
{
    return column(folder, "SELECT jobId FROM JMJobStats ORDER BY rowid");
}

size_t committedSoFar(const std::string& folder)
{
    const std::vector<int> n = column(folder, "SELECT COUNT(*) FROM JMJobStats");
    return n.empty() ? 0 : static_cast<size_t>(n[0]);
}

} // namespace process_turns

// Three processes commit 20 ms transactions back to back, one holding the
// file lock and the others waiting; this process's writes join the line
// behind them. Each waits for the transaction in progress and one turn of
// each process ahead (one transaction: 20 ms is longer than a turn, and the
// next starts behind this process): counted from when this process is seen
// in line to its own commit, in the order of the commits, at most one
// commit of each other process. A write seen in line by no watcher (one that
// found the lock free and nobody waiting) is counted from before it starts,
// which may hold one more commit in all. Before, the process that had waited
// longest looked least often for the free lock and one that had just let go
// came back ahead of it: of 40 writes, one waited through five commits of
// one process, eleven to thirteen in all (five runs).
TEST_F(ProcessTurns, AWriterWaitsOnlyForTheProcessesAheadOfItInLine)
{
    using namespace process_turns;
    kmdb::setWriterTimeoutMs(30000);
    std::vector<Child> busy;
    ReleaseOnExit stop{busy};
    auto firstOf = [](int p) { return 1 + p * kSpan; };
    for (int p = 0; p < kBusyProcesses; ++p) {
        busy.push_back(spawnChild({"busy", m_folder, std::to_string(firstOf(p)), "1", "20"}));
        ASSERT_GT(busy.back().pid, 0);
    }
    for (Child& c : busy)
        ASSERT_EQ("busy", c.readLine());
    const int mine = 2100000000;
    std::vector<double> waits;
    std::vector<size_t> from(kLineWrites); // the commits before the write's count starts
    std::vector<bool> seen(kLineWrites);   // ... when it was seen in line
    for (int w = 0; w < kLineWrites; ++w) {
        from[w] = committedSoFar(m_folder);
        std::atomic<bool> done{false};
        std::thread watch([&] {
            const long me = ::getpid();
            for (; !done; std::this_thread::sleep_for(std::chrono::microseconds(100))) {
                const std::vector<long> line = kmdb::writerLock().processesInLine();
                if (std::find(line.begin(), line.end(), me) != line.end()) {
                    from[w] = committedSoFar(m_folder);
                    seen[w] = true;
                    return;
                }
            }
        });
        const auto start = Clock::now();
        EXPECT_EQ(0, writeOne(mine + w, w % 2 == 1)) << "write " << w;
        waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        done = true;
        watch.join();
        // Every write comes while all three are busy.
        for (int p = 0; p < kBusyProcesses; ++p) {
            const int now = jobsFrom(firstOf(p), kSpan);
            ASSERT_TRUE(commitsPast(firstOf(p), kSpan, now)) << "process " << p << " stopped after write " << w;
        }
    }
    for (int p = 0; p < kBusyProcesses; ++p) {
        const BusyReport report = stopBusy(busy[p]);
        ASSERT_GE(report.committed, 0) << report.line;
        EXPECT_EQ(0, report.exit);
        EXPECT_EQ(0, report.errors);
        EXPECT_EQ(report.committed, jobsFrom(firstOf(p), kSpan)) << "every commit it reported is there";
    }
    EXPECT_EQ(kLineWrites, jobsFrom(mine, kLineWrites));
    const std::vector<int> order = jobsInCommitOrder(m_folder);
    int worst = 0, worstAll = 0, inLine = 0; // commits of one other process, and of all, a write waited through
    for (int w = 0; w < kLineWrites; ++w) {
        const auto at = std::find(order.begin(), order.end(), mine + w);
        ASSERT_NE(order.end(), at) << "write " << w;
        int through[kBusyProcesses] = {};
        for (auto it = order.begin() + std::min<size_t>(from[w], at - order.begin()); it != at; ++it)
            if (*it < mine)
                ++through[(*it - 1) / kSpan];
        const int slack = seen[w] ? 0 : 1;
        int all = 0;
        for (int p = 0; p < kBusyProcesses; ++p) {
            EXPECT_LE(through[p], 1 + slack) << "write " << w << " waited for process " << p << " again and again";
            worst = std::max(worst, through[p]);
            all += through[p];
        }
        EXPECT_LE(all, kBusyProcesses + slack) << "write " << w << " waited for processes behind it";
        worstAll = std::max(worstAll, all);
        inLine += seen[w];
    }
    std::sort(waits.begin(), waits.end());
    std::printf("[ waits    ] beside three processes committing 20 ms transactions: median %.1f ms, worst %.1f ms, "
                "through at most %d commits of one, %d of all (%d of %d writes seen in line)\n",
                waits[kLineWrites / 2], waits.back(), worst, worstAll, inLine, kLineWrites);
    EXPECT_EQ("ok", integrity(m_folder));
}

// A process killed while it holds the lock or waits in line, wherever in
// the line, stalls nobody: the kernel drops its record locks, its ticket's
// with the rest, and a ticket whose byte is free is passed over. A holder
// keeps its transaction open until told; each process in line commits one
// job, and joins only once the one before it is seen in line. A stall would
// hold the others until their timeout: they would report 1025.
TEST_F(ProcessTurns, AProcessKilledInLineOrHoldingTheLockStallsNobody)
{
    using namespace process_turns;
    struct Case {
        const char* name;
        int waiting; // processes in line behind the holder
        int killed;  // which: its place in line, or -1 for the holder
    };
    const Case cases[] = {
        {"the holder, one waiting", 1, -1},
        {"the first in line", 2, 0},
        {"one in the middle of the line", 3, 1},
        {"the last in line", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openFresh(); // each holder writes job 1
        int job = 1000;
        int expected = 0; // jobs committed by the processes that lived
        std::vector<Child> children;
        ReleaseOnExit stop{children};
        children.push_back(spawnChild({"hold", m_folder}));
        ASSERT_GT(children[0].pid, 0);
        ASSERT_EQ("holding", children[0].readLine());
        std::vector<long> line;
        for (int w = 0; w < c.waiting; ++w) {
            children.push_back(spawnChild({"write", m_folder, std::to_string(++job), "1", "30000"}));
            ASSERT_GT(children.back().pid, 0);
            line.push_back(children.back().pid);
            ASSERT_TRUE(eventually([&] { return kmdb::writerLock().processesInLine() == line; }))
                << "process " << w << " never joined the line";
        }
        Child& victim = children[c.killed + 1];
        ::kill(victim.pid, SIGKILL);
        EXPECT_EQ(-SIGKILL, victim.wait());
        if (c.killed >= 0) {
            // The holder holds on: the line stands, without the dead one.
            line.erase(line.begin() + c.killed);
            EXPECT_TRUE(eventually([&] { return kmdb::writerLock().processesInLine() == line; }));
            children[0].release();
            EXPECT_EQ(0, children[0].wait()) << "the holder commits";
            ++expected;
        }
        for (size_t i = 1; i < children.size(); ++i) {
            if (static_cast<int>(i) == c.killed + 1)
                continue;
            EXPECT_EQ("committed 1 deadlocks 0 errors 0", children[i].readLine()) << "process " << i - 1;
            EXPECT_EQ(0, children[i].wait());
            ++expected;
        }
        EXPECT_TRUE(kmdb::writerLock().processesInLine().empty());
        EXPECT_EQ(0, insertJob(++job)) << "this process writes after them";
        EXPECT_EQ(expected + 1, jobsFrom(1, job));
        EXPECT_EQ("ok", integrity(m_folder));
    }
}

// The line holds while the lock is free: a process in line that is stopped
// keeps its place, so a process that comes after it, finding the lock free,
// still goes behind it, and a try that never waits (a checkpoint's) does not
// take the lock ahead of it. Before, the free lock went to whoever looked
// first.
TEST_F(ProcessTurns, TheLineHoldsWhileTheLockIsFree)
{
    using namespace process_turns;
    std::vector<Child> children;
    ReleaseOnExit stop{children};
    children.push_back(spawnChild({"hold", m_folder}));
    ASSERT_GT(children[0].pid, 0);
    ASSERT_EQ("holding", children[0].readLine());
    children.push_back(spawnChild({"write", m_folder, "1001", "1", "30000"}));
    const long first = children.back().pid;
    ASSERT_GT(first, 0);
    ASSERT_TRUE(eventually([&] { return kmdb::writerLock().processesInLine() == std::vector<long>{first}; }));
    ::kill(first, SIGSTOP);
    struct ContinueOnExit {
        long pid;
        ~ContinueOnExit() { ::kill(pid, SIGCONT); }
    } resume{first};
    children[0].release();
    EXPECT_EQ(0, children[0].wait()) << "the holder commits and lets go";
    children.push_back(spawnChild({"write", m_folder, "1002", "1", "30000"}));
    const long second = children.back().pid;
    ASSERT_GT(second, 0);
    EXPECT_TRUE(eventually([&] { return kmdb::writerLock().processesInLine() == std::vector<long>{first, second}; }))
        << "the process that came second took the free lock";
    const uint64_t probe = 900000077;
    const bool took = kmdb::writerLock().tryAcquire(probe);
    if (took)
        kmdb::writerLock().release(probe);
    EXPECT_FALSE(took) << "a try took the lock ahead of the line";
    ::kill(first, SIGCONT);
    for (size_t i = 1; i < children.size(); ++i) {
        EXPECT_EQ("committed 1 deadlocks 0 errors 0", children[i].readLine()) << "process " << i;
        EXPECT_EQ(0, children[i].wait());
    }
    EXPECT_TRUE(kmdb::writerLock().processesInLine().empty());
    EXPECT_EQ(0, insertJob(1003));
    EXPECT_EQ(4, jobsFrom(1, 1003)) << "the holder's job and the three writes";
    EXPECT_EQ("ok", integrity(m_folder));
}
