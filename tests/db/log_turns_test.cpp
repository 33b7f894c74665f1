// Processes that take turns at the writer lock, one always waiting for it,
// keep the log near its size: the checkpoint a commit asks for is run by the
// upkeep thread of that process in a turn of its own. Before, it ran only
// when a writer let go holding the file lock as well, which a process with
// another always waiting never did once its transactions outlasted its
// turn: the log grew without end.
#include "support/DbFixture.h"
#include "BigCommits.h"
#include "ChildProcess.h"
#include "platform/db/Checkpoint.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {
namespace log_turns {

struct Writers {
    const char* what;
    int processes;
    int threads; // each
};

const Writers kWriters[] = {
    {"three processes of one thread", 3, 1},
    {"two processes of two threads", 2, 2},
};

constexpr int kPauseMs = 8;                 // each transaction, longer than a process's turn (5 ms)
constexpr long long kPages = 30;            // written by each transaction
constexpr long long kFrameBytes = 4096 + 24; // a page in the log
// The log stays well under this: the size kept, past which it grows only by
// the frames committed while a checkpoint waits for its turn.
constexpr long long kBound = 2 * kmdb::kLogBytesKept;
// Written in all, three times the bound: an unbounded log would reach it.
constexpr long long kCommits = 3 * kBound / (kPages * kFrameBytes) + 1;

class LogTurns : public DbTest {};

TEST_F(LogTurns, TheLogStaysNearItsSizeWhileProcessesTakeTurns)
{
    for (const Writers& w : kWriters) {
        SCOPED_TRACE(w.what);
        openFresh();
        kmdb::closeDatabase(); // this process only watches the file
        const int writers = w.processes * w.threads;
        const int each = static_cast<int>((kCommits + writers - 1) / writers);
        std::vector<Child> children;
        for (int p = 1; p <= w.processes; ++p)
            children.push_back(spawnChild({"pages", m_folder, std::to_string(p), std::to_string(w.threads),
                                           std::to_string(kPauseMs), std::to_string(each)}));
        std::atomic<bool> done{false};
        std::atomic<long long> largest{0};
        std::thread watch([&] {
            while (!done) {
                largest = std::max(largest.load(), logFileBytes(m_folder));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        long long committed = 0, tried = 0, whole = 0;
        for (Child& c : children) {
            const std::string line = c.readLine();
            int n = 0, errors = -1;
            long long t = 0, wh = 0;
            EXPECT_EQ(4, std::sscanf(line.c_str(), "committed %d errors %d tried %lld whole %lld", &n, &errors, &t,
                                     &wh))
                << line;
            EXPECT_EQ(0, errors);
            committed += n;
            tried += t;
            whole += wh;
            EXPECT_EQ(0, c.wait());
        }
        done = true;
        watch.join();
        const long long frames = committed * kPages;
        std::printf("%s: %lld commits, the log at most %.1f MiB, %lld checkpoints tried, %lld whole\n", w.what,
                    committed, static_cast<double>(largest.load()) / (1 << 20), tried, whole);
        EXPECT_GE(committed * kPages * kFrameBytes, 3 * kBound) << "written in all";
        EXPECT_LT(largest.load(), kBound) << "the log's largest size, " << tried << " checkpoints tried";
        EXPECT_GE(whole, frames / kmdb::kCheckpointFrames / 2) << "checkpoints that folded the log whole";
        EXPECT_EQ("ok", integrity(m_folder));
    }
}

} // namespace log_turns
} // namespace
