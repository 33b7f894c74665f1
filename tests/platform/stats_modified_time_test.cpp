// The modification stamp of statistics rows: milliseconds, and never the same
// twice within a process.
#include "platform/time/MDTime.h"
#include "platform/time/StatsDBModifiedTime.h"

#include <gtest/gtest.h>

TEST(StatsDBModifiedTime, StampsNowOrTheTimeGivenAndOnlyGrow)
{
    const long long before = MDTime::getCurrentTimeInMSecs();
    const long long now = setStatsDBModifiedTime(0);
    EXPECT_GE(now, before);
    EXPECT_LE(now, MDTime::getCurrentTimeInMSecs() + 1);
    const long long later = 4102444800LL;  // 2100-01-01
    EXPECT_EQ(later * 1000, setStatsDBModifiedTime(later));
    EXPECT_EQ(later * 1000 + 1, setStatsDBModifiedTime(later)) << "the same second again";
    EXPECT_EQ(later * 1000 + 2, setStatsDBModifiedTime(0)) << "never below a stamp given before";
}
