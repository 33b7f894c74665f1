// Global settings (KMGlobalParam): values by name, and what a caller gets
// when the settings table cannot be read or written.
#include "support/DbFixture.h"
#include "platform/db/FaultSeam.h"
#include "platform/settings/KMGlobalParam.h"

#include <string>

namespace {

using kmdb::FaultKind;

class GlobalSettings : public DbTest {
protected:
    // A fresh KMGlobalParam for each test.
    KMGlobalParam settings;
};

TEST_F(GlobalSettings, ValuesAreTextsReadAsNumbersWhenTheyAreWhole)
{
    ASSERT_EQ(0, settings.set("Answer", 42));
    ASSERT_EQ(0, settings.set("Name", std::string("forty two")));
    int number = -1;
    // Names compare without case, so "answer" finds "Answer".
    EXPECT_EQ(0, settings.get("answer", number)) << "names compare without case";
    EXPECT_EQ(42, number);
    // A text that is not a whole number gives KM_PROP_BAD_VALUE and leaves the output alone.
    EXPECT_EQ(KM_PROP_BAD_VALUE, settings.get("Name", number));
    EXPECT_EQ(42, number) << "untouched";
    // 4294967296 is one past the largest 32-bit unsigned value, so an int read fails while a long
    // long read succeeds.
    ASSERT_EQ(0, settings.set("Answer", std::string("4294967296")));
    EXPECT_EQ(KM_PROP_BAD_VALUE, settings.get("Answer", number)) << "past 32 bits";
    long long wide = 0;
    EXPECT_EQ(0, settings.get("Answer", wide));
    EXPECT_EQ(4294967296LL, wide);

    EXPECT_EQ(0, settings.remove("Answer"));
    // A second remove of the same name finds nothing.
    EXPECT_EQ(KM_PROP_NOT_FOUND, settings.remove("Answer"));
    std::string text = "kept";
    EXPECT_EQ(KM_PROP_NOT_FOUND, settings.get("Answer", text));
    EXPECT_EQ("kept", text);
}

// A failing statement is its own code, not "not found", and changes nothing.
TEST_F(GlobalSettings, AFailureIsItsCodeAndLeavesTheSettingAsItWas)
{
    ASSERT_EQ(0, settings.set("Answer", 42));
    ASSERT_EQ(0, settings.set(KM_PARAM_THROTTLE_JOBS, 1));
    struct Case {
        const char* what;
        FaultKind kind;
        int code;
        std::function<int()> call;
    };
    std::string text = "kept";
    int number = -1;
    bool flag = false;
    const Case cases[] = {
        {"text read", FaultKind::Read, DB_STORAGE, [&] { return settings.get("Answer", text); }},
        {"number read", FaultKind::Read, DB_DEADLOCK, [&] { return settings.get("Answer", number); }},
        {"flag read", FaultKind::Read, DB_STORAGE, [&] { return settings.IsThrottleJobsEnabled(flag); }},
        {"set", FaultKind::Insert, DB_DEADLOCK, [&] { return settings.set("Answer", 7); }},
        {"remove", FaultKind::Delete, DB_STORAGE, [&] { return settings.remove("Answer"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Arms one fault of this kind with this case's code. The call must return that code, and
        // zero armed faults afterwards shows one statement used it up.
        kmdb::injectFault(c.kind, "KMGlobalParam", c.code);
        EXPECT_EQ(c.code, c.call());
        EXPECT_EQ(0, kmdb::armedFaults(c.kind, "KMGlobalParam"));
    }
    EXPECT_EQ("kept", text);
    EXPECT_EQ(-1, number);
    // Throttling was set to 1 above, but the failed read left the flag false.
    EXPECT_FALSE(flag) << "set, but unread";
    // The failed set and remove left the value at 42.
    EXPECT_EQ(0, settings.get("Answer", number));
    EXPECT_EQ(42, number);
}

}  // namespace
