// SQL Server's + (tsql_add) and LIKE, as SQLite functions of every connection.
#include "platform/db/SqlFunctions.h"
#include "platform/db/TextCollation.h"
#include "platform/db/TsqlDates.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace kmdb {

namespace {

// One operand of +: a number, or a text (a blob stays bytes).
struct Operand {
    int type = SQLITE_NULL;
    long long i = 0;
    double d = 0;
    std::string s;
};

Operand operandOf(sqlite3_value* v)
{
    Operand o;
    o.type = sqlite3_value_type(v);
    switch (o.type) {
    case SQLITE_INTEGER: o.i = sqlite3_value_int64(v); break;
    case SQLITE_FLOAT: o.d = sqlite3_value_double(v); break;
    case SQLITE_TEXT:
        o.s.assign(reinterpret_cast<const char*>(sqlite3_value_text(v)), static_cast<size_t>(sqlite3_value_bytes(v)));
        break;
    case SQLITE_BLOB:
        o.s.assign(static_cast<const char*>(sqlite3_value_blob(v)), static_cast<size_t>(sqlite3_value_bytes(v)));
        break;
    default: break;
    }
    return o;
}

bool isNumber(const Operand& o) { return o.type == SQLITE_INTEGER || o.type == SQLITE_FLOAT; }

// A text meeting a number converts to a number, as SQL Server converts it.
bool toNumber(Operand& o, std::string& error)
{
    size_t b = 0, e = o.s.size();
    while (b < e && o.s[b] == ' ')
        ++b;
    while (e > b && o.s[e - 1] == ' ')
        --e;
    const std::string s = o.s.substr(b, e - b);
    o.type = SQLITE_INTEGER;
    o.i = 0;
    if (s.empty())
        return true; // '' converts to 0
    char* end = nullptr;
    errno = 0;
    const long long i = std::strtoll(s.c_str(), &end, 10);
    if (errno == 0 && *end == '\0') {
        o.i = i;
        return true;
    }
    errno = 0;
    const double d = std::strtod(s.c_str(), &end);
    if (errno == 0 && *end == '\0' && s.find_first_of("xXnN") == std::string::npos) {
        o.type = SQLITE_FLOAT;
        o.d = d;
        return true;
    }
    error = "Conversion failed when converting the varchar value '" + o.s + "' to data type int.";
    return false;
}

// a + b into a.
bool add(Operand& a, Operand& b, std::string& error)
{
    const bool an = isNumber(a), bn = isNumber(b);
    if (!an && !bn) {
        a.s += b.s;
        if (b.type == SQLITE_TEXT)
            a.type = SQLITE_TEXT;
        return true;
    }
    if (an != bn) {
        Operand& text = an ? b : a;
        const Operand& num = an ? a : b;
        if (text.type == SQLITE_BLOB) {
            error = "Operand type clash: varbinary is incompatible with a number.";
            return false;
        }
        // A date held as text plus a number of days, as datetime + n.
        DateTimeValue date;
        bool hasDate = false;
        if (parseIsoDateTime(text.s.data(), text.s.size(), date, hasDate) && hasDate) {
            if (!addDays(date, num.type == SQLITE_INTEGER ? static_cast<double>(num.i) : num.d)) {
                error = "Adding a value to a 'datetime' column caused an overflow.";
                return false;
            }
            a.type = SQLITE_TEXT;
            a.s = formatDateTime(date);
            return true;
        }
        if (!toNumber(text, error))
            return false;
    }
    if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER) {
        if (__builtin_add_overflow(a.i, b.i, &a.i)) {
            error = "Arithmetic overflow error converting expression to data type bigint.";
            return false;
        }
        return true;
    }
    a.d = (a.type == SQLITE_INTEGER ? static_cast<double>(a.i) : a.d) + (b.type == SQLITE_INTEGER ? static_cast<double>(b.i) : b.d);
    a.type = SQLITE_FLOAT;
    return true;
}

// tsql_add(a, b, ...): ((a + b) + ...) with SQL Server's + on each pair.
void fnAdd(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int k = 0; k < argc; ++k)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    Operand acc = operandOf(argv[0]);
    std::string error;
    for (int k = 1; k < argc; ++k) {
        Operand next = operandOf(argv[k]);
        if (!add(acc, next, error)) {
            sqlite3_result_error(ctx, error.c_str(), -1);
            return;
        }
    }
    switch (acc.type) {
    case SQLITE_INTEGER: sqlite3_result_int64(ctx, acc.i); break;
    case SQLITE_FLOAT: sqlite3_result_double(ctx, acc.d); break;
    case SQLITE_BLOB: sqlite3_result_blob(ctx, acc.s.data(), static_cast<int>(acc.s.size()), SQLITE_TRANSIENT); break;
    default: sqlite3_result_text(ctx, acc.s.data(), static_cast<int>(acc.s.size()), SQLITE_TRANSIENT);
    }
}

std::u32string decode(const unsigned char* s, size_t n)
{
    std::u32string out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > n) {
            out.push_back(c); // not UTF-8: the byte itself
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (s[i + k] & 0x3F);
        out.push_back(foldCase(cp)); // as the text collation folds it
        i += len;
    }
    return out;
}

// A LIKE pattern read once per statement: %, _, [set], [^set], ranges, and
// an escape character.
struct LikePattern {
    enum Kind { Char, One, Any, Set };
    struct Elem {
        Kind kind;
        char32_t c = 0;
        bool negate = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };
    std::vector<Elem> elems;
    char32_t escape = 0; // 0: none
    bool matchesNothing = false;

    LikePattern(const std::u32string& p, char32_t esc) : escape(esc)
    {
        for (size_t i = 0; i < p.size(); ++i) {
            const char32_t c = p[i];
            if (esc && c == esc) {
                if (++i >= p.size()) {
                    matchesNothing = true;
                    return;
                }
                elems.push_back({Char, p[i], false, {}});
            } else if (c == '%') {
                if (elems.empty() || elems.back().kind != Any)
                    elems.push_back({Any, 0, false, {}});
            } else if (c == '_') {
                elems.push_back({One, 0, false, {}});
            } else if (c == '[') {
                Elem set{Set, 0, false, {}};
                size_t j = i + 1;
                if (j < p.size() && p[j] == '^') {
                    set.negate = true;
                    ++j;
                }
                bool closed = false;
                for (; j < p.size(); ++j) {
                    char32_t a = p[j];
                    if (a == ']') {
                        closed = true;
                        break;
                    }
                    if (esc && a == esc && j + 1 < p.size())
                        a = p[++j];
                    char32_t b = a;
                    if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
                        j += 2;
                        b = p[j];
                        if (esc && b == esc && j + 1 < p.size())
                            b = p[++j];
                    }
                    set.ranges.emplace_back(a, b);
                }
                if (!closed) {
                    matchesNothing = true; // an unclosed [ matches nothing
                    return;
                }
                elems.push_back(std::move(set));
                i = j;
            } else {
                elems.push_back({Char, c, false, {}});
            }
        }
    }

    bool one(const Elem& e, char32_t c) const
    {
        switch (e.kind) {
        case Char: return e.c == c;
        case One: return true;
        case Set: {
            bool in = false;
            for (const auto& r : e.ranges)
                in = in || (c >= r.first && c <= r.second);
            return in != e.negate;
        }
        default: return false;
        }
    }

    bool match(const char32_t* v, size_t n) const
    {
        if (matchesNothing)
            return false;
        size_t p = 0, i = 0, starP = std::string::npos, starI = 0;
        while (i < n) {
            if (p < elems.size() && elems[p].kind == Any) {
                starP = p++;
                starI = i;
            } else if (p < elems.size() && one(elems[p], v[i])) {
                ++p;
                ++i;
            } else if (starP != std::string::npos) {
                p = starP + 1;
                i = ++starI;
            } else {
                return false;
            }
        }
        while (p < elems.size() && elems[p].kind == Any)
            ++p;
        return p == elems.size();
    }
};

// like(pattern, value[, escape]): SQLite's LIKE operator calls it.
void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int k = 0; k < argc; ++k)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    char32_t esc = 0;
    if (argc == 3) {
        const std::u32string e = decode(sqlite3_value_text(argv[2]), static_cast<size_t>(sqlite3_value_bytes(argv[2])));
        if (e.size() != 1) {
            const std::string m = "The invalid escape character \"" +
                                  std::string(reinterpret_cast<const char*>(sqlite3_value_text(argv[2]))) +
                                  "\" was specified in a LIKE predicate.";
            sqlite3_result_error(ctx, m.c_str(), -1);
            return;
        }
        esc = e[0];
    }
    auto* cached = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<LikePattern> made;
    if (!cached || cached->escape != esc) {
        made.reset(new LikePattern(
            decode(sqlite3_value_text(argv[0]), static_cast<size_t>(sqlite3_value_bytes(argv[0]))), esc));
        cached = made.get();
    }
    const std::u32string v = decode(sqlite3_value_text(argv[1]), static_cast<size_t>(sqlite3_value_bytes(argv[1])));
    bool hit = cached->match(v.data(), v.size());
    // Trailing blanks of the value do not keep it from matching.
    for (size_t n = v.size(); !hit && n > 0 && v[n - 1] == ' ';)
        hit = cached->match(v.data(), --n);
    sqlite3_result_int(ctx, hit ? 1 : 0);
    if (made)
        sqlite3_set_auxdata(ctx, 0, made.release(), [](void* p) { delete static_cast<LikePattern*>(p); });
}

} // namespace

void registerTsqlFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "tsql_add", -1, flags, nullptr, fnAdd, nullptr, nullptr);
    sqlite3_create_function(db, "like", 2, flags, nullptr, fnLike, nullptr, nullptr);
    sqlite3_create_function(db, "like", 3, flags, nullptr, fnLike, nullptr, nullptr);
    registerDateFunctions(db);
}

} // namespace kmdb
