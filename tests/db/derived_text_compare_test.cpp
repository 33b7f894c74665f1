// A window partitioned by a computed text holds the texts SQL Server holds
// equal. Each statement runs as the layer runs a statement of T-SQL.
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
    }
};

TEST_F(DerivedTextCompare, AWindowPartitionedByAComputedTextHoldsEqualTexts)
{
    const std::vector<std::string> numbered = {"1|1", "2|2", "3|1", "4|1", "5|2", "6|1"};
    for (const char* tsql : {
             "SELECT jobId, ROW_NUMBER() OVER (PARTITION BY LTRIM(foreignToken) ORDER BY jobId) FROM JMJobInfo "
             "ORDER BY jobId",
             "SELECT jobId, COUNT(*) OVER (PARTITION BY jobId % 1, UPPER(foreignToken) ORDER BY jobId) FROM JMJobInfo "
             "ORDER BY jobId",
         }) {
        std::string error;
        EXPECT_EQ(numbered, adaptedRows(tsql, &error)) << tsql << "\n" << kmdb::adaptTSql(tsql).sql << "\n" << error;
    }
}

} // namespace derived_text_compare
} // namespace
