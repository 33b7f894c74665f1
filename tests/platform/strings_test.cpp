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
        std::memset(buf, 'Z', sizeof buf);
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
    EXPECT_NE(0, strncpy_s(buf, sizeof buf, nullptr, 3));
    EXPECT_STREQ("", buf);
    EXPECT_NE(0, strcpy_s(buf, 0, "x"));
    EXPECT_STREQ("abcdefg", kmstrcpy(buf, "abcdefghij", sizeof buf));
}

TEST(TextUtilities, CaseInsensitiveCompareAndThreadId)
{
    EXPECT_EQ(0, _stricmp("TRUE", "true"));
    EXPECT_LT(_stricmp("abc", "ABD"), 0);
    EXPECT_EQ("x y", FXString::ToString("x y"));
    // Lock owners are told apart by it: another live thread has another id.
    const long mine = GetCurrentThreadId();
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
    sem.release(5);
    EXPECT_EQ(1, sem.available());
}
