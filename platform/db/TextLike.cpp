// tsql_like: SQL Server's LIKE compared as the text collation compares.
// Built into the layer and, with KMDB_SQLITE_EXTENSION, into the loadable
// extension, where SQLite is reached through the routines the loading
// program hands over.
#include "platform/db/TextLike.h"
#include "platform/db/TextCollation.h"

#include "platform/db/ExtensionSqlite.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace kmdb {

namespace {

// The code point at s[i] and its length; a byte that starts no well-formed
// sequence stands for itself.
char32_t likeCodePoint(const unsigned char* s, size_t n, size_t i, size_t& length)
{
    int32_t next = static_cast<int32_t>(i);
    UChar32 c;
    U8_NEXT(s, next, static_cast<int32_t>(n), c);
    if (c < 0) {
        length = 1;
        return s[i];
    }
    length = static_cast<size_t>(next) - i;
    return static_cast<char32_t>(c);
}

// Where the character at s[i] ends: a code point and the combining marks
// after it, which the collation weighs with it.
size_t likeCharEnd(const unsigned char* s, size_t n, size_t i)
{
    size_t len = 0;
    likeCodePoint(s, n, i, len);
    i += len;
    while (i < n && s[i] >= 0xCC) { // U+0300, the first mark, starts 0xCC
        const char32_t c = likeCodePoint(s, n, i, len);
        if ((U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) == 0)
            break;
        i += len;
    }
    return i;
}

// Two characters in the collation's order. A lone blank is weighed as one:
// compareText would drop it as a trailing blank. The control character after
// it is one the collation ignores.
int compareChars(const char* a, size_t na, const char* b, size_t nb)
{
    static const char kBlank[] = " \x01";
    if (na == 1 && a[0] == ' ') {
        a = kBlank;
        na = 2;
    }
    if (nb == 1 && b[0] == ' ') {
        b = kBlank;
        nb = 2;
    }
    return compareText(a, static_cast<int>(na), b, static_cast<int>(nb));
}

// Each ASCII byte's place among the others as compareChars orders them
// (equal places for equal characters): plain ASCII patterns over ASCII values
// match by these alone.
const std::array<uint8_t, 128>& asciiPlaces()
{
    static const std::array<uint8_t, 128> places = [] {
        std::array<char, 128> bytes{};
        std::iota(bytes.begin(), bytes.end(), 0);
        std::stable_sort(bytes.begin(), bytes.end(),
                         [](char x, char y) { return compareChars(&x, 1, &y, 1) < 0; });
        std::array<uint8_t, 128> made{};
        uint8_t place = 0;
        for (size_t k = 1; k < bytes.size(); ++k) {
            if (compareChars(&bytes[k - 1], 1, &bytes[k], 1) != 0)
                ++place;
            made[static_cast<unsigned char>(bytes[k])] = place;
        }
        return made;
    }();
    return places;
}

// One character of a pattern: its bytes, and its place when it is one ASCII
// byte (-1 otherwise).
struct PatternChar {
    std::string text;
    int place = -1;

    PatternChar() = default;
    PatternChar(const unsigned char* s, size_t from, size_t to)
        : text(reinterpret_cast<const char*>(s) + from, to - from)
    {
        if (to == from + 1 && s[from] < 0x80)
            place = asciiPlaces()[s[from]];
    }
    // The character c of n bytes compared with this one.
    int compare(const char* c, size_t n) const
    {
        if (place >= 0 && n == 1 && static_cast<unsigned char>(*c) < 0x80)
            return asciiPlaces()[static_cast<unsigned char>(*c)] - place;
        return compareChars(c, n, text.data(), text.size());
    }
};

// A LIKE pattern read once per statement: %, _, [set], [^set], ranges, and
// an escape character.
struct CollatedPattern {
    enum Kind { Char, One, Any, Set };
    struct Range {
        PatternChar low, high;
        bool single;
    };
    struct Elem {
        Kind kind;
        PatternChar c;
        bool negate = false;
        std::vector<Range> ranges;
        std::array<uint64_t, 2> asciiMembers{}; // a set's, when the pattern is plain ASCII
    };
    std::vector<Elem> elems;
    char32_t escape = 0; // 0: none
    bool matchesNothing = false;
    bool wild = false;    // a %, _ or set
    bool ascii = false;   // every element plain ASCII
    std::string literal;  // without wildcards: the text it stands for
    size_t literalBlanks = 0; // and that text's trailing blanks

    CollatedPattern(const unsigned char* p, size_t n, char32_t esc) : escape(esc)
    {
        size_t len = 0;
        for (size_t i = 0; i < n;) {
            const char32_t c = likeCodePoint(p, n, i, len);
            if (esc && c == esc) {
                if (i + len >= n) {
                    matchesNothing = true;
                    return;
                }
                i = addChar(p, n, i + len);
            } else if (c == '%') {
                wild = true;
                if (elems.empty() || elems.back().kind != Any)
                    elems.push_back({Any, {}, false, {}, {}});
                ++i;
            } else if (c == '_') {
                wild = true;
                elems.push_back({One, {}, false, {}, {}});
                ++i;
            } else if (c == '[') {
                wild = true;
                if (!addSet(p, n, i)) {
                    matchesNothing = true; // an unclosed [ matches nothing
                    return;
                }
            } else {
                i = addChar(p, n, i);
            }
        }
        for (size_t k = literal.size(); k > 0 && literal[k - 1] == ' '; --k)
            ++literalBlanks;
        ascii = wild && asciiOnly();
    }

    size_t addChar(const unsigned char* p, size_t n, size_t at)
    {
        const size_t end = likeCharEnd(p, n, at);
        elems.push_back({Char, PatternChar(p, at, end), false, {}, {}});
        literal.append(reinterpret_cast<const char*>(p) + at, end - at);
        return end;
    }

    // The set opening at p[at]; at moves past its ']'. False when unclosed.
    bool addSet(const unsigned char* p, size_t n, size_t& at)
    {
        Elem set{Set, {}, false, {}, {}};
        size_t j = at + 1;
        if (j < n && p[j] == '^') {
            set.negate = true;
            ++j;
        }
        size_t len = 0;
        // One character of the set at p[j], an escaped one too; j moves past it.
        const auto member = [&](size_t& k) {
            if (escape && k + 1 < n && likeCodePoint(p, n, k, len) == escape && k + len < n)
                k += len;
            const size_t end = likeCharEnd(p, n, k);
            PatternChar c(p, k, end);
            k = end;
            return c;
        };
        while (j < n && p[j] != ']') {
            PatternChar low = member(j);
            if (j + 1 < n && p[j] == '-' && p[j + 1] != ']') {
                ++j;
                PatternChar high = member(j);
                set.ranges.push_back({std::move(low), std::move(high), false});
            } else {
                PatternChar same = low;
                set.ranges.push_back({std::move(low), std::move(same), true});
            }
        }
        if (j >= n)
            return false;
        elems.push_back(std::move(set));
        at = j + 1;
        return true;
    }

    static bool one(const Elem& e, const char* c, size_t n)
    {
        switch (e.kind) {
        case Char: return e.c.compare(c, n) == 0;
        case One: return true;
        case Set: {
            bool in = false;
            for (size_t k = 0; k < e.ranges.size() && !in; ++k) {
                const Range& r = e.ranges[k];
                in = r.single ? r.low.compare(c, n) == 0 : r.low.compare(c, n) >= 0 && r.high.compare(c, n) <= 0;
            }
            return in != e.negate;
        }
        default: return false;
        }
    }

    // Whether every element is one of plain ASCII; then each set's ASCII
    // members as bits, so that an ASCII value matches by table lookups alone.
    bool asciiOnly()
    {
        const std::array<uint8_t, 128>& places = asciiPlaces();
        for (Elem& e : elems) {
            if (e.kind == Char && e.c.place < 0)
                return false;
            if (e.kind != Set)
                continue;
            for (const Range& r : e.ranges)
                if (r.low.place < 0 || r.high.place < 0)
                    return false;
            for (unsigned b = 0; b < 128; ++b) {
                bool in = false;
                for (const Range& r : e.ranges)
                    in = in || (r.low.place <= places[b] && places[b] <= r.high.place);
                if (in != e.negate)
                    e.asciiMembers[b >> 6] |= uint64_t{1} << (b & 63);
            }
        }
        return true;
    }

    // The first `count` characters of a value match; test(e, i) tells
    // whether its i-th matches the element e (not a %).
    template <class Test>
    bool match(const Test& test, size_t count) const
    {
        const size_t m = elems.size();
        size_t p = 0, i = 0, starP = std::string::npos, starI = 0;
        while (i < count) {
            if (p < m && elems[p].kind == Any) {
                starP = p++;
                starI = i;
            } else if (p < m && test(elems[p], i)) {
                ++p;
                ++i;
            } else if (starP != std::string::npos) {
                p = starP + 1;
                i = ++starI;
            } else {
                return false;
            }
        }
        while (p < m && elems[p].kind == Any)
            ++p;
        return p == m;
    }

    // A value of count characters matches, or one that is the same without
    // some of its trailing blanks; blank(i) tells whether its i-th is one.
    template <class Test, class Blank>
    bool matchTrimmed(const Test& test, const Blank& blank, size_t count) const
    {
        if (match(test, count))
            return true;
        while (count > 0 && blank(count - 1))
            if (match(test, --count))
                return true;
        return false;
    }

    bool matches(const unsigned char* v, size_t n) const
    {
        if (matchesNothing)
            return false;
        if (!wild) {
            size_t blanks = 0;
            while (blanks < n && v[n - 1 - blanks] == ' ')
                ++blanks;
            return blanks >= literalBlanks &&
                   compareText(reinterpret_cast<const char*>(v), static_cast<int>(n), literal.data(),
                               static_cast<int>(literal.size())) == 0;
        }
        const char* text = reinterpret_cast<const char*>(v);
        if (std::all_of(v, v + n, [](unsigned char b) { return b < 0x80; })) {
            const auto blank = [v](size_t i) { return v[i] == ' '; };
            if (!ascii)
                return matchTrimmed([text](const Elem& e, size_t i) { return one(e, text + i, 1); }, blank, n);
            const uint8_t* places = asciiPlaces().data();
            return matchTrimmed(
                [v, places](const Elem& e, size_t i) {
                    const unsigned char b = v[i];
                    switch (e.kind) {
                    case Char: return places[b] == e.c.place;
                    case Set: return ((e.asciiMembers[b >> 6] >> (b & 63)) & 1) != 0;
                    default: return true;
                    }
                },
                blank, n);
        }
        std::vector<uint32_t> starts; // of each character, and the end
        starts.reserve(n + 1);
        for (size_t i = 0; i < n; i = likeCharEnd(v, n, i))
            starts.push_back(static_cast<uint32_t>(i));
        starts.push_back(static_cast<uint32_t>(n));
        return matchTrimmed(
            [&](const Elem& e, size_t i) { return one(e, text + starts[i], starts[i + 1] - starts[i]); },
            [&](size_t i) { return starts[i + 1] - starts[i] == 1 && v[starts[i]] == ' '; }, starts.size() - 1);
    }
};

// tsql_like(value, pattern[, escape]).
void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int k = 0; k < argc; ++k)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    char32_t esc = 0;
    if (argc == 3) {
        const unsigned char* e = sqlite3_value_text(argv[2]);
        const size_t n = static_cast<size_t>(sqlite3_value_bytes(argv[2]));
        size_t len = 0;
        if (n > 0)
            esc = likeCodePoint(e, n, 0, len);
        if (n == 0 || len != n) {
            const std::string m = "The invalid escape character \"" + std::string(reinterpret_cast<const char*>(e)) +
                                  "\" was specified in a LIKE predicate.";
            sqlite3_result_error(ctx, m.c_str(), -1);
            return;
        }
    }
    auto* cached = static_cast<CollatedPattern*>(sqlite3_get_auxdata(ctx, 1));
    std::unique_ptr<CollatedPattern> made;
    if (!cached || cached->escape != esc) {
        made.reset(new CollatedPattern(sqlite3_value_text(argv[1]), static_cast<size_t>(sqlite3_value_bytes(argv[1])),
                                       esc));
        cached = made.get();
    }
    const unsigned char* v = sqlite3_value_text(argv[0]);
    const bool hit = v && cached->matches(v, static_cast<size_t>(sqlite3_value_bytes(argv[0])));
    sqlite3_result_int(ctx, hit ? 1 : 0);
    if (made)
        sqlite3_set_auxdata(ctx, 1, made.release(), [](void* p) { delete static_cast<CollatedPattern*>(p); });
}

} // namespace

int registerTextLike(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(db, "tsql_like", 2, flags, nullptr, fnLike, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "tsql_like", 3, flags, nullptr, fnLike, nullptr, nullptr, nullptr);
    return rc;
}

} // namespace kmdb
