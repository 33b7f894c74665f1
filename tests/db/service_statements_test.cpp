// Statements of the platform services that keep tables of their own, run the
// way the layer runs a table object's: its result codes, the fault seam, the
// writer lock and the transaction the thread has open.
#include "support/BusyWriter.h"
#include "support/DbFixture.h"
#include "ChildProcess.h"
#include "platform/db/FaultSeam.h"
#include "platform/db/ServiceQuery.h"

#include <atomic>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kmdb::FaultKind;
using Rows = std::vector<std::string>;

class ServiceStatements : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("CREATE TABLE svc (name TEXT PRIMARY KEY, n INTEGER)");
        exec("INSERT INTO svc VALUES ('a', 1), ('b', 2), ('c', NULL)");
    }
    // The rows from n = `from` on, as name and number; NULL reads as "" and 0.
    static int read(long long from, Rows& rows)
    {
        return kmdb::serviceRead("svc", "SELECT name, n FROM svc WHERE coalesce(n, 9) >= ?1 ORDER BY rowid", {from},
                                 [&](const kmdb::ServiceRow& row) {
                                     rows.push_back(row.text(0) + std::to_string(row.integer(1)) + row.text(1));
                                 });
    }
    static int setNumber(const std::string& name, long long n)
    {
        return kmdb::serviceWrite(FaultKind::Update, "svc", "UPDATE svc SET n = ?2 WHERE name = ?1", {name, n});
    }
    static int add(const std::string& name)
    {
        return kmdb::serviceWrite(FaultKind::Insert, "svc", "INSERT INTO svc (name, n) VALUES (?1, ?2)",
                                  {name, kmdb::ServiceValue::null()});
    }
    static Rows all()
    {
        Rows rows;
        read(0, rows);
        return rows;
    }
};

TEST_F(ServiceStatements, AReadGivesItsRowsNoneOrItsFailureAfterTheRowsBefore)
{
    struct Case {
        const char* what;
        long long from;
        const char* faultObject;  // null: no fault
        int skip;
        int rc;
        Rows rows;
    };
    const Case cases[] = {
        {"every row", 0, nullptr, 0, 0, {"a11", "b22", "c0"}},
        {"no row", 10, nullptr, 0, DB_NO_DATA, {}},
        {"failing first step", 0, "svc", 0, DB_STORAGE, {}},
        {"failing after two rows", 0, "svc", 2, DB_STORAGE, {"a11", "b22"}},
        {"failing once the rows are read", 0, "svc", 3, DB_STORAGE, {"a11", "b22", "c0"}},
        {"another object's fault", 0, "other", 0, 0, {"a11", "b22", "c0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.faultObject)
            kmdb::injectFault(FaultKind::Read, c.faultObject, DB_STORAGE, 1, c.skip);
        Rows rows;
        EXPECT_EQ(c.rc, read(c.from, rows));
        EXPECT_EQ(c.rows, rows);
        if (c.rc == DB_STORAGE) {
            EXPECT_NE(std::string::npos, DBtable::getErrorStr(c.rc).find("injected fault on read of svc"));
        }
        kmdb::clearFaults();
    }
}

TEST_F(ServiceStatements, AWriteChangesRowsOrSaysWhyNot)
{
    EXPECT_EQ(0, setNumber("a", 5));
    EXPECT_EQ(DB_NO_DATA, setNumber("zz", 5)) << "nothing matched";
    EXPECT_EQ(DB_DUP_PRIMARY, add("b"));
    kmdb::injectFault(FaultKind::Update, "svc", DB_STORAGE);
    EXPECT_EQ(DB_STORAGE, setNumber("b", 7));
    EXPECT_EQ(0, add("d"));
    EXPECT_EQ((Rows{"a55", "b22", "c0", "d0"}), all()) << "the failed update changed nothing";
}

TEST_F(ServiceStatements, AWriteWaitsForTheWriterAndGivesUpAt1025)
{
    openFresh(200);
    exec("CREATE TABLE svc (name TEXT PRIMARY KEY, n INTEGER)");
    exec("INSERT INTO svc VALUES ('a', 1)");
    {
        BusyWriter busy("", "");
        ASSERT_EQ(0, busy.startCode());
        EXPECT_EQ(DB_DEADLOCK, setNumber("a", 2));
        Rows rows;
        EXPECT_EQ(0, read(0, rows)) << "readers never wait";
        EXPECT_EQ(Rows{"a11"}, rows);
    }
    EXPECT_EQ(Rows{"a11"}, all());
    EXPECT_EQ(0, setNumber("a", 2)) << "the writer let go";
    EXPECT_EQ(Rows{"a22"}, all());
}

TEST_F(ServiceStatements, StatementsRunInTheTransactionTheThreadHasOpen)
{
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    EXPECT_EQ(0, add("d"));
    EXPECT_EQ((Rows{"a11", "b22", "c0", "d0"}), all()) << "its own open work is seen";
    ASSERT_EQ(0, tran.rollbackTran());
    EXPECT_EQ((Rows{"a11", "b22", "c0"}), all()) << "and goes with it";
}

// SQLite is never unwound through: a thread cancelled in the middle of a long
// read finishes it, and acts on the request at its next cancellation point
// after. Before, it unwound from the first one it met, in SQLite's reads of
// the pages or in the row callback, leaving the read half-done.
TEST_F(ServiceStatements, AThreadCancelledInALongReadFinishesItAndTheLayerGoesOn)
{
    constexpr int kRows = 20000;
    exec("INSERT INTO svc (name, n) WITH RECURSIVE k(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM k WHERE i < " +
         std::to_string(9 + kRows) + ") SELECT 'row' || i || hex(zeroblob(200)), i FROM k");
    int reading[2], cancelled[2];
    ASSERT_EQ(0, ::pipe(reading));
    ASSERT_EQ(0, ::pipe(cancelled));
    std::atomic<int> rows{0}, readRc{-1};
    std::thread reader([&] {
        const int rc = kmdb::serviceRead("svc", "SELECT n FROM svc ORDER BY rowid", {}, [&](const kmdb::ServiceRow&) {
            if (rows++ > 0)
                return;
            char c = 1;
            if (::write(reading[1], &c, 1) != 1 || ::read(cancelled[0], &c, 1) != 1) // a cancellation point
                rows = -kRows;
        });
        readRc = rc;
        pthread_testcancel();
        readRc = -2; // never reached
    });
    char c;
    ASSERT_EQ(1, ::read(reading[0], &c, 1)) << "the first row is in hand";
    pthread_cancel(reader.native_handle());
    ASSERT_EQ(1, ::write(cancelled[1], &c, 1));
    reader.join();
    for (int fd : {reading[0], reading[1], cancelled[0], cancelled[1]})
        ::close(fd);
    EXPECT_EQ(0, readRc.load()) << "the read ended whole before the thread did";
    EXPECT_EQ(kRows + 3, rows.load());
    EXPECT_EQ(0, add("after")) << "the writer lock is free";
    EXPECT_EQ("ok", integrity(m_folder));
}

}  // namespace
