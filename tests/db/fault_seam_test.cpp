// The fault-injection seam: the next N statements of one kind against one
// database object return the armed code and change nothing; other kinds and
// other objects go on as before; threads share the armed faults, each taken
// once.
#include "support/DbFixture.h"
#include "LayerHelpers.h"

#include "platform/db/FaultSeam.h"

#include <atomic>
#include <thread>
#include <vector>

using kmdb::FaultKind;

namespace {

// TearDown clears every armed fault so that one left unconsumed by a failing test cannot fail
// statements in the next test.
class FaultSeam : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_EQ(0, insertItem(1, "one"));
        // Registers KMTestEcho as a procedure so that callProcedure has an object of the Procedure
        // kind to fault.
        exec("INSERT INTO KMDBProcedure (name, params, body) VALUES ('KMTestEcho', '@id, @big, @text, @ntext',"
             " 'SET NOCOUNT ON SELECT @id, @big, @text, @ntext SET NOCOUNT OFF')");
    }
    void TearDown() override
    {
        kmdb::clearFaults();
        DbTest::TearDown();
    }
};

// What one statement of each kind returns, and what the rows are afterwards.
struct Attempt {
    FaultKind kind;
    const char* object;
    // Runs one statement and returns its code, for the kind and object the fault is armed on.
    int (*run)();
};

int readOne()
{
    KMTestItem t(nullptr);
    t.setWhere("itemKey = 1");
    return getOneRow(&t, false, -1, 0);
}
int insertTwo() { return insertItem(2, "two"); }
int updateOne()
{
    KMTestItem t(nullptr);
    t.setWhere("itemKey = 1");
    return t.rowUpdate("name = 'changed'");
}
int deleteOne()
{
    KMTestItem t(nullptr);
    t.setWhere("itemKey = 1");
    return t.rowDelete();
}
int callProcedure()
{
    KMTestEcho p(nullptr);
    p.setValues(1, 2, "a", "b");
    return getOneRow(&p, false, -1, 0);
}
// getRowsInTable reports its code through rc, so a Read fault on the count surfaces here. The -1
// shows up only if rc was never written.
int countAll()
{
    KMTestItem t(nullptr);
    int rc = -1;
    t.getRowsInTable(&rc, false);
    return rc;
}

const Attempt kAttempts[] = {
    {FaultKind::Read, "KMTestItem", readOne},      {FaultKind::Read, "KMTestItem", countAll},
    {FaultKind::Insert, "KMTestItem", insertTwo},  {FaultKind::Update, "KMTestItem", updateOne},
    {FaultKind::Delete, "KMTestItem", deleteOne},  {FaultKind::Procedure, "KMTestEcho", callProcedure},
};

// The rows as they stand, to tell that a failed statement changed nothing.
std::string rows()
{
    // Total items, then items still named 'one'. It starts as "1/1". A leaked insert would read
    // "2/1", a leaked update "1/0" and a leaked delete "0/0".
    return std::to_string(countItems()) + "/" + std::to_string(countItems("name = 'one'"));
}

} // namespace

TEST_F(FaultSeam, EachKindReturnsTheArmedCodeAndChangesNothing)
{
    for (const Attempt& a : kAttempts) {
        // One fault is armed per run, so the run consumes it and armedFaults must be back at 0.
        for (int code : {DB_NO_DATA, DB_DUP_PRIMARY, DB_CONSTRAINT, DB_STORAGE, DB_DEADLOCK}) {
            SCOPED_TRACE(std::string(a.object) + " kind " + std::to_string(static_cast<int>(a.kind)) + " code " +
                         std::to_string(code));
            const std::string before = rows();
            kmdb::injectFault(a.kind, a.object, code);
            EXPECT_EQ(code, a.run());
            EXPECT_NE(std::string::npos, DBtable::getErrorStr(code).find("injected"));
            EXPECT_EQ(before, rows());
            EXPECT_EQ(0, kmdb::armedFaults(a.kind, a.object));
        }
    }
    // Unarmed, every one of them runs for real.
    for (const Attempt& a : kAttempts)
        EXPECT_NE(DB_DEADLOCK, a.run());
}

TEST_F(FaultSeam, TheNextNStatementsFailThenTheRestRun)
{
    // Three inserts fail and keys 10, 11 and 12 are never written. Key 20 then goes in, leaving
    // item 1 plus item 20, which makes 2.
    kmdb::injectFault(FaultKind::Insert, "KMTestItem", DB_DEADLOCK, 3);
    EXPECT_EQ(3, kmdb::armedFaults(FaultKind::Insert, "KMTestItem"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(DB_DEADLOCK, insertItem(10 + i, "x")) << i;
    EXPECT_EQ(0, insertItem(20, "x"));
    EXPECT_EQ(2, countItems());
    // Faults armed one after another are taken in that order.
    kmdb::injectFault(FaultKind::Read, "KMTestItem", DB_STORAGE);
    kmdb::injectFault(FaultKind::Read, "KMTestItem", DB_NO_DATA);
    EXPECT_EQ(DB_STORAGE, readOne());
    EXPECT_EQ(DB_NO_DATA, readOne());
    EXPECT_EQ(0, readOne());
    // Cleared faults fail nothing.
    kmdb::injectFault(FaultKind::Delete, "", DB_STORAGE, 5);
    kmdb::clearFaults();
    EXPECT_EQ(0, deleteOne());
}

TEST_F(FaultSeam, AFaultKeepsToItsObjectAndItsKind)
{
    kmdb::injectFault(FaultKind::Insert, "JMJobStats", DB_DUP_PRIMARY);
    kmdb::injectFault(FaultKind::Update, "KMTestItem", DB_STORAGE);
    EXPECT_EQ(0, insertTwo()) << "another object";
    EXPECT_EQ(0, readOne()) << "another kind";
    EXPECT_EQ(0, deleteOne()) << "another kind";
    // The first insert into JMJobStats takes its fault and writes nothing, so the same job 5
    // inserts cleanly on the second call.
    EXPECT_EQ(DB_DUP_PRIMARY, insertJob(5));
    EXPECT_EQ(0, insertJob(5));
    // Names as SQL writes them, in any case.
    kmdb::injectFault(FaultKind::Insert, "dbo.kmtestitem", DB_CONSTRAINT);
    EXPECT_EQ(DB_CONSTRAINT, insertItem(3, "three"));
    // No object: every object.
    kmdb::injectFault(FaultKind::Insert, "", DB_STORAGE, 2);
    EXPECT_EQ(DB_STORAGE, insertJob(6));
    EXPECT_EQ(DB_STORAGE, insertItem(4, "four"));
    EXPECT_EQ(0, insertItem(4, "four"));
}

TEST_F(FaultSeam, AFetchFailsOnceTheCursorIsOpen)
{
    ASSERT_EQ(0, insertItem(2, "two"));
    KMTestItem t(nullptr);
    ASSERT_EQ(0, t.openCursor());
    ASSERT_EQ(0, t.fetchCursor());
    kmdb::injectFault(FaultKind::Read, "KMTestItem", DB_STORAGE);
    // The failed fetch does not advance the cursor: two rows still come back as 0 then DB_NO_DATA.
    EXPECT_EQ(DB_STORAGE, t.fetchCursor());
    EXPECT_EQ(0, t.fetchCursor()) << "the next fetch goes on";
    EXPECT_EQ(DB_NO_DATA, t.fetchCursor());
    t.closeCursor();
}

TEST_F(FaultSeam, AReadFailsAfterTheStatementsItSkips)
{
    ASSERT_EQ(0, insertItem(2, "two"));
    // Open and the first fetch run; the second fetch fails, then reading goes on.
    kmdb::injectFault(FaultKind::Read, "KMTestItem", DB_STORAGE, 1, 2);
    KMTestItem t(nullptr);
    ASSERT_EQ(0, t.openCursor());
    ASSERT_EQ(0, t.fetchCursor());
    EXPECT_EQ(DB_STORAGE, t.fetchCursor());
    EXPECT_EQ(0, t.fetchCursor());
    EXPECT_EQ(DB_NO_DATA, t.fetchCursor());
    t.closeCursor();
    EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "KMTestItem"));
}

TEST_F(FaultSeam, TransactionsFailToStartOrToCommitAndStayAsTheyWere)
{
    // A failed start leaves the transaction inactive. Another thread's insert then succeeds, which
    // shows no writer is held.
    kmdb::injectFault(FaultKind::TransactionStart, "", DB_DEADLOCK);
    {
        DBtran tran;
        EXPECT_EQ(DB_DEADLOCK, tran.startTran());
        EXPECT_FALSE(tran.isActive());
        std::thread([] { EXPECT_EQ(0, insertItem(7, "seven")) << "no writer is held"; }).join();
    }
    kmdb::injectFault(FaultKind::Commit, "", DB_STORAGE);
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, insertItem(8, "eight", "n", &tran));
    // A failed commit keeps the transaction open and its insert unseen by another connection, so a
    // second commit can still succeed.
    EXPECT_EQ(DB_STORAGE, tran.commitTran(false));
    EXPECT_TRUE(tran.isActive()) << "the failed commit changed nothing";
    int seenElsewhere = -1;
    std::thread([&] { seenElsewhere = countItems("itemKey = 8"); }).join();
    EXPECT_EQ(0, seenElsewhere);
    EXPECT_EQ(0, tran.commitTran(false));
    EXPECT_EQ(1, countItems("itemKey = 8"));
}

// Threads race for the armed faults: exactly the armed number fail, with the
// armed code, and every other statement goes through.
TEST_F(FaultSeam, ThreadsShareTheArmedFaults)
{
    // 8 threads of 40 inserts make 320, of which 50 fail. With item 1 that leaves 1 + 320 - 50 =
    // 271 rows.
    constexpr int kThreads = 8, kEach = 40, kArmed = 50;
    kmdb::injectFault(FaultKind::Insert, "KMTestItem", DB_DEADLOCK, kArmed);
    kmdb::injectFault(FaultKind::Read, "KMTestItem", DB_STORAGE, kArmed);
    std::atomic<int> failedInserts{0}, failedReads{0}, other{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Keys run from 1000 to 1319 with no overlap between threads, so any code other
                // than the armed one counts as unexpected.
                const int rc = insertItem(1000 + t * kEach + i, "many");
                // Each comparison adds 1 when true and 0 otherwise.
                failedInserts += rc == DB_DEADLOCK;
                other += rc != DB_DEADLOCK && rc != 0;
                const int read = readOne();
                failedReads += read == DB_STORAGE;
                other += read != DB_STORAGE && read != 0;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(kArmed, failedInserts.load());
    EXPECT_EQ(kArmed, failedReads.load());
    EXPECT_EQ(0, other.load());
    EXPECT_EQ(1 + kThreads * kEach - kArmed, countItems());
    EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Insert, "KMTestItem"));
}
