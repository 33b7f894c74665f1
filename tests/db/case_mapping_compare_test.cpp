// T-SQL's UPPER and LOWER only change case: under the case-insensitive
// collation a text equals its UPPER and its LOWER, a condition on UPPER(x)
// written in capitals picks the row, and the length stays the same. A
// mapping that spells a letter otherwise ('ß' as 'SS', 'ﬁ' as 'FI') breaks
// all three, since the collation keeps 'ß' apart from 'ss'.
#include "support/DbFixture.h"
#include "AdaptedRows.h"

#include <string>
#include <vector>

namespace {
namespace case_mapping_compare {

struct CaseText {
    const char* text;   // foreignToken
    const char* capitals; // the text as written in capitals
};
const CaseText kTexts[] = {
    {"café", "CAFÉ"}, {"Σας", "ΣΑΣ"}, {"straße", "STRAßE"}, {"ﬁle", "ﬁLE"}, {"job_1", "JOB_1"},
};

class CaseMappingCompare : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        std::string sql;
        int id = 0;
        for (const CaseText& t : kTexts) {
            const std::string key = std::to_string(++id) + ", 2";
            sql += "INSERT INTO JMJobStats (jobId, zorbitId) VALUES (" + key + ");";
            sql += "INSERT INTO JMJobInfo (jobId, zorbitId, foreignToken) VALUES (" + key + ", '" + t.text + "');";
        }
        exec(sql);
    }
};

TEST_F(CaseMappingCompare, ATextEqualsItsUpperAndLowerAndKeepsItsLength)
{
    int id = 0;
    for (const CaseText& t : kTexts) {
        const std::string job = std::to_string(++id);
        const std::string one = "SELECT jobId FROM JMJobInfo WHERE jobId = " + job + " AND ";
        for (const std::string& condition :
             {std::string("foreignToken = UPPER(foreignToken)"), std::string("foreignToken = LOWER(foreignToken)"),
              std::string("UPPER(foreignToken) = '") + t.capitals + "'",
              std::string("UPPER(foreignToken) LIKE '") + t.capitals + "'",
              std::string("LEN(UPPER(foreignToken)) = LEN(foreignToken)"),
              std::string("LEN(LOWER(foreignToken)) = LEN(foreignToken)")}) {
            std::string error;
            EXPECT_EQ(std::vector<std::string>{job}, adaptedRows(one + condition, &error))
                << t.text << ": " << condition << "\n" << error;
        }
    }
}

} // namespace case_mapping_compare
} // namespace
