// A T-SQL block comment nests as SQL Server's do: each /* inside opens a
// level, each */ closes one, and a -- inside is plain comment text. One never
// closed is refused with 1001 before anything of the batch runs. A table
// object's statement parts are read by the same rule, since they land in
// T-SQL text; executeNative's texts keep SQLite's flat comments.
#include "support/DbFixture.h"
#include "LayerHelpers.h"
#include "Db/KMDBRows.h"

#include <functional>
#include <string>

namespace {
namespace tsql_comments {

const char* const kTable = "CREATE TABLE W (id INTEGER, b TEXT);"
                           "INSERT INTO W VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'), (5, 'e');";

std::string ids() { return batchAnswer("SELECT id, b, 0 FROM W ORDER BY id"); }

class TsqlComments : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec(kTable);
    }
    // W's five rows again, whatever the case before left.
    void refill() { exec(std::string("DROP TABLE W; ") + kTable); }
};

// Each batch and what SQL Server makes of it: the rows it reads, then the
// ids W holds after it.
TEST_F(TsqlComments, ABlockCommentEndsWhereItsNestingCloses)
{
    const struct {
        const char* batch;
        const char* rows;
        const char* left;
    } cases[] = {
        // the */ of the inner comment leaves the condition commented out
        {"DELETE FROM W WHERE id = 1 /* a /* b */ OR id > 1 -- */", "", "2,3,4,5"},
        {"SELECT id, b, 0 FROM W WHERE id = 1 /* a /* b */ OR id = 2 -- */", "1", "1,2,3,4,5"},
        {"UPDATE W SET b = 'x' WHERE id = 4 /* /* */ OR 1 = 1 */ SELECT id, b, 0 FROM W WHERE b = 'x'", "4",
         "1,2,3,4,5"},
        // a whole batch's comment, and one within a statement
        {"/* outer /* inner */ still a comment */ SELECT id, b, 0 FROM W WHERE id = 3", "3", "1,2,3,4,5"},
        {"SELECT id, b, 0 FROM W /* outer /* inner */ still a comment */ WHERE id = 3", "3", "1,2,3,4,5"},
        {"SELECT id, b, 0 FROM W WHERE id /* one /* two /* three */ */ still */ = 2", "2", "1,2,3,4,5"},
        // a collation, a keyword or a statement inside is comment text
        {"SELECT id, b, 0 FROM W WHERE id = 2 /* outer /* inner */ COLLATE Latin1_General_BIN */", "2", "1,2,3,4,5"},
        {"SELECT id, b, 0 FROM W WHERE b = 'e' /* /* */ COLLATE Latin1_General_CS_AS */ ORDER BY id", "5",
         "1,2,3,4,5"},
        {"/* DELETE FROM W /* WHERE id = 1 */ SELECT id, b, 0 FROM W */ SELECT id, b, 0 FROM W WHERE id = 5", "5",
         "1,2,3,4,5"},
        // -- inside a block comment hides none of its marks
        {"SELECT id, b, 0 FROM W WHERE id = 1 /* -- */ OR id = 3 ORDER BY id", "1,3", "1,2,3,4,5"},
        {"SELECT id, b, 0 FROM W WHERE id = 1 /* -- /* -- */ -- */ OR id = 4 ORDER BY id", "1,4", "1,2,3,4,5"},
        // marks in a text or a quoted name open nothing
        {"SELECT id, '/* x', 0 FROM W WHERE id = 2 AND b <> '*/' /* '/*' */ */", "2", "1,2,3,4,5"},
        {"SELECT id, [/*], 0 FROM (SELECT id, b AS [/*] FROM W) AS q WHERE id = 1", "1", "1,2,3,4,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.batch);
        refill();
        EXPECT_EQ(c.rows, batchAnswer(c.batch));
        EXPECT_EQ(c.left, ids());
    }
}

// A comment never closed, plain or nested, refuses the batch with 1001 and
// SQL Server's text; the statements ahead of it leave nothing.
TEST_F(TsqlComments, ACommentNeverClosedRunsNothing)
{
    const char* const batches[] = {
        "INSERT INTO W (id, b) VALUES (6, 'f') /* a",
        "INSERT INTO W (id, b) VALUES (6, 'f') /* a /* b */",
        "INSERT INTO W (id, b) VALUES (6, 'f') SELECT id, b, 0 FROM W /* a /* b */ -- c",
        "DELETE FROM W WHERE id = 1 /* a /* b */ */ */ /* c /* d */",
        "/* a /* b */ INSERT INTO W (id, b) VALUES (6, 'f')",
        "INSERT INTO W (id, b) VALUES (6, 'f') SELECT id, b, 0 FROM W WHERE b = '*/' /* '*/ /*'",
    };
    for (const char* batch : batches) {
        SCOPED_TRACE(batch);
        refill();
        const std::string got = batchAnswer(batch);
        EXPECT_EQ(0u, got.rfind("refused 1001: ", 0)) << got;
        EXPECT_NE(std::string::npos, got.find("Missing end comment mark '*/'")) << got;
        EXPECT_EQ("1,2,3,4,5", ids());
    }
}

// A statement part lands in T-SQL text, so its comments are read as that
// text reads them: one a nested mark leaves open is refused with 1004, and
// one whose nesting closes is the part's own.
TEST_F(TsqlComments, AStatementPartsCommentsReadAsTheTextItLandsIn)
{
    const auto refillItems = [this] {
        exec("DELETE FROM KMTestItem");
        for (int key = 1; key <= 3; ++key)
            ASSERT_EQ(0, insertItem(key, "one"));
    };
    const struct {
        const char* how;
        std::function<int()> run;
    } refused[] = {
        {"a condition",
         [] {
             KMTestItem t(nullptr);
             t.setWhere("itemKey = 1 /* a /* b */");
             return t.rowDelete();
         }},
        {"a piece of a condition",
         [] {
             KMTestItem t(nullptr);
             t.setWhere("itemKey = 1");
             t.setCatWhere(" OR ", "itemKey = 2 /* a /* b */");
             return t.rowDelete();
         }},
        {"a SET list",
         [] {
             KMTestItem t(nullptr);
             t.setWhere("itemKey = 1");
             return t.rowUpdate("name = 'x' /* a /* b */");
         }},
        {"an ORDER BY",
         [] {
             KMTestItem t(nullptr);
             t.setOrderBy("itemKey /* a /* b */");
             return getOneRow(&t, false, -1, 0);
         }},
        {"a cursor's bare argument",
         [] {
             KMTestNamed t(nullptr);
             t.setValues(5, "one", "itemKey > 0 /* a /* b */");
             const int rc = t.openCursor();
             t.closeCursor();
             return rc;
         }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.how);
        refillItems();
        EXPECT_EQ(DB_BAD_INPUT, c.run());
        const std::string text = DBtable::getErrorStr(DB_BAD_INPUT);
        EXPECT_NE(std::string::npos, text.find("may not end the statement or comment out the rest")) << text;
        EXPECT_EQ(3, countItems());
        EXPECT_EQ(1, countItems("name = 'one' AND itemKey = 1"));
    }

    // Closed as T-SQL closes it: the condition after the inner */ is comment.
    refillItems();
    KMTestItem t(nullptr);
    t.setWhere("itemKey = 1 /* a /* b */ OR itemKey > 1 */");
    EXPECT_EQ(0, t.rowDelete()) << DBtable::getErrorStr(DB_BAD_INPUT);
    EXPECT_EQ(2, countItems());
    KMTestNamed named(nullptr);
    named.setValues(5, "one", "itemKey > 0 /* /* */ AND itemKey = 2 */");
    ASSERT_EQ(0, named.openCursor()) << DBtable::getErrorStr(DB_BAD_INPUT);
    std::string keys;
    while (named.fetchCursor() == 0)
        keys += std::to_string(named.getDataPtr()->itemKey) + ",";
    named.closeCursor();
    EXPECT_EQ("2,3,", keys);
}

// A stored procedure's body is a batch: its comments nest alike.
TEST_F(TsqlComments, AProcedureBodyReadsItsCommentsAsABatchDoes)
{
    const auto echo = [this](const char* body) {
        exec("DELETE FROM KMDBProcedure WHERE name = 'KMTestEcho'");
        exec(std::string("INSERT INTO KMDBProcedure (name, params, body) VALUES ('KMTestEcho', "
                         "'@id, @big, @text, @ntext', '") + body + "')");
        KMTestEcho t(nullptr);
        t.setValues(7, 8, "text", "ntext");
        const int rc = getOneRow(&t, false, -1, 0);
        return rc != 0 ? "refused " + std::to_string(rc) + ": " + DBtable::getErrorStr(rc)
                       : std::to_string(t.getDataPtr()->o_id) + "|" + t.getDataPtr()->o_text;
    };
    EXPECT_EQ("7|text", echo("SET NOCOUNT ON SELECT @id, @big, @text, @ntext /* , 0 /* an older column */ */ "
                             "SET NOCOUNT OFF"));
    const std::string open = echo("SET NOCOUNT ON /* a /* b */ SELECT @id, @big, @text, @ntext SET NOCOUNT OFF");
    EXPECT_EQ(0u, open.rfind("refused 1001: ", 0)) << open;
    EXPECT_NE(std::string::npos, open.find("Missing end comment mark '*/'")) << open;
}

// executeNative's text is SQLite's: its comment ends at the first */, where
// the same marks in a T-SQL batch leave it open.
TEST_F(TsqlComments, ANativeTextKeepsSQLitesFlatComments)
{
    std::string error;
    EXPECT_EQ(0, kmdb::executeNative("INSERT INTO W VALUES (6, 'f') /* a /* b */; DELETE FROM W WHERE id = 1", &error))
        << error;
    EXPECT_EQ("2,3,4,5,6", ids());
    EXPECT_EQ(DB_STATEMENT, kmdb::executeNative("DELETE FROM W WHERE id = 2 /* a /* b */ c */", &error));
    EXPECT_EQ("2,3,4,5,6", ids());
    EXPECT_EQ(0u, batchAnswer("DELETE FROM W WHERE id = 2 /* a /* b */").rfind("refused 1001: ", 0));
    EXPECT_EQ("2,3,4,5,6", ids());
}

} // namespace tsql_comments
} // namespace
