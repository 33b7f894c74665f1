// Eight threads recording waits on one job's streams at once, each with a
// facade of its own: one row per stream, and no row ever names a message
// that is gone.
#include "StreamRowsSupport.h"

#include <atomic>
#include <thread>

using namespace streamrows;

class WaitingStreamThreads : public StreamRowsTest {};
DB_MODES(WaitingStreamThreads);

TEST_P(WaitingStreamThreads, EightThreadsLeaveOneRowPerStreamNamingStoredMessages)
{
    constexpr int kThreads = 8, kCalls = 12, kStreams = 4;
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &succeeded] {
            KMManageDBForJM own;
            for (int i = 0; i < kCalls; ++i) {
                const int stream = (t + i) % kStreams;
                auto list = messageRun(1 + (i % 3), 5000 + t * 100 + i);
                bool ok;
                if (i % 4 == 3)
                    ok = own.updateWaitingStream(10, 21 + stream, 0UL, 0UL, &list, 1, kLocalZorbit);
                else
                    ok = own.updateWaitingStream(10, static_cast<KMJobType>(4), 77, 1, stream, 21 + stream,
                                                 std::string("BC"), 100, 2, stream, 31 + stream, &list, kLocalZorbit);
                succeeded += ok ? 1 : 0;
            }
        });
    for (std::thread& t : threads)
        t.join();

    // Only a thread that inserted a stream's row at the same moment as
    // another can fail (on the key).
    EXPECT_GE(succeeded.load(), kThreads * kCalls - kThreads * kStreams);
    EXPECT_EQ(kStreams, countRows("JMJobStreams"));
    for (int s = 0; s < kStreams; ++s) {
        SCOPED_TRACE(s);
        const std::string reasons = reasonsOf(10, 21 + s, 31 + s);
        EXPECT_FALSE(idsOf(reasons).empty());
        EXPECT_TRUE(allStored(reasons)) << reasons;
    }
}
