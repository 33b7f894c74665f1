#include "platform/db/TSqlAdapter.h"
#include "platform/db/tsql/Lexer.h"
#include "platform/db/tsql/Rewrite.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kmdb {

using namespace tsql;

// The shape of a text: its literals replaced by a marker, their values pulled
// out. Texts of one shape adapt alike, so the adapted SQL is kept per shape and
// a text that repeats with other values is only scanned, not re-adapted.
// False when the text has something the scan does not follow.
namespace {

// What a character may start, for the scan below: most are plain text (an N
// too: whether it opens N'x' is seen at the quote).
enum : uint8_t { kPlain, kQuote, kDigit, kRefuse, kMaybeComment };
const std::array<uint8_t, 256> kClass = [] {
    std::array<uint8_t, 256> t{};
    t['\''] = kQuote;
    for (int d = '0'; d <= '9'; ++d)
        t[static_cast<size_t>(d)] = kDigit;
    t['['] = t['"'] = t[1] = t[2] = kRefuse;
    t['-'] = t['/'] = kMaybeComment;
    return t;
}();

// The first character at or after i that is not plain text (n when none):
// sixteen at a time where the processor allows, as most of a text is plain.
inline size_t skipPlain(const char* p, size_t n, size_t i)
{
#ifdef __SSE2__
    // c in [first, first + span], unsigned.
    const auto within = [](__m128i c, char first, char span) {
        const __m128i d = _mm_sub_epi8(c, _mm_set1_epi8(first));
        return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(span)), d);
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('\'')),
                                                        _mm_cmpeq_epi8(c, _mm_set1_epi8('['))),
                                           _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('"')),
                                                        _mm_cmpeq_epi8(c, _mm_set1_epi8('-'))));
        const __m128i special = _mm_or_si128(
            _mm_or_si128(marks, _mm_cmpeq_epi8(c, _mm_set1_epi8('/'))),
            _mm_or_si128(within(c, '0', 9), within(c, 1, 1)));
        const int mask = _mm_movemask_epi8(special);
        if (mask != 0)
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (i < n && kClass[static_cast<unsigned char>(p[i])] == kPlain)
        ++i;
    return i;
}

bool afterWordChar(const char* p, size_t i)
{
    if (i == 0)
        return false;
    const unsigned char c = static_cast<unsigned char>(p[i - 1]);
    return isWordChar(c) || c == '@';
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The number of TOP n or TOP (n): the adapter writes it into the text as the
// LIMIT, so it belongs to the shape rather than to the values.
bool isTopCount(const char* p, size_t i)
{
    size_t k = i;
    while (k > 0 && isBlank(p[k - 1]))
        --k;
    if (k > 0 && p[k - 1] == '(')
        for (--k; k > 0 && isBlank(p[k - 1]);)
            --k;
    return k >= 3 && (p[k - 3] | 0x20) == 't' && (p[k - 2] | 0x20) == 'o' && (p[k - 1] | 0x20) == 'p' &&
           !(k > 3 && isWordChar(static_cast<unsigned char>(p[k - 4])));
}

// Before a literal that may open a list: 2 for '(', 1 for a blank or a sign.
const std::array<uint8_t, 256> kListGap = [] {
    std::array<uint8_t, 256> t{};
    t['('] = 2;
    t[' '] = t['\t'] = t['\n'] = t['\r'] = t['-'] = 1;
    return t;
}();

// A literal right after '(', or after a blank or a sign that follows '(', a
// blank or a sign, may open a list; most follow '= ' or ', ' and are ruled
// out by two looks back.
inline bool mayOpenList(const char* p, size_t i, size_t copied)
{
    if (i <= copied + 1)
        return i == copied + 1 && kListGap[static_cast<unsigned char>(p[i - 1])] == 2;
    const uint8_t a = kListGap[static_cast<unsigned char>(p[i - 1])];
    return a == 2 || (a == 1 && kListGap[static_cast<unsigned char>(p[i - 2])] != 0);
}

// Reads a number at p[i] as the passes read it; j gets the end. False when the
// full pass must see it (exponents, hex, odd forms).
bool scanNumber(const char* p, size_t n, size_t i, size_t& j, SqlLiteral& lit)
{
    j = i;
    while (j < n && static_cast<unsigned char>(p[j] - '0') <= 9)
        ++j;
    const bool whole = !(j < n && p[j] == '.');
    while (j < n && (static_cast<unsigned char>(p[j] - '0') <= 9 || p[j] == '.'))
        ++j;
    if (j < n && (isWordChar(static_cast<unsigned char>(p[j])) || p[j] == '@'))
        return false; // exponents, hex, odd forms: leave to the full pass
    if (whole && j - i < 19) {
        long long v = 0;
        for (size_t k = i; k < j; ++k)
            v = v * 10 + (p[k] - '0');
        lit.i = v;
        return true;
    }
    return parseNumber(std::string(p + i, j - i), lit);
}

// Reads a text literal 'x' or N'x' at p[i]; j gets the end.
bool scanText(const char* p, size_t n, size_t i, size_t& j, SqlLiteral& lit)
{
    j = p[i] == '\'' ? i + 1 : i + 2;
    lit.kind = SqlLiteral::Text;
    for (;;) {
        const void* q = j < n ? std::memchr(p + j, '\'', n - j) : nullptr;
        if (!q)
            return false;
        const size_t k = static_cast<size_t>(static_cast<const char*>(q) - p);
        lit.text.append(p + j, k - j);
        if (k + 1 < n && p[k + 1] == '\'') {
            lit.text += '\'';
            j = k + 2;
            continue;
        }
        j = k + 1;
        return true;
    }
}

// The literal at p[i] opens a literal-only IN list: its '(' at `open`, its
// ')' at `close`, the values as the JSON array the passes bind. Texts of
// every list length share one shape. A short list of numbers is no such list:
// the passes keep it as written, so its values are pulled one by one.
bool inList(const char* p, size_t n, size_t i, size_t copied, size_t& open, size_t& close, std::string& json)
{
    size_t items = 0;
    bool texts = false;
    size_t b = i;
    while (b > copied && isBlank(p[b - 1]))
        --b;
    if (b > copied && p[b - 1] == '-')
        for (--b; b > copied && isBlank(p[b - 1]);)
            --b;
    if (b <= copied || p[b - 1] != '(')
        return false;
    open = b - 1;
    while (b > copied + 1 && isBlank(p[b - 2]))
        --b;
    if (b < copied + 3 || (p[b - 2] | 0x20) != 'n' || (p[b - 3] | 0x20) != 'i' || afterWordChar(p, b - 3))
        return false;
    json = "[";
    size_t k = open + 1;
    for (;;) {
        while (k < n && isBlank(p[k]))
            ++k;
        const bool negative = k < n && p[k] == '-';
        if (negative)
            for (++k; k < n && isBlank(p[k]);)
                ++k;
        if (k >= n)
            return false;
        SqlLiteral lit;
        size_t j;
        if (p[k] >= '0' && p[k] <= '9') {
            if (!scanNumber(p, n, k, j, lit))
                return false;
            lit.i = negative ? -lit.i : lit.i;
            lit.d = negative ? -lit.d : lit.d;
        } else if (!negative && (p[k] == '\'' || ((p[k] | 0x20) == 'n' && k + 1 < n && p[k + 1] == '\''))) {
            if (!scanText(p, n, k, j, lit))
                return false;
            texts = true;
        } else {
            return false;
        }
        if (json.size() > 1)
            json += ',';
        appendJsonValue(json, lit);
        ++items;
        for (k = j; k < n && isBlank(p[k]);)
            ++k;
        if (k < n && p[k] == ',') {
            ++k;
            continue;
        }
        if (k < n && p[k] == ')') {
            close = k;
            json += ']';
            return texts || items > kMaxShortInList;
        }
        return false;
    }
}

// A literal IN list at p[i]: its marker and one value for the whole list.
__attribute__((noinline)) bool takeList(const char* p, size_t n, size_t& i, size_t& copied, std::string& shape,
                                        std::vector<SqlLiteral>& literals, std::vector<TextSpan>* spans)
{
    size_t open, close;
    std::string json;
    if (!inList(p, n, i, copied, open, close, json))
        return false;
    if (spans)
        spans->emplace_back(open + 1, close);
    shape.append(p + copied, open + 1 - copied);
    shape += '\x04';
    literals.emplace_back();
    literals.back().kind = SqlLiteral::Text;
    literals.back().text = std::move(json);
    copied = close;
    i = close + 1;
    return true;
}

} // namespace

bool shapeOf(const std::string& s, std::string& shape, std::vector<SqlLiteral>& literals, std::vector<TextSpan>* spans)
{
    shape.clear();
    literals.clear();
    if (spans)
        spans->clear();
    shape.reserve(s.size());
    const size_t n = s.size();
    const char* p = s.data();
    size_t i = 0;
    size_t copied = 0; // plain text before i not yet in shape
    while (i < n) {
        i = skipPlain(p, n, i); // runs of plain text, the most of any text
        if (i == n)
            break;
        const unsigned char c = static_cast<unsigned char>(p[i]);
        const uint8_t kind = kClass[c];
        if (kind == kMaybeComment && !(i + 1 < n && p[i + 1] == (c == '-' ? '-' : '*'))) {
            ++i;
            continue;
        }
        if (kind == kRefuse || kind == kMaybeComment)
            return false; // quoted names and comments may hold anything
        if (kind == kDigit && afterWordChar(p, i)) {
            ++i;
            continue;
        }
        // Where the literal starts: N'x' at its N.
        size_t at = i;
        if (kind == kQuote && i > copied && (p[i - 1] | 0x20) == 'n' && !afterWordChar(p, i - 1))
            at = i - 1;
        if (mayOpenList(p, at, copied) && takeList(p, n, at, copied, shape, literals, spans)) {
            i = at;
            continue;
        }
        if (kind == kDigit) {
            size_t j = i;
            bool whole = true;
            for (; j < n && ((p[j] >= '0' && p[j] <= '9') || p[j] == '.'); ++j)
                if (p[j] == '.')
                    whole = false;
            if (j < n && (isWordChar(static_cast<unsigned char>(p[j])) || p[j] == '@' || p[j] == '.'))
                return false; // exponents, hex, odd forms: leave to the full pass
            if (whole && isTopCount(p, i)) {
                i = j; // stays in the shape's text
                continue;
            }
            SqlLiteral lit;
            if (whole && j - i < 19) {
                long long v = 0;
                for (size_t k = i; k < j; ++k)
                    v = v * 10 + (p[k] - '0');
                lit.i = v;
            } else if (!parseNumber(std::string(p + i, j - i), lit)) {
                return false;
            }
            shape.append(p + copied, i - copied);
            shape += '\x02';
            literals.push_back(std::move(lit));
            if (spans)
                spans->emplace_back(i, j);
            i = copied = j;
            continue;
        }
        // A text literal, 'x' or N'x'.
        shape.append(p + copied, at - copied);
        literals.emplace_back();
        size_t j;
        if (!scanText(p, n, at, j, literals.back()))
            return false;
        shape += '\x01';
        if (spans)
            spans->emplace_back(at, j);
        i = copied = j;
    }
    shape.append(p + copied, n - copied);
    return true;
}

namespace {

// The adapted text of a shape. Literals the passes keep in the text (a
// CAST's length, say) are the shape's `fixed` ones: a text of the shape
// adapts alike only when it holds the same values there.
struct ShapeEntry {
    std::string sql;
    std::vector<std::string> variables;
    std::vector<uint32_t> fixed;           // indexes into the shape's literals, ascending
    std::vector<SqlLiteral> fixedValues;
};

constexpr size_t kShapeCacheSize = 2048;
thread_local std::unordered_map<std::string, ShapeEntry> t_shapes;

// The literals of the shape the passes kept in the text, when the pulled ones
// are the shape's in order with some left out, in only one way: then which
// ones stayed is known for certain. False when there is no such way or more
// than one.
bool keptLiterals(const std::vector<SqlLiteral>& pulled, const std::vector<SqlLiteral>& shape,
                  std::vector<uint32_t>& kept)
{
    if (pulled.size() >= shape.size())
        return false;
    // The first and the last way of matching each pulled literal: one way
    // when they agree.
    std::vector<size_t> first(pulled.size()), last(pulled.size());
    size_t s = 0;
    for (size_t p = 0; p < pulled.size(); ++p, ++s) {
        while (s < shape.size() && !sameLiteral(pulled[p], shape[s]))
            ++s;
        if (s == shape.size())
            return false;
        first[p] = s;
    }
    s = shape.size();
    for (size_t p = pulled.size(); p-- > 0;) {
        while (s-- > 0 && !sameLiteral(pulled[p], shape[s])) {
        }
        last[p] = s;
    }
    if (first != last)
        return false;
    kept.clear();
    for (size_t i = 0, p = 0; i < shape.size(); ++i) {
        if (p < first.size() && first[p] == i)
            ++p;
        else
            kept.push_back(static_cast<uint32_t>(i));
    }
    return true;
}

} // namespace

bool sameLiteral(const SqlLiteral& a, const SqlLiteral& b)
{
    return a.kind == b.kind && a.i == b.i && a.text == b.text && (a.kind != SqlLiteral::Real || a.d == b.d);
}

bool sameLiterals(const std::vector<SqlLiteral>& a, const std::vector<SqlLiteral>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameLiteral(a[i], b[i]))
            return false;
    return true;
}

AdaptedSql adaptTSql(const std::string& text, const AdaptOptions& options)
{
    bool textOnly = true;
    return adaptTSql(text, options, textOnly);
}

AdaptedSql adaptTSql(const std::string& text, const AdaptOptions& options, bool& textOnly)
{
    textOnly = true;
    if (!options.parameterize || options.orBalanceThreshold != AdaptOptions().orBalanceThreshold)
        return adaptFully(text, options, textOnly);
    thread_local std::string key; // the shape: kept, to reuse its buffer
    std::vector<SqlLiteral> literals;
    literals.reserve(8);
    if (!shapeOf(text, key, literals) || literals.size() > kMaxParameters)
        return adaptFully(text, options, textOnly);
    key += '\x03';
    key += std::to_string(options.firstParameter);
    auto it = t_shapes.find(key);
    if (it != t_shapes.end()) {
        const ShapeEntry& e = it->second;
        bool same = true;
        for (size_t k = 0; k < e.fixed.size() && same; ++k)
            same = sameLiteral(literals[e.fixed[k]], e.fixedValues[k]);
        if (same) {
            AdaptedSql hit;
            hit.sql = e.sql;
            hit.variables = e.variables;
            if (e.fixed.empty()) {
                hit.literals = std::move(literals);
            } else {
                hit.literals.reserve(literals.size() - e.fixed.size());
                for (size_t i = 0, k = 0; i < literals.size(); ++i) {
                    if (k < e.fixed.size() && e.fixed[k] == i)
                        ++k;
                    else
                        hit.literals.push_back(std::move(literals[i]));
                }
            }
            return hit;
        }
    }
    bool& cacheable = textOnly;
    AdaptedSql full = adaptFully(text, options, cacheable);
    // Kept when the literals became parameters in the text's order, maybe with
    // some kept in the text: then another text of this shape, holding the same
    // values where those stand, differs only in the values bound.
    if (!cacheable || !full.error.empty())
        return full;
    ShapeEntry entry{full.sql, full.variables, {}, {}};
    if (!sameLiterals(full.literals, literals)) {
        if (!keptLiterals(full.literals, literals, entry.fixed))
            return full;
        for (uint32_t i : entry.fixed)
            entry.fixedValues.push_back(literals[i]);
    }
    if (t_shapes.size() >= kShapeCacheSize)
        t_shapes.clear();
    t_shapes[key] = std::move(entry);
    return full;
}

} // namespace kmdb
