// The log is folded into the database file by the writers themselves once it
// passes its mark, behind the writer lock, so it does not grow without end
// however many threads write.
#include "support/DbFixture.h"
#include "ChildProcess.h"
#include "LayerHelpers.h"

#include <atomic>
#include <string>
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
    if (sqlite3_open_v2((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &folded);
    sqlite3_close(db);
    return log;
}

class Checkpoints : public DbTest {};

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

} // namespace
