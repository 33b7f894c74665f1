// What a checkpoint costs the writers: commits of about 100 frames each
// through executeNative, back to back, on a database on disk. Which commit
// passed the checkpoint mark, and during which ones a checkpoint ran (the
// count of checkpoints tried moved while the call ran), against the others:
// from one thread, rewriting 100 rows of 3 KB or one row of 400 KB a commit,
// then from four.
#include "BenchDatabase.h"
#include "SqlReplay.h"
#include "platform/db/Checkpoint.h"
#include "platform/db/Database.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCommits = 400;
constexpr int kRowsPerCommit = 100; // about 3 KB each: a page, a frame
constexpr int kRounds = 3;

struct Commit {
    double ms;
    bool passedMark;  // the log went past the mark with this commit
    bool checkpointed; // a checkpoint ended while it ran
};

// The frames the log holds past which a commit asks for a checkpoint: the
// log starts again from its beginning after each whole checkpoint.
bool passes(int before, int after) { return before < kmdb::kCheckpointFrames && after >= kmdb::kCheckpointFrames; }

Commit timedCommit(const std::string& sql)
{
    const kmdb::CheckpointCounts before = kmdb::checkpointCounts();
    const auto start = Clock::now();
    bench::run(sql);
    Commit c;
    c.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const kmdb::CheckpointCounts after = kmdb::checkpointCounts();
    c.passedMark = passes(before.frames, after.frames);
    c.checkpointed = after.tried != before.tried;
    return c;
}

struct Figures {
    std::vector<double> all, passed, during, others;
};

Figures sort(const std::vector<Commit>& commits)
{
    Figures f;
    for (const Commit& c : commits) {
        f.all.push_back(c.ms);
        if (c.passedMark)
            f.passed.push_back(c.ms);
        if (c.checkpointed)
            f.during.push_back(c.ms);
        if (!c.passedMark && !c.checkpointed)
            f.others.push_back(c.ms);
    }
    return f;
}

std::string describe(const std::vector<double>& v)
{
    if (v.empty())
        return "none";
    char text[96];
    std::snprintf(text, sizeof text, "%zu, median %.1f ms, %.1f to %.1f ms", v.size(), replay::median(v),
                  *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    return text;
}

void print(const char* what, const std::vector<Commit>& commits)
{
    const Figures f = sort(commits);
    std::printf("%s: all %s\n", what, describe(f.all).c_str());
    std::printf("  passed the mark: %s\n", describe(f.passed).c_str());
    std::printf("  a checkpoint ended while it ran: %s\n", describe(f.during).c_str());
    std::printf("  the others: %s\n", describe(f.others).c_str());
}

std::string rewriteRows(int group) { return "UPDATE pad SET v = randomblob(3000) WHERE grp = " + std::to_string(group); }

// About as many frames as rewriteRows, in the overflow pages of one row.
const char* const kRewriteOneRow = "INSERT OR REPLACE INTO big (k, v) VALUES (1, randomblob(400000))";

std::vector<Commit> oneLargeRow()
{
    std::vector<Commit> commits;
    for (int i = 0; i < kCommits; ++i)
        commits.push_back(timedCommit(kRewriteOneRow));
    return commits;
}

std::vector<Commit> fromThreads(int threads)
{
    std::mutex mutex;
    std::vector<Commit> commits;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            std::vector<Commit> mine;
            for (int i = 0; i < kCommits / threads; ++i)
                mine.push_back(timedCommit(rewriteRows(t)));
            std::lock_guard<std::mutex> lock(mutex);
            commits.insert(commits.end(), mine.begin(), mine.end());
        });
    for (std::thread& w : workers)
        w.join();
    return commits;
}

} // namespace

int main()
{
    const std::string folder = bench::openFreshDatabase("checkpoint_commits");
    bench::run("CREATE TABLE pad (grp INTEGER, k INTEGER, v BLOB, PRIMARY KEY (grp, k))");
    bench::run("INSERT INTO pad WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i < 3), "
               "k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
               std::to_string(kRowsPerCommit) + ") SELECT g.i, k.i, randomblob(3000) FROM g, k");
    bench::run("CREATE TABLE big (k INTEGER PRIMARY KEY, v BLOB)");
    std::printf("%d commits of %d rows of 3 KB (about %d frames) a round, on %s\n", kCommits, kRowsPerCommit,
                kRowsPerCommit, folder.c_str());
    for (int round = 1; round <= kRounds; ++round) {
        std::printf("round %d\n", round);
        print("one thread", fromThreads(1));
        print("one thread, one row of 400 KB", oneLargeRow());
        print("four threads", fromThreads(4));
    }
    bench::closeAndRemove(folder);
    return 0;
}
