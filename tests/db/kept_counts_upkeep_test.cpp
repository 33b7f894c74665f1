// Counts another program left wrong are counted afresh by a writer of the
// layer for all, tried once: a program beside the layer (plain SQLite, which
// knows nothing of the writer lock) holding SQLite's write lock is not
// waited for, by the opening or by any writer letting go.
#include "KeptCountsSupport.h"

#include <sqlite3.h>

#include <chrono>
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

// Before, the opening's count mend waited in SQLite's busy handler for the
// whole writer timeout (here a minute: the holder's own limit).
TEST_F(KeptCountsUpkeep, OpeningBesideAnotherProgramsWriteTransactionWaitsForNoneOfIt)
{
    kmdb::closeDatabase();
    ASSERT_EQ("", plainWrite(m_folder, "UPDATE kmdb_count_JMJobInfo SET n = n + 1; "
                                       "UPDATE kmdb_count_RunningBackups SET n = n + 2"));
    ASSERT_NE("", stray());
    PlainWriter other(m_folder);
    ASSERT_TRUE(other.holding());
    kmdb::DatabaseOptions options;
    options.folder = m_folder;
    options.writerTimeoutMs = 120000;
    ASSERT_EQ(0, kmdb::openDatabase(options)) << DBtable::getErrorStr(0);
    EXPECT_TRUE(other.holding()) << "the opening waited until the other program let go";
    expectTotalsAsCounted("opened beside another program's write transaction");
    EXPECT_TRUE(other.letGo()) << "the other program had to give up";
    EXPECT_NE("", stray()) << "nothing was written while the other program held SQLite's lock";
    expectCountedAfreshByTheNextWriter();
}

} // namespace kept_counts_upkeep
} // namespace
