// User names and ids from UMUsers, and the value conversions of the
// configuration facade.
#include "support/ScopedTimeZone.h"
#include "support/HistoryFixture.h"

#include "Db/Tbl/UMUsers.h"
#include "jobmanager/JMAppMgr.h"
#include "platform/log/EvLogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

class UsersTest : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        // The users are inserted out of id order, so the lowest id is not the first row. The names
        // and logins hold quotes and SQL-like text for the lookups below.
        addUser(5, "Bob O'Neil", "bob", "o'neil@corp.example");
        addUser(3, "Alice", "alice", "alice@corp.example");
        addUser(9, "Mallory", "x' OR '1'='1", "mallory@corp.example");
    }
    // runSql returns error text, so an empty answer means the statement succeeded.
    void sql(const std::string& text) { ASSERT_EQ("", runSql(text)); }
    void addUser(int id, const char* name, const char* login, const char* email)
    {
        UMUsers t(nullptr);
        UMUsers_t& r = *t.getDataPtr();
        // kmstrcpy is bounded by each field's size, so long values cannot overrun the record.
        kmstrcpy(r.name, name, sizeof r.name);
        kmstrcpy(r.login, login, sizeof r.login);
        kmstrcpy(r.email, email, sizeof r.email);
        kmstrcpy(r.password, "secret-hash", sizeof r.password);
        kmstrcpy(r.salt, "secret-salt", sizeof r.salt);
        // rowInsert returns 0 on success. The next line then renumbers the row from r.id, its id
        // after the insert, to the wanted id.
        ASSERT_EQ(0, t.rowInsert(true));
        sql("UPDATE UMUsers SET id = " + std::to_string(id) + " WHERE id = " + std::to_string(r.id));
    }
    JMAppMgr app;
};

TEST_P(UsersTest, FirstUserIsTheLowestIdAboveZero)
{
    // A row with id 0 is ignored, so the answer is 3, Alice, even though 5 went in first.
    sql("INSERT INTO UMUsers (id, name, login) VALUES (0, 'system', 'system')");
    unsigned long id = 0;
    ASSERT_TRUE(app.getFirstUserID(id));
    EXPECT_EQ(3u, id);
}

TEST_P(UsersTest, NoUserAboveZeroIsFalseWithoutALogLine)
{
    sql("DELETE FROM UMUsers");
    sql("INSERT INTO UMUsers (id, name, login) VALUES (0, 'system', 'system')");
    // 77 shows that finding no user leaves the output alone, and the capture shows that this case
    // is not logged.
    unsigned long id = 77;
    EvLogCapture capture;
    EXPECT_FALSE(app.getFirstUserID(id));
    EXPECT_EQ(77u, id);
    EXPECT_TRUE(capture.empty()) << allLines(capture);
}

TEST_P(UsersTest, NamesAndLoginsById)
{
    struct Case {
        long id;
        const char* name;
        const char* login;
    };
    // Id 0 is answered as "System" without reading the table. Ids with no row, including
    // negatives, give "Unknown", and both calls still return true.
    const Case cases[] = {
        {0, "System", "System"},  // no read
        {3, "Alice", "alice"},
        {5, "Bob O'Neil", "bob"},
        {4, "Unknown", "Unknown"},
        {-1, "Unknown", "Unknown"},
    };
    for (const Case& c : cases) {
        std::string name = "?", login = "?";
        EXPECT_TRUE(app.fillUserName(c.id, name)) << c.id;
        EXPECT_TRUE(app.fillUserLoginName(c.id, login)) << c.id;
        EXPECT_EQ(c.name, name) << c.id;
        EXPECT_EQ(c.login, login) << c.id;
    }
}

TEST_P(UsersTest, IdByLoginOrEmailTakesTheTextAsAValue)
{
    struct Case {
        const char* text;
        long id;
    };
    // The text is matched as a value against login or email, without regard to case. No match
    // yields -1111 and still returns true. Neither SQL text nor "%" widens the match.
    const Case cases[] = {
        {"alice", 3},
        {"ALICE@corp.example", 3},     // compared without case
        {"o'neil@corp.example", 5},    // a quote inside the text
        {"x' OR '1'='1", 9},           // found as the login it is, not as SQL
        {"nobody' OR 1=1 --", -1111},
        {"nobody", -1111},
        {"", -1111},
        {"%", -1111},
    };
    for (const Case& c : cases) {
        long id = 0;
        EXPECT_TRUE(app.fillUserId(c.text, id)) << c.text;
        EXPECT_EQ(c.id, id) << c.text;
    }
}

TEST_P(UsersTest, ADatabaseErrorAnswersUnknownAndIsLogged)
{
    sql("DROP TABLE UMUsers");
    struct Case {
        const char* what;
        // Each lambda is captureless, so it converts to this plain function pointer.
        bool (*call)(JMAppMgr&, std::string&);
        const char* fixed;
        const char* line;
    };
    const Case cases[] = {
        {"name", [](JMAppMgr& a, std::string& out) { return a.fillUserName(3, out); }, "Unknown",
         "ERROR in retrieving the user name: "},
        {"login", [](JMAppMgr& a, std::string& out) { return a.fillUserLoginName(3, out); }, "Unknown",
         "ERROR in retrieving the user name: "},
        {"id",
         [](JMAppMgr& a, std::string& out) {
             long id = 0;
             const bool ok = a.fillUserId("alice", id);
             // The id is turned into text so all three calls fit one signature and compare against
             // "fixed".
             out = std::to_string(id);
             return ok;
         },
         "-1111", "ERROR in retrieving the user ID: "},
    };
    for (const Case& c : cases) {
        EvLogCapture capture;
        std::string out;
        EXPECT_FALSE(c.call(app, out)) << c.what;
        EXPECT_EQ(c.fixed, out) << c.what;
        ASSERT_EQ(1u, capture.size()) << c.what << "\n" << allLines(capture);
        const EvLogRecord& r = capture.records()[0];
        // rfind(prefix, 0) == 0 holds only when the text starts with the prefix. The next check
        // requires the database's own text to follow it.
        EXPECT_EQ(0u, r.text.rfind(c.line, 0)) << r.text;
        EXPECT_GT(r.text.size(), std::string(c.line).size()) << "the database's text follows";
        EXPECT_EQ("JM Stats  ", r.tag);
        EXPECT_EQ(0, r.jobId);
    }
    // The system user needs no read.
    std::string name;
    // Id 0 needs no read, so it still works after the table is gone.
    EXPECT_TRUE(app.fillUserName(0, name));
    EXPECT_EQ("System", name);

    EvLogCapture capture;
    unsigned long id = 0;
    EXPECT_FALSE(app.getFirstUserID(id));
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    const std::string text = capture.records()[0].text;
    // The failure may come while opening the cursor or while fetching from it; either logged
    // prefix is accepted.
    EXPECT_TRUE(text.rfind("Database error encountered opening cursor [UMUsers], Error = [", 0) == 0 ||
                text.rfind("Database error encountered fetchin from cursor [UMUsers], Error = [", 0) == 0)
        << text;
    EXPECT_EQ("JMAppMgr::getFirstUserID()", capture.records()[0].tag);
}

// The lookups run on both the success path and the error path. No line logged by either may
// contain the seeded hash or salt.
TEST_P(UsersTest, PasswordsAndSaltsNeverReachTheLog)
{
    EvLogCapture capture;
    std::string out;
    long id = 0;
    app.fillUserName(3, out);
    app.fillUserId("alice", id);
    sql("DROP TABLE UMUsers");
    app.fillUserName(3, out);
    for (const EvLogRecord& r : capture.records()) {
        EXPECT_EQ(std::string::npos, r.text.find("secret-hash")) << r.text;
        EXPECT_EQ(std::string::npos, r.text.find("secret-salt")) << r.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, UsersTest, ::testing::Values(1, 0), modeName);

TEST(ValueConversions, BytesInTheirUnit)
{
    const long long KB = 1024, MB = KB * KB, GB = MB * KB, TB = GB * KB;
    struct Case {
        long long bytes;
        const char* text;
    };
    // 0 is "Not Applicable", and up to 1024 bytes stays in bytes. Above 1024 of a unit, the value
    // moves to the next unit with two decimals: 1536 / 1024 gives "1.50 KB". Exactly 1024 of a
    // unit stays in the smaller one, so 1 MB is "1024.00 KB". Negative values are always printed
    // in bytes.
    const Case cases[] = {
        {0, "Not Applicable"},
        {1, "1 Bytes"},
        {1024, "1024 Bytes"},
        {1025, "1.00 KB"},
        {1536, "1.50 KB"},
        {MB, "1024.00 KB"},
        {MB + 1, "1.00 MB"},
        {5 * MB / 2, "2.50 MB"},
        {GB, "1024.00 MB"},
        {3 * GB, "3.00 GB"},
        {TB, "1024.00 GB"},
        {TB + TB / 4, "1.25 TB"},
        {LLONG_MAX, "8388608.00 TB"},
        {-5, "-5 Bytes"},
        {-5 * TB, "-5497558138880 Bytes"},
        {LLONG_MIN, "-9223372036854775808 Bytes"},
    };
    for (const Case& c : cases) {
        // "old" shows that the output is replaced rather than appended to.
        std::string text = "old";
        JMAppMgr::getBytesInCorrectUnits(c.bytes, text);
        EXPECT_EQ(c.text, text) << c.bytes;
    }
}

TEST(ValueConversions, TokensBetweenAnyOfTheDelimiters)
{
    using Tokens = std::vector<std::string>;
    struct Case {
        const char* text;
        const char* delimiters;
        Tokens tokens;
    };
    // Any character of the delimiters splits the text, and empty tokens are dropped. With no
    // delimiters the whole text is one token, and text made only of delimiters gives none.
    const Case cases[] = {
        {"a,,b,", ",", {"a", "b"}},
        {",,a", ",", {"a"}},
        {"a b;c", " ;", {"a", "b", "c"}},
        {"  ", " ", {}},
        {"", ",", {}},
        {"whole text", "", {"whole text"}},
        {"x", "xyz", {}},
        {"key=value;k2=v2", "=;", {"key", "value", "k2", "v2"}},
    };
    for (const Case& c : cases) {
        Tokens tokens = {"kept"};
        // Tokens are appended after what the vector holds, so "kept" stays first. Every case
        // returns 0.
        EXPECT_EQ(0, JMAppMgr::tokenizeWithDelimiter(c.text, c.delimiters, tokens)) << c.text;
        Tokens expected = {"kept"};
        expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
        EXPECT_EQ(expected, tokens) << "'" << c.text << "' by '" << c.delimiters << "'";
    }
}

TEST(ValueConversions, DatabaseDateTimesAreReadAsLocalTime)
{
    // Only year, month and day are set.
    DB_DATETIME when;
    when.year = 2020;
    when.month = 1;
    when.day = 1;
    when.fraction = 999;  // not used
    struct Case {
        const char* zone;
        unsigned long seconds;
    };
    const unsigned long utc = 1577836800;  // 2020-01-01 00:00:00 UTC
    // Read as local time, midnight is 9 hours earlier in UTC east of Greenwich (JST-9) and 5 hours
    // later under EST.
    const Case cases[] = {
        {"UTC0", utc},
        {"JST-9", utc - 9 * 3600},
        {"EST5EDT,M3.2.0,M11.1.0", utc + 5 * 3600},
    };
    for (const Case& c : cases) {
        // Each case switches the zone before converting the same value.
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(c.seconds, JMAppMgr::DbDatetimeToUlongUTCTime(when)) << c.zone;
    }
    // In summer the zone's daylight time applies (the C library decides).
    DB_DATETIME summer = when;
    summer.month = 7;
    ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
    // The value is UTC midnight of that day plus 4 hours, because the daylight offset applies
    // rather than the standard 5.
    EXPECT_EQ(1593561600UL + 4 * 3600, JMAppMgr::DbDatetimeToUlongUTCTime(summer));
}

}  // namespace
