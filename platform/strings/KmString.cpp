#include "platform/strings/KmString.h"

#include <cerrno>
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

int _stricmp(const char* a, const char* b) { return strcasecmp(a, b); }

long GetCurrentThreadId() { return static_cast<long>(pthread_self()); }
