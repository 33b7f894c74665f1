/*
 * One atomic holds the last stamp, and a compare-exchange loop advances it.
 */
#include "platform/time/StatsDBModifiedTime.h"

#include "platform/time/MDTime.h"

#include <atomic>

namespace {
std::atomic<long long> g_lastStamp{0};
}

long long setStatsDBModifiedTime(long long secondsSinceEpoch)
{
    long long stamp = secondsSinceEpoch != 0 ? secondsSinceEpoch * 1000 : MDTime::getCurrentTimeInMSecs();
    long long last = g_lastStamp.load();
    for (;;) {
        // A stamp at or below the last becomes last + 1: two calls for 5000 ms give 5000, then
        // 5001.
        const long long next = stamp > last ? stamp : last + 1;
        if (g_lastStamp.compare_exchange_weak(last, next))
            return next;
    }
}
