// A COLLATE written in T-SQL is honoured or refused, never overridden: the
// layer's collation under its T-SQL names (SQL_Latin1_General_CP1_CI_AS,
// Latin1_General_CI_AS, DATABASE_DEFAULT, in any case) is it wherever the
// clause stands (either side of a comparison, LIKE's value or pattern, ORDER
// BY, GROUP BY, a DISTINCT item, a column's definition); any other name is
// refused with 1001 and a text naming it, before anything of the batch runs,
// however the texts before it were kept. Statements run as the batch engine
// runs them.
#include "support/DbFixture.h"
#include "LayerHelpers.h"
#include "platform/db/TSqlAdapter.h"

#include <string>
#include <vector>

namespace {
namespace tsql_collate {

// One word in five spellings: b compares bytes (a host's plain column), v
// the layer's collation, n SQLite's NOCASE (A-Z folded only).
const char* const kTable = "CREATE TABLE W (id INTEGER, b TEXT, v TEXT COLLATE TSQL_CI_AS, n TEXT COLLATE NOCASE);"
                           "INSERT INTO W VALUES (1, 'École', 'École', 'École'), (2, 'ÉCOLE', 'ÉCOLE', 'ÉCOLE'),"
                           " (3, 'ecole', 'ecole', 'ecole'), (4, 'école', 'école', 'école'), (5, 'Ecole', 'Ecole', 'Ecole');";

// A statement, and the rows SQL Server reads with it or the collation it
// refuses, which the refusal names as written.
struct CollateCase {
    std::string sql;
    const char* ids;
    const char* refused = nullptr;
};

void expectAnswer(const CollateCase& c)
{
    SCOPED_TRACE(c.sql);
    const std::string got = batchAnswer(c.sql);
    if (!c.refused) {
        EXPECT_EQ(c.ids, got);
        return;
    }
    EXPECT_EQ(0u, got.rfind("refused 1001: ", 0)) << got;
    EXPECT_NE(std::string::npos, got.find(c.refused)) << got;
}

std::string where(const std::string& condition) { return "SELECT id, b, 0 FROM W WHERE " + condition + " ORDER BY id"; }

class TsqlCollate : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec(kTable);
    }
};

TEST_F(TsqlCollate, ALayerNameIsTheLayersCollationAnyOtherIsRefused)
{
    const CollateCase cases[] = {
        // the layer's collation: case folded, accents kept, whatever the column's own
        {where("b COLLATE Latin1_General_CI_AS = 'ÉCOLE'"), "1,2,4"},
        {where("b = 'ÉCOLE' COLLATE Latin1_General_CI_AS"), "1,2,4"},
        {where("b = 'ÉCOLE' COLLATE SQL_Latin1_General_CP1_CI_AS"), "1,2,4"},
        {where("'ecole' COLLATE DATABASE_DEFAULT = b"), "3,5"},
        {where("n COLLATE sql_latin1_general_cp1_ci_as = 'ÉCOLE'"), "1,2,4"},
        {where("b COLLATE database_default IN ('ecole', 'x')"), "3,5"},
        {where("v = 'ÉCOLE' COLLATE LATIN1_GENERAL_CI_AS"), "1,2,4"},
        {where("b COLLATE Latin1_General_CI_AS > 'ecole' AND b < 'f' COLLATE Latin1_General_CI_AS"), "1,2,4"},
        // any other collation, on either side, in any case
        {where("b COLLATE Latin1_General_CS_AS = 'ÉCOLE'"), "", "Latin1_General_CS_AS"},
        {where("v = 'ÉCOLE' COLLATE Latin1_General_CS_AS"), "", "Latin1_General_CS_AS"},
        {where("v COLLATE latin1_general_ci_ai = 'ecole'"), "", "latin1_general_ci_ai"},
        {where("'ecole' COLLATE French_CI_AI = v"), "", "French_CI_AI"},
        {where("v COLLATE Latin1_General_CI_AS = b COLLATE Latin1_General_BIN"), "", "Latin1_General_BIN"},
        {where("b COLLATE NOCASE = 'ecole'"), "", "NOCASE"}, // SQLite's names are none of T-SQL's
        {where("v = 'ecole' COLLATE 'Latin1_General_CI_AS'"), "", "Latin1_General_CI_AS"}, // a text is no name
        {where("v = 'ecole' COLLATE"), "", "'ORDER'"}, // no name: a keyword, or the end
        {"SELECT id, b, 0 FROM W WHERE v = 'ecole' COLLATE", "", "'COLLATE'"},
        // LIKE, the clause on the pattern or on the value
        {where("b LIKE 'É%' COLLATE Latin1_General_CI_AS"), "1,2,4"},
        {where("b COLLATE Database_Default LIKE 'e%'"), "3,5"},
        {where("b NOT LIKE 'e%' COLLATE SQL_Latin1_General_CP1_CI_AS"), "1,2,4"},
        {where("v LIKE 'é%' COLLATE Latin1_General_CS_AS"), "", "Latin1_General_CS_AS"},
        {where("v COLLATE Latin1_General_CI_AI LIKE 'e%'"), "", "Latin1_General_CI_AI"},
        {where("v NOT LIKE 'e%' COLLATE Latin1_General_CS_AI"), "", "Latin1_General_CS_AI"},
        // ORDER BY, GROUP BY, a DISTINCT item
        {"SELECT id, b, 0 FROM W ORDER BY b COLLATE Latin1_General_CI_AS, id", "3,5,1,2,4"},
        {"SELECT id, b, 0 FROM W ORDER BY b COLLATE latin1_general_ci_as DESC, id", "1,2,4,3,5"},
        {"SELECT id, b, 0 FROM W ORDER BY b COLLATE Latin1_General_BIN", "", "Latin1_General_BIN"},
        {"SELECT COUNT(*), '', 0 FROM W GROUP BY b COLLATE DATABASE_DEFAULT ORDER BY 1", "2,3"},
        {"SELECT COUNT(*), '', 0 FROM W GROUP BY v COLLATE Latin1_General_CS_AS", "", "Latin1_General_CS_AS"},
        {"SELECT COUNT(DISTINCT b COLLATE Latin1_General_CI_AS), '', 0 FROM W", "2"},
        {"SELECT DISTINCT 0, v COLLATE Latin1_General_CS_AS, 0 FROM W", "", "Latin1_General_CS_AS"},
    };
    for (const CollateCase& c : cases)
        expectAnswer(c);
}

// A column defined with a layer name orders and compares by the layer's
// collation; one defined with another name is never made.
TEST_F(TsqlCollate, AColumnsDefinitionTakesOnlyTheLayersCollation)
{
    const struct {
        const char* name;
        bool layers;
    } names[] = {
        {"Latin1_General_CI_AS", true},          {"SQL_LATIN1_GENERAL_CP1_CI_AS", true},
        {"database_default", true},              {"Latin1_General_CS_AS", false},
        {"SQL_Latin1_General_CP1_CS_AS", false}, {"Latin1_General_100_CI_AS", false},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.name);
        const std::string made =
            batchAnswer(std::string("CREATE TABLE D (id int, v varchar(20) COLLATE ") + c.name + " NOT NULL)");
        if (!c.layers) {
            EXPECT_EQ(0u, made.rfind("refused 1001: ", 0)) << made;
            EXPECT_NE(std::string::npos, made.find(c.name)) << made;
            EXPECT_EQ("refused", batchAnswer("SELECT COUNT(*), '', 0 FROM D").substr(0, 7)) << "no table D was made";
            continue;
        }
        ASSERT_EQ("", made);
        exec("INSERT INTO D SELECT id, b FROM W");
        EXPECT_EQ("3,5,1,2,4", batchAnswer("SELECT id, v, 0 FROM D ORDER BY v, id"));
        EXPECT_EQ("1,2,4", batchAnswer("SELECT D.id, D.v, 0 FROM D JOIN W ON W.id = 2 AND D.v = W.b ORDER BY 1"));
        exec("DROP TABLE D");
    }
}

// Nothing of a refused statement runs: a write leaves the rows as they
// were, and a batch whose first statement would give rows gives none.
TEST_F(TsqlCollate, ARefusedCollationRunsNothing)
{
    const std::string before = batchAnswer(where("v = 'ecole'"));
    EXPECT_EQ("3,5", before);
    expectAnswer({"UPDATE W SET v = 'ecole' WHERE b COLLATE Latin1_General_CS_AS = 'ÉCOLE'", "",
                  "Latin1_General_CS_AS"});
    expectAnswer({"DELETE FROM W WHERE v COLLATE Latin1_General_CI_AI = 'ecole'", "", "Latin1_General_CI_AI"});
    expectAnswer({"INSERT INTO W (id, v) SELECT id + 10, v FROM W WHERE v LIKE 'e%' COLLATE Latin1_General_CS_AS", "",
                  "Latin1_General_CS_AS"});
    EXPECT_EQ(before, batchAnswer(where("v = 'ecole'")));
    EXPECT_EQ("1,2,3,4,5", batchAnswer("SELECT id, v, 0 FROM W ORDER BY id"));

    std::string rows;
    EXPECT_EQ(DB_STATEMENT, runBatch("SELECT id, b, 0 FROM W WHERE id = 1 "
                                     "SELECT id, b, 0 FROM W WHERE b COLLATE Latin1_General_CS_AS = 'École'",
                                     rows));
    EXPECT_EQ("", rows) << "the first statement gave no rows";

    // A table object's delete, through its condition.
    ASSERT_EQ(0, insertItem(1, "CAFÉ"));
    ASSERT_EQ(0, insertItem(2, "café"));
    KMTestItem t(nullptr);
    t.setWhere("name COLLATE Latin1_General_CS_AS = 'CAFÉ'");
    EXPECT_EQ(DB_STATEMENT, t.rowDelete());
    EXPECT_NE(std::string::npos, DBtable::getErrorStr(DB_STATEMENT).find("Latin1_General_CS_AS"));
    EXPECT_EQ(2, countItems());
    KMTestItem ok(nullptr);
    ok.setWhere("name = 'CAFÉ' COLLATE Latin1_General_CI_AS");
    EXPECT_EQ(0, ok.rowDelete());
    EXPECT_EQ(0, countItems());
}

// Texts are kept per text and per shape (their literals pulled out): a
// refused one is refused each time, after an accepted one of its shape and
// before, and an accepted one is answered after a refused one; names are no
// literals, so one name's answer never serves another.
TEST_F(TsqlCollate, KeptTextsNeverServeAnotherName)
{
    const auto named = [](const char* collation, const char* value) {
        return where(std::string("b = '") + value + "' COLLATE " + collation);
    };
    const CollateCase rounds[] = {
        {named("Latin1_General_CS_AS", "ÉCOLE"), "", "Latin1_General_CS_AS"},
        {named("Latin1_General_CI_AS", "ÉCOLE"), "1,2,4"},
        {named("Latin1_General_CS_AS", "ÉCOLE"), "", "Latin1_General_CS_AS"},
        {named("Latin1_General_CS_AS", "ecole"), "", "Latin1_General_CS_AS"},
        {named("Latin1_General_CI_AS", "ecole"), "3,5"},
        {named("DATABASE_DEFAULT", "Ecole"), "3,5"},
        {named("Latin1_General_CI_AI", "Ecole"), "", "Latin1_General_CI_AI"},
        // a text after COLLATE is a literal of the shape: refused whatever it says
        {named("'Latin1_General_CI_AS'", "ecole"), "", "Latin1_General_CI_AS"},
        {named("'Latin1_General_CS_AS'", "ecole"), "", "Latin1_General_CS_AS"},
        {named("'Latin1_General_CI_AS'", "x"), "", "Latin1_General_CI_AS"},
        {named("[Latin1_General_CS_AS]", "ecole"), "", "Latin1_General_CS_AS"},
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const CollateCase& c : rounds)
            expectAnswer(c);
    // The adapter alone, as table objects use it.
    EXPECT_NE("", kmdb::adaptTSql("b COLLATE Latin1_General_CS_AS = 'x'").error);
    EXPECT_EQ("", kmdb::adaptTSql("b COLLATE Latin1_General_CI_AS = 'x'").error);
    EXPECT_NE("", kmdb::adaptTSql("b COLLATE Latin1_General_CS_AS = 'y'").error);
}

} // namespace tsql_collate
} // namespace
