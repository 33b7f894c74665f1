// The TOP 1 readers of the running-backups view find their rows through the
// indexes of the live backup rows: each reader's condition reaches into the
// view rather than filtering every live backup after the fact.
#include "support/QueryPlan.h"
#include "RunningJobRows.h"

#include "platform/db/TSqlAdapter.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace rj {
namespace {

// Fixture that turns a condition and an ordering into query-plan lines for a TOP 1 read of the
// RunningBackups view and tells whether a plan line is a full scan of one alias.
class RunningBackupsPlans : public RunningJobsTest {
protected:
    // A line counts as a scan of the alias only when it is exactly "SCAN alias" or starts with
    // "SCAN alias " and a space. So with alias "b", "SCAN b USING INDEX x" matches but "SCAN bkp"
    // does not.
    static bool scans(const std::string& line, const std::string& alias)
    {
        return line == "SCAN " + alias || line.rfind("SCAN " + alias + " ", 0) == 0;
    }
    std::vector<std::string> plan(const std::string& where, const std::string& order)
    {
        std::string text = "SELECT TOP 1 * FROM RunningBackups WHERE " + where;
        // An empty ordering adds no ORDER BY at all, as in the last two cases below.
        if (!order.empty())
            text += " ORDER BY " + order;
        return queryPlanLines(m_folder, text);
    }
};
// Only the single mode value 1 is instantiated for the plan checks.
INSTANTIATE_TEST_SUITE_P(Modes, RunningBackupsPlans, ::testing::Values(1), modeName);

TEST_P(RunningBackupsPlans, TheLiveBackupsAreSearchedNotScanned)
{
    // Spliced between two conditions, so each condition text also carries a long run of tabs next
    // to the usual spaces.
    const char* const sixteenTabs = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    const struct {
        const char* what;
        std::string where, order;
    } cases[] = {
        {"one operation type",
         " applicationId = 7 AND opType = 4 AND jobStartTime <= (SELECT jInfo.jobStartTime FROM JMJobInfo jInfo WHERE "
         "jInfo.jobId = 200)  " + std::string(sixteenTabs) + "AND ((currentContext & 4096) = 0)",
         " jobStartTime DESC "},
        {"operation types",
         " applicationId = 7 AND opType IN (4,14) AND jobStartTime <= (SELECT jInfo.jobStartTime FROM JMJobInfo jInfo "
         "WHERE jInfo.jobId = 200)  " + std::string(sixteenTabs) + "AND ((currentContext & 4096) = 0)",
         " jobStartTime DESC "},
        {"synthetic full", " applicationId = 7 AND opType = 14", ""},
        {"one job", "jobId = 101 AND zorbitId = 2", ""},
    };
    // For each reader's condition, no plan line may scan "b" or "j". At least one line must start
    // with "SEARCH b USING", so an index of the live backups is used.
    for (const auto& c : cases) {
        const std::vector<std::string> lines = plan(c.where, c.order);
        // All plan lines are joined here only so that a failing expectation can print the whole
        // plan.
        std::string all;
        for (const std::string& l : lines)
            all += l + "\n";
        bool searched = false;
        for (const std::string& l : lines) {
            EXPECT_FALSE(scans(l, "b")) << c.what << ": the live backups are scanned\n" << all;
            EXPECT_FALSE(scans(l, "j")) << c.what << ": the live jobs are scanned\n" << all;
            searched = searched || l.rfind("SEARCH b USING", 0) == 0;
        }
        EXPECT_TRUE(searched) << c.what << "\n" << all;
    }
}

}  // namespace
}  // namespace rj
