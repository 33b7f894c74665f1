#pragma once
// Statement pieces the library's callers pass as text (a condition, a SET
// text) stay one piece: the database would silently drop, or run, whatever
// follows a statement separator, and a comment would swallow the rest of the
// statement the piece is put into.
#include <cstring>
#include <string>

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

// The text as a LIKE pattern that matches only itself: SQL Server's wildcards
// and the bracket that opens a set go inside brackets. The match keeps the
// column's collation (no case). Quotes are the caller's to escape.
inline std::string sqlLikeLiteral(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '%' || c == '_' || c == '[')
            out += std::string("[") + c + "]";
        else
            out += c;
    }
    return out;
}
