// The writer lock goes to writers in the order they came: a pruning thread
// that commits and starts its next transaction at once must not keep a live
// update waiting until it is done.
#include "support/DbFixture.h"

#include "platform/db/WriterLock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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
