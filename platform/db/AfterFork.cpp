#include "platform/db/AfterFork.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <pthread.h>

namespace kmdb {

namespace {

constexpr size_t kMostHolders = 8;
std::atomic<void (*)()> g_holders[kMostHolders];
std::atomic<size_t> g_count{0};
std::atomic<uint64_t> g_generation{0};

void inChild()
{
    g_generation.fetch_add(1, std::memory_order_relaxed);
    const size_t n = g_count.load(std::memory_order_acquire);
    for (size_t i = 0; i < n && i < kMostHolders; ++i)
        if (void (*fn)() = g_holders[i].load(std::memory_order_acquire))
            fn();
}

} // namespace

void onForkedChild(void (*fn)())
{
    static std::once_flag once;
    std::call_once(once, [] { pthread_atfork(nullptr, nullptr, inChild); });
    // Holders register as their state is first made, maybe on two threads
    // at once: each takes a slot of its own. There are fewer of them than
    // slots.
    const size_t at = g_count.fetch_add(1, std::memory_order_acq_rel);
    if (at < kMostHolders)
        g_holders[at].store(fn, std::memory_order_release);
}

uint64_t forkGeneration() { return g_generation.load(std::memory_order_relaxed); }

} // namespace kmdb
