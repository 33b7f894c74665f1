// A transaction set to read isolation (type 4) begins as a read: it waits for
// no writer, and takes the writer lock only when it writes after all, then
// keeps it to its end. A write on a snapshot another writer has moved past
// answers 1025, never 1002.
#include "support/BusyWriter.h"
#include "support/DbFixture.h"
#include "LayerHelpers.h"

#include <future>
#include <thread>

class ReadTransactions : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (int k = 1; k <= 3; ++k)
            ASSERT_EQ(0, insertItem(k, "n"));
    }
    static int readTran(DBtran& tran)
    {
        tran.setIsolationType(4);
        return tran.startTran();
    }
};

// The holder keeps the lock far past any writer timeout and lets go only
// after the reader is done: a reader that waited for it would fail.
TEST_F(ReadTransactions, AReadTransactionAnswersWhileAnotherThreadHoldsTheWriterLock)
{
    kmdb::setWriterTimeoutMs(60000);
    BusyWriter busy("", "");
    ASSERT_EQ(0, busy.startCode());
    DBtran tran;
    ASSERT_EQ(0, readTran(tran));
    EXPECT_EQ(3, countItems());
    KMTestItem item(&tran);
    item.setWhere("itemKey = %d", 2);
    EXPECT_EQ(0, getOneRow(&item, false, -1, 0));
    EXPECT_EQ(0, tran.commitTran(false));
    // A nested read transaction is a savepoint of the outer one, also without the lock.
    DBtran outer, inner;
    ASSERT_EQ(0, readTran(outer));
    ASSERT_EQ(0, readTran(inner));
    EXPECT_EQ(3, countItems());
    EXPECT_EQ(0, inner.commitTran(false));
    EXPECT_EQ(0, outer.commitTran(false));
    busy.release();
}

// A write in a read transaction waits for the writer lock like any write:
// with the lock held elsewhere past the timeout it gets 1025 and changes
// nothing; so does a transaction of its own started inside it, which writes.
TEST_F(ReadTransactions, AWriteInsideWaitsForTheWriterLockLikeAnyWrite)
{
    kmdb::setWriterTimeoutMs(300);
    BusyWriter busy("", "");
    ASSERT_EQ(0, busy.startCode());
    DBtran tran;
    ASSERT_EQ(0, readTran(tran));
    EXPECT_EQ(DB_DEADLOCK, insertItem(10, "w", "x", &tran));
    DBtran nested;
    EXPECT_EQ(DB_DEADLOCK, nested.startTran());
    EXPECT_EQ(3, countItems()) << "the transaction still reads";
    EXPECT_EQ(0, tran.rollbackTran());
    busy.release();
    EXPECT_EQ(3, countItems());
}

// Writing after all takes the lock at the first write and keeps it until the
// transaction ends: another thread's write waits for the commit.
TEST_F(ReadTransactions, AReadTransactionThatWritesHoldsTheLockToItsEnd)
{
    kmdb::setWriterTimeoutMs(60000);
    DBtran tran;
    ASSERT_EQ(0, readTran(tran));
    EXPECT_EQ(3, countItems());
    ASSERT_EQ(0, insertItem(10, "w", "x", &tran));
    std::future<int> other = std::async(std::launch::async, [] { return insertItem(11, "other"); });
    EXPECT_TRUE(lineReaches(1)) << "the other write waits for the transaction";
    EXPECT_EQ(std::future_status::timeout, other.wait_for(std::chrono::seconds(0)));
    EXPECT_EQ(0, tran.commitTran(false));
    EXPECT_EQ(0, other.get());
    EXPECT_EQ(5, countItems());
}

// Another writer commits after the read transaction has read: its snapshot is
// stale, and a write on it answers 1025 (never 1002) and changes nothing. The
// transaction can still be rolled back, and the write succeeds anew.
TEST_F(ReadTransactions, AWriteOnAStaleSnapshotAnswersDeadlock)
{
    kmdb::setWriterTimeoutMs(2000);
    DBtran tran;
    ASSERT_EQ(0, readTran(tran));
    EXPECT_EQ(3, countItems());
    std::thread([] { EXPECT_EQ(0, insertItem(20, "elsewhere")); }).join();
    EXPECT_EQ(3, countItems()) << "the snapshot of the first read";
    KMTestItem update(&tran);
    update.setWhere("itemKey = %d", 1);
    EXPECT_EQ(DB_DEADLOCK, update.rowUpdate("name = '%s'", "stale"));
    EXPECT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(0, countItems("name = 'stale'"));
    std::thread([] { EXPECT_EQ(0, insertItem(21, "after")); }).join();
    DBtran again;
    ASSERT_EQ(0, readTran(again));
    KMTestItem fresh(&again);
    fresh.setWhere("itemKey = %d", 1);
    EXPECT_EQ(0, fresh.rowUpdate("name = '%s'", "fresh"));
    EXPECT_EQ(0, again.commitTran(false));
    EXPECT_EQ(1, countItems("name = 'fresh'"));
}
