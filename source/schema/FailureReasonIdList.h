#pragma once
// Reading a failure-reason id list ("12,13,") in the procedure bodies: each
// id is followed by its comma, so only pieces that end with a comma and are
// whole decimal numbers (blanks around them allowed) count; empty pieces and
// anything else are skipped. A malformed text, or a list cut short in the
// middle of an id, never names a message it does not spell out.
#include <cctype>
#include <climits>
#include <string>
#include <vector>

namespace kmdb {

inline std::vector<long long> failureReasonIds(const std::string& list)
{
    std::vector<long long> ids;
    size_t start = 0;
    for (size_t comma = list.find(','); comma != std::string::npos; comma = list.find(',', start)) {
        size_t b = start, e = comma;
        while (b < e && std::isspace(static_cast<unsigned char>(list[b])))
            ++b;
        while (e > b && std::isspace(static_cast<unsigned char>(list[e - 1])))
            --e;
        bool number = b < e && e - b <= 10;
        long long id = 0;
        for (size_t i = b; number && i < e; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(list[i])))
                number = false;
            else
                id = id * 10 + (list[i] - '0');
        }
        if (number && id <= INT_MAX)
            ids.push_back(id);
        start = comma + 1;
    }
    return ids;
}

} // namespace kmdb
