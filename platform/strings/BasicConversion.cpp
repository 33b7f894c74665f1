/*
 * Converts plain values to and from decimal text. Each fromString passes the text to the matching
 * strto* function through parseWhole, which accepts the result only when the whole text is one
 * number. bool checks for the words true and false first and otherwise falls back to the long long
 * reader.
 */
#include "platform/strings/BasicConversion.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

// The whole text (blanks around it allowed) as a number of strto*'s kind.
template <class T, class Parse>
bool parseWhole(const std::string& text, T& out, Parse parse)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strto* sets errno only on failure, so errno is cleared first; otherwise an ERANGE left over
    // from an earlier call would reject a good number.
    errno = 0;
    const T v = parse(begin, &end);
    if (end == begin || errno == ERANGE)
        return false;
    // strto* already skips leading blanks, so " 42\t" reads as 42, while "42x" or an empty text
    // fails and leaves out untouched.
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    out = v;
    return true;
}

}  // namespace

void BasicConversion::toString(int value, std::string& text) { text = std::to_string(value); }

bool BasicConversion::fromString(int& value, const std::string& text)
{
    // The text is read as long long so that both a negative int and an unsigned int's decimal text
    // parse.
    long long v = 0;
    if (!parseWhole(text, v, [](const char* s, char** e) { return std::strtoll(s, e, 10); }))
        return false;
    value = static_cast<int>(v);  // an unsigned int written as "%d" comes back bit for bit
    return true;
}

void BasicConversion::toString(unsigned long value, std::string& text) { text = std::to_string(value); }

bool BasicConversion::fromString(unsigned long& value, const std::string& text)
{
    return parseWhole(text, value, [](const char* s, char** e) { return std::strtoul(s, e, 10); });
}

void BasicConversion::toString(unsigned long long value, std::string& text) { text = std::to_string(value); }

bool BasicConversion::fromString(unsigned long long& value, const std::string& text)
{
    return parseWhole(text, value, [](const char* s, char** e) { return std::strtoull(s, e, 10); });
}

void BasicConversion::toString(long long value, std::string& text) { text = std::to_string(value); }

bool BasicConversion::fromString(long long& value, const std::string& text)
{
    return parseWhole(text, value, [](const char* s, char** e) { return std::strtoll(s, e, 10); });
}

void BasicConversion::toString(bool value, std::string& text) { text = value ? "1" : "0"; }

bool BasicConversion::fromString(bool& value, const std::string& text)
{
    if (strcasecmp(text.c_str(), "true") == 0) {
        value = true;
        return true;
    }
    if (strcasecmp(text.c_str(), "false") == 0) {
        value = false;
        return true;
    }
    // Any other whole number counts: "2" or "-1" reads true and "0" false, while "yes" fails and
    // value keeps what it held.
    long long number = 0;
    if (!fromString(number, text))
        return false;
    value = number != 0;
    return true;
}

void BasicConversion::toString(float value, std::string& text)
{
    char buffer[32];
    // Nine significant digits are enough for a float to read back as the same value, and the float
    // is widened to double as varargs require.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    text = buffer;
}

bool BasicConversion::fromString(float& value, const std::string& text)
{
    return parseWhole(text, value, [](const char* s, char** e) { return std::strtof(s, e); });
}
