// Identity values that never repeat, history rows moved from an earlier
// separate file, and a schema installed all or nothing.
#include "support/DbFixture.h"
#include "LayerHelpers.h"
#include "Db/Tbl/JMMisc.h"
#include "HistoryDB/Tbl/JMJobInfoHistory.h"

#include <sqlite3.h>

#include <functional>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One family with an identity column: insert a row (returning the identity
// read back, or -1) and delete the row of that identity.
struct IdentityCase {
    const char* name;
    std::function<int(int key)> insert;
    std::function<int(int id)> remove;
};

// The key is ignored here. Job 1 and zorbit 2 tie the row to the job that Identity::SetUp inserts
// before each test. A nonzero code from rowInsert gives -1, which the callers' checks against 0
// reject.
int insertMisc(int)
{
    JMMisc t(nullptr);
    t.getDataPtr()->jobId = 1;
    t.getDataPtr()->zorbitId = 2;
    t.getDataPtr()->itemType = 7;
    return t.rowInsert(true) == 0 ? t.getDataPtr()->id : -1;
}

// Each key fills a distinct item row. serialNo is read back from the data block as the identity.
int insertTestItem(int key)
{
    KMTestItem t(nullptr);
    fillItem(*t.getDataPtr(), key, "n", nullptr);
    return t.rowInsert(true) == 0 ? t.getDataPtr()->serialNo : -1;
}

// Each delete lambda targets the row by its identity column. It returns rowDelete's code
// unchanged, so the tests can require 0.
std::vector<IdentityCase> identityCases()
{
    return {
        {"JMMisc", insertMisc,
         [](int id) {
             JMMisc t(nullptr);
             t.setWhere("id = %d", id);
             return t.rowDelete();
         }},
        {"KMTestItem", insertTestItem,
         [](int id) {
             KMTestItem t(nullptr);
             t.setWhere("serialNo = %d", id);
             return t.rowDelete();
         }},
    };
}

// Opens the file with plain SQLite, outside the layer, and creates it if absent. The open's return
// code is not looked at.
sqlite3* openRaw(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    return db;
}

} // namespace

class Identity : public DbTest {
protected:
    // The ASSERT stops the test if job 1 cannot be inserted.
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_EQ(0, insertJob(1));
    }
};

TEST_F(Identity, ADeletedRowsIdIsNeverHandedOutAgain)
{
    for (const IdentityCase& c : identityCases()) {
        SCOPED_TRACE(c.name);
        // The three ids must rise. Removing the newest and inserting again must give a value above
        // it, which a plain max(rowid)+1 would not.
        const int a = c.insert(1), b = c.insert(2), newest = c.insert(3);
        ASSERT_GT(a, 0);
        EXPECT_LT(a, b);
        EXPECT_LT(b, newest);
        ASSERT_EQ(0, c.remove(newest));
        const int next = c.insert(4);
        EXPECT_GT(next, newest);
        // The counter survives a reopen.
        kmdb::DatabaseOptions options = kmdb::databaseOptions();
        // With next removed, every row left has an id below next. A fifth id above next can then
        // come only from a counter stored in the file and reloaded by openDatabase and
        // installSchema.
        ASSERT_EQ(0, c.remove(next));
        ASSERT_EQ(0, kmdb::openDatabase(options));
        ASSERT_EQ(0, kmdb::installSchema());
        EXPECT_GT(c.insert(5), next);
    }
}

TEST_F(Identity, EachInsertReadsBackItsOwnId)
{
    for (const IdentityCase& c : identityCases()) {
        SCOPED_TRACE(c.name);
        // Each thread pushes only into its own vector, so the vectors need no lock. Keys are 10000
        // + t*1000 + k; thread 0's fourth insert, for example, uses key 10003.
        std::vector<std::vector<int>> ids(4);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int k = 0; k < 50; ++k)
                    ids[static_cast<size_t>(t)].push_back(c.insert(10000 + t * 1000 + k));
            });
        for (std::thread& t : threads)
            t.join();
        std::set<int> seen;
        for (const auto& list : ids)
            for (int id : list) {
                EXPECT_GT(id, 0);
                EXPECT_TRUE(seen.insert(id).second) << "id " << id << " handed out twice";
            }
        // 4 threads times 50 inserts give 200 ids, all of them distinct.
        EXPECT_EQ(200u, seen.size());
    }
    // The item's serial read back is the one stored with its key.
    KMTestItem t(nullptr);
    // After the loop the last case run is KMTestItem, and key 10003 is one of its rows.
    t.setWhere("itemKey = %d", 10003);
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
    const int stored = t.getDataPtr()->serialNo;
    // Exactly one row holds that serial, so the serial read back was this key's own.
    EXPECT_EQ(1, countItems(("serialNo = " + std::to_string(stored)).c_str()));
}

class HistoryFile : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The database is closed before its folder is removed.
        kmdb::closeDatabase();
        removeFolder(m_folder);
    }
    std::string m_folder = makeTempFolder();
};

// A folder of the earlier layout, with history rows in history.db.
TEST_F(HistoryFile, RowsOfAnEarlierHistoryFileMoveIntoTheMainFile)
{
    // Builds the old layout with raw SQLite: two history rows and a table whose quoted name
    // contains a doubled quote.
    sqlite3* old = openRaw(m_folder + "/history.db");
    ASSERT_EQ(SQLITE_OK,
              sqlite3_exec(old,
                           "PRAGMA journal_mode = WAL;"
                           "CREATE TABLE JMJobInfoHistory (jobId INTEGER, zorbitId INTEGER, opType INTEGER, "
                           "subOpType INTEGER, state INTEGER, rstTaskId INTEGER, SIDBStoreId INTEGER, flags INTEGER, "
                           "createTime INTEGER);"
                           "INSERT INTO JMJobInfoHistory VALUES (11, 2, 4, 0, 1, 0, 0, 3, 100);"
                           "INSERT INTO JMJobInfoHistory VALUES (12, 2, 4, 0, 1, 0, 0, 5, 200);"
                           // another program's table, a double quote in its name
                           "CREATE TABLE \"Odd\"\"Name\" (k INTEGER);"
                           "INSERT INTO \"Odd\"\"Name\" VALUES (7);",
                           nullptr, nullptr, nullptr));
    // Closed so the layer's open finds history.db free to move.
    sqlite3_close(old);
    kmdb::DatabaseOptions options;
    options.folder = m_folder;
    ASSERT_EQ(0, kmdb::openDatabase(options)) << DBtable::getErrorStr(DB_STORAGE);
    ASSERT_EQ(0, kmdb::installSchema());
    JMJobInfoHistory h(nullptr);
    h.setWhere("jobId = %d", 12);
    ASSERT_EQ(0, getOneRow(&h, false, -1, 0));
    EXPECT_EQ(5, h.getDataPtr()->flags);
    EXPECT_EQ(200, h.getDataPtr()->createTime);
    // The old file no longer exists under its name; it is kept as history.db.moved.
    EXPECT_NE(0, access((m_folder + "/history.db").c_str(), F_OK));
    EXPECT_EQ(0, access((m_folder + "/history.db.moved").c_str(), F_OK));
    // A second opening finds nothing left to move.
    ASSERT_EQ(0, kmdb::openDatabase(options));
    h.setWhere("1 = 1");
    int code = -1;
    // Still 2 rows after the second open, so nothing was copied twice.
    EXPECT_EQ(2, h.getRowsInTable(&code, true));
    // main.db is read directly to show the other program's table arrived with its odd name intact.
    sqlite3* moved = openRaw(m_folder + "/main.db");
    sqlite3_stmt* read = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(moved, "SELECT k FROM \"Odd\"\"Name\"", -1, &read, nullptr))
        << sqlite3_errmsg(moved);
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(read));
    EXPECT_EQ(7, sqlite3_column_int(read, 0));
    sqlite3_finalize(read);
    sqlite3_close(moved);
}

TEST_F(HistoryFile, ASchemaThatCannotBeInstalledLeavesNothingBehind)
{
    kmdb::DatabaseOptions options;
    options.folder = m_folder;
    ASSERT_EQ(0, kmdb::openDatabase(options));
    // A table squatting on the name of an index the schema creates late.
    ASSERT_EQ(0, kmdb::executeNative("CREATE TABLE ux_JMOpTable_type_operation (x)"));
    std::string error;
    EXPECT_NE(0, kmdb::installSchema(&error));
    EXPECT_FALSE(error.empty());
    JMGetRowCount c(nullptr);
    // If JMJobStats is absent, the failed install left no table behind.
    c.setValues("sqlite_master", "type = 'table' AND name = 'JMJobStats'");
    ASSERT_EQ(0, getOneRow(&c, false, -1, 0));
    EXPECT_EQ(0, c.getDataPtr()->rowCount) << "no half schema";
    // With the name free again, the same install succeeds.
    ASSERT_EQ(0, kmdb::executeNative("DROP TABLE ux_JMOpTable_type_operation"));
    EXPECT_EQ(0, kmdb::installSchema(&error)) << error;
}
