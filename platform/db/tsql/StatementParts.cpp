#include "platform/db/TSqlAdapter.h"

#include <cstring>

namespace kmdb {

namespace {

// The index just past the quote that closes the one at i (a doubled closing
// character stands for itself), or n when none does.
size_t pastQuoted(const char* p, size_t n, size_t i, char close)
{
    for (size_t j = i + 1; j < n; ++j) {
        if (p[j] != close)
            continue;
        if (j + 1 < n && p[j + 1] == close) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return n;
}

} // namespace

bool cutsStatementShort(const std::string& text)
{
    const char* p = text.c_str();
    // Nearly every text has none of the three (nor a NUL): one library scan
    // says so.
    const size_t n = text.size();
    const size_t plain = std::strcspn(p, ";-/");
    if (plain == n)
        return false;
    // SQLite reads a statement up to its first NUL: quoted or not, what
    // follows would never be seen.
    if (std::memchr(p + plain, '\0', n - plain))
        return true;
    for (size_t i = 0; i < n;) {
        switch (p[i]) {
        case '\'': i = pastQuoted(p, n, i, '\''); break;
        case '"': i = pastQuoted(p, n, i, '"'); break;
        case '[': i = pastQuoted(p, n, i, ']'); break;
        case ';': return true;
        case '-':
            if (i + 1 < n && p[i + 1] == '-')
                return true;
            ++i;
            break;
        case '/':
            if (i + 1 < n && p[i + 1] == '*') {
                const char* end = std::strstr(p + i + 2, "*/");
                if (!end)
                    return true;
                i = static_cast<size_t>(end - p) + 2;
                break;
            }
            ++i;
            break;
        default: ++i;
        }
    }
    return false;
}

} // namespace kmdb
