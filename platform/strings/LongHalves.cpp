#include "platform/strings/LongHalves.h"

namespace {
constexpr long long kHalf = 2147483648LL;
}

void dLongToLongDB(long long value, long& high, long& low)
{
    // Floor division, so that a negative value still reads back.
    long long h = value / kHalf;
    long long l = value % kHalf;
    if (l < 0) {
        l += kHalf;
        --h;
    }
    high = static_cast<long>(h);
    low = static_cast<long>(l);
}

