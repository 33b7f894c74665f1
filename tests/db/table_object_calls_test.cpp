// A table object's calls as a host uses them: a condition, or none, picks
// the rows of a read, count, update and delete; and an object used with no
// DBtran and no open cursor is nobody's: each thread that uses it runs its
// statements on its own connection, inside its own open transaction when it
// has one.
#include "support/DbFixture.h"
#include "LayerHelpers.h"

#include <thread>

class TableObjectCalls : public DbTest {};

// With no condition set, each statement takes every row; setWhere narrows
// the next ones, and setWhere(nullptr) widens them again.
TEST_F(TableObjectCalls, WithNoConditionEveryRowIsTaken)
{
    for (int key = 1; key <= 3; ++key)
        ASSERT_EQ(0, insertItem(key, "n"));
    KMTestItem t(nullptr);
    int code = -1;
    EXPECT_EQ(3, t.getRowsInTable(&code, true));
    EXPECT_EQ(0, code);
    t.setWhere("itemKey = %d", 2);
    EXPECT_EQ(0, t.rowUpdate("name = '%s'", "two"));
    EXPECT_EQ(1, countItems("name = 'two'"));
    t.setWhere(nullptr);
    EXPECT_EQ(0, t.rowUpdate("name = '%s'", "all"));
    EXPECT_EQ(3, countItems("name = 'all'"));
    EXPECT_EQ(0, t.rowDelete());
    EXPECT_EQ(0, countItems());
    EXPECT_EQ(100, t.rowDelete()) << "nothing left to delete";
}

// One object, made on this thread, writes and reads on another thread inside
// that thread's transaction begun as plain SQL: the row is that
// transaction's (unseen here, gone with its rollback), and the object then
// writes here as before.
TEST_F(TableObjectCalls, AnObjectWithoutADBtranRunsOnTheCallingThreadsConnection)
{
    KMTestItem item(nullptr);
    int inserted = -1, seenThere = -1, seenHere = -1, rolledBack = -1;
    std::thread([&] {
        ASSERT_EQ(0, kmdb::executeNative("BEGIN"));
        fillItem(*item.getDataPtr(), 1, "theirs", "x");
        inserted = item.rowInsert(true);
        int code = -1;
        item.setWhere("itemKey = 1");
        seenThere = static_cast<int>(item.getRowsInTable(&code, true));
        std::thread([&] { seenHere = countItems("itemKey = 1"); }).join();
        rolledBack = kmdb::executeNative("ROLLBACK");
    }).join();
    EXPECT_EQ(0, inserted);
    EXPECT_EQ(1, seenThere) << "its own transaction's row";
    EXPECT_EQ(0, seenHere) << "another connection sees nothing uncommitted";
    EXPECT_EQ(0, rolledBack);
    EXPECT_EQ(0, countItems()) << "the row went with the other thread's rollback";
    fillItem(*item.getDataPtr(), 2, "mine", "x");
    EXPECT_EQ(0, item.rowInsert(true));
    EXPECT_EQ(1, countItems("itemKey = 2"));
}
