#pragma once
// The kept counts' tests: their jobs, counts through the layer, and another
// program's plain connection to the same file.
#include "support/DbFixture.h"
#include "support/OtherProgram.h"
#include "LayerHelpers.h"
#include "platform/db/KeptCounts.h"

#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kept_counts {

// Rows of a query on a plain connection of the test's own, "a|b" lines
// joined by ";" (NULL as "NULL"); "error: ..." when it fails.
inline std::string plainRows(const std::string& folder, const std::string& sql, const char* setUp = nullptr)
{
    sqlite3* db = nullptr;
    std::string out;
    if (openAsOtherProgram((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READWRITE) != SQLITE_OK)
        return "error: open";
    if (setUp)
        sqlite3_exec(db, setUp, nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        out += out.empty() ? "" : ";";
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const unsigned char* t = sqlite3_column_text(stmt, c);
            out += (c ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
    }
    if (rc != SQLITE_DONE)
        out = std::string("error: ") + sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// Writes on a plain connection: another program, without the layer's
// connection settings (no recursive triggers, no foreign keys).
inline std::string plainWrite(const std::string& folder, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string error;
    char* msg = nullptr;
    if (openAsOtherProgram((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READWRITE) != SQLITE_OK)
        error = "open";
    else if (sqlite3_exec(db, ("PRAGMA recursive_triggers = OFF; " + sql).c_str(), nullptr, nullptr, &msg) !=
             SQLITE_OK)
        error = msg ? msg : "exec";
    sqlite3_free(msg);
    sqlite3_close(db);
    return error;
}

// The kept groups that differ from a fresh GROUP BY of the rows, as
// "what|zorbit|state|opType|n" lines: "" when every count is right.
inline std::string strayGroups(const std::string& folder)
{
    return plainRows(
        folder,
        "WITH kj AS (SELECT zorbitId, state, opType, SUM(n) FROM kmdb_count_JMJobInfo GROUP BY 1, 2, 3"
        " HAVING SUM(n) <> 0),"
        " rj AS (SELECT zorbitId, state, opType, COUNT(*) FROM JMJobInfo GROUP BY 1, 2, 3),"
        " kb AS (SELECT state, SUM(n) FROM kmdb_count_RunningBackups GROUP BY 1 HAVING SUM(n) <> 0),"
        " rb AS (SELECT state, COUNT(*) FROM RunningBackups GROUP BY 1)"
        " SELECT 'JMJobInfo kept', * FROM (SELECT * FROM kj EXCEPT SELECT * FROM rj)"
        " UNION ALL SELECT 'JMJobInfo rows', * FROM (SELECT * FROM rj EXCEPT SELECT * FROM kj)"
        " UNION ALL SELECT 'RunningBackups kept', NULL, *, NULL FROM (SELECT * FROM kb EXCEPT SELECT * FROM rb)"
        " UNION ALL SELECT 'RunningBackups rows', NULL, *, NULL FROM (SELECT * FROM rb EXCEPT SELECT * FROM kb)");
}

// Another program changes the file again and again while this thread
// counts: the texts run in turn on a plain connection, each in one call,
// `cycles` times over from the first count on; `count` runs until they are
// done, given how many counts went before. SQLite's message when a text
// failed, else "".
struct CountedBeside {
    std::string failure;
    int counts = 0;
};
inline CountedBeside countBesideChanges(const std::string& folder, const std::vector<std::string>& texts,
                                        int cycles, const std::function<void(int counted)>& count)
{
    std::atomic<int> counted{0};
    std::atomic<bool> done{false};
    std::string failure;
    std::thread other([&] {
        sqlite3* db = nullptr;
        if (openAsOtherProgram((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READWRITE) != SQLITE_OK)
            failure = "open";
        sqlite3_busy_timeout(db, 60000);
        while (counted.load() == 0 && failure.empty()) // the counts have begun
            std::this_thread::yield();
        for (int i = 0; i < cycles && failure.empty(); ++i)
            for (const std::string& sql : texts)
                if (failure.empty() && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                    failure = sqlite3_errmsg(db);
        sqlite3_close(db);
        done = true;
    });
    while (!done.load()) {
        count(counted.load());
        ++counted;
    }
    other.join();
    return {failure, counted.load()};
}

// Until the upkeep thread has counted afresh what the opening found wrong;
// false if it has not within a minute.
inline bool countedAfresh()
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (kmdb::keptCountsToMend()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// COUNT(*) through the layer's row-count cursor (minus the code on failure).
inline int layerCount(const char* from, const char* condition)
{
    JMGetRowCount c(nullptr);
    c.setValues(from, condition);
    const int rc = getOneRow(&c, false, -1, 0);
    return rc == 0 ? c.getDataPtr()->rowCount : -rc;
}

inline const char kActive[] = "zorbitId = 2 AND state NOT IN (5,14,20)";
inline const char kRunning[] = "state IN(1,3)";

class KeptCountsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        addJobs();
    }
    // Jobs of two zorbits in several states, most with a backup row, one
    // with no state.
    void addJobs()
    {
        const CountedJob jobs[] = {
            {11, 2, 4, "1", true}, {12, 2, 4, "3", true},  {13, 2, 17, "1", false},   {14, 2, 33, "5", true},
            {15, 3, 4, "1", true}, {16, 2, 0, "20", false}, {17, 2, 4, "NULL", true},
        };
        for (const auto& j : jobs)
            for (const std::string& sql : countedJobRows(j))
                exec(sql);
    }
    std::string stray() const { return strayGroups(m_folder); }
    // The text that makes the trigger keeping JMJobInfo's count on deletes.
    std::string deleteTriggerSql() const
    {
        return plainRows(m_folder, "SELECT sql FROM sqlite_master WHERE name = 'kmdb_count_JMJobInfo_delete'");
    }
    long long plainCount(const char* from, const char* condition) const
    {
        const std::string n = plainRows(m_folder, std::string("SELECT COUNT(*) FROM ") + from + " WHERE " + condition);
        return n.empty() || !std::isdigit(static_cast<unsigned char>(n[0])) ? -1 : std::stoll(n);
    }
    // The layer's answers are the plain counts.
    void expectTotalsAsCounted(const std::string& what) const
    {
        EXPECT_EQ(plainCount("JMJobInfo", kActive), layerCount("JMJobInfo", kActive)) << what;
        EXPECT_EQ(plainCount("RunningBackups", kRunning), layerCount("RunningBackups", kRunning)) << what;
    }
    // Once the next writer lets go, what was left wrong is counted afresh,
    // and the counts are summed again.
    void expectCountedAfreshAfterTheNextWrite()
    {
        ASSERT_EQ(0, insertJob(901));
        ASSERT_TRUE(countedAfresh());
        EXPECT_EQ("", stray()) << "counted afresh after the next write";
        expectTotalsAsCounted("counted afresh");
        exec("UPDATE kmdb_count_JMJobInfo SET n = n * 10");
        EXPECT_EQ(plainCount("JMJobInfo", kActive) * 10, layerCount("JMJobInfo", kActive)) << "summed again";
    }
    void reopen()
    {
        kmdb::DatabaseOptions options;
        options.folder = m_folder;
        options.writerTimeoutMs = 5000;
        ASSERT_EQ(0, kmdb::openDatabase(options));
    }
};

} // namespace kept_counts
