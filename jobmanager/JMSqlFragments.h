#pragma once
// Statement pieces the library's callers pass as text (a condition, a SET
// text) stay one piece: the database would silently drop, or run, whatever
// follows a statement separator, and a comment would swallow the rest of the
// statement the piece is put into.
#include <cstring>

// True when text has no ';', "--" or "/*" outside its quoted literals and
// closes every literal it opens.
inline bool isOneSqlFragment(const char* text)
{
    bool quoted = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '\'') {
            quoted = !quoted;  // a doubled quote toggles twice
            continue;
        }
        if (quoted)
            continue;
        if (*p == ';' || (p[0] == '-' && p[1] == '-') || (p[0] == '/' && p[1] == '*'))
            return false;
    }
    return !quoted;
}
