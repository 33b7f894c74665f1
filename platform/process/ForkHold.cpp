#include "platform/process/ForkHold.h"

#include <atomic>
#include <cstddef>
#include <pthread.h>

namespace kmdb {

namespace {

constexpr size_t kMostHolds = 16;
// Plain data, zeroed before any code runs: holders register from the
// static initialisers of other files, in whatever order those run.
struct HoldSlot {
    int rank;
    std::mutex* mutex;
    void (*take)();
    void (*inParent)();
    void (*inChild)();
};
HoldSlot g_holds[kMostHolds];
std::atomic<bool> g_holdReady[kMostHolds];
std::atomic<size_t> g_holdCount{0};

// The holds the fork in progress took, in the order taken. Per thread: two
// threads may fork at once, the second waiting on the first one's locks.
thread_local size_t t_taken[kMostHolds];
thread_local size_t t_takenCount = 0;

void takeAll()
{
    t_takenCount = 0;
    size_t n = g_holdCount.load(std::memory_order_acquire);
    if (n > kMostHolds)
        n = kMostHolds;
    bool done[kMostHolds] = {};
    for (;;) {
        size_t next = kMostHolds;
        for (size_t i = 0; i < n; ++i)
            if (!done[i] && g_holdReady[i].load(std::memory_order_acquire) &&
                (next == kMostHolds || g_holds[i].rank < g_holds[next].rank))
                next = i;
        if (next == kMostHolds)
            return;
        done[next] = true;
        const HoldSlot& h = g_holds[next];
        if (h.mutex)
            h.mutex->lock();
        if (h.take)
            h.take();
        t_taken[t_takenCount++] = next;
    }
}

template <bool kChild> void letGoAll()
{
    for (size_t k = t_takenCount; k-- > 0;) {
        const HoldSlot& h = g_holds[t_taken[k]];
        if (void (*fn)() = kChild ? h.inChild : h.inParent)
            fn();
        if (h.mutex)
            h.mutex->unlock();
    }
    t_takenCount = 0;
}

void inParent() { letGoAll<false>(); }
void inChild() { letGoAll<true>(); }

} // namespace

void holdAcrossFork(const ForkHold& hold)
{
    static std::once_flag once;
    std::call_once(once, [] { pthread_atfork(takeAll, inParent, inChild); });
    const size_t at = g_holdCount.fetch_add(1, std::memory_order_acq_rel);
    if (at >= kMostHolds)
        return;
    g_holds[at] = HoldSlot{static_cast<int>(hold.rank), hold.mutex, hold.take, hold.inParent, hold.inChild};
    g_holdReady[at].store(true, std::memory_order_release);
}

} // namespace kmdb
