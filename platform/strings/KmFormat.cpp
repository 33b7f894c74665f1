// printf without the C library's formatter for the plain formats the SQL
// texts are built with (numbers and texts, no widths or flags): most WHERE
// texts are a few numbers, and the general formatter costs more than the
// read they select.
#include "platform/strings/KmString.h"

#include <cstdarg>
#include <cstring>
#include <type_traits>

namespace {

template <class U> void appendUnsigned(std::string& out, U v)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        out += digits[--n];
}

template <class S> void appendSigned(std::string& out, S v)
{
    using U = typename std::make_unsigned<S>::type;
    if (v < 0) {
        out += '-';
        appendUnsigned(out, static_cast<U>(0) - static_cast<U>(v));
    } else {
        appendUnsigned(out, static_cast<U>(v));
    }
}

} // namespace

bool formatSimple(std::string& out, const char* format, va_list args)
{
    out.clear();
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            const char* next = std::strchr(p, '%');
            const size_t run = next ? static_cast<size_t>(next - p) : std::strlen(p);
            out.append(p, run);
            p += run - 1;
            continue;
        }
        ++p;
        int longs = 0;
        while (*p == 'l' && longs < 2) {
            ++longs;
            ++p;
        }
        switch (*p) {
        case 'd':
        case 'i':
            if (longs == 0)
                appendSigned(out, va_arg(args, int));
            else if (longs == 1)
                appendSigned(out, va_arg(args, long));
            else
                appendSigned(out, va_arg(args, long long));
            break;
        case 'u':
            if (longs == 0)
                appendUnsigned(out, va_arg(args, unsigned int));
            else if (longs == 1)
                appendUnsigned(out, va_arg(args, unsigned long));
            else
                appendUnsigned(out, va_arg(args, unsigned long long));
            break;
        case 's': {
            if (longs != 0)
                return false;
            const char* s = va_arg(args, const char*);
            out += s ? s : "(null)";
            break;
        }
        case 'c':
            if (longs != 0)
                return false;
            out += static_cast<char>(va_arg(args, int));
            break;
        case '%':
            if (longs != 0)
                return false;
            out += '%';
            break;
        default:
            return false; // widths, flags, other conversions: the C library's
        }
    }
    return true;
}
