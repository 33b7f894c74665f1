// Single-statement writes that wait in line behind a writer run on that
// writer's connection when it lets go, as one transaction: each caller gets
// its own statement's result, a failed commit reaches every caller of the
// group, and a transaction the writes waited for keeps its isolation. A
// write runs on another thread's connection only while both connections are
// as the layer set them up.
#include "support/DbFixture.h"
#include "support/RowCount.h"
#include "Db/Tbl/JMJobInfo.h"
#include "LayerHelpers.h"
#include "platform/db/CascadeDelete.h"
#include "platform/db/Connection.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>
#include <thread>
#include <vector>

namespace {

struct Outcome {
    int rc = -1;
    std::string error; // the caller's own error text
    int serial = 0;    // what an insert read back
};

// One write of a queued thread: its code, with serial set by an insert.
using Write = std::function<int(int& serial)>;

Write item(int key)
{
    return [key](int& serial) {
        KMTestItem t(nullptr);
        fillItem(*t.getDataPtr(), key, "queued", "in line");
        const int rc = t.rowInsert(true);
        serial = t.getDataPtr()->serialNo;
        return rc;
    };
}

// A link to a job that does not exist: refused by its foreign key.
Write orphanLink(int job)
{
    return [job](int&) {
        KMTestLink t(nullptr);
        t.getDataPtr()->parentJobId = job;
        t.getDataPtr()->childJobId = job;
        t.getDataPtr()->zorbitId = 2;
        return t.rowInsert(true);
    };
}

// A job's information row: refused by its foreign key when the job does not
// exist.
Write jobInfo(int job)
{
    return [job](int&) {
        JMJobInfo t(nullptr);
        t.getDataPtr()->jobId = job;
        t.getDataPtr()->zorbitId = 2;
        t.getDataPtr()->opType = 4;
        t.getDataPtr()->state = 1;
        return t.rowInsert(true);
    };
}

// When the queued threads may go on: each thread arrives once ready, and
// thread i goes once more than i turns are open.
class Turns {
public:
    void arrive()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_arrived;
        m_cv.notify_all();
    }
    void waitArrived(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return m_arrived >= count; });
    }
    void open(size_t count)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = count;
        m_cv.notify_all();
    }
    void waitTurn(size_t i)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return m_open > i; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    size_t m_arrived = 0;
    size_t m_open = 0;
};

// Counts the inserts into JMJobInfo prepared on this thread's connection:
// the writes of other threads it runs in its group (its statement cache is
// new with the opening, so the first of them prepares one there).
class HostedInserts {
public:
    HostedInserts() : m_conn(kmdb::threadConnection(&m_rc))
    {
        if (m_conn)
            kmdb::setAuthorizer(*m_conn, &HostedInserts::seen, this);
    }
    ~HostedInserts()
    {
        if (m_conn)
            kmdb::setAuthorizer(*m_conn, nullptr, nullptr);
    }
    HostedInserts(const HostedInserts&) = delete;
    HostedInserts& operator=(const HostedInserts&) = delete;

    int count = 0;

private:
    static int seen(void* self, int action, const char* table, const char*, const char*, const char* trigger)
    {
        if (action == SQLITE_INSERT && table && !trigger && strcasecmp(table, "JMJobInfo") == 0)
            ++static_cast<HostedInserts*>(self)->count;
        return SQLITE_OK;
    }

    int m_rc = 0;
    std::shared_ptr<kmdb::Connection> m_conn;
};

class GroupCommit : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        kmdb::setWriterTimeoutMs(60000); // queued writes wait for the test, not the clock
    }

    // Starts each write on a thread of its own, in the order given, each
    // once the one before waits in line behind the transaction this thread
    // holds open (or opens with `begin`); then `end` ends it. Each thread
    // first runs `own` on its own connection, all of them before `begin`:
    // plain SQL waits for the writer lock too. Returns what each caller got.
    std::vector<Outcome> queueBehind(const std::vector<Write>& writes, const std::function<void()>& end,
                                     const std::function<void()>& begin = {}, const std::string& own = "")
    {
        std::vector<Outcome> outcomes(writes.size());
        std::vector<std::thread> threads;
        Turns turns;
        for (size_t i = 0; i < writes.size(); ++i)
            threads.emplace_back([&, i] {
                if (!own.empty()) {
                    std::string error;
                    EXPECT_EQ(0, kmdb::executeNative(own, &error)) << error;
                }
                turns.arrive();
                turns.waitTurn(i);
                Outcome& o = outcomes[i];
                o.rc = writes[i](o.serial);
                o.error = DBtable::getErrorStr(o.rc);
            });
        turns.waitArrived(writes.size());
        if (begin)
            begin();
        for (size_t i = 0; i < writes.size(); ++i) {
            turns.open(i + 1);
            EXPECT_TRUE(lineReaches(i + 1)) << "write " << i << " never queued";
        }
        end();
        for (std::thread& t : threads)
            t.join();
        return outcomes;
    }

    static int items(const char* condition = "1 = 1")
    {
        JMGetRowCount c(nullptr);
        c.setValues("KMTestItem", condition);
        const int rc = getOneRow(&c, false, -1, 0);
        return rc == 0 ? c.getDataPtr()->rowCount : -rc;
    }

    // Jobs 1 to 3 exist. The holder changes its connection by `change`, then
    // holds a transaction while six threads, each having run `own` on its own
    // connection, queue information rows of jobs 1, 901, 2, 902, 3 and 903
    // behind it; it commits. What each caller got, and how many of the
    // inserts the holder prepared for them.
    struct JobInfoRun {
        std::vector<Outcome> got;
        int hosted = 0;
    };
    JobInfoRun jobInfoBehind(const std::function<void()>& change, const std::string& own)
    {
        JobInfoRun run;
        // Reads past a byte go to a temporary table of the layer's own.
        openFresh(60000, 1);
        for (int job = 1; job <= 3; ++job)
            EXPECT_EQ(0, insertJob(job));
        change();
        HostedInserts hosted;
        DBtran holder;
        run.got = queueBehind({jobInfo(1), jobInfo(901), jobInfo(2), jobInfo(902), jobInfo(3), jobInfo(903)},
                              [&] { EXPECT_EQ(0, holder.commitTran(false)); },
                              [&] { EXPECT_EQ(0, holder.startTran()); }, own);
        run.hosted = hosted.count;
        return run;
    }

    // Rows of table as a connection of a thread of its own sees them.
    static int countElsewhere(const char* table, const char* condition = "1 = 1")
    {
        int n = -1;
        std::thread([&] { n = countRows(table, condition); }).join();
        return n;
    }
};

TEST_P(GroupCommit, AFailingWriteReachesOnlyItsCallerAndTheOthersCommit)
{
    ASSERT_EQ(0, insertItem(100, "there"));
    DBtran holder;
    ASSERT_EQ(0, holder.startTran());
    ASSERT_EQ(0, insertItem(1, "holder", "x", &holder));
    int visibleAtCommit = -1;
    const std::vector<Outcome> got =
        queueBehind({item(2), item(3), item(100), item(4), orphanLink(777), item(5)}, [&] {
            ASSERT_EQ(0, holder.commitTran(false));
            // Run by the committing thread before its commit returned.
            visibleAtCommit = items("itemKey BETWEEN 2 AND 5");
        });
    EXPECT_EQ(4, visibleAtCommit);
    const int expected[] = {0, 0, DB_DUP_PRIMARY, 0, DB_CONSTRAINT, 0};
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(expected[i], got[i].rc) << "write " << i << ": " << got[i].error;
    EXPECT_NE(std::string::npos, got[2].error.find("UNIQUE")) << got[2].error;
    EXPECT_NE(std::string::npos, got[4].error.find("FOREIGN KEY")) << got[4].error;
    EXPECT_EQ(6, items());
    // Each insert read back its own serial value, on another connection.
    const int keys[] = {2, 3, 0, 4, 0, 5};
    for (size_t i = 0; i < got.size(); ++i) {
        if (keys[i] == 0)
            continue;
        KMTestItem t(nullptr);
        t.setWhere("itemKey = %d", keys[i]);
        ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
        EXPECT_EQ(t.getDataPtr()->serialNo, got[i].serial) << "item " << keys[i];
    }
}

TEST_P(GroupCommit, AFailedCommitReachesEveryCallerOfTheGroupAndKeepsNoneOfIt)
{
    kmdb::injectFault(kmdb::FaultKind::GroupCommit, "", DB_STORAGE);
    DBtran holder;
    ASSERT_EQ(0, holder.startTran());
    ASSERT_EQ(0, insertItem(1, "holder", "x", &holder));
    const std::vector<Outcome> got =
        queueBehind({item(2), item(3), item(4)}, [&] { ASSERT_EQ(0, holder.commitTran(false)); });
    for (const Outcome& o : got) {
        EXPECT_EQ(DB_STORAGE, o.rc);
        EXPECT_NE(std::string::npos, o.error.find("group commit")) << o.error;
    }
    EXPECT_EQ(1, items()) << "the holder's own row only";
    EXPECT_EQ(0, insertItem(2, "again")) << "the next write commits";
}

TEST_P(GroupCommit, AGroupTheDatabaseRollsBackFailsEveryWriteInIt)
{
    exec("CREATE TRIGGER refuse_666 BEFORE INSERT ON KMTestItem WHEN NEW.itemKey = 666 "
         "BEGIN SELECT RAISE(ROLLBACK, 'item 666 ends the transaction'); END");
    DBtran holder;
    ASSERT_EQ(0, holder.startTran());
    const std::vector<Outcome> got = queueBehind({item(2), item(3), item(666), item(4)},
                                                 [&] { ASSERT_EQ(0, holder.commitTran(false)); });
    for (const Outcome& o : got) {
        EXPECT_EQ(DB_CONSTRAINT, o.rc);
        EXPECT_NE(std::string::npos, o.error.find("item 666")) << o.error;
    }
    EXPECT_EQ(0, items());
    EXPECT_EQ(0, insertItem(2, "again"));
}

// The writes waited for the transaction: they run after its rollback, in
// their own transaction, and stay; nothing of the transaction stays.
TEST_P(GroupCommit, WritesQueuedBehindATransactionRunAfterItsRollbackAndStay)
{
    DBtran holder;
    ASSERT_EQ(0, holder.startTran());
    ASSERT_EQ(0, insertItem(1, "holder", "x", &holder));
    const std::vector<Outcome> got =
        queueBehind({item(2), item(3)}, [&] { ASSERT_EQ(0, holder.rollbackTran()); });
    for (const Outcome& o : got)
        EXPECT_EQ(0, o.rc) << o.error;
    EXPECT_EQ(0, items("itemKey = 1"));
    EXPECT_EQ(2, items("itemKey IN (2, 3)"));
}

TEST_P(GroupCommit, WritesRunInTheOrderTheyCame)
{
    ASSERT_EQ(0, insertItem(1, "counter"));
    exec("UPDATE KMTestItem SET amount = 0 WHERE itemKey = 1");
    std::vector<Write> writes;
    for (int i = 1; i <= 8; ++i)
        writes.push_back([i](int&) {
            KMTestItem t(nullptr);
            t.setWhere("itemKey = 1");
            return t.rowUpdate("amount = amount * 10 + %d", i);
        });
    DBtran holder;
    ASSERT_EQ(0, holder.startTran());
    for (const Outcome& o : queueBehind(writes, [&] { ASSERT_EQ(0, holder.commitTran(false)); }))
        EXPECT_EQ(0, o.rc) << o.error;
    KMTestItem t(nullptr);
    t.setWhere("itemKey = 1");
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
    EXPECT_EQ(12345678LL, t.getDataPtr()->amount);
}

// The writes queued behind a connection its thread changed run as they would
// alone: on a connection as the layer set it up, rows of jobs that exist
// stored in main, the others refused by their foreign key. A connection as
// set up, or set back, still runs them in its group.
TEST_P(GroupCommit, AConnectionItsThreadChangedRunsNoWriteOfOthers)
{
    const auto native = [this](const char* sql) { return std::function<void()>([this, sql] { exec(sql); }); };
    const struct {
        const char* what;
        std::function<void()> change;
        bool hosts;
        bool shadows; // the holder's own JMJobInfo is a temporary table
    } cases[] = {
        {"as set up", [] {}, true, false},
        {"foreign keys off", native("PRAGMA foreign_keys = OFF"), false, false},
        {"foreign keys off and on again", native("PRAGMA foreign_keys = OFF; PRAGMA foreign_keys = ON"), true,
         false},
        {"a temporary table named as a schema table",
         native("CREATE TEMP TABLE JMJobInfo AS SELECT * FROM main.JMJobInfo WHERE 0"), false, true},
        {"another database attached", native("ATTACH DATABASE ':memory:' AS aside"), false, false},
        {"recursive triggers off", native("PRAGMA recursive_triggers = OFF"), false, false},
        {"the layer's own temporary tables",
         [this] {
             // A delete with set-based cascades and a read that spills.
             int serial = 0;
             ASSERT_EQ(0, insertJob(50));
             ASSERT_EQ(0, jobInfo(50)(serial));
             {
                 kmdb::SetBasedCascades cascades;
                 JMJobStats jobs(nullptr);
                 jobs.setWhere("jobId = 50");
                 ASSERT_EQ(0, jobs.rowDelete());
             }
             JMJobStats jobs(nullptr);
             jobs.setWhere("jobId > 0");
             int state = 0, read = 0;
             while (getNextRow(&jobs, &state, -1, 0) == 0)
                 ++read;
             ASSERT_EQ(3, read);
         },
         true, false},
        {"the host's set-up SQL",
         [] {
             kmdb::setConnectionSetupSql("CREATE TEMP TRIGGER IF NOT EXISTS host_seen AFTER INSERT ON main.JMJobInfo "
                                         "BEGIN SELECT 1; END; PRAGMA cache_size = 500");
         },
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const JobInfoRun run = jobInfoBehind(c.change, "");
        const int expected[] = {0, DB_CONSTRAINT, 0, DB_CONSTRAINT, 0, DB_CONSTRAINT};
        for (size_t i = 0; i < run.got.size(); ++i)
            EXPECT_EQ(expected[i], run.got[i].rc) << "write " << i << ": " << run.got[i].error;
        EXPECT_EQ(3, countElsewhere("JMJobInfo"));
        EXPECT_EQ(c.shadows ? 0 : 3, countRows("JMJobInfo")) << "as the holder sees it";
        if (c.hosts)
            EXPECT_LT(0, run.hosted);
        else
            EXPECT_EQ(0, run.hosted);
        kmdb::setConnectionSetupSql(""); // one case's
    }
}

// A write whose own thread changed its connection runs there, as it would
// alone, and not on the writer's ahead of it.
TEST_P(GroupCommit, AWriteOfAChangedConnectionRunsOnItAsAlone)
{
    const struct {
        const char* what;
        const char* own;
        int expected[6];
        int inMain;
    } cases[] = {
        {"foreign keys off", "PRAGMA foreign_keys = OFF", {0, 0, 0, 0, 0, 0}, 6},
        {"a temporary table named as a schema table",
         "CREATE TEMP TABLE JMJobInfo AS SELECT * FROM main.JMJobInfo WHERE 0", {0, 0, 0, 0, 0, 0}, 0},
        {"another database attached", "ATTACH DATABASE ':memory:' AS aside",
         {0, DB_CONSTRAINT, 0, DB_CONSTRAINT, 0, DB_CONSTRAINT}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const JobInfoRun run = jobInfoBehind([] {}, c.own);
        for (size_t i = 0; i < run.got.size(); ++i)
            EXPECT_EQ(c.expected[i], run.got[i].rc) << "write " << i << ": " << run.got[i].error;
        EXPECT_EQ(c.inMain, countElsewhere("JMJobInfo"));
        EXPECT_EQ(0, run.hosted);
    }
}

DB_MODES(GroupCommit);

} // namespace
