// Reading a table object's rows through kmdb::forEachRow, and the cached
// statement that goes back to its connection.
#include "support/DbFixture.h"
#include "Db/KMDBRows.h"
#include "LayerHelpers.h"
#include "platform/db/CachedStatement.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"

#include <string>
#include <vector>

namespace {

// Reads run alone (read ahead at the first fetch) and inside a transaction
// (read as they go): the answers must not differ.
struct ReadCase {
    const char* name;
    bool inTransaction;
};

class RowReads : public DbTest, public ::testing::WithParamInterface<ReadCase> {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (int key = 1; key <= 5; ++key)
            ASSERT_EQ(0, insertItem(key, ("item" + std::to_string(key)).c_str()));
        if (GetParam().inTransaction) {
            ASSERT_EQ(0, m_tran.startTran());
        }
    }
    void TearDown() override
    {
        if (m_tran.isActive())
            m_tran.rollbackTran();
        DbTest::TearDown();
    }
    DBtran* tran() { return GetParam().inTransaction ? &m_tran : nullptr; }

    DBtran m_tran;
};

std::string caseName(const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Reads, RowReads,
                         ::testing::Values(ReadCase{"alone", false}, ReadCase{"inTransaction", true}), caseName);

}  // namespace

TEST_P(RowReads, EveryRowInOrderThenTheEnd)
{
    KMTestItem items(tran());
    items.setWhere("itemKey >= %d", 2);
    std::vector<int> keys;
    kmdb::ReadEnd end;
    end.openFailed = true;
    EXPECT_EQ(DB_NO_DATA,
              kmdb::forEachRow(items, [&](const KMTestItem_t& row) { keys.push_back(row.itemKey); }, &end));
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5}), keys);
    EXPECT_FALSE(end.openFailed);
    EXPECT_EQ(0, end.closed);

    items.setWhere("itemKey > %d", 99);
    keys.clear();
    EXPECT_EQ(DB_NO_DATA, kmdb::forEachRow(items, [&](const KMTestItem_t& row) { keys.push_back(row.itemKey); }));
    EXPECT_TRUE(keys.empty());
}

TEST_P(RowReads, AnEachAnsweringFalseEndsTheReadAndTheNextStartsAfresh)
{
    KMTestItem items(tran());
    items.setWhere("itemKey > %d", 0);
    std::vector<int> keys;
    EXPECT_EQ(0, kmdb::forEachRow(items, [&](const KMTestItem_t& row) {
                  keys.push_back(row.itemKey);
                  return keys.size() < 2;
              }));
    EXPECT_EQ((std::vector<int>{1, 2}), keys);

    // The cursor was closed: the same object reads from the first row again.
    ASSERT_EQ(0, kmdb::readFirstRow(items));
    EXPECT_EQ(1, items.getDataPtr()->itemKey);
    items.setWhere("itemKey > %d", 99);
    EXPECT_EQ(DB_NO_DATA, kmdb::readFirstRow(items));
}

TEST_P(RowReads, AFailureKeepsTheRowsReadBeforeItAndItsCode)
{
    // Row fetches after the open: open and two fetches run, the third fails.
    struct Failure {
        int skip;
        bool atOpen;
        size_t rowsKept;
    };
    for (const Failure f : {Failure{0, true, 0}, Failure{1, false, 0}, Failure{3, false, 2}}) {
        SCOPED_TRACE(f.skip);
        kmdb::injectFault(kmdb::FaultKind::Read, "KMTestItem", DB_DEADLOCK, 1, f.skip);
        KMTestItem items(tran());
        items.setWhere("itemKey > %d", 0);
        std::vector<int> keys;
        kmdb::ReadEnd end;
        end.openFailed = !f.atOpen;
        EXPECT_EQ(DB_DEADLOCK,
                  kmdb::forEachRow(items, [&](const KMTestItem_t& row) { keys.push_back(row.itemKey); }, &end));
        EXPECT_EQ(f.rowsKept, keys.size());
        EXPECT_EQ(f.atOpen, end.openFailed);
        EXPECT_NE(std::string::npos, DBtable::getErrorStr(DB_DEADLOCK).find("injected fault"));
        EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, "KMTestItem"));
        // Closed: the next read starts from the first row.
        ASSERT_EQ(0, kmdb::readFirstRow(items));
        EXPECT_EQ(1, items.getDataPtr()->itemKey);
    }
}

TEST_F(DbTest, AReadFailureKeepsItsTextThroughTheRestOfTheBatch)
{
    // The close runs the rest of the batch, which fails with the same code:
    // the caller's log line still names what failed the read.
    KMTestBatch batch(nullptr);
    batch.setValues("SELECT 1 AS a, 'x' AS b, 2 AS c UNION ALL SELECT 3, 'y', 4; "
                    "INSERT INTO KMNoSuchTable (a) VALUES (1)");
    kmdb::injectFault(kmdb::FaultKind::Read, "KMTestBatch", DB_STATEMENT, 1, 2);
    int rows = 0;
    kmdb::ReadEnd end;
    EXPECT_EQ(DB_STATEMENT, kmdb::forEachRow(batch, [&](const KMTestBatch_t&) { ++rows; }, &end));
    EXPECT_EQ(1, rows);
    EXPECT_EQ(DB_STATEMENT, end.closed) << "the rest of the batch ran at the close";
    const std::string text = DBtable::getErrorStr(DB_STATEMENT);
    EXPECT_NE(std::string::npos, text.find("injected fault on read of KMTestBatch")) << text;

    // Without the fault the rest of the batch is what fails.
    rows = 0;
    EXPECT_EQ(DB_STATEMENT, kmdb::forEachRow(batch, [&](const KMTestBatch_t&) { ++rows; }));
    EXPECT_EQ(2, rows);
    EXPECT_NE(std::string::npos, DBtable::getErrorStr(DB_STATEMENT).find("KMNoSuchTable"));

    // The first row is the answer; the close's failure is told apart.
    ASSERT_EQ(0, kmdb::readFirstRow(batch, &end));
    EXPECT_EQ(1, batch.getDataPtr()->a);
    EXPECT_EQ(DB_STATEMENT, end.closed);
}

TEST_F(DbTest, ACachedStatementGoesBackResetForTheNextUser)
{
    int rc = 0;
    std::shared_ptr<kmdb::Connection> conn = kmdb::threadConnection(&rc);
    ASSERT_TRUE(conn) << rc;
    kmdb::NoCancel hold; // stepped here as the layer steps its own
    const std::string sql = "SELECT value FROM json_each('[1,2,3]')";
    sqlite3_stmt* first = nullptr;
    {
        kmdb::CachedStatement statement(*conn, sql);
        ASSERT_EQ(0, statement.rc());
        first = statement.get();
        ASSERT_EQ(SQLITE_ROW, sqlite3_step(first));
        EXPECT_NE(0, sqlite3_stmt_busy(first));
    }
    kmdb::CachedStatement again(*conn, sql);
    ASSERT_EQ(first, again.get()) << "taken from the cache";
    EXPECT_EQ(0, sqlite3_stmt_busy(again.get())) << "reset when given back";
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(again.get()));
    EXPECT_EQ(1, sqlite3_column_int(again.get(), 0));

    const std::string bad = "SELECT FROM WHERE";
    kmdb::CachedStatement broken(*conn, bad);
    EXPECT_EQ(DB_STATEMENT, broken.rc());
    EXPECT_EQ(nullptr, broken.get());
}
