#include "platform/strings/KmString.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <strings.h>

int strcpy_s(char* dst, size_t dstSize, const char* src)
{
    return strncpy_s(dst, dstSize, src, dstSize == 0 ? 0 : dstSize - 1);
}

int strncpy_s(char* dst, size_t dstSize, const char* src, size_t count)
{
    if (dst == nullptr || dstSize == 0)
        return EINVAL;
    if (src == nullptr) {
        dst[0] = '\0';
        return EINVAL;
    }
    size_t n = 0;
    const size_t limit = count < dstSize - 1 ? count : dstSize - 1;
    while (n < limit && src[n] != '\0')
        ++n;
    std::memmove(dst, src, n);
    dst[n] = '\0';
    return 0;
}

char* kmstrcpy(char* dst, const char* src, size_t dstSize)
{
    strcpy_s(dst, dstSize, src);
    return dst;
}

std::string formatString(const char* format, va_list args)
{
    if (format == nullptr)
        return std::string();
    char small[256];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(&out[0], out.size() + 1, format, args);
    return out;
}

int _stricmp(const char* a, const char* b) { return strcasecmp(a, b); }

std::string trim_both(const std::string& text)
{
    static const char* const blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

long GetCurrentThreadId() { return static_cast<long>(pthread_self()); }
