/*
 * Converts between a table object's row struct and SQLite values in both directions. decodeRow
 * fills each column field from one of three sources that answer the same
 * available/isNull/int64/real/text/bytes questions: a live statement, a row held earlier, or a
 * vector of literals. bindRow goes the other way, turning each field into a SqlLiteral by its
 * column group and binding it. Under typed binding both directions pass the value through the
 * column's KMDBDataTypeBase, so its conversions show in the row and in what is bound. holdRow
 * captures a statement row into HeldRows cells plus a shared text arena, which bindHeldRow rebinds
 * and readRow(held) decodes with the same result as the live read.
 */
#include "platform/db/RowCodec.h"

#include "Db/KMDBDataType.h"
#include "Db/KMDBRowBase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kmdb {

namespace {

// Field-by-field copy into the typed value's timestamp form, used when reading (to feed setData)
// and when binding (to format the text).
KMTIMESTAMP_STRUCT timestampOf(const DB_DATETIME& d)
{
    KMTIMESTAMP_STRUCT ts;
    ts.year = static_cast<int16_t>(d.year);
    ts.month = d.month;
    ts.day = d.day;
    ts.hour = d.hour;
    ts.minute = d.minute;
    ts.second = d.second;
    ts.fraction = d.fraction;
    return ts;
}

// Accepts date, date and time, or date, time and fraction, with a space or T between date and
// time.
void parseDatetime(const char* text, DB_DATETIME& d)
{
    // Cleared first so every early return leaves an all-zero value, which bindRow binds as NULL.
    d.clear();
    if (!text)
        return;
    unsigned y = 0, mo = 0, da = 0, h = 0, mi = 0, s = 0;
    char frac[16] = {0};
    // %*[ T] skips the separator without counting it, and %9[0-9] stops at nine fraction digits so
    // frac never overflows; n is 3 for a date only, 6 with a time, 7 with a fraction.
    const int n = std::sscanf(text, "%u-%u-%u%*[ T]%u:%u:%u.%9[0-9]", &y, &mo, &da, &h, &mi, &s, frac);
    // Fewer than three numbers leaves the value cleared; with a date only, the time fields stay
    // zero.
    if (n < 3)
        return;
    d.year = static_cast<uint16_t>(y);
    d.month = static_cast<uint16_t>(mo);
    d.day = static_cast<uint16_t>(da);
    d.hour = static_cast<uint16_t>(h);
    d.minute = static_cast<uint16_t>(mi);
    d.second = static_cast<uint16_t>(s);
    if (n == 7) {
        // The fraction digits overwrite the left of a nine-zero string, so a short fraction is
        // scaled: "12" becomes "120000000", giving 120000000; index 9 keeps its terminator because
        // frac holds at most nine digits.
        char digits[10] = "000000000";
        std::memcpy(digits, frac, std::strlen(frac));
        d.fraction = static_cast<uint32_t>(std::strtoul(digits, nullptr, 10));
    }
}

bool isCleared(const DB_DATETIME& d)
{
    return d.year == 0 && d.month == 0 && d.day == 0 && d.hour == 0 && d.minute == 0 && d.second == 0 &&
           d.fraction == 0;
}

// The value a NULL column reads as.
bool holdsNullImage(const KMDBColumnDesc& c, const char* field)
{
    // True when the field still holds exactly what decodeRow writes for a NULL: zero for numbers,
    // an all-zero datetime, an empty inline text, or a null pointer for an owned text.
    switch (c.group) {
    case 'i': return *reinterpret_cast<const int*>(field) == 0;
    case 'b':
    case 'x': return *reinterpret_cast<const long long*>(field) == 0;
    case 'f': return *reinterpret_cast<const float*>(field) == 0.0f;
    case 't': return isCleared(*reinterpret_cast<const DB_DATETIME*>(field));
    // A positive size means the text is stored inline in the field; otherwise the field holds a
    // char* that decodeRow allocates.
    default: return c.size > 0 ? field[0] == '\0' : *reinterpret_cast<char* const*>(field) == nullptr;
    }
}

// A fetched number into the row, through the column's typed value when there is one.
template <class T, class Typed> void readNumber(char* field, KMDBDataTypeBase* v, bool isNull, T x)
{
    // A NULL stores a zero T and leaves v alone; otherwise the fetched bytes go into v and the
    // field takes v's value back, so any conversion the typed value applies lands in the row
    // struct.
    if (isNull)
        x = T();
    else if (v) {
        v->setData(reinterpret_cast<const char*>(&x), 0, sizeof x, false);
        x = static_cast<Typed*>(v)->m_value;
    }
    *reinterpret_cast<T*>(field) = x;
}

// The column of a live statement row.
struct StatementRow {
    sqlite3_stmt* stmt;
    // decodeRow reads every column at or past this count as NULL.
    int available() const { return sqlite3_column_count(stmt); }
    bool isNull(int i) const { return sqlite3_column_type(stmt, i) == SQLITE_NULL; }
    long long int64(int i) const { return sqlite3_column_int64(stmt, i); }
    double real(int i) const { return sqlite3_column_double(stmt, i); }
    // By SQLite's rules this pointer stays valid only until the statement steps, resets or
    // converts the column again.
    const char* text(int i) const { return reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)); }
    int bytes(int i) const { return sqlite3_column_bytes(stmt, i); }
};

// A row taken earlier: each cell holds what its column's group read from the
// statement, so asking it again gives the same.
struct HeldRow {
    // Points at this row's slice of HeldRows::cells, width entries long.
    const HeldRows::Cell* cells;
    const std::string& arena;
    int width;
    int available() const { return width; }
    // Only a cell holdRow left at kind 'n' is NULL; the other accessors return the stored member
    // as is, matching what the same group asked of the live statement.
    bool isNull(int i) const { return cells[i].kind == 'n'; }
    long long int64(int i) const { return cells[i].i; }
    double real(int i) const { return cells[i].d; }
    // Each text cell is followed by a zero byte in the arena, so the pointer is a C string.
    const char* text(int i) const { return arena.data() + cells[i].offset; }
    int bytes(int i) const { return static_cast<int>(cells[i].size); }
};

// A row of plain values (a native procedure's result), read as SQLite
// would read the same values from a statement.
struct LiteralRowSource {
    const std::vector<SqlLiteral>& values;
    // Holds the formatted text of a number after text() returns; the next call overwrites it.
    mutable std::string scratch;
    int available() const { return static_cast<int>(values.size()); }
    bool isNull(int i) const { return values[static_cast<size_t>(i)].kind == SqlLiteral::Null; }
    long long int64(int i) const
    {
        const SqlLiteral& v = values[static_cast<size_t>(i)];
        // Converts as SQLite would: a Real truncates toward zero and text goes through strtoll, so
        // non-numeric text gives 0.
        return v.kind == SqlLiteral::Integer ? v.i
             : v.kind == SqlLiteral::Real    ? static_cast<long long>(v.d)
                                             : std::strtoll(v.text.c_str(), nullptr, 10);
    }
    double real(int i) const
    {
        const SqlLiteral& v = values[static_cast<size_t>(i)];
        return v.kind == SqlLiteral::Integer ? static_cast<double>(v.i)
             : v.kind == SqlLiteral::Real    ? v.d
                                             : std::strtod(v.text.c_str(), nullptr);
    }
    const char* text(int i) const
    {
        const SqlLiteral& v = values[static_cast<size_t>(i)];
        if (v.kind == SqlLiteral::Text)
            return v.text.c_str();
        // Integers print with %lld and reals with %.15g, so 2.5 gives "2.5".
        char buf[64];
        if (v.kind == SqlLiteral::Integer)
            std::snprintf(buf, sizeof buf, "%lld", v.i);
        else
            std::snprintf(buf, sizeof buf, "%.15g", v.d);
        scratch = buf;
        return scratch.c_str();
    }
    int bytes(int i) const
    {
        const SqlLiteral& v = values[static_cast<size_t>(i)];
        // Text literals report their stored size, which counts embedded zero bytes; numbers report
        // the length of their formatted text.
        return static_cast<int>(v.kind == SqlLiteral::Text ? v.text.size() : std::strlen(text(i)));
    }
};

// Fills every layout column in order and does nothing without a row pointer. Each typed value
// first gets the NULL state and is marked not updated. Indicators get KMDB_NULL_DATA for NULL, the
// full byte length for text, and 0 otherwise.
template <class Source> void decodeRow(const Source& src, const RowLayout& layout)
{
    if (!layout.row)
        return;
    const int available = src.available();
    for (int i = 0; i < layout.count; ++i) {
        const KMDBColumnDesc& c = layout.columns[i];
        char* field = layout.row + c.offset;
        // A result narrower than the layout leaves the extra fields in their NULL image instead of
        // reading past the statement.
        const bool isNull = i >= available || src.isNull(i);
        KMDBDataTypeBase* v = layout.typed ? layout.typed->m_columns[static_cast<size_t>(i)] : nullptr;
        if (v) {
            v->setInternalNull(isNull);
            v->setUpdated(KMDB_NOT_UPDATED);
        }
        long long indicator = isNull ? KMDB_NULL_DATA : 0;
        switch (c.group) {
        // The source is asked only for non-NULL values; int columns narrow the 64-bit value.
        case 'i': readNumber<int, KMDB_int>(field, v, isNull, isNull ? 0 : static_cast<int>(src.int64(i))); break;
        case 'b':
        case 'x': readNumber<long long, KMDB_int64>(field, v, isNull, isNull ? 0 : src.int64(i)); break;
        case 'f':
            readNumber<float, KMDB_float>(field, v, isNull, isNull ? 0.0f : static_cast<float>(src.real(i)));
            break;
        case 't': {
            DB_DATETIME& d = *reinterpret_cast<DB_DATETIME*>(field);
            if (isNull) {
                d.clear();
            } else {
                // The field keeps the parsed datetime, and v receives the same value as a
                // timestamp struct.
                parseDatetime(src.text(i), d);
                if (v) {
                    const KMTIMESTAMP_STRUCT ts = timestampOf(d);
                    v->setData(reinterpret_cast<const char*>(&ts), 0, sizeof ts, false);
                }
            }
            break;
        }
        default: {
            const char* text = isNull ? nullptr : src.text(i);
            // The length comes from bytes() rather than strlen, so embedded zero bytes count; a
            // null text forces it to 0.
            size_t len = isNull ? 0 : static_cast<size_t>(src.bytes(i));
            if (!text)
                len = 0;
            // Under typed binding the stored text and its length become the typed string's
            // m_value, not the raw source text.
            if (v && !isNull) {
                v->setData(text, 0, static_cast<int>(len), false);
                const std::string& viaTyped = static_cast<KMDB_string*>(v)->m_value;
                text = viaTyped.c_str();
                len = viaTyped.size();
            }
            // The indicator keeps the full length even when the inline field below cuts the text.
            if (!isNull)
                indicator = static_cast<long long>(len);
            if (c.size > 0) {
                // An inline field keeps at most size-1 bytes plus a terminator, backing off
                // continuation bytes: size 5 with bytes a b c C3 A9 d gives n=4, text[4] is A9, so
                // n becomes 3 and the field holds "abc".
                size_t n = len < static_cast<size_t>(c.size) ? len : static_cast<size_t>(c.size) - 1;
                if (n < len) // a cut text ends on a whole UTF-8 character
                    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
                        --n;
                if (n)
                    std::memcpy(field, text, n);
                field[n] = '\0';
            } else {
                // The previous buffer is freed on every read, so the field must start null or hold
                // a new[] buffer; NULL leaves it null, which bindRow binds as NULL.
                char*& owned = *reinterpret_cast<char**>(field);
                delete[] owned;
                owned = nullptr;
                if (!isNull) {
                    owned = new char[len + 1];
                    if (len)
                        std::memcpy(owned, text, len);
                    owned[len] = '\0';
                }
            }
        }
        }
        if (layout.indicators)
            layout.indicators[i] = indicator;
    }
}

} // namespace

// SQLITE_TRANSIENT makes SQLite copy the text, so the literal may go away once this returns; a
// kind outside the switch binds nothing and reports SQLITE_OK.
int bindLiteral(sqlite3_stmt* stmt, int index, const SqlLiteral& lit)
{
    switch (lit.kind) {
    case SqlLiteral::Integer: return sqlite3_bind_int64(stmt, index, lit.i);
    case SqlLiteral::Real: return sqlite3_bind_double(stmt, index, lit.d);
    case SqlLiteral::Text:
        return sqlite3_bind_text(stmt, index, lit.text.data(), static_cast<int>(lit.text.size()), SQLITE_TRANSIENT);
    case SqlLiteral::Null: return sqlite3_bind_null(stmt, index);
    }
    return SQLITE_OK;
}

// Binds at consecutive indexes from first, so first=4 with three literals binds ?4, ?5 and ?6,
// stopping at the first failure.
int bindLiterals(sqlite3_stmt* stmt, int first, const std::vector<SqlLiteral>& literals)
{
    for (size_t i = 0; i < literals.size(); ++i) {
        const int rc = bindLiteral(stmt, first + static_cast<int>(i), literals[i]);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

SqlLiteral literalOf(const KMDBDataTypeBase& v)
{
    SqlLiteral lit;
    // NULL wins over whatever m_value holds.
    if (v.m_isNull) {
        lit.kind = SqlLiteral::Null;
        return lit;
    }
    switch (v.getDataType()) {
    // These two cases set only lit.i and keep the literal's default kind.
    case 1: lit.i = static_cast<const KMDB_int&>(v).m_value; break;
    case 4: lit.i = static_cast<const KMDB_int64&>(v).m_value; break;
    case 2:
        lit.kind = SqlLiteral::Real;
        lit.d = static_cast<const KMDB_float&>(v).m_value;
        break;
    case 6:
        lit.kind = SqlLiteral::Text;
        lit.text = static_cast<const KMDB_string&>(v).m_value;
        break;
    default:
        // Other types bind as their own string form; setString runs first so getStr has current
        // text.
        lit.kind = SqlLiteral::Text;
        v.setString();
        lit.text = v.getStr();
    }
    return lit;
}

// Binds in column order so the numbers match the column list of rowStatements; skipping a column
// does not advance index, so with column 0 skipped, column 1 binds as ?1. Stops at the first
// SQLite error.
int bindRow(sqlite3_stmt* stmt, const RowLayout& layout, const char* skip)
{
    const char* row = layout.row;
    int index = 1;
    for (int i = 0; i < layout.count; ++i) {
        const KMDBColumnDesc& c = layout.columns[i];
        if (skip && std::strcmp(c.name, skip) == 0)
            continue;
        const char* field = row + c.offset;
        const bool markedNull = layout.indicators && layout.indicators[i] == KMDB_NULL_DATA;
        SqlLiteral lit;
        switch (c.group) {
        case 'i': lit.i = *reinterpret_cast<const int*>(field); break;
        case 'b':
        case 'x': lit.i = *reinterpret_cast<const long long*>(field); break;
        case 'f':
            lit.kind = SqlLiteral::Real;
            lit.d = *reinterpret_cast<const float*>(field);
            break;
        case 't': {
            const DB_DATETIME& d = *reinterpret_cast<const DB_DATETIME*>(field);
            // An all-zero datetime binds as NULL; any other formats through kmdbDatetimeText.
            if (isCleared(d)) {
                lit.kind = SqlLiteral::Null;
            } else {
                lit.kind = SqlLiteral::Text;
                lit.text = kmdbDatetimeText(timestampOf(d));
            }
            break;
        }
        default: {
            // An owned text left null binds as NULL; strnlen keeps an inline read within c.size
            // bytes.
            const char* text = c.size > 0 ? field : *reinterpret_cast<char* const*>(field);
            if (text == nullptr) {
                lit.kind = SqlLiteral::Null;
            } else {
                lit.kind = SqlLiteral::Text;
                lit.text.assign(text, c.size > 0 ? strnlen(text, static_cast<size_t>(c.size)) : std::strlen(text));
            }
        }
        }
        // A NULL read leaves the marker: it stands while the field still holds
        // what the NULL read left there, so a value set since is written.
        if (markedNull && holdsNullImage(c, field))
            lit.kind = SqlLiteral::Null;
        // The field's literal is stored in the typed value, which is marked updated, and the bound
        // literal is rebuilt from that typed value, so SQLite gets the typed value's conversion of
        // the field.
        if (layout.typed) {
            // Typed binding: the value travels through the column's typed value.
            KMDBDataTypeBase* v = layout.typed->m_columns[static_cast<size_t>(i)];
            if (lit.kind == SqlLiteral::Null) {
                v->setInternalNull(true);
            } else {
                switch (v->getDataType()) {
                case 1: {
                    const int x = static_cast<int>(lit.i);
                    v->setData(reinterpret_cast<const char*>(&x), 0, sizeof x, false);
                    break;
                }
                case 2: {
                    const float x = static_cast<float>(lit.d);
                    v->setData(reinterpret_cast<const char*>(&x), 0, sizeof x, false);
                    break;
                }
                case 4: v->setData(reinterpret_cast<const char*>(&lit.i), 0, sizeof lit.i, false); break;
                case 5: {
                    // The raw datetime comes from the field because lit holds only its formatted
                    // text.
                    const KMTIMESTAMP_STRUCT ts = timestampOf(*reinterpret_cast<const DB_DATETIME*>(field));
                    v->setData(reinterpret_cast<const char*>(&ts), 0, sizeof ts, false);
                    break;
                }
                default:
                    v->setData(lit.text.data(), 0, static_cast<int>(lit.text.size()), false);
                }
                v->setInternalNull(false);
            }
            v->setUpdated(KMDB_UPDATED);
            SqlLiteral fromTyped = literalOf(*v);
            if (v->getDataType() == 5 && !v->m_isNull) {
                v->setString();
                fromTyped.text = v->getStr();
            }
            lit = std::move(fromTyped);
        }
        const int rc = bindLiteral(stmt, index++, lit);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

void readRow(sqlite3_stmt* stmt, const RowLayout& layout) { decodeRow(StatementRow{stmt}, layout); }

// Appends one row of width cells, each fetched as an integer, real or text per its group, so a
// later decode gets the same conversion as a live read; datetime and text groups both hold text.
// Width is reset from the layout on every call and is 0 without a row pointer.
void holdRow(sqlite3_stmt* stmt, const RowLayout& layout, HeldRows& held)
{
    held.width = layout.row ? layout.count : 0;
    const int available = sqlite3_column_count(stmt);
    for (int i = 0; i < held.width; ++i) {
        HeldRows::Cell cell;
        // Missing and NULL columns keep the default cell, kind 'n'.
        if (i < available && sqlite3_column_type(stmt, i) != SQLITE_NULL) {
            switch (layout.columns[i].group) {
            case 'i':
            case 'b':
            case 'x':
                cell.kind = 'i';
                cell.i = sqlite3_column_int64(stmt, i);
                break;
            case 'f':
                cell.kind = 'r';
                cell.d = sqlite3_column_double(stmt, i);
                break;
            default: {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                // Calling column_bytes after column_text, as SQLite advises, makes the size match
                // the text form.
                cell.size = text ? static_cast<uint32_t>(sqlite3_column_bytes(stmt, i)) : 0;
                cell.kind = 't';
                cell.offset = static_cast<uint32_t>(held.text.size());
                if (text)
                    held.text.append(reinterpret_cast<const char*>(text), cell.size);
                held.text.push_back('\0');
            }
            }
        }
        held.cells.push_back(cell);
    }
    ++held.rows;
}

// Row r covers cells r*width to r*width+width-1 (width 3, r=2 gives cells 6..8). SQLITE_STATIC
// means SQLite does not copy, so held.text must not change until the statement is reset or
// rebound.
int bindHeldRow(sqlite3_stmt* stmt, const HeldRows& held, size_t r)
{
    const HeldRows::Cell* cells = held.cells.data() + r * static_cast<size_t>(held.width);
    for (int i = 0; i < held.width; ++i) {
        const HeldRows::Cell& c = cells[i];
        const int rc = c.kind == 'i'   ? sqlite3_bind_int64(stmt, i + 1, c.i)
                       : c.kind == 'r' ? sqlite3_bind_double(stmt, i + 1, c.d)
                       : c.kind == 't' ? sqlite3_bind_text(stmt, i + 1, held.text.data() + c.offset,
                                                           static_cast<int>(c.size), SQLITE_STATIC)
                                       : sqlite3_bind_null(stmt, i + 1);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

void readRow(const HeldRows& held, size_t r, const RowLayout& layout)
{
    // The layout must be the one the row was held with, since cell kinds follow its groups.
    decodeRow(HeldRow{held.cells.data() + r * static_cast<size_t>(held.width), held.text, held.width}, layout);
}

void readRow(const std::vector<SqlLiteral>& values, const RowLayout& layout)
{
    decodeRow(LiteralRowSource{values, std::string()}, layout);
}

} // namespace kmdb
