// The database layer against a real database file, in both binding modes.
#include "support/DbFixture.h"
#include "Db/Cursor/JMGetRowCount.h"
#include "Db/Tbl/APP_Zorbit.h"
#include "Db/Tbl/JMJobStats.h"
#include "LayerHelpers.h"
#include "TestFamilies.h"
#include "platform/settings/KMGlobalParam.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>


// Each test runs twice, with mode 1 and then mode 0; only mode 1 is expected to hand over
// per-column indicators.
class Layer : public DbModeTest {};
INSTANTIATE_TEST_SUITE_P(Modes, Layer, ::testing::Values(1, 0), modeName);

TEST_P(Layer, FullRowRoundTripWithNullsAndBounds)
{
    KMTestItem w(nullptr);
    KMTestItem_t& r = *w.getDataPtr();
    fillItem(r, 7, "12345678", "it's a 'quoted' note");
    r.wideOwned = nullptr; // NULL owned text
    // This is the first row of a fresh table, so the database assigns serial 1, and rowInsert must
    // copy it back into r.
    ASSERT_EQ(0, w.rowInsert(true));
    EXPECT_EQ(1, r.serialNo) << "serial assigned by the database and written back";

    KMTestItem rd(nullptr);
    rd.getDataPtr()->itemKey = 7;
    rd.setPrimaryWhere();
    ASSERT_EQ(0, getOneRow(&rd, false, -1, 0));
    const KMTestItem_t& g = *rd.getDataPtr();
    EXPECT_EQ(7, g.itemKey);
    EXPECT_STREQ("12345678", g.name);
    EXPECT_STREQ("it's a 'quoted' note", g.note);
    // fillItem derives values from the key, and the expectations follow from that: key 7 gives
    // amount 2^40 + 7, ratio 0.25 × 7 = 1.75, and whenAt 1700000000 + 7.
    EXPECT_EQ((1LL << 40) + 7, g.amount);
    EXPECT_FLOAT_EQ(1.75f, g.ratio);
    EXPECT_TRUE(g.stamp == r.stamp);
    EXPECT_EQ(1, g.serialNo);
    EXPECT_EQ(1700000007LL, g.whenAt);
    EXPECT_STREQ("héllo wörld", g.wide);
    EXPECT_EQ(nullptr, g.wideOwned);
    if (GetParam() == 1) {
        // Indicators are checked only under typed binding; index 9 has to mark the NULL column.
        EXPECT_EQ(KMDB_NULL_DATA, rd.getIndicators()[9]) << "indicators are handed over under typed binding";
    }

    // Empty is not NULL.
    KMTestItem e(nullptr);
    fillItem(*e.getDataPtr(), 8, "", "");
    ASSERT_EQ(0, e.rowInsert(true));
    // Serials go up by one for each inserted row, so the second insert gets 2.
    EXPECT_EQ(2, e.getDataPtr()->serialNo);
    KMTestItem re(nullptr);
    re.setWhere("itemKey = %d", 8);
    ASSERT_EQ(0, getOneRow(&re, false, -1, 0));
    // This check comes first so that a NULL read back fails the test here, instead of STREQ
    // dereferencing a null pointer.
    ASSERT_NE(nullptr, re.getDataPtr()->note);
    EXPECT_STREQ("", re.getDataPtr()->note);
    EXPECT_STREQ("", re.getDataPtr()->name);
}

TEST_P(Layer, ResultCodes)
{
    ASSERT_EQ(0, insertItem(1, "one"));
    // Reusing itemKey 1 answers 101.
    EXPECT_EQ(101, insertItem(1, "dup")) << DBtable::getErrorStr(101);
    exec("CREATE UNIQUE INDEX main.ux_item_name ON KMTestItem (name)");
    // Once the unique index on name exists, "ONE" collides with the stored "one", and that
    // conflict answers 102.
    EXPECT_EQ(102, insertItem(2, "ONE")) << "unique text keys compare without case";

    KMTestItem t(nullptr);
    t.setWhere("itemKey = %d", 99);
    // A key that matches nothing answers 100 for the read, the update and the delete alike.
    EXPECT_EQ(100, getOneRow(&t, false, -1, 0));
    EXPECT_EQ(100, t.rowUpdate("name = '%s'", "x"));
    EXPECT_EQ(100, t.rowDelete());
    EXPECT_EQ("No data found", DBtable::getErrorStr(100));

    t.setWhere("noSuchColumn = 1");
    const int rc = getOneRow(&t, false, -1, 0);
    // An unknown column fails at statement level, and the error text names the column, so the
    // caller can tell which part of the where clause was wrong.
    EXPECT_EQ(DB_STATEMENT, rc);
    EXPECT_NE(std::string::npos, DBtable::getErrorStr(rc).find("noSuchColumn")) << DBtable::getErrorStr(rc);

    t.setWhere("itemKey = 1");
    // The N'' prefix on a text literal is accepted in the set clause.
    EXPECT_EQ(0, t.rowUpdate("name = N'%s'", "uno"));
    EXPECT_EQ(0, t.rowDelete());
    EXPECT_EQ(0, countItems());
}

TEST_P(Layer, UpdateWritesTheHeldRow)
{
    ASSERT_EQ(0, insertItem(3, "three"));
    KMTestItem t(nullptr);
    t.getDataPtr()->itemKey = 3;
    t.setPrimaryWhere();
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
    kmstrcpy(t.getDataPtr()->name, "renamed", sizeof t.getDataPtr()->name);
    t.getDataPtr()->amount = -5;
    ASSERT_EQ(0, t.rowUpdate());

    KMTestItem r(nullptr);
    r.setWhere("name = 'RENAMED'"); // text compares without case
    ASSERT_EQ(0, getOneRow(&r, false, -1, 0));
    EXPECT_EQ(-5, r.getDataPtr()->amount);
    EXPECT_EQ(1, r.getDataPtr()->serialNo) << "the serial column is not rewritten";
}

TEST_P(Layer, CursorsReadInOrderAndTop)
{
    // Rows go in in the order 5 down to 1, so a result in ascending order shows the family's
    // ordering, not the insertion order.
    for (int k = 5; k >= 1; --k)
        ASSERT_EQ(0, insertItem(k, ("n" + std::to_string(k)).c_str()));
    KMTestItem t(nullptr);
    t.setWhere("itemKey > %d", 1);
    // setCatWhere appends to the existing where clause, giving itemKey > 1 AND itemKey < 5, which
    // leaves keys 2, 3 and 4.
    t.setCatWhere(" AND ", "itemKey < %d", 5);
    int state = 0, rc;
    std::vector<int> keys;
    while ((rc = getNextRow(&t, &state, -1, 0)) == 0)
        keys.push_back(t.getDataPtr()->itemKey);
    // The end of the cursor is reported as 100, not as an error.
    EXPECT_EQ(100, rc);
    t.closeCursor();
    EXPECT_EQ((std::vector<int>{2, 3, 4}), keys) << "order-by of the family";

    KMTestItem top(nullptr);
    top.setOrderBy("itemKey DESC");
    top.setTop(2);
    state = 0;
    keys.clear();
    while (getNextRow(&top, &state, -1, 0) == 0)
        keys.push_back(top.getDataPtr()->itemKey);
    // The order is descending with a top of 2, so only 5 and 4 come back out of the five rows.
    EXPECT_EQ((std::vector<int>{5, 4}), keys);

    int code = -1;
    // The count ignores the top limit and counts all 5 rows.
    EXPECT_EQ(5, top.getRowsInTable(&code, true));
    EXPECT_EQ(0, code);
}

TEST_P(Layer, RowCountCursor)
{
    // The count cursor always yields one row; when nothing matches, that row holds 0 and the
    // answer is not 100.
    EXPECT_EQ(0, countItems("itemKey > 0")) << "no match is a row holding 0, not 100";
    ASSERT_EQ(0, insertItem(1, "a"));
    ASSERT_EQ(0, insertItem(2, "b"));
    // 'B' matches the stored 'b' because text compares without case.
    EXPECT_EQ(1, countItems("name = 'B'"));
    EXPECT_EQ(2, countItems("1 = 1"));
}

TEST_P(Layer, ViewsReadLikeTables)
{
    ASSERT_EQ(0, insertItem(1, "a"));
    // The view is created in the main schema, so the generated view class reads it like a table.
    exec("CREATE VIEW main.KMTestItemView AS SELECT itemKey, name FROM KMTestItem");
    KMTestItemView v(nullptr);
    ASSERT_EQ(0, getOneRow(&v, false, -1, 0));
    EXPECT_STREQ("a", v.getDataPtr()->name);
}

TEST_P(Layer, ProceduresBindInputsAndEscapeQuotes)
{
    // A procedure is a row in KMDBProcedure: its name, its parameter list and a T-SQL body,
    // including SET NOCOUNT.
    exec("INSERT INTO KMDBProcedure (name, params, body) VALUES ('KMTestEcho', '@id, @big, @text, @ntext',"
         " 'SET NOCOUNT ON SELECT @id, @big, @text, @ntext SET NOCOUNT OFF')");
    KMTestEcho p(nullptr);
    // The inputs include a value above 32 bits and texts with embedded quotes, so both the binding
    // and the escaping are exercised.
    p.setValues(-12, 1LL << 50, "O'Brien", "naïve 'x'");
    ASSERT_EQ(0, getOneRow(&p, false, -1, 0)) << DBtable::getErrorStr(DB_STATEMENT);
    EXPECT_EQ(-12, p.getDataPtr()->o_id);
    EXPECT_EQ(1LL << 50, p.getDataPtr()->o_big);
    EXPECT_STREQ("O'Brien", p.getDataPtr()->o_text);
    EXPECT_STREQ("naïve 'x'", p.getDataPtr()->o_ntext);

    KMTestEcho missing(nullptr);
    exec("DELETE FROM KMDBProcedure");
    missing.setValues(1, 2, "a", "b");
    // Once no procedure row exists, the call fails at statement level, and the error text names
    // the missing procedure.
    EXPECT_EQ(DB_STATEMENT, getOneRow(&missing, false, -1, 0));
    EXPECT_NE(std::string::npos, DBtable::getErrorStr(DB_STATEMENT).find("KMTestEcho"));
}

TEST_P(Layer, ProcedureXmlResult)
{
    // The doubled quotes inside the literal leave '<a>' and '</a>' in the stored body, which then
    // selects three rows.
    exec("INSERT INTO KMDBProcedure (name, params, body) VALUES ('KMTestXml', '@req',"
         " 'SELECT ''<a>'' UNION ALL SELECT @req UNION ALL SELECT ''</a>''')");
    KMTestXml p(nullptr);
    p.setValues("<b x=\"1\"/>");
    ASSERT_EQ(0, p.openCursor());
    std::string xml;
    // fetchXml joins the rows in order: <a>, then the bound input, then </a>.
    ASSERT_EQ(0, p.fetchXml(xml));
    EXPECT_EQ("<a><b x=\"1\"/></a>", xml);
    EXPECT_EQ(0, p.closeCursor());
}

TEST_P(Layer, CursorBatchWithQuotedTextAndTop)
{
    ASSERT_EQ(0, insertItem(1, "it's"));
    ASSERT_EQ(0, insertItem(2, "it's"));
    ASSERT_EQ(0, insertItem(3, "other"));
    KMTestNamed c(nullptr);
    c.setValues(1, "IT'S", "itemKey > 0");
    int state = 0;
    std::vector<int> keys;
    while (getNextRow(&c, &state, -1, 0) == 0)
        keys.push_back(c.getDataPtr()->itemKey);
    c.closeCursor();
    // Keys 1 and 2 both match IT'S without case, but with 1 as the first value only key 1 is
    // expected back.
    EXPECT_EQ((std::vector<int>{1}), keys);
}

TEST_P(Layer, NestedTransactionsAndRollback)
{
    {
        DBtran outer;
        ASSERT_EQ(0, outer.startTran());
        ASSERT_EQ(0, insertItem(1, "kept", nullptr, &outer));
        {
            DBtran inner;
            ASSERT_EQ(0, inner.startTran());
            ASSERT_EQ(0, insertItem(2, "undone", nullptr, &inner));
            // The count runs with no transaction on the same thread, so it joins the open one and
            // sees the inner row that is not yet committed.
            EXPECT_EQ(2, countItems()) << "a statement without a transaction runs on the open one";
            // Rolling back the inner level undoes only row 2; row 1 of the outer level stays.
            ASSERT_EQ(0, inner.rollbackTran());
        }
        EXPECT_EQ(1, countItems());
        DBtran second;
        ASSERT_EQ(0, second.startTran());
        ASSERT_EQ(0, insertItem(3, "kept too", nullptr, &second));
        ASSERT_EQ(0, second.commitTran(false));
        ASSERT_EQ(0, outer.commitTran(false));
    }
    // Rows 1 and 3 survive: the inner commit of "second" and then the outer commit keep both.
    EXPECT_EQ(2, countItems());

    {
        DBtran t;
        ASSERT_EQ(0, t.startTran());
        ASSERT_EQ(0, insertItem(4, "lost", nullptr, &t));
        ASSERT_EQ(0, insertItem(5, "no tran, same thread")); // joins the open transaction
        // Row 5 had joined t, so this rollback undoes rows 4 and 5 together.
        ASSERT_EQ(0, t.rollbackTran());
    }
    EXPECT_EQ(2, countItems());

    {
        DBtran abandoned;
        ASSERT_EQ(0, abandoned.startTran());
        ASSERT_EQ(0, insertItem(6, "never committed", nullptr, &abandoned));
    } // rolled back when it goes
    EXPECT_EQ(2, countItems());

    DBtran notStarted;
    // A DBtran that was never started does not stop the insert: it runs and commits alone, which
    // the count of 3 confirms.
    ASSERT_EQ(0, insertItem(7, "runs alone", nullptr, &notStarted));
    EXPECT_EQ(3, countItems());
    // Committing a DBtran that was never started answers DB_MISUSE.
    EXPECT_EQ(DB_MISUSE, notStarted.commitTran(false));
}

TEST_P(Layer, OutOfOrderEndsAreRefused)
{
    DBtran outer, inner;
    ASSERT_EQ(0, outer.startTran());
    ASSERT_EQ(0, inner.startTran());
    // The inner level is still open, so this commit is refused and nothing is ended.
    EXPECT_EQ(DB_MISUSE, outer.commitTran(false)) << "an inner transaction is still open";
    EXPECT_EQ(0, outer.rollbackTran()) << "rolling back the outer level undoes both";
    // The outer rollback already ended the inner level, so its commit is refused; the insert that
    // follows proves the writer was released.
    EXPECT_EQ(DB_MISUSE, inner.commitTran(false));
    EXPECT_EQ(0, insertItem(1, "after"));
    EXPECT_EQ(1, countItems());
}

TEST_P(Layer, SecondThreadHoldingTheWriterGets1025)
{
    // With a 200 ms wait, the blocked write and the blocked startTran each give up with
    // DB_DEADLOCK, and the test does not hang.
    kmdb::setWriterTimeoutMs(200);
    std::promise<void> started, finish;
    std::thread holder([&] {
        DBtran t;
        EXPECT_EQ(0, t.startTran());
        EXPECT_EQ(0, insertItem(1, "held", nullptr, &t));
        started.set_value();
        // The holder keeps its transaction open until the main thread has finished its checks.
        finish.get_future().wait();
        EXPECT_EQ(0, t.commitTran(false));
    });
    started.get_future().wait();
    EXPECT_EQ(0, countItems()) << "readers do not wait and do not see uncommitted rows";
    EXPECT_EQ(DB_DEADLOCK, insertItem(2, "blocked"));
    DBtran mine;
    EXPECT_EQ(DB_DEADLOCK, mine.startTran());
    finish.set_value();
    holder.join();
    EXPECT_EQ(0, insertItem(2, "now free"));
    EXPECT_EQ(2, countItems());
}

TEST_P(Layer, BusyWriterOnAnotherThreadIsWaitedFor)
{
    // The 60-second wait is long enough that the second insert queues behind the holder instead of
    // failing.
    kmdb::setWriterTimeoutMs(60000);
    std::promise<void> started;
    std::thread holder([&] {
        DBtran t;
        EXPECT_EQ(0, t.startTran());
        EXPECT_EQ(0, insertItem(1, "first", nullptr, &t));
        started.set_value();
        EXPECT_TRUE(lineReaches(1)) << "the second writer waits";
        EXPECT_EQ(0, t.commitTran(false));
    });
    started.get_future().wait();
    EXPECT_EQ(0, insertItem(2, "second")) << "waits for the other writer, then succeeds";
    holder.join();
    EXPECT_EQ(2, countItems());
}

TEST_P(Layer, ManyThreadsWriteWithoutLosingRows)
{
    // Keys are t × 1000 + i with i below 40, so no two threads ever use the same key; 6 × 40 = 240
    // rows are expected.
    constexpr int kThreads = 6, kRows = 40;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < kRows; ++i) {
                DBtran tran;
                if (tran.startTran() != 0 || insertItem(t * 1000 + i, "x", "y", &tran) != 0 ||
                    tran.commitTran(false) != 0)
                    ++failures;
                // A count read between the writes must never fail; a negative result is counted as
                // a failure.
                if (countItems("1 = 1") < 0)
                    ++failures;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(kThreads * kRows, countItems());
}

TEST_P(Layer, ChildRowsGoWithTheirJob)
{
    exec("INSERT INTO APP_Zorbit (id, number) VALUES (2, 5)");
    ASSERT_EQ(0, insertJob(10));
    ASSERT_EQ(0, insertJob(11));
    KMTestLink l(nullptr);
    l.getDataPtr()->parentJobId = 10;
    l.getDataPtr()->childJobId = 11;
    l.getDataPtr()->zorbitId = 2;
    ASSERT_EQ(0, l.rowInsert(true));
    l.getDataPtr()->childJobId = 99; // no such job
    // The link now points at a job that does not exist, which answers DB_CONSTRAINT.
    EXPECT_EQ(DB_CONSTRAINT, l.rowInsert(true));

    JMJobStats j(nullptr);
    j.setWhere("jobId = %d AND zorbitId = %d", 11, 2);
    ASSERT_EQ(0, j.rowDelete());
    int code = -1;
    KMTestLink count(nullptr);
    // Deleting job 11 also removed the link row that referred to it as child.
    EXPECT_EQ(0, count.getRowsInTable(&code, true));
    EXPECT_EQ(0, code);
}

TEST_P(Layer, LongOrChainsAndEmptyIn)
{
    for (int k = 1; k <= 20; ++k)
        ASSERT_EQ(0, insertItem(k, "n"));
    std::string where;
    for (int k = 0; k < 5000; ++k)
        where += (k ? " OR " : "") + std::string("itemKey = ") + std::to_string(k % 2 == 0 ? k : 100000 + k);
    KMTestItem t(nullptr);
    t.setWhere("%s", where.c_str());
    int code = -1;
    EXPECT_EQ(10, t.getRowsInTable(&code, true)) << DBtable::getErrorStr(code);
    EXPECT_EQ(0, code);
    ASSERT_EQ(0, t.rowDelete());
    // The delete removes exactly those 10 even keys, so the 10 odd keys remain.
    EXPECT_EQ(10, countItems());

    t.setWhere("itemKey IN ()");
    // An empty IN list is refused with a T-SQL style syntax message, and it deletes nothing.
    EXPECT_EQ(DB_STATEMENT, t.rowDelete());
    EXPECT_NE(std::string::npos, DBtable::getErrorStr(DB_STATEMENT).find("Incorrect syntax near ')'"));
    EXPECT_EQ(10, countItems());
}

TEST_P(Layer, TSqlFunctionsRunEndToEnd)
{
    // The one row inserted here has name abcdef and note 12345, so each condition below must count
    // exactly that row.
    ASSERT_EQ(0, insertItem(1, "abcdef", "12345"));
    struct Case {
        const char* condition;
        int expected;
    } cases[] = {
        {"ISNULL(wideOwned, N'x') = 'X'", 1},
        {"DATALENGTH(note) = 5", 1},
        {"CAST(name AS varchar(3)) = 'abc'", 1},
        {"CONVERT(varchar(2), itemKey * 100) = '*'", 1},
        {"CAST(itemKey AS varchar) = '1'", 1},
        {"CONVERT(int, note) = 12345", 1},
        {"KMTestItem.itemKey = 1 AND name LIKE 'ABC%'", 1},
        {"LEN(N'ab  ') = 2", 1},
        {"stamp < CAST('2025-01-01 00:00:00' AS datetime)", 1},
        {"stamp > CONVERT(datetime, '2024-02-29 00:00:00')", 1},
    };
    for (const Case& c : cases) {
        KMTestItem t(nullptr);
        t.setWhere("%s", c.condition);
        int code = -1;
        // In the cases above, itemKey × 100 = 100 does not fit varchar(2) and so converts to '*',
        // LEN drops the trailing spaces, and DATALENGTH counts the 5 bytes of the note.
        EXPECT_EQ(c.expected, t.getRowsInTable(&code, true)) << c.condition << ": " << DBtable::getErrorStr(code);
    }
    JMGetRowCount hinted(nullptr);
    // The NOLOCK table hint is accepted inside the table text that is passed to the count cursor.
    hinted.setValues("KMTestItem WITH (NOLOCK)", "1 = 1");
    ASSERT_EQ(0, getOneRow(&hinted, false, -1, 0));
    EXPECT_EQ(1, hinted.getDataPtr()->rowCount);
}

// The history tables share the main file; SQL still reaches them as history.X.
TEST_P(Layer, HistoryTablesAnswerToTheHistoryName)
{
    exec("CREATE TABLE IF NOT EXISTS KMTestHist (a INTEGER)");
    // The table is created with no schema name, and the count below still reaches it through the
    // history prefix.
    exec("INSERT INTO KMTestHist (a) VALUES (1)");
    JMGetRowCount c(nullptr);
    c.setValues("history.KMTestHist", "a = 1");
    ASSERT_EQ(0, getOneRow(&c, false, -1, 0));
    EXPECT_EQ(1, c.getDataPtr()->rowCount);
}

TEST_P(Layer, GlobalParametersLiveInTheDatabase)
{
    KMGlobalParam p;
    int v = -1;
    EXPECT_EQ(KM_PROP_NOT_FOUND, p.get("JMSomeSwitch", v, nullptr));
    // A failed lookup leaves the output variable as it was.
    EXPECT_EQ(-1, v) << "untouched unless found";
    ASSERT_EQ(0, p.set("JMSomeSwitch", 7, nullptr));
    // Parameter names are looked up without case.
    EXPECT_EQ(0, p.get("jmsomeswitch", v, nullptr));
    EXPECT_EQ(7, v);
    ASSERT_EQ(0, p.set("JMText", std::string("it's"), nullptr));
    std::string s;
    EXPECT_EQ(0, p.get("JMText", s, nullptr));
    EXPECT_EQ("it's", s);
    // A text value read into an int answers KM_PROP_BAD_VALUE rather than converting.
    EXPECT_EQ(KM_PROP_BAD_VALUE, p.get("JMText", v, nullptr));
    bool on = false;
    EXPECT_EQ(KM_PROP_NOT_FOUND, p.getEnableCommitOption(on, nullptr));
    ASSERT_EQ(0, p.set(KM_PARAM_ENABLE_COMMIT, 1, nullptr));
    EXPECT_EQ(0, p.getEnableCommitOption(on, nullptr));
    EXPECT_TRUE(on);
}

TEST(LayerState, NoDatabaseOpenIsAClearError)
{
    // After closeDatabase, both reads and startTran answer DB_MISUSE instead of touching a
    // connection.
    kmdb::closeDatabase();
    KMTestItem t(nullptr);
    EXPECT_EQ(DB_MISUSE, getOneRow(&t, false, -1, 0));
    EXPECT_NE(std::string::npos, DBtable::getErrorStr(DB_MISUSE).find("no database is open"));
    DBtran tran;
    EXPECT_EQ(DB_MISUSE, tran.startTran());
}

TEST_P(Layer, HistoryRowsGoWithTheirJobAcrossFiles)
{
    ASSERT_EQ(0, insertJob(20));
    ASSERT_EQ(0, insertJob(21));
    for (int job : {20, 21}) {
        KMTestHistoryRow h(nullptr);
        h.getDataPtr()->jobId = job;
        h.getDataPtr()->zorbitId = 2;
        ASSERT_EQ(0, h.rowInsert(true));
    }
    JMJobStats j(nullptr);
    j.setWhere("jobId = %d", 20);
    // Deleting job 20 removes its history row as well, while job 21's row stays.
    ASSERT_EQ(0, j.rowDelete());
    int code = -1;
    KMTestHistoryRow left(nullptr);
    left.setWhere("jobId = 20");
    EXPECT_EQ(0, left.getRowsInTable(&code, true));
    left.setWhere("jobId = 21");
    EXPECT_EQ(1, left.getRowsInTable(&code, true));
}

TEST_P(Layer, ThreadsEndFreelyWhileAnotherHoldsATransaction)
{
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, insertItem(1, "held", nullptr, &tran));
    std::atomic<int> seen{-1};
    std::thread reader([&] { seen = countItems(); });
    reader.join(); // its connection closes without waiting for the writer
    // The reader on the other thread sees 0 because the held row is not committed.
    EXPECT_EQ(0, seen.load());
    ASSERT_EQ(0, tran.commitTran(false));
}

TEST_P(Layer, ReopeningUnderAnOpenCursorOrTransactionLosesNothing)
{
    for (int k = 1; k <= 3; ++k)
        ASSERT_EQ(0, insertItem(k, "n"));
    std::promise<void> opened, reopened;
    std::thread reader([&] {
        KMTestItem t(nullptr);
        int state = 0, rows = 0;
        // The reader's cursor has fetched one row and is still open when the main thread reopens
        // the database.
        EXPECT_EQ(0, getNextRow(&t, &state, -1, 0));
        ++rows;
        opened.set_value();
        reopened.get_future().wait();
        while (getNextRow(&t, &state, -1, 0) == 0)
            ++rows;
        EXPECT_EQ(3, rows) << "a cursor finishes on the files it started on";
    });
    opened.get_future().wait();
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        ASSERT_EQ(0, insertItem(4, "in flight", nullptr, &tran));
        kmdb::DatabaseOptions options;
        options.folder = m_folder;
        options.writerTimeoutMs = 500;
        // Reopening while this thread's transaction is open: it still ends,
        // and releases the writer.
        ASSERT_EQ(0, kmdb::openDatabase(options));
        // Row 4 is rolled back, so the reader's total of 3 and the final count of 3 both leave it
        // out.
        EXPECT_EQ(0, tran.rollbackTran());
    }
    reopened.set_value();
    reader.join();
    std::thread other([] {
        DBtran t;
        EXPECT_EQ(0, t.startTran()) << "the writer lock is free";
        EXPECT_EQ(0, t.commitTran(false));
    });
    other.join();
    EXPECT_EQ(3, countItems());
}

TEST_P(Layer, AnInnerTransactionUndoneByItsOuterOneStaysEnded)
{
    DBtran outer, inner;
    ASSERT_EQ(0, outer.startTran());
    ASSERT_EQ(0, inner.startTran());
    ASSERT_EQ(0, outer.rollbackTran());
    // Rolling back the outer level ends the inner DBtran object too.
    EXPECT_FALSE(inner.isActive());

    DBtran t3, t4;
    ASSERT_EQ(0, t3.startTran());
    ASSERT_EQ(0, t4.startTran());
    ASSERT_EQ(0, insertItem(1, "t4", nullptr, &t4));
    // The stale inner object is refused, and t4's row and the commits of t3 and t4 go through
    // untouched.
    EXPECT_EQ(DB_MISUSE, inner.rollbackTran()) << "touches nothing of the newer transactions";
    EXPECT_EQ(0, t4.commitTran(false));
    EXPECT_EQ(0, t3.commitTran(false));
    EXPECT_EQ(1, countItems());
}

TEST_P(Layer, AValueSetAfterANullReadIsWritten)
{
    KMTestItem w(nullptr);
    fillItem(*w.getDataPtr(), 1, "n", nullptr);
    ASSERT_EQ(0, w.rowInsert(true));
    exec("UPDATE KMTestItem SET amount = NULL");
    KMTestItem t(nullptr);
    t.setWhere("itemKey = 1");
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
    // A NULL amount reads as 0 in the buffer.
    EXPECT_EQ(0, t.getDataPtr()->amount);
    t.getDataPtr()->amount = 42;
    t.getDataPtr()->note = new char[6];
    std::strcpy(t.getDataPtr()->note, "hello");
    ASSERT_EQ(0, t.rowUpdate());
    KMTestItem r(nullptr);
    // Only the values set after the read are written; wideOwned was NULL and is not set, so it
    // must stay NULL.
    r.setWhere("itemKey = 1 AND amount = 42 AND note = 'hello' AND wideOwned IS NULL");
    EXPECT_EQ(0, getOneRow(&r, false, -1, 0)) << "set values are written; untouched NULLs stay NULL";
}

TEST_P(Layer, ProcedureStatementsAfterItsRowsStillRun)
{
    exec("INSERT INTO KMDBProcedure (name, params, body) VALUES ('KMTestEcho', '@id, @big, @text, @ntext',"
         " 'SELECT @id, @big, @text, @ntext UPDATE KMTestItem SET name = @text WHERE itemKey = @id')");
    ASSERT_EQ(0, insertItem(5, "before"));
    KMTestEcho p(nullptr);
    p.setValues(5, 0, "after", "");
    ASSERT_EQ(0, getOneRow(&p, false, -1, 0));
    EXPECT_EQ(1, countItems("name = 'after'"));

    // The parameter list of a body counts as much as the body.
    exec("UPDATE KMDBProcedure SET params = '@big, @id, @text, @ntext' WHERE name = 'KMTestEcho'");
    KMTestEcho q(nullptr);
    q.setValues(6, 5, "again", "");
    ASSERT_EQ(0, getOneRow(&q, false, -1, 0));
    // The inputs bind by position, so after the swap 6 goes to @big and 5 goes to @id.
    EXPECT_EQ(6, q.getDataPtr()->o_big) << "inputs bind to the renamed parameters";
}

TEST_P(Layer, BoundedTextsAreCutOnWholeCharacters)
{
    // 'abcdefgé' is 7 one-byte characters plus the two bytes of é, 9 bytes in all; cutting at 8
    // would split é, so the whole é is dropped and 'abcdefg' is left.
    exec("INSERT INTO KMTestItem (itemKey, name) VALUES (1, 'abcdefgé')"); // é straddles the 8-byte bound
    KMTestItem t(nullptr);
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
    EXPECT_STREQ("abcdefg", t.getDataPtr()->name);
}
