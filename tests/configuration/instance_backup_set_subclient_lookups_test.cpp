// Instances, backup sets and subclients of a client, and the ER application.
#include "support/HistoryFixture.h"

#include "jobmanager/JMAppMgr.h"
#include "objmodel/ERAppId.h"

#include <list>
#include <string>

namespace {

// Fixture whose SetUp gives client 12 one subclient per status value that the filter test needs.
class SubclientLookups : public HistoryTest {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        // Client 12: one subclient per status bit the filter tests.
        addSubclient(1010, 12, 33, 100, 200, "plain", 0);
        addSubclient(1011, 12, 33, 100, 200, "s10", 0x10);
        addSubclient(1012, 12, 33, 100, 200, "s2", 0x2);
        addSubclient(1013, 12, 33, 100, 200, "s4", 0x4);
        addSubclient(1014, 12, 33, 100, 200, "s20", 0x20);
        addSubclient(1015, 12, 33, 100, 200, "s50", 0x50);
        // 1016 differs in agent type (34), instance (101) and backup set (201), so the narrowing
        // tests can single it out.
        addSubclient(1016, 12, 34, 101, 201, "other", 0);
    }
    // Builds a list from a brace list. Braces cannot be passed straight into EXPECT_EQ, because
    // the macro splits its arguments at the commas.
    static std::list<unsigned long> ids(std::initializer_list<unsigned long> l) { return l; }
};
INSTANTIATE_TEST_SUITE_P(Modes, SubclientLookups, ::testing::Values(1, 0), modeName);

// Filter 0x1 drops status 0x10 and also 0x50, which contains 0x10. Filter 47 is 0x2F, so it drops
// 1011, 1012, 1013 and 1014 but keeps 1015. Names and statuses must stay the same length as the
// ids.
TEST_P(SubclientLookups, TheStatusFilterDropsAndKeeps)
{
    struct Case {
        const char* what;
        int filter;
        std::list<unsigned long> expected;
    };
    const Case cases[] = {
        {"filter 0 keeps every status", 0, {1010, 1011, 1012, 1013, 1014, 1015, 1016}},
        {"0x1 drops 0x10", 0x1, {1010, 1012, 1013, 1014, 1016}},
        {"0x2 drops 0x2", 0x2, {1010, 1011, 1013, 1014, 1015, 1016}},
        {"0x4 drops 0x4", 0x4, {1010, 1011, 1012, 1014, 1015, 1016}},
        {"0x8 drops 0x20", 0x8, {1010, 1011, 1012, 1013, 1015, 1016}},
        {"47: 0x40 wins over 0x10", 47, {1010, 1015, 1016}},
        {"0x20 alone drops nothing", 0x20, {1010, 1011, 1012, 1013, 1014, 1015, 1016}},
    };
    JMAppMgr app;
    for (const Case& c : cases) {
        std::list<unsigned long> got;
        std::list<std::string> names;
        std::list<int> statuses;
        EXPECT_TRUE(app.getSubclientList(5, got, names, 12, 0, 0, 0, nullptr, c.filter, &statuses)) << c.what;
        EXPECT_EQ(c.expected, got) << c.what;
        EXPECT_EQ(got.size(), names.size());
        EXPECT_EQ(got.size(), statuses.size());
    }
}

// Each case narrows by one more id. Ids that belong to another client give an empty list, not an
// error.
TEST_P(SubclientLookups, TheListNarrowsByEachGivenIdAndAppends)
{
    struct Case {
        const char* what;
        unsigned long client, appType, instance, backupSet;
        std::list<unsigned long> expected;
    };
    const Case cases[] = {
        {"agent type", 12, 34, 0, 0, {1016}},
        {"instance", 11, 0, 101, 0, {1003}},
        {"backup set", 11, 33, 100, 201, {1002}},
        {"another client's ids", 10, 33, 101, 0, {}},
    };
    JMAppMgr app;
    for (const Case& c : cases) {
        std::list<unsigned long> got;
        std::list<std::string> names;
        EXPECT_TRUE(app.getSubclientList(5, got, names, c.client, c.appType, c.instance, c.backupSet, nullptr, 0, nullptr))
            << c.what;
        EXPECT_EQ(c.expected, got) << c.what;
    }
    // The lists are pre-filled to show that results are appended. statuses starts empty, so it
    // holds only the two new entries.
    std::list<unsigned long> got{7};
    std::list<std::string> names{"x"};
    std::list<int> statuses;
    EXPECT_TRUE(app.getSubclientList(5, got, names, 11, 33, 100, 0, nullptr, 0, &statuses));
    EXPECT_EQ(ids({7, 1001, 1002}), got) << "the lists are not cleared";
    EXPECT_EQ((std::list<std::string>{"x", "default", "sc2"}), names);
    EXPECT_EQ((std::list<int>{0x8, 0}), statuses);
}

TEST_P(SubclientLookups, TheListJoinsTheCallersTransactionAndReportsErrors)
{
    JMAppMgr app;
    {
        // Subclient 1020 is added inside the transaction and is seen only because that transaction
        // is passed in. The rollback then removes it.
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        addSubclient(1020, 10, 33, 100, 200, "uncommitted", 0);
        std::list<unsigned long> got;
        std::list<std::string> names;
        EXPECT_TRUE(app.getSubclientList(5, got, names, 10, 0, 0, 0, &tran, 0, nullptr));
        EXPECT_EQ(ids({1004, 1020}), got);
        ASSERT_EQ(0, tran.rollbackTran());
    }
    // Renaming the table makes opening the cursor fail, which must give one error line carrying
    // job 5.
    sql("ALTER TABLE APP_Application RENAME TO APP_ApplicationAway");
    std::list<unsigned long> got;
    std::list<std::string> names;
    EvLogCapture capture;
    EXPECT_FALSE(app.getSubclientList(5, got, names, 10, 0, 0, 0, nullptr, 0, nullptr));
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("JMAppMgr::getSubclientList()", capture.records()[0].tag);
    EXPECT_EQ(5, capture.records()[0].jobId);
    EXPECT_EQ(0u,
              capture.records()[0].text.rfind("Database error encountered when opening cursor [APP_Application], Error = [", 0));
}

TEST_P(SubclientLookups, NamesAndOriginsOfInstancesAndBackupSets)
{
    JMAppMgr app;
    // The name is allocated by the call and released with delete[]. An unknown instance leaves the
    // pointer null.
    char* name = nullptr;
    ASSERT_TRUE(app.getInstanceName(101, &name));
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ("inst2", name);
    delete[] name;
    name = nullptr;
    EXPECT_FALSE(app.getInstanceName(999, &name));
    EXPECT_EQ(nullptr, name);

    EXPECT_EQ("userSet", app.getBackupSetName(201));
    EXPECT_EQ("", app.getBackupSetName(999));
    EXPECT_EQ(7ul, app.getBackupSetZorbitID(202));
    EXPECT_EQ(0ul, app.getBackupSetZorbitID(200));
    EXPECT_EQ(0ul, app.getBackupSetZorbitID(999));
}

TEST_P(SubclientLookups, DefaultInstanceBackupSetAndSubclient)
{
    JMAppMgr app;
    // Each output starts at 77, so a failed lookup can be seen to leave it unchanged.
    unsigned long instance = 77;
    EXPECT_TRUE(app.getDefaultInstanceID(0, 11, 33, instance));
    EXPECT_EQ(100ul, instance);
    instance = 77;
    EXPECT_FALSE(app.getDefaultInstanceID(0, 11, 99, instance)) << "no instance of that agent";
    EXPECT_EQ(77ul, instance);

    unsigned long set = 77;
    EXPECT_TRUE(app.getDefaultBackupSetID(11, 33, 100, set));
    EXPECT_EQ(200ul, set);
    set = 77;
    EXPECT_FALSE(app.getDefaultBackupSetID(11, 33, 101, set)) << "instance 101 has no default backup set";

    // getDefaultSubclient returns true even when it finds no default subclient, leaving the output
    // at its old 77.
    unsigned long subclient = 77;
    EXPECT_TRUE(app.getDefaultSubclient(static_cast<KMAppType>(33), 200, subclient)) << "a backup set, not a client";
    EXPECT_EQ(1001ul, subclient);
    subclient = 77;
    EXPECT_TRUE(app.getDefaultSubclient(static_cast<KMAppType>(33), 201, subclient)) << "none is the default";
    EXPECT_EQ(77ul, subclient);
    EXPECT_TRUE(app.getDefaultSubclient(static_cast<KMAppType>(34), 200, subclient)) << "none of that agent type";
    EXPECT_EQ(77ul, subclient);

    // The subclient is given as text of the form "2:<id>". Each failure below leaves isDefault at
    // true.
    bool isDefault = false;
    EXPECT_TRUE(app.isDefaultSubclient("2:1001", isDefault));
    EXPECT_TRUE(isDefault);
    EXPECT_TRUE(app.isDefaultSubclient("2:1002", isDefault));
    EXPECT_FALSE(isDefault);
    isDefault = true;
    EXPECT_FALSE(app.isDefaultSubclient("2:9999", isDefault));
    EXPECT_FALSE(app.isDefaultSubclient("2:1003", isDefault)) << "an uninstalled subclient has no subclient object";
    EXPECT_TRUE(isDefault) << "untouched";
}

TEST_P(SubclientLookups, TheCreationTimeOfABackupSet)
{
    JMAppMgr app;
    long created = -1;
    EvLogCapture capture;
    // A found creation time is logged at level 4 under the AppManager tag.
    EXPECT_TRUE(app.getBackupSetCreateTime(5, 201, created));
    EXPECT_EQ(1600000100, created);
    const EvLogRecord* line = findLine(capture, "getBackupSetCreateTime for backupsetid [201] is [1600000100].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ(4, line->level);
    EXPECT_EQ("AppManager", line->tag);

    created = -1;
    // For an unknown backup set, created stays -1 and the line carries the text of error 100.
    EXPECT_FALSE(app.getBackupSetCreateTime(5, 999, created));
    EXPECT_EQ(-1, created);
    EXPECT_TRUE(logged(capture, "getBackupSetCreateTime: Database error encountered when opening table [APP_BackupSetName], "
                                "Error = [" + errorText(100) + "]."))
        << allLines(capture);
}

TEST_P(SubclientLookups, UninstalledSubclients)
{
    JMAppMgr app;
    EXPECT_TRUE(app.isSubClientUninstalled(1003));
    EXPECT_FALSE(app.isSubClientUninstalled(1002));
    EvLogCapture capture;
    EXPECT_FALSE(app.isSubClientUninstalled(9999));
    EXPECT_TRUE(logged(capture, "Failed to check if the subClient [9999] is un-installed")) << allLines(capture);
}

TEST_P(SubclientLookups, TheERApplication)
{
    JMAppMgr app;
    unsigned long appId = 77;
    // Without the global setting there is no ER application, and the id, id text and archive group
    // all read empty or 0.
    EXPECT_FALSE(app.getERAppID(appId)) << "no ER application";
    EXPECT_EQ(0ul, app.getERAppID());
    EXPECT_EQ("", app.getERAppIDString());
    EXPECT_EQ(0ul, app.getERArchGrpID());

    sql("UPDATE APP_Application SET dataArchGrpID = 55 WHERE id = 1002");
    // After the setting "2:1002", the id 1002 is taken from it, and the archive group is read from
    // that subclient's row.
    ASSERT_EQ(0, KMGlobalParam().set(KM_PARAM_ER_APP_NUMBER, std::string("2:1002")));
    EXPECT_TRUE(app.getERAppID(appId));
    EXPECT_EQ(1002ul, appId);
    EXPECT_EQ(1002ul, app.getERAppID());
    EXPECT_EQ("2:1002", app.getERAppIDString());
    EXPECT_EQ(55ul, app.getERArchGrpID());

    struct Case {
        const char* path;
        bool local;
    };
    // A Unix path counts as local. A UNC share path and an empty path do not, and neither does a
    // missing setting.
    const Case cases[] = {{"/var/er", true}, {"\\\\share\\er", false}, {"", false}};
    EXPECT_FALSE(app.isERPathLocal()) << "no setting";
    for (const Case& c : cases) {
        ASSERT_EQ(0, KMGlobalParam().set(KM_PARAM_ER_PATH, std::string(c.path)));
        EXPECT_EQ(c.local, app.isERPathLocal()) << c.path;
    }
}

}  // namespace
