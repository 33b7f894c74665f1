// Inside a DBtran a text whose RELEASE or ROLLBACK TO ends a savepoint
// opened before it (which no savepoint of the layer's can undo) runs only
// once everything after it is found free of what would be refused, also
// past statements that prepare only once those ahead of them have run (an
// INSERT into a table the text creates). Before, the look ahead stopped at
// the first of those: the ROLLBACK TO ran, undoing the caller's rows, and
// the refusal came after. The statements are cut where SQLite's parser cuts
// them, and outside a DBtran a refused text runs none of its statements
// either.
#include "KeptCountsSupport.h"

#include <string>

namespace {
namespace refused_texts {

using kept_counts::plainRows;

// Ahead of the refused statement: one that prepares only after the
// CREATE TABLE has run.
const std::string kCreated = "CREATE TABLE t (x); INSERT INTO t VALUES (1); ";
// A trigger whose body holds BEGIN ... END with a statement's semicolon.
const std::string kTrigger = "CREATE TABLE t (x); CREATE TRIGGER t_counted AFTER INSERT ON t "
                             "BEGIN UPDATE t SET x = x + 1; END; INSERT INTO t VALUES (1); ";
// A trigger whose END stands before its semicolon with a space and a
// vertical tab, a blank to SQLite's parser (not to sqlite3_complete).
std::string blankTrigger(const char* create = "CREATE TRIGGER", const char* blanks = " \v")
{
    return "CREATE TABLE t (x); " + std::string(create) + " t_seen AFTER INSERT ON t BEGIN SELECT 1; END" + blanks +
           "; ";
}

class RefusedTexts : public DbTest {
protected:
    std::string committed(const char* sql) const { return plainRows(m_folder, sql); }
    // Whether the thread's connection sees table t.
    static bool tableMade() { return kmdb::executeNative("SELECT x FROM t") == 0; }
};

// In a DBtran, after SAVEPOINT a and an insert: the text is refused (1003)
// and none of it ran: the insert is there, savepoint a open, no table t.
TEST_F(RefusedTexts, ARollbackToAheadOfANotYetPreparableStatementRunsOnlyWithTheRest)
{
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    exec("SAVEPOINT a");
    ASSERT_EQ(0, insertItem(1, "mine", "x", &tran));
    EXPECT_EQ(DB_MISUSE, kmdb::executeNative("ROLLBACK TO a; CREATE TABLE t (x); INSERT INTO t VALUES (1); "
                                             "SAVEPOINT kmdb_x"));
    EXPECT_NE(std::string::npos, DBtable::getErrorStr(DB_MISUSE).find("kmdb_"));
    EXPECT_EQ(1, countItems("itemKey = 1")) << "the insert after SAVEPOINT a is still there";
    EXPECT_FALSE(tableMade());
    exec("RELEASE a");
    EXPECT_EQ(0, tran.commitTran(false));
    EXPECT_EQ("1", committed("SELECT group_concat(itemKey) FROM KMTestItem"));
    EXPECT_EQ("0", committed("SELECT COUNT(*) FROM sqlite_master WHERE name = 't'"));
}

// However the refused statement after them is written, and whether the
// text first releases or rolls back to a savepoint opened before it.
// `levels` 2: the text runs in a DBtran nested in one that opened
// savepoint outer_sp.
TEST_F(RefusedTexts, WhatWouldBeRefusedIsFoundHoweverWritten)
{
    const struct {
        const char* what;
        std::string text;
        const char* why; // in the refusal's text
        int levels;
    } cases[] = {
        {"RELEASE", "RELEASE a; " + kCreated + "SAVEPOINT kmdb_x", "kmdb_", 1},
        {"a comment before it", "ROLLBACK TO a; " + kCreated + "/* a note */ -- another\n SAVEPOINT kmdb_x", "kmdb_",
         1},
        {"another case", "ROLLBACK TO a; " + kCreated + "savepoint Kmdb_X", "kmdb_", 1},
        {"a double-quoted name", "ROLLBACK TO a; " + kCreated + "SAVEPOINT \"kmdb_x\"", "kmdb_", 1},
        {"a bracketed name", "ROLLBACK TO a; " + kCreated + "RELEASE SAVEPOINT [kmdb_native_text]", "kmdb_", 1},
        {"a backquoted name", "ROLLBACK TO a; " + kCreated + "ROLLBACK TO `kmdb_native_text`", "kmdb_", 1},
        {"a string as the name", "RELEASE a; " + kCreated + "ROLLBACK TRANSACTION TO SAVEPOINT 'KMDB_x'", "kmdb_", 1},
        {"COMMIT", "ROLLBACK TO a; " + kCreated + "COMMIT", "commitTran", 1},
        {"END in lower case", "RELEASE a; " + kCreated + "end", "commitTran", 1},
        {"ROLLBACK", "ROLLBACK TO a; " + kCreated + "ROLLBACK TRANSACTION", "commitTran", 1},
        {"BEGIN", "ROLLBACK TO a; " + kCreated + "BEGIN", "commitTran", 1},
        {"after a trigger's BEGIN ... END", "ROLLBACK TO a; " + kTrigger + "END", "commitTran", 1},
        {"after the trigger, a name", "RELEASE a; " + kTrigger + "SAVEPOINT kmdb_x", "kmdb_", 1},
        {"an outer level's savepoint", "ROLLBACK TO a; " + kCreated + "RELEASE 'OUTER_SP'", "innermost", 2},
        {"after an unfinished statement", "ROLLBACK TO a; INSERT INTO t VALUES (1 + ; COMMIT", "commitTran", 1},
        // Blanks between tokens read as SQLite's parser reads them.
        {"after END, a space and a vertical tab", "ROLLBACK TO a; " + blankTrigger() + "COMMIT", "commitTran", 1},
        {"after END \\v, a name", "ROLLBACK TO a; " + blankTrigger() + "SAVEPOINT kmdb_x", "kmdb_", 1},
        {"after END \\v, an insert and ROLLBACK",
         "ROLLBACK TO a; " + blankTrigger() + "INSERT INTO t VALUES (1); ROLLBACK", "commitTran", 1},
        {"after an EXPLAIN trigger's END \\v", "ROLLBACK TO a; " + blankTrigger("EXPLAIN CREATE TRIGGER") + "COMMIT",
         "commitTran", 1},
        {"after a TEMP trigger's END \\v", "ROLLBACK TO a; " + blankTrigger("CREATE TEMP TRIGGER") + "COMMIT",
         "commitTran", 1},
        {"RELEASE, after END \\v", "RELEASE a; " + blankTrigger() + "SAVEPOINT kmdb_x", "kmdb_", 1},
        {"after END and other blanks with a vertical tab",
         "ROLLBACK TO a; " + blankTrigger("CREATE\fTEMPORARY\r\nTRIGGER", "\t\v\v\n") + "\n\vEND", "commitTran", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.text);
        exec("DELETE FROM KMTestItem");
        DBtran outer;
        DBtran inner;
        ASSERT_EQ(0, outer.startTran());
        if (c.levels == 2) {
            exec("SAVEPOINT outer_sp");
            ASSERT_EQ(0, inner.startTran());
        }
        DBtran& tran = c.levels == 2 ? inner : outer;
        ASSERT_EQ(0, insertItem(1, "level", "x", &tran));
        exec("SAVEPOINT a");
        ASSERT_EQ(0, insertItem(2, "mine", "x", &tran));
        EXPECT_EQ(DB_MISUSE, kmdb::executeNative(c.text));
        EXPECT_NE(std::string::npos, DBtable::getErrorStr(DB_MISUSE).find(c.why));
        EXPECT_EQ(2, countItems()) << "the rows before the text are still there";
        EXPECT_FALSE(tableMade());
        EXPECT_EQ(0, kmdb::executeNative("RELEASE a")) << "savepoint a is still open";
        EXPECT_EQ(0, tran.commitTran(false));
        if (c.levels == 2) {
            exec("RELEASE outer_sp");
            EXPECT_EQ(0, outer.commitTran(false));
        }
        EXPECT_EQ("1,2", committed("SELECT group_concat(itemKey) FROM (SELECT itemKey FROM KMTestItem ORDER BY 1)"));
        EXPECT_EQ("0", committed("SELECT COUNT(*) FROM sqlite_master WHERE name = 't'"));
    }
}

// The same shape with nothing to refuse runs whole: semicolons inside a
// trigger's body, a string or a comment end no statement, and EXPLAIN does
// nothing of what it shows.
TEST_F(RefusedTexts, ATextWithNothingToRefuseRunsWhole)
{
    const std::string texts[] = {
        "ROLLBACK TO a; " + kCreated + "SAVEPOINT b",
        "ROLLBACK TO a; " + kTrigger + "SAVEPOINT b",
        "ROLLBACK TO a; CREATE TABLE t (x); INSERT INTO t VALUES (';COMMIT;') /* ;END; */; SAVEPOINT b",
        "ROLLBACK TO a; " + kCreated + "EXPLAIN COMMIT; EXPLAIN QUERY PLAN SAVEPOINT kmdb_x; SAVEPOINT b",
        "ROLLBACK TO a; " + kCreated + "SAVEPOINT b; RELEASE b; SAVEPOINT \"b\"",
        // Before, the look ahead took "CREATE \v" for no CREATE TRIGGER and
        // the trigger's END for a COMMIT.
        "ROLLBACK TO a; CREATE TABLE t (x); CREATE \vTRIGGER t_seen AFTER INSERT ON t BEGIN SELECT 1; END; "
        "INSERT INTO t VALUES (1); SAVEPOINT b; RELEASE b; SAVEPOINT b",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        exec("DELETE FROM KMTestItem");
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        ASSERT_EQ(0, insertItem(1, "level", "x", &tran));
        exec("SAVEPOINT a");
        ASSERT_EQ(0, insertItem(2, "mine", "x", &tran));
        std::string error;
        EXPECT_EQ(0, kmdb::executeNative(text, &error)) << error;
        EXPECT_EQ(1, countItems()) << "rolled back to a";
        EXPECT_TRUE(tableMade());
        exec("RELEASE b; RELEASE a");
        EXPECT_EQ(0, tran.commitTran(false));
        EXPECT_EQ("1", committed("SELECT group_concat(itemKey) FROM KMTestItem"));
        EXPECT_EQ("1", committed("SELECT COUNT(*) FROM t"));
        exec("DROP TABLE t");
    }
}

// Outside a DBtran, alone or in a transaction begun as plain SQL, a refused
// text runs none of its statements either: its refusal is decided before
// the first runs. Before, the statements ahead of the refused one ran, and
// stayed (the plain transaction's COMMIT committed them).
TEST_F(RefusedTexts, ARefusedTextRunsNothingOutsideADBtran)
{
    const std::string insert = "INSERT INTO KMTestItem (itemKey, name) VALUES (5, 'text'); ";
    const std::string texts[] = {
        insert + "SAVEPOINT kmdb_x",
        insert + "RELEASE KMDB_native_text",
        kCreated + insert + "ROLLBACK TO kmdb_x",
        blankTrigger() + insert + "SAVEPOINT kmdb_x",
        "BEGIN; " + insert + "SAVEPOINT kmdb_x; COMMIT",
    };
    for (const std::string& text : texts) {
        for (const bool plainBegin : {false, true}) {
            SCOPED_TRACE(text + (plainBegin ? ", after a plain BEGIN" : ", alone"));
            exec("DELETE FROM KMTestItem");
            if (plainBegin)
                exec("BEGIN; INSERT INTO KMTestItem (itemKey, name) VALUES (1, 'before')");
            EXPECT_EQ(DB_MISUSE, kmdb::executeNative(text));
            EXPECT_NE(std::string::npos, DBtable::getErrorStr(DB_MISUSE).find("kmdb_"));
            EXPECT_EQ(0, countItems("itemKey = 5")) << "the insert did not run";
            EXPECT_FALSE(tableMade());
            if (plainBegin)
                exec("COMMIT");
            EXPECT_EQ(plainBegin ? "1" : "", committed("SELECT IFNULL(group_concat(itemKey), '') FROM KMTestItem"));
            EXPECT_EQ("0", committed("SELECT COUNT(*) FROM sqlite_master WHERE name = 't'"));
            EXPECT_EQ(0, insertItem(2, "after")) << "no transaction was left open";
        }
    }
}

} // namespace refused_texts
} // namespace
