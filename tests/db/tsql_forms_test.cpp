// SQL Server statement forms, run on the real database as the library runs
// them: adapted, literals bound, on the thread's connection. Each case names
// the rows SQL Server gives.
#include "support/DbFixture.h"
#include "AdaptedRows.h"
#include "LayerHelpers.h"

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// One statement and the rows it should give. check compares the whole vector, so both the order
// and the number of rows matter.
struct FormCase {
    const char* tsql;
    Rows rows; // "a|b" per row, NULL as "NULL"; a failure as "error"
};

// Jobs, their notes, and dates in the form the database holds them.
const char* const kSchema = R"(
CREATE TABLE F_Job (jobId INTEGER, name TEXT COLLATE TSQL_CI_AS, kind INTEGER, stamp TEXT, code TEXT COLLATE TSQL_CI_AS);
CREATE TABLE F_Note (jobId INTEGER, note TEXT COLLATE TSQL_CI_AS);
CREATE TABLE F_Auto (id INTEGER PRIMARY KEY AUTOINCREMENT, a INTEGER, b TEXT);
)";
// Jobs 1, 2 and 4 have notes (two, one and one) and job 3 has none, which gives the 2, 1 and 0
// that the sub-select cases expect. Job 1's stamp falls on a leap day, so every CONVERT style
// shows the 29th of February. The names with %, _, brackets, an accented capital and trailing
// blanks feed the LIKE cases.
const char* const kRows = R"(
INSERT INTO F_Job VALUES (1, 'alpha', 1, '2024-02-29 23:59:58.123', '7'), (2, 'Beta', 2, '2023-01-05 07:08:09.000', 'x'),
  (3, 'gamma', 1, NULL, NULL), (4, 'del_ta', 3, '1999-12-31 00:00:00.000', '10'), (5, '50%off', 2, NULL, ''),
  (6, '[x]', 3, NULL, NULL), (7, 'Émile', 1, NULL, NULL), (8, 'delxta', 2, NULL, NULL), (9, 'pad  ', 1, NULL, NULL);
INSERT INTO F_Note VALUES (1, 'first'), (1, 'second'), (2, 'third'), (4, 'fourth');
)";

} // namespace

class TsqlForms : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The schema has to exist before kRows can insert into its tables.
        exec(kSchema);
        exec(kRows);
    }

    // One statement, adapted and run as the layer runs it; its rows.
    Rows run(const std::string& tsql) { return adaptedRows(tsql, &m_lastError); }

    // If a case fails, the message gives its T-SQL, the SQL the adapter made of it, and the error
    // that the last run left in m_lastError.
    void check(const std::vector<FormCase>& cases)
    {
        for (const FormCase& c : cases)
            EXPECT_EQ(c.rows, run(c.tsql)) << c.tsql << "\n" << kmdb::adaptTSql(c.tsql).sql << "\n" << m_lastError;
    }

    // A statement that changes rows, then the rows a query reads after it.
    struct Change {
        const char* statement;
        const char* query;
        Rows rows;
    };
    // Every change starts from the same rows. Jobs 1, 2 and 4 have notes, so a query can check
    // exactly which rows the statement touched.
    void checkChanges(const std::vector<Change>& changes)
    {
        for (const Change& c : changes) {
            SCOPED_TRACE(c.statement);
            // Clearing sqlite_sequence restarts F_Auto's AUTOINCREMENT. Otherwise a case that
            // expects id 1 would get whatever id follows the previous case's inserts.
            exec("DELETE FROM F_Job; DELETE FROM F_Note; DELETE FROM F_Auto; DELETE FROM sqlite_sequence;");
            exec(kRows);
            const Rows none = run(c.statement);
            // The statement passes if it returns no rows or a first row other than "error". Only
            // the query after it judges what it did.
            EXPECT_TRUE(none.empty() || none[0] != "error") << kmdb::adaptTSql(c.statement).sql << "\n" << m_lastError;
            EXPECT_EQ(c.rows, run(c.query)) << kmdb::adaptTSql(c.statement).sql;
        }
    }

    // adaptedRows overwrites this on each run, so it only ever describes the latest statement.
    std::string m_lastError;
};

TEST_F(TsqlForms, SelectItemAliasNamesTheColumn)
{
    check({
        {"SELECT jobID = F_Job.jobId, nm = j2.name FROM F_Job JOIN F_Job j2 ON j2.jobId = F_Job.jobId WHERE F_Job.jobId < 4 "
         "ORDER BY jobID",
         {"1|alpha", "2|Beta", "3|gamma"}},
        // the alias shadows a column of its own name only in the output
        {"SELECT kind = jobId FROM F_Job WHERE kind = 2 ORDER BY kind", {"2", "5", "8"}},
        {"SELECT 'the name' = name, [n] = (SELECT COUNT(*) FROM F_Note WHERE F_Note.jobId = F_Job.jobId) FROM F_Job "
         "WHERE jobId IN (1, 3) ORDER BY 2",
         {"gamma|0", "alpha|2"}},
        {"SELECT x = CASE WHEN kind = 1 THEN 'one' ELSE 'more' END FROM F_Job WHERE jobId < 3 ORDER BY jobId",
         {"one", "more"}},
        {"SELECT c FROM (SELECT c = COUNT(*) FROM F_Note) t", {"4"}},
        {"SELECT COUNT(*) FROM F_Job WHERE kind = jobId", {"2"}},
    });
    // The name a reader sees is the alias.
    int rc = 0;
    // This is the connection the layer runs its statements on. rc receives its status and is not
    // checked.
    auto conn = kmdb::threadConnection(&rc);
    sqlite3_stmt* stmt = nullptr;
    const kmdb::AdaptedSql a = kmdb::adaptTSql("SELECT jobID = jobId FROM F_Job");
    // The adapted text is prepared directly, because only the statement itself reports the column
    // name. The alias's own spelling, "jobID", has to survive, not the column's spelling, "jobId".
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(conn->db(), a.sql.c_str(), -1, &stmt, nullptr));
    EXPECT_STREQ("jobID", sqlite3_column_name(stmt, 0));
    sqlite3_finalize(stmt);
}

// For job 4 (jobId 4, kind 3, code '10'), the precedence row works out as 4+3*10=34, -4+3=-1,
// 10-4+3=9 and 4-1-1+5=7. kind + code gives 3+10=13. Two texts join instead, so '1' + '2' gives
// '12'.
TEST_F(TsqlForms, PlusJoinsTextsAndAddsNumbers)
{
    check({
        {"SELECT 'ab' + 'cd'", {"abcd"}},
        {"SELECT 1 + 2, 1.5 + 1", {"3|2.5"}},
        {"SELECT name + '-' + name FROM F_Job WHERE jobId = 2", {"Beta-Beta"}},
        {"SELECT name + code FROM F_Job WHERE jobId IN (1, 3) ORDER BY jobId", {"alpha7", "NULL"}},
        {"SELECT NULL + 1, 'a' + NULL", {"NULL|NULL"}},
        // a number and a numeric text add, as SQL Server converts the text
        {"SELECT kind + code, code + kind FROM F_Job WHERE jobId = 4", {"13|13"}},
        {"SELECT '1' + '2', kind + '' FROM F_Job WHERE jobId = 2", {"12|2"}},
        // precedence: * before +, unary minus, - and + left to right
        {"SELECT jobId + kind * 10, -jobId + kind, 10 - jobId + kind, jobId - 1 - 1 + 5 FROM F_Job WHERE jobId = 4",
         {"34|-1|9|7"}},
        {"SELECT (jobId + kind) * 2 FROM F_Job WHERE jobId = 4", {"14"}},
        {"SELECT name FROM F_Job WHERE name = 'al' + 'pha'", {"alpha"}},
        {"SELECT name FROM F_Job WHERE name LIKE 'g' + '%'", {"gamma"}},
        {"SELECT CASE WHEN kind = 1 THEN 'k' + name ELSE name + 'k' END FROM F_Job WHERE jobId < 3 ORDER BY jobId",
         {"kalpha", "Betak"}},
        // a date held as text plus days
        {"SELECT stamp + 1 FROM F_Job WHERE jobId = 1", {"2024-03-01 23:59:58.123"}},
        {"SELECT 'abc' + 1", {"error"}},
    });
}

// Jobs 4 and 6 both have kind 3, so TOP 1 gives 3 whichever row it takes. With the notes' 1, 1, 2
// and 4, that makes 1,1,2,3,4. Under UNION, a TOP 0 arm adds nothing, and the duplicate notes fold
// to 1, 2 and 4.
TEST_F(TsqlForms, TopOnDeleteUpdateAndUnionArms)
{
    check({
        // an arm's TOP limits that arm only; which rows it takes is the
        // database's choice, so the arms here offer rows that look alike
        {"SELECT TOP 1 kind FROM F_Job WHERE kind = 3 UNION ALL SELECT jobId FROM F_Note ORDER BY 1",
         {"1", "1", "2", "3", "4"}},
        {"SELECT jobId FROM F_Note UNION ALL SELECT TOP (2) kind FROM F_Job WHERE kind = 1 ORDER BY 1 DESC",
         {"4", "2", "1", "1", "1", "1"}},
        {"SELECT COUNT(*) FROM (SELECT TOP 1 jobId FROM F_Job UNION ALL SELECT jobId FROM F_Note) u", {"5"}},
        {"SELECT TOP 0 jobId FROM F_Job UNION SELECT jobId FROM F_Note", {"1", "2", "4"}},
        {"SELECT jobId FROM F_Note WHERE jobId = 4 UNION SELECT TOP 0 jobId FROM F_Job", {"4"}},
        {"SELECT TOP 0 name FROM F_Job", {}},
        {"SELECT TOP (3) jobId FROM F_Job ORDER BY jobId DESC", {"9", "8", "7"}},
        {"SELECT jobId FROM F_Job WHERE jobId IN (SELECT TOP 1 jobId FROM F_Note ORDER BY jobId DESC)", {"4"}},
    });
    // F_Note starts with 4 rows. DELETE TOP (2) of job 1's two notes leaves 2, TOP 1 leaves 3, and
    // TOP (0) leaves all 4. The joined delete takes 1 of the 9 jobs.
    checkChanges({
        {"DELETE TOP (2) FROM F_Note WHERE jobId = 1", "SELECT COUNT(*) FROM F_Note", {"2"}},
        {"DELETE TOP 1 F_Note", "SELECT COUNT(*) FROM F_Note", {"3"}},
        {"DELETE TOP (0) FROM F_Note", "SELECT COUNT(*) FROM F_Note", {"4"}},
        {"UPDATE TOP (2) F_Job SET kind = 9 WHERE kind = 1", "SELECT COUNT(*) FROM F_Job WHERE kind = 9", {"2"}},
        {"UPDATE TOP (0) F_Job SET kind = 9", "SELECT COUNT(*) FROM F_Job WHERE kind = 9", {"0"}},
        {"DELETE TOP (1) F_Job FROM F_Job JOIN F_Note ON F_Note.jobId = F_Job.jobId WHERE F_Note.note <> 'third'",
         "SELECT COUNT(*) FROM F_Job", {"8"}},
    });
}

// ORDER BY names the first arm's columns (jobID, nm, j.kind, k) even though the later arms call
// them something else. In the second case, TOP 2 limits an arm that only has two rows anyway.
TEST_F(TsqlForms, UnionOrderByNamesTheFirstArmsColumns)
{
    check({
        {"SELECT jobID = jobId, nm = name FROM F_Job WHERE jobId < 3 UNION SELECT jobId, note FROM F_Note "
         "ORDER BY jobID DESC, nm",
         {"4|fourth", "2|Beta", "2|third", "1|alpha", "1|first", "1|second"}},
        {"SELECT TOP 2 j.kind, j.name FROM F_Job j WHERE j.jobId < 3 UNION ALL SELECT n.jobId, n.note FROM F_Note n "
         "ORDER BY j.kind DESC, 2",
         {"4|fourth", "2|Beta", "2|third", "1|alpha", "1|first", "1|second"}},
        {"SELECT j.jobId AS k FROM F_Job j WHERE j.jobId = 9 UNION SELECT TOP 1 n.jobId FROM F_Note n WHERE n.jobId = 4 "
         "ORDER BY k",
         {"4", "9"}},
    });
}

TEST_F(TsqlForms, InsertWithoutColumnsLeavesTheIdentityToTheDatabase)
{
    // F_Auto's id is its first column. VALUES with two values leaves the id to AUTOINCREMENT,
    // which starts at 1 because checkChanges reset sqlite_sequence.
    checkChanges({
        {"INSERT INTO F_Auto VALUES (5, 'five')", "SELECT id, a, b FROM F_Auto", {"1|5|five"}},
        {"INSERT F_Auto SELECT jobId, name FROM F_Job WHERE jobId < 3", "SELECT id, a, b FROM F_Auto ORDER BY id",
         {"1|1|alpha", "2|2|Beta"}},
        // no identity column: every column takes a value
        {"INSERT INTO F_Note VALUES (9, 'ninth')", "SELECT COUNT(*) FROM F_Note WHERE jobId = 9", {"1"}},
    });
    // Tables of the schema: a serial key, and a serial column filled by a trigger.
    check({
        {"INSERT INTO JMDependencyTriggerTable VALUES (7, 100, 'desc', 0, 5, 'client')", {}},
        {"INSERT INTO JMDependencyTriggerTable VALUES (8, 101, 'other', 1, 6, 'client2')", {}},
        {"SELECT id, jobId, triggerCode, clientName FROM JMDependencyTriggerTable ORDER BY id",
         {"1|7|100|client", "2|8|101|client2"}},
    });
    // Each copy made below gets its key plus 10. The column list leaves out serialNo, and the
    // expected 1 for serialNo > 2 shows that the database gave each copy a serial above 2.
    ASSERT_EQ(0, insertItem(1, "one"));
    ASSERT_EQ(0, insertItem(2, "two"));
    check({
        {"INSERT INTO KMTestItem SELECT itemKey + 10, name, note, amount, ratio, stamp, whenAt, wide, wideOwned "
         "FROM KMTestItem",
         {}},
        {"SELECT itemKey, name, serialNo > 2 FROM KMTestItem WHERE itemKey > 10 ORDER BY itemKey", {"11|one|1", "12|two|1"}},
    });
    // The answer follows the schema: the same text after the table changes.
    exec("DROP TABLE F_Auto; CREATE TABLE F_Auto (a INTEGER, b TEXT, id INTEGER PRIMARY KEY AUTOINCREMENT);");
    // Here the identity is the last column, yet VALUES with two values still fills a and b and
    // leaves id to the database.
    check({{"INSERT INTO F_Auto VALUES (5, 'five')", {}}, {"SELECT a, b, id FROM F_Auto", {"5|five|1"}}});
    exec("DROP TABLE F_Auto; CREATE TABLE F_Auto (a INTEGER, b TEXT);");
    // With no identity column left, the same VALUES form fills every column.
    check({{"INSERT INTO F_Auto VALUES (6, 'six')", {}}, {"SELECT a, b FROM F_Auto", {"6|six"}}});
}

TEST_F(TsqlForms, ConvertDateStyles)
{
    // This is the shared FROM clause. It picks job 1, whose stamp is '2024-02-29 23:59:58.123'.
    const char* stamp = "FROM F_Job WHERE jobId = 1";
    const struct {
        int style;
        const char* text;
    } styles[] = {{101, "02/29/2024"},          {102, "2024.02.29"},          {103, "29/02/2024"},
                  {108, "23:59:58"},            {110, "02-29-2024"},          {111, "2024/02/29"},
                  {112, "20240229"},            {120, "2024-02-29 23:59:58"}, {121, "2024-02-29 23:59:58.123"},
                  {126, "2024-02-29T23:59:58.123"}, {100, "Feb 29 2024 11:59PM"}, {1, "02/29/24"},
                  {23, "2024-02-29"}};
    // Each style wraps the stamp as CONVERT(varchar(30), stamp, style), and the expected text is
    // compared as a single-row result.
    for (const auto& s : styles)
        EXPECT_EQ(Rows{s.text}, run("SELECT CONVERT(varchar(30), stamp, " + std::to_string(s.style) + ") " + stamp))
            << s.style;
    // varchar(5) cuts job 2's '07:08:09' to '07:08', and a NULL stamp stays NULL. Style 108 read
    // on its own takes the date 1900-01-01. A 30th of February and the unknown style 99 both give
    // "error".
    check({
        {"SELECT CONVERT(varchar(10), stamp, 101) FROM F_Job WHERE jobId IN (2, 3) ORDER BY jobId", {"01/05/2023", "NULL"}},
        {"SELECT CONVERT(char(8), stamp, 112), CONVERT(varchar, stamp, 126) FROM F_Job WHERE jobId = 2",
         {"20230105|2023-01-05T07:08:09"}},
        {"SELECT CONVERT(varchar(5), stamp, 108) FROM F_Job WHERE jobId = 2", {"07:08"}},
        // texts read in a style
        {"SELECT CONVERT(datetime, '02/29/2024', 101), CONVERT(datetime, '29/02/2024 10:11:12', 103)",
         {"2024-02-29 00:00:00.000|2024-02-29 10:11:12.000"}},
        {"SELECT CONVERT(datetime, '2024.02.29', 102), CONVERT(datetime, '02-29-2024', 110), "
         "CONVERT(datetime, '2024/02/29', 111), CONVERT(datetime, '20240229', 112)",
         {"2024-02-29 00:00:00.000|2024-02-29 00:00:00.000|2024-02-29 00:00:00.000|2024-02-29 00:00:00.000"}},
        {"SELECT CONVERT(datetime, '2024-02-29 23:59:58', 120), CONVERT(datetime, '2024-02-29 23:59:58.5', 121), "
         "CONVERT(datetime, '2024-02-29T23:59:58.123', 126), CONVERT(datetime, '23:59:58', 108)",
         {"2024-02-29 23:59:58.000|2024-02-29 23:59:58.500|2024-02-29 23:59:58.123|1900-01-01 23:59:58.000"}},
        {"SELECT CONVERT(date, '29/02/2024', 103), CONVERT(datetime, 'Feb 29 2024 11:59PM', 100)",
         {"2024-02-29|2024-02-29 23:59:00.000"}},
        {"SELECT jobId FROM F_Job WHERE stamp >= CONVERT(datetime, '01/01/2024', 101)", {"1"}},
        {"SELECT CONVERT(datetime, '02/30/2024', 101)", {"error"}},
        {"SELECT CONVERT(varchar, stamp, 99) FROM F_Job WHERE jobId = 1", {"error"}},
    });
}

TEST_F(TsqlForms, CommaJoinsAndCorrelatedSubSelects)
{
    // A comma join, with the dbo. prefix and NOLOCK hints that the adapter has to drop. Job 1's
    // two notes give alpha the count 2.
    check({
        {"SELECT j.name, n.note FROM F_Job j, F_Note n WHERE j.jobId = n.jobId AND n.note <> 'first' ORDER BY n.note",
         {"del_ta|fourth", "alpha|second", "Beta|third"}},
        {"SELECT F_Job.name FROM dbo.F_Job (NOLOCK), F_Note WITH (NOLOCK) WHERE F_Job.jobId = F_Note.jobId AND "
         "dbo.F_Note.note = 'third'",
         {"Beta"}},
        {"SELECT name, cnt = (SELECT COUNT(*) FROM F_Note WHERE F_Note.jobId = F_Job.jobId) FROM F_Job WHERE jobId < 4 "
         "ORDER BY jobId",
         {"alpha|2", "Beta|1", "gamma|0"}},
        {"SELECT name FROM F_Job WHERE EXISTS (SELECT 1 FROM F_Note n WHERE n.jobId = F_Job.jobId AND n.note = 'second')",
         {"alpha"}},
    });
    // Only notes of jobs 2 and 4 match n.jobId > 1, so job 1 keeps 'alpha'. Jobs 1, 2 and 4 have
    // notes, so 3 jobs are set to kind 0 and 9-3=6 are left after the joined delete.
    checkChanges({
        {"UPDATE F_Job SET name = n.note FROM F_Job, F_Note n WHERE F_Job.jobId = n.jobId AND n.jobId > 1",
         "SELECT name FROM F_Job WHERE jobId IN (1, 2, 4) ORDER BY jobId", {"alpha", "third", "fourth"}},
        {"UPDATE j SET j.kind = j.kind + 10, name = 'n' + n.note FROM F_Job j JOIN F_Note n ON n.jobId = j.jobId "
         "WHERE n.jobId = 2",
         "SELECT jobId, kind, name FROM F_Job WHERE kind > 9", {"2|12|nthird"}},
        {"UPDATE F_Job SET kind = 0 FROM F_Note WHERE F_Note.jobId = F_Job.jobId",
         "SELECT COUNT(*) FROM F_Job WHERE kind = 0", {"3"}},
        {"DELETE F_Job FROM F_Job, F_Note WHERE F_Job.jobId = F_Note.jobId", "SELECT COUNT(*) FROM F_Job", {"6"}},
        {"DELETE FROM F_Job WHERE NOT EXISTS (SELECT 1 FROM F_Note WHERE F_Note.jobId = F_Job.jobId)",
         "SELECT jobId FROM F_Job ORDER BY jobId", {"1", "2", "4"}},
    });
}

TEST_F(TsqlForms, LikeFollowsSqlServersPatterns)
{
    // Joins the matching names with commas, in jobId order.
    const auto names = [this](const std::string& condition) {
        std::string all;
        for (const std::string& r : run("SELECT name FROM F_Job WHERE " + condition + " ORDER BY jobId"))
            all += (all.empty() ? "" : ",") + r;
        return all;
    };
    // '[^a-d]%' drops alpha, Beta, del_ta and delxta, with no regard to case. 'pad' matches 'pad
    // ' because trailing blanks don't count. '[]' matches nothing. kind LIKE '3' compares the
    // number as text and picks jobs 4 and 6.
    const struct {
        const char* condition;
        const char* names;
    } cases[] = {
        {"name LIKE '[ab]%'", "alpha,Beta"},
        {"name LIKE '[A-C]%'", "alpha,Beta"},
        {"name LIKE '[^a-d]%'", "gamma,50%off,[x],Émile,pad  "},
        {"name LIKE '_eta'", "Beta"},
        {"name LIKE 'del_ta'", "del_ta,delxta"},
        {"name LIKE 'del!_ta' ESCAPE '!'", "del_ta"},
        {"name LIKE '%[%]%'", "50%off"},
        {"name LIKE '%\\%%' ESCAPE '\\'", "50%off"},
        {"name LIKE '[[]x]'", "[x]"},
        {"name LIKE 'émile'", "Émile"},
        {"name LIKE 'pad'", "pad  "},
        {"name NOT LIKE '%a'", "50%off,[x],Émile,pad  "},
        {"name LIKE '[0-9]%' OR name LIKE '[]'", "50%off"},
        {"code LIKE '1_'", "del_ta"},
        {"kind LIKE '3'", "del_ta,[x]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.names, names(c.condition)) << c.condition;
    // An ESCAPE of two characters gives "error".
    EXPECT_EQ(Rows{"error"}, run("SELECT name FROM F_Job WHERE name LIKE 'a' ESCAPE 'ab'"));
    // Through a cursor family's condition.
    ASSERT_EQ(0, insertItem(1, "item_1"));
    ASSERT_EQ(0, insertItem(2, "itemx1"));
    // The condition goes through the cursor family's WHERE. '[_]' matches only a literal
    // underscore, while 'ITEM[_x]1' matches both items regardless of case.
    EXPECT_EQ(1, countItems("name LIKE 'item[_]1'"));
    EXPECT_EQ(2, countItems("name LIKE 'ITEM[_x]1'"));
}

TEST_F(TsqlForms, LiteralInListsBindAsOneValue)
{
    // code holds texts, yet IN (7, 10) matches '7' and '10' as numbers. IN ('X', '') matches 'x'
    // without regard to case, and the empty code. A NULL in the list matches nothing.
    check({
        {"SELECT jobId FROM F_Job WHERE jobId IN (3, 1, 99) ORDER BY jobId", {"1", "3"}},
        {"SELECT jobId FROM F_Job WHERE jobId IN (2)", {"2"}},
        {"SELECT jobId FROM F_Job WHERE jobId NOT IN (1, 2, 3, 4, 5, 6, 7) ORDER BY jobId", {"8", "9"}},
        {"SELECT jobId FROM F_Job WHERE name IN ('ALPHA', N'beta', 'it''s') ORDER BY jobId", {"1", "2"}},
        {"SELECT jobId FROM F_Job WHERE code IN (7, 10) ORDER BY jobId", {"1", "4"}},
        {"SELECT jobId FROM F_Job WHERE code IN ('X', '') ORDER BY jobId", {"2", "5"}},
        {"SELECT jobId FROM F_Job WHERE kind IN ('3') ORDER BY jobId", {"4", "6"}},
        {"SELECT jobId FROM F_Job WHERE jobId - 5 IN (-4, -3.0) ORDER BY jobId", {"1", "2"}},
        {"SELECT jobId FROM F_Job WHERE jobId IN (1, NULL, 2) ORDER BY jobId", {"1", "2"}},
    });
    // One prepared statement serves every length of a long list.
    int rc = 0;
    auto conn = kmdb::threadConnection(&rc);
    // Counts the statements prepared on this connection whose SQL reads a list through json_each,
    // the form that a long list takes.
    auto statements = [&] {
        int n = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(conn->db(), nullptr); s; s = sqlite3_next_stmt(conn->db(), s))
            n += std::string(sqlite3_sql(s)).find("json_each") != std::string::npos;
        return n;
    };
    const int before = statements();
    // F_Job holds jobs 1 to 9, so a list of 1..n counts min(n, 9). For example, n=30 gives 9.
    for (int n = 1; n <= 30; ++n) {
        std::string list;
        for (int i = 1; i <= n; ++i)
            list += (i > 1 ? ", " : "") + std::to_string(i);
        EXPECT_EQ(Rows{std::to_string(std::min(n, 9))}, run("SELECT COUNT(*) FROM F_Job WHERE jobId IN (" + list + ")"));
        // A table read reuses its statement when the shape repeats.
        KMTestItem read(nullptr);
        read.setWhere("itemKey IN (%s)", list.c_str());
        // The expected DB_NO_DATA means no item matches any of the listed keys at this point.
        EXPECT_EQ(DB_NO_DATA, getOneRow(&read, false, -1, 0));
    }
    // That is thirty list lengths and two readers, the plain query and the table read. At most two
    // new json_each statements means each reader reuses one.
    EXPECT_LE(statements() - before, 2);
    for (int key = 1; key <= 4; ++key)
        ASSERT_EQ(0, insertItem(key, "n"));
    // Items 1 to 4 exist, so IN (2, 4, 6) finds 2 and 4, and NOT IN (2) finds the other 3.
    EXPECT_EQ(2, countItems("itemKey IN (2, 4, 6)"));
    EXPECT_EQ(1, countItems("itemKey IN (3)"));
    EXPECT_EQ(3, countItems("itemKey NOT IN (2)"));
}

// A short list of numbers is written out as = and <> terms of its column:
// the rows it selects are the ones SQLite's own IN selects, NULLs, texts that
// read as numbers and negations included.
TEST_F(TsqlForms, ShortNumberListsSelectWhatInSelects)
{
    // v has no declared type, so 1, '2', 2.0, 'x', -3 and 3.5 keep their storage classes. Rows 4
    // and 5 therefore test a text 2 and a real 2.0 against an integer 2.
    exec("CREATE TABLE F_Values (k INTEGER, v, n INTEGER)");
    exec("INSERT INTO F_Values VALUES (1, NULL, 1), (2, 1, NULL), (3, 2, 2), (4, '2', 3), (5, 2.0, 4), (6, 'x', 5), "
         "(7, -3, 6), (8, 3.5, 7)");
    // Every list is tried with every form, 30 queries in all. They mix NULL in the list,
    // negatives, a qualified column, NOT in front, and a term inside AND.
    const char* lists[] = {"(2)", "(1, 2)", "(-3, 3.5, 9)", "(1, NULL)", "(2, NULL, -3)", "(1, 2, 3, 4, 5, 6, 7, 8)"};
    const char* forms[] = {"v IN %s", "v NOT IN %s", "NOT v IN %s", "F_Values.n NOT IN %s OR k = 1",
                           "(n IN %s AND k > 2)"};
    for (const char* list : lists)
        for (const char* form : forms) {
            char where[128];
            std::snprintf(where, sizeof where, form, list);
            const std::string tsql = std::string("SELECT k FROM F_Values WHERE ") + where + " ORDER BY k";
            // Short lists must come out as = and <> terms, never through json_each.
            ASSERT_EQ(std::string::npos, kmdb::adaptTSql(tsql).sql.find("json_each")) << tsql;
            Rows native;
            sqlite3_stmt* stmt = nullptr;
            int rc = 0;
            auto conn = kmdb::threadConnection(&rc);
            kmdb::NoCancel hold; // stepped here as the layer steps its own
            // This T-SQL is also valid SQLite, so SQLite's own rows are the reference. For
            // example, v NOT IN (1, NULL) is never true, so it selects no rows at all.
            ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(conn->db(), tsql.c_str(), -1, &stmt, nullptr)) << tsql;
            while (sqlite3_step(stmt) == SQLITE_ROW)
                native.push_back(std::to_string(sqlite3_column_int(stmt, 0)));
            sqlite3_finalize(stmt);
            EXPECT_EQ(native, run(tsql)) << tsql << "\n" << kmdb::adaptTSql(tsql).sql;
        }
}

// Texts compare as SQL Server's default collation compares them: without case
// and without trailing blanks, in columns, literals and variables alike.
TEST_F(TsqlForms, TrailingBlanksDoNotCountInComparisons)
{
    // The column's TSQL_CI_AS collation is what makes '21 ' equal to '21' and 'ab' equal to 'AB
    // '.
    exec("CREATE TABLE T_blank (a TEXT COLLATE TSQL_CI_AS)");
    exec("INSERT INTO T_blank (a) VALUES ('21 '), ('ab')");
    const struct {
        const char* batch;
        const char* rows;
    } cases[] = {
        {"SELECT COUNT(*), 'eq', 0 FROM T_blank WHERE a = '21'", "1|eq|0"},
        {"SELECT COUNT(*), 'case', 0 FROM T_blank WHERE a = 'AB  '", "1|case|0"},
        {"DECLARE @v varchar(20) SET @v = '21' SELECT COUNT(*), 'var', 0 FROM T_blank WHERE a = @v", "1|var|0"},
        {"DECLARE @c char(10) SET @c = 'ab' SELECT COUNT(*), 'char', 0 FROM T_blank WHERE a = @c", "1|char|0"},
        {"SELECT COUNT(*), 'lt', 0 FROM T_blank WHERE a < 'ab'", "1|lt|0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.batch);
        std::string rows;
        // Each batch returns its count, a tag naming the case, and 0, joined as "a|b|c". The tag
        // shows which case failed. 'lt' counts only '21 ', because 'ab' is not below itself.
        EXPECT_EQ(0, runBatch(c.batch, rows));
        EXPECT_EQ(c.rows, rows);
    }
}
