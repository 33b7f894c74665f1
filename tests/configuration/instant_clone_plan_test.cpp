// Whether the plan of an Oracle subclient asks for instant-clone
// optimisation: the subclient's settings, then the plan's setting read
// through the plan-settings procedure.
#include "support/ConfigFixture.h"

#include "jobmanager/JMAppMgr.h"
#include "platform/log/EvLogCapture.h"
#include "objmodel/AgentSettingNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace setting = kmobj::agentsetting;

// Fixture that gives subclient kOra1Sc the online-full setting and plan 77, the two things the
// lookup checks before it reads the plan.
class InstantClonePlan : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        cfg::setSubclientProp(cfg::kOra1Sc, "Oracle Online Full", "1");
        cfg::setSubclientProp(cfg::kOra1Sc, setting::kPlanId, "77");
    }
    // Clears the plan rows first. A null value leaves no row, "NULL" stores SQL NULL, and any
    // other text is stored quoted.
    void planValue(const char* value)
    {
        exec("DELETE FROM APP_PlanEntityValue");
        if (value)
            exec(std::string("INSERT INTO APP_PlanEntityValue (planId, entityName, entityValue) VALUES "
                             "(77, 'Optimize for instant clone', ") +
                 (std::string(value) == "NULL" ? "NULL" : cfg::q(value)) + ")");
    }
    // Each call uses a new JMAppMgr with 9 as the first argument.
    bool ask() { return JMAppMgr().isCopyDataManagementOptimizeForInstanceSet(9, 0, cfg::kOra1Sc, nullptr); }
};

TEST_P(InstantClonePlan, PlanValueOneTurnsItOn)
{
    planValue("1");
    EvLogCapture log;
    EXPECT_TRUE(ask());
    // The double space in the first line is the logged text as it stands. The two lines come at
    // levels 5 and 2.
    EXPECT_THAT(log.texts(), ElementsAre("Subclient is associated to  plan ID [77]",
                                         "Plan ID [77] Copy Data Management optimize for instance option is set"));
    EXPECT_EQ(5, log.records()[0].level);
    EXPECT_EQ(2, log.records()[1].level);
}

TEST_P(InstantClonePlan, OtherPlanValuesLeaveItOff)
{
    // Only "1" turns the option on. Each of these values logs just the plan line.
    for (const char* value : {"0", "2", "", "NULL", "yes"}) {
        planValue(value);
        EvLogCapture log;
        EXPECT_FALSE(ask()) << value;
        EXPECT_EQ(1u, log.size()) << value;
    }
    // With no plan row, a second line reports the failed read.
    planValue(nullptr);
    EvLogCapture log;
    EXPECT_FALSE(ask());
    EXPECT_THAT(log.texts(), ElementsAre("Subclient is associated to  plan ID [77]",
                                         "Unable to fetch entity value for Optimize for instant clone"));
}

TEST_P(InstantClonePlan, LogOnlySubclientIgnoresThePlan)
{
    planValue("1");
    cfg::setSubclientProp(cfg::kOra1Sc, setting::kOracleLogOnly, "1");
    EvLogCapture log;
    EXPECT_FALSE(ask());
    // A log-only subclient stops before the plan is read, so this is the only line.
    EXPECT_THAT(log.texts(), ElementsAre("Ignore plan option for log only subclient [2007] ret = [Success]"));
}

TEST_P(InstantClonePlan, NoSelectiveOnlineFullOrNoPlanIgnoresIt)
{
    planValue("1");
    // Without the online-full setting the plan is not consulted, even though its value is 1.
    exec("DELETE FROM APP_SubClientProp WHERE attrName = 'Oracle Online Full'");
    {
        EvLogCapture log;
        EXPECT_FALSE(ask());
        EXPECT_THAT(log.texts(),
                    ElementsAre("Ignore plan option since selective online full is not set for subclient [2007] ret = "
                                "[Success]"));
    }
    cfg::setSubclientProp(cfg::kOra1Sc, "Oracle Online Full", "1");
    exec("DELETE FROM APP_SubClientProp WHERE attrName = " + cfg::q(setting::kPlanId));
    EvLogCapture log;
    EXPECT_FALSE(ask());
    // With no plan id the plan is 0, and nothing is logged at all.
    EXPECT_THAT(log.texts(), IsEmpty()) << "plan 0: the procedure is not run";
}

TEST_P(InstantClonePlan, UnknownSubclientLogsEachUnreadableSetting)
{
    EvLogCapture log;
    // Subclient 999 has no settings: each failed read logs a line, in order, and the answer is
    // false.
    EXPECT_FALSE(JMAppMgr().isCopyDataManagementOptimizeForInstanceSet(9, 0, 999, nullptr));
    ASSERT_EQ(3u, log.size());
    EXPECT_EQ(2, log.records()[0].level);
    EXPECT_THAT(log.records()[0].text, ::testing::StartsWith("Could not get is log only for subclient [999] ret = ["));
    EXPECT_EQ("Failed to get online full flag for subclient [999]", log.records()[1].text);
    EXPECT_THAT(log.records()[2].text,
                ::testing::StartsWith("Ignore plan option since selective online full is not set for subclient [999]"));
}

INSTANTIATE_TEST_SUITE_P(Modes, InstantClonePlan, ::testing::Values(1, 0), modeName);
