#pragma once
// A 64-bit value split into the two 32-bit halves old tables keep it in:
// value = high × 2147483648 + low, with 0 <= low < 2147483648.

void dLongToLongDB(long long value, long& high, long& low);
