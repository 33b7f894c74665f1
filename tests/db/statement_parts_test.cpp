// A table object's statement parts (its WHERE condition, an UPDATE's SET
// list, an ORDER BY) run whole or not at all: a part that ends the statement
// or comments out the rest is refused with 1004 before anything runs.
#include "support/DbFixture.h"
#include "LayerHelpers.h"
#include "Db/KMDBRows.h"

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
