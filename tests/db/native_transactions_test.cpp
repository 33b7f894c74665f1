// A transaction begun as plain SQL (executeNative("BEGIN")) is the caller's
// as a DBtran is: when SQLite ends it by itself, the writer lock goes with
// it and its thread's writes are refused until that thread ends it; when the
// database closes under it, the same. A thread that ends in any of these
// states ends cleanly.
#include "KeptCountsSupport.h"
#include "platform/db/Connection.h"

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {
namespace native_transactions {

void run(const std::string& sql)
{
    std::string error;
    ASSERT_EQ(0, kmdb::executeNative(sql, &error)) << error << "\n" << sql;
}

class NativeTransactions : public DbTest {
protected:
    // Waits until flag reaches value, however long: the other side always
    // sets it.
    static void await(const std::atomic<int>& flag, int value)
    {
        while (flag.load() < value)
            std::this_thread::yield();
    }
};

// A way SQLite ends a transaction by itself: what the test sets up first,
// what the thread inside the transaction sets on its own connection, the
// table-object write that ends it and the code that write gets.
struct Ending {
    const char* name;
    std::function<void(const std::string& folder)> setUp;
    std::function<int()> prepare;
    std::function<int()> end;
    int code;
};

// The thread inside: BEGIN, a write (it now holds the writer lock), the
// write SQLite ends the transaction with. Then, unless it ends at once, its
// next write, its COMMIT and a write after.
struct Inside {
    int ended = -1, again = -1, commit = -1, after = -1;
};

// A plain-SQL transaction that SQLite ends by itself: a trigger's
// RAISE(ROLLBACK), an ON CONFLICT ROLLBACK clause, a full disk. Another
// thread writes at once after; the thread inside writes again (refused, as
// its transaction is gone), commits (refused: nothing of it stays), and
// writes once it has ended it; or it ends at once. Before, the thread kept
// the writer lock (the other write got 1025), its later writes ran on their
// own, and its end crashed the process.
TEST_F(NativeTransactions, ATransactionSQLiteEndsLetsGoOfTheLockAndStaysEnded)
{
    const Ending endings[] = {
        {"RAISE(ROLLBACK)",
         [](const std::string&) {
             run("CREATE TRIGGER native_refuse BEFORE INSERT ON KMTestItem WHEN NEW.name = 'boom' "
                    "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END");
         },
         [] { return 0; }, [] { return insertItem(2, "boom"); }, DB_CONSTRAINT},
        {"ON CONFLICT ROLLBACK",
         [](const std::string& folder) {
             std::string sql =
                 kept_counts::plainRows(folder, "SELECT sql FROM sqlite_master WHERE name = 'KMTestItem'");
             const size_t key = sql.find(')', sql.find("PRIMARY KEY ("));
             ASSERT_NE(std::string::npos, key) << sql;
             sql.insert(key + 1, " ON CONFLICT ROLLBACK");
             run("DROP TABLE KMTestItem");
             run(sql);
         },
         [] { return 0; }, [] { return insertItem(1, "twice"); }, DB_DUP_PRIMARY},
        {"a full disk",
         // Without the serial column's trigger, an insert is one write that
         // needs no statement journal: SQLite ends the whole transaction.
         [](const std::string&) { run("DROP TRIGGER IF EXISTS kmdb_identity_KMTestItem"); },
         // The file may not grow, on this connection (the least is its size).
         [] { return kmdb::executeNative("PRAGMA max_page_count = 1"); },
         [] {
             int rc = 0;
             const std::string note(2000, 'n');
             for (int key = 100; rc == 0 && key < 400; ++key)
                 rc = insertItem(key, "filler", note.c_str());
             return rc;
         },
         DB_STORAGE},
    };
    for (const Ending& e : endings) {
        for (const bool endsAtOnce : {false, true}) {
            SCOPED_TRACE(std::string(e.name) + (endsAtOnce ? ", the thread ending at once" : ""));
            openFresh();
            e.setUp(m_folder);
            std::atomic<int> step{0};
            Inside in;
            std::thread inside([&] {
                EXPECT_EQ(0, e.prepare());
                EXPECT_EQ(0, kmdb::executeNative("BEGIN"));
                EXPECT_EQ(0, insertItem(1, "first"));
                in.ended = e.end();
                step = 1;
                if (endsAtOnce)
                    return;
                await(step, 2);
                in.again = insertItem(3, "again");
                in.commit = kmdb::executeNative("COMMIT");
                in.after = insertItem(4, "after");
            });
            await(step, 1);
            EXPECT_EQ(e.code, in.ended);
            EXPECT_EQ(0, insertItem(5, "beside")) << "the writer lock went with the transaction";
            step = 2;
            inside.join();
            if (!endsAtOnce) {
                EXPECT_EQ(DB_MISUSE, in.again) << "a write meant for the transaction ran on its own";
                EXPECT_EQ(DB_MISUSE, in.commit) << "a commit of nothing is no success";
                EXPECT_EQ(0, in.after) << "ended by its COMMIT";
            }
            EXPECT_EQ(0, countItems("itemKey IN (1, 2, 3) OR name = 'filler'")) << "rolled back whole";
            EXPECT_EQ(endsAtOnce ? 0 : 1, countItems("itemKey = 4"));
            EXPECT_EQ(1, countItems("itemKey = 5"));
            EXPECT_EQ(0, insertItem(6, "later")) << "nobody holds the lock";
        }
    }
}

// The same thread ends such a transaction with its ROLLBACK, which finds
// nothing left to undo: 0, and its writes run again.
TEST_F(NativeTransactions, ARollbackEndsATransactionSQLiteEnded)
{
    exec("CREATE TRIGGER native_refuse BEFORE INSERT ON KMTestItem WHEN NEW.name = 'boom' "
         "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END");
    ASSERT_EQ(0, kmdb::executeNative("BEGIN"));
    ASSERT_EQ(0, kmdb::executeNative("INSERT INTO KMTestItem (itemKey, name) VALUES (1, 'first')"));
    EXPECT_EQ(DB_CONSTRAINT, kmdb::executeNative("INSERT INTO KMTestItem (itemKey, name) VALUES (2, 'boom')"));
    EXPECT_EQ(DB_MISUSE, kmdb::executeNative("INSERT INTO KMTestItem (itemKey, name) VALUES (3, 'again')"));
    EXPECT_NE(std::string::npos, DBtable::getErrorStr(DB_MISUSE).find("rolled back"));
    DBtran tran;
    EXPECT_EQ(DB_MISUSE, tran.startTran()) << "a DBtran must not start in its place";
    EXPECT_EQ(0, countItems()) << "reads still run";
    EXPECT_EQ(0, kmdb::executeNative("ROLLBACK"));
    EXPECT_EQ(0, insertItem(4, "after"));
    EXPECT_EQ(0, tran.startTran());
    EXPECT_EQ(0, tran.commitTran(false));
    EXPECT_EQ(1, countItems());
}

// Another thread closes the database, and opens it again or not, while a
// thread is inside a transaction it began as plain SQL: the close rolled
// that back, and the thread hears so at each write until it ends it. Before,
// its next write ran alone on a new connection and was committed, and its
// COMMIT failed: half a transaction committed.
TEST_F(NativeTransactions, ATransactionTheDatabaseClosedUnderIsReportedRolledBack)
{
    for (const bool reopened : {true, false}) {
        SCOPED_TRACE(reopened ? "reopened at once" : "reopened after the thread's next write");
        openFresh();
        std::atomic<int> step{0};
        int next = -1, again = -1, commit = -1, after = -1;
        std::thread inside([&] {
            EXPECT_EQ(0, kmdb::executeNative("BEGIN"));
            EXPECT_EQ(0, insertItem(1, "before"));
            step = 1;
            await(step, 2);
            next = insertItem(2, "next");
            step = 3;
            await(step, 4);
            again = insertItem(3, "again");
            commit = kmdb::executeNative(reopened ? "COMMIT" : "ROLLBACK");
            after = insertItem(4, "after");
        });
        await(step, 1);
        kmdb::closeDatabase();
        kmdb::DatabaseOptions options;
        options.folder = m_folder;
        options.writerTimeoutMs = 5000;
        if (reopened) {
            ASSERT_EQ(0, kmdb::openDatabase(options));
        }
        step = 2;
        await(step, 3);
        if (!reopened) {
            ASSERT_EQ(0, kmdb::openDatabase(options));
        }
        step = 4;
        inside.join();
        EXPECT_EQ(DB_MISUSE, next);
        EXPECT_EQ(DB_MISUSE, again) << "a write meant for the transaction ran on its own";
        EXPECT_EQ(reopened ? DB_MISUSE : 0, commit);
        EXPECT_EQ(0, after) << "ended by its " << (reopened ? "COMMIT" : "ROLLBACK");
        EXPECT_EQ(0, countItems("itemKey IN (1, 2, 3)"));
        EXPECT_EQ(1, countItems("itemKey = 4"));
        EXPECT_EQ(0, insertItem(5, "later")) << "nobody holds the lock";
    }
}

// The same with a cursor of the thread still open on its old connection
// (read ahead in memory, or spilled into a temporary table): the thread's
// next call, its ROLLBACK or COMMIT or a fetch of that cursor, ends the
// transaction there and lets go of the writer lock, so another thread writes
// at once after it, within a writer timeout far shorter than the test.
// Before, the cursor kept the old connection with the transaction, SQLite's
// write lock and the writer lock, the thread's ROLLBACK answered 0 on its new
// connection, and the other write got 1025.
TEST_F(NativeTransactions, AReopenUnderATransactionFreesTheLockWithACursorOpen)
{
    const struct {
        const char* end;
        bool fetchFirst;
    } nextCalls[] = {{"ROLLBACK", false}, {"COMMIT", false}, {"ROLLBACK", true}};
    for (const size_t budget : {kmdb::DatabaseOptions().cursorMemoryBytes, size_t{1}}) {
        for (const auto& next : nextCalls) {
            SCOPED_TRACE(std::string(next.fetchFirst ? "a fetch, then " : "") + next.end +
                         (budget == 1 ? ", the cursor spilled" : ", the cursor in memory"));
            openFresh(300, budget);
            for (int key = 1; key <= 3; ++key)
                ASSERT_EQ(0, insertItem(key, "before"));
            std::atomic<int> step{0};
            int ended = -1;
            std::thread inside([&] {
                EXPECT_EQ(0, kmdb::executeNative("BEGIN; INSERT INTO KMTestItem (itemKey, name) VALUES (100, 'in')"));
                KMTestItem cursor(nullptr);
                int state = 0;
                EXPECT_EQ(0, getNextRow(&cursor, &state, -1, 0));
                step = 1;
                await(step, 2);
                // The fetch goes on or fails: its transaction has ended.
                if (next.fetchFirst)
                    getNextRow(&cursor, &state, -1, 0);
                else
                    ended = kmdb::executeNative(next.end);
                step = 3;
                await(step, 4);
                if (next.fetchFirst)
                    ended = kmdb::executeNative(next.end);
                else
                    getNextRow(&cursor, &state, -1, 0);
                cursor.closeCursor();
                EXPECT_EQ(0, insertItem(101, "after")) << "ended by its " << next.end;
            });
            await(step, 1);
            kmdb::closeDatabase();
            kmdb::DatabaseOptions options;
            options.folder = m_folder;
            options.writerTimeoutMs = 300;
            options.cursorMemoryBytes = budget;
            ASSERT_EQ(0, kmdb::openDatabase(options));
            step = 2;
            await(step, 3);
            EXPECT_EQ(0, insertItem(200, "beside")) << DBtable::getErrorStr(DB_DEADLOCK);
            EXPECT_EQ(0, countItems("itemKey = 100")) << "nothing of the transaction stays";
            step = 4;
            inside.join();
            EXPECT_EQ(std::string(next.end) == "ROLLBACK" ? 0 : DB_MISUSE, ended);
            EXPECT_EQ(1, countItems("itemKey = 101"));
            EXPECT_EQ(0, insertItem(201, "later")) << "nobody holds the lock";
        }
    }
}

// A DBtran outlives the thread that started it: the thread's end rolls it
// back and frees the writer lock, also when its transaction was ended behind
// the layer's back, so that the rollback at the thread's end fails. Before,
// that failure's text went to a thread-local already destroyed, and the
// process died.
TEST_F(NativeTransactions, ADBtranOutlivingItsThreadEndsCleanlyWithIt)
{
    for (const bool endedBehind : {false, true}) {
        SCOPED_TRACE(endedBehind ? "its transaction committed behind the layer's back" : "its transaction open");
        openFresh();
        auto tran = std::make_unique<DBtran>();
        std::thread([&] {
            ASSERT_EQ(0, tran->startTran());
            ASSERT_EQ(0, insertItem(1, "its", "x", tran.get()));
            // A failed write: the thread keeps its error text, shorter than
            // the one a failed rollback would leave.
            kmdb::injectFault(kmdb::FaultKind::Insert, "KMTestItem", DB_STATEMENT);
            EXPECT_EQ(DB_STATEMENT, insertItem(2, "failed", "x", tran.get()));
            if (endedBehind) {
                int rc = 0;
                std::shared_ptr<kmdb::Connection> conn = kmdb::threadConnection(&rc);
                kmdb::NoCancel hold;
                ASSERT_EQ(SQLITE_OK, sqlite3_exec(conn->db(), "COMMIT", nullptr, nullptr, nullptr));
            }
        }).join();
        EXPECT_EQ(0, insertItem(2, "after")) << "the writer lock is free";
        EXPECT_EQ(endedBehind ? 1 : 0, countItems("itemKey = 1"));
        tran.reset(); // on a thread that never owned it: nothing to undo
        EXPECT_EQ(0, insertItem(3, "later"));
    }
}

} // namespace native_transactions
} // namespace
