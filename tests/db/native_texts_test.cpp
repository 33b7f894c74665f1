// What executeNative makes of a text is SQLite's own parse of it: transaction
// control is found however the text lays it out (after empty statements,
// comments, other statements), a text refused inside a DBtran leaves nothing
// of itself, the caller's savepoints still nest across calls (but a text
// ends neither the layer's nor one of an outer DBtran level), and a write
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

// A savepoint named kmdb_... (as SQLite compares names: in any case) is the
// layer's: a text that opens, releases or rolls back to one is refused
// (1003) before its first statement runs, inside a DBtran or not: nothing of
// the text stays. Before, a text that opened one under the layer's own name
// had its refusal roll back to that one only, and its first row was
// committed with the DBtran; one that released or rolled back to the
// layer's ran; later, outside a DBtran the statements before it ran and
// stayed.
TEST_F(NativeTexts, TheLayersSavepointNamesAreRefused)
{
    const auto insert = [](int key) {
        return "INSERT INTO KMTestItem (itemKey, name) VALUES (" + std::to_string(key) + ", 'sp')";
    };
    const std::string first = insert(1011) + "; ";
    const std::string second = "; " + insert(1012);
    const std::string refused[] = {
        first + "SAVEPOINT kmdb_native_text" + second + "; COMMIT",
        first + "SAVEPOINT KMDB_NATIVE_TEXT" + second + "; COMMIT",
        first + "SAVEPOINT Kmdb_Native_Text" + second + "; END",
        first + "SAVEPOINT kmdb_native_text" + second,
        first + "SAVEPOINT \"kmdb_sp2\"" + second,
        first + "SAVEPOINT kmdb_statement" + second + "; RELEASE kmdb_statement",
        first + "RELEASE kmdb_native_text" + second,
        first + "ROLLBACK TO KMDB_NATIVE_TEXT" + second,
        "SAVEPOINT mine; " + first + "RELEASE mine; ROLLBACK TRANSACTION TO SAVEPOINT kmdb_native_text" + second,
    };
    enum class Mode { Alone, Committed, RolledBack };
    for (const std::string& text : refused) {
        for (const Mode mode : {Mode::Alone, Mode::Committed, Mode::RolledBack}) {
            SCOPED_TRACE(text + (mode == Mode::Alone       ? ", outside a DBtran"
                                 : mode == Mode::Committed ? ", in a DBtran then committed"
                                                           : ", in a DBtran then rolled back"));
            exec("DELETE FROM KMTestItem");
            DBtran tran;
            if (mode != Mode::Alone) {
                ASSERT_EQ(0, tran.startTran());
                ASSERT_EQ(0, insertItem(1, "mine", "x", &tran));
            }
            EXPECT_EQ(DB_MISUSE, kmdb::executeNative(text));
            EXPECT_NE(std::string::npos, DBtable::getErrorStr(DB_MISUSE).find("kmdb_"));
            if (mode == Mode::Alone) {
                EXPECT_EQ("", committedKeys()) << "nothing of the text ran, no transaction is left open";
                EXPECT_EQ(0, insertItem(2, "after"));
                std::thread([] { EXPECT_EQ(0, insertItem(3, "beside")); }).join();
                EXPECT_EQ("2,3", committedKeys());
                continue;
            }
            EXPECT_TRUE(tran.isActive());
            EXPECT_EQ(0, countItems("itemKey > 1000")) << "nothing of the text stays";
            EXPECT_EQ(0, insertItem(2, "after", "x", &tran));
            EXPECT_EQ(0, mode == Mode::Committed ? tran.commitTran(false) : tran.rollbackTran());
            EXPECT_EQ(mode == Mode::Committed ? "1,2" : "", committedKeys());
        }
    }
}

// Inside nested DBtrans a text may end only the caller's savepoints opened
// at the innermost level: one opened before that level began (or the
// level's own) is refused, so that the level's rollbackTran undoes exactly
// the level and its commitTran keeps it. Each case runs its steps and then
// reads what another connection sees. Before, a text that opened the inner
// level's savepoint under its name had the inner rollback undo only what
// followed; one that released or rolled back to it or to an outer savepoint
// took the inner level with it, whose rollbackTran then failed while the
// outer commit kept the inner level's rows.
class NestedTexts : public NativeTexts {
protected:
    enum class Do { Begin, Text, Commit, Rollback };
    struct Step {
        Do what;
        std::string text; // Text
        int code;         // what the step returns; Begin: the key of the row the level inserts
    };
    static Step begin(int key) { return {Do::Begin, "", key}; }
    static Step text(const std::string& sql, int code = 0) { return {Do::Text, sql, code}; }
    static Step commit(int code = 0) { return {Do::Commit, "", code}; }
    static Step rollback(int code = 0) { return {Do::Rollback, "", code}; }
    static std::string insert(int key)
    {
        return "INSERT INTO KMTestItem (itemKey, name) VALUES (" + std::to_string(key) + ", 'sp')";
    }
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* kept;
    };

    void run(const Case& c)
    {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM KMTestItem");
        std::vector<std::unique_ptr<DBtran>> open;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1) + (s.what == Do::Text ? ": " + s.text : ""));
            if (s.what == Do::Begin) {
                open.push_back(std::make_unique<DBtran>());
                ASSERT_EQ(0, open.back()->startTran());
                ASSERT_EQ(0, insertItem(s.code, "level", "x", open.back().get()));
            } else if (s.what == Do::Text) {
                EXPECT_EQ(s.code, kmdb::executeNative(s.text)) << DBtable::getErrorStr(s.code);
            } else {
                ASSERT_FALSE(open.empty());
                EXPECT_EQ(s.code, s.what == Do::Commit ? open.back()->commitTran(false) : open.back()->rollbackTran());
                open.pop_back();
            }
        }
        EXPECT_TRUE(open.empty()) << "each case ends its DBtrans";
        EXPECT_EQ(c.kept, committedKeys());
    }
};

TEST_F(NestedTexts, AnInnerLevelsEndDoesWhatItSaysWhateverTheTextsDid)
{
    const Case cases[] = {
        {"the inner level's savepoint opened",
         {begin(1), begin(2), text(insert(2001) + "; SAVEPOINT kmdb_sp2; " + insert(2002), DB_MISUSE), rollback(),
          commit()},
         "1"},
        {"the inner level's savepoint opened, in capitals, the inner level committed",
         {begin(1), begin(2), text(insert(2001) + "; SAVEPOINT KMDB_SP2; " + insert(2002), DB_MISUSE),
          text(insert(2003)), commit(), commit()},
         "1,2,2003"},
        {"the inner level's savepoint released",
         {begin(1), begin(2), text(insert(2001) + "; RELEASE kmdb_sp2", DB_MISUSE), rollback(), commit()},
         "1"},
        {"the inner level's savepoint rolled back to",
         {begin(1), begin(2), text(insert(2001) + "; ROLLBACK TO kmdb_sp2; " + insert(2002), DB_MISUSE),
          text(insert(2003)), commit(), commit()},
         "1,2,2003"},
        {"an outer level's savepoint released",
         {begin(1), text("SAVEPOINT x; " + insert(10)), begin(2), text(insert(2001) + "; RELEASE x", DB_MISUSE),
          rollback(), commit()},
         "1,10"},
        {"an outer level's savepoint rolled back to, named in another case",
         {begin(1), text("SAVEPOINT Mine; " + insert(10)), begin(2),
          text(insert(2001) + "; ROLLBACK TO MINE; " + insert(2002), DB_MISUSE), rollback(), commit()},
         "1,10"},
        {"an outer level's savepoint behind an inner one released: neither is",
         {begin(1), text("SAVEPOINT x; " + insert(10)), begin(2), text("SAVEPOINT y; " + insert(2001)),
          text("RELEASE y; RELEASE x", DB_MISUSE), text("RELEASE y"), rollback(), commit()},
         "1,10"},
        {"an outer level's savepoint, two levels out",
         {begin(1), text("SAVEPOINT x; " + insert(10)), begin(2), begin(3), text("RELEASE x", DB_MISUSE),
          rollback(), commit(), commit()},
         "1,2,10"},
        {"the inner level's own savepoints, across calls",
         {begin(1), begin(2), text("SAVEPOINT y; " + insert(2001)),
          text(insert(2002) + "; ROLLBACK TO y; " + insert(2003)), text("RELEASE y"), commit(), commit()},
         "1,2,2003"},
        {"names like the layer's but not its own",
         {begin(1), begin(2), text("SAVEPOINT kmdbsp; SAVEPOINT my_kmdb_sp; " + insert(2001)),
          text("RELEASE kmdbsp"), rollback(), commit()},
         "1"},
        {"an outer level's name opened again at the inner level",
         {begin(1), text("SAVEPOINT x; " + insert(10)), begin(2), text("SAVEPOINT X; " + insert(2001)),
          text("ROLLBACK TO x; RELEASE x; " + insert(2002)), commit(), text("RELEASE x"), commit()},
         "1,2,10,2002"},
        {"an outer level's savepoint once the inner level has ended",
         {begin(1), text("SAVEPOINT x; " + insert(10)), begin(2), text(insert(2001)), rollback(),
          text(insert(11) + "; ROLLBACK TO x; RELEASE x; " + insert(12)), commit()},
         "1,12"},
        // What the caller's savepoints are follows the levels' ends and the
        // refusals: the newest of a name is again an outer level's.
        {"the inner level's savepoint of the name went with its commit",
         {begin(1), text("SAVEPOINT x; " + insert(10)), begin(2), text("SAVEPOINT x; " + insert(2001)), commit(),
          begin(3), text("RELEASE x", DB_MISUSE), rollback(), commit()},
         "1,2,10,2001"},
        {"the inner level's savepoint of the name went with its rollback",
         {begin(1), text("SAVEPOINT x; " + insert(10)), begin(2), text("SAVEPOINT x; " + insert(2001)), rollback(),
          begin(3), text("ROLLBACK TO x", DB_MISUSE), commit(), commit()},
         "1,3,10"},
        {"the inner level's savepoint of the name went with a refused text",
         {begin(1), text("SAVEPOINT x; " + insert(10)), begin(2),
          text("SAVEPOINT x; " + insert(2001) + "; COMMIT", DB_MISUSE), text("RELEASE x", DB_MISUSE), rollback(),
          commit()},
         "1,10"},
    };
    for (const Case& c : cases)
        run(c);
}

// The caller's savepoints of a DBtran that SQLite rolled back went with it,
// and a later one's are followed afresh: in it, the old name is no savepoint
// at all, and one its outer level opened is refused to its inner level.
TEST_F(NestedTexts, TheCallersSavepointsGoWithATransactionSQLiteRolledBack)
{
    exec("CREATE TRIGGER native_texts_refuse BEFORE INSERT ON KMTestItem WHEN NEW.name = 'boom' "
         "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END");
    const std::string boom = "INSERT INTO KMTestItem (itemKey, name) VALUES (9, 'boom')";
    run({"rolled back by a trigger",
         {begin(1), text("SAVEPOINT x; " + insert(10)), begin(2), text(insert(2001)), text(boom, DB_CONSTRAINT),
          rollback(), rollback(), begin(3), text("SAVEPOINT y; " + insert(30)), begin(4),
          text("RELEASE x", DB_STATEMENT), text("RELEASE y", DB_MISUSE), commit(), commit()},
         "3,4,30"});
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
