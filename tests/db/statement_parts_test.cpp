// A table object's statement parts (its WHERE condition, an UPDATE's SET
// list, an ORDER BY) run whole or not at all: a part that ends the statement
// or comments out the rest is refused with 1004 before anything runs.
#include "support/DbFixture.h"
#include "LayerHelpers.h"
#include "Db/KMDBRows.h"

#include <string>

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
        EXPECT_EQ(DB_BAD_INPUT, getOneRow(object().get(), false, -1, 0));
        EXPECT_NE(std::string::npos, DBtable::getErrorStr(DB_BAD_INPUT).find("may not end the statement"))
            << DBtable::getErrorStr(DB_BAD_INPUT);
        int code = -1;
        object()->getRowsInTable(&code, false);
        EXPECT_EQ(DB_BAD_INPUT, code);
        EXPECT_EQ(DB_BAD_INPUT, object()->rowDelete());
        EXPECT_EQ(DB_BAD_INPUT, object()->rowUpdate("name = 'x'"));
        auto full = object();
        fillItem(*full->getDataPtr(), 1, "changed", nullptr);
        EXPECT_EQ(DB_BAD_INPUT, full->rowUpdate());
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
