// The layer's text collation and UPPER/LOWER, on ICU. Built into the layer
// and, with KMDB_SQLITE_EXTENSION, into the loadable extension, where SQLite
// is reached through the routines the loading program hands over.
#include "platform/db/TextCollation.h"
#include "platform/db/TextLike.h"

#include "platform/db/ExtensionSqlite.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace kmdb {

namespace {

// Moved on with every change of the order compareText gives around ICU's
// (the blanks it strips, how ill-formed bytes compare): a file's text
// indexes are then built again.
constexpr int kTextOrderRules = 2;

// The next byte from *at on that is no part of a well-formed character
// (ICU's U8_NEXT: Unicode's table 3-7, no overlong forms, surrogates or code
// points past U+10FFFF), -1 at the end.
int nextIllFormed(const unsigned char* s, int n, int* at)
{
    while (*at < n) {
        int32_t next = *at;
        UChar32 c;
        U8_NEXT(s, next, n, c);
        if (c < 0)
            return s[(*at)++];
        *at = next;
    }
    return -1;
}

// ICU reads every ill-formed sequence as U+FFFD, so texts that differ in
// those bytes alone would be one key. Texts ICU finds equal are ordered by
// their ill-formed bytes, in order, as bytes (a text without them first):
// each text's own sequence decides, so the order stays total.
int illFormedOrder(const char* a, int aBytes, const char* b, int bBytes)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (int i = 0, j = 0;;) {
        const int c = nextIllFormed(x, aBytes, &i), d = nextIllFormed(y, bBytes, &j);
        if (c != d)
            return c < d ? -1 : 1;
        if (c < 0)
            return 0;
    }
}

int icuOrder(const UCollator* collator, const char* a, int aBytes, const char* b, int bBytes)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(collator, a, aBytes, b, bBytes, &status);
    if (U_SUCCESS(status))
        return r != UCOL_EQUAL ? r : illFormedOrder(a, aBytes, b, bBytes);
    const int c = std::memcmp(a, b, static_cast<size_t>(std::min(aBytes, bBytes)));
    return c ? c : aBytes - bBytes;
}

// ICU's collator, opened once and only read after: ICU allows reading one
// collator from many threads at once.
struct Icu {
    UCollator* collator = nullptr; // null when ICU could not open it
    // A plain ASCII byte's place in the collator's order (its primary
    // weight, case folded), 0 for a byte the collator ignores. Two ASCII
    // texts compare as these weights of their bytes do, ignored bytes left
    // out: the tests check it against the collator.
    std::array<uint8_t, 128> weight{};

    Icu()
    {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* opened = ucol_open("", &status); // the root order
        if (U_FAILURE(status))
            return;
        // Secondary strength: case ignored, accents kept.
        ucol_setStrength(opened, UCOL_SECONDARY);
        std::array<char, 128> bytes{};
        std::iota(bytes.begin(), bytes.end(), 0);
        std::stable_sort(bytes.begin(), bytes.end(),
                         [&](char x, char y) { return icuOrder(opened, &x, 1, &y, 1) < 0; });
        uint8_t next = 0;
        for (size_t k = 0; k < bytes.size(); ++k) {
            const char c = bytes[k];
            if (icuOrder(opened, &c, 1, "", 0) == 0)
                continue; // ignored: weight 0
            if (next == 0 || icuOrder(opened, &bytes[k - 1], 1, &c, 1) != 0)
                ++next;
            weight[static_cast<unsigned char>(c)] = next;
        }
        collator = opened;
    }
    Icu(const Icu&) = delete;
    Icu& operator=(const Icu&) = delete;
#ifdef KMDB_SQLITE_EXTENSION
    // The extension is unloaded with the last connection that loaded it;
    // the layer's own stay for the process, which threads may outlive.
    ~Icu()
    {
        ucol_close(collator);
    }
#endif
};

const Icu& icu()
{
    static const Icu made;
    return made;
}

int trimmedLength(const char* s, int n)
{
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return n;
}

// The weights of plain ASCII decide until a byte of another character comes
// before an answer: ICU then compares the whole texts. Equal bytes weigh
// alike, so they are passed over without a look at the table.
int compareTrimmed(const Icu& m, const char* a, int na, const char* b, int nb)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    int i = 0, j = 0;
    while (i < na && j < nb) {
        const unsigned char c = x[i], d = y[j];
        if (c == d && c < 0x80) {
            ++i;
            ++j;
            continue;
        }
        if ((c | d) >= 0x80)
            return icuOrder(m.collator, a, na, b, nb);
        const uint8_t wc = m.weight[c], wd = m.weight[d];
        if (wc == 0 || wd == 0) { // ignored
            i += wc == 0;
            j += wd == 0;
            continue;
        }
        if (wc != wd) {
            // A mark after either letter may join it: ICU reads that.
            if ((i + 1 < na && x[i + 1] >= 0x80) || (j + 1 < nb && y[j + 1] >= 0x80))
                return icuOrder(m.collator, a, na, b, nb);
            return wc < wd ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // One text has ended: the other is larger if anything it has left counts.
    const unsigned char* rest = i < na ? x : y;
    int k = i < na ? i : j;
    const int n = i < na ? na : nb;
    while (k < n && rest[k] < 0x80 && m.weight[rest[k]] == 0)
        ++k;
    if (k == n)
        return 0;
    if (rest[k] >= 0x80)
        return icuOrder(m.collator, a, na, b, nb);
    return i < na ? 1 : -1;
}

int collate(void*, int aBytes, const void* a, int bBytes, const void* b)
{
    return compareText(static_cast<const char*>(a), aBytes, static_cast<const char*>(b), bBytes);
}

// Case mapped into out, a character for a character (ICU's simple case
// mapping), as SQL Server's UPPER and LOWER: 'ß' and 'ﬁ' stay as they are,
// so a text keeps its length and equals its UPPER under the collation.
// Bytes that are no UTF-8 are kept as they are.
void mapCase(const char* s, int n, bool upper, std::string& out)
{
    out.assign(s, static_cast<size_t>(n));
    bool ascii = true;
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        ascii = ascii && u < 0x80;
        if (upper && u >= 'a' && u <= 'z')
            c = static_cast<char>(u - 32);
        else if (!upper && u >= 'A' && u <= 'Z')
            c = static_cast<char>(u + 32);
    }
    if (ascii)
        return;
    out.clear();
    const auto* bytes = reinterpret_cast<const uint8_t*>(s);
    for (int32_t i = 0; i < n;) {
        const int32_t from = i;
        UChar32 c;
        U8_NEXT(bytes, i, n, c);
        if (c < 0) {
            out.append(s + from, static_cast<size_t>(i - from));
            continue;
        }
        const UChar32 mapped = upper ? u_toupper(c) : u_tolower(c);
        uint8_t encoded[U8_MAX_LENGTH];
        int32_t length = 0;
        UBool error = false;
        U8_APPEND(encoded, length, U8_MAX_LENGTH, mapped, error);
        if (error)
            out.append(s + from, static_cast<size_t>(i - from));
        else
            out.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(length));
    }
}

void fnCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const char* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    std::string out;
    if (!s) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    mapCase(s, n, sqlite3_user_data(ctx) != nullptr, out);
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

} // namespace

int compareText(const char* a, int aBytes, const char* b, int bBytes)
{
    const Icu& m = icu();
    aBytes = trimmedLength(a, aBytes);
    bBytes = trimmedLength(b, bBytes);
    if (!m.collator) {
        const int c = std::memcmp(a, b, static_cast<size_t>(std::min(aBytes, bBytes)));
        return c ? c : aBytes - bBytes;
    }
    return compareTrimmed(m, a, aBytes, b, bBytes);
}

int compareTextWithIcu(const char* a, int aBytes, const char* b, int bBytes)
{
    return icuOrder(icu().collator, a, trimmedLength(a, aBytes), b, trimmedLength(b, bBytes));
}

std::string textCollationVersion()
{
    UVersionInfo v{};
    if (icu().collator)
        ucol_getVersion(icu().collator, v);
    char text[64];
    std::snprintf(text, sizeof text, "ICU collator %u.%u.%u.%u, rules %d", v[0], v[1], v[2], v[3], kTextOrderRules);
    return text;
}

std::string upperText(const std::string& text)
{
    std::string out;
    mapCase(text.data(), static_cast<int>(text.size()), true, out);
    return out;
}

std::string lowerText(const std::string& text)
{
    std::string out;
    mapCase(text.data(), static_cast<int>(text.size()), false, out);
    return out;
}

int registerTextCollation(sqlite3* db)
{
    if (!icu().collator)
        return SQLITE_ERROR;
    // The Bloom filters SQLite 3.38 to 3.40 put before a join's index
    // lookups hash a text by its length, so texts the collation finds equal
    // at other lengths ('Gold', 'gold  ') would miss each other: the
    // connection makes none (SQLite's optimisation bit SQLITE_BloomFilter).
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db, 0x00080000);
    // Under names of the layer's own: SQLite's upper(), lower() and LIKE stay
    // SQLite's, so an index, view or trigger a host builds on them holds the
    // same whichever program writes the row.
    static int upper = 1;
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, nullptr, collate, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "tsql_upper", 1, flags, &upper, fnCase, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "tsql_lower", 1, flags, nullptr, fnCase, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = registerTextLike(db);
    return rc;
}

} // namespace kmdb
