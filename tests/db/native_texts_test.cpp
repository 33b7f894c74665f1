// What executeNative makes of a text is SQLite's own parse of it: transaction
// control is found however the text lays it out (after empty statements,
// comments, other statements), a text refused inside a DBtran leaves nothing
// of itself, the caller's savepoints still nest across calls, and a write
// statement that fails leaves none of its changes.
#include "KeptCountsSupport.h"

#include <string>
#include <thread>

namespace {
namespace native_texts {

using kept_counts::plainRows;

const char* const kOwnRow = "INSERT INTO KMTestItem (itemKey, name) VALUES (3001, 'x')";

class NativeTexts : public DbTest {
protected:
    // The rows another connection sees, as "key,key,...".
    std::string committedKeys() const
    {
        return plainRows(m_folder, "SELECT IFNULL(group_concat(itemKey), '') FROM "
                                   "(SELECT itemKey FROM KMTestItem ORDER BY itemKey)");
    }
};

// A DBtran's transaction is ended by the DBtran: inside it each text is
// refused with 1003 and nothing of it stays: the DBtran is still open,
// nobody else sees its row, and its own commit or rollback then does what it
// says. Before, a plain COMMIT committed its rows and the DBtran's commit
// then reported them rolled back; later, a control statement after an empty
// statement or a comment was taken for none and ran (";COMMIT" committed
// the DBtran's row at once), and the statements before a refused one stayed
// in the DBtran.
TEST_F(NativeTexts, ControlInsideADBtranIsRefusedHoweverTheTextLaysItOut)
{
    const std::string own = kOwnRow;
    const std::string refused[] = {"COMMIT",
                                   "END TRANSACTION",
                                   "rollback",
                                   "ROLLBACK TRANSACTION",
                                   "BEGIN IMMEDIATE",
                                   " /* a note */ -- and another\n commit",
                                   ";COMMIT",
                                   "\n;\nEND",
                                   "/* c */ ; ROLLBACK",
                                   ";;BEGIN",
                                   "-- a note\n;; rollback transaction",
                                   own + ";; COMMIT",
                                   own + "; COMMIT",
                                   "SAVEPOINT its_own; " + own + "; END TRANSACTION",
                                   "UPDATE KMTestItem SET name = 'changed'; BEGIN IMMEDIATE"};
    for (const std::string& text : refused) {
        for (const bool commit : {true, false}) {
            SCOPED_TRACE(text + (commit ? ", then committed" : ", then rolled back"));
            exec("DELETE FROM KMTestItem");
            DBtran tran;
            ASSERT_EQ(0, tran.startTran());
            ASSERT_EQ(0, insertItem(1, "mine", "x", &tran));
            EXPECT_EQ(DB_MISUSE, kmdb::executeNative(text));
            EXPECT_NE(std::string::npos, DBtable::getErrorStr(DB_MISUSE).find("commitTran"));
            EXPECT_TRUE(tran.isActive());
            EXPECT_EQ("", committedKeys()) << "nothing committed";
            EXPECT_EQ(0, countItems("itemKey = 3001 OR name = 'changed'")) << "nothing of the text stays";
            EXPECT_EQ(DB_STATEMENT, kmdb::executeNative("RELEASE its_own")) << "its savepoint went with it";
            EXPECT_EQ(0, insertItem(2, "after", "x", &tran));
            EXPECT_EQ(0, commit ? tran.commitTran(false) : tran.rollbackTran());
            EXPECT_EQ(commit ? "1,2" : "", committedKeys());
        }
    }
}

// A transaction begun as plain SQL that SQLite rolled back (a trigger's
// RAISE(ROLLBACK)) is ended by its thread's ROLLBACK (0) or COMMIT (1003),
// however laid out, and the thread writes again after. Before, "; ROLLBACK"
// answered 1001 ("no transaction is active") and the thread's writes kept
// getting 1003.
TEST_F(NativeTexts, ATransactionSQLiteRolledBackIsEndedHoweverLaidOut)
{
    exec("CREATE TRIGGER native_texts_refuse BEFORE INSERT ON KMTestItem WHEN NEW.name = 'boom' "
         "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END");
    const struct {
        const char* text;
        int code;
    } endings[] = {{"; ROLLBACK", 0}, {"/* c */ ;\n rollback transaction", 0}, {"; COMMIT", DB_MISUSE},
                   {"\n;\nEND", DB_MISUSE}};
    for (const auto& e : endings) {
        SCOPED_TRACE(e.text);
        exec("DELETE FROM KMTestItem");
        ASSERT_EQ(0, kmdb::executeNative("BEGIN; INSERT INTO KMTestItem (itemKey, name) VALUES (1, 'first')"));
        EXPECT_EQ(DB_CONSTRAINT, insertItem(2, "boom"));
        EXPECT_EQ(DB_MISUSE, insertItem(3, "again"));
        EXPECT_EQ(e.code, kmdb::executeNative(e.text));
        EXPECT_EQ(0, insertItem(4, "after")) << "the transaction is ended";
        EXPECT_EQ(0, kmdb::executeNative("INSERT INTO KMTestItem (itemKey, name) VALUES (5, 'native')"));
        std::thread([] { EXPECT_EQ(0, insertItem(6, "beside")); }).join();
        EXPECT_EQ("4,5,6", committedKeys());
    }
}

// The caller's own savepoints nest inside a DBtran, within a text and across
// calls: opened in one text, rolled back to or released in a later one,
// beside texts that were refused (whose own savepoints and rows went with
// them, and which ended none of the caller's).
TEST_F(NativeTexts, TheCallersSavepointsLiveAcrossCallsInsideADBtran)
{
    const auto insert = [](int key) {
        return "INSERT INTO KMTestItem (itemKey, name) VALUES (" + std::to_string(key) + ", 'sp')";
    };
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, insertItem(1, "mine", "x", &tran));
    exec("SAVEPOINT mine; " + insert(5) + "; ROLLBACK TO mine; RELEASE mine");
    exec("SAVEPOINT outer_sp; " + insert(10));
    exec(insert(11));
    EXPECT_EQ(DB_MISUSE, kmdb::executeNative("SAVEPOINT refused_sp; " + insert(12) + "; COMMIT"));
    EXPECT_EQ(DB_MISUSE, kmdb::executeNative("RELEASE outer_sp; " + insert(13) + "; COMMIT"));
    exec("ROLLBACK TO outer_sp");
    EXPECT_EQ(0, countItems("itemKey >= 10")) << "rolled back to the caller's savepoint";
    EXPECT_EQ(DB_STATEMENT, kmdb::executeNative("ROLLBACK TO refused_sp"));
    exec(insert(14) + "; SAVEPOINT inner_sp; " + insert(15));
    exec(insert(16) + "; ROLLBACK TO inner_sp; " + insert(17));
    exec("RELEASE inner_sp");
    exec("RELEASE outer_sp; " + insert(18));
    EXPECT_EQ(DB_STATEMENT, kmdb::executeNative("RELEASE outer_sp")) << "released";
    EXPECT_TRUE(tran.isActive());
    EXPECT_EQ("", committedKeys());
    EXPECT_EQ(0, tran.commitTran(false));
    EXPECT_EQ("1,14,17,18", committedKeys());
}

// A write statement that fails part-way (a trigger's RAISE(FAIL), UPDATE OR
// FAIL at the tenth of 20 rows) leaves none of its own changes, alone, in a
// DBtran that then commits, and in a transaction begun as plain SQL; the
// statements before it in the text stay. Before, the nine rows it changed
// first stayed, committed.
TEST_F(NativeTexts, AFailedWriteStatementLeavesNothingOfItself)
{
    const struct {
        const char* what;
        const char* setUp;
        const char* update;
        int code;
    } failures[] = {
        {"RAISE(FAIL)",
         "CREATE TRIGGER native_texts_fail BEFORE UPDATE ON native_fail WHEN OLD.k = 10 "
         "BEGIN SELECT RAISE(FAIL, 'the tenth'); END",
         "UPDATE native_fail SET v = v + 100", DB_CONSTRAINT},
        {"UPDATE OR FAIL", "", "UPDATE OR FAIL native_fail SET v = CASE WHEN k = 10 THEN 20 ELSE v + 100 END",
         DB_DUP_UNIQUE},
    };
    enum class Mode { Alone, DBtran, PlainBegin };
    for (const auto& f : failures) {
        for (const Mode mode : {Mode::Alone, Mode::DBtran, Mode::PlainBegin}) {
            SCOPED_TRACE(std::string(f.what) + (mode == Mode::Alone    ? ", alone"
                                                : mode == Mode::DBtran ? ", in a DBtran"
                                                                       : ", after a plain BEGIN"));
            exec("DROP TABLE IF EXISTS native_fail; CREATE TABLE native_fail (k INTEGER PRIMARY KEY, v INTEGER "
                 "UNIQUE); WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 20) "
                 "INSERT INTO native_fail SELECT k, k FROM n; " +
                 std::string(f.setUp));
            DBtran tran;
            if (mode == Mode::DBtran) {
                ASSERT_EQ(0, tran.startTran());
            }
            if (mode == Mode::PlainBegin)
                exec("BEGIN");
            std::string error;
            const std::string text = "INSERT INTO native_fail VALUES (21, 21); " + std::string(f.update);
            EXPECT_EQ(f.code, kmdb::executeNative(text, &error));
            EXPECT_FALSE(error.empty());
            if (mode == Mode::DBtran) {
                EXPECT_TRUE(tran.isActive());
                EXPECT_EQ(0, tran.commitTran(false));
            }
            if (mode == Mode::PlainBegin)
                exec("COMMIT");
            EXPECT_EQ("21|0", plainRows(m_folder, "SELECT COUNT(*), SUM(v <> k) FROM native_fail"))
                << "the insert before it stays, none of the update";
            EXPECT_EQ(0, insertItem(1, "after")) << "the thread writes on";
            std::thread([] { EXPECT_EQ(0, insertItem(2, "beside")); }).join();
            exec("DELETE FROM KMTestItem");
        }
    }
}

} // namespace native_texts
} // namespace
