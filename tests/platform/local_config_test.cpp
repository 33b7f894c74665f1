// The local configuration: values by key and name from the settings table,
// the central server's host name and zorbit id, and the process's focus.
#include "support/DbFixture.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/settings/KMGlobalParam.h"

#include <cstring>
#include <string>

class LocalConfig : public DbTest {
protected:
    // Joins key and name with a backslash, as checked below. The ASSERT only returns from this
    // helper, not from the test.
    static void set(const char* key, const char* name, const std::string& value)
    {
        ASSERT_EQ(0, KMGlobalParam().set(kmpiSettingName(key, name), value));
    }
};

TEST_F(LocalConfig, NumbersAndTextsByKeyAndName)
{
    set("EventManager", "ContinueAfterDBupdateFail", "1");
    set("InstalledPackages\\401", "sInstallState", "Installed");
    set("Odd", "Text", "abc");
    EXPECT_EQ("EventManager\\ContinueAfterDBupdateFail", kmpiSettingName("EventManager", "ContinueAfterDBupdateFail"));

    KMPlatformInfo info;
    // Reads with the process's current focus.
    info.setFocus(KMPI_Focus::getFocus());
    long number = -7;
    // A found number returns nonzero and is written out. A missing name or text that is not a
    // number returns 0 and leaves -7.
    EXPECT_NE(0, info.getNumber("EventManager", "ContinueAfterDBupdateFail", &number));
    EXPECT_EQ(1, number);
    number = -7;
    EXPECT_EQ(0, info.getNumber("EventManager", "Missing", &number));
    EXPECT_EQ(0, info.getNumber("Odd", "Text", &number)) << "not a number";
    EXPECT_EQ(-7, number) << "untouched";

    std::string text = "keep";
    // Same pattern for texts: nonzero and written when found, 0 and untouched when missing.
    EXPECT_NE(0, info.getValue("InstalledPackages\\401", "sInstallState", text, nullptr));
    EXPECT_EQ("Installed", text);
    text = "keep";
    EXPECT_EQ(0, info.getValue("InstalledPackages\\401", "Missing", text, nullptr));
    EXPECT_EQ("keep", text);
}

TEST_F(LocalConfig, CentralServerHostNameFitsItsBufferOrIsNotWritten)
{
    KMPlatformInfo info;
    char buffer[8];
    // Filled with 'z' so that any write shows.
    std::memset(buffer, 'z', sizeof buffer);
    // Not configured: returns 0 and writes nothing.
    EXPECT_EQ(0, info.getTarvexServerHostName(buffer, sizeof buffer)) << "not configured";
    EXPECT_EQ('z', buffer[0]);

    set(KMPI_CENTRAL_SERVER_KEY, KMPI_HOST_NAME, "cs.lan");
    EXPECT_NE(0, info.getTarvexServerHostName(buffer, sizeof buffer));
    EXPECT_STREQ("cs.lan", buffer);
    char exact[7];
    // Seven bytes hold the six characters and the terminator.
    EXPECT_NE(0, info.findTarvexServerHostName(exact, sizeof exact)) << "six characters and the terminator";
    EXPECT_STREQ("cs.lan", exact);
    char small[6];
    std::memset(small, 'z', sizeof small);
    // One byte short: the name is refused rather than cut, and the buffer is left as it was.
    EXPECT_EQ(0, info.findTarvexServerHostName(small, sizeof small)) << "a cut host name is a wrong one";
    EXPECT_EQ('z', small[0]);
}

TEST_F(LocalConfig, CentralServerZorbitIdIsZeroUnlessAWholeNumber)
{
    KMPI_TarvexServer server;
    server.setFocus(KMPI_Focus::getFocus());
    EXPECT_EQ(0, server.getZorbitId());
    const struct {
        const char* value;
        long long id;
    } cases[] = {{"2", 2}, {"4294967298", 4294967298LL}, {"2x", 0}, {"", 0}, {"-3", -3}};
    for (const auto& c : cases) {
        set(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID, c.value);
        EXPECT_EQ(c.id, server.getZorbitId()) << c.value;
    }
}

TEST(LocalConfigFocus, TheProcessFocusIsSharedAndReaderFocusIsTheirOwn)
{
    const std::string before = KMPI_Focus::getFocus();
    // setFocus changes the focus for the whole process; info takes its own copy at 543, so
    // restoring the process focus at 544 leaves info on "second".
    KMPI_Focus::setFocus("second");
    EXPECT_EQ("second", KMPI_Focus::getFocus());
    KMPlatformInfo info;
    info.setFocus(KMPI_Focus::getFocus());
    KMPI_Focus::setFocus(before);
    EXPECT_EQ("second", info.focus());
    EXPECT_EQ(before, KMPI_Focus::getFocus());
}

TEST(LocalConfigClosed, NothingIsFoundWithoutADatabase)
{
    // Without the database fixture nothing is found: getNumber returns 0 and leaves 5, and the
    // zorbit id is 0.
    KMPlatformInfo info;
    long number = 5;
    EXPECT_EQ(0, info.getNumber("EventManager", "ContinueAfterDBupdateFail", &number));
    EXPECT_EQ(5, number);
    EXPECT_EQ(0, KMPI_TarvexServer().getZorbitId());
}
