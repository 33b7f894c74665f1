// Text compares as SQL Server's default collation compares it: case folded
// for every letter, accents kept, trailing blanks ignored, whatever the two
// sides are (a column, a literal, a function's result, a + b), in every
// comparison, list, grouping, DISTINCT, UNION and ordering, and for every
// text column; accented letters sort beside their base letter and
// punctuation before digits. Conditions run through table objects as reads,
// deletes and updates; other statements as the library runs them.
#include "support/DbFixture.h"
#include "support/QueryPlan.h"
#include "AdaptedRows.h"
#include "ChildProcess.h"
#include "LayerHelpers.h"
#include "Db/KMDBRows.h"
#include "Db/Tbl/JMJobInfo.h"

#include <set>
#include <string>
#include <vector>

namespace {

struct Job {
    int id;
    const char* token;       // foreignToken
    const char* description; // jobDescription, nullptr for NULL
};
const Job kJobs[] = {
    {1, "CAFÉ", "café"}, {2, "café", "CAFE"},  {3, "B", "b"},      {4, "Abc", "ABC  "}, {5, "job_1", nullptr},
    {6, "job0", nullptr}, {7, "éclair", nullptr}, {8, "Zeta", nullptr}, {9, "b", nullptr}, {10, "abc  ", nullptr},
};

// A condition and the jobs SQL Server picks with it, in order of id.
struct Picked {
    const char* condition;
    const char* jobs;
};

class TextCompare : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        writeJobs();
    }

    void writeJobs()
    {
        std::string sql = "DELETE FROM JMJobInfo; DELETE FROM JMJobStats;";
        for (const Job& j : kJobs) {
            const std::string key = std::to_string(j.id) + ", 2";
            sql += "INSERT INTO JMJobStats (jobId, zorbitId) VALUES (" + key + ");";
            sql += "INSERT INTO JMJobInfo (jobId, zorbitId, foreignToken, jobDescription) VALUES (" + key + ", '" +
                   j.token + "', " + (j.description ? "'" + std::string(j.description) + "'" : "NULL") + ");";
        }
        exec(sql);
    }


    // Every job but these.
    static std::string others(const std::string& jobs)
    {
        std::set<std::string> listed;
        for (size_t at = 0; at < jobs.size();) {
            const size_t comma = std::min(jobs.find(',', at), jobs.size());
            listed.insert(jobs.substr(at, comma - at));
            at = comma + 1;
        }
        std::string rest;
        for (const Job& j : kJobs)
            if (!listed.count(std::to_string(j.id)))
                rest += (rest.empty() ? "" : ",") + std::to_string(j.id);
        return rest;
    }

    // Each condition read, then used by a delete (the others stay) and by an
    // update (it changes exactly the rows read).
    void checkPicked(const std::vector<Picked>& cases)
    {
        for (const Picked& c : cases) {
            SCOPED_TRACE(c.condition);
            EXPECT_EQ(c.jobs, jobsPicked(c.condition));
            const int none = *c.jobs ? DB_OK : DB_NO_DATA;
            {
                JMJobInfo t(nullptr);
                t.setWhere("%s", c.condition);
                EXPECT_EQ(none, t.rowDelete());
            }
            EXPECT_EQ(others(c.jobs), jobsPicked("1 = 1"));
            writeJobs();
            {
                JMJobInfo t(nullptr);
                t.setWhere("%s", c.condition);
                EXPECT_EQ(none, t.rowUpdate("opType = 77"));
            }
            EXPECT_EQ(c.jobs, jobsPicked("opType = 77"));
            writeJobs();
        }
    }

    void checkRows(const std::vector<std::pair<const char*, std::vector<std::string>>>& cases)
    {
        for (const auto& c : cases) {
            std::string error;
            EXPECT_EQ(c.second, adaptedRows(c.first, &error)) << c.first << "\n" << kmdb::adaptTSql(c.first).sql << "\n"
                                                              << error;
        }
    }
};

} // namespace

TEST_F(TextCompare, ConditionsPickAsSqlServerWhateverTheirSides)
{
    checkPicked({
        // every letter without case, accents kept; LIKE as =
        {"foreignToken = 'CAFÉ'", "1,2"},
        {"UPPER(foreignToken) = 'CAFÉ'", "1,2"},
        {"LOWER(foreignToken) = N'café' AND UPPER(jobDescription) = 'CAFÉ'", "1"},
        {"foreignToken LIKE 'café'", "1,2"},
        {"foreignToken LIKE 'ÉCLAIR'", "7"},
        {"foreignToken = 'cafe' OR foreignToken LIKE 'eclair'", ""},
        // expressions on both sides
        {"LTRIM(foreignToken) = LTRIM(jobDescription)", "1,3,4"},
        {"RTRIM(foreignToken) = RTRIM(jobDescription)", "1,3,4"},
        {"SUBSTRING(foreignToken, 1, 2) = SUBSTRING(jobDescription, 1, 2)", "1,2,3,4"},
        {"foreignToken + 'x' = jobDescription + 'X'", "1,3"},
        {"LTRIM(foreignToken) <> LTRIM(jobDescription)", "2"},
        {"LTRIM(foreignToken) IN (SELECT LTRIM(j.jobDescription) FROM JMJobInfo j)", "1,2,3,4,9,10"},
        {"NOT EXISTS (SELECT 1 FROM JMJobInfo j WHERE LTRIM(j.jobDescription) = LTRIM(JMJobInfo.foreignToken))",
         "5,6,7,8"},
        {"CASE LTRIM(foreignToken) WHEN 'b' THEN 1 WHEN 'CAFÉ' THEN 1 ELSE 0 END = 1", "1,2,3,9"},
        // literal lists with an expression on the left
        {"LTRIM(RTRIM(foreignToken)) IN ('ABC')", "4,10"},
        {"LTRIM(foreignToken) NOT IN ('keep', 'OTHER', 'abc', 'b', 'CAFE')", "1,2,5,6,7,8"},
        {"UPPER(foreignToken) IN ('café', 'x', 'y', 'z', 'v', 'w', 'u', 't', 's')", "1,2"},
        // order: accents beside their letter, punctuation before digits
        {"foreignToken BETWEEN 'e' AND 'f'", "7"},
        {"LTRIM(foreignToken) BETWEEN 'e' AND 'f'", "7"},
        {"foreignToken < 'job0'", "1,2,3,4,5,7,9,10"},
        {"foreignToken = (SELECT MAX(foreignToken) FROM JMJobInfo)", "8"},
        {"LTRIM(foreignToken) = (SELECT MIN(LTRIM(foreignToken)) FROM JMJobInfo)", "4,10"},
    });
}

TEST_F(TextCompare, GroupsAndOrdersAsSqlServer)
{
    checkRows({
        // values that differ only in case (and trailing blanks) are one
        {"SELECT COUNT(*) FROM (SELECT DISTINCT foreignToken FROM JMJobInfo) d", {"7"}},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT LTRIM(foreignToken) FROM JMJobInfo) d", {"7"}},
        {"SELECT COUNT(DISTINCT foreignToken), COUNT(DISTINCT RTRIM(foreignToken)) FROM JMJobInfo", {"7|7"}},
        {"SELECT COUNT(*) FROM JMJobInfo GROUP BY foreignToken HAVING COUNT(*) > 1", {"2", "2", "2"}},
        {"SELECT COUNT(*) FROM JMJobInfo GROUP BY LTRIM(foreignToken) HAVING COUNT(*) > 1", {"2", "2", "2"}},
        {"SELECT COUNT(*) FROM (SELECT LTRIM(foreignToken) t FROM JMJobInfo WHERE jobId IN (3, 4) "
         "UNION SELECT RTRIM(foreignToken) FROM JMJobInfo WHERE jobId IN (9, 10)) u",
         {"2"}},
        {"SELECT COUNT(*) FROM (SELECT foreignToken FROM JMJobInfo WHERE jobId IN (1, 3) "
         "UNION SELECT foreignToken FROM JMJobInfo WHERE jobId IN (2, 9)) u",
         {"2"}},
        // order
        {"SELECT foreignToken FROM JMJobInfo WHERE jobId IN (5, 6, 7, 8) ORDER BY foreignToken",
         {"éclair", "job_1", "job0", "Zeta"}},
        {"SELECT LTRIM(foreignToken) FROM JMJobInfo WHERE jobId IN (5, 6, 7, 8) ORDER BY 1 DESC",
         {"Zeta", "job0", "job_1", "éclair"}},
        {"SELECT jobId FROM JMJobInfo WHERE jobId IN (5, 6, 7, 8) ORDER BY RTRIM(foreignToken)", {"7", "5", "6", "8"}},
        // jobs 5-10: 'abc  ' < b < éclair < job_1 < job0 < Zeta
        {"SELECT MAX(foreignToken), MIN(foreignToken), MAX(LTRIM(foreignToken)) FROM JMJobInfo WHERE jobId > 4",
         {"Zeta|abc  |Zeta"}},
        // a column given the collation keeps its name
        {"SELECT d.[UPPER(foreignToken)] FROM (SELECT DISTINCT UPPER(foreignToken) FROM JMJobInfo WHERE jobId = 7) d",
         {"ÉCLAIR"}},
        {"SELECT m.[MAX(LTRIM(foreignToken))] FROM (SELECT MAX(LTRIM(foreignToken)) FROM JMJobInfo) m", {"Zeta"}},
    });
}

TEST_F(TextCompare, ColumnsThatWerePlainTextCompareAsTheOthers)
{
    exec("INSERT INTO JMJobRetentionInfo (jobId, zorbitId, attributeId, attributeName, attributeValue) VALUES "
         "(1, 2, 1, 'Tier', 'Gold'), (2, 2, 1, 'TIER', 'GOLD'), (3, 2, 1, 'tier  ', 'gold  ')");
    exec("INSERT INTO APP_AdvancedSetting (entityType, entityId, category, name, value) "
         "VALUES (1, 1, 'c', 'n', 'gOLD')");
    exec("INSERT INTO APP_ConfigurationPolicy (id, name, policyType, agentPolicyType) VALUES (1, 'Gold', 1, 1), "
         "(2, 'GOLD', 1, 1), (3, 'gold  ', 1, 1)");
    checkRows({
        {"SELECT COUNT(DISTINCT attributeValue), COUNT(DISTINCT attributeName) FROM JMJobRetentionInfo", {"1|1"}},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT name FROM APP_ConfigurationPolicy) d", {"1"}},
        // a join of two such columns, written either way round
        {"SELECT COUNT(*) FROM JMJobRetentionInfo r JOIN APP_AdvancedSetting s ON r.attributeValue = s.value", {"3"}},
        {"SELECT COUNT(*) FROM JMJobRetentionInfo r JOIN APP_AdvancedSetting s ON s.value = r.attributeValue", {"3"}},
        {"SELECT COUNT(*) FROM APP_ConfigurationPolicy p JOIN JMJobRetentionInfo r ON p.name = r.attributeValue",
         {"9"}},
        {"SELECT COUNT(*) FROM APP_ConfigurationPolicy WHERE name IN ('gold', 'silver')", {"3"}},
    });
}

TEST_F(TextCompare, AViewsComputedTextsCompareAsColumns)
{
    exec("INSERT INTO APP_Client (id, name, displayName) VALUES (5, 'Host-É', 'Host-É');"
         "INSERT INTO APP_Application (id, clientId) VALUES (11, 5);"
         "INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId) VALUES (1, 2, 11)");
    checkRows({
        {"SELECT COUNT(*) FROM RunningBackups WHERE clientName IN ('HOST-é', 'other')", {"1"}},
        {"SELECT COUNT(*) FROM RunningBackups WHERE clientDisplayName = LTRIM('host-é  ')", {"1"}},
        {"SELECT COUNT(*) FROM RunningBackups WHERE taskName IN ('  ', 'x')", {"1"}},
    });
}

TEST_F(TextCompare, LookupsKeepTheirIndexes)
{
    std::string ids = "1";
    for (int k = 2; k <= 20; ++k)
        ids += ", " + std::to_string(k);
    const struct {
        std::string tsql, plan;
    } cases[] = {
        {"SELECT jobId FROM JMJobInfo WHERE jobId = 5 AND zorbitId = 2", "SEARCH JMJobInfo USING"},
        {"SELECT jobId FROM JMJobInfo WHERE jobId IN (" + ids + ")", "SEARCH JMJobInfo USING"},
        {"SELECT i.opType FROM JMJobInfo i JOIN JMJobStats s ON s.jobId = i.jobId AND s.zorbitId = i.zorbitId "
         "WHERE LTRIM(i.foreignToken) = 'x'",
         "SEARCH s USING"},
        {"SELECT itemKey FROM KMTestItem WHERE name = 'CAFÉ'", "SEARCH KMTestItem USING"},
        {"SELECT itemKey FROM KMTestItem WHERE name IN ('a', 'b', 'c')", "SEARCH KMTestItem USING"},
        {"SELECT itemKey FROM KMTestItem WHERE name BETWEEN 'e' AND 'f'", "SEARCH KMTestItem USING"},
        // a derived table's column keeps its own beside a computed one
        {"SELECT x.itemKey FROM (SELECT itemKey, name, LTRIM(note) n FROM KMTestItem) x WHERE x.name = 'CAFÉ'",
         "SEARCH KMTestItem USING"},
    };
    for (const auto& c : cases) {
        std::string plan;
        for (const std::string& line : queryPlanLines(m_folder, c.tsql))
            plan += line + "\n";
        EXPECT_NE(std::string::npos, plan.find(c.plan)) << c.tsql << "\n" << plan;
    }
    // and the index of a text column answers as the collation does
    int key = 0;
    for (const char* name : {"CAFÉ", "job_1", "éclair", "pad  "})
        ASSERT_EQ(0, insertItem(++key, name));
    checkRows({
        {"SELECT name FROM KMTestItem WHERE name IN ('café', 'ÉCLAIR', 'PAD') ORDER BY name",
         {"CAFÉ", "éclair", "pad  "}},
        {"SELECT name FROM KMTestItem WHERE name > 'e' ORDER BY name DESC", {"pad  ", "job_1", "éclair"}},
    });
}

TEST_F(TextCompare, AHostsNoCaseIsSqlitesOwn)
{
    // NOCASE folds A-Z and counts trailing blanks, as in every other program.
    exec("CREATE TABLE H (x TEXT COLLATE NOCASE); INSERT INTO H VALUES ('ab'), ('AB  '), ('Ab')");
    checkRows({{"SELECT COUNT(*) FROM H a JOIN H b ON a.x = b.x", {"5"}}});
}

TEST_F(TextCompare, IllFormedTextsThatDifferAreTwoKeys)
{
    // Another program stored Latin-1 bytes, no UTF-8: 'café' and 'cafü'.
    exec("INSERT INTO APP_AdvancedSetting (entityType, entityId, category, name, value) VALUES"
         " (1, 1, 'c', CAST(x'636166E9' AS TEXT), 'e9'), (1, 1, 'c', CAST(x'636166FC' AS TEXT), 'fc')");
    EXPECT_EQ("ok", integrity(m_folder));
    checkRows({
        // the well-formed part as always, the ill-formed bytes as they are
        {"SELECT value FROM APP_AdvancedSetting WHERE name = 'CAF\xE9'", {"e9"}},
        {"SELECT value FROM APP_AdvancedSetting WHERE name = 'caf\xFC  '", {"fc"}},
        {"SELECT COUNT(*) FROM APP_AdvancedSetting WHERE name = 'caf\xE4'", {"0"}},
        {"SELECT COUNT(*) FROM APP_AdvancedSetting WHERE name = 'caf\xEF\xBF\xBD'", {"0"}}, // U+FFFD itself
        {"SELECT value FROM APP_AdvancedSetting WHERE category = 'C' ORDER BY name DESC", {"fc", "e9"}},
        {"SELECT COUNT(DISTINCT name) FROM APP_AdvancedSetting", {"2"}},
    });
}
