// The job activity levels: the procedures behind them, the settings they are
// weighed against and the counts of synthetic full, report and install jobs.
#include "RunningJobRows.h"

#include "jobmanager/JMAppMgr.h"
#include "platform/settings/KMGlobalParam.h"

#include <string>

namespace rj {
namespace {

// Fills twelve live jobs on zorbits 2 and 3 with mixed operation types and states; live() takes
// job id, zorbit, operation type, state and start time.
class JobActivityLevels : public RunningJobsTest {
protected:
    void SetUp() override
    {
        RunningJobsTest::SetUp();
        live(1, 2, 4, 1, 0);
        live(2, 2, 4, 3, 0);    // waiting
        live(3, 2, 14, 1, 0);   // synthetic full
        live(4, 3, 14, 3, 0);
        live(5, 2, 14, 5, 0);   // suspended
        live(6, 2, 17, 1, 0);   // report
        live(7, 3, 17, 1, 0);   // report of another zorbit
        live(8, 2, 17, 3, 0);
        live(9, 3, 35, 1, 0);   // install jobs of any zorbit
        live(10, 2, 79, 1, 0);
        live(11, 2, 68, 21, 0);
        live(12, 2, 90, 1, 0);
    }
    // A body that gives no row for the procedure.
    void noRow(const std::string& procedure, const std::string& column)
    {
        // The procedure still runs but yields no row under the column its caller reads, which the
        // caller reports as error 100.
        exec("UPDATE KMDBProcedure SET body = 'SELECT 1 AS " + column + " WHERE 1 = 0' WHERE name = '" + procedure + "'");
    }
    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, JobActivityLevels, ::testing::Values(1, 0), modeName);

TEST_P(JobActivityLevels, LevelsFromTheProcedures)
{
    int level = -1;
    EXPECT_TRUE(db.GetJobActivityLevel(level));
    // Twelve jobs less two: job 5, in state 5, and job 11, in state 21, are not counted.
    EXPECT_EQ(10, level) << "every live job but the suspended and inactive ones";
    EXPECT_TRUE(db.GetSRMJobActivityLevel(level));
    EXPECT_EQ(0, level) << "no SRM operation type listed";
    exec("INSERT INTO JMSRMOperationType (opType) VALUES (90), (17)");
    EXPECT_TRUE(db.GetSRMJobActivityLevel(level));
    EXPECT_EQ(3, level);
    int count = -1;
    // Of the three type 14 jobs only job 3 is running; the flag adds job 4, waiting on zorbit 3.
    EXPECT_TRUE(db.GetSYNTHFULLJobActivityLevel(count, false));
    EXPECT_EQ(1, count) << "running synthetic fulls";
    EXPECT_TRUE(db.GetSYNTHFULLJobActivityLevel(count, true));
    EXPECT_EQ(2, count) << "with the flag, waiting ones too";

    const struct {
        const char* procedure;
        const char* column;
        std::string text;
    } failures[] = {
        {"JMGetJobActivityLevel", "ActivityLevel",
         "KMManageDBForJM::GetJobActivityLevel(), Failed to get the activity level, error ["},
        {"JMGetSRMJobActivityLevel", "ActivityLevel",
         "KMManageDBForJM::GetSRMJobActivityLevel(), Failed to get the SRM activity level, error ["},
        {"JMGetJobActivityLevelForJobType", "jobCount",
         "KMManageDBForJM::GetSYNTHFULLJobActivityLevel() Stored procedure JMGetJobActivityLevelForJobType failed with "
         "Error ["},
    };
    for (const auto& f : failures) {
        // Calls the method that reads the procedure under test, the synthetic full one always with
        // the flag set.
        auto ask = [&](int& out) {
            if (std::string(f.procedure) == "JMGetJobActivityLevel")
                return db.GetJobActivityLevel(out);
            if (std::string(f.procedure) == "JMGetSRMJobActivityLevel")
                return db.GetSRMJobActivityLevel(out);
            return db.GetSYNTHFULLJobActivityLevel(out, true);
        };
        noRow(f.procedure, f.column);
        EvLogCapture capture;
        // out starts at 9, so the 0 below shows that a failing method resets it.
        int out = 9;
        EXPECT_FALSE(ask(out)) << f.procedure;
        EXPECT_EQ(0, out);
        // The text after the error code differs by method: "...error [100]= [" for the two
        // activity levels, "...Error [100] = " for the synthetic full count.
        const std::string hundred = f.text + (f.column == std::string("jobCount") ? "100] = " : "100]= [");
        const EvLogRecord* line = lineStarting(capture, hundred);
        ASSERT_NE(nullptr, line) << lines(capture);
        const bool plain = std::string(f.procedure) == "JMGetJobActivityLevelForJobType";
        // The two activity-level methods log under the tag "Database  ", two spaces included; the
        // synthetic full count logs with an empty tag.
        EXPECT_EQ(plain ? "" : "Database  ", line->tag);

        // With its row gone the procedure cannot be found, and the call fails with 1001 instead of
        // 100.
        exec(std::string("DELETE FROM KMDBProcedure WHERE name = '") + f.procedure + "'");
        capture.clear();
        EXPECT_FALSE(ask(out));
        EXPECT_NE(nullptr, lineStarting(capture, f.text + "1001]")) << lines(capture);
    }
}

TEST_P(JobActivityLevels, ReportAndInstallJobCounts)
{
    int count = -1;
    // Of the three type 17 jobs, job 7 is on zorbit 3 and job 8 is waiting, leaving job 6.
    EXPECT_TRUE(db.GetReportJobActivityLevel(count));
    EXPECT_EQ(1, count) << "running report jobs of the local zorbit";
    EvLogCapture capture;
    EXPECT_TRUE(db.GetInstallUpdateJobActivityLevel(count));
    EXPECT_EQ(2, count) << "running install and update jobs of every zorbit";
    // The count is also logged at level 5 under the method's name.
    const EvLogRecord* line = findLine(capture, " nJobCount is [2]");
    ASSERT_NE(nullptr, line) << lines(capture);
    EXPECT_EQ("GetInstallUpdateJobActivityLevel", line->tag);
    EXPECT_EQ(5, line->level);

    // Renaming opType makes both count statements fail; the report count is reset to 0.
    breakColumn("JMJobInfo", "opType");
    capture.clear();
    EXPECT_FALSE(db.GetReportJobActivityLevel(count));
    EXPECT_EQ(0, count);
    EXPECT_FALSE(db.GetInstallUpdateJobActivityLevel(count));
    EXPECT_NE(nullptr, lineStarting(capture, "KMManageDBForJM::GetReportJobActivityLevel(). API failed ["))
        << lines(capture);
    EXPECT_NE(nullptr, lineStarting(capture, "KMManageDBForJM::GetInstallUpdateJobActivityLevel(). API failed ["))
        << lines(capture);
}

TEST_P(JobActivityLevels, SettingsReadLowHighCurrent)
{
    // The JMAppMgr setters store the settings that GetJobActivityLevelSettings reads back.
    JMAppMgr appMgr;
    int current = -1, high = -1, low = -1;
    EvLogCapture capture;
    // The settings are read low, then high, then current, and the first one missing ends the read
    // with false, leaving later out values as passed.
    EXPECT_FALSE(db.GetJobActivityLevelSettings(current, high, low)) << "the low water mark is not set";
    EXPECT_EQ(-1, high);
    EXPECT_EQ(-1, current);
    ASSERT_TRUE(appMgr.setJobActivityLowWaterMark(10));
    EXPECT_FALSE(db.GetJobActivityLevelSettings(current, high, low));
    EXPECT_EQ(10, low);
    EXPECT_EQ(-1, current);
    ASSERT_TRUE(appMgr.setJobActivityHighWaterMark(90));
    EXPECT_FALSE(db.GetJobActivityLevelSettings(current, high, low));
    EXPECT_EQ(90, high);
    ASSERT_TRUE(appMgr.setCurrentJobActivityLevel(40));
    EXPECT_TRUE(db.GetJobActivityLevelSettings(current, high, low));
    EXPECT_EQ(40, current);

    current = high = -1;
    // The SRM pair reads the current level first, so with it unset nothing else is read.
    EXPECT_FALSE(db.GetSRMJobActivityLevelSettings(current, high)) << "the current SRM level is not set";
    ASSERT_TRUE(appMgr.setSRMJobActivityHighWaterMark(70));
    EXPECT_FALSE(db.GetSRMJobActivityLevelSettings(current, high));
    EXPECT_EQ(-1, high) << "the high water mark is read only after the current level";
    ASSERT_TRUE(appMgr.setCurrentSRMJobActivityLevel(20));
    EXPECT_TRUE(db.GetSRMJobActivityLevelSettings(current, high));
    EXPECT_EQ(20, current);
    EXPECT_EQ(70, high);
    // One capture spans every call above.
    EXPECT_TRUE(capture.empty()) << "a missing setting is not logged: " << lines(capture);
}

// Each setting missing, or stored but unreadable (a text that is no number),
// in turn with the others set: the method answers false and logs nothing of
// its own; an unreadable setting is logged by the getter that read it. Out
// values read before the failing one are filled, later ones left alone.
TEST_P(JobActivityLevels, SettingsMissingOrUnreadable)
{
    const struct {
        const char* setting;
        bool srmPair;
        int current, high, low;  // expected; -1: as the caller passed it
    } cases[] = {
        {JM_JOB_ACTIVITY_LEVEL_LOW_WATER_MARK, false, -1, -1, -1},
        {JM_JOB_ACTIVITY_LEVEL_HIGH_WATER_MARK, false, -1, -1, 10},
        {JM_CURRENT_JOB_ACTIVITY_LEVEL, false, -1, 90, 10},
        {JM_CURRENT_SRMJOB_ACTIVITY_LEVEL, true, -1, -1, -1},
        // The current SRM level is set, its high water mark is not.
        {JM_SRMJOB_ACTIVITY_LEVEL_HIGH_WATER_MARK, true, 20, -1, -1},
    };
    // Writes each setting by its name directly, so a text can be stored where a number is
    // expected.
    KMGlobalParam param;
    auto setAll = [&] {
        ASSERT_EQ(0, param.set(JM_JOB_ACTIVITY_LEVEL_LOW_WATER_MARK, 10));
        ASSERT_EQ(0, param.set(JM_JOB_ACTIVITY_LEVEL_HIGH_WATER_MARK, 90));
        ASSERT_EQ(0, param.set(JM_CURRENT_JOB_ACTIVITY_LEVEL, 40));
        ASSERT_EQ(0, param.set(JM_CURRENT_SRMJOB_ACTIVITY_LEVEL, 20));
        ASSERT_EQ(0, param.set(JM_SRMJOB_ACTIVITY_LEVEL_HIGH_WATER_MARK, 70));
    };
    for (const auto& c : cases) {
        for (const bool unreadable : {false, true}) {
            SCOPED_TRACE(std::string(c.setting) + (unreadable ? " unreadable" : " missing"));
            // Restores all five before each case, so only c.setting is missing or unreadable.
            setAll();
            if (unreadable)
                ASSERT_EQ(0, param.set(c.setting, std::string("ninety")));
            else
                ASSERT_EQ(0, param.remove(c.setting));
            int current = -1, high = -1, low = -1;
            EvLogCapture capture;
            EXPECT_FALSE(c.srmPair ? db.GetSRMJobActivityLevelSettings(current, high)
                                   : db.GetJobActivityLevelSettings(current, high, low));
            EXPECT_EQ(c.current, current);
            EXPECT_EQ(c.high, high);
            EXPECT_EQ(c.low, low);
            if (unreadable) {
                // Exactly one line, from the getter, naming the setting.
                ASSERT_EQ(1u, capture.size()) << lines(capture);
                EXPECT_EQ(std::string("Failed to get property ") + c.setting, capture.records()[0].text);
            } else {
                EXPECT_TRUE(capture.empty()) << lines(capture);
            }
        }
    }
    // All set and readable.
    setAll();
    int current = -1, high = -1, low = -1;
    // With all five set and numeric, both methods succeed and fill every out value.
    EXPECT_TRUE(db.GetJobActivityLevelSettings(current, high, low));
    EXPECT_EQ(40, current);
    EXPECT_EQ(90, high);
    EXPECT_EQ(10, low);
    EXPECT_TRUE(db.GetSRMJobActivityLevelSettings(current, high));
    EXPECT_EQ(20, current);
    EXPECT_EQ(70, high);
}

}  // namespace
}  // namespace rj
