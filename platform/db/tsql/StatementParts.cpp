#include "platform/db/TSqlAdapter.h"
#include "platform/db/tsql/Lexer.h"

#include <cstring>

namespace kmdb {

namespace {

// The index just past the quote that closes the one at i (a doubled closing
// character stands for itself), or npos when none does.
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
    return std::string::npos;
}

// Where the mark starts in [p, p + n), or nullptr. Its first byte never
// occurs in well-formed UTF-8, so memchr's one pass nearly always ends it
// (memmem costs a batch's text about a microsecond).
const char* findMark(const char* p, size_t n)
{
    const char* end = p + n;
    for (const char* q = p; q < end; ++q) {
        q = static_cast<const char*>(std::memchr(q, kCutValueMark[0], static_cast<size_t>(end - q)));
        if (!q)
            return nullptr;
        if (q + 1 < end && q[1] == kCutValueMark[1])
            return q;
    }
    return nullptr;
}

bool holdsMark(const char* p, size_t n) { return findMark(p, n) != nullptr; }

} // namespace

PartFault statementPartFault(const char* p, size_t n, size_t joinedAt)
{
    // Nearly every part has none of these (nor a NUL): one library scan
    // says so.
    const size_t plain = std::strcspn(p, ";-/'\"[" "\xC0");
    if (plain >= n)
        return PartFault::None;
    // SQLite reads a statement up to its first NUL: quoted or not, what
    // follows would never be seen.
    if (std::memchr(p + plain, '\0', n - plain))
        return PartFault::EndsStatement;
    if (holdsMark(p + plain, n - plain))
        return PartFault::CutValue;
    for (size_t i = plain; i < n;) {
        switch (p[i]) {
        case '\'':
        case '"':
        case '[':
        {
            const size_t past = pastQuoted(p, n, i, p[i] == '[' ? ']' : p[i]);
            if (past == std::string::npos || (i < joinedAt && past > joinedAt))
                return PartFault::Unclosed;
            i = past;
            break;
        }
        case ';': return PartFault::EndsStatement;
        case '-':
            if (i + 1 < n && p[i + 1] == '-')
                return PartFault::EndsStatement;
            ++i;
            break;
        case '/':
            if (i + 1 < n && p[i + 1] == '*') {
                // Nested, as the T-SQL text the part lands in reads it.
                const size_t end = tsql::blockCommentEnd(p, n, i);
                if (end == std::string::npos || (i < joinedAt && end > joinedAt))
                    return PartFault::EndsStatement;
                i = end;
                break;
            }
            ++i;
            break;
        default: ++i;
        }
    }
    return PartFault::None;
}

size_t cutValueAt(const std::string& text)
{
    const char* p = text.data();
    const void* nul = std::memchr(p, '\0', text.size());
    const size_t end = nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : text.size();
    const char* mark = findMark(p, end);
    return mark ? static_cast<size_t>(mark - p) : nul ? end : std::string::npos;
}

} // namespace kmdb
