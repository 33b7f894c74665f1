// The checkpoint a commit asks for waits in the processes' line like any
// writer and keeps its place there, so the process it runs for holds no
// other process back and gets its turn; and one that could not run (no
// connection to be had) is asked for again by the next commit past the mark.
#include "support/DbFixture.h"
#include "BigCommits.h"
#include "ChildProcess.h"
#include "Eventually.h"
#include "LayerHelpers.h"

#include "platform/db/Upkeep.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
namespace upkeep_line {

constexpr int kBusyProcesses = 4;
constexpr int kHoldMs = 40;       // each of their transactions, far longer than a turn
constexpr int kTimeoutMs = 6000;  // theirs and this process's
constexpr int kSpan = 10000000;   // a busy process's job ids
constexpr int kCommitsAfter = 80; // theirs, in all, from the big commit on

// Every descriptor the process may open, open, until it ends.
class DescriptorsUsedUp {
public:
    DescriptorsUsedUp()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_limit);
        // A bound of its own, so that using them up takes a moment.
        rlimit lower = m_limit;
        lower.rlim_cur = std::min<rlim_t>(m_limit.rlim_cur, 4096);
        ::setrlimit(RLIMIT_NOFILE, &lower);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_held.push_back(fd);
    }
    ~DescriptorsUsedUp()
    {
        for (int fd : m_held)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_limit);
    }

private:
    rlimit m_limit{};
    std::vector<int> m_held;
};

// The process's threads, as /proc lists them.
int threadsOfProcess()
{
    int n = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(dir))
            n += e->d_name[0] != '.';
        ::closedir(dir);
    }
    return n;
}

} // namespace upkeep_line

class UpkeepLine : public DbTest {};

// Four processes commit transactions held 40 ms back to back, one holding
// the lock and the others in line; this process makes one commit past the
// mark, and its upkeep thread waits in line for the checkpoint. It keeps its
// ticket all along, so it is served in its turn, and every process commits
// its share meanwhile, none of them waiting past its timeout. Before, the
// wait left the line every 20 ms and took a new ticket at its end: it was
// never first, and the processes whose turn it had taken waited behind it,
// two of the four committing a tenth of what the others did, writers
// waiting seconds and getting 1025.
TEST_F(UpkeepLine, ACheckpointWaitingInLineKeepsItsPlaceAndEveryProcessItsShare)
{
    using namespace upkeep_line;
    kmdb::setWriterTimeoutMs(kTimeoutMs);
    ASSERT_EQ(0, makeBigRows());
    std::vector<Child> busy;
    ReleaseOnExit stop{busy};
    auto firstOf = [](int p) { return 1 + p * kSpan; };
    for (int p = 0; p < kBusyProcesses; ++p) {
        busy.push_back(spawnChild({"busy", m_folder, std::to_string(firstOf(p)), "1", std::to_string(kHoldMs),
                                   std::to_string(kTimeoutMs)}));
        ASSERT_GT(busy.back().pid, 0);
    }
    for (Child& c : busy)
        ASSERT_EQ("busy", c.readLine());
    const long long tried = kmdb::checkpointCounts().tried;
    int from[kBusyProcesses], total = 0;
    for (int p = 0; p < kBusyProcesses; ++p)
        from[p] = jobsFrom(firstOf(p), kSpan);
    ASSERT_EQ(0, bigCommit());
    ASSERT_GE(kmdb::checkpointCounts().frames, kmdb::kCheckpointFrames) << "the commit passed the mark";
    // This process's own writes go on beside its checkpoint's wait.
    for (int w = 0; w < 5; ++w)
        EXPECT_EQ(0, insertJob(2000000000 + w)) << "write " << w;
    int shares[kBusyProcesses] = {};
    ASSERT_TRUE(eventually([&] {
        total = 0;
        for (int p = 0; p < kBusyProcesses; ++p)
            total += shares[p] = jobsFrom(firstOf(p), kSpan) - from[p];
        return kmdb::checkpointCounts().tried > tried && total >= kCommitsAfter;
    })) << "the checkpoint never got its turn";
    for (int p = 0; p < kBusyProcesses; ++p) {
        const BusyReport report = stopBusy(busy[p]);
        ASSERT_GE(report.committed, 0) << report.line;
        EXPECT_EQ(0, report.exit);
        EXPECT_EQ(0, report.errors) << "process " << p << " waited past its timeout";
    }
    // Turns of one transaction each, in the order of the line: even shares,
    // but for where each stood when the count began and ended.
    for (int p = 0; p < kBusyProcesses; ++p)
        EXPECT_GE(3 * shares[p], total / kBusyProcesses) << "process " << p << " of " << total << " commits";
    std::printf("[ shares   ] %d, %d, %d and %d commits while the checkpoint waited its turn and ran\n", shares[0],
                shares[1], shares[2], shares[3]);
    EXPECT_EQ("ok", integrity(m_folder));
}

// The library's one thread of its own: none after opening, the upkeep
// thread once a commit asks for a checkpoint, and none again once
// closeDatabase has returned.
TEST_F(UpkeepLine, TheLayersOwnThreadStartsWhenAskedAndEndsWithTheClose)
{
    using namespace upkeep_line;
    std::thread([] {}).join(); // a sanitizer's own thread starts beside the first one started
    const int before = threadsOfProcess();
    ASSERT_GT(before, 0);
    ASSERT_EQ(0, makeBigRows());
    EXPECT_FALSE(kmdb::upkeepAlive()) << "started by opening or a small write";
    ASSERT_EQ(0, bigCommit());
    EXPECT_TRUE(kmdb::upkeepAlive());
    EXPECT_EQ(before + 1, threadsOfProcess());
    kmdb::closeDatabase();
    EXPECT_FALSE(kmdb::upkeepAlive());
    EXPECT_EQ(before, threadsOfProcess()) << "closing joined it";
}

// The upkeep thread finds no connection to be had (every descriptor in
// use) when a commit asks it for a checkpoint. Once descriptors are free
// again, the next commit past the mark asks again and gets it, and so does
// each after. Before, the request stayed marked asked though nothing ran it,
// and no commit asked again: the log grew without a checkpoint for good.
TEST_F(UpkeepLine, ACheckpointThatFoundNoConnectionIsAskedForAgain)
{
    using namespace upkeep_line;
    ASSERT_EQ(0, makeBigRows()); // this thread's connection, opened while it can be
    // The upkeep thread started, idle, with no connection yet: a thread that
    // starts without descriptors trips the sanitizers' own checks.
    ASSERT_TRUE(kmdb::askUpkeep());
    const long long tried = kmdb::checkpointCounts().tried;
    {
        DescriptorsUsedUp none;
        ASSERT_EQ(0, bigCommit());
        EXPECT_TRUE(eventually([] { return !kmdb::checkpointAsked(); }, std::chrono::seconds(30)))
            << "the checkpoint stays asked for with nothing to run it";
    }
    EXPECT_EQ(tried, kmdb::checkpointCounts().tried) << "nothing ran without a connection";
    for (int c = 0; c < 3; ++c) {
        const long long before = kmdb::checkpointCounts().tried;
        ASSERT_EQ(0, bigCommit());
        EXPECT_TRUE(eventually([&] { return kmdb::checkpointCounts().tried > before; }, std::chrono::seconds(30)))
            << "commit " << c << " past the mark got no checkpoint";
    }
    // Folded whole, the log starts again and is cut back at the next commit.
    EXPECT_EQ(0, insertJob(1));
    EXPECT_LE(logFileBytes(m_folder), kmdb::kLogBytesKept);
}

} // namespace
