// Counts the schema keeps (kmdb_count_<X>, by triggers): a COUNT(*) of X whose
// condition tests only the counted columns is summed from the kept groups,
// with the answer a plain count gives; any other condition counts the rows.
#include "support/DbFixture.h"
#include "ChildProcess.h"
#include "LayerHelpers.h"

#include <string>

namespace {

class KeptCounts : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Jobs of two zorbits in several states and operation types, one
        // with no state; backups for some of them.
        const CountedJob jobs[] = {
            {1, 2, 4, "1", true},  {2, 2, 4, "3", true},   {3, 2, 17, "1", false}, {4, 2, 33, "5", true},
            {5, 3, 4, "1", true},  {6, 2, 0, "20", false}, {7, 2, 4, "NULL", true}, {8, 2, 4, "14", false},
        };
        for (const auto& j : jobs)
            for (const std::string& sql : countedJobRows(j))
                exec(sql);
    }

    // COUNT(*) through the layer's row-count cursor.
    static int count(const char* from, const char* condition)
    {
        JMGetRowCount c(nullptr);
        c.setValues(from, condition);
        const int rc = getOneRow(&c, false, -1, 0);
        return rc == 0 ? c.getDataPtr()->rowCount : -rc;
    }

    // COUNT(*) on a plain connection of the test's own.
    long long plainCount(const char* from, const char* condition) const
    {
        sqlite3* raw = nullptr;
        long long n = -1;
        if (openAsOtherProgram((m_folder + "/main.db").c_str(), &raw, SQLITE_OPEN_READONLY) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            const std::string sql = std::string("SELECT COUNT(*) FROM ") + from + " WHERE " + condition;
            if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                n = sqlite3_column_int64(stmt, 0);
            sqlite3_finalize(stmt);
        }
        sqlite3_close(raw);
        return n;
    }
};

struct Case {
    const char* from;
    const char* condition;
    bool summed; // only counted columns: answered from the kept groups
};

const Case kCases[] = {
    {"JMJobInfo", "zorbitId = 2 AND state NOT IN (5,14,20)", true},
    {"JMJobInfo", "zorbitId = 2 AND opType <> 0", true},
    {"JMJobInfo", "zorbitId = 2 AND opType NOT IN (33,17) AND state NOT IN (5,14,20)", true},
    {"JMJobInfo", "(state IS NULL OR state BETWEEN 2 AND 5) AND NOT opType = 17", true},
    {"JMJobInfo", "1 = 1", true},
    {"JMJobInfo", "zorbitId = 2 AND jobId > 3", false},
    {"JMJobInfo", "ABS(state) = 1", false},
    {"RunningBackups", "state IN(1,3)", true},
    {"RunningBackups", "state IS NULL", true},
    {"RunningBackups", "state = 1 AND zorbitId = 2", false},
};

TEST_F(KeptCounts, EveryConditionGetsThePlainCount)
{
    for (const Case& c : kCases)
        EXPECT_EQ(plainCount(c.from, c.condition), count(c.from, c.condition)) << c.from << ": " << c.condition;
}

// Which way each condition went, shown by kept groups set wrong on purpose:
// a summed count follows them, a plain one does not.
TEST_F(KeptCounts, OnlyConditionsOnTheCountedColumnsAreSummed)
{
    exec("UPDATE kmdb_count_JMJobInfo SET n = n * 10");
    exec("UPDATE kmdb_count_RunningBackups SET n = n * 10");
    for (const Case& c : kCases)
        EXPECT_EQ(plainCount(c.from, c.condition) * (c.summed ? 10 : 1), count(c.from, c.condition))
            << c.from << ": " << c.condition;
}

// The kept groups follow inserts, changes of the counted columns (and of the
// keys that pair a backup with its job), and deletes, cascades included.
TEST_F(KeptCounts, TheGroupsFollowEveryChange)
{
    exec("UPDATE JMJobInfo SET state = 3 WHERE jobId IN (1, 7)");
    exec("UPDATE JMJobInfo SET opType = 17, state = NULL WHERE jobId = 5");
    exec("UPDATE JMBkpJobInfo SET jobId = 3 WHERE jobId = 4");
    exec("DELETE FROM JMJobStats WHERE jobId = 2");
    exec("DELETE FROM JMBkpJobInfo WHERE jobId = 1");
    exec("INSERT INTO JMBkpJobInfo (jobId, zorbitId) VALUES (8, 2)");
    for (const Case& c : kCases)
        EXPECT_EQ(plainCount(c.from, c.condition), count(c.from, c.condition)) << c.from << ": " << c.condition;
}

} // namespace
