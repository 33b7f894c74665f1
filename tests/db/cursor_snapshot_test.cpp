// A cursor read outside a transaction holds no read snapshot after its first
// fetch: its thread can write at once, and the write-ahead log can be reset
// while the cursor is still open. Run with the rows held in memory and with
// every row after the first gone into a temporary table.
#include "support/DbFixture.h"
#include "support/OtherProgram.h"
#include "LayerHelpers.h"

#include <sqlite3.h>

#include <string>
#include <thread>

namespace {

struct Budget {
    const char* name;
    size_t bytes;
};

std::string budgetName(const ::testing::TestParamInfo<Budget>& info) { return info.param.name; }

// (busy, log frames) of a TRUNCATE checkpoint made through a connection of its own.
std::pair<int, int> truncateLog(const std::string& folder)
{
    sqlite3* db = nullptr;
    std::pair<int, int> result{-1, -1};
    if (openAsOtherProgram((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READWRITE) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &stmt, nullptr);
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            result = {sqlite3_column_int(stmt, 0), sqlite3_column_int(stmt, 1)};
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

} // namespace

class CursorSnapshot : public DbTest, public ::testing::WithParamInterface<Budget> {
protected:
    void SetUp() override { openFresh(5000, GetParam().bytes); }
};
INSTANTIATE_TEST_SUITE_P(Budgets, CursorSnapshot,
                         ::testing::Values(Budget{"inMemory", 4u << 20}, Budget{"spilled", 1}), budgetName);

TEST_P(CursorSnapshot, AnOpenCursorDoesNotBlockItsThreadsNextWrite)
{
    for (int k = 1; k <= 50; ++k)
        ASSERT_EQ(0, insertItem(k, "n"));
    KMTestItem cursor(nullptr);
    int state = 0;
    ASSERT_EQ(0, getNextRow(&cursor, &state, -1, 0));
    EXPECT_EQ(1, cursor.getDataPtr()->itemKey);

    std::thread([] { EXPECT_EQ(0, insertItem(100, "other")); }).join();

    KMTestItem update(nullptr);
    update.setWhere("itemKey = %d", 2);
    EXPECT_EQ(0, update.rowUpdate("amount = %d", 5)) << DBtable::getErrorStr(DB_DEADLOCK);
    DBtran tran;
    EXPECT_EQ(0, tran.startTran());
    EXPECT_EQ(0, insertItem(101, "mine", "x", &tran));
    EXPECT_EQ(0, tran.commitTran(false));

    // The cursor goes on with the rows as they were at its first fetch.
    int rows = 1, lastKey = 0;
    while (getNextRow(&cursor, &state, -1, 0) == 0) {
        ++rows;
        lastKey = cursor.getDataPtr()->itemKey;
    }
    EXPECT_EQ(50, rows);
    EXPECT_EQ(50, lastKey);
    EXPECT_EQ(0, cursor.closeCursor());
    EXPECT_EQ(52, countItems());
}

TEST_P(CursorSnapshot, AHeldCursorLetsTheLogBeReset)
{
    const std::string note(1000, 'n');
    DBtran fill;
    ASSERT_EQ(0, fill.startTran());
    for (int k = 1; k <= 200; ++k)
        ASSERT_EQ(0, insertItem(k, "n", k == 7 ? nullptr : note.c_str(), &fill));
    ASSERT_EQ(0, fill.commitTran(false));

    KMTestItem cursor(nullptr);
    int state = 0;
    ASSERT_EQ(0, getNextRow(&cursor, &state, -1, 0));
    std::thread([] {
        for (int k = 1000; k < 1100; ++k)
            EXPECT_EQ(0, insertItem(k, "later"));
    }).join();
    const auto [busy, frames] = truncateLog(m_folder);
    EXPECT_EQ(0, busy) << "a reader still pins the log";
    EXPECT_EQ(0, frames);

    // Every value comes back as written, NULL included.
    int rows = 1;
    while (getNextRow(&cursor, &state, -1, 0) == 0) {
        const KMTestItem_t& r = *cursor.getDataPtr();
        ++rows;
        ASSERT_EQ(rows, r.itemKey);
        if (r.itemKey == 7) {
            EXPECT_EQ(nullptr, r.note);
        } else {
            ASSERT_NE(nullptr, r.note);
            EXPECT_EQ(note, r.note);
        }
        EXPECT_EQ((1LL << 40) + r.itemKey, r.amount);
        EXPECT_FLOAT_EQ(0.25f * static_cast<float>(r.itemKey), r.ratio);
        EXPECT_EQ(2024, r.stamp.year);
        EXPECT_EQ(123000000u, r.stamp.fraction);
        EXPECT_STREQ("héllo wörld", r.wide);
    }
    EXPECT_EQ(200, rows);
}
