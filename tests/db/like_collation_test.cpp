// LIKE agrees with =: a pattern without wildcards picks exactly the texts =
// picks (composed and decomposed accents, full-width and case variants,
// trailing blanks of the value); with wildcards each character of the
// pattern matches what the collation finds equal to it (a letter with its
// combining marks is one character), and a range takes in what sorts within
// it ('é' is within a-z). Conditions run through a table object and the
// batch engine, as the adapter writes them.
#include "support/DbFixture.h"
#include "AdaptedRows.h"
#include "LayerHelpers.h"
#include "Db/KMDBRows.h"
#include "Db/Tbl/JMJobInfo.h"

#include <string>
#include <vector>

namespace {
namespace like_collation {

// foreignToken of jobs 1, 2, ...
const char* const kTokens[] = {
    "café",              // 1: é composed
    "cafe\xCC\x81",      // 2: e and a combining acute
    "CAFÉ",              // 3
    "cafe",              // 4
    "\xEF\xBC\xA1" "bc", // 5: a full-width A
    "abc",               // 6
    "àbc",               // 7
    "éclair",            // 8
    "Zeta",              // 9
    "ab  ",              // 10
};

class LikeCollation : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        std::string sql;
        int id = 0;
        for (const char* token : kTokens) {
            const std::string key = std::to_string(++id) + ", 2";
            sql += "INSERT INTO JMJobStats (jobId, zorbitId) VALUES (" + key + ");";
            sql += "INSERT INTO JMJobInfo (jobId, zorbitId, foreignToken) VALUES (" + key + ", '" + token + "');";
        }
        exec(sql);
    }

};

TEST_F(LikeCollation, APatternWithoutWildcardsPicksWhatEqualsPicks)
{
    const struct {
        const char* pattern;
        const char* jobs;
    } cases[] = {
        {"café", "1,2,3"},
        {"cafe\xCC\x81", "1,2,3"}, // decomposed in the pattern
        {"CAFE", "4"},
        {"abc", "5,6"},
        {"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3", "5,6"}, // full-width ABC
        {"ÀBC", "7"},
        {"ÉCLAIR", "8"},
        {"ab", "10"},
        {"AB ", "10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(c.jobs, jobsPicked(std::string("foreignToken = '") + c.pattern + "'"));
        EXPECT_EQ(c.jobs, jobsPicked(std::string("foreignToken LIKE '") + c.pattern + "'"));
        EXPECT_EQ(c.jobs, jobsPicked(std::string("foreignToken LIKE N'") + c.pattern + "' ESCAPE '!'"));
    }
    // But the pattern's own trailing blanks must be in the value.
    EXPECT_EQ("10", jobsPicked("foreignToken LIKE 'ab  '"));
    EXPECT_EQ("", jobsPicked("foreignToken LIKE 'abc '"));
}

TEST_F(LikeCollation, WildcardsMatchCharactersAsTheCollationComparesThem)
{
    const struct {
        const char* condition;
        const char* jobs;
    } cases[] = {
        // a letter and its marks are one character
        {"foreignToken LIKE 'caf_'", "1,2,3,4"},
        {"foreignToken LIKE 'cafe_'", ""},
        {"foreignToken LIKE 'caf[é]'", "1,2,3"},
        {"foreignToken LIKE 'caf[e]'", "4"},
        {"foreignToken LIKE '%É'", "1,2,3"},
        {"foreignToken LIKE '%e\xCC\x81'", "1,2,3"},
        {"foreignToken NOT LIKE '%É'", "4,5,6,7,8,9,10"},
        // full-width and case variants
        {"foreignToken LIKE '\xEF\xBC\xA1%'", "5,6,10"},
        {"foreignToken LIKE '_BC'", "5,6,7"},
        // ranges in the collation's order: accented letters beside their own
        {"foreignToken LIKE '[a-z]bc'", "5,6,7"},
        {"foreignToken LIKE '[a-d]%'", "1,2,3,4,5,6,7,10"},
        {"foreignToken LIKE '[e-f]%'", "8"},
        {"foreignToken LIKE '[^a-y]%'", "9"},
        {"'é' LIKE '[a-z]' AND jobId = 1", "1"},
        {"N'é' LIKE '[f-z]' AND jobId = 1", ""},
        // inside CASE, beside other conditions
        {"CASE WHEN foreignToken LIKE 'CAF%' THEN 1 ELSE 0 END = 1 AND foreignToken NOT LIKE 'cafe'", "1,2,3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.jobs, jobsPicked(c.condition)) << c.condition;
}

// Every printable ASCII character, and some that are not ASCII, against
// ranges: in the range exactly when the collation sorts it within the ends.
TEST_F(LikeCollation, ARangeTakesInWhatSortsWithinIt)
{
    std::string error;
    EXPECT_EQ(std::vector<std::string>{},
              nativeRows("WITH RECURSIVE n(i) AS (SELECT 32 UNION ALL SELECT i + 1 FROM n WHERE i < 126),"
                         " c(v) AS (SELECT char(i) FROM n UNION ALL VALUES ('é'), ('E'), ('e' || char(769)),"
                         " (char(65313)), ('ß'), ('Ö'), ('ø'), (char(9)), (char(160)), ('½'), ('ƒ')),"
                         " r(lo, hi) AS (VALUES ('a', 'z'), ('A', 'f'), ('0', '9'), ('!', '/'), ('_', 'b'),"
                         " ('é', 'z'), ('e', 'é'), ('!', '~'), ('~', '!'), ('ø', 'p'), ('1', 'A'))"
                         " SELECT quote(v), lo, hi FROM c, r"
                         " WHERE tsql_like(v, '[' || lo || '-' || hi || ']') <>"
                         " (v COLLATE TSQL_CI_AS >= lo AND v COLLATE TSQL_CI_AS <= hi)",
                         &error))
        << error;
}

TEST_F(LikeCollation, JoinsAndGroupsMatchAlike)
{
    const struct {
        const char* tsql;
        const char* count;
    } cases[] = {
        // job 1's 'café' against every token as a pattern
        {"SELECT COUNT(*) FROM JMJobInfo a JOIN JMJobInfo b ON a.foreignToken LIKE b.foreignToken WHERE a.jobId = 1",
         "3"},
        {"SELECT COUNT(*) FROM (SELECT jobId FROM JMJobInfo GROUP BY jobId HAVING MAX(foreignToken) LIKE '_BC') g",
         "3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::vector<std::string>{c.count}, adaptedRows(c.tsql)) << c.tsql;
}

TEST_F(LikeCollation, TheBatchEngineMatchesAlike)
{
    std::string rows;
    ASSERT_EQ(0, runBatch("DECLARE @n int SELECT @n = COUNT(*) FROM JMJobInfo WHERE foreignToken LIKE 'CAF_' "
                          "IF N'é' LIKE '[a-z]' AND N'\xEF\xBC\xA1" "bc' LIKE 'abc' SELECT @n, 'in', 0 "
                          "ELSE SELECT @n, 'out', 0",
                          rows));
    EXPECT_EQ("4|in|0", rows);
}

} // namespace like_collation
} // namespace
