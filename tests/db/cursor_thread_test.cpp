// A cursor is the thread's that opened it: another thread's call on its table
// object answers 1003 and touches nothing, however the two threads meet, and
// the owner reads on. A table object with no cursor open runs each call on
// the calling thread's own connection, one thread after another.
#include "support/DbFixture.h"
#include "LayerHelpers.h"

#include <atomic>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace cursor_thread {

constexpr int kCursorRows = 300;

void addJobs(int from, int count)
{
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    for (int job = from; job < from + count; ++job)
        ASSERT_EQ(0, insertJob(job, 2, &tran));
    ASSERT_EQ(0, tran.commitTran(false));
}

// Every call of another thread on the table object: what each answered,
// and whether its text names the rule.
std::string foreignCalls(JMJobStats& t)
{
    std::string answers;
    std::thread([&] {
        const auto note = [&answers](const char* call, int rc) {
            const bool named = DBtable::getErrorStr(rc).find("another thread") != std::string::npos;
            answers += std::string(answers.empty() ? "" : ", ") + call + " " + std::to_string(rc) +
                       (rc == DB_MISUSE && !named ? " (no rule named)" : "");
        };
        note("fetchCursor", t.fetchCursor(true));
        int state = 1;
        note("getNextRow", getNextRow(&t, &state, -1, 0));
        note("closeCursor", t.closeCursor());
        note("openCursor", t.openCursor());
        note("getOneRow", getOneRow(&t, false, -1, 0));
        int code = -1;
        t.getRowsInTable(&code, false);
        note("getRowsInTable", code);
        note("rowInsert", t.rowInsert(true));
        note("rowUpdate", t.rowUpdate());
        note("rowDelete", t.rowDelete());
    }).join();
    return answers;
}

const char* const kForeignRefused = "fetchCursor 1003, getNextRow 1003, closeCursor 1003, openCursor 1003, "
                                "getOneRow 1003, getRowsInTable 1003, rowInsert 1003, rowUpdate 1003, "
                                "rowDelete 1003";

// Waits until flag is set; the waiter and the setter share the mutex.
struct Signal {
    std::mutex mutex;
    std::condition_variable changed;
    bool set = false;
    void raise()
    {
        std::lock_guard<std::mutex> lock(mutex);
        set = true;
        changed.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return set; });
    }
};

} // namespace cursor_thread

using namespace cursor_thread;

class CursorThread : public DbTest {};

// Read as it goes in a DBtran, read ahead into memory, and read ahead past
// the memory budget into a temporary table: the rows left, wherever they
// wait, are the owner's.
TEST_F(CursorThread, AnotherThreadsCallsAreRefusedAndTheOwnerReadsOn)
{
    struct Case {
        const char* name;
        bool inTran;
        size_t cursorMemoryBytes;
    };
    const Case cases[] = {
        {"in a DBtran", true, kmdb::DatabaseOptions().cursorMemoryBytes},
        {"alone, read ahead", false, kmdb::DatabaseOptions().cursorMemoryBytes},
        {"alone, read ahead into a temporary table", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openFresh(5000, c.cursorMemoryBytes);
        addJobs(1, kCursorRows);
        DBtran tran;
        if (c.inTran) {
            ASSERT_EQ(0, tran.startTran());
        }
        JMJobStats read(c.inTran ? &tran : nullptr);
        read.setOrderBy("jobId");
        ASSERT_EQ(0, read.openCursor());
        for (int job = 1; job <= 3; ++job) {
            ASSERT_EQ(0, read.fetchCursor(true));
            ASSERT_EQ(job, read.getDataPtr()->jobId);
        }

        EXPECT_EQ(kForeignRefused, foreignCalls(read));

        int next = 4;
        int rc;
        while ((rc = read.fetchCursor(true)) == DB_OK) {
            if (read.getDataPtr()->jobId != next)
                break;
            ++next;
        }
        EXPECT_EQ(DB_NO_DATA, rc) << DBtable::getErrorStr(rc);
        EXPECT_EQ(kCursorRows + 1, next) << "every row, in order";
        EXPECT_EQ(0, read.closeCursor());
        if (c.inTran) {
            EXPECT_EQ(0, tran.commitTran(false));
        }
        // Closed, the object is free for whichever thread comes next.
        std::thread([&] {
            read.setWhere("jobId = %d", kCursorRows);
            EXPECT_EQ(0, getOneRow(&read, false, -1, 0));
            EXPECT_EQ(kCursorRows, read.getDataPtr()->jobId);
        }).join();
    }
}

// Another thread fetches, closes and opens a DBtran's cursor over and over
// while the owner writes and reads through the DBtran and reads that very
// cursor, again and again from its start. Before, the two threads stepped
// the one connection together and the process died.
TEST_F(CursorThread, AnotherThreadHammeringADBtranCursorNeverGetsInTheOwnersWay)
{
    constexpr int kPasses = 5000;
    addJobs(1, kCursorRows);
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    JMJobStats read(&tran);
    read.setWhere("jobId <= %d", kCursorRows);
    read.setOrderBy("jobId");
    ASSERT_EQ(0, read.openCursor());

    std::atomic<bool> done{false};
    std::atomic<long> foreign{0};
    std::atomic<long> notRefused{0};
    std::thread other([&] {
        while (!done.load()) {
            int state = 1;
            const int answers[] = {read.fetchCursor(true), getNextRow(&read, &state, -1, 0), read.closeCursor(),
                                   read.openCursor(), getOneRow(&read, false, -1, 0)};
            for (int rc : answers)
                if (rc != DB_MISUSE || DBtable::getErrorStr(rc).find("another thread") == std::string::npos)
                    ++notRefused;
            foreign += static_cast<long>(std::size(answers));
        }
    });
    while (foreign.load() == 0)
        std::this_thread::yield();

    int next = 1;
    long ownerFailures = 0;
    const auto owner = [&ownerFailures](int rc) {
        if (rc != DB_OK)
            ++ownerFailures;
    };
    for (int pass = 0; pass < kPasses; ++pass) {
        const int job = 10000 + pass;
        owner(insertJob(job, 2, &tran));
        JMJobStats probe(&tran);
        probe.setWhere("jobId = %d", job);
        owner(getOneRow(&probe, false, -1, 0));
        int rc = read.fetchCursor(true);
        if (rc == DB_NO_DATA && next == kCursorRows + 1) {
            owner(read.openCursor());
            next = 1;
            rc = read.fetchCursor(true);
        }
        owner(rc);
        if (rc == DB_OK && read.getDataPtr()->jobId != next)
            ++ownerFailures;
        ++next;
    }
    done = true;
    other.join();

    EXPECT_EQ(0, ownerFailures) << "the owner's every call answers 0, its rows in order";
    EXPECT_EQ(0, notRefused.load()) << "of " << foreign.load() << " calls of the other thread";
    EXPECT_EQ(0, read.closeCursor());
    EXPECT_EQ(0, tran.commitTran(false));
    EXPECT_EQ(kPasses, jobsFrom(10000, kPasses));
}

// With no DBtran and no cursor open, the object serves one thread after
// another, each call on the calling thread's own connection: a thread sees
// its own open transaction's rows, the other does not until they commit.
TEST_F(CursorThread, WithNoCursorOpenEachCallRunsOnTheCallersConnection)
{
    JMJobStats shared(nullptr);
    Signal written, looked, committed;
    const auto sees = [&shared](int job) {
        shared.setWhere("jobId = %d", job);
        return getOneRow(&shared, false, -1, 0);
    };
    std::thread first([&] {
        DBtran own; // the thread's, not the object's: the object's statements run inside it
        ASSERT_EQ(0, own.startTran());
        shared.getDataPtr()->jobId = 1;
        shared.getDataPtr()->zorbitId = 2;
        EXPECT_EQ(0, shared.rowInsert(true));
        EXPECT_EQ(0, sees(1)) << "its own open transaction's row";
        written.raise();
        looked.wait();
        EXPECT_EQ(0, own.commitTran(false));
        committed.raise();
    });
    written.wait();
    EXPECT_EQ(DB_NO_DATA, sees(1)) << "another connection's uncommitted row";
    looked.raise();
    committed.wait();
    EXPECT_EQ(0, sees(1));
    EXPECT_EQ(1, shared.getDataPtr()->jobId);
    shared.getDataPtr()->jobId = 2;
    EXPECT_EQ(0, shared.rowInsert(true));
    first.join();

    // A cursor read to its end and closed on one thread, then on another.
    for (int round = 0; round < 2; ++round) {
        std::thread([&] {
            shared.setWhere("jobId <= 2");
            std::string ids;
            EXPECT_EQ(DB_NO_DATA, kmdb::forEachRow(shared, [&](const JMJobStats_t& r) {
                          ids += std::to_string(r.jobId) + ";";
                      }));
            EXPECT_EQ("1;2;", ids);
        }).join();
    }
}

// Two threads in one object at once: the second call is refused while the
// first, a write waiting in line for the writer, is still inside its call.
TEST_F(CursorThread, ACallWhileAnotherThreadIsInsideOneIsRefused)
{
    kmdb::setWriterTimeoutMs(60000);
    JMJobStats shared(nullptr);
    DBtran holder;
    ASSERT_EQ(0, holder.startTran());
    int inserted = -1;
    std::thread writer([&] {
        shared.getDataPtr()->jobId = 7;
        shared.getDataPtr()->zorbitId = 2;
        inserted = shared.rowInsert(true);
    });
    ASSERT_TRUE(lineReaches(1));
    int code = -1;
    shared.getRowsInTable(&code, false);
    EXPECT_EQ(DB_MISUSE, code);
    EXPECT_NE(std::string::npos, DBtable::getErrorStr(code).find("in a call on another thread"))
        << DBtable::getErrorStr(code);
    EXPECT_EQ(0, holder.commitTran(false));
    writer.join();
    EXPECT_EQ(0, inserted);
    EXPECT_EQ(1, shared.getRowsInTable(&code, false));
    EXPECT_EQ(0, code);
}

// The owner's thread ended with the cursor open: the cursor stays its, and
// the object, destroyed on another thread, leaves nothing behind.
TEST_F(CursorThread, ACursorOutlivingItsThreadStaysItsThreads)
{
    addJobs(1, kCursorRows);
    auto read = std::make_unique<JMJobStats>(nullptr);
    std::thread([&] {
        read->setOrderBy("jobId");
        ASSERT_EQ(0, read->openCursor());
        ASSERT_EQ(0, read->fetchCursor(true));
    }).join();
    EXPECT_EQ(DB_MISUSE, read->fetchCursor(true));
    EXPECT_NE(std::string::npos, DBtable::getErrorStr(DB_MISUSE).find("another thread"));
    EXPECT_EQ(DB_MISUSE, read->closeCursor());
    EXPECT_EQ(1, read->getDataPtr()->jobId) << "no row handed out";
    read.reset();
    EXPECT_EQ(0, insertJob(kCursorRows + 1));
    EXPECT_EQ(kCursorRows + 1, jobsFrom(1, kCursorRows + 1));
}

// Destroyed on another thread while its batch's rows are open, a table object
// leaves the batch to the thread that opened it, which undoes its unit at its
// next call, as with a DBtran destroyed elsewhere: the rest of the batch
// never runs on a connection of another thread.
TEST_F(CursorThread, ATableObjectDestroyedElsewhereLeavesItsOpenBatchToItsThread)
{
    kmdb::setWriterTimeoutMs(2000);
    KMTestBatch* batch = nullptr;
    Signal opened, destroyed;
    int seenAfter = -1;
    std::thread owner([&] {
        batch = new KMTestBatch(nullptr);
        batch->setValues("INSERT INTO KMTestItem (itemKey, name) VALUES (1, 'a') SELECT 1, 'x', 0 "
                         "INSERT INTO KMTestItem (itemKey, name) VALUES (2, 'b')");
        int state = 0;
        EXPECT_EQ(0, getNextRow(batch, &state, -1, 0));
        opened.raise();
        destroyed.wait();
        seenAfter = countItems();
    });
    opened.wait();
    delete batch;
    destroyed.raise();
    owner.join();
    EXPECT_EQ(0, seenAfter) << "the unfinished batch undone by its own thread";
    EXPECT_EQ(0, insertItem(3, "later")) << "the writer lock is free";
    EXPECT_EQ(1, countItems());
}
