// Text computed in a derived table, a common table expression or a view
// compares as a text column does in the select that reads it (conditions,
// lists, groupings, DISTINCT, MIN/MAX, ordering, window partitions); a
// computed number stays a number. A window partitioned by a computed text
// holds the texts SQL Server holds equal. The view is made, and each
// statement runs, as the layer runs a statement of T-SQL.
#include "support/DbFixture.h"
#include "AdaptedRows.h"

#include <string>
#include <vector>

namespace {
namespace derived_text_compare {

struct SourceJob {
    int id;
    const char* token;       // foreignToken
    const char* description; // jobDescription, nullptr for NULL
};
const SourceJob kSourceJobs[] = {
    {1, "CAFÉ", "café"}, {2, "café", nullptr}, {3, "Zeta", nullptr},
    {4, "abc", "ABC  "}, {5, "abc  ", nullptr}, {6, "éclair", nullptr},
};

// The same computed columns, x.jobId, x.t, x.d, x.k and x.n, from each kind
// of source: a statement is `with` + what is asked around `from`.
const char* const kColumns =
    "SELECT jobId, LTRIM(foreignToken) t, LTRIM(jobDescription) d, 'abc  ' k, jobId * 10 n FROM JMJobInfo";
struct Source {
    const char* kind;
    std::string with, from;
};
const Source kSources[] = {
    {"derived table", "", std::string("(") + kColumns + ") x"},
    {"common table expression", std::string("WITH x AS (") + kColumns + ") ", "x"},
    {"view", "", "DerivedTextsView x"},
};

// What is asked of a source (before and after it), and SQL Server's rows.
struct Asked {
    const char* before;
    const char* after;
    std::vector<std::string> rows;
};

class DerivedTextCompare : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        std::string sql;
        for (const SourceJob& j : kSourceJobs) {
            const std::string key = std::to_string(j.id) + ", 2";
            sql += "INSERT INTO JMJobStats (jobId, zorbitId) VALUES (" + key + ");";
            sql += "INSERT INTO JMJobInfo (jobId, zorbitId, foreignToken, jobDescription) VALUES (" + key + ", '" +
                   j.token + "', " + (j.description ? "'" + std::string(j.description) + "'" : "NULL") + ");";
        }
        exec(sql);
        const std::string view = std::string("CREATE VIEW DerivedTextsView AS ") + kColumns;
        std::string error;
        ASSERT_EQ(std::vector<std::string>(), adaptedRows(view, &error)) << error;
    }

    static void check(const std::vector<Asked>& cases)
    {
        for (const Source& s : kSources)
            for (const Asked& c : cases) {
                const std::string tsql = s.with + c.before + s.from + c.after;
                std::string error;
                EXPECT_EQ(c.rows, adaptedRows(tsql, &error))
                    << s.kind << ": " << tsql << "\n" << kmdb::adaptTSql(tsql).sql << "\n" << error;
            }
    }
};

TEST_F(DerivedTextCompare, ComputedColumnsCompareAsTextColumns)
{
    check({
        {"SELECT COUNT(*) FROM ", " WHERE x.t = x.d", {"2"}},
        {"SELECT COUNT(*) FROM ", " WHERE x.t = x.k", {"2"}},
        {"SELECT COUNT(*) FROM ", " WHERE x.t IN ('cafe', 'CAFÉ', 'ABC')", {"4"}},
        {"SELECT COUNT(*) FROM (SELECT x.t FROM ", " GROUP BY x.t) g", {"4"}},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT x.t FROM ", ") g", {"4"}},
        {"SELECT COUNT(DISTINCT x.t) FROM ", "", {"4"}},
        {"SELECT MAX(x.t), RTRIM(MIN(x.t)) FROM ", "", {"Zeta|abc"}},
        {"SELECT TOP 1 x.t FROM ", " ORDER BY x.t DESC", {"Zeta"}},
        {"SELECT x.jobId, ROW_NUMBER() OVER (PARTITION BY x.t ORDER BY x.jobId) FROM ", " ORDER BY x.jobId",
         {"1|1", "2|2", "3|1", "4|1", "5|2", "6|1"}},
        // a computed number compares as a number, and a column keeps its name
        {"SELECT typeof(x.n), COUNT(*) FROM ", " WHERE x.n > 20 GROUP BY typeof(x.n)", {"integer|4"}},
        {"SELECT z.[LTRIM(x.t)] FROM (SELECT LTRIM(x.t) FROM ", " WHERE x.jobId = 6) z", {"éclair"}},
    });
}

TEST_F(DerivedTextCompare, AWindowPartitionedByAComputedTextHoldsEqualTexts)
{
    const std::vector<std::string> numbered = {"1|1", "2|2", "3|1", "4|1", "5|2", "6|1"};
    const struct {
        const char* tsql;
        std::vector<std::string> rows;
    } cases[] = {
        {"SELECT jobId, ROW_NUMBER() OVER (PARTITION BY LTRIM(foreignToken) ORDER BY jobId) FROM JMJobInfo "
         "ORDER BY jobId",
         numbered},
        {"SELECT jobId, COUNT(*) OVER (PARTITION BY jobId % 1, UPPER(foreignToken) ORDER BY jobId) FROM JMJobInfo "
         "ORDER BY jobId",
         numbered},
        // a frame after the window's order ends its terms (jobs 2 and 5 have
        // no description, which sorts first)
        {"SELECT jobId, COUNT(*) OVER (PARTITION BY LTRIM(foreignToken) ORDER BY LTRIM(jobDescription), jobId "
         "ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) FROM JMJobInfo ORDER BY jobId",
         {"1|2", "2|1", "3|1", "4|2", "5|1", "6|1"}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(c.rows, adaptedRows(c.tsql, &error)) << c.tsql << "\n" << kmdb::adaptTSql(c.tsql).sql << "\n" << error;
    }
}

} // namespace derived_text_compare
} // namespace
