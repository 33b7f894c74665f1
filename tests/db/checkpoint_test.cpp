// The log is folded into the database file by the layer's upkeep thread once
// it passes its mark, behind the writer lock, so it does not grow without end
// however many threads write; a reader that holds it costs one try a mark,
// and the file shrinks again once it lets go and when the process closes
// (a close that finds a writer holding the lock leaves that to the next).
#include "support/DbFixture.h"
#include "ChildProcess.h"
#include "LayerHelpers.h"
#include "platform/db/Checkpoint.h"
#include "platform/db/ServiceQuery.h"

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Frames in the log now, seen from a connection of the test's own with
// nothing else writing.
int logFrames(const std::string& folder)
{
    sqlite3* db = nullptr;
    int log = -1, folded = -1;
    // A first read opens the log.
    if (openAsOtherProgram((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READWRITE) == SQLITE_OK &&
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &folded);
    sqlite3_close(db);
    return log;
}

class Checkpoints : public DbTest {};

namespace checkpoint_test {

// Bytes in the log file, -1 when there is none.
long long logBytes(const std::string& folder)
{
    struct stat st {};
    return ::stat((folder + "/main.db-wal").c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Threads inserting rows without pause until stopped.
class Writers {
public:
    Writers(int threads, int firstKey)
    {
        for (int t = 0; t < threads; ++t)
            m_threads.emplace_back([this, t, firstKey] {
                for (int i = 0; !m_stop; ++i) {
                    if (insertItem(firstKey + t * 1000000 + i, "row", "a note") != 0)
                        ++m_failed;
                    ++m_rows;
                }
            });
    }
    ~Writers() { stop(); }
    void stop()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            if (t.joinable())
                t.join();
    }
    // Writes on until done() holds (true), or until the threads have written
    // giveUp rows in all (done()'s answer then).
    bool until(long long giveUp, const std::function<bool()>& done)
    {
        while (!done()) {
            if (m_rows >= giveUp)
                return done();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    int failed() const { return m_failed; }
    long long rows() const { return m_rows; }

private:
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_failed{0};
    std::atomic<long long> m_rows{0};
};

} // namespace checkpoint_test

TEST_F(Checkpoints, TheLogIsFoldedInAndStartsAgainWhileThreadsWrite)
{
    constexpr int kThreads = 8, kRowsEach = 800;
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &failed] {
            for (int i = 0; i < kRowsEach; ++i)
                if (insertItem(1 + t * kRowsEach + i, "row", "a note") != 0)
                    ++failed;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, failed.load());
    JMGetRowCount c(nullptr);
    c.setValues("KMTestItem", "1 = 1");
    ASSERT_EQ(0, getOneRow(&c, false, -1, 0));
    EXPECT_EQ(kThreads * kRowsEach, c.getDataPtr()->rowCount);
    // Each insert adds a frame or more: unfolded, the log would hold them all.
    const int frames = logFrames(m_folder);
    EXPECT_GE(frames, 0);
    EXPECT_LT(frames, kThreads * kRowsEach) << "the log never started again";
    EXPECT_EQ("ok", integrity(m_folder));
}

namespace checkpoint_test {

// A reader that holds its snapshot keeps every checkpoint from folding the
// log whole. Before, each commit past the mark asked again and each try
// wrote the log to disk: thousands of tries, none of any use, and a log of a
// gigabyte that kept its size for good.
TEST_F(Checkpoints, AHeldLogIsTriedOncePerMarkAndShrinksOnceTheReaderLetsGo)
{
    constexpr int kHeldFrames = 10000; // past the size kept: 40 MB of 4 KB pages
    constexpr long long kGiveUpRows = 400000;
    DBtran reader;
    reader.setIsolationType(4);
    ASSERT_EQ(0, reader.startTran());
    JMGetRowCount count(&reader);
    count.setValues("KMTestItem", "1 = 1");
    ASSERT_EQ(0, getOneRow(&count, false, -1, 0));
    const kmdb::CheckpointCounts before = kmdb::checkpointCounts();
    long long heldRows = 0;
    {
        Writers writers(8, 1);
        ASSERT_TRUE(writers.until(kGiveUpRows,
                                  [&] { return kmdb::checkpointCounts().frames >= before.frames + kHeldFrames; }));
        writers.stop();
        EXPECT_EQ(0, writers.failed());
        heldRows = writers.rows();
    }
    const kmdb::CheckpointCounts held = kmdb::checkpointCounts();
    const int newFrames = held.frames - before.frames;
    EXPECT_GE(held.tried - before.tried, 1) << "checkpoints are still tried";
    EXPECT_LE(held.tried - before.tried, newFrames / kmdb::kCheckpointFrames + 1) << newFrames << " new frames";
    EXPECT_EQ(before.whole, held.whole) << "the reader held the log";
    EXPECT_GT(logBytes(m_folder), kmdb::kLogBytesKept);

    ASSERT_EQ(0, reader.commitTran(false));
    {
        // The next mark folds the log whole; the commit after starts it
        // again from its beginning and cuts the file back.
        Writers writers(8, 500000);
        EXPECT_TRUE(writers.until(2 * heldRows + 1000, [&] {
            return kmdb::checkpointCounts().whole > held.whole && logBytes(m_folder) <= kmdb::kLogBytesKept;
        })) << logBytes(m_folder) << " bytes after " << writers.rows() << " rows";
        writers.stop();
        EXPECT_EQ(0, writers.failed());
    }
    EXPECT_LE(logBytes(m_folder), kmdb::kLogBytesKept);
    kmdb::closeDatabase();
    EXPECT_LE(logBytes(m_folder), 0) << "closing cuts it to nothing";
    EXPECT_EQ("ok", integrity(m_folder));
}

// The last connection of this process closing cuts the log; another process
// with the database open, idle or inside a read, goes on unharmed (a reader
// still on the log keeps it).
TEST_F(Checkpoints, ClosingCutsTheLogAndAnotherProcessGoesOnUnharmed)
{
    constexpr int kJobs = 300;
    for (const bool reading : {false, true}) {
        SCOPED_TRACE(reading ? "the other process reads" : "the other process is idle");
        openFresh();
        Child child = spawnChild({"idle", m_folder, reading ? "1" : "0"});
        ASSERT_EQ("open 0", child.readLine());
        for (int job = 1; job <= kJobs; ++job)
            ASSERT_EQ(0, insertJob(job));
        EXPECT_GT(logBytes(m_folder), 0);
        kmdb::closeDatabase();
        if (!reading) {
            EXPECT_EQ(0, logBytes(m_folder));
        }
        child.release();
        const std::string again = std::to_string(reading ? 0 : kJobs);
        EXPECT_EQ("after " + again + " 0 " + std::to_string(kJobs + 1), child.readLine());
        EXPECT_EQ(0, child.wait());
        EXPECT_EQ("ok", integrity(m_folder));
    }
}

// Reopened with the writer lock free, the database holds jobs rows of
// JMJobStats and its next close folds the log in and cuts it.
void expectCutAtTheNextClose(const kmdb::DatabaseOptions& options, const std::string& folder, int jobs)
{
    ASSERT_EQ(0, kmdb::openDatabase(options));
    JMGetRowCount count(nullptr);
    count.setValues("JMJobStats", "1 = 1");
    ASSERT_EQ(0, getOneRow(&count, false, -1, 0));
    EXPECT_EQ(jobs, count.getDataPtr()->rowCount);
    kmdb::closeDatabase();
    EXPECT_LE(logBytes(folder), 0);
    EXPECT_EQ("ok", integrity(folder));
}

// Another process holds a write transaction as this one closes. Before,
// closing waited for it, as long as the writer timeout, only to fold the
// log. The holder lets go as soon as it sees a process wait for the writer
// lock, else when told, after the close returned.
TEST_F(Checkpoints, ClosingWaitsForNoOtherProcessAndTheLogIsCutAtTheNextClose)
{
    openFresh(120000);
    for (int job = 1001; job <= 1300; ++job)
        ASSERT_EQ(0, insertJob(job));
    const kmdb::DatabaseOptions options = kmdb::databaseOptions();
    Child holder = spawnChild({"holdwatch", m_folder});
    ASSERT_EQ("holding", holder.readLine());
    kmdb::closeDatabase();
    holder.release();
    EXPECT_EQ("let go told", holder.readLine()) << "closing waited for the other process";
    EXPECT_EQ(0, holder.wait());
    EXPECT_GT(logBytes(m_folder), 0) << "nothing was folded without the lock";
    expectCutAtTheNextClose(options, m_folder, 301);
}

// The writer lock held by a thread of the test's own, with no connection:
// let go when told, or, watching, as soon as a writer waits in line behind
// it, or after a minute.
class LockHolder {
public:
    explicit LockHolder(bool watching)
        : m_thread([this, watching] {
              kmdb::WriterLock& lock = kmdb::writerLock();
              const uint64_t me = kmdb::currentThreadToken();
              const bool held = lock.acquire(me, kmdb::writerDeadline()) == 0;
              m_holding.set_value(held ? me : 0);
              if (!held)
                  return;
              const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
              while (!m_told && !(watching && lock.inLine() > 0) && std::chrono::steady_clock::now() < giveUp)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              m_how = m_told ? "told" : watching && lock.inLine() > 0 ? "waited" : "gave up";
              lock.release(me);
          })
    {
        m_token = m_holding.get_future().get();
    }
    ~LockHolder() { letGo(); }
    // The holder's token, 0 when it could not take the lock.
    uint64_t token() const { return m_token; }
    // Tells it to let go: how it did.
    std::string letGo()
    {
        m_told = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_how;
    }

private:
    std::promise<uint64_t> m_holding;
    uint64_t m_token = 0;
    std::atomic<bool> m_told{false};
    std::string m_how;
    std::thread m_thread;
};

// The same with the writer lock held by another thread of this process:
// closing does not wait in line behind it.
TEST_F(Checkpoints, ClosingWaitsForNoOtherThread)
{
    openFresh(120000);
    for (int job = 1001; job <= 1300; ++job)
        ASSERT_EQ(0, insertJob(job));
    const kmdb::DatabaseOptions options = kmdb::databaseOptions();
    LockHolder holder(true);
    ASSERT_NE(0u, holder.token());
    kmdb::closeDatabase();
    EXPECT_EQ("told", holder.letGo()) << "closing waited in line";
    EXPECT_GT(logBytes(m_folder), 0) << "nothing was folded without the lock";
    expectCutAtTheNextClose(options, m_folder, 300);
}

// A commit of some 6,000 frames, past the mark at once: keys from first on.
std::string bulkInsert(int first)
{
    return "INSERT INTO KMTestItem (itemKey, name, note) WITH RECURSIVE k(i) AS (SELECT " + std::to_string(first) +
           " UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(first + 24999) +
           ") SELECT i, 'bulk', hex(zeroblob(450)) FROM k";
}

// Until a checkpoint has been tried since before; false after a minute.
bool triedSince(const kmdb::CheckpointCounts& before)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (kmdb::checkpointCounts().tried == before.tried) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Until one writer (the upkeep thread) waits in line; false after a minute.
bool upkeepInLine()
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (kmdb::writerLock().inLine() == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return kmdb::writerLock().inLine() == 1;
}

// Commits bulkInsert(first) while it reads a row (one under 10 must be
// there), so that the checkpoint that commit passes the mark for is asked
// for only as the thread's next read transaction ends: on go, whose future
// answers with that end's code.
class ReadingWriter {
public:
    explicit ReadingWriter(int first)
        : m_thread([this, first] {
              int wrote = -1;
              const int read = kmdb::serviceRead("KMTestItem", "SELECT itemKey FROM KMTestItem WHERE itemKey < 10",
                                                 {}, [&](const kmdb::ServiceRow&) {
                                                     if (wrote == -1)
                                                         wrote = kmdb::executeNative(bulkInsert(first));
                                                 });
              m_written.set_value(read == 0 ? wrote : -1);
              m_go.get_future().wait();
              DBtran after; // a read: its end takes no lock, and asks for the checkpoint due
              after.setIsolationType(4);
              const int rc = after.startTran();
              m_returned.set_value(rc == 0 ? after.commitTran(false) : rc);
          })
    {
    }
    ~ReadingWriter()
    {
        if (!m_went)
            m_go.set_value();
        m_thread.join();
    }
    int written() { return m_written.get_future().get(); }
    std::future<int> go()
    {
        m_went = true;
        m_go.set_value();
        return m_returned.get_future();
    }

private:
    std::promise<int> m_written, m_returned;
    std::promise<void> m_go;
    bool m_went = false;
    std::thread m_thread;
};

// The checkpoint a commit asks for runs on the layer's upkeep thread, never
// in the call of the thread whose commit passed the mark: with the writer
// lock free, and with it held by another thread, behind which the
// checkpoint, not the caller, waits in line and which it follows once it
// lets go. Before, the caller ran it in its own call when the lock was free,
// and else left it to a writer letting go holding the lock with a
// connection of its own, which this holder is not.
TEST_F(Checkpoints, TheCheckpointACommitAsksForRunsOnAThreadOfItsOwn)
{
    kmdb::setWriterTimeoutMs(120000); // past the test's patience below
    const uint64_t me = kmdb::currentThreadToken();
    const kmdb::CheckpointCounts before = kmdb::checkpointCounts();
    ASSERT_EQ(0, kmdb::executeNative(bulkInsert(10)));
    ASSERT_TRUE(triedSince(before));
    EXPECT_NE(me, kmdb::checkpointCounts().foldedBy) << "the caller's call ran the checkpoint";

    ASSERT_EQ(0, insertItem(1, "first")); // the log starts again from its beginning
    ReadingWriter writer(100000);
    ASSERT_EQ(0, writer.written());
    const kmdb::CheckpointCounts asked = kmdb::checkpointCounts();
    ASSERT_GE(asked.frames, kmdb::kCheckpointFrames);
    LockHolder holder(false);
    ASSERT_NE(0u, holder.token());
    std::future<int> returned = writer.go();
    EXPECT_EQ(std::future_status::ready, returned.wait_for(std::chrono::seconds(60)))
        << "the caller waited for the checkpoint";
    EXPECT_TRUE(upkeepInLine()) << "the checkpoint waits in line";
    EXPECT_EQ(asked.tried, kmdb::checkpointCounts().tried) << "nothing was folded without the lock";
    EXPECT_EQ("told", holder.letGo());
    EXPECT_TRUE(triedSince(asked)) << "the checkpoint follows the holder";
    const kmdb::CheckpointCounts after = kmdb::checkpointCounts();
    EXPECT_EQ(asked.whole + 1, after.whole);
    EXPECT_NE(me, after.foldedBy);
    EXPECT_NE(holder.token(), after.foldedBy);
    EXPECT_EQ(0, returned.get());
    EXPECT_EQ("ok", integrity(m_folder));
}

// Closing while the upkeep thread waits in line for a checkpoint behind
// another thread: the wait is given up, so closing waits for neither, and
// nothing runs on the closed database once the holder lets go.
TEST_F(Checkpoints, ClosingGivesUpTheUpkeepThreadsWaitInLine)
{
    kmdb::setWriterTimeoutMs(120000);
    ASSERT_EQ(0, insertItem(1, "first"));
    ReadingWriter writer(10);
    ASSERT_EQ(0, writer.written());
    const kmdb::CheckpointCounts asked = kmdb::checkpointCounts();
    LockHolder holder(false);
    ASSERT_NE(0u, holder.token());
    ASSERT_EQ(0, writer.go().get());
    ASSERT_TRUE(upkeepInLine());
    kmdb::closeDatabase();
    EXPECT_EQ("told", holder.letGo()) << "closing waited for the holder";
    EXPECT_EQ(0u, kmdb::writerLock().inLine());
    EXPECT_EQ(asked.tried, kmdb::checkpointCounts().tried) << "a checkpoint ran after closing";
    EXPECT_GT(logBytes(m_folder), 0) << "nothing was folded without the lock";
    EXPECT_EQ("ok", integrity(m_folder));
}

// The commit that passes the mark is made while its thread still reads, so
// its checkpoint is asked for once the read ends, and another process takes
// the file lock in between. Before, the thread then waited for that process
// as long as the writer timeout, its own write long done.
TEST_F(Checkpoints, ACommitPastTheMarkWaitsForNoOtherProcess)
{
    kmdb::setWriterTimeoutMs(120000); // past the test's patience below
    ASSERT_EQ(0, insertItem(1, "first"));
    ASSERT_EQ(0, insertItem(2, "second"));
    ReadingWriter writer(10);
    ASSERT_EQ(0, writer.written());
    const kmdb::CheckpointCounts before = kmdb::checkpointCounts();
    EXPECT_GE(before.frames, kmdb::kCheckpointFrames);
    Child holder = spawnChild({"hold", m_folder});
    ASSERT_EQ("holding", holder.readLine());
    std::future<int> done = writer.go();
    EXPECT_EQ(std::future_status::ready, done.wait_for(std::chrono::seconds(60)))
        << "the thread waited for the other process";
    EXPECT_EQ(before.tried, kmdb::checkpointCounts().tried) << "nothing was folded without the file lock";
    holder.release(); // only now
    EXPECT_EQ(0, done.get());
    EXPECT_EQ(0, holder.wait());
    // Run once the file lock is free, with no other writer (whole or not as
    // the other process, going, still reads).
    EXPECT_TRUE(triedSince(before));
    EXPECT_EQ(before.tried + 1, kmdb::checkpointCounts().tried);
    EXPECT_EQ("ok", integrity(m_folder));
}

} // namespace checkpoint_test

} // namespace
