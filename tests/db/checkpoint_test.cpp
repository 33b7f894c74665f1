// The log is folded into the database file by the writers themselves once it
// passes its mark, behind the writer lock, so it does not grow without end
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

// The same with the writer lock held by another thread of this process:
// closing does not wait in line behind it.
TEST_F(Checkpoints, ClosingWaitsForNoOtherThread)
{
    openFresh(120000);
    for (int job = 1001; job <= 1300; ++job)
        ASSERT_EQ(0, insertJob(job));
    const kmdb::DatabaseOptions options = kmdb::databaseOptions();
    std::promise<int> holding;
    std::promise<std::string> letGo;
    std::atomic<bool> told{false};
    std::thread holder([&] {
        kmdb::WriterLock& lock = kmdb::writerLock();
        const uint64_t me = kmdb::currentThreadToken();
        const int rc = lock.acquire(me, kmdb::writerDeadline());
        holding.set_value(rc);
        if (rc != 0)
            return;
        while (!told && lock.inLine() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        letGo.set_value(told ? "told" : "waited");
        lock.release(me);
    });
    ASSERT_EQ(0, holding.get_future().get());
    kmdb::closeDatabase();
    told = true;
    EXPECT_EQ("told", letGo.get_future().get()) << "closing waited in line";
    holder.join();
    EXPECT_GT(logBytes(m_folder), 0) << "nothing was folded without the lock";
    expectCutAtTheNextClose(options, m_folder, 300);
}

// The commit that passes the mark is made while its thread still reads, so
// its checkpoint waits for the read to end, and another process takes the
// file lock in between. Before, the thread then waited for that process as
// long as the writer timeout, its own write long done.
TEST_F(Checkpoints, ACommitPastTheMarkWaitsForNoOtherProcess)
{
    kmdb::setWriterTimeoutMs(120000); // past the test's patience below
    ASSERT_EQ(0, insertItem(1, "first"));
    ASSERT_EQ(0, insertItem(2, "second"));
    std::promise<int> written, returned;
    std::promise<void> go;
    std::thread writer([&] {
        int wrote = -1;
        const int read = kmdb::serviceRead("KMTestItem", "SELECT itemKey FROM KMTestItem WHERE itemKey < 10", {},
                                           [&](const kmdb::ServiceRow&) {
                                               if (wrote == -1) // a commit of some 6,000 frames
                                                   wrote = kmdb::executeNative(
                                                       "INSERT INTO KMTestItem (itemKey, name, note) "
                                                       "WITH RECURSIVE k(i) AS (SELECT 10 UNION ALL SELECT i + 1 "
                                                       "FROM k WHERE i < 25009) SELECT i, 'bulk', "
                                                       "hex(zeroblob(450)) FROM k");
                                           });
        written.set_value(read == 0 ? wrote : -1);
        go.get_future().wait();
        DBtran after; // a read: its end takes no lock, and runs the checkpoint due
        after.setIsolationType(4);
        const int rc = after.startTran();
        returned.set_value(rc == 0 ? after.commitTran(false) : rc);
    });
    ASSERT_EQ(0, written.get_future().get());
    const kmdb::CheckpointCounts before = kmdb::checkpointCounts();
    EXPECT_GE(before.frames, kmdb::kCheckpointFrames);
    Child holder = spawnChild({"hold", m_folder});
    ASSERT_EQ("holding", holder.readLine());
    go.set_value();
    std::future<int> done = returned.get_future();
    EXPECT_EQ(std::future_status::ready, done.wait_for(std::chrono::seconds(60)))
        << "the thread waited for the other process";
    EXPECT_EQ(before.tried, kmdb::checkpointCounts().tried) << "nothing was folded without the file lock";
    holder.release(); // only now
    EXPECT_EQ(0, done.get());
    writer.join();
    EXPECT_EQ(0, holder.wait());
    // Left to the next writer that holds the file lock.
    ASSERT_EQ(0, insertItem(3, "third"));
    const kmdb::CheckpointCounts after = kmdb::checkpointCounts();
    EXPECT_EQ(before.tried + 1, after.tried);
    EXPECT_EQ(before.whole + 1, after.whole);
    EXPECT_EQ("ok", integrity(m_folder));
}

} // namespace checkpoint_test

} // namespace
