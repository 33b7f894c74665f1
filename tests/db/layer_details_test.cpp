// Smaller promises of the layer: the critical section's stray Unlock, the
// options a caller holds across a reopen, and values that cannot be bound.
#include "support/BlockedThread.h"
#include "support/DbFixture.h"
#include "LayerHelpers.h"
#include "platform/db/Connection.h"

#include <atomic>
#include <future>
#include <thread>

// The holder thread owns the section while this thread calls Unlock without ever locking it;
// owner() must be unchanged afterwards, and a second thread must still block until the holder lets
// go.
TEST(CriticalSection, AnUnlockWithoutItsLockLeavesTheHolderAlone)
{
    FXCriticalSection section;
    std::promise<void> locked, release;
    std::atomic<bool> secondGotIt{false};
    std::thread holder([&] {
        section.Lock();
        locked.set_value();
        release.get_future().wait();
        section.Unlock();
    });
    // Waiting here makes sure the holder owns the section before the stray Unlock runs.
    locked.get_future().wait();
    const uint32_t owner = section.owner();
    section.Unlock(); // this thread never took it
    EXPECT_EQ(owner, section.owner());
    std::atomic<pid_t> secondId{0};
    std::thread second([&] {
        // The kernel id is stored before Lock so that blocksThere can find this thread.
        secondId = kernelThreadId();
        section.Lock();
        secondGotIt = true;
        section.Unlock();
    });
    EXPECT_TRUE(blocksThere(secondId, secondGotIt)) << "still held by the first thread";
    EXPECT_FALSE(secondGotIt.load()) << "still held by the first thread";
    // Only now can the holder unlock, after which the second thread takes and releases the
    // section; the holder never waits on the second thread, so joining it first cannot hang.
    release.set_value();
    holder.join();
    second.join();
    EXPECT_TRUE(secondGotIt.load());
}

TEST(CriticalSection, IsRecursiveForItsHolder)
{
    FXCriticalSection section;
    section.Lock();
    // Two Locks and one Unlock leave this thread holding the section once, so t must block until
    // the Unlock below.
    section.Lock();
    section.Unlock();
    std::atomic<bool> other{false};
    std::atomic<pid_t> otherId{0};
    std::thread t([&] {
        otherId = kernelThreadId();
        section.Lock();
        other = true;
        section.Unlock();
    });
    EXPECT_TRUE(blocksThere(otherId, other)) << "held once more by this thread";
    EXPECT_FALSE(other.load());
    section.Unlock();
    t.join();
    EXPECT_TRUE(other.load());
}

class LayerDetails : public DbTest {};

TEST_F(LayerDetails, OptionsHeldByACallerDoNotChangeUnderIt)
{
    // The reference is taken before openFresh; the object it names must still show the first
    // folder afterwards, while databaseOptions() reports the new one.
    const kmdb::DatabaseOptions& held = kmdb::databaseOptions();
    const std::string first = m_folder;
    openFresh();
    EXPECT_EQ(first, held.folder);
    EXPECT_EQ(m_folder, kmdb::databaseOptions().folder);
    // After openFresh the first folder is no longer m_folder, so the test removes it itself.
    removeFolder(first);
}

// A value the database refuses to bind is an error, not a silent NULL that
// matches nothing.
TEST_F(LayerDetails, AValueThatCannotBeBoundIsAnError)
{
    ASSERT_EQ(0, insertItem(1, "n"));
    int rc = 0;
    std::shared_ptr<kmdb::Connection> conn = kmdb::threadConnection(&rc);
    ASSERT_TRUE(conn);
    const std::string longText(80, 'x');
    // With the length limit at 64 the 80-character text is too long, so the read, the named read
    // and the delete must each return DB_STATEMENT.
    sqlite3_limit(conn->db(), SQLITE_LIMIT_LENGTH, 64);
    KMTestItem read(nullptr);
    read.setWhere("name = '%s' OR itemKey = 1", longText.c_str());
    EXPECT_EQ(DB_STATEMENT, getOneRow(&read, false, -1, 0));
    KMTestNamed named(nullptr);
    named.setValues(5, longText.c_str(), "1 = 1");
    EXPECT_EQ(DB_STATEMENT, getOneRow(&named, false, -1, 0));
    KMTestItem del(nullptr);
    del.setWhere("name <> '%s'", longText.c_str());
    EXPECT_EQ(DB_STATEMENT, del.rowDelete());
    sqlite3_limit(conn->db(), SQLITE_LIMIT_LENGTH, 1000000000);
    // The limit is back to normal here, and the single item inserted above is still there.
    EXPECT_EQ(1, countItems());
}

// A procedure's statements after its row run when getOneRow closes it; their
// failure is the call's failure.
TEST_F(LayerDetails, AFailingStatementAfterTheRowFailsTheRead)
{
    exec("INSERT INTO KMDBProcedure (name, params, body) VALUES ('KMTestEcho', '@id, @big, @text, @ntext',"
         " 'SELECT @id, @big, @text, @ntext UPDATE KMTestItem SET itemKey = @big WHERE itemKey = @id')");
    ASSERT_EQ(0, insertItem(1, "a"));
    ASSERT_EQ(0, insertItem(2, "b"));
    KMTestEcho clash(nullptr);
    clash.setValues(1, 2, "x", "");
    // With items 1 and 2 present, the body's UPDATE moves key 1 onto key 2 after the row is read,
    // and that clash is getOneRow's result.
    EXPECT_EQ(DB_DUP_PRIMARY, getOneRow(&clash, false, -1, 0));
    KMTestEcho fine(nullptr);
    fine.setValues(1, 3, "x", "");
    // With @big = 3 there is no clash, so item 1 ends up with key 3.
    EXPECT_EQ(0, getOneRow(&fine, false, -1, 0));
    EXPECT_EQ(1, countItems("itemKey = 3"));
}
