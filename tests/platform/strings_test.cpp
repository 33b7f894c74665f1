/*
 * Checks the platform's string helpers: bounded copies that truncate rather than overflow, a
 * case-insensitive compare, thread ids, UTF-8 conversion between wide and narrow text, a semaphore
 * that regains a single permit from release(5), and a formatter that prints plain printf formats
 * itself and hands any other to the C library. The formatting test reaches the formatter through
 * two variadic wrappers that pass their va_list on.
 */
#include <cstdarg>
#include <cstring>
#include "platform/lock/KmSemaphore.h"
#include "platform/strings/KmString.h"

#include <gtest/gtest.h>

#include <thread>

TEST(BoundedCopy, NeverOverflowsAndAlwaysTerminates)
{
    struct Case { const char* src; size_t size; const char* want; };
    const Case cases[] = {
        {"abc", 10, "abc"}, {"abcdef", 4, "abc"}, {"", 1, ""}, {"x", 1, ""}, {"abcd", 5, "abcd"},
    };
    for (const Case& c : cases) {
        char buf[16];
        // Filling with 'Z' makes any byte written past the destination visible: for {"abcdef", 4}
        // the copy keeps "abc" and its terminator in buf[0..3], and buf[4] must still read 'Z'.
        std::memset(buf, 'Z', sizeof buf);
        // strcpy_s answers 0 even when it truncates, as in the {"x", 1} case where only the
        // terminator fits.
        EXPECT_EQ(0, strcpy_s(buf, c.size, c.src));
        EXPECT_STREQ(c.want, buf) << c.src << " into " << c.size;
        EXPECT_EQ('Z', buf[c.size]) << "wrote past the destination";
    }
}

TEST(BoundedCopy, CountLimitsAndBadArguments)
{
    char buf[8];
    EXPECT_EQ(0, strncpy_s(buf, sizeof buf, "abcdef", 3));
    EXPECT_STREQ("abc", buf);
    // A null source fails but still leaves buf holding an empty string.
    EXPECT_NE(0, strncpy_s(buf, sizeof buf, nullptr, 3));
    EXPECT_STREQ("", buf);
    EXPECT_NE(0, strcpy_s(buf, 0, "x"));
    // kmstrcpy returns its destination and keeps size - 1 characters: 8 bytes hold "abcdefg" and
    // the terminator.
    EXPECT_STREQ("abcdefg", kmstrcpy(buf, "abcdefghij", sizeof buf));
}

TEST(TextUtilities, CaseInsensitiveCompareAndThreadId)
{
    EXPECT_EQ(0, _stricmp("TRUE", "true"));
    EXPECT_LT(_stricmp("abc", "ABD"), 0);
    EXPECT_EQ("x y", FXString::ToString("x y"));
    // Lock owners are told apart by it: another live thread has another id.
    const long mine = GetCurrentThreadId();
    // Starting equal to mine means the check fails if the thread never writes; join() orders the
    // thread's write before the read.
    long other = mine;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(mine, other);
}

TEST(Strings, WideTextIsUtf8BothWays)
{
    const std::wstring wide = L"a\u00e9\u20ac\U0001F600<x/>";
    const std::string narrow = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80<x/>";
    EXPECT_EQ(narrow, FXString::ToString(wide));
    EXPECT_EQ(wide, FXString::ToWString(narrow));
    // Each byte that is not part of a character becomes U+FFFD: a cut
    // sequence, a stray continuation byte, an overlong form, a surrogate.
    EXPECT_EQ(L"\uFFFD\uFFFDx", FXString::ToWString("\xE2\x82x"));
    EXPECT_EQ(L"\uFFFD", FXString::ToWString("\x80"));
    EXPECT_EQ(L"\uFFFD\uFFFD", FXString::ToWString("\xC0\xAF"));
    EXPECT_EQ(L"\uFFFD\uFFFD\uFFFD", FXString::ToWString("\xED\xA0\x80"));
    EXPECT_EQ("\xEF\xBF\xBD", FXString::ToString(std::wstring(1, static_cast<wchar_t>(0xD800))));
}

TEST(Semaphores, SimpleDBSemReleasesExactlyOnePermit)
{
    KMSimpleDBSem sem(1);
    sem.wait();
    EXPECT_EQ(0, sem.available());
    // One wait and one release(5) bring the count back to the initial 1, not to 5.
    sem.release(5);
    EXPECT_EQ(1, sem.available());
}

namespace {

std::string simple(bool& plain, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string simple(bool& plain, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out;
    // formatSimple fills out and reports whether it printed the format by itself (true) or left it
    // to the C library.
    plain = formatSimple(out, format, args);
    va_end(args);
    return out;
}

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string out = formatString(format, args);
    va_end(args);
    return out;
}

} // namespace

// The plain formats come out as the C library prints them; any other is left
// to it, whole.
TEST(TextUtilities, PlainFormatsPrintAsTheCLibraryDoes)
{
    bool plain = false;
    const char* none = nullptr;
    const struct {
        std::string got, want;
    } cases[] = {
        {simple(plain, "jobId = %d AND zorbitId = %d", 2147483647, -2147483647 - 1),
         "jobId = 2147483647 AND zorbitId = -2147483648"},
        {simple(plain, "%i|%u|%ld|%lu", -7, 4294967295u, -9223372036854775807L - 1, 18446744073709551615UL),
         "-7|4294967295|-9223372036854775808|18446744073709551615"},
        {simple(plain, "%lld %llu %lli", -1LL, 0ULL, 123456789012LL), "-1 0 123456789012"},
        {simple(plain, "name = '%s' AND %s%c%% done", "x", none, 'z'), "name = 'x' AND (null)z% done"},
        {simple(plain, "%s", ""), ""},
        {simple(plain, "no conversions"), "no conversions"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.want, c.got);
    // Both paths must agree on a plain format, and the simple call here must have kept it to
    // itself.
    EXPECT_EQ(printed("%d %s %lu %%", -3, "t", 7UL), simple(plain, "%d %s %lu %%", -3, "t", 7UL));
    EXPECT_TRUE(plain);
    // A width, a flag, a precision, another conversion or another length modifier, including l on
    // %s and %c, each make a format not plain.
    for (const char* other : {"%5d", "%-d", "%x", "%f", "%p", "%zu", "%hd", "%.3s", "%ls", "%lc"}) {
        SCOPED_TRACE(other);
        simple(plain, other, 1);
        EXPECT_FALSE(plain);
    }
    // What is not plain still prints as the C library prints it: width 4 pads 42 with two spaces.
    EXPECT_EQ("  42|2a|1.50", printed("%4d|%x|%.2f", 42, 42, 1.5)) << "the C library prints what is not plain";
}
