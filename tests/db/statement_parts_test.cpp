// A table object's statement parts (its WHERE condition and each piece of
// it, an UPDATE's SET list, an ORDER BY, a cursor's bare arguments) run whole
// or not at all: each is checked alone, and one that ends the statement,
// comments out the rest or leaves a quote or bracket open is refused with
// 1004 before anything runs; so is a text value holding a NUL.
#include "support/DbFixture.h"
#include "LayerHelpers.h"
#include "Db/KMDBRows.h"
#include "platform/db/TSqlAdapter.h"

#include <functional>
#include <string>
#include <vector>

namespace {

class StatementParts : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_EQ(0, insertItem(1, "one"));
        ASSERT_EQ(0, insertItem(2, "a;b--c/*"));
        ASSERT_EQ(0, insertItem(3, "it's;--"));
    }

    // The names of every row, in key order: what a refused statement must
    // leave as it was.
    static std::string names()
    {
        KMTestItem t(nullptr);
        t.setOrderBy("itemKey");
        std::string all;
        const int rc = kmdb::forEachRow(t, [&](const auto& r) { all += std::string(r.name) + "|"; });
        return rc == DB_NO_DATA ? all : "read failed: " + std::to_string(rc);
    }

    // Every statement of an object that object() makes afresh is refused
    // with 1004, and the error's text holds what it must.
    template <class Make>
    static void expectEveryStatementRefused(const Make& object, const std::vector<std::string>& texts)
    {
        EXPECT_EQ(DB_BAD_INPUT, getOneRow(object().get(), false, -1, 0));
        const std::string text = DBtable::getErrorStr(DB_BAD_INPUT);
        for (const std::string& t : texts)
            EXPECT_NE(std::string::npos, text.find(t)) << text;
        int code = -1;
        object()->getRowsInTable(&code, false);
        EXPECT_EQ(DB_BAD_INPUT, code);
        EXPECT_EQ(DB_BAD_INPUT, object()->rowDelete());
        EXPECT_EQ(DB_BAD_INPUT, object()->rowUpdate("name = 'x'"));
        auto full = object();
        fillItem(*full->getDataPtr(), 1, "changed", nullptr);
        EXPECT_EQ(DB_BAD_INPUT, full->rowUpdate());
    }
};

TEST_F(StatementParts, AConditionThatEndsTheStatementIsRefusedByEveryStatement)
{
    const char* const refused[] = {
        "itemKey = 1; DELETE FROM KMTestItem",
        "itemKey = 1;",
        "itemKey = 1 -- AND name = 'x'",
        "itemKey = 1 OR 1 = 1 /* AND name = 'x'",
        "name = 'one' OR [name]=';' ; SELECT 1",
    };
    const std::string before = names();
    for (const char* where : refused) {
        SCOPED_TRACE(where);
        const auto object = [where] {
            auto t = std::make_unique<KMTestItem>(nullptr);
            t->setWhere("%s", where);
            return t;
        };
        expectEveryStatementRefused(object, {"may not end the statement"});
    }
    EXPECT_EQ(before, names());
}

TEST_F(StatementParts, ASetListThatEndsTheStatementIsRefused)
{
    const std::string before = names();
    for (const char* set : {"name = 'x'; --", "name = 'x' --", "name = 'x' /*", "name = 'x'; DELETE FROM KMTestItem"}) {
        KMTestItem t(nullptr);
        t.setWhere("itemKey = 1");
        EXPECT_EQ(DB_BAD_INPUT, t.rowUpdate("%s", set)) << set;
    }
    KMTestItem ordered(nullptr);
    ordered.setOrderBy("itemKey; DELETE FROM KMTestItem");
    EXPECT_EQ(DB_BAD_INPUT, getOneRow(&ordered, false, -1, 0));
    EXPECT_EQ(before, names());
}

// A NUL formatted into a condition (a %c of 0) ends the text SQLite reads:
// the condition is refused whole, however it was set, quoted or not.
TEST_F(StatementParts, AConditionHoldingANulIsRefusedByEveryStatement)
{
    const struct {
        const char* how;
        void (*set)(KMTestItem& t);
    } conditions[] = {
        {"setWhere", [](KMTestItem& t) { t.setWhere("itemKey = %d%cOR itemKey = %d", 1, 0, 2); }},
        {"setWhere, NUL first", [](KMTestItem& t) { t.setWhere("%cOR 1 = 1", 0); }},
        {"setWhere, quoted", [](KMTestItem& t) { t.setWhere("name = 'one%c' OR itemKey = 2", 0); }},
        {"setCatWhere",
         [](KMTestItem& t) {
             t.setWhere("itemKey > 0");
             t.setCatWhere(" AND ", "itemKey = %d%cOR itemKey = %d", 1, 0, 2);
         }},
        {"setCatWhere onto one",
         [](KMTestItem& t) {
             t.setWhere("itemKey = %d%cOR itemKey = 2", 1, 0);
             t.setCatWhere(" AND ", "name = 'one'");
         }},
        {"generated key condition",
         [](KMTestItem& t) {
             t.CallDBsprintf(const_cast<char*>(t.getWhereClause()), 0, "itemKey = %d%cOR itemKey = %d", 1, 0, 2);
         }},
        {"generated, formatted by the C library",
         [](KMTestItem& t) {
             t.CallDBsprintf(const_cast<char*>(t.getWhereClause()), 0, "itemKey = %2d%cOR itemKey = %d", 1, 0, 2);
         }},
    };
    const std::string before = names();
    for (const auto& c : conditions) {
        SCOPED_TRACE(c.how);
        const auto object = [&c] {
            auto t = std::make_unique<KMTestItem>(nullptr);
            c.set(*t);
            return t;
        };
        // The error text shows the NUL escaped.
        expectEveryStatementRefused(object, {"may not end the statement", "\\0"});
    }
    KMTestItem t(nullptr);
    t.setWhere("itemKey = 1");
    EXPECT_EQ(DB_BAD_INPUT, t.rowUpdate("name = 'x'%c, note = 'y'", 0)) << "a SET list holding a NUL";
    EXPECT_EQ(before, names());
}

// Each part stands alone: a quote, bracket or comment one part opens is not
// closed by the next, however the joined text would pair them up; and the
// pieces of a condition, each whole, do not join into a comment or quote.
TEST_F(StatementParts, AQuoteBracketOrCommentOpenedInOnePartIsRefused)
{
    // The condition, a piece setCatWhere adds (its joiner in it), the ORDER
    // BY, and the statement: u update (set), d delete, r read, c count, n a
    // cursor with the condition as its bare argument.
    const struct {
        const char* how;
        const char* where;
        const char* piece;
        const char* order;
        char statement;
        const char* set;
        const char* why;
    } cases[] = {
        {"a quote from the condition into the SET list", "' OR 1=1", nullptr, nullptr, 'u', "name = '",
         "must close every quote"},
        {"a quote across two pieces of the condition", "itemKey = 1 AND name = 'x", " AND ' OR itemKey > 0", nullptr,
         'd', nullptr, "must close every quote"},
        {"a quote from the condition into the ORDER BY", "itemKey = 3 AND name <> '", nullptr, "' OR 1 = 1", 'r',
         nullptr, "must close every quote"},
        {"a quote across two pieces of a count's condition", "name = 'x", " OR ' = '' OR 1 = 1", nullptr, 'c', nullptr,
         "must close every quote"},
        {"a bracket across two pieces of the condition", "itemKey = 1 OR [name", " ] = 'one'", nullptr, 'd', nullptr,
         "and bracket it opens: itemKey = 1 OR [name"},
        {"a bracket from the condition into the ORDER BY", "[name", nullptr, "] = 'x'", 'r', nullptr,
         "and bracket it opens"},
        {"a comment from the SET list into the condition", "*/ OR 1 = 1", nullptr, nullptr, 'u', "name = 'x' /*",
         "may not end the statement"},
        {"a comment across two pieces of the condition", "itemKey = 1 /*", " AND */ OR 1 = 1", nullptr, 'd', nullptr,
         "may not end the statement"},
        {"two pieces whole alone that join into a comment", "itemKey = 1 /", "* x */ OR 1 = 1", nullptr, 'd', nullptr,
         "comment out the rest: itemKey = 1 /* x */"},
        {"two pieces whole alone that join into a line comment", "itemKey = 1 -", "- 1 OR 1 = 1", nullptr, 'd',
         nullptr, "comment out the rest: itemKey = 1 --"},
        {"two pieces whose quotes join into one that runs on", "name = 'one'", "' OR 1 = 1 OR name = '", nullptr,
         'c', nullptr, "must close every quote"},
        {"two pieces whose brackets join into one that runs on", "[name]", "] = 'x' OR [itemKey] > 0", nullptr, 'd',
         nullptr, "and bracket it opens: [name]]"},
        {"a cursor's condition that ends its statement", "1 = 1; DELETE FROM KMTestItem --", nullptr, nullptr, 'n',
         nullptr, "may not end the statement"},
        {"a cursor's condition that comments out the rest of its template", "1 = 0 UNION SELECT 99, 'x' --", nullptr,
         nullptr, 'n', nullptr, "may not end the statement"},
        {"a cursor's condition that opens a quote", "itemKey > 0 OR name = '", nullptr, nullptr, 'n', nullptr,
         "must close every quote"},
    };
    const std::string before = names();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        KMTestItem t(nullptr);
        KMTestNamed named(nullptr);
        t.setWhere("%s", c.where);
        if (c.piece)
            t.setCatWhere(nullptr, "%s", c.piece);
        if (c.order)
            t.setOrderBy(c.order);
        int code = -1;
        switch (c.statement) {
        case 'u': code = t.rowUpdate("%s", c.set); break;
        case 'd': code = t.rowDelete(); break;
        case 'r': code = getOneRow(&t, false, -1, 0); break;
        case 'c': t.getRowsInTable(&code, false); break;
        default:
            named.setValues(5, "one", c.where);
            code = named.openCursor();
            named.closeCursor();
        }
        EXPECT_EQ(DB_BAD_INPUT, code);
        const std::string text = DBtable::getErrorStr(DB_BAD_INPUT);
        EXPECT_NE(std::string::npos, text.find(c.why)) << text;
        EXPECT_EQ(before, names());
    }
    // A later condition replaces a refused one whole.
    KMTestItem t(nullptr);
    t.setWhere("name = 'x");
    t.setWhere("itemKey = 1");
    EXPECT_EQ(0, getOneRow(&t, false, -1, 0));
}

// Pieces that close what they open run joined as they always did.
TEST_F(StatementParts, PiecesThatAreWholeRunJoined)
{
    KMTestItem t(nullptr);
    t.setWhere("name = 'it''s;--'");
    t.setCatWhere(" OR ", "[name] = 'one'");
    t.setCatWhere(" OR ", "itemKey = 9 /* none; -- */");
    int code = -1;
    EXPECT_EQ(2, t.getRowsInTable(&code, false));
    EXPECT_EQ(0, code);
    KMTestNamed named(nullptr);
    named.setValues(5, "a;b--c/*", "name <> 'x;y' AND [itemKey] > 0");
    ASSERT_EQ(0, named.openCursor());
    ASSERT_EQ(0, named.fetchCursor());
    EXPECT_EQ(2, named.getDataPtr()->itemKey);
    named.closeCursor();
}

// A text value with a NUL inside, escaped into a literal or handed whole to
// a cursor or procedure, is refused with 1004: it never runs cut at the NUL.
TEST_F(StatementParts, AValueHoldingANulIsRefusedWhereverItGoes)
{
    exec("INSERT INTO KMDBProcedure (name, params, body) VALUES ('KMTestEcho', '@id, @big, @text, @ntext',"
         " 'SET NOCOUNT ON SELECT @id, @big, @text, @ntext SET NOCOUNT OFF')");
    const std::string value = std::string("one") + '\0' + "' OR 1 = 1";
    const std::string escaped = kmdb::escapeSqlText(value);
    const struct {
        const char* how;
        std::function<int()> run;
        const char* why;
    } cases[] = {
        {"a condition's literal",
         [&] {
             KMTestItem t(nullptr);
             t.setWhere("name = '%s'", escaped.c_str());
             return getOneRow(&t, false, -1, 0);
         },
         "holding a NUL"},
        {"a literal holding the two bytes of its own",
         [&] {
             KMTestItem t(nullptr);
             t.setWhere("name = 'one%s'", kmdb::kCutValueMark);
             return getOneRow(&t, false, -1, 0);
         },
         "holding a NUL"},
        {"a piece of a condition",
         [&] {
             KMTestItem t(nullptr);
             t.setWhere("itemKey > 0");
             t.setCatWhere(" AND ", "name = N'%s'", escaped.c_str());
             return t.rowDelete();
         },
         "holding a NUL"},
        {"a SET list's literal",
         [&] {
             KMTestItem t(nullptr);
             t.setWhere("itemKey = 1");
             return t.rowUpdate("note = '%s'", escaped.c_str());
         },
         "holding a NUL"},
        {"a cursor's quoted argument",
         [&] {
             KMTestNamed t(nullptr);
             t.setValues(5, value, "1 = 1");
             return t.openCursor();
         },
         "holding a NUL"},
        {"a cursor's bare argument",
         [&] {
             KMTestNamed t(nullptr);
             t.setValues(5, "one", std::string("1 = 1") + '\0' + " OR 1 = 1");
             return t.openCursor();
         },
         "may not end the statement"},
        {"a procedure's inputs, typed and in the text list",
         [&] {
             int code = DB_BAD_INPUT;
             for (int typed : {1, 0}) {
                 DBtable::b_newDBBase = typed;
                 KMTestEcho t(nullptr);
                 t.setValues(1, 2, value, value);
                 const int rc = t.openCursor();
                 code = rc == DB_BAD_INPUT ? code : rc;
             }
             return code;
         },
         "holding a NUL"},
    };
    const std::string before = names();
    for (const auto& c : cases) {
        EXPECT_EQ(DB_BAD_INPUT, c.run()) << c.how;
        const std::string text = DBtable::getErrorStr(DB_BAD_INPUT);
        EXPECT_NE(std::string::npos, text.find(c.why)) << c.how << ": " << text;
        EXPECT_NE(std::string::npos, text.find("\\0")) << c.how << ": " << text;
        EXPECT_EQ(before, names()) << c.how;
    }
    // Without the NUL the same texts run.
    KMTestEcho echo(nullptr);
    echo.setValues(1, 2, "one' OR 1 = 1", "x");
    ASSERT_EQ(0, getOneRow(&echo, false, -1, 0));
    EXPECT_STREQ("one' OR 1 = 1", echo.getDataPtr()->o_text);
}

// The same characters in quotes, brackets, a closed comment or arithmetic are
// the condition's own.
TEST_F(StatementParts, QuotedBracketedAndClosedTextsRunAsWritten)
{
    const struct {
        const char* where;
        int key;
    } cases[] = {
        {"name = 'a;b--c/*'", 2},
        {"name = 'it''s;--'", 3},
        {"[name] = 'one'", 1},
        {"itemKey = 1 /* a closed; -- note */", 1},
        {"itemKey - -1 = 3 AND itemKey/1 = 2", 2},
    };
    for (const auto& c : cases) {
        KMTestItem t(nullptr);
        t.setWhere("%s", c.where);
        ASSERT_EQ(0, getOneRow(&t, false, -1, 0)) << c.where << ": " << DBtable::getErrorStr(DB_BAD_INPUT);
        EXPECT_EQ(c.key, t.getDataPtr()->itemKey) << c.where;
    }
    KMTestItem t(nullptr);
    t.setWhere("name = 'it''s;--'");
    EXPECT_EQ(0, t.rowUpdate("note = 'x; -- y'"));
    EXPECT_EQ(0, t.rowDelete());
}

} // namespace
