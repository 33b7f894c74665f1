// The history queries of a subclient read JMBkpStats through an index: the
// table grows for years, so none of them may walk it whole.
#include "support/QueryPlan.h"
#include "support/CompletedBackupsFixture.h"

#include "platform/db/TSqlAdapter.h"

#include <sqlite3.h>

namespace {

// plan builds the query text and asks queryPlanLines for the plan of that text against the
// fixture's database folder. The tests only inspect plan lines, never query results.
class HistoryQueryPlans : public CompletedBackupsTest {
protected:
    // The plan's lines for SELECT TOP 1 * FROM JMBkpStats WHERE where ORDER BY order.
    std::vector<std::string> plan(const std::string& where, const std::string& order)
    {
        // The text keeps the T-SQL form, TOP 1, that the history queries use.
        std::string text = "SELECT TOP 1 * FROM JMBkpStats WHERE " + where;
        // An empty order leaves out ORDER BY altogether; the "data in the cycle" case needs only
        // existence.
        if (!order.empty())
            text += " ORDER BY " + order;
        return queryPlanLines(m_folder, text);
    }
};
// Unlike the other suites, this one is instantiated for mode 1 alone.
INSTANTIATE_TEST_SUITE_P(Modes, HistoryQueryPlans, ::testing::Values(1), modeName);

TEST_P(HistoryQueryPlans, NoQueryScansTheHistoryTable)
{
    struct Case {
        const char* what;
        const char* where;
        const char* order;
    };
    // The clauses keep their uneven spacing, casing and parentheses, so each plan is checked for
    // the text exactly as written. The "instance" case filters appId through a subquery on
    // App_Application instead of a literal id.
    const Case cases[] = {
        {"last successful backup", "appId = 1002 AND zorbitId = 2 AND status IN (1,3,14)", "servStartDate DESC"},
        {"last successful job with filters",
         "appId = 1002 AND zorbitId = 2 and status in (1, 3, 14)AND bkpLevel = 1 AND bkpattributes & 5 = 5 AND "
         "opType = 4 ",
         "servEndDate DESC"},
        {"last full backup time",
         "appId = 1002 AND zorbitId = 2 AND ( ( exists(select 1 from App_ovuType where type = appType And "
         "isCWEjobValid=1) And status IN (1, 3)) OR ( exists(select 1 from App_ovuType where type = appType And "
         "isCWEjobValid=0) And status IN (1)) ) AND bkpLevel IN (1, 64, 128, 1024, 32768) AND opType NOT IN (60, 58)",
         "servStartDate DESC"},
        {"last job of a level", "appId = 1002 AND bkpLevel = 2 AND zorbitId = 2 ", "servEndDate DESC"},
        {"last job of the application", "appId = 1002 AND zorbitId = 2 AND jobid !=5 and status in (1,3)",
         "servEndDate DESC"},
        {"instance",
         "appId In (select id From App_Application(NOLOCK) Where Instance =100 and subclientStatus & 2 <> 2 and "
         "subclientStatus & 4 <> 4 and subclientStatus & 16 <> 16 and subclientStatus & 32 <> 32) AND status IN "
         "(1,3,14) AND opType IN(4,18,59)",
         "servEndDate DESC"},
        {"snapshot switch", "appId = 1002 AND zorbitId = 2 AND opType IN (4, 18, 59, 65)", "servStartDate DESC"},
        {"full of a cycle", " appId = 1002 AND status IN (1, 3, 14) AND bkpLevel IN(1,64,128) AND fullCycleNum = 4",
         "servEndDate DESC"},
        {"good job of a cycle",
         " appId = 1002 AND status IN (1, 3, 14) AND fullCycleNum = 4 AND (bkpAttributesEx & 2097152) <> 2097152 ",
         "servEndDate DESC"},
        {"previous cycle's incremental",
         "bkpLevel = 2 AND appId = 1002 AND opType = 4 AND fullCycleNum = 3 AND status IN (1,3,14) AND zorbitId = 2",
         "servEndDate DESC"},
        {"data in the cycle",
         "appId = 1002 AND zorbitId = 2 AND fullCycleNum = 4 AND totalUncompBytes > 0 AND status in (1, 3, 14)", ""},
        {"system state", "appId = 1002 AND (bkpattributes & 1048576) <> 0 AND fullCycleNum = 4 AND status IN (1, 3, 14)",
         "servEndDate DESC"},
        {"previous backup committed",
         "appId = 1002 AND zorbitId = 2 AND opType = 4 AND status in (1, 3, 14) AND (bkpAttributesEx & "
         "0x10000000000) = 0",
         "servEndDate DESC"},
        {"last job of the cycle (cycle times)",
         "appId = 1002 AND zorbitId = 2 AND fullCycleNum = 4 AND status IN (1) AND opType in (4,18,70,59,65)",
         "servEndDate DESC"},
    };
    // SQLite marks a full table walk as "SCAN JMBkpStats" and an indexed lookup as "SEARCH
    // JMBkpStats USING INDEX". A case passes only when no line shows the first and at least one
    // shows the second.
    for (const Case& c : cases) {
        CASE_TRACE(c);
        const std::vector<std::string> lines = plan(c.where, c.order);
        // Without this check, an empty plan would pass the no-scan test by having nothing to
        // check.
        ASSERT_FALSE(lines.empty());
        std::string all;
        bool usesIndex = false;
        for (const std::string& line : lines) {
            all += line + "\n";
            // Only scans of JMBkpStats fail. Subqueries on App_ovuType or App_Application may
            // still walk their own small tables.
            EXPECT_EQ(std::string::npos, line.find("SCAN JMBkpStats")) << line;
            // The flag is OR-ed across lines because the index search may sit on any line of a
            // multi-line plan.
            usesIndex |= line.find("SEARCH JMBkpStats USING INDEX") != std::string::npos;
        }
        EXPECT_TRUE(usesIndex) << all;
    }
}

}  // namespace
