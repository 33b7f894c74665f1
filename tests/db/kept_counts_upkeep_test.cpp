// Counts another program left wrong are counted afresh by the layer's
// upkeep thread, tried once: a program beside the layer (plain SQLite, which
// knows nothing of the writer lock) holding SQLite's write lock is not
// waited for, and the next writer letting go asks again. Other processes
// that keep the writer lock busy do not keep it from its turn.
#include "KeptCountsSupport.h"
#include "ChildProcess.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {
namespace kept_counts_upkeep {

using namespace kept_counts;

// Another program's write transaction, on a thread of its own: held until
// told to let go, or for a minute at most; says which it was.
class PlainWriter {
public:
    explicit PlainWriter(const std::string& folder)
        : m_thread([this, folder] {
              sqlite3* db = nullptr;
              openAsOtherProgram((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READWRITE);
              const int began = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
              std::unique_lock<std::mutex> lock(m_mutex);
              m_state = began == SQLITE_OK ? Holding : Failed;
              m_cv.notify_all();
              m_told = m_cv.wait_for(lock, std::chrono::minutes(1), [this] { return m_letGo; });
              lock.unlock();
              sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
              sqlite3_close(db);
          })
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_state != Starting; });
    }
    ~PlainWriter() { letGo(); }
    bool holding()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_state == Holding && !m_letGo;
    }
    // True when it let go because it was told to.
    bool letGo()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_letGo = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_told;
    }

private:
    enum State { Starting, Holding, Failed };
    std::mutex m_mutex;
    std::condition_variable m_cv;
    State m_state = Starting;
    bool m_letGo = false;
    bool m_told = false;
    std::thread m_thread;
};

class KeptCountsUpkeep : public KeptCountsTest {};

// Until the upkeep thread has tried to count afresh since tried; false after
// two minutes.
bool mendTriedSince(long long tried)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (kmdb::keptCountMendsTried() == tried && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return kmdb::keptCountMendsTried() != tried;
}

const char kLeftWrong[] = "UPDATE kmdb_count_JMJobInfo SET n = n + 1; UPDATE kmdb_count_RunningBackups SET n = n + 2";

// Before, the opening's count mend waited in SQLite's busy handler for the
// whole writer timeout (here a minute: the holder's own limit).
TEST_F(KeptCountsUpkeep, OpeningBesideAnotherProgramsWriteTransactionWaitsForNoneOfIt)
{
    kmdb::closeDatabase();
    ASSERT_EQ("", plainWrite(m_folder, kLeftWrong));
    ASSERT_NE("", stray());
    PlainWriter other(m_folder);
    ASSERT_TRUE(other.holding());
    kmdb::DatabaseOptions options;
    options.folder = m_folder;
    options.writerTimeoutMs = 120000;
    const long long tried = kmdb::keptCountMendsTried();
    ASSERT_EQ(0, kmdb::openDatabase(options)) << DBtable::getErrorStr(0);
    EXPECT_TRUE(other.holding()) << "the opening waited until the other program let go";
    EXPECT_TRUE(mendTriedSince(tried));
    EXPECT_TRUE(other.holding()) << "the count mend waited until the other program let go";
    expectTotalsAsCounted("opened beside another program's write transaction");
    EXPECT_TRUE(other.letGo()) << "the other program had to give up";
    EXPECT_NE("", stray()) << "nothing was written while the other program held SQLite's lock";
    expectCountedAfreshAfterTheNextWrite();
}

// Closing counts afresh what is still to count when the writer lock is free
// at once: here the upkeep thread's try met another program's write
// transaction, and no writer of this process asked again before closing.
TEST_F(KeptCountsUpkeep, ClosingCountsAfreshWhatIsStillToCount)
{
    kmdb::closeDatabase();
    ASSERT_EQ("", plainWrite(m_folder, kLeftWrong));
    PlainWriter other(m_folder);
    ASSERT_TRUE(other.holding());
    const long long tried = kmdb::keptCountMendsTried();
    reopen();
    ASSERT_TRUE(mendTriedSince(tried));
    EXPECT_TRUE(other.letGo());
    EXPECT_NE("", stray()) << "nothing was written while the other program held SQLite's lock";
    kmdb::closeDatabase();
    EXPECT_EQ("", stray()) << "closing counted them afresh";
}

// Two other processes commit 8 ms transactions back to back, so that one of
// them always waits for the writer lock and each lets go of it after its
// turn: counts another program left wrong are counted afresh all the same,
// in this process's turn, though it writes nothing itself. Before, opening
// tried once and found the lock busy, and the count waited for a writer of
// this process letting go of both locks at once.
TEST_F(KeptCountsUpkeep, CountsLeftWrongAreCountedAfreshWhileOtherProcessesKeepTheLockBusy)
{
    Child busy[] = {spawnChild({"busy", m_folder, "100000000", "1", "8"}),
                    spawnChild({"busy", m_folder, "200000000", "1", "8"})};
    for (Child& c : busy)
        ASSERT_EQ("busy", c.readLine());
    kmdb::closeDatabase();
    ASSERT_EQ("", plainWrite(m_folder, std::string("PRAGMA busy_timeout = 60000; ") + kLeftWrong));
    ASSERT_NE("", stray());
    reopen();
    expectTotalsAsCounted("opened while other processes take turns");
    EXPECT_TRUE(countedAfresh());
    EXPECT_EQ("", stray());
    for (Child& c : busy) {
        const BusyReport report = stopBusy(c);
        EXPECT_GT(report.committed, 0) << report.line;
        EXPECT_EQ(0, report.errors);
        EXPECT_EQ(0, report.exit);
    }
    EXPECT_EQ("ok", integrity(m_folder));
}

} // namespace kept_counts_upkeep
} // namespace
