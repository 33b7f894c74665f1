// The database layer's part of the typed column values.
#include "Db/KMDBDataType.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

// Returns vsnprintf's result: the full length that was wanted, which exceeds size when the text
// was cut.
int kmdbFormatValue(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

const char KMDB_int_format[] = "%d";
const char KMDB_float_format[] = "%g";
const char KMDB___int64_format[] = "%lld";

std::string KMDBDataTypeBase::toString(int) const
{
    if (m_isNull)
        return "NULL";
    setString();
    return m_text;
}

// Resizing to offset cuts longer text or pads it with zero bytes, then appends the new bytes. For
// example, "abcdef" with offset 2 and "XYZ" becomes "abXYZ".
int KMDB_string::setData(const char* src, int offset, int length, bool)
{
    if (offset < 0 || length < 0)
        return 0;
    m_value.resize(static_cast<size_t>(offset));
    m_value.append(src, static_cast<size_t>(length));
    m_textValid = false;
    return 1;
}

void KMDB_string::setString() const { m_text = m_value; }

// Gives a SQL literal with each quote doubled: O'Brien becomes 'O''Brien'.
std::string KMDB_string::toString(int) const
{
    if (m_isNull)
        return "NULL";
    std::string out = "'";
    for (char c : m_value) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    out += '\'';
    return out;
}

int KMDB_datetime::setData(const char* src, int offset, int length, bool)
{
    const int size = static_cast<int>(sizeof m_value);
    // Written as length > size - offset so the sum offset + length cannot overflow.
    if (offset < 0 || length < 0 || offset > size || length > size - offset)
        return 0;
    std::memcpy(reinterpret_cast<char*>(&m_value) + offset, src, static_cast<size_t>(length));
    m_textValid = false;
    return 1;
}

std::string kmdbDatetimeText(const KMTIMESTAMP_STRUCT& t)
{
    char buf[64];
    // Dividing fraction by 1000000 leaves three digits, so 123456789 prints as .123.
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02u:%02u:%02u.%03u", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.fraction / 1000000u);
    return buf;
}

void KMDB_datetime::setString() const { m_text = kmdbDatetimeText(m_value); }
