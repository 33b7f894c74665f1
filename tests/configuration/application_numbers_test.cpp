// Application numbers taken apart, built from ids, and application records
// filled from numbers, ids and names.
#include "support/CompletedBackupsFixture.h"

#include "jobmanager/JMAppMgr.h"

#include <cstring>

namespace {

// Checks how MyAppNumberClass parses a "zorbit:app" number: which fields it writes, what it
// accepts, and how long a text may be. It then checks JMAppMgr against the CompletedBackupsTest
// database, run in both modes. The manager builds numbers from ids and fills KMApplication records
// from a number, an id or names. It also lists applications and maps names to ids. Failure cases
// confirm which outputs stay as the caller left them.
TEST(MyAppNumber, ParsesAsTheNumberIsWritten)
{
    // Both ids start at -5, so an expected -5 means init never wrote that field.
    struct Case {
        const char* text;
        bool ok;
        int zorbitId, appId;
    };
    const Case cases[] = {
        {"2:15", true, 2, 15},
        {"2", false, 2, -5},        // no rest: the zorbit is already set
        {"2:", false, 2, -5},
        {":15", false, 15, -5},     // leading colons are skipped
        {"2:15:7", true, 2, 15},    // the whole rest is read as atoi reads it
        {"2::15", true, 2, 0},
        {"ab:cd", true, 0, 0},
        {":::", false, -5, -5},
    };
    // "ab:cd" yields 0 and 0 yet succeeds, so success needs a non-empty rest after the colon, not
    // digits; ":15" fails because, once the colon is skipped, nothing follows 15.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MyAppNumberClass n;
        n.zorbitId = -5;
        n.appId = -5;
        EXPECT_EQ(c.ok, n.init(c.text));
        EXPECT_EQ(c.zorbitId, n.zorbitId);
        EXPECT_EQ(c.appId, n.appId);
        // The text is kept as given even when init fails.
        EXPECT_STREQ(c.text, n.text);
    }
    MyAppNumberClass fresh;
    EXPECT_EQ(0, fresh.zorbitId);
    EXPECT_EQ(0, fresh.appId);
    EXPECT_STREQ("", fresh.text);
    EXPECT_FALSE(fresh.init(nullptr));
}

TEST(MyAppNumber, ALongerTextThanTheRecordHoldsIsRefusedUntouched)
{
    MyAppNumberClass n;
    ASSERT_TRUE(n.init("2:15"));
    const std::string longText = "2:" + std::string(40, '9');
    // The 42-character text is refused, and the earlier parse stays intact in all three fields.
    EXPECT_FALSE(n.init(longText.c_str()));
    EXPECT_EQ(2, n.zorbitId);
    EXPECT_EQ(15, n.appId);
    EXPECT_STREQ("2:15", n.text);
    // Two characters plus 29 ones make 31 characters, which are accepted and stored whole.
    const std::string fits = "2:" + std::string(29, '1');  // 31 characters
    EXPECT_TRUE(n.init(fits.c_str()));
    EXPECT_STREQ(fits.c_str(), n.text);
}

class ApplicationRecords : public CompletedBackupsTest {
protected:
    // Each test gets a fresh manager over the fixture's tables.
    JMAppMgr mgr;
};
INSTANTIATE_TEST_SUITE_P(Modes, ApplicationRecords, ::testing::Values(1, 0), modeName);

// The number is produced only when the client, type, instance, set and subclient all belong to one
// row. Otherwise the output buffer is left as it was.
TEST_P(ApplicationRecords, AppNumberOnlyForTheSubclientAllSixIdsName)
{
    struct Case {
        const char* what;
        unsigned long client, type, instance, set, subclient;
        bool ok;
        const char* number;
    };
    const Case cases[] = {
        {"every id matches", 11, 33, 100, 201, 1002, true, "2:1002"},
        {"another backup set", 11, 33, 100, 200, 1002, false, "before"},
        {"another client", 10, 33, 100, 201, 1002, false, "before"},
        {"no such subclient", 11, 33, 100, 201, 9999, false, "before"},
    };
    for (const Case& c : cases) {
        CASE_TRACE(c);
        char out[32] = "before";
        EXPECT_EQ(c.ok, mgr.getAppNumber(2, c.client, c.type, c.instance, c.set, c.subclient, out));
        EXPECT_STREQ(c.number, out);
    }
    char tiny[4] = "abc";
    // "2:1002" needs 7 bytes with its terminator, but only 4 are offered, so the call refuses and
    // writes nothing.
    EXPECT_FALSE(mgr.getAppNumber(2, 11, 33, 100, 201, 1002, tiny, sizeof tiny)) << "does not fit: refused";
    EXPECT_STREQ("abc", tiny);
}

TEST_P(ApplicationRecords, FillFromANumber)
{
    KMApplication app;
    ASSERT_TRUE(mgr.fillSymbolicAppDetails("2:1002", app, nullptr));
    EXPECT_EQ("zb-local", app.getZorbitName());
    EXPECT_EQ("server1", app.getClientName());
    EXPECT_EQ("server1", app.getShortClient());
    EXPECT_EQ("inst1", app.getInstanceName());
    EXPECT_EQ("sc2", app.getSubclientName());
    EXPECT_EQ("userSet", app.getBackupSetName());
    EXPECT_EQ(33, static_cast<int>(app.getAppType()));
    EXPECT_EQ("Windows File System", app.getAppTypeName());
    EXPECT_EQ(11, app.getClientId());
    EXPECT_EQ(100, app.getInstanceId());
    EXPECT_EQ(1002, app.getSubclientId());
    EXPECT_EQ(201, app.getBackupSetId());
    EXPECT_EQ("2:1002", app.getNumberString());

    struct Case {
        const char* what;
        const char* number;
    };
    // Each failure gets a fresh record, so earlier partial fills cannot affect the result.
    const Case failures[] = {
        {"no such application", "2:9999"},
        {"an uninstalled subclient has no configuration", "2:1003"},
        {"a zorbit without a row", "7:1002"},
        {"not a number", "abc"},
        {"an unreadable zorbit id", "-1:1002"},
    };
    for (const Case& c : failures) {
        CASE_TRACE(c);
        KMApplication other;
        EXPECT_FALSE(mgr.fillSymbolicAppDetails(c.number, other, nullptr));
    }
    KMApplication none;
    // The cast selects the text overload rather than the id overload for the null argument.
    EXPECT_FALSE(mgr.fillSymbolicAppDetails(static_cast<const char*>(nullptr), none, nullptr));
}

TEST_P(ApplicationRecords, FillFromAnIdInTheLocalZorbit)
{
    KMApplication app;
    // The UL suffix selects the id overload, which resolves the id in the local zorbit 2.
    ASSERT_TRUE(mgr.fillSymbolicAppDetails(1004UL, app, nullptr));
    EXPECT_EQ("laptop1", app.getClientName());
    EXPECT_EQ("laptopSC", app.getSubclientName());

    KMApplication byJob;
    EXPECT_TRUE(mgr.fillAppID(5, byJob, 1001));
    EXPECT_EQ("default", byJob.getSubclientName());

    EvLogCapture capture;
    KMApplication missing;
    // The failure is logged with the number formed as "2:" plus the id, under the tag "Servant   "
    // and the job id.
    EXPECT_FALSE(mgr.fillAppID(5, missing, 4242));
    const EvLogRecord* line = findLine(capture, "Failed to get KMApplicationID details from appID [2:4242].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("Servant   ", line->tag);
    EXPECT_EQ(5, line->jobId);

    capture.clear();
    // The minimum int is written as an expression because the literal 2147483648 does not fit in
    // an int.
    EXPECT_FALSE(mgr.fillAppID(5, missing, -2147483647 - 1)) << "the longest id still fits its 16 bytes";
    EXPECT_TRUE(logged(capture, "Failed to get KMApplicationID details from appID [2:-2147483648]."))
        << allLines(capture);
}

TEST_P(ApplicationRecords, FillFromNamesOrNumberOrNeither)
{
    struct Case {
        const char* what;
        const char* client;
        int appType;
        const char* instance;
        const char* set;
        const char* subclient;
        bool ok;
        int subclientId;
    };
    // Agent 33 is not instance-aware: instance 1 is taken, so these do not
    // resolve (their rows are of instance 100); agent 3 resolves the instance
    // by name.
    sql("INSERT INTO APP_InstanceName (id, name) VALUES (1, 'default instance'), (102, 'ORCL')");
    addBackupSet(203, "default", 0);
    addBackupSet(204, "dbset", 0);
    addSubclient(1005, 11, 33, 1, 203, "fsDefault", 0);
    addSubclient(1006, 11, 3, 102, 204, "Logs", 0);
    // Client, set, subclient and instance names are matched without regard to case, as in
    // "FSDEFAULT" and "orcl".
    const Case cases[] = {
        {"type 33 takes instance 1 and ignores the name", "server1", 33, "no such", "DEFAULT", "FSDEFAULT", true, 1005},
        {"type 33 subclient of another instance", "server1", 33, nullptr, "userSet", "sc2", false, 0},
        {"type 3 resolves its instance by name", "server1", 3, "orcl", "dbset", "logs", true, 1006},
        {"type 3 with an unknown instance", "server1", 3, "other", "dbset", "logs", false, 0},
        {"unknown client", "nobody", 33, nullptr, "default", "fsDefault", false, 0},
        {"unknown subclient", "server1", 33, nullptr, "default", "nothing", false, 0},
    };
    for (const Case& c : cases) {
        CASE_TRACE(c);
        NWApplication request = {};
        request.zorbitName = "zb-local";
        request.clientName = c.client;
        request.appType = c.appType;
        request.instanceName = c.instance;
        request.backupSetName = c.set;
        request.subclientName = c.subclient;
        request.byNames = 1;
        KMApplication app;
        EXPECT_EQ(c.ok, mgr.fillAppDetails(app, &request));
        if (c.ok) {
            EXPECT_EQ(c.subclientId, app.getSubclientId());
            EXPECT_EQ("2:" + std::to_string(c.subclientId), app.getNumberString());
            EXPECT_EQ("server1", app.getShortClient());
            EXPECT_EQ(c.appType == 3 ? "Oracle" : "Windows File System", app.getAppTypeName());
        }
    }

    // With neither byNames nor byNumber set, the call succeeds but fills nothing, even though a
    // number is given.
    NWApplication neither = {};
    neither.appNumber = "2:1002";
    KMApplication untouched;
    EXPECT_TRUE(mgr.fillAppDetails(untouched, &neither));
    EXPECT_EQ("", untouched.getNumberString());
    // byNumber with a null number also succeeds without filling.
    NWApplication nullNumber = {};
    nullNumber.byNumber = 1;
    EXPECT_TRUE(mgr.fillAppDetails(untouched, &nullNumber));
    NWApplication byNumber = {};
    byNumber.byNumber = 1;
    byNumber.appNumber = "2:1002";
    EXPECT_TRUE(mgr.fillAppDetails(untouched, &byNumber));
    EXPECT_EQ("sc2", untouched.getSubclientName());
}

TEST_P(ApplicationRecords, AppListComesBackReversedAtTheFront)
{
    // New entries go in at the front one by one, so 1001 and then 1002 end up as 1002, 1001, ahead
    // of the existing 77.
    std::list<MyAppNumberClass> out(1);
    out.front().appId = 77;
    ASSERT_TRUE(mgr.fillAppList(out, 2, 11, 33, 100, 0));
    std::vector<int> ids;
    for (const MyAppNumberClass& n : out)
        ids.push_back(n.appId);
    EXPECT_EQ((std::vector<int>{1002, 1001, 77}), ids);
    EXPECT_STREQ("2:1002", out.front().text);

    std::list<MyAppNumberClass> none;
    // An empty result is reported as false, just like the failed query after the table is dropped.
    EXPECT_FALSE(mgr.fillAppList(none, 2, 99, 0, 0, 0)) << "an empty list";
    EXPECT_TRUE(none.empty());
    exec("DROP TABLE APP_Application");
    EXPECT_FALSE(mgr.fillAppList(none, 2, 11, 0, 0, 0));
}

TEST_P(ApplicationRecords, NamesToIdsIgnoreCaseAndTakeTheFirst)
{
    // The ids and names lists are paired by position. The match ignores case and takes the first
    // hit, so "Beta" finds "beta" (5) before "BETA" (6).
    std::list<unsigned long> ids = {4, 5, 6};
    std::list<std::string> names = {"Alpha", "beta", "BETA"};
    unsigned long id = 0;
    EXPECT_TRUE(mgr.getIDFromName(ids, names, "ALPHA", id));
    EXPECT_EQ(4u, id);
    EXPECT_TRUE(mgr.getIDFromName(ids, names, "Beta", id));
    EXPECT_EQ(5u, id);
    id = 9;
    // On a miss, the id is left as the caller set it.
    EXPECT_FALSE(mgr.getIDFromName(ids, names, "gamma", id));
    EXPECT_EQ(9u, id);

    unsigned long instance = 0, set = 0, subclient = 0;
    EXPECT_TRUE(mgr.getInstanceID(2, 11, 33, "INST2", &instance));
    EXPECT_EQ(101u, instance);
    EXPECT_TRUE(mgr.getBkpSetID(11, 33, 100, "userset", &set));
    EXPECT_EQ(201u, set);
    EXPECT_TRUE(mgr.getSubClientID(33, 201, "SC2", &subclient));
    EXPECT_EQ(1002u, subclient);
    EXPECT_FALSE(mgr.getSubClientID(33, 201, "default", &subclient));

    std::string typeName = "before";
    mgr.getAppTypeName(static_cast<KMAppType>(3), typeName);
    EXPECT_EQ("Oracle", typeName);
    // An unknown type writes an empty string rather than leaving the old value.
    mgr.getAppTypeName(static_cast<KMAppType>(999), typeName);
    EXPECT_EQ("", typeName);
    char small[5];
    // The buffer form truncates to size minus one characters plus a terminator, so five bytes hold
    // "Wind".
    mgr.getAppTypeName(static_cast<KMAppType>(33), small, sizeof small);
    EXPECT_STREQ("Wind", small);
}

}  // namespace
