// A thread whose cancellation is pending as it calls into the layer finishes
// the call and is cancelled at its next cancellation point after it: SQLite
// is never unwound through (its file reads are cancellation points), and the
// layer goes on. Each case starts a thread that has a connection of its own
// and waits; the request is made, the database changed by this thread so the
// other's next read goes to the file, and the call made.
#include "support/DbFixture.h"
#include "support/RowCount.h"
#include "ChildProcess.h"
#include "LayerHelpers.h"
#include "platform/db/CascadeDelete.h"

#include <pthread.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace {
namespace cancelled_calls {

class CancelledCalls : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Enough rows that the kept counts' check at opening reads pages.
        exec("INSERT INTO JMJobStats (jobId, zorbitId) WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
             "FROM k WHERE i < 3000) SELECT i, 2 FROM k");
        exec("INSERT INTO JMJobInfo (jobId, zorbitId, opType, state) SELECT jobId, zorbitId, 4, 1 FROM JMJobStats");
    }

    // Runs call on a thread cancelled before it makes it: what the call
    // returned, or -2 when the thread was unwound before it returned.
    static int cancelledAround(const std::function<int()>& call)
    {
        std::atomic<int> stage{0}, got{-2};
        std::atomic<bool> past{false};
        std::thread t([&] {
            countRows("JMJobStats", "jobId = 1"); // its connection, warm
            stage = 1;
            while (stage.load() != 2) // no cancellation point
                std::this_thread::yield();
            got = call();
            pthread_testcancel();
            past = true; // never reached
        });
        while (stage.load() != 1)
            std::this_thread::yield();
        pthread_cancel(t.native_handle());
        EXPECT_EQ(0, insertJob(90001)); // its next read goes to the file
        stage = 2;
        t.join();
        EXPECT_FALSE(past.load()) << "the request was not acted on after the call";
        return got.load();
    }
};

TEST_F(CancelledCalls, OpeningFinishesAndTheDatabaseStaysOpen)
{
    const std::string folder = m_folder;
    const int rc = cancelledAround([&] {
        kmdb::DatabaseOptions options;
        options.folder = folder;
        return kmdb::openDatabase(options);
    });
    EXPECT_EQ(0, rc) << "unwound inside the opening";
    EXPECT_TRUE(kmdb::isDatabaseOpen());
    EXPECT_EQ(0, insertJob(90002));
    EXPECT_EQ(3002, countRows("JMJobStats", "1 = 1"));
    EXPECT_EQ("ok", integrity(m_folder));
}

TEST_F(CancelledCalls, ACascadeDeleteFinishesAndTheWriterLockIsFree)
{
    const int rc = cancelledAround([] {
        kmdb::SetBasedCascades cascades;
        JMJobStats t(nullptr);
        t.setWhere("jobId = 17 AND zorbitId = 2");
        return t.rowDelete();
    });
    EXPECT_EQ(0, rc) << "unwound inside the delete";
    EXPECT_EQ(0, countRows("JMJobStats", "jobId = 17"));
    EXPECT_EQ(0, countRows("JMJobInfo", "jobId = 17")) << "its cascade ran whole";
    EXPECT_EQ(0, insertJob(90002)) << "the writer lock is free";
    EXPECT_EQ("ok", integrity(m_folder));
}

} // namespace cancelled_calls
} // namespace
