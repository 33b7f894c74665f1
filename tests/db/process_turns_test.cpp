// A process that sees another waiting for the writer lock leaves it the lock
// after a turn, however its own writes come: from one thread or several,
// transactions held open or as short as they come, back to back.
#include "support/DbFixture.h"
#include "ChildProcess.h"
#include "LayerHelpers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// Names of this file's own: test programs build several files as one unit.
namespace process_turns {

using Clock = std::chrono::steady_clock;

// Rows whose jobId lies in [from, from + span).
int jobsFrom(int from, int span)
{
    JMGetRowCount c(nullptr);
    c.setValues("JMJobStats",
                ("jobId >= " + std::to_string(from) + " AND jobId < " + std::to_string(from + span)).c_str());
    const int rc = getOneRow(&c, false, -1, 0);
    return rc == 0 ? c.getDataPtr()->rowCount : -rc;
}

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
    const auto giveUp = Clock::now() + std::chrono::minutes(1);
    while (jobsFrom(first, span) <= than) {
        if (Clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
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
constexpr int kTurnMs = 5;       // a process's turn while another waits (README, One writer)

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
        busy.release();
        int committed = -1, errors = -1;
        const std::string last = busy.readLine();
        ASSERT_EQ(2, std::sscanf(last.c_str(), "committed %d errors %d", &committed, &errors)) << last;
        EXPECT_EQ(0, busy.wait());
        EXPECT_EQ(0, errors);
        EXPECT_EQ(committed, jobsFrom(first, kSpan)) << "every commit it reported is there";
        EXPECT_EQ(kWrites, jobsFrom(mine, kWrites));
        std::sort(waits.begin(), waits.end());
        std::printf("[ waits    ] beside %s: median %.1f ms, worst %.1f ms, through %d of its commits\n", b.name,
                    waits[kWrites / 2], waits.back(), waitedThrough);
    }
    EXPECT_EQ("ok", integrity(m_folder));
}
