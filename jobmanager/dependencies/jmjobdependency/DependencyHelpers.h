#pragma once
// Small helpers of the dependency module's source files (not part of the
// library's interface).
#include <cstdint>
#include <string>

namespace jmjobdependency {

// A job id as the rows and WHERE texts hold it: its low 32 bits.
inline long jobKey(long long jobId) { return static_cast<long>(static_cast<int32_t>(jobId)); }

// text cut to at most `chars` UTF-8 characters (the batch's char(n) counts
// characters), so that escaping afterwards never splits a doubled quote.
inline std::string cutChars(const char* text, size_t chars)
{
    std::string out = text ? text : "";
    size_t count = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if ((static_cast<unsigned char>(out[i]) & 0xC0) == 0x80)
            continue;
        if (count == chars) {
            out.resize(i);
            break;
        }
        ++count;
    }
    return out;
}

}  // namespace jmjobdependency
