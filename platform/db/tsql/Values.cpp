// Values of batch variables: what a statement's column holds, and what a
// variable of a declared type keeps of a value, as SQL Server keeps it.
#include "platform/db/tsql/Runner.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kmdb::tsql {

// Maps the column's SQLite storage class to a literal kind. Blobs fall into the text case, and the
// byte count is read after sqlite3_column_text, so the length matches the text form and embedded
// zero bytes are kept.
SqlLiteral columnValue(sqlite3_stmt* stmt, int column)
{
    SqlLiteral v;
    switch (sqlite3_column_type(stmt, column)) {
    // Only i is set; the kind stays as a default-constructed SqlLiteral has it.
    case SQLITE_INTEGER: v.i = sqlite3_column_int64(stmt, column); break;
    case SQLITE_FLOAT:
        v.kind = SqlLiteral::Real;
        v.d = sqlite3_column_double(stmt, column);
        break;
    case SQLITE_NULL: v.kind = SqlLiteral::Null; break;
    default: {
        v.kind = SqlLiteral::Text;
        const unsigned char* t = sqlite3_column_text(stmt, column);
        // When sqlite3_column_text gives null, the value stays an empty text.
        if (t)
            v.text.assign(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
    }
    }
    return v;
}

namespace {

// The text form a number takes when it goes into a text or datetime variable. A real is written
// with %.15g, so 2.5 gives "2.5" and 1e20 gives "1e+20".
std::string textOf(const SqlLiteral& v)
{
    switch (v.kind) {
    case SqlLiteral::Integer: return std::to_string(v.i);
    case SqlLiteral::Real: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v.d);
        return buf;
    }
    default: return v.text;
    }
}

// Cuts a UTF-8 text to n characters.
void cutChars(std::string& s, long long n)
{
    // A negative length means no limit, so the text is kept whole.
    if (n < 0)
        return;
    size_t i = 0;
    long long chars = 0;
    // Each step passes one lead byte and its continuation bytes (10xxxxxx), so i ends just past
    // the nth character. For "héllo" with n=2: 'h' gives i=1, the two-byte 'é' gives i=3, and the
    // text is cut to "hé".
    while (i < s.size() && chars < n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
        ++chars;
    }
    if (i < s.size())
        s.resize(i);
}

// Counts the bytes that are not continuation bytes, one per character, so "hé" (3 bytes) gives 2.
long long charCount(const std::string& s)
{
    long long n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

// A null passes through unchanged for every type. On failure it returns false with the message in
// why and leaves v as it was.
bool convertTo(const VarType& type, SqlLiteral& v, std::string& why)
{
    if (v.kind == SqlLiteral::Null)
        return true;
    switch (type.kind) {
    case VarType::Integer:
        if (v.kind == SqlLiteral::Real) {
            v.kind = SqlLiteral::Integer;
            // Truncates toward zero: 2.9 gives 2, -2.9 gives -2.
            v.i = static_cast<long long>(std::trunc(v.d));
        } else if (v.kind == SqlLiteral::Text) {
            std::string t = v.text;
            // Trims spaces and tabs at both ends. An all-blank text becomes empty and so converts
            // to 0.
            t.erase(0, t.find_first_not_of(" \t"));
            t.erase(t.find_last_not_of(" \t") + 1);
            errno = 0;
            char* end = nullptr;
            const long long x = t.empty() ? 0 : std::strtoll(t.c_str(), &end, 10);
            // Any character left after the digits, or an out-of-range number, fails. For example "
            // 42 " gives 42, while "12a" and "1.5" fail.
            if (!t.empty() && (errno != 0 || *end != '\0')) {
                why = "Conversion failed when converting the varchar value '" + v.text + "' to data type int.";
                return false;
            }
            v = SqlLiteral();
            v.i = x;
        }
        return true;
    case VarType::Real:
        if (v.kind == SqlLiteral::Integer) {
            v.kind = SqlLiteral::Real;
            v.d = static_cast<double>(v.i);
        } else if (v.kind == SqlLiteral::Text) {
            errno = 0;
            char* end = nullptr;
            const double x = std::strtod(v.text.c_str(), &end);
            // Only a text with no leading number, or one out of range, fails. Characters after the
            // number are ignored, so "1.5x" gives 1.5.
            if (errno != 0 || end == v.text.c_str()) {
                why = "Error converting data type varchar to float.";
                return false;
            }
            v = SqlLiteral();
            v.kind = SqlLiteral::Real;
            v.d = x;
        }
        return true;
    case VarType::FixedText:
    case VarType::VarText: {
        std::string t = textOf(v);
        // The text is cut to the declared number of characters and, for a fixed type, padded with
        // spaces to exactly that many. For example, 12 into a 5-character fixed type gives "12
        // ", and "abcdef" into a 3-character varying type gives "abc". A negative length leaves
        // the text uncut and unpadded.
        cutChars(t, type.length);
        if (type.kind == VarType::FixedText && type.length > 0) {
            const long long have = charCount(t);
            if (have < type.length)
                t.append(static_cast<size_t>(type.length - have), ' ');
        }
        v = SqlLiteral();
        v.kind = SqlLiteral::Text;
        v.text = std::move(t);
        return true;
    }
    case VarType::Datetime:
        // No date parsing takes place; a number is kept as its text form, so 5 becomes "5".
        if (v.kind != SqlLiteral::Text) {
            v.text = textOf(v);
            v.kind = SqlLiteral::Text;
        }
        return true;
    // Other declared types keep the value as it came.
    default: return true;
    }
}

} // namespace kmdb::tsql
