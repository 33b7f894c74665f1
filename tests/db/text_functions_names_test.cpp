// LIKE, UPPER and LOWER beside names that are also T-SQL words. A column
// named as a word T-SQL does not reserve (snapshot, history, offset, max,
// after, ties, the table hints) is a name wherever an operand stands, and
// any word after a '.' is one: LIKE on it matches as the collation compares
// ('é%' finds 'École', '[o]' is a set), as on any other column. A LIKE whose
// operands cannot be read is refused, never left to SQLite's own LIKE, which
// folds ASCII case only and reads '[' as itself. UPPER and LOWER are the
// layer's only where they are called: a table named Upper or Lower is made,
// written and read under its own name. Each statement runs through the
// layer's batch engine or as the layer runs a statement.
#include "support/DbFixture.h"
#include "AdaptedRows.h"
#include "LayerHelpers.h"
#include "platform/db/Errors.h"
#include "platform/db/TSqlAdapter.h"

#include <string>
#include <vector>

namespace {
namespace text_functions_names {

// Every text column of a row holds the same text.
const char* const kTexts[] = {"École", "ecole", "ÉCOLE", "collège", "à_b%c"};
const char* const kColumns[] = {"snapshot", "history", "offset", "max", "after", "ties", "nowait", "nolock", "percent"};

class TextFunctionsNames : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        std::string sql = "CREATE TABLE KwWords (id INTEGER PRIMARY KEY";
        for (const char* c : kColumns)
            sql += std::string(", ") + c + " TEXT";
        sql += "); CREATE TABLE snapshot (id INTEGER PRIMARY KEY, x TEXT);";
        int id = 0;
        for (const char* text : kTexts) {
            const std::string row = std::to_string(++id);
            sql += "INSERT INTO KwWords VALUES (" + row;
            for (size_t c = 0; c < sizeof kColumns / sizeof *kColumns; ++c)
                sql += std::string(", '") + text + "'";
            sql += "); INSERT INTO snapshot VALUES (" + row + ", '" + text + "');";
        }
        exec(sql);
    }

    // The ids a batch's SELECT id ... picks, "1,3", or its result code and
    // the text behind it.
    static std::string picked(const std::string& select)
    {
        std::string rows;
        const int rc = runBatch("SELECT id, NULL, 0 " + select + " ORDER BY id", rows);
        if (rc != 0)
            return std::to_string(rc) + ": " + kmdb::lastErrorDetail(rc);
        std::string ids;
        for (size_t at = 0; at < rows.size();) {
            const size_t bar = rows.find('|', at);
            ids += (ids.empty() ? "" : ",") + rows.substr(at, bar - at);
            const size_t next = rows.find(';', bar);
            at = next == std::string::npos ? rows.size() : next + 1;
        }
        return ids;
    }
};

TEST_F(TextFunctionsNames, LikeAfterAColumnNamedAsAWordMatchesAsTheCollationCompares)
{
    const struct {
        const char* select;
        const char* ids;
    } cases[] = {
        {"FROM KwWords WHERE snapshot LIKE 'é%'", "1,3"},
        {"FROM KwWords h WHERE h.history LIKE 'ÉCOLE'", "1,3"},
        {"FROM KwWords WHERE snapshot LIKE 'ÉC[o]LE'", "1,3"},
        {"FROM KwWords WHERE snapshot NOT LIKE 'é%'", "2,4,5"},
        {"FROM KwWords WHERE offset LIKE 'é_OLE'", "1,3"},
        {"FROM KwWords WHERE max LIKE N'%LÈGE'", "4"},
        {"FROM KwWords WHERE after LIKE 'À!_B!%%' ESCAPE '!'", "5"},
        {"FROM KwWords WHERE ties LIKE '[^é]%'", "2,4,5"},
        {"FROM KwWords WHERE nowait + '' LIKE 'é%' AND id > 1", "3"},
        {"FROM KwWords WHERE N'école' LIKE nolock", "1,3"},
        {"FROM KwWords WHERE UPPER(snapshot) LIKE 'ÉCOLE' OR LOWER(nolock) LIKE 'À!_b%' ESCAPE '!'", "1,3,5"},
        {"FROM KwWords WHERE CASE WHEN history LIKE 'é%' THEN 1 ELSE 0 END = 1", "1,3"},
        // a qualifier or a qualified part named as a word, or a reserved one
        {"FROM KwWords snapshot WHERE snapshot.offset LIKE 'é%'", "1,3"},
        {"FROM dbo.KwWords WHERE dbo.KwWords.snapshot LIKE 'é%'", "1,3"},
        {"FROM snapshot WHERE main.snapshot.x LIKE 'é%'", "1,3"},
        {"FROM KwWords k WHERE k.percent LIKE 'é%'", "1,3"},
        {"FROM KwWords WHERE [percent] LIKE 'é%'", "1,3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ids, picked(c.select)) << c.select << "\n" << kmdb::adaptTSql(c.select).sql;
}

// A LIKE whose operand is a reserved word (SQL Server refuses it unbracketed)
// is refused with its reason, rather than run as SQLite's LIKE.
TEST_F(TextFunctionsNames, ALikeThatCannotBeReadIsRefused)
{
    for (const char* select :
         {"FROM KwWords WHERE percent LIKE 'é%'", "FROM KwWords WHERE snapshot LIKE percent"}) {
        const std::string got = picked(select);
        EXPECT_EQ(0u, got.rfind("1001: ", 0)) << select << ": " << got;
        EXPECT_NE(std::string::npos, got.find("LIKE")) << got;
    }
}

TEST_F(TextFunctionsNames, UpperAndLowerAreTheLayersOnlyWhereCalled)
{
    const struct {
        const char* tsql;
        std::vector<std::string> rows;
    } steps[] = {
        {"CREATE TABLE Upper (a TEXT, b INTEGER)", {}},
        {"CREATE TABLE Lower (a TEXT, b INTEGER)", {}},
        {"CREATE INDEX LowerByA ON Lower (a)", {}},
        {"INSERT INTO Upper (a, b) VALUES (LOWER('ÉMILE'), 1)", {}},
        {"INSERT Upper (a, b) SELECT UPPER(a), b + 1 FROM Upper", {}},
        {"INSERT INTO Lower (a, b) SELECT LOWER(a), b FROM Upper WHERE UPPER(a) = 'ÉMILE' AND b = 2", {}},
        {"UPDATE Upper SET a = UPPER(a) WHERE b = 1", {}},
        {"SELECT a, b FROM Upper (NOLOCK) ORDER BY b", {"ÉMILE|1", "ÉMILE|2"}},
        {"SELECT LOWER(u.a), l.b FROM Upper u JOIN Lower l ON UPPER(l.a) = u.a AND l.b = u.b", {"émile|2"}},
        {"WITH Lower (x) AS (SELECT LOWER(a) FROM Upper) SELECT COUNT(*) FROM Lower WHERE x = 'émile'", {"2"}},
        {"SELECT COUNT(*) FROM Lower, Upper (NOLOCK) WHERE Upper.b = Lower.b", {"1"}},
    };
    for (const auto& s : steps) {
        std::string error;
        EXPECT_EQ(s.rows, adaptedRows(s.tsql, &error)) << s.tsql << "\n" << kmdb::adaptTSql(s.tsql).sql << "\n" << error;
    }
}

// A call's arguments, an IN list and INSERT's columns named as table hints
// stay as written; a table's (NOLOCK) goes.
TEST_F(TextFunctionsNames, ColumnsNamedAsHintsAreNoHints)
{
    std::string error;
    EXPECT_EQ(std::vector<std::string>{}, adaptedRows("INSERT INTO KwWords (nowait) VALUES ('zz')", &error)) << error;
    EXPECT_EQ("1,3", picked("FROM KwWords (NOLOCK) WHERE UPPER(snapshot) = 'ÉCOLE' AND LTRIM(nolock) <> 'x'"));
    EXPECT_EQ("1,2,3,4,5", picked("FROM KwWords k (NOLOCK) WHERE offset IN (nolock)"));
    EXPECT_EQ(std::vector<std::string>{"6"}, adaptedRows("SELECT TOP 1 COUNT(nowait) FROM KwWords WITH (NOLOCK)"));
}

} // namespace text_functions_names
} // namespace
