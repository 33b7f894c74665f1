// SQL Server's + (tsql_add), as an SQLite function of every connection.
#include "platform/db/SqlFunctions.h"
#include "platform/db/TsqlDates.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace kmdb {

namespace {

// One operand of +: a number, or a text (a blob stays bytes).
struct Operand {
    // Only the member matching type holds the value: i for SQLITE_INTEGER, d for SQLITE_FLOAT, and
    // s for both text and blob bytes.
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
        // Text and blob are copied with their byte count, so the operand outlives the
        // sqlite3_value and keeps any embedded NUL bytes.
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
    // Only spaces are trimmed, so ' 42 ' converts to 42 but a tab stays and makes the text
    // unconvertible.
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
    // The *end check turns away trailing characters such as '12a'; a whole number too large for
    // long long sets errno and falls through to strtod, becoming a float.
    const long long i = std::strtoll(s.c_str(), &end, 10);
    if (errno == 0 && *end == '\0') {
        o.i = i;
        return true;
    }
    errno = 0;
    const double d = std::strtod(s.c_str(), &end);
    // Hex, inf and nan forms that strtod would accept are turned away by looking for x or n
    // anywhere in the text.
    if (errno == 0 && *end == '\0' && s.find_first_of("xXnN") == std::string::npos) {
        o.type = SQLITE_FLOAT;
        o.d = d;
        return true;
    }
    // The message quotes the text as given, with its spaces.
    error = "Conversion failed when converting the varchar value '" + o.s + "' to data type int.";
    return false;
}

// a + b into a.
bool add(Operand& a, Operand& b, std::string& error)
{
    const bool an = isNumber(a), bn = isNumber(b);
    // Two non-numbers concatenate: blob with blob stays a blob, and any text involved makes the
    // result text.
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
        // A time alone (hasDate false) is not added to as a date; it goes on to number conversion,
        // which fails for 'hh:mm'.
        if (parseIsoDateTime(text.s.data(), text.s.size(), date, hasDate) && hasDate) {
            // A fractional count moves the time of day too: a date text plus 1.5 moves a day and
            // twelve hours and comes back as formatted text.
            if (!addDays(date, num.type == SQLITE_INTEGER ? static_cast<double>(num.i) : num.d)) {
                error = "Adding a value to a 'datetime' column caused an overflow.";
                return false;
            }
            a.type = SQLITE_TEXT;
            a.s = formatDateTime(date);
            return true;
        }
        // text refers to a or b itself, so after the conversion both operands are numbers.
        if (!toNumber(text, error))
            return false;
    }
    if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER) {
        // On overflow the builtin returns true, so LLONG_MAX + 1 is an error and not a wrapped
        // sum.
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
    // Any NULL argument makes the whole result NULL before any operand is read.
    for (int k = 0; k < argc; ++k)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    Operand acc = operandOf(argv[0]);
    std::string error;
    // A left fold: 'a' + 'b' + 1 first gives 'ab', then fails converting 'ab' to a number.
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
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since acc goes away on return.
    case SQLITE_BLOB: sqlite3_result_blob(ctx, acc.s.data(), static_cast<int>(acc.s.size()), SQLITE_TRANSIENT); break;
    default: sqlite3_result_text(ctx, acc.s.data(), static_cast<int>(acc.s.size()), SQLITE_TRANSIENT);
    }
}

} // namespace

void registerTsqlFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // An argument count of -1 takes any number of arguments.
    sqlite3_create_function(db, "tsql_add", -1, flags, nullptr, fnAdd, nullptr, nullptr);
    registerDateFunctions(db);
}

} // namespace kmdb
