// The writer lock goes to writers in the order they came: a pruning thread
// that commits and starts its next transaction at once must not keep a live
// update waiting until it is done. A thread cancelled while it waits takes
// itself out of the line.
#include "support/DbFixture.h"
#include "Eventually.h"
#include "LayerHelpers.h"

#include "platform/db/WriterLock.h"

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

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

// A pruning thread that commits a batch and starts the next at once must not
// keep a live update waiting until it is done: the update that waited gets
// the lock first, whether it is a single statement (which the writer letting
// go may run itself) or a transaction of its own (which is handed the lock).
TEST_F(WriterTurns, AWriterThatAsksAgainAtOnceGoesBehindTheOneWaiting)
{
    kmdb::setWriterTimeoutMs(60000);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        DBtran batch;
        ASSERT_EQ(0, batch.startTran());
        int updated = -1;
        std::thread update([round, &updated] {
            if (round % 2 == 0) {
                updated = insertItem(round, "single");
                return;
            }
            DBtran tran;
            updated = tran.startTran();
            if (updated == 0)
                updated = insertItem(round, "in a tran", "x", &tran);
            if (updated == 0)
                updated = tran.commitTran(false);
        });
        ASSERT_TRUE(lineReaches(1));
        ASSERT_EQ(0, batch.commitTran(false));
        DBtran next;
        ASSERT_EQ(0, next.startTran());
        // This thread holds the lock again: the update is done already.
        EXPECT_EQ(1, itemsWithKey(round)) << "the next batch went ahead of the waiting update";
        EXPECT_EQ(0, next.commitTran(false));
        update.join();
        EXPECT_EQ(0, updated);
    }
}

// The quitter gives up while first in line, with the patient behind it; a
// round in which it gave up before the patient joined the line shows
// nothing, and is made again with a longer wait for the quitter.
TEST_F(WriterTurns, AWaiterThatGivesUpLetsTheNextInLineGo)
{
    kmdb::WriterLock& lock = kmdb::writerLock();
    const uint64_t holder = 900000001, quitter = 900000002, patient = 900000003;
    bool shown = false;
    for (int quitAfterMs = 100; !shown; quitAfterMs *= 2) {
        ASSERT_LE(quitAfterMs, 12800) << "the quitter always gave up before the patient was in line";
        ASSERT_EQ(0, lock.acquire(holder, Clock::now() + std::chrono::seconds(60)));
        std::atomic<int> quitterRc{-1}, patientRc{-1};
        std::atomic<bool> quit{false};
        std::thread first([&] {
            quitterRc = lock.acquire(quitter, Clock::now() + std::chrono::milliseconds(quitAfterMs));
            quit = true;
        });
        ASSERT_TRUE(eventually([&] { return lock.inLine() == 1 || quit; }));
        std::thread second([&] {
            patientRc = lock.acquire(patient, Clock::now() + std::chrono::seconds(60));
            if (patientRc == 0)
                lock.release(patient);
        });
        // Both in line at once: the patient behind the quitter.
        ASSERT_TRUE(eventually([&] { return (shown = lock.inLine() == 2) || quit; }));
        first.join();
        EXPECT_EQ(DB_DEADLOCK, quitterRc.load());
        lock.release(holder);
        second.join();
        EXPECT_EQ(0, patientRc.load());
        EXPECT_FALSE(lock.heldBy(patient));
    }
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
