// A process forked while the database is open, its upkeep thread started,
// opens the database again and works as a fresh process does: writes,
// checkpoints of its own, closing. Until it opens again it has no database:
// the parent's connections are not its to use.
#include "support/DbFixture.h"
#include "BigCommits.h"
#include "ChildProcess.h"
#include "Eventually.h"
#include "LayerHelpers.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace forked_child {

// What the child does, in order; its exit code is the step that failed.
enum Step { kDone = 0, kRefusedBeforeOpening = 10, kOpened, kBigCommits, kCheckpointed, kSmallWrite, kReopened };

int childWork(const std::string& folder, long long triedAtFork)
{
    if (insertJob(7000) != DB_MISUSE)
        return kRefusedBeforeOpening;
    kmdb::DatabaseOptions options;
    options.folder = folder;
    options.writerTimeoutMs = 30000;
    if (kmdb::openDatabase(options) != 0)
        return kOpened;
    for (int c = 0; c < 3; ++c)
        if (bigCommit() != 0)
            return kBigCommits;
    // Run by the child's own upkeep thread.
    if (!eventually([&] { return kmdb::checkpointCounts().tried > triedAtFork; }, std::chrono::seconds(60)))
        return kCheckpointed;
    if (insertJob(7001) != 0)
        return kSmallWrite;
    kmdb::closeDatabase();
    if (kmdb::openDatabase(options) != 0 || insertJob(7002) != 0)
        return kReopened;
    kmdb::closeDatabase();
    return kDone;
}

// The child's exit code, or -1 when it had not ended after two minutes
// (killed then).
int waitForChild(pid_t pid)
{
    int status = 0;
    const bool ended = eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::minutes(2));
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

} // namespace forked_child

class ForkedChild : public DbTest {};

// Before, the child inherited the upkeep as the parent left it (a thread
// that does not exist in the child, a condition its parent's thread waited
// on): its second commit past the mark never returned.
TEST_F(ForkedChild, OpensTheDatabaseAgainAndWorksAsAFreshProcess)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer follows no thread started after a fork of a process with threads";
#endif
    using namespace forked_child;
    ASSERT_EQ(0, makeBigRows());
    const long long tried = kmdb::checkpointCounts().tried;
    ASSERT_EQ(0, bigCommit());
    ASSERT_TRUE(eventually([&] { return kmdb::checkpointCounts().tried > tried && !kmdb::checkpointAsked(); }))
        << "the parent's upkeep thread ran its checkpoint and waits for the next";
    const long long triedAtFork = kmdb::checkpointCounts().tried;
    const std::string folder = m_folder;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        ::_exit(childWork(folder, triedAtFork));
    EXPECT_EQ(kDone, waitForChild(pid)) << "10 and on: the step that failed; -1: it hung";
    EXPECT_EQ(2, jobsFrom(7000, 3)) << "the child's writes, none before it opened";
    // The parent goes on as before.
    EXPECT_EQ(0, insertJob(7003));
    const long long before = kmdb::checkpointCounts().tried;
    ASSERT_EQ(0, bigCommit());
    EXPECT_TRUE(eventually([&] { return kmdb::checkpointCounts().tried > before; }));
    EXPECT_EQ("ok", integrity(m_folder));
}

} // namespace
