/*
 * Turns T-SQL text into tokens and answers what the rewrite passes ask of them. tokenize scans
 * once, dropping whitespace and comments, and gives each word its keyword through classify, which
 * searches a table of keyword names grouped by length, built once from the keyword map. The rest
 * build tokens for the passes, find closing parentheses and CASE ends, tell which words call
 * functions or name columns, and read numbers.
 */
#include "platform/db/tsql/Lexer.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>
#include <unordered_map>

namespace kmdb::tsql {

namespace {

#define KMDB_TSQL_KW_ENTRY(name) {#name, KW_##name},
#define KMDB_TSQL_HINT_ENTRY(name) {#name, KW_HINT},
// Built once; names come from the list in capitals, and every table hint maps to KW_HINT.
const std::unordered_map<std::string, Kw>& keywords()
{
    static const std::unordered_map<std::string, Kw> map = {
        KMDB_TSQL_KEYWORDS(KMDB_TSQL_KW_ENTRY, KMDB_TSQL_KW_ENTRY, KMDB_TSQL_HINT_ENTRY)
    };
    return map;
}
#undef KMDB_TSQL_KW_ENTRY
#undef KMDB_TSQL_HINT_ENTRY

// Keywords by length, so a name is compared with few candidates.
constexpr size_t kMaxKeyword = 24;
// Lists indexed by name length, 0 to kMaxKeyword; the pointers go into the static map's keys,
// which the map never changes.
const std::vector<std::pair<const char*, Kw>>* keywordsByLength()
{
    static const auto* table = [] {
        auto* t = new std::vector<std::pair<const char*, Kw>>[kMaxKeyword + 1];
        for (const auto& kv : keywords())
            if (kv.first.size() <= kMaxKeyword)
                t[kv.first.size()].emplace_back(kv.first.c_str(), kv.second);
        return t;
    }();
    return table;
}

Kw classify(const std::string& word)
{
    if (word.size() > kMaxKeyword)
        return KW_NONE;
    // Names are upper case, so the upper-cased first letter rules out most candidates before
    // strcasecmp: select finds SELECT.
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    for (const auto& candidate : keywordsByLength()[word.size()])
        if (candidate.first[0] == first && strcasecmp(candidate.first, word.c_str()) == 0)
            return candidate.second;
    return KW_NONE;
}

} // namespace

size_t blockCommentEnd(const char* p, size_t n, size_t at)
{
    size_t depth = 1;
    for (size_t i = at + 2; i + 1 < n;) {
        if (p[i] == '*' && p[i + 1] == '/') {
            i += 2;
            if (--depth == 0)
                return i;
        } else if (p[i] == '/' && p[i + 1] == '*') {
            i += 2;
            ++depth;
        } else {
            ++i;
        }
    }
    return std::string::npos;
}

bool tokenize(const std::string& s, std::vector<Token>& out, std::string& error, Comments comments)
{
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        // The newline ending a -- comment is left to the whitespace step.
        if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            if (comments == Comments::Flat) {
                const size_t e = s.find("*/", i + 2);
                i = e == std::string::npos ? n : e + 2;
                continue;
            }
            // Nested, as SQL Server reads it; one never closed is refused there too.
            i = blockCommentEnd(s.data(), n, i);
            if (i == std::string::npos) {
                error = "Missing end comment mark '*/'.";
                return false;
            }
            continue;
        }
        Token t;
        t.begin = i;
        // N'...' is a string too: the text drops the prefix and quotes and halves doubled quotes,
        // so 'it''s' gives it's.
        if (c == '\'' || ((c == 'N' || c == 'n') && i + 1 < n && s[i + 1] == '\'')) {
            size_t j = c == '\'' ? i + 1 : i + 2;
            std::string v;
            for (;;) {
                if (j >= n) {
                    error = "Unclosed quotation mark after the character string '" + v + "'.";
                    return false;
                }
                if (s[j] == '\'') {
                    if (j + 1 < n && s[j + 1] == '\'') {
                        v += '\'';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                v += s[j++];
            }
            t.type = Tok::String;
            t.text = std::move(v);
            i = j;
        } else if (c == '[' || c == '"') {
            const char close = c == '[' ? ']' : '"';
            size_t j = i + 1;
            std::string v;
            for (;;) {
                if (j >= n) {
                    error = "Unclosed quoted name.";
                    return false;
                }
                if (s[j] == close) {
                    if (j + 1 < n && s[j + 1] == close) {
                        v += close;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                v += s[j++];
            }
            t.type = Tok::QuotedIdent;
            t.text = std::move(v);
            i = j;
        } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t j = i;
            if (c == '0' && j + 1 < n && (s[j + 1] == 'x' || s[j + 1] == 'X')) {
                j += 2;
                while (j < n && std::isxdigit(static_cast<unsigned char>(s[j])))
                    ++j;
            } else {
                // Points are taken with the digits, so 1.2.3 is one token that parseNumber
                // refuses.
                while (j < n && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.'))
                    ++j;
                // An exponent is taken only with a digit after it: in 1e+ only 1 is the number.
                if (j < n && (s[j] == 'e' || s[j] == 'E')) {
                    size_t k = j + 1;
                    if (k < n && (s[k] == '+' || s[k] == '-'))
                        ++k;
                    if (k < n && std::isdigit(static_cast<unsigned char>(s[k]))) {
                        j = k;
                        while (j < n && std::isdigit(static_cast<unsigned char>(s[j])))
                            ++j;
                    }
                }
            }
            t.type = Tok::Number;
            t.text = s.substr(i, j - i);
            i = j;
        } else if (c == '@') {
            size_t j = i + 1;
            // @ counts as a word character here, so @@ROWCOUNT is one token.
            while (j < n && (isWordChar(static_cast<unsigned char>(s[j])) || s[j] == '@'))
                ++j;
            t.type = Tok::Variable;
            t.text = s.substr(i, j - i);
            i = j;
        } else if (isWordStart(c)) {
            size_t j = i + 1;
            while (j < n && isWordChar(static_cast<unsigned char>(s[j])))
                ++j;
            t.type = Tok::Word;
            t.text = s.substr(i, j - i);
            t.kw = classify(t.text);
            i = j;
        } else {
            static const char* const twoChar[] = {"<=", ">=", "<>", "!=", "!<", "!>", "||", "::", "==", "<<", ">>"};
            t.type = Tok::Punct;
            t.text = s.substr(i, 1);
            // Two-character operators come first, so <= is one token.
            for (const char* p : twoChar)
                if (i + 1 < n && s[i] == p[0] && s[i + 1] == p[1]) {
                    t.text = p;
                    break;
                }
            i += t.text.size();
        }
        // end is just past the token; out is appended to, never cleared.
        t.end = i;
        out.push_back(std::move(t));
    }
    return true;
}

// Built tokens have begin and end of zero; word still classifies its text for keyword checks.
Token punct(const char* p)
{
    Token t;
    t.type = Tok::Punct;
    t.text = p;
    return t;
}
Token word(const std::string& w)
{
    Token t;
    t.type = Tok::Word;
    t.text = w;
    t.kw = classify(w);
    return t;
}
Token number(const std::string& v, bool keep)
{
    Token t;
    t.type = Tok::Number;
    t.text = v;
    t.keep = keep;
    return t;
}

// depth counts from the '(' at open; returns the ')' that brings it back to zero, or npos.
size_t matchParen(const std::vector<Token>& t, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (isPunct(t[i], "("))
            ++depth;
        else if (isPunct(t[i], ")") && --depth == 0)
            return i;
    }
    return std::string::npos;
}

bool callsFunction(const Token& x)
{
    switch (x.kw) {
    case KW_NONE: case KW_CAST: case KW_CONVERT: case KW_ISNULL: case KW_LEFT: case KW_RIGHT: case KW_MAX:
        // A quoted name also has KW_NONE but is not taken as a call.
        return x.type == Tok::Word;
    default:
        return false;
    }
}

#define KMDB_TSQL_KW_NONE(name)
#define KMDB_TSQL_KW_CASE(name) case KW_##name:
bool mayNameColumn(const Token& x)
{
    switch (x.kw) {
    KMDB_TSQL_KEYWORDS(KMDB_TSQL_KW_NONE, KMDB_TSQL_KW_CASE, KMDB_TSQL_KW_NONE)
    case KW_HINT:
        return x.type == Tok::Word;
    default:
        return false;
    }
}
#undef KMDB_TSQL_KW_NONE
#undef KMDB_TSQL_KW_CASE

// In CASE WHEN a THEN CASE WHEN b THEN 1 END END the inner END lowers depth from one to zero and
// the outer one is returned; CASEs and ENDs in parentheses are skipped.
size_t matchCase(const std::vector<Token>& t, size_t at, size_t to)
{
    int depth = 0, paren = 0;
    for (size_t k = at + 1; k < to; ++k) {
        if (isPunct(t[k], "("))
            ++paren;
        else if (isPunct(t[k], ")"))
            --paren;
        else if (paren == 0 && t[k].kw == KW_CASE)
            ++depth;
        else if (paren == 0 && t[k].kw == KW_END && depth-- == 0)
            return k;
    }
    return std::string::npos;
}

// Without a point or exponent letter the text is read as a base-10 integer; overflow (ERANGE) or
// an unread character falls through to strtod, so 9223372036854775808 comes out real.
bool parseNumber(const std::string& s, SqlLiteral& lit)
{
    errno = 0;
    char* end = nullptr;
    if (s.find_first_of(".eE") == std::string::npos) {
        const long long v = std::strtoll(s.c_str(), &end, 10);
        if (errno == 0 && end && *end == '\0') {
            lit.kind = SqlLiteral::Integer;
            lit.i = v;
            return true;
        }
        errno = 0;
    }
    const double d = std::strtod(s.c_str(), &end);
    if (errno != 0 || !end || *end != '\0')
        return false;
    lit.kind = SqlLiteral::Real;
    lit.d = d;
    return true;
}

} // namespace kmdb::tsql
