// Id lists: long chains of one column's equalities become one bound list,
// every list length shares one statement, and long parameter lists use
// plain ? (SQLite prepares ?NNN in time that grows with the square of their
// number). What the rewritten text selects is what the chain selected.
#include "support/DbFixture.h"
#include "LayerHelpers.h"

#include "platform/db/TSqlAdapter.h"

#include <regex>
#include <string>

using kmdb::adaptTSql;

namespace {

std::string chain(const std::string& column, int from, int count, bool parenthesised = true)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string term = column + " = " + std::to_string(from + i);
        text += (i ? " OR " : "") + (parenthesised ? "(" + term + ")" : term);
    }
    return text;
}

bool hasNumberedParameter(const std::string& sql) { return std::regex_search(sql, std::regex("\\?[0-9]")); }

} // namespace

TEST(IdLists, ALongChainOfOneColumnBecomesOneBoundList)
{
    std::string first;
    for (int count : {16, 17, 500, 5000}) {
        SCOPED_TRACE(count);
        const kmdb::AdaptedSql a = adaptTSql("DELETE FROM JMJobStats WHERE (zorbitId = 2) AND (" +
                                             chain("jobId", 100, count) + ")");
        ASSERT_TRUE(a.error.empty()) << a.error;
        EXPECT_EQ("DELETE FROM JMJobStats WHERE(zorbitId = ?) AND(jobId IN(SELECT + value FROM json_each(?)))", a.sql);
        ASSERT_EQ(2u, a.literals.size());
        EXPECT_EQ(2, a.literals[0].i);
        EXPECT_EQ(0u, a.literals[1].text.find("[100,101,"));
        EXPECT_EQ(static_cast<size_t>(count - 1), std::count(a.literals[1].text.begin(), a.literals[1].text.end(), ','));
    }
    // A whole WHERE condition, bare terms, a qualified column, signs.
    EXPECT_EQ("SELECT a FROM T WHERE T.k IN(SELECT + value FROM json_each(?)) ORDER BY a",
              adaptTSql("SELECT a FROM T WHERE " + chain("T.k", -8, 20, false) + " ORDER BY a").sql);
}

TEST(IdLists, ChainsThatAreNotPlainIdListsStayAsWritten)
{
    const struct {
        const char* what;
        std::string where;
    } cases[] = {
        {"too short", "(" + chain("jobId", 1, 15) + ")"},
        {"two columns", "(" + chain("jobId", 1, 20) + " OR (zorbitId = 3))"},
        {"an AND binds tighter", "(" + chain("jobId", 1, 20) + " AND zorbitId = 3)"},
        {"part of its group", "(" + chain("jobId", 1, 20) + " OR x > 3)"},
        {"texts", "(" + std::regex_replace(chain("jobId", 1, 20), std::regex("= ([0-9]+)"), "= '$1'") + ")"},
        {"reals", "(" + std::regex_replace(chain("jobId", 1, 20), std::regex("= ([0-9]+)"), "= $1.5") + ")"},
        {"other comparisons", "(" + std::regex_replace(chain("jobId", 1, 20), std::regex("= "), "> ") + ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kmdb::AdaptedSql a = adaptTSql("SELECT a FROM T WHERE " + c.where);
        ASSERT_TRUE(a.error.empty()) << a.error;
        EXPECT_EQ(std::string::npos, a.sql.find("json_each")) << a.sql;
    }
}

TEST(IdLists, LongParameterListsAreNotNumbered)
{
    // Pairs cannot become one list; their 10,000 values are bound by plain ?.
    std::string where = "WHERE ";
    for (int i = 0; i < 5000; ++i)
        where += (i ? " OR " : "") + std::string("(jobId = ") + std::to_string(i) + " AND zorbitId = 2)";
    const kmdb::AdaptedSql a = adaptTSql(where);
    ASSERT_EQ(10000u, a.literals.size());
    EXPECT_FALSE(hasNumberedParameter(a.sql));
    // Values the caller binds first, and variables, keep their numbers.
    kmdb::AdaptOptions after3;
    after3.firstParameter = 4;
    EXPECT_EQ("a = ?4 AND b = ?", adaptTSql("a = 1 AND b = 2", after3).sql);
    EXPECT_EQ("a = ?2 AND b = ?1 AND c = ?2", adaptTSql("a = @x AND b = 2 AND c = @x").sql);
}

class IdListsOnDb : public DbTest {};

// The rewritten chain selects the rows the chain selects, NULLs and a text
// column holding numbers included; variables among the values bind right.
TEST_F(IdListsOnDb, TheListSelectsWhatTheChainSelected)
{
    exec("CREATE TABLE ids (k INTEGER, t TEXT, z INTEGER)");
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
         "INSERT INTO ids SELECT CASE WHEN i % 7 = 0 THEN NULL ELSE i END, CAST(i AS TEXT), i % 3 FROM n");
    for (const char* column : {"k", "t"}) {
        SCOPED_TRACE(column);
        const std::string chained = "(z = 1) AND (" + chain(column, 50, 100) + ")";
        const std::string spelled = "(z = 1) AND (CAST(" + std::string(column) + " AS INTEGER) BETWEEN 50 AND 149)";
        JMGetRowCount viaList(nullptr);
        viaList.setValues("ids", chained.c_str());
        ASSERT_EQ(0, getOneRow(&viaList, false, -1, 0));
        JMGetRowCount viaRange(nullptr);
        viaRange.setValues("ids", spelled.c_str());
        ASSERT_EQ(0, getOneRow(&viaRange, false, -1, 0));
        EXPECT_EQ(viaRange.getDataPtr()->rowCount, viaList.getDataPtr()->rowCount);
        EXPECT_GT(viaList.getDataPtr()->rowCount, 20);
    }
    // NOT of a list keeps the rows with NULL out, as NOT of the chain does.
    JMGetRowCount outside(nullptr);
    outside.setValues("ids", ("NOT (" + chain("k", 1, 20) + ")").c_str());
    ASSERT_EQ(0, getOneRow(&outside, false, -1, 0));
    EXPECT_EQ(300 - 300 / 7 - (20 - 20 / 7), outside.getDataPtr()->rowCount);
}
