// Job activity levels and water marks kept as global settings, and the job
// throttle options of clients and client groups.
#include "support/StatsTestSupport.h"

#include "jobmanager/JMAppMgr.h"

#include <functional>
#include <string>

namespace {

class ActivityLevels : public StatsTest {};
// Runs every test of this suite twice, once with the value 1 and once with 0, and modeName labels
// each run.
INSTANTIATE_TEST_SUITE_P(Modes, ActivityLevels, ::testing::Values(1, 0), modeName);

// One global setting reached through JMAppMgr. It holds the key it is stored under in
// KMGlobalParam, a setter that returns success, and a getter in the common int-status form, so
// each test can loop over all six settings the same way.
struct Parameter {
    const char* name;
    std::function<bool(JMAppMgr&, int)> set;
    std::function<int(JMAppMgr&, int&)> get;  // the store's status
    bool currentLevel;                         // its reader answers only true or false
};

std::vector<Parameter> parameters()
{
    // Adapts the two current-level readers, which return bool, to the int-status form: true
    // becomes 0 and false becomes -1. Through these two, a missing value and an unreadable one
    // therefore both show up only as -1, never as KM_PROP_NOT_FOUND or KM_PROP_BAD_VALUE.
    auto level = [](bool (JMAppMgr::*get)(int&)) {
        return [get](JMAppMgr& m, int& v) { return (m.*get)(v) ? 0 : -1; };
    };
    // The order of entries matters to the first test, which gives entry i the value 100 + i. The
    // four water-mark getters already return an int status and are used directly.
    return {
        {JM_CURRENT_JOB_ACTIVITY_LEVEL, &JMAppMgr::setCurrentJobActivityLevel,
         level(&JMAppMgr::getCurrentJobActivityLevel), true},
        {JM_CURRENT_SRMJOB_ACTIVITY_LEVEL, &JMAppMgr::setCurrentSRMJobActivityLevel,
         level(&JMAppMgr::getCurrentSRMJobActivityLevel), true},
        {JM_JOB_ACTIVITY_LEVEL_HIGH_WATER_MARK, &JMAppMgr::setJobActivityHighWaterMark,
         &JMAppMgr::getJobActivityHighWaterMark, false},
        {JM_SRMJOB_ACTIVITY_LEVEL_HIGH_WATER_MARK, &JMAppMgr::setSRMJobActivityHighWaterMark,
         &JMAppMgr::getSRMJobActivityHighWaterMark, false},
        {JM_JOB_ACTIVITY_LEVEL_LOW_WATER_MARK, &JMAppMgr::setJobActivityLowWaterMark,
         &JMAppMgr::getJobActivityLowWaterMark, false},
        {JM_REPLICATION_ACTIVITY_LEVEL_HIGH_WATER_MARK, &JMAppMgr::setReplicationJobActivityHighWaterMark,
         &JMAppMgr::getReplicationJobActivityHighWaterMark, false},
    };
}

} // namespace

TEST_P(ActivityLevels, EachValueIsReadBackFromItsOwnParameter)
{
    const std::vector<Parameter> all = parameters();
    JMAppMgr mgr;
    // Writes 100 to 105 in list order. Because every value differs, a setter that wrote under
    // another entry's key would show up below; for example, the low water mark at index 4 must
    // read back 104.
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_TRUE(all[i].set(mgr, 100 + static_cast<int>(i))) << all[i].name;
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].name);
        int value = -1;
        // Each value is checked twice, through the manager's getter and straight from
        // KMGlobalParam, so the setter is shown to store it under the named key.
        EXPECT_EQ(0, all[i].get(mgr, value));
        EXPECT_EQ(100 + static_cast<int>(i), value);
        int stored = 0;
        EXPECT_EQ(0, KMGlobalParam().get(all[i].name, stored));
        EXPECT_EQ(100 + static_cast<int>(i), stored);
    }
    // The last write wins; nothing is cached.
    ASSERT_TRUE(mgr.setJobActivityLowWaterMark(-3));
    int value = 0;
    EXPECT_EQ(0, mgr.getJobActivityLowWaterMark(value));
    EXPECT_EQ(-3, value);
    // This bypasses the setter and writes the store directly. The next get must see 77, which
    // shows the getter reads the store on every call.
    ASSERT_EQ(0, KMGlobalParam().set(JM_CURRENT_JOB_ACTIVITY_LEVEL, 77));
    EXPECT_TRUE(mgr.getCurrentJobActivityLevel(value));
    EXPECT_EQ(77, value);
}

TEST_P(ActivityLevels, AMissingParameterIsNoError)
{
    JMAppMgr mgr;
    for (const Parameter& p : parameters()) {
        SCOPED_TRACE(p.name);
        // The capture is created anew for each parameter, so every check sees only the records of
        // its own get.
        EvLogCapture capture;
        // 55 is a sentinel: a get that fails must leave the output as it was passed.
        int value = 55;
        // The bool-based readers report -1 because level() turns false into -1. The water marks
        // report KM_PROP_NOT_FOUND, and for them a missing key is not an error worth logging.
        EXPECT_EQ(p.currentLevel ? -1 : KM_PROP_NOT_FOUND, p.get(mgr, value));
        EXPECT_EQ(55, value);
        EXPECT_TRUE(capture.records().empty()) << allLines(capture);
    }
}

TEST_P(ActivityLevels, StoreFailuresAreLogged)
{
    JMAppMgr mgr;
    const std::vector<Parameter> all = parameters();
    for (const Parameter& p : all)
        ASSERT_EQ(0, KMGlobalParam().set(p.name, std::string("not a number")));
    for (const Parameter& p : all) {
        SCOPED_TRACE(p.name);
        EvLogCapture capture;
        int value = 55;
        const int rc = p.get(mgr, value);
        if (p.currentLevel)
            EXPECT_EQ(-1, rc);
        else
            EXPECT_EQ(KM_PROP_BAD_VALUE, rc);
        EXPECT_EQ(55, value);
        // Unlike a missing key, an unreadable value must produce a log line that names the
        // property.
        EXPECT_TRUE(logged(capture, std::string("Failed to get property ") + p.name)) << allLines(capture);
    }

    // The two triggers abort both UPDATE and INSERT on KMGlobalParam. A setter therefore fails
    // whether its row already exists, as it does here after the writes above, or would have to be
    // created.
    sql("CREATE TRIGGER refuse_param BEFORE UPDATE ON KMGlobalParam BEGIN SELECT RAISE(ABORT, 'refused'); END");
    sql("CREATE TRIGGER refuse_new_param BEFORE INSERT ON KMGlobalParam BEGIN SELECT RAISE(ABORT, 'refused'); END");
    for (const Parameter& p : all) {
        SCOPED_TRACE(p.name);
        EvLogCapture capture;
        // Every setter must return false and log a line naming its property.
        EXPECT_FALSE(p.set(mgr, 1));
        EXPECT_TRUE(logged(capture, std::string("Failed to set property ") + p.name)) << allLines(capture);
    }
}

// ---- job throttle options ----

class JobThrottleOptions : public StatsTest {
protected:
    // Base setup runs first; the rows below are added on top of it.
    void SetUp() override
    {
        StatsTest::SetUp();
        // Clients 1 to 6; client 4 has no settings.
        sql("INSERT INTO APP_JobThrottleSettings (entityType, entityId, throttleFlags, dataThreshold, logThreshold) "
            "VALUES (1, 1, 1, 5, 6), (1, 2, 3, 7, 8), (1, 3, 2, 9, 9), (1, 5, 0, 1, 1), (1, 6, 1, 2, 3), "
            "(2, 7, 1, 10, 11), (2, 8, 0, 12, 13)");
        // The doubled quote is SQL escaping, and it yields the apostrophe in the expected log text
        // "Group's seven".
        sql("INSERT INTO APP_ClientGroup (id, name) VALUES (7, 'Group''s seven'), (8, 'eight')");
        // Client 5's own flags are 0. Of its groups, only 7 has bit 1 set, so it takes group 7's
        // thresholds 10 and 11. Client 6 is also in group 7 but has its own enabled row, and that
        // row wins.
        sql("INSERT INTO APP_ClientGroupAssoc (clientGroupId, clientId) VALUES (8, 5), (7, 5), (7, 6), (8, 3)");
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, JobThrottleOptions, ::testing::Values(1, 0), modeName);

TEST_P(JobThrottleOptions, TheClientsOwnOptionsOrItsGroups)
{
    struct Case {
        int clientId;
        bool enabled;
        int data, log;
        bool exclude;
        // The level of the single log record expected: 5 when the client's own option is used and
        // 3 when a group's is.
        int level;
        std::string line;
    } cases[] = {
        {1, true, 5, 6, false, 5,
         "Client job throttle option is enabled with data threshold [5] log threshold [6] from client option"},
        {2, true, 7, 8, true, 5,
         "Client job throttle option is enabled with data threshold [7] log threshold [8] from client option"},
        // The exclude bit alone does not turn throttling on.
        {3, false, -1, -1, false, 0, ""},
        {5, true, 10, 11, false, 3,
         "Client job throttle option is enabled with data threshold [10] log threshold [11] clientGroup [Group's seven]"},
        {6, true, 2, 3, false, 5,
         "Client job throttle option is enabled with data threshold [2] log threshold [3] from client option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("client " + std::to_string(c.clientId));
        JMAppMgr mgr;
        EvLogCapture capture;
        int data = -1, log = -1;
        // exclude starts as the opposite of the expected result, so a call that never wrote it
        // cannot pass. untouched keeps that starting value for the disabled cases, where exclude
        // must come back as it went in.
        bool exclude = !c.exclude;
        const bool untouched = exclude;
        // 33 is the job id; the next test checks that it reaches the log record.
        EXPECT_EQ(c.enabled, mgr.getJobThrottleOptions(33, c.clientId, data, log, exclude));
        EXPECT_EQ(c.data, data);
        EXPECT_EQ(c.log, log);
        EXPECT_EQ(c.enabled ? c.exclude : untouched, exclude);
        if (c.enabled) {
            // An enabled option produces exactly one record, carrying the text and level of its
            // case.
            ASSERT_EQ(1u, capture.records().size()) << allLines(capture);
            EXPECT_EQ(c.line, capture.records()[0].text);
            EXPECT_EQ(c.level, capture.records()[0].level);
        } else {
            EXPECT_TRUE(capture.records().empty()) << allLines(capture);
        }
    }
}

TEST_P(JobThrottleOptions, NoSettingsOrAFailedQueryIsNotEnabled)
{
    // The first pass uses client 4, which has no row. The second drops the settings table so the
    // query itself fails. In both passes the outputs keep their starting values and a single error
    // is logged.
    for (bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "failed query" : "no row");
        // The drop happens only in the second pass, because the loop runs false before true.
        if (broken)
            sql("DROP TABLE APP_JobThrottleSettings");
        JMAppMgr mgr;
        EvLogCapture capture;
        int data = 41, log = 42;
        bool exclude = true;
        EXPECT_FALSE(mgr.getJobThrottleOptions(33, 4, data, log, exclude));
        EXPECT_EQ(41, data);
        EXPECT_EQ(42, log);
        EXPECT_TRUE(exclude);
        ASSERT_EQ(1u, capture.records().size()) << allLines(capture);
        const EvLogRecord& r = capture.records()[0];
        EXPECT_EQ("AppManager", r.tag);
        EXPECT_EQ(33, r.jobId);
        // The code a failed query reports is not fixed, so only the prefix is checked:
        // rfind(prefix, 0) returns 0 exactly when the text starts with it. With no row, the whole
        // line is fixed, including code 100.
        if (broken)
            EXPECT_EQ(0u, r.text.rfind("Error: Failed to check if limit running jobs is enabled for client [4]. "
                                       "ErrorCode [", 0))
                << r.text;
        else
            EXPECT_EQ("Error: Failed to check if limit running jobs is enabled for client [4]. ErrorCode [100].", r.text);
    }
}
