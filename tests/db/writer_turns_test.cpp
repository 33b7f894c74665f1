// The writer lock goes to writers in the order they came: a pruning thread
// that commits and starts its next transaction at once must not keep a live
// update waiting until it is done. A thread cancelled while it waits takes
// itself out of the line.
#include "support/DbFixture.h"
#include "LayerHelpers.h"

#include "platform/db/WriterLock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <pthread.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The lock is free: another owner takes it at once.
bool lockIsFree()
{
    const uint64_t probe = 900000099;
    if (kmdb::writerLock().acquire(probe, Clock::now() + std::chrono::seconds(10)) != 0)
        return false;
    kmdb::writerLock().release(probe);
    return true;
}

int itemsWithKey(int key)
{
    JMGetRowCount c(nullptr);
    c.setValues("KMTestItem", ("itemKey = " + std::to_string(key)).c_str());
    const int rc = getOneRow(&c, false, -1, 0);
    return rc == 0 ? c.getDataPtr()->rowCount : -rc;
}

}  // namespace

class WriterTurns : public DbTest {};

TEST_F(WriterTurns, AWriterThatAsksAgainAtOnceGoesBehindTheOneWaiting)
{
    exec("CREATE TABLE live (id INTEGER PRIMARY KEY, state INTEGER)");
    exec("INSERT INTO live VALUES (1, 0)");
    std::atomic<bool> stop{false};
    std::atomic<int> transactions{0};
    std::thread pruner([&] {
        while (!stop.load()) {
            DBtran tran(false);
            if (tran.startTran() != 0)
                continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a bounded batch
            tran.commitTran(false);
            ++transactions;
        }
    });
    while (transactions.load() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    double longest = 0;
    for (int i = 0; i < 30; ++i) {
        const auto start = Clock::now();
        std::string error;
        ASSERT_EQ(0, kmdb::executeNative("UPDATE live SET state = " + std::to_string(i) + " WHERE id = 1", &error))
            << error;
        longest = std::max(longest, msSince(start));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    pruner.join();
    // One batch ahead at most (5 ms). Before turns, a waiter could wait out
    // the whole run of batches, which lasts until the updates are done: the
    // writer timeout (5 s here), then 1025. Half of that is hundreds of
    // batches, however busy the machine.
    EXPECT_LT(longest, kmdb::writerTimeoutMs() / 2.0);
}

TEST_F(WriterTurns, AWaiterThatGivesUpLetsTheNextInLineGo)
{
    kmdb::WriterLock& lock = kmdb::writerLock();
    const uint64_t holder = 900000001, quitter = 900000002, patient = 900000003;
    ASSERT_EQ(0, lock.acquire(holder, Clock::now() + std::chrono::seconds(1)));
    std::atomic<int> quitterRc{-1}, patientRc{-1};
    std::thread first([&] { quitterRc = lock.acquire(quitter, Clock::now() + std::chrono::milliseconds(100)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // first in line
    std::thread second([&] {
        patientRc = lock.acquire(patient, Clock::now() + std::chrono::seconds(5));
        if (patientRc == 0)
            lock.release(patient);
    });
    first.join();
    EXPECT_EQ(DB_DEADLOCK, quitterRc.load());
    lock.release(holder);
    second.join();
    EXPECT_EQ(0, patientRc.load());
    EXPECT_FALSE(lock.heldBy(patient));
}

// Its place in the line lived on its stack: before, the transaction's commit
// ran the dead thread's write and crashed the process. The writes queued
// around it lose nothing.
TEST_F(WriterTurns, AWriteCancelledWhileItWaitsInLineLeavesIt)
{
    kmdb::setWriterTimeoutMs(60000);
    DBtran holder;
    ASSERT_EQ(0, holder.startTran());
    int before = -1, after = -1;
    std::thread first([&] { before = insertItem(6, "before"); });
    ASSERT_TRUE(lineReaches(1));
    std::thread waiter([] { insertItem(7, "cancelled"); });
    ASSERT_TRUE(lineReaches(2));
    std::thread last([&] { after = insertItem(8, "after"); });
    ASSERT_TRUE(lineReaches(3));
    pthread_cancel(waiter.native_handle());
    waiter.join();
    EXPECT_EQ(2u, kmdb::writerLock().inLine());
    EXPECT_EQ(0, holder.commitTran(false));
    first.join();
    last.join();
    EXPECT_EQ(0, before);
    EXPECT_EQ(0, after);
    EXPECT_EQ(1, itemsWithKey(6));
    EXPECT_EQ(0, itemsWithKey(7));
    EXPECT_EQ(1, itemsWithKey(8));
    EXPECT_TRUE(lockIsFree());
}

// Before, the lock was handed to the dead thread, and every later write of
// the process waited out its timeout.
TEST_F(WriterTurns, ATransactionCancelledWhileItWaitsToStartLeavesTheLine)
{
    kmdb::setWriterTimeoutMs(60000);
    DBtran holder;
    ASSERT_EQ(0, holder.startTran());
    std::thread waiter([] {
        DBtran tran;
        if (tran.startTran() == 0)
            insertItem(7, "cancelled", "x", &tran);
    });
    ASSERT_TRUE(lineReaches(1));
    pthread_cancel(waiter.native_handle());
    waiter.join();
    EXPECT_EQ(0, holder.commitTran(false));
    EXPECT_TRUE(lockIsFree());
    DBtran next;
    ASSERT_EQ(0, next.startTran());
    EXPECT_EQ(0, insertItem(8, "after", "x", &next));
    EXPECT_EQ(0, next.commitTran(false));
    EXPECT_EQ(0, itemsWithKey(7));
}

// Cancelled while the lock is handed to it, or while the writer letting go
// runs its write: whichever it meets, the lock ends free and nobody waits.
TEST_F(WriterTurns, AWaiterCancelledAroundTheHandOverNeverKeepsTheLock)
{
    kmdb::setWriterTimeoutMs(60000);
    for (int round = 0; round < 60; ++round) {
        DBtran holder;
        ASSERT_EQ(0, holder.startTran());
        const int key = 1000 + round;
        std::thread waiter([round, key] {
            if (round % 2 == 0) {
                insertItem(key, "single");
                return;
            }
            DBtran tran;
            if (tran.startTran() == 0 && insertItem(key, "in a tran", "x", &tran) == 0)
                tran.commitTran(false);
        });
        ASSERT_TRUE(lineReaches(1));
        std::thread canceller([&] { pthread_cancel(waiter.native_handle()); });
        EXPECT_EQ(0, holder.commitTran(false));
        canceller.join();
        waiter.join();
        ASSERT_EQ(0u, kmdb::writerLock().inLine()) << "round " << round;
        ASSERT_TRUE(lockIsFree()) << "round " << round;
        EXPECT_LE(itemsWithKey(key), 1);
    }
    EXPECT_EQ(0, insertItem(1, "after"));
}
