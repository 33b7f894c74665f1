// A process forked while the database is open never uses it: SQLite keeps
// the lock bookkeeping of an open file per process, and a child inherits
// every lock as another thread of its parent held it at the fork. Every call
// there answers 1003 at once, the parent's transaction and cursors run
// nothing, and no write is reported done that is then lost. A process
// forked while the database is closed opens it as a fresh process does,
// with what the host set whole.
#include "support/DbFixture.h"
#include "BigCommits.h"
#include "ChildProcess.h"
#include "Eventually.h"
#include "LayerHelpers.h"

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace forked_child {

// The child's exit code, or -1 when it had not ended after two minutes
// (killed then), 100 + the signal that ended it.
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

// Runs work() in a forked child, which ends with its result; the child's pid.
template <class Work> pid_t forkRunning(Work work)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(work());
    return pid;
}

kmdb::DatabaseOptions optionsFor(const std::string& folder)
{
    kmdb::DatabaseOptions options;
    options.folder = folder;
    options.writerTimeoutMs = 30000;
    return options;
}

bool refusedForFork(int rc)
{
    return rc == DB_MISUSE && DBtable::getErrorStr(rc).find("forked") != std::string::npos;
}

// One byte through a pipe: the order of the parent's and the child's steps.
void signalOn(int fd) { (void)!::write(fd, "x", 1); }
bool awaitOn(int fd)
{
    char c;
    return ::read(fd, &c, 1) == 1;
}

// A child of a closed database: it works as a fresh process; its exit code
// is the step that failed.
enum Step { kDone = 0, kRefusedBeforeOpening = 10, kOpened, kBigCommits, kCheckpointed, kSmallWrite, kReopened };

int freshWork(const std::string& folder, long long triedBefore)
{
    if (insertJob(7000) != DB_MISUSE)
        return kRefusedBeforeOpening;
    if (kmdb::openDatabase(optionsFor(folder)) != 0)
        return kOpened;
    for (int c = 0; c < 3; ++c)
        if (bigCommit() != 0)
            return kBigCommits;
    // Run by the child's own upkeep thread.
    if (!eventually([&] { return kmdb::checkpointCounts().tried > triedBefore; }, std::chrono::seconds(60)))
        return kCheckpointed;
    if (insertJob(7001) != 0)
        return kSmallWrite;
    kmdb::closeDatabase();
    if (kmdb::openDatabase(optionsFor(folder)) != 0 || insertJob(7002) != 0)
        return kReopened;
    kmdb::closeDatabase();
    return kDone;
}

} // namespace forked_child

class ForkedChild : public DbTest {};

// Before, the child's openDatabase answered 0 and its writes 0, on a
// connection that took no lock of its own (SQLite counted the parent's): a
// program that opened and closed the file between two of them deleted the
// log under it, and the second write, reported done, was lost.
TEST_F(ForkedChild, OfAnOpenDatabaseIsRefusedEveryCallAndLosesNoWrite)
{
    using namespace forked_child;
    ASSERT_EQ(0, insertJob(7000));
    int toParent[2], toChild[2];
    ASSERT_EQ(0, ::pipe(toParent));
    ASSERT_EQ(0, ::pipe(toChild));
    const std::string folder = m_folder;
    // Its exit code: how many writes it was told were done, plus 16 when a
    // call was not refused as a forked child's.
    const pid_t pid = forkRunning([&] {
        bool refused = refusedForFork(kmdb::openDatabase(optionsFor(folder))) && !kmdb::isDatabaseOpen();
        int done = 0;
        const int first = insertJob(7001);
        done += first == 0;
        signalOn(toParent[1]);
        if (!awaitOn(toChild[0]))
            return 32;
        const int second = insertJob(7002);
        done += second == 0;
        const int native = kmdb::executeNative("INSERT INTO JMJobStats (jobId, zorbitId) VALUES (7003, 2)");
        done += native == 0;
        kmdb::closeDatabase();
        refused = refused && refusedForFork(first) && refusedForFork(second) && refusedForFork(native);
        return done + (refused ? 0 : 16);
    });
    ASSERT_GT(pid, 0);
    // A child that ends early ends the parent's wait too.
    ::close(toParent[1]);
    ::close(toChild[0]);
    if (!awaitOn(toParent[0])) {
        ::close(toChild[1]);
        FAIL() << "the child ended with " << waitForChild(pid) << " before its second write";
    }
    // The parent lets go of the file and another program opens, reads and
    // closes it: the last connection to close deletes the log.
    kmdb::closeDatabase();
    Child other = spawnChild({"plain", m_folder, "SELECT COUNT(*) FROM sqlite_master"});
    EXPECT_EQ("ran", other.readLine());
    EXPECT_EQ(0, other.wait());
    signalOn(toChild[1]);
    const int code = waitForChild(pid);
    ::close(toParent[0]);
    ::close(toChild[1]);
    ASSERT_TRUE(code >= 0 && code < 32) << "the child hung or died: " << code;
    ASSERT_EQ(0, kmdb::openDatabase(optionsFor(m_folder)));
    EXPECT_EQ(code % 16, jobsFrom(7001, 3)) << "every write the child was told was done is there";
    EXPECT_EQ(0, code) << "every call of the child's refused, none done";
    EXPECT_EQ(1, jobsFrom(7000, 1));
    EXPECT_EQ("ok", integrity(m_folder));
}

// Before, the parent's transaction, cursor and table objects ran in the
// child on the parent's SQLite handle, which SQLite says corrupts a file.
TEST_F(ForkedChild, TheParentsTransactionAndCursorRunNothingThereAndCommitWholeHere)
{
    using namespace forked_child;
    for (int j = 7100; j < 7105; ++j)
        ASSERT_EQ(0, insertJob(j));
    auto tran = std::make_unique<DBtran>();
    ASSERT_EQ(0, tran->startTran());
    ASSERT_EQ(0, insertJob(7110, 2, tran.get()));
    auto cursor = std::make_unique<JMJobStats>(tran.get()); // reads as it goes, inside the transaction
    cursor->setWhere("jobId >= %d AND jobId < %d", 7100, 7105);
    int state = 0;
    ASSERT_EQ(0, getNextRow(cursor.get(), &state, -1, 0));
    for (const bool normalExit : {false, true}) {
        SCOPED_TRACE(normalExit ? "the objects destroyed, then exit()" : "_exit() at once");
        // 0, or 60 and on: the call that was not refused.
        const pid_t pid = forkRunning([&] {
            if (!refusedForFork(insertJob(7111, 2, tran.get())))
                return 60;
            JMJobStats read(tran.get());
            read.setWhere("jobId = %d", 7110);
            if (!refusedForFork(getOneRow(&read, false, -1, 0)))
                return 61;
            if (!refusedForFork(getNextRow(cursor.get(), &state, -1, 0)))
                return 62;
            if (!refusedForFork(kmdb::executeNative("DELETE FROM JMJobStats")))
                return 63;
            if (!refusedForFork(tran->commitTran(false)) || !refusedForFork(tran->rollbackTran()))
                return 64;
            DBtran own;
            if (!refusedForFork(own.startTran()))
                return 65;
            if (!normalExit)
                return 0;
            // What the child holds goes as a process's objects go: the
            // cursor's and the transaction's destructors, the thread's
            // connection, the statics.
            cursor.reset();
            tran.reset();
            std::exit(0);
        });
        ASSERT_GT(pid, 0);
        EXPECT_EQ(0, waitForChild(pid)) << "100 and on: the signal that ended the child";
    }
    // The parent's transaction goes on here, whole.
    ASSERT_EQ(0, getNextRow(cursor.get(), &state, -1, 0));
    ASSERT_EQ(0, insertJob(7112, 2, tran.get()));
    ASSERT_EQ(0, cursor->closeCursor());
    ASSERT_EQ(0, tran->commitTran(false));
    EXPECT_EQ(1, jobsFrom(7110, 1));
    EXPECT_EQ(0, jobsFrom(7111, 1));
    EXPECT_EQ(1, jobsFrom(7112, 1));
    EXPECT_EQ(5, jobsFrom(7100, 5));
    EXPECT_EQ("ok", integrity(m_folder));
}

// Before, children forked while threads of the parent read and wrote hung
// in SQLite's allocator's lock, which a thread of the parent held at the
// fork, or could never write (a transaction of the parent's open).
TEST_F(ForkedChild, ChildrenForkedWhileThreadsReadAndWriteAllEndAtOnce)
{
    using namespace forked_child;
    std::atomic<bool> stop{false};
    std::atomic<long long> steps{0};
    // AddressSanitizer's allocator does not take its own lock across a fork:
    // a child forked while a thread allocates hangs in the sanitizer itself.
    // There the threads wait between steps at each fork; elsewhere they run.
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool parkAtForks = true;
#else
    constexpr bool parkAtForks = false;
#endif
    std::mutex parkMutex;
    std::condition_variable parkChanged;
    bool parkAsked = false;
    int parked = 0;
    const auto parkIfAsked = [&] {
        std::unique_lock<std::mutex> lock(parkMutex);
        if (!parkAsked)
            return;
        ++parked;
        parkChanged.notify_all();
        parkChanged.wait(lock, [&] { return !parkAsked; });
        --parked;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int n = 0; !stop; ++n) {
                if (parkAtForks)
                    parkIfAsked();
                if (t == 0) {
                    DBtran tran;
                    tran.startTran();
                    insertJob(800000 + n, 2, &tran);
                    tran.commitTran(false);
                } else if (t == 1) {
                    insertJob(900000 + n);
                } else {
                    jobsFrom(800000, 200000);
                }
                ++steps;
            }
        });
    std::vector<pid_t> children;
    for (int c = 0; c < 40; ++c) {
        // Each fork finds the threads somewhere else in their work.
        const long long seen = steps.load();
        eventually([&] { return steps.load() > seen + 2; }, std::chrono::seconds(10));
        const std::string folder = m_folder;
        if (parkAtForks) {
            std::unique_lock<std::mutex> lock(parkMutex);
            parkAsked = true;
            parkChanged.wait(lock, [&] { return parked == 3; });
        }
        const pid_t pid = forkRunning([folder, c] {
            const bool refused = refusedForFork(kmdb::openDatabase(optionsFor(folder))) &&
                                 refusedForFork(insertJob(700000 + c));
            return refused ? 0 : 1;
        });
        if (parkAtForks) {
            std::lock_guard<std::mutex> lock(parkMutex);
            parkAsked = false;
            parkChanged.notify_all();
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    stop = true;
    for (std::thread& t : threads)
        t.join();
    int hung = 0, signalled = 0, failed = 0;
    for (pid_t pid : children) {
        const int code = waitForChild(pid);
        hung += code == -1;
        signalled += code >= 100;
        failed += code == 1;
    }
    EXPECT_EQ(0, hung);
    EXPECT_EQ(0, signalled);
    EXPECT_EQ(0, failed) << "children not refused";
    EXPECT_EQ(0, jobsFrom(700000, 40));
    EXPECT_EQ("ok", integrity(m_folder));
}

// Before, a child's copy of the host's set-up was taken only when no thread
// of the parent held its lock at the fork: half the children of a process
// whose thread asked isDatabaseOpen() ran without it.
TEST_F(ForkedChild, OfAClosedDatabaseOpensWithTheHostsSetUpWhateverAnotherThreadDid)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer follows no child of a process with threads";
#endif
    using namespace forked_child;
    kmdb::setConnectionSetupSql("CREATE TEMP VIEW IF NOT EXISTS host_setup AS SELECT 42 AS answer");
    ASSERT_EQ(0, kmdb::executeNative("SELECT answer FROM host_setup"));
    kmdb::closeDatabase();
    std::atomic<bool> stop{false};
    std::atomic<long long> asked{0};
    std::thread asking([&] {
        while (!stop) {
            kmdb::isDatabaseOpen();
            ++asked;
        }
    });
    const std::string folder = m_folder;
    int failed = 0;
    for (int c = 0; c < 8; ++c) {
        const long long seen = asked.load();
        eventually([&] { return asked.load() > seen; }, std::chrono::seconds(10));
        const pid_t pid = forkRunning([folder, c] {
            if (kmdb::openDatabase(optionsFor(folder)) != 0)
                return 70;
            if (kmdb::executeNative("SELECT answer FROM host_setup") != 0)
                return 71;
            if (insertJob(7200 + c) != 0)
                return 72;
            DBtran tran;
            if (tran.startTran() != 0 || insertJob(7300 + c, 2, &tran) != 0 || tran.commitTran(false) != 0)
                return 73;
            kmdb::closeDatabase();
            return 0;
        });
        ASSERT_GT(pid, 0);
        const int code = waitForChild(pid);
        failed += code != 0;
        EXPECT_EQ(0, code) << "child " << c << ": 70 open, 71 the host's set-up, 72 a write, 73 a transaction";
    }
    stop = true;
    asking.join();
    kmdb::setConnectionSetupSql("");
    ASSERT_EQ(0, kmdb::openDatabase(optionsFor(m_folder)));
    EXPECT_EQ(8, jobsFrom(7200, 8));
    EXPECT_EQ(8, jobsFrom(7300, 8));
    EXPECT_EQ("ok", integrity(m_folder));
}

// A table object that outlived the thread it read on gives its statement
// back once that thread's connection has closed. Before, the statement was
// never finalized: the closed handle stayed alive, and every child forked
// after the database closed was refused as a child of an open one.
TEST_F(ForkedChild, AStatementGivenBackAfterItsThreadEndedLeavesNoHandleAlive)
{
    using namespace forked_child;
    ASSERT_EQ(0, insertJob(7400));
    auto read = std::make_unique<JMJobStats>(nullptr);
    read->setWhere("jobId = %d", 7400);
    int rc = -1;
    std::thread([&] { rc = getOneRow(read.get(), false, -1, 0); }).join();
    ASSERT_EQ(0, rc);
    read.reset(); // its last read's statement, of the ended thread's connection
    kmdb::closeDatabase();
    const std::string folder = m_folder;
    const pid_t pid = forkRunning([&] {
        if (kmdb::openDatabase(optionsFor(folder)) != 0)
            return 80;
        if (insertJob(7401) != 0)
            return 81;
        kmdb::closeDatabase();
        return 0;
    });
    ASSERT_GT(pid, 0);
    EXPECT_EQ(0, waitForChild(pid)) << "80: open refused, 81: a write";
    ASSERT_EQ(0, kmdb::openDatabase(optionsFor(m_folder)));
    EXPECT_EQ(2, jobsFrom(7400, 2));
}

// The child of a process that closed the database, its upkeep thread run
// and joined, writes, checkpoints with an upkeep of its own, closes and
// opens again; the parent goes on as before.
TEST_F(ForkedChild, OfAClosedDatabaseWorksAsAFreshProcess)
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
    kmdb::closeDatabase();
    const long long triedAtFork = kmdb::checkpointCounts().tried;
    const std::string folder = m_folder;
    const pid_t pid = forkRunning([&] { return freshWork(folder, triedAtFork); });
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kDone, waitForChild(pid)) << "10 and on: the step that failed; -1: it hung";
    ASSERT_EQ(0, kmdb::openDatabase(optionsFor(m_folder)));
    EXPECT_EQ(2, jobsFrom(7000, 3)) << "the child's writes, none before it opened";
    EXPECT_EQ(0, insertJob(7003));
    const long long before = kmdb::checkpointCounts().tried;
    ASSERT_EQ(0, bigCommit());
    EXPECT_TRUE(eventually([&] { return kmdb::checkpointCounts().tried > before; }));
    EXPECT_EQ("ok", integrity(m_folder));
}

} // namespace
