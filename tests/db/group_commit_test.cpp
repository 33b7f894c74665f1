// Single-statement writes that wait in line behind a writer run on that
// writer's connection when it lets go, as one transaction: each caller gets
// its own statement's result, a failed commit reaches every caller of the
// group, and a transaction the writes waited for keeps its isolation.
#include "support/DbFixture.h"
#include "LayerHelpers.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Outcome {
    int rc = -1;
    std::string error; // the caller's own error text
    int serial = 0;    // what an insert read back
};

// One write of a queued thread: its code, with serial set by an insert.
using Write = std::function<int(int& serial)>;

Write item(int key)
{
    return [key](int& serial) {
        KMTestItem t(nullptr);
        fillItem(*t.getDataPtr(), key, "queued", "in line");
        const int rc = t.rowInsert(true);
        serial = t.getDataPtr()->serialNo;
        return rc;
    };
}

// A link to a job that does not exist: refused by its foreign key.
Write orphanLink(int job)
{
    return [job](int&) {
        KMTestLink t(nullptr);
        t.getDataPtr()->parentJobId = job;
        t.getDataPtr()->childJobId = job;
        t.getDataPtr()->zorbitId = 2;
        return t.rowInsert(true);
    };
}

class GroupCommit : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        kmdb::setWriterTimeoutMs(60000); // queued writes wait for the test, not the clock
    }

    // Starts each write on a thread of its own, in the order given, each
    // once the one before waits in line behind the transaction this thread
    // holds open; then `end` ends it. Returns what each caller got.
    std::vector<Outcome> queueBehind(const std::vector<Write>& writes, const std::function<void()>& end)
    {
        std::vector<Outcome> outcomes(writes.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < writes.size(); ++i) {
            threads.emplace_back([&, i] {
                Outcome& o = outcomes[i];
                o.rc = writes[i](o.serial);
                o.error = DBtable::getErrorStr(o.rc);
            });
            EXPECT_TRUE(lineReaches(i + 1)) << "write " << i << " never queued";
        }
        end();
        for (std::thread& t : threads)
            t.join();
        return outcomes;
    }

    static int items(const char* condition = "1 = 1")
    {
        JMGetRowCount c(nullptr);
        c.setValues("KMTestItem", condition);
        const int rc = getOneRow(&c, false, -1, 0);
        return rc == 0 ? c.getDataPtr()->rowCount : -rc;
    }
};

TEST_P(GroupCommit, AFailingWriteReachesOnlyItsCallerAndTheOthersCommit)
{
    ASSERT_EQ(0, insertItem(100, "there"));
    DBtran holder;
    ASSERT_EQ(0, holder.startTran());
    ASSERT_EQ(0, insertItem(1, "holder", "x", &holder));
    int visibleAtCommit = -1;
    const std::vector<Outcome> got =
        queueBehind({item(2), item(3), item(100), item(4), orphanLink(777), item(5)}, [&] {
            ASSERT_EQ(0, holder.commitTran(false));
            // Run by the committing thread before its commit returned.
            visibleAtCommit = items("itemKey BETWEEN 2 AND 5");
        });
    EXPECT_EQ(4, visibleAtCommit);
    const int expected[] = {0, 0, DB_DUP_PRIMARY, 0, DB_CONSTRAINT, 0};
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(expected[i], got[i].rc) << "write " << i << ": " << got[i].error;
    EXPECT_NE(std::string::npos, got[2].error.find("UNIQUE")) << got[2].error;
    EXPECT_NE(std::string::npos, got[4].error.find("FOREIGN KEY")) << got[4].error;
    EXPECT_EQ(6, items());
    // Each insert read back its own serial value, on another connection.
    const int keys[] = {2, 3, 0, 4, 0, 5};
    for (size_t i = 0; i < got.size(); ++i) {
        if (keys[i] == 0)
            continue;
        KMTestItem t(nullptr);
        t.setWhere("itemKey = %d", keys[i]);
        ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
        EXPECT_EQ(t.getDataPtr()->serialNo, got[i].serial) << "item " << keys[i];
    }
}

TEST_P(GroupCommit, AFailedCommitReachesEveryCallerOfTheGroupAndKeepsNoneOfIt)
{
    kmdb::injectFault(kmdb::FaultKind::GroupCommit, "", DB_STORAGE);
    DBtran holder;
    ASSERT_EQ(0, holder.startTran());
    ASSERT_EQ(0, insertItem(1, "holder", "x", &holder));
    const std::vector<Outcome> got =
        queueBehind({item(2), item(3), item(4)}, [&] { ASSERT_EQ(0, holder.commitTran(false)); });
    for (const Outcome& o : got) {
        EXPECT_EQ(DB_STORAGE, o.rc);
        EXPECT_NE(std::string::npos, o.error.find("group commit")) << o.error;
    }
    EXPECT_EQ(1, items()) << "the holder's own row only";
    EXPECT_EQ(0, insertItem(2, "again")) << "the next write commits";
}

TEST_P(GroupCommit, AGroupTheDatabaseRollsBackFailsEveryWriteInIt)
{
    exec("CREATE TRIGGER refuse_666 BEFORE INSERT ON KMTestItem WHEN NEW.itemKey = 666 "
         "BEGIN SELECT RAISE(ROLLBACK, 'item 666 ends the transaction'); END");
    DBtran holder;
    ASSERT_EQ(0, holder.startTran());
    const std::vector<Outcome> got = queueBehind({item(2), item(3), item(666), item(4)},
                                                 [&] { ASSERT_EQ(0, holder.commitTran(false)); });
    for (const Outcome& o : got) {
        EXPECT_EQ(DB_CONSTRAINT, o.rc);
        EXPECT_NE(std::string::npos, o.error.find("item 666")) << o.error;
    }
    EXPECT_EQ(0, items());
    EXPECT_EQ(0, insertItem(2, "again"));
}

// The writes waited for the transaction: they run after its rollback, in
// their own transaction, and stay; nothing of the transaction stays.
TEST_P(GroupCommit, WritesQueuedBehindATransactionRunAfterItsRollbackAndStay)
{
    DBtran holder;
    ASSERT_EQ(0, holder.startTran());
    ASSERT_EQ(0, insertItem(1, "holder", "x", &holder));
    const std::vector<Outcome> got =
        queueBehind({item(2), item(3)}, [&] { ASSERT_EQ(0, holder.rollbackTran()); });
    for (const Outcome& o : got)
        EXPECT_EQ(0, o.rc) << o.error;
    EXPECT_EQ(0, items("itemKey = 1"));
    EXPECT_EQ(2, items("itemKey IN (2, 3)"));
}

TEST_P(GroupCommit, WritesRunInTheOrderTheyCame)
{
    ASSERT_EQ(0, insertItem(1, "counter"));
    exec("UPDATE KMTestItem SET amount = 0 WHERE itemKey = 1");
    std::vector<Write> writes;
    for (int i = 1; i <= 8; ++i)
        writes.push_back([i](int&) {
            KMTestItem t(nullptr);
            t.setWhere("itemKey = 1");
            return t.rowUpdate("amount = amount * 10 + %d", i);
        });
    DBtran holder;
    ASSERT_EQ(0, holder.startTran());
    for (const Outcome& o : queueBehind(writes, [&] { ASSERT_EQ(0, holder.commitTran(false)); }))
        EXPECT_EQ(0, o.rc) << o.error;
    KMTestItem t(nullptr);
    t.setWhere("itemKey = 1");
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
    EXPECT_EQ(12345678LL, t.getDataPtr()->amount);
}

DB_MODES(GroupCommit);

} // namespace
