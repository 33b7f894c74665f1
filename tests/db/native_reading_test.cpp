// executeNative reads a whole text before its first statement runs, and the
// reading acts on nothing of the caller's: a PRAGMA, which may act as it is
// prepared, takes effect only when its turn comes. The reading is one pass
// over the text, however many savepoints it ends.
#include "KeptCountsSupport.h"
#include "platform/db/Connection.h"

#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {
namespace native_reading {

// A setting of the thread's connection, as SQLite reports it.
int setting(const std::string& pragma)
{
    int rc = 0;
    std::shared_ptr<kmdb::Connection> conn = kmdb::threadConnection(&rc);
    if (!conn)
        return -rc;
    kmdb::NoCancel hold;
    sqlite3_stmt* stmt = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(conn->db(), ("PRAGMA " + pragma).c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

class NativeReading : public DbTest {};

// A text refused or failed leaves the connection's settings as they were;
// one that runs sets them when its PRAGMA's turn comes, after the
// statements ahead of it. In a DBtran, the text follows SAVEPOINT a and an
// insert. Before, the statements after a RELEASE or ROLLBACK TO were
// prepared to be read, and a flag PRAGMA among them acted then: a refused or
// failed text left the connection read-only or without recursive triggers,
// and in a text that ran, the insert ahead of "PRAGMA query_only = 1" failed.
TEST_F(NativeReading, APragmaActsOnlyInItsTurn)
{
    const struct {
        bool inDBtran;
        std::string text;
        int code;
        const char* pragma;
        int after; // its value once the text has answered
        int rows;  // of KMTestItem then
    } cases[] = {
        {true, "RELEASE a; INSERT INTO KMTestItem (noSuchColumn) VALUES (1); PRAGMA recursive_triggers = OFF",
         DB_STATEMENT, "recursive_triggers", 1, 1},
        {true, "ROLLBACK TO a; PRAGMA query_only = 1; COMMIT", DB_MISUSE, "query_only", 0, 1},
        {true,
         "ROLLBACK TO a; CREATE TABLE t (x); INSERT INTO t VALUES (1); PRAGMA recursive_triggers = 0; "
         "SAVEPOINT kmdb_x",
         DB_MISUSE, "recursive_triggers", 1, 1},
        {false, "PRAGMA query_only = ON; SAVEPOINT kmdb_x", DB_MISUSE, "query_only", 0, 0},
        {true, "RELEASE a; INSERT INTO KMTestItem (itemKey, name) VALUES (7, 'text'); PRAGMA query_only = 1", 0,
         "query_only", 1, 2},
        {false, "INSERT INTO KMTestItem (itemKey, name) VALUES (7, 'text'); PRAGMA query_only = 1", 0, "query_only", 1,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + (c.inDBtran ? ", in a DBtran" : ", alone"));
        exec("DELETE FROM KMTestItem");
        ASSERT_EQ(1, setting("recursive_triggers"));
        ASSERT_EQ(0, setting("query_only"));
        DBtran tran;
        if (c.inDBtran) {
            ASSERT_EQ(0, tran.startTran());
            exec("SAVEPOINT a");
            ASSERT_EQ(0, insertItem(1, "mine", "x", &tran));
        }
        std::string error;
        EXPECT_EQ(c.code, kmdb::executeNative(c.text, &error)) << error;
        EXPECT_EQ(c.after, setting(c.pragma));
        EXPECT_EQ(c.rows, countItems());
        exec("PRAGMA query_only = 0; PRAGMA recursive_triggers = ON");
        if (c.inDBtran) {
            EXPECT_EQ(0, tran.rollbackTran());
        }
    }
}

// Thread CPU time, which other processes on the machine do not lengthen.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Counts the caller's connection's preparations of a savepoint statement
// on savepoint a.
int countSavepointA(void* arg, int action, const char*, const char* name, const char*, const char*)
{
    if (action == SQLITE_SAVEPOINT && name && std::string(name) == "a")
        ++*static_cast<int*>(arg);
    return SQLITE_OK;
}

// n times "ROLLBACK TO a;" in a DBtran: each statement is prepared on the
// caller's connection once, in its turn, and four times the statements take
// about four times as long (less than eight). Before, each ROLLBACK TO had
// the rest of the text prepared to be read: 1,000 took 0.9 s, 4,000 15 s.
TEST_F(NativeReading, ATextIsReadInOnePass)
{
    int rc = 0;
    std::shared_ptr<kmdb::Connection> conn = kmdb::threadConnection(&rc);
    ASSERT_TRUE(conn);
    const auto run = [&](int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "ROLLBACK TO a; ";
        double best = 1e9;
        for (int round = 0; round < 3; ++round) {
            DBtran tran;
            EXPECT_EQ(0, tran.startTran());
            exec("SAVEPOINT a");
            EXPECT_EQ(0, insertItem(1, "mine", "x", &tran));
            int prepared = 0;
            kmdb::setAuthorizer(*conn, countSavepointA, &prepared);
            const double from = cpuSeconds();
            EXPECT_EQ(0, kmdb::executeNative(text));
            best = std::min(best, cpuSeconds() - from);
            kmdb::setAuthorizer(*conn, nullptr, nullptr);
            EXPECT_EQ(n, prepared) << "each statement prepared on the caller's connection once";
            EXPECT_EQ(0, countItems()) << "rolled back to a";
            EXPECT_EQ(0, tran.rollbackTran());
        }
        return best;
    };
    const double thousand = run(1000);
    const double fourThousand = run(4000);
    EXPECT_LT(fourThousand, 8 * thousand) << "1,000: " << thousand << " s, 4,000: " << fourThousand << " s";
}

} // namespace native_reading
} // namespace
