// A write statement that fails leaves none of its changes, however it runs:
// alone, inside a DBtran or a transaction begun as plain SQL, run by the
// writer ahead of it (alone or with other writes), as a service's statement,
// in a procedure body or a batch. SQLite itself keeps the rows a statement
// changed before an OR FAIL conflict or a trigger's RAISE(FAIL) stopped it.
#include "support/DbFixture.h"
#include "support/RowCount.h"
#include "LayerHelpers.h"
#include "platform/db/App_ExecuteSP.h"
#include "platform/db/CascadeDelete.h"
#include "platform/db/Procedures.h"
#include "platform/db/ServiceQuery.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace failed_statements {

// Every item's note; the tenth refuses a change (RAISE(FAIL)), item 110
// holds the key item 10 moves to (itemKey + 100, OR FAIL).
const char* const kChangeNotes = "UPDATE KMTestItem SET note = 'changed' WHERE itemKey <= 20";
const char* const kMoveKeys = "UPDATE OR FAIL KMTestItem SET itemKey = itemKey + 100 WHERE itemKey <= 20";

// What a native body's failing statement answered; the body goes on after
// it, as a T-SQL body goes on after a failed statement.
std::atomic<int> g_bodyStatement{-1};
int changeThenGoOn(kmdb::NativeCall& call)
{
    g_bodyStatement = call.query(kChangeNotes, {});
    return call.query("INSERT INTO KMTestItem (itemKey, name) VALUES (40, 'after')", {});
}
constexpr long long kAloneBody = 0x7E5700F1;    // its statements each on their own
constexpr long long kOneUnitBody = 0x7E5700F2;  // one unit for the whole body
const bool registered =
    kmdb::registerNativeProcedure("FailedStatementsAlone", "@request", changeThenGoOn, false, kAloneBody) &&
    kmdb::registerNativeProcedure("FailedStatementsUnit", "@request", changeThenGoOn, true, kOneUnitBody);

int byNumber(long long number)
{
    App_ExecuteSP sp;
    std::string response;
    return sp.executeStoredProcedure(number, "<Req/>", response, nullptr);
}

int tableObjectWrite(DBtran* tran = nullptr)
{
    KMTestItem t(tran);
    t.setWhere("itemKey <= 20");
    return t.rowUpdate("note = 'changed'");
}

int batch(const char* text, DBtran* tran = nullptr)
{
    std::string rows;
    return runBatch(text, rows, tran);
}

int serviceWrite(const char* sql) { return kmdb::serviceWrite(kmdb::FaultKind::Update, "KMTestItem", sql, {}); }

class FailedStatements : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        kmdb::setWriterTimeoutMs(60000); // queued writes wait for the test, not the clock
        exec("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 20) "
             "INSERT INTO KMTestItem (itemKey, name, note) SELECT k, 'item', 'as it was' FROM n");
        exec("INSERT INTO KMTestItem (itemKey, name) VALUES (110, 'in the way')");
        exec("CREATE TRIGGER failed_statements_tenth BEFORE UPDATE OF note ON KMTestItem WHEN OLD.itemKey = 10 "
             "BEGIN SELECT RAISE(FAIL, 'the tenth item refuses'); END");
    }

    // Items the failing statements changed.
    static int changed() { return countItems("note = 'changed' OR itemKey BETWEEN 101 AND 109"); }
    // Puts them back, and takes away the rows a case added.
    void restore()
    {
        exec("UPDATE KMTestItem SET note = 'as it was' WHERE note = 'changed'");
        exec("UPDATE KMTestItem SET itemKey = itemKey - 100 WHERE itemKey BETWEEN 101 AND 109");
        exec("DELETE FROM KMTestItem WHERE itemKey IN (30, 40)");
    }

    // Runs write on a thread of its own once it waits in line behind a
    // transaction this thread holds open, and alongside (if any) behind it,
    // then commits: the writer letting go runs them on its own connection.
    // write's code; *theirs is alongside's.
    static int queuedBehind(const std::function<int()>& write, const std::function<int()>& alongside = nullptr,
                            int* theirs = nullptr)
    {
        DBtran holder;
        EXPECT_EQ(0, holder.startTran());
        int mine = -1, other = -1;
        std::thread first([&] { mine = write(); });
        EXPECT_TRUE(lineReaches(1)) << "the write never queued";
        std::thread second;
        if (alongside) {
            second = std::thread([&] { other = alongside(); });
            EXPECT_TRUE(lineReaches(2)) << "the write alongside never queued";
        }
        EXPECT_EQ(0, holder.commitTran(false));
        first.join();
        if (second.joinable())
            second.join();
        if (theirs)
            *theirs = other;
        return mine;
    }

    // Runs write inside a DBtran that wrote item 30 first, then commits it:
    // write's code. The DBtran's own row stays.
    static int insideDBtran(const std::function<int(DBtran*)>& write)
    {
        DBtran tran;
        EXPECT_EQ(0, tran.startTran());
        EXPECT_EQ(0, insertItem(30, "own row", "x", &tran));
        const int rc = write(&tran);
        EXPECT_EQ(0, tran.commitTran(false));
        EXPECT_EQ(1, countItems("itemKey = 30")) << "the transaction's own row";
        return rc;
    }

    // Runs write as the first statement of a DBtran begun as a read, then
    // commits it: write's code.
    static int firstInReadDBtran(const std::function<int(DBtran*)>& write)
    {
        DBtran tran;
        tran.setIsolationType(4);
        EXPECT_EQ(0, tran.startTran());
        const int rc = write(&tran);
        EXPECT_EQ(0, tran.commitTran(false));
        return rc;
    }

    // The same inside a transaction begun as plain SQL.
    static int insideNativeBegin(const std::function<int()>& write)
    {
        EXPECT_EQ(0, kmdb::executeNative("BEGIN"));
        EXPECT_EQ(0, kmdb::executeNative("INSERT INTO KMTestItem (itemKey, name) VALUES (30, 'own row')"));
        const int rc = write();
        EXPECT_EQ(0, kmdb::executeNative("COMMIT"));
        EXPECT_EQ(1, countItems("itemKey = 30")) << "the transaction's own row";
        return rc;
    }
};

TEST_F(FailedStatements, AFailingWriteLeavesNoneOfItsRowsWhereverItRuns)
{
    ASSERT_TRUE(registered);
    const struct {
        const char* what;
        std::function<int()> write;
        int rc;
    } cases[] = {
        {"a table object's write alone", [] { return tableObjectWrite(); }, DB_CONSTRAINT},
        {"a table object's write in a DBtran", [] { return insideDBtran(tableObjectWrite); }, DB_CONSTRAINT},
        {"a table object's write first in a DBtran begun as a read",
         [] { return firstInReadDBtran(tableObjectWrite); }, DB_CONSTRAINT},
        {"a table object's write in a transaction begun as plain SQL",
         [] { return insideNativeBegin([] { return tableObjectWrite(); }); }, DB_CONSTRAINT},
        {"a table object's write run by the writer ahead, alone",
         [] { return queuedBehind([] { return tableObjectWrite(); }); }, DB_CONSTRAINT},
        {"a service's write alone", [] { return serviceWrite(kChangeNotes); }, DB_CONSTRAINT},
        {"a service's write in a DBtran",
         [] { return insideDBtran([](DBtran*) { return serviceWrite(kChangeNotes); }); }, DB_CONSTRAINT},
        {"a service's write run by the writer ahead",
         [] { return queuedBehind([] { return serviceWrite(kChangeNotes); }); }, DB_CONSTRAINT},
        {"a service's OR FAIL write alone", [] { return serviceWrite(kMoveKeys); }, DB_DUP_PRIMARY},
        {"a service's OR FAIL write in a DBtran",
         [] { return insideDBtran([](DBtran*) { return serviceWrite(kMoveKeys); }); }, DB_DUP_PRIMARY},
        {"a batch alone", [] { return batch(kChangeNotes); }, DB_CONSTRAINT},
        {"a batch in a DBtran", [] { return insideDBtran([](DBtran* t) { return batch(kChangeNotes, t); }); },
         DB_CONSTRAINT},
        {"an OR FAIL batch alone", [] { return batch(kMoveKeys); }, DB_DUP_PRIMARY},
        {"an OR FAIL batch in a DBtran", [] { return insideDBtran([](DBtran* t) { return batch(kMoveKeys, t); }); },
         DB_DUP_PRIMARY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int rc = c.write();
        EXPECT_EQ(c.rc, rc) << DBtable::getErrorStr(rc);
        EXPECT_EQ(0, changed());
        restore();
    }
    EXPECT_EQ(21, countItems());
}

// SQL Server undoes a failed statement and goes on with the procedure; so
// does a native body here, whether its statements run each on its own or
// in one unit for the whole body.
TEST_F(FailedStatements, AProcedureBodyGoesOnWithoutTheFailedStatementsRows)
{
    ASSERT_TRUE(registered);
    for (const long long body : {kAloneBody, kOneUnitBody}) {
        SCOPED_TRACE(body == kAloneBody ? "statements on their own" : "one unit");
        g_bodyStatement = -1;
        EXPECT_EQ(0, byNumber(body));
        EXPECT_EQ(DB_CONSTRAINT, g_bodyStatement.load());
        EXPECT_EQ(0, changed());
        EXPECT_EQ(1, countItems("itemKey = 40")) << "the body went on";
        restore();
    }
}

// A set-based cascade is one unit: the children it removed come back too.
TEST_F(FailedStatements, ASetBasedCascadeThatFailsLeavesEveryTableAsItWas)
{
    for (const char* table : {"JMJobStats", "JMJobInfo"})
        exec(std::string("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 20) INSERT INTO ") +
             table + " (jobId, zorbitId) SELECT k, 2 FROM n");
    exec("CREATE TRIGGER failed_statements_job BEFORE DELETE ON JMJobStats WHEN OLD.jobId = 10 "
         "BEGIN SELECT RAISE(FAIL, 'the tenth job stays'); END");
    {
        kmdb::SetBasedCascades cascades;
        ASSERT_TRUE(cascades.active());
        JMJobStats t(nullptr);
        t.setWhere("jobId <= 20 AND zorbitId = 2");
        EXPECT_EQ(DB_CONSTRAINT, t.rowDelete());
    }
    EXPECT_EQ(20, countRows("JMJobStats"));
    EXPECT_EQ(20, countRows("JMJobInfo"));
}

// Inside a transaction the layer looks for what could stop a statement
// part-way in the schema the statement runs on: a trigger another
// connection adds, a temporary trigger of the thread's own, a table whose
// key is declared ON CONFLICT FAIL.
TEST_F(FailedStatements, WhatTheSchemaComesToHoldIsSeenByTheNextStatement)
{
    exec("DROP TRIGGER failed_statements_tenth");
    const std::string refuse = "TRIGGER failed_statements_tenth BEFORE UPDATE OF note ON KMTestItem "
                               "WHEN OLD.itemKey = 10 BEGIN SELECT RAISE(FAIL, 'the tenth item refuses'); END";
    {
        DBtran tran; // the statement and what the schema holds, known without the trigger
        ASSERT_EQ(0, tran.startTran());
        EXPECT_EQ(0, tableObjectWrite(&tran));
        EXPECT_EQ(0, tran.rollbackTran());
    }
    std::thread other([&] { exec("CREATE " + refuse); });
    other.join();
    EXPECT_EQ(DB_CONSTRAINT, insideDBtran(tableObjectWrite)) << "a trigger another connection added";
    EXPECT_EQ(0, changed());
    restore();

    exec("DROP TRIGGER failed_statements_tenth");
    exec("CREATE TEMP " + refuse);
    EXPECT_EQ(DB_CONSTRAINT, insideDBtran(tableObjectWrite)) << "a temporary trigger";
    EXPECT_EQ(0, changed());
    restore();
    exec("DROP TRIGGER temp.failed_statements_tenth");

    exec("CREATE TABLE failed_statements_keys (k INTEGER PRIMARY KEY, u INTEGER UNIQUE ON CONFLICT FAIL)");
    exec("INSERT INTO failed_statements_keys SELECT itemKey, itemKey FROM KMTestItem WHERE itemKey <= 20");
    exec("INSERT INTO failed_statements_keys VALUES (110, 110)");
    EXPECT_EQ(DB_DUP_UNIQUE, insideDBtran([](DBtran*) {
                  return serviceWrite("UPDATE failed_statements_keys SET u = u + 100 WHERE k <= 20");
              })) << "a key declared ON CONFLICT FAIL";
    EXPECT_EQ(0, countRows("failed_statements_keys", "u BETWEEN 101 AND 109"));
    restore();
    exec("DROP TABLE failed_statements_keys");

    exec("ATTACH DATABASE '" + m_folder + "/attached.db' AS failed_statements_other");
    exec("CREATE TABLE failed_statements_other.rows (k INTEGER PRIMARY KEY, n INTEGER)");
    exec("INSERT INTO failed_statements_other.rows SELECT itemKey, 0 FROM KMTestItem WHERE itemKey <= 20");
    exec("CREATE TRIGGER failed_statements_other.tenth BEFORE UPDATE ON rows WHEN OLD.k = 10 "
         "BEGIN SELECT RAISE(FAIL, 'the tenth row refuses'); END");
    EXPECT_EQ(DB_CONSTRAINT, insideDBtran([](DBtran*) {
                  return serviceWrite("UPDATE failed_statements_other.rows SET n = 1");
              })) << "a trigger of an attached database";
    EXPECT_EQ(0, countRows("failed_statements_other.rows", "n = 1"));
}

// Run in a group, a failing write undoes only itself: the write beside it
// commits.
TEST_F(FailedStatements, RunWithAnotherWriteByTheWriterAheadItUndoesOnlyItself)
{
    int theirs = -1;
    EXPECT_EQ(DB_CONSTRAINT, queuedBehind([] { return tableObjectWrite(); }, [] { return insertItem(50, "beside"); },
                                          &theirs));
    EXPECT_EQ(0, theirs);
    EXPECT_EQ(0, changed());
    EXPECT_EQ(1, countItems("itemKey = 50"));
    EXPECT_EQ(0, insertItem(51, "after")) << "the next write commits";
}

} // namespace failed_statements
} // namespace
