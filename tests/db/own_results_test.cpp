// What a write reports is its own. A writer that lets go of the lock may run
// the single-statement writes waiting behind it on its own connection (group
// commit): what it tells its caller (code, rows changed, serial value, error
// text) is taken before then. Each case queues the write under test behind a
// writer lock this thread holds, another thread's write behind that, and lets
// go: the lock goes to the write under test, which runs the other one as it
// lets go in turn.
#include "support/DbFixture.h"
#include "support/RowCount.h"
#include "LayerHelpers.h"
#include "platform/db/App_ExecuteSP.h"
#include "platform/db/CascadeDelete.h"
#include "platform/db/Procedures.h"
#include "platform/settings/KMGlobalParam.h"

#include <functional>
#include <string>
#include <thread>

namespace {
namespace own_results {

// What the caller of the write under test was told.
struct Told {
    int rc = -1;
    std::string text;  // DBtable::getErrorStr(rc), on the caller's thread
    std::string value; // anything else: a serial value, a response, rows
};

Told told(int rc, std::string value = std::string())
{
    return Told{rc, DBtable::getErrorStr(rc), std::move(value)};
}

// The writes queued behind: one that changes a row, one that changes none,
// one that fails (item 1 is there).
int changesARow() { return insertJob(900); }
int changesNothing()
{
    KMTestItem t(nullptr);
    t.setWhere("itemKey = 999");
    return t.rowUpdate("note = 'none'");
}
int failsAsDuplicate() { return insertItem(1, "again"); }

// A native body that only reads, as far as its registration says, and
// writes: its statement runs behind the lock on its own.
int insertTakenItem(kmdb::NativeCall& call)
{
    return call.query("INSERT INTO KMTestItem (itemKey, name) VALUES (1, 'native')", {});
}
constexpr long long kNativeNumber = 0x7E570069;
const bool registered =
    kmdb::registerNativeProcedure("OwnResultsNative", "@request", insertTakenItem, false, kNativeNumber);

Told byNumber(long long number)
{
    App_ExecuteSP sp;
    std::string response;
    const int rc = sp.executeStoredProcedure(number, "<Req/>", response, nullptr);
    return Told{rc, sp.getErrorString(), response};
}

Told batch(const std::string& text)
{
    std::string rows;
    const int rc = runBatch(text, rows);
    return told(rc, rows);
}

class OwnResults : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        kmdb::setWriterTimeoutMs(60000); // the queued writes wait for the test, not the clock
        ASSERT_EQ(0, insertItem(1, "one"));
    }

    // Runs mine on a thread of its own once it waits in line behind the
    // writer lock this thread holds, then behind on another once that waits
    // too, then lets go. What mine's caller was told; *theirs is behind's code.
    static Told queued(const std::function<Told()>& mine, const std::function<int()>& behind, int* theirs = nullptr)
    {
        const uint64_t me = kmdb::currentThreadToken();
        EXPECT_EQ(0, kmdb::writerLock().acquire(me, kmdb::writerDeadline()));
        Told got;
        int other = -1;
        std::thread first([&] { got = mine(); });
        EXPECT_TRUE(lineReaches(1)) << "the write under test never queued";
        std::thread second([&] { other = behind(); });
        EXPECT_TRUE(lineReaches(2)) << "the write behind never queued";
        kmdb::writerLock().release(me);
        first.join();
        second.join();
        if (theirs)
            *theirs = other;
        return got;
    }
};

TEST_F(OwnResults, AServiceWriteReportsItsOwnChangesAndError)
{
    const struct {
        const char* what;
        const char* setUp;
        std::function<int()> write;
        std::function<int()> behind;
        int rc;
        const char* text;
    } cases[] = {
        {"removing what is not there, a row changed behind", nullptr,
         [] { return KMGlobalParam().remove("NoSuchSetting"); }, changesARow, KM_PROP_NOT_FOUND, nullptr},
        {"setting a stored value, no row changed behind", "INSERT INTO KMGlobalParam VALUES ('Kept', '1')",
         [] { return KMGlobalParam().set("Kept", "1"); }, changesNothing, 0, nullptr},
        {"a refused remove, a write behind that succeeds",
         "CREATE TRIGGER own_results_kept BEFORE DELETE ON KMGlobalParam WHEN OLD.name = 'Kept' "
         "BEGIN SELECT RAISE(ABORT, 'Kept stays'); END",
         [] { return KMGlobalParam().remove("Kept"); }, [] { return insertJob(901); }, DB_CONSTRAINT, "Kept stays"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.setUp)
            exec(c.setUp);
        const auto write = c.write;
        const Told got = queued([write] { return told(write()); }, c.behind);
        EXPECT_EQ(c.rc, got.rc) << got.text;
        if (c.text) {
            EXPECT_NE(std::string::npos, got.text.find(c.text)) << got.text;
        }
    }
    std::string value;
    EXPECT_EQ(0, KMGlobalParam().get("Kept", value));
    EXPECT_EQ("1", value);
}

TEST_F(OwnResults, ANativeStatementReportsItsOwnFailure)
{
    std::string error;
    int theirs = -1;
    const Told got = queued(
        [&error] { return told(kmdb::executeNative("INSERT INTO KMTestItem (itemKey, name) VALUES (1, 'dup')", &error)); },
        changesARow, &theirs);
    EXPECT_EQ(DB_DUP_PRIMARY, got.rc);
    EXPECT_NE(std::string::npos, got.text.find("UNIQUE constraint failed: KMTestItem.itemKey")) << got.text;
    EXPECT_NE(std::string::npos, error.find("UNIQUE")) << error;
    EXPECT_EQ(0, theirs);
}

// A transaction opened as plain SQL is the caller's: a write queued behind
// it runs outside it, and its caller's rollback cannot undo what it was told
// was done.
TEST_F(OwnResults, AWriteQueuedBehindANativeBeginIsNotRunInsideIt)
{
    int theirs = -1;
    const Told got = queued(
        [] {
            const int rc = kmdb::executeNative("BEGIN");
            kmdb::executeNative("ROLLBACK");
            return told(rc);
        },
        changesARow, &theirs);
    EXPECT_EQ(0, got.rc) << got.text;
    EXPECT_EQ(0, theirs);
    EXPECT_EQ(1, countRows("JMJobStats", "jobId = 900")) << "the write told it was done was rolled back";
}

// The other way round: a thread inside a transaction it began as plain SQL
// writes through a table object while another thread's write waits in line
// beside it, both behind a transaction that commits. Its write stays in its
// own transaction, and its rollback undoes it.
TEST_F(OwnResults, AWriteInsideANativeBeginStaysInsideIt)
{
    std::atomic<int> step{0};
    int mine = -1, rolledBack = -1;
    std::thread inside([&] {
        EXPECT_EQ(0, kmdb::executeNative("BEGIN"));
        step = 1;
        while (step.load() != 2)
            std::this_thread::yield();
        mine = insertJob(910);
        rolledBack = kmdb::executeNative("ROLLBACK");
    });
    while (step.load() != 1)
        std::this_thread::yield();
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, insertJob(911, 2, &tran)); // the writer lock is this transaction's
    step = 2;
    ASSERT_TRUE(lineReaches(1)) << "the write inside never queued";
    int theirs = -1;
    std::thread beside([&] { theirs = insertJob(912); });
    ASSERT_TRUE(lineReaches(2)) << "the write beside never queued";
    ASSERT_EQ(0, tran.commitTran(false));
    inside.join();
    beside.join();
    EXPECT_EQ(0, mine);
    EXPECT_EQ(0, rolledBack);
    EXPECT_EQ(0, theirs);
    EXPECT_EQ(0, countRows("JMJobStats", "jobId = 910")) << "the rollback left the write made inside it";
    EXPECT_EQ(1, countRows("JMJobStats", "jobId = 911"));
    EXPECT_EQ(1, countRows("JMJobStats", "jobId = 912"));
}

// A native body's statement runs behind the lock alone; a T-SQL body that
// writes is one unit, committed as it ends.
TEST_F(OwnResults, ProcedureBodiesReportTheirOwnResults)
{
    ASSERT_TRUE(registered);
    Told got = queued([] { return byNumber(kNativeNumber); }, changesARow);
    EXPECT_EQ(DB_DUP_PRIMARY, got.rc);
    EXPECT_NE(std::string::npos, got.text.find("UNIQUE")) << got.text;

    exec("INSERT INTO KMDBProcedure (name, params, body, number) VALUES ('OwnResultsCount', '@request',"
         " 'UPDATE KMTestItem SET note = ''x'' WHERE itemKey = 999; SELECT CAST(@@ROWCOUNT AS varchar(10))', 7701)");
    got = queued([] { return byNumber(7701); }, changesARow);
    EXPECT_EQ(0, got.rc) << got.text;
    EXPECT_EQ("0", got.value);

    exec("INSERT INTO KMDBProcedure (name, params, body, number) VALUES ('OwnResultsDup', '@request',"
         " 'INSERT INTO KMTestItem (itemKey, name) VALUES (1, ''dup'')', 7702)");
    int theirs = -1;
    got = queued([] { return byNumber(7702); }, [] { return insertJob(901); }, &theirs);
    EXPECT_EQ(DB_DUP_PRIMARY, got.rc);
    EXPECT_NE(std::string::npos, got.text.find("UNIQUE")) << got.text;
    EXPECT_EQ(0, theirs);
}

TEST_F(OwnResults, ABatchReportsItsOwnRowCountIdentityAndError)
{
    // Item 1 took serial value 1: the batch's insert takes 2, the one behind 3.
    Told got = queued(
        [] {
            return batch("UPDATE KMTestItem SET note = 'x' WHERE itemKey = 999; DECLARE @n int; SET @n = @@ROWCOUNT; "
                         "INSERT INTO KMTestItem (itemKey, name) VALUES (5, 'five'); "
                         "SELECT @@IDENTITY, CAST(@n AS varchar(10)), @@ROWCOUNT");
        },
        [] { return insertItem(6, "six"); });
    EXPECT_EQ(0, got.rc) << got.text;
    EXPECT_EQ("2|0|1", got.value);

    got = queued([] { return batch("INSERT INTO KMTestItem (itemKey, name) VALUES (1, 'dup')"); }, changesARow);
    EXPECT_EQ(DB_DUP_PRIMARY, got.rc);
    EXPECT_NE(std::string::npos, got.text.find("UNIQUE")) << got.text;
}

TEST_F(OwnResults, ASetBasedCascadeReportsItsOwnResult)
{
    auto deleteJob = [](int job) {
        kmdb::SetBasedCascades cascades;
        EXPECT_TRUE(cascades.active());
        JMJobStats t(nullptr);
        t.setWhere("jobId = %d AND zorbitId = 2", job);
        return told(t.rowDelete());
    };
    Told got = queued([&] { return deleteJob(555); }, changesARow);
    EXPECT_EQ(DB_NO_DATA, got.rc) << got.text;
    ASSERT_EQ(0, insertJob(556));
    got = queued([&] { return deleteJob(556); }, changesNothing);
    EXPECT_EQ(0, got.rc) << got.text;
}

TEST_F(OwnResults, ATableObjectsWriteReportsItsOwnResult)
{
    int theirs = -1;
    Told got = queued(
        [] {
            KMTestItem t(nullptr);
            fillItem(*t.getDataPtr(), 2, "two", nullptr);
            const int rc = t.rowInsert(true);
            return told(rc, std::to_string(t.getDataPtr()->serialNo));
        },
        [] { return insertItem(3, "three"); }, &theirs);
    EXPECT_EQ(0, got.rc) << got.text;
    EXPECT_EQ("2", got.value) << "item 1 took serial value 1";
    EXPECT_EQ(0, theirs);

    got = queued([] { return told(changesNothing()); }, changesARow);
    EXPECT_EQ(DB_NO_DATA, got.rc);

    got = queued([] { return told(failsAsDuplicate()); }, [] { return insertJob(901); }, &theirs);
    EXPECT_EQ(DB_DUP_PRIMARY, got.rc);
    EXPECT_NE(std::string::npos, got.text.find("UNIQUE")) << got.text;
    EXPECT_EQ(0, theirs);
}

// A commit that fails (a deferred foreign key) tells its own failure, though
// the write behind fails another way.
TEST_F(OwnResults, ACommitReportsItsOwnFailure)
{
    exec("CREATE TABLE own_results_child (item INTEGER REFERENCES KMTestItem (itemKey) DEFERRABLE INITIALLY DEFERRED)");
    int theirs = -1;
    const Told got = queued(
        [] {
            DBtran tran;
            if (const int rc = tran.startTran())
                return told(rc, "start");
            if (const int rc = kmdb::executeNative("INSERT INTO own_results_child VALUES (404)"))
                return told(rc, "insert");
            return told(tran.commitTran(false));
        },
        failsAsDuplicate, &theirs);
    EXPECT_EQ(DB_CONSTRAINT, got.rc) << got.value << ": " << got.text;
    EXPECT_NE(std::string::npos, got.text.find("FOREIGN KEY")) << got.text;
    EXPECT_EQ(DB_DUP_PRIMARY, theirs);
}

TEST_F(OwnResults, SchemaInstallationReportsItsOwnFailure)
{
    // A table squatting on the name of an index the schema makes late, in a
    // file that looks never installed.
    exec("DROP INDEX ux_JMOpTable_type_operation");
    exec("CREATE TABLE ux_JMOpTable_type_operation (x)");
    exec("PRAGMA user_version = 0");
    std::string error;
    int theirs = -1;
    const Told got = queued([&error] { return told(kmdb::installSchema(&error)); }, failsAsDuplicate, &theirs);
    EXPECT_EQ(DB_STATEMENT, got.rc) << got.text;
    EXPECT_NE(std::string::npos, got.text.find("ux_JMOpTable_type_operation")) << got.text;
    EXPECT_NE(std::string::npos, error.find("ux_JMOpTable_type_operation")) << error;
    EXPECT_EQ(DB_DUP_PRIMARY, theirs);
}

} // namespace own_results
} // namespace
