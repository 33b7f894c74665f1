/*
 * Provides bounded C-string copies, printf into std::string, trimming, a thread id and conversion
 * between wide text and UTF-8. formatString tries formatSimple first and falls back to vsnprintf
 * through a per-thread buffer that grows after a long text. The UTF-8 pair encode each wide unit
 * as one code point and decode anything malformed as U+FFFD.
 */
#include "platform/strings/KmString.h"

#include <cerrno>
#include <cstdio>
#include <vector>
#include <cstring>
#include <pthread.h>
#include <strings.h>
#include <type_traits>

int strcpy_s(char* dst, size_t dstSize, const char* src)
{
    // One byte is kept for the terminator: with dstSize 4 and src "hello", dst gets "hel".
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
    // The copy stops at the smaller of count and dstSize-1, or earlier at src's end; memmove lets
    // src and dst overlap.
    const size_t limit = count < dstSize - 1 ? count : dstSize - 1;
    while (n < limit && src[n] != '\0')
        ++n;
    std::memmove(dst, src, n);
    dst[n] = '\0';
    return 0;
}

// The argument order differs from strcpy_s (src comes before the size), and the result is always
// dst.
char* kmstrcpy(char* dst, const char* src, size_t dstSize)
{
    strcpy_s(dst, dstSize, src);
    return dst;
}

std::string formatString(const char* format, va_list args)
{
    if (format == nullptr)
        return std::string();
    // A text that outgrows the buffer is formatted twice; the buffer then
    // grows to it (up to a limit), so a long text formatted again, a batch
    // template say, takes one pass.
    constexpr size_t kKeptBuffer = 64 * 1024;
    thread_local std::vector<char> buffer(512);
    va_list copy;
    // formatSimple consumes the va_list it is given, so it reads a copy and args stays unread for
    // vsnprintf.
    va_copy(copy, args);
    std::string simple;
    const bool plain = formatSimple(simple, format, copy);
    va_end(copy);
    if (plain)
        return simple;
    va_copy(copy, args);
    const int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    if (static_cast<size_t>(n) < buffer.size())
        return std::string(buffer.data(), static_cast<size_t>(n));
    // The text did not fit, and n is its exact length, for example 700 characters against a
    // 512-byte buffer. This last pass reads args itself, and the size passed includes room for
    // vsnprintf's terminator.
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(&out[0], out.size() + 1, format, args);
    // The buffer grows to the last long text (701 bytes in that example), so the same text fits in
    // one pass next time; texts of 64 KiB or more are not kept.
    if (out.size() < kKeptBuffer)
        buffer.resize(out.size() + 1);
    return out;
}

int _stricmp(const char* a, const char* b) { return strcasecmp(a, b); }

std::string trim_both(const std::string& text)
{
    static const char* const blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    // For "  ab \n", first is 2 and the last non-blank is 3, so substr(2, 2) gives "ab"; an
    // all-blank text has already returned empty.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

long GetCurrentThreadId() { return static_cast<long>(pthread_self()); }

namespace {

constexpr unsigned long kReplacement = 0xFFFD;

void appendUtf8(std::string& out, unsigned long c)
{
    // Surrogates and values past U+10FFFF have no UTF-8 form and are written as U+FFFD. For
    // example, U+20AC becomes E2 82 AC.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string FXString::ToString(const std::wstring& s)
{
    std::string out;
    out.reserve(s.size());
    for (wchar_t w : s)
        appendUtf8(out, static_cast<unsigned long>(static_cast<std::make_unsigned<wchar_t>::type>(w)));
    return out;
}

std::wstring FXString::ToWString(const std::string& s)
{
    std::wstring out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char lead = static_cast<unsigned char>(s[i]);
        const int extra = lead < 0x80             ? 0
                          : (lead & 0xE0) == 0xC0 ? 1
                          : (lead & 0xF0) == 0xE0 ? 2
                          : (lead & 0xF8) == 0xF0 ? 3
                                                  : -1;
        unsigned long c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        // A sequence cut short by the end of the text fails here, before any continuation byte is
        // read.
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static const unsigned long kLowest[] = {0, 0x80, 0x800, 0x10000};
        // kLowest is indexed only when ok is true, so extra is 0 to 3 at that point. "C0 80"
        // decodes to 0, which is below 0x80, so it is rejected as overlong.
        if (ok && (c < kLowest[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF))
            ok = false;
        out += static_cast<wchar_t>(ok ? c : kReplacement);
        // A bad sequence yields one U+FFFD and skips only its lead byte, so the following byte is
        // tried as a new lead.
        i += ok ? static_cast<size_t>(extra) + 1 : 1;
    }
    return out;
}
