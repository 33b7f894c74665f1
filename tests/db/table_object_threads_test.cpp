// A table object used with no DBtran and no open cursor is nobody's: each
// thread that uses it runs its statements on its own connection, inside its
// own open transaction when it has one.
#include "support/DbFixture.h"
#include "LayerHelpers.h"

#include <thread>

class TableObjectThreads : public DbTest {};

// One object, made on this thread, writes and reads on another thread inside
// that thread's transaction begun as plain SQL: the row is that
// transaction's (unseen here, gone with its rollback), and the object then
// writes here as before.
TEST_F(TableObjectThreads, AnObjectWithoutADBtranRunsOnTheCallingThreadsConnection)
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
