// A transaction belongs to the thread that started it and ends with it; a
// transaction SQLite rolled back by itself stays ended, and nothing meant
// for it runs outside it.
#include "support/DbFixture.h"
#include "LayerHelpers.h"

#include <future>
#include <memory>
#include <thread>

class TranOwnership : public DbTest {};

TEST_F(TranOwnership, AnotherThreadCannotEndOrUseATransaction)
{
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, insertItem(1, "mine", "x", &tran));
    std::thread([&] {
        EXPECT_EQ(DB_MISUSE, tran.commitTran(false));
        EXPECT_NE(std::string::npos, DBtable::getErrorStr(DB_MISUSE).find("another thread"));
        EXPECT_EQ(DB_MISUSE, tran.rollbackTran());
        EXPECT_EQ(DB_MISUSE, tran.startTran());
        EXPECT_EQ(DB_MISUSE, insertItem(2, "theirs", "x", &tran));
    }).join();
    EXPECT_TRUE(tran.isActive());
    ASSERT_EQ(0, tran.commitTran(false));
    EXPECT_EQ(1, countItems());
    kmdb::setWriterTimeoutMs(1000);
    std::thread([] { EXPECT_EQ(0, insertItem(3, "later")) << "the writer lock is free"; }).join();
}

TEST_F(TranOwnership, AThreadEndingInsideATransactionFreesTheWriter)
{
    kmdb::setWriterTimeoutMs(2000);
    auto tran = std::make_unique<DBtran>();
    std::thread([&] {
        ASSERT_EQ(0, tran->startTran());
        ASSERT_EQ(0, insertItem(1, "lost", "x", tran.get()));
    }).join();
    EXPECT_EQ(0, insertItem(2, "kept"));
    EXPECT_EQ(1, countItems());
    EXPECT_EQ(0, countItems("itemKey = 1"));
    tran.reset(); // destroyed on a thread that never owned it: nothing to undo
    EXPECT_EQ(0, insertItem(3, "kept"));
}

TEST_F(TranOwnership, ATransactionDestroyedElsewhereIsRolledBackByItsOwner)
{
    kmdb::setWriterTimeoutMs(2000);
    std::promise<DBtran*> started;
    std::promise<void> destroyed;
    std::thread owner([&] {
        auto* tran = new DBtran();
        ASSERT_EQ(0, tran->startTran());
        ASSERT_EQ(0, insertItem(1, "dropped", "x", tran));
        started.set_value(tran);
        destroyed.get_future().wait();
        // The next call into the layer undoes the abandoned transaction.
        EXPECT_EQ(0, insertItem(2, "alone"));
        EXPECT_EQ(1, countItems());
    });
    delete started.get_future().get();
    destroyed.set_value();
    owner.join();
    EXPECT_EQ(0, countItems("itemKey = 1"));
    EXPECT_EQ(0, insertItem(3, "after"));
}

// SQLite undoes a whole transaction on its own after some failures (full
// disk, I/O error, out of memory, a ROLLBACK conflict); a trigger that raises
// ROLLBACK does the same on demand.
TEST_F(TranOwnership, ATransactionTheDatabaseRolledBackStaysEnded)
{
    exec("CREATE TEMP TRIGGER kmdb_test_refuse BEFORE INSERT ON KMTestItem WHEN NEW.name = 'boom' "
         "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END");
    kmdb::setWriterTimeoutMs(1000);
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, insertItem(1, "first", "x", &tran));
    const int failed = insertItem(2, "boom", "x", &tran);
    EXPECT_NE(0, failed);
    EXPECT_NE(std::string::npos, DBtable::getErrorStr(failed).find("rolled the transaction back"));
    EXPECT_FALSE(tran.isActive());
    EXPECT_EQ(DB_MISUSE, insertItem(3, "after", "x", &tran)) << "must not run on its own";
    EXPECT_EQ(DB_MISUSE, tran.commitTran(false)) << "a commit of nothing is no success";
    EXPECT_EQ(0, countItems());
    std::thread([] { EXPECT_EQ(0, insertItem(4, "other")) << "the writer lock is free"; }).join();
    // The object can start afresh.
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, insertItem(5, "again", "x", &tran));
    ASSERT_EQ(0, tran.commitTran(false));
    EXPECT_EQ(2, countItems());
}

TEST_F(TranOwnership, ANestedTransactionEndsWithTheOuterOneTheDatabaseRolledBack)
{
    exec("CREATE TEMP TRIGGER kmdb_test_refuse BEFORE INSERT ON KMTestItem WHEN NEW.name = 'boom' "
         "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END");
    DBtran outer, inner;
    ASSERT_EQ(0, outer.startTran());
    ASSERT_EQ(0, inner.startTran());
    EXPECT_NE(0, insertItem(1, "boom", "x", &inner));
    EXPECT_EQ(0, inner.rollbackTran());
    EXPECT_EQ(DB_MISUSE, insertItem(2, "after", "x", &outer));
    EXPECT_EQ(DB_MISUSE, outer.commitTran(false));
    EXPECT_EQ(0, countItems());
}
