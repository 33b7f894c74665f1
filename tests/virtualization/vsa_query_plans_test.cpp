// The per-VM lookups run on every status report of a virtual-server job:
// none of them may walk the live or completed backup tables whole.
#include "support/QueryPlan.h"
#include "VSAJobsSupport.h"

#include "platform/db/TSqlAdapter.h"

#include <cstdarg>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Fixture for reading query plans; only the mode instantiated below is checked.
class VSAQueryPlans : public VSAJobsTest {
protected:
    // The plan's lines for "SELECT * FROM table WHERE where", as adapted.
    std::string plan(const std::string& table, const std::string& where)
    {
        std::string lines;
        // Joining the plan lines with newlines lets each expectation search the whole plan at
        // once.
        for (const std::string& line : queryPlanLines(m_folder, "SELECT * FROM " + table + " WHERE " + where))
            lines += line + "\n";
        return lines;
    }
    static std::string format(const char* text, ...) __attribute__((format(printf, 1, 2)))
    {
        char out[1024];
        va_list args;
        va_start(args, text);
        std::vsnprintf(out, sizeof out, text, args);
        va_end(args);
        return out;
    }
};
// Only parameter value 1 is instantiated, so these plans are checked in that mode alone.
INSTANTIATE_TEST_SUITE_P(Modes, VSAQueryPlans, ::testing::Values(1), modeName);

TEST_P(VSAQueryPlans, PerVMLookupsSearchByVirtualMachineAndJob)
{
    // Each case pairs a lookup's query with a search step its plan must contain.
    const struct {
        const char* table;
        std::string where;
        const char* search;  // what the plan must search by
    } cases[] = {
        {"JMBkpJobInfo", format(vsajobs::kPseudoVMLiveWhere, 2, 61, 7, 100L),
         "SEARCH JMBkpJobInfo USING INDEX ix_JMBkpJobInfo_"},
        {"JMBkpStats", format(vsajobs::kPseudoVMCompletedWhere, 2, 61, 7, 100L),
         "SEARCH JMBkpStats USING INDEX ix_JMBkpStats_"},
        {"JMJobOptions", format(vsajobs::kActivePseudoVMJobsWhere, 100LL, 2, 53), "SEARCH JMJobOptions USING INDEX"},
        {"JMBkpJobInfo", format(vsajobs::kActivePseudoVMJobMapWhere, 2, 67108864, 67108864, 7, 100LL),
         "SEARCH JMJobDataLink"},
        {"RunningBackups", "jobId = 100 AND zorbitId = 2", "SEARCH b USING"},
        {"JMJobInfo", "jobId = 100 AND zorbitId = 2", "SEARCH JMJobInfo USING"},
    };
    for (const auto& c : cases) {
        const std::string lines = plan(c.table, c.where);
        SCOPED_TRACE(std::string(c.table) + "\n" + lines);
        EXPECT_NE(std::string::npos, lines.find(c.search));
        // The map query filters JMBkpJobInfo by a bit mask and reaches the links through
        // JMJobDataLink, so only that case may scan JMBkpJobInfo. Every other case may scan none
        // of the five tables.
        if (std::string(c.table) != "JMBkpJobInfo" || c.where.find("targetClientId") != std::string::npos) {
            EXPECT_EQ(std::string::npos, lines.find("SCAN JMBkpJobInfo"));
        }
        EXPECT_EQ(std::string::npos, lines.find("SCAN JMBkpStats"));
        EXPECT_EQ(std::string::npos, lines.find("SCAN JMJobOptions"));
        EXPECT_EQ(std::string::npos, lines.find("SCAN JMJobInfo"));
        EXPECT_EQ(std::string::npos, lines.find("SCAN JMJobDataLink"));
    }
    // Both per-VM lookups must use an index on zorbitId and targetClientId, not just any index of
    // their table.
    EXPECT_NE(std::string::npos, plan("JMBkpJobInfo", format(vsajobs::kPseudoVMLiveWhere, 2, 61, 7, 100L))
                                     .find("(zorbitId=? AND targetClientId=?)"));
    EXPECT_NE(std::string::npos, plan("JMBkpStats", format(vsajobs::kPseudoVMCompletedWhere, 2, 61, 7, 100L))
                                     .find("(zorbitId=? AND targetClientId=?)"));
}

}  // namespace
