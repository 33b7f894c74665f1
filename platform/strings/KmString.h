#pragma once
// Bounded string copies and the small text utilities of the platform.
// Every copy here stays inside the destination and leaves it terminated.
#include <cstdarg>
#include <cstddef>
#include <string>

// Copies src into dst of dstSize bytes; a longer src is cut at dstSize-1.
// Returns 0, or an errno value when dst/src is null or dstSize is 0.
int strcpy_s(char* dst, size_t dstSize, const char* src);
// Copies at most count characters of src into dst of dstSize bytes.
int strncpy_s(char* dst, size_t dstSize, const char* src, size_t count);
// The row framework's bounded copy: strcpy_s with the array's size.
char* kmstrcpy(char* dst, const char* src, size_t dstSize);

// printf into a string of exactly the needed size; empty when the format fails.
std::string formatString(const char* format, va_list args);
// The same into out, for a format of plain conversions only (%d, %i, %u with
// l or ll, %s, %c, %%); false, leaving args to a copy of the caller's, for
// any other format.
bool formatSimple(std::string& out, const char* format, va_list args);

int _stricmp(const char* a, const char* b);
// text without the blanks, tabs, carriage returns and line feeds at both ends.
std::string trim_both(const std::string& text);
long GetCurrentThreadId();

class FXString {
public:
    static std::string ToString(const std::string& s) { return s; }
    // A row's text column as a string: a missing text (null) is empty.
    static std::string ToString(const char* s) { return s ? std::string(s) : std::string(); }
    // Wide text as UTF-8 and back; a character that cannot be encoded (an
    // unpaired surrogate, a value above U+10FFFF, a broken UTF-8 sequence)
    // becomes U+FFFD.
    static std::string ToString(const std::wstring& s);
    static std::wstring ToWString(const std::string& s);
};
