// The workflow reads go through indexes: the job tables they join hold
// thousands of live and millions of completed jobs, so none may walk a table.
#include "support/QueryPlan.h"
#include "WorkflowFixture.h"

#include "platform/db/TSqlAdapter.h"

#include <cstdio>

namespace {

// Fixture that asks SQLite for the plans of workflow statements; it is instantiated only with mode
// 1.
class WorkflowQueryPlans : public WorkflowTest {
protected:
    // The plan's lines of one statement as the adapter hands it to SQLite.
    std::vector<std::string> plan(const std::string& text)
    {
        return queryPlanLines(m_folder, text);
    }

    // The SELECT of a cursor's batch, formatted with the methods' values.
    template <class Def, class... A>
    static std::string cursorSelect(A... args)
    {
        // snprintf cuts anything longer at 4095 characters plus the terminator.
        char text[4096];
        // Each Def supplies a printf-style cursorTemplate, and the arguments must match its
        // conversions, for example 500, 2, "1=1".
        std::snprintf(text, sizeof text, Def::cursorTemplate, args...);
        const std::string batch = text;
        // The slice runs from the first SELECT up to the SET NOCOUNT OFF after it. If that marker
        // is absent, to is npos and substr takes the rest of the batch.
        const size_t from = batch.find("SELECT");
        const size_t to = batch.find("SET NOCOUNT OFF", from);
        return batch.substr(from, to - from);
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, WorkflowQueryPlans, ::testing::Values(1), modeName);

TEST_P(WorkflowQueryPlans, NoWorkflowReadScansATable)
{
    // Every statement uses workflow 500 on zorbit 2. The first three are the SELECTs cut from
    // cursor templates; the rest are literal statements.
    const std::string statements[] = {
        cursorSelect<JMGetRunningSnapTapeJobsForWF_def>(500, 2, "1=1"),
        cursorSelect<JMGetCompletedSnapTapeJobsForWF_def>(500, 2, "JMBkpStats.status IN (1,3)"),
        cursorSelect<JMGetInProcessStartingJobsForWF_def>(500, 2, 1, "1=1"),
        "SELECT COUNT(*) FROM JMJobWF WHERE jobId = 500 AND zorbitId = 2",
        "SELECT TOP 1 * FROM JMJobWF WHERE jobId = 500 AND zorbitId = 2 AND submitStatus = 0 ORDER BY itemId",
        "SELECT TOP 1 * FROM JMJobWF WHERE childJobId = 201 AND zorbitId = 2 ORDER BY itemId",
        "UPDATE JMJobWF SET submitStatus = 1 WHERE jobId = 500 AND zorbitId = 2 AND processedJobId = 101 AND "
        "applicationId = 1001 AND childOpType = 59",
        "UPDATE JMJobWF SET childJobId = 7, submitStatus = 2 WHERE  processedJobId = 102 AND zorbitId = 2 AND jobid = "
        "(SELECT TOP 1 jobid FROM JMJobWF WITH(NOLOCK) WHERE processedJobId = 101 AND childJobId = 201 AND  zorbitId "
        "= 2)",
        "SELECT TOP 1 * FROM JMJobInfo WHERE opType = 71 AND zorbitId = 2 AND state NOT IN (5, 14)",
    };
    for (const std::string& text : statements) {
        // SCOPED_TRACE tags any failure with the statement that caused it.
        SCOPED_TRACE(text);
        const std::vector<std::string> lines = plan(text);
        // An empty plan would pass the SCAN check with nothing checked, so it fails here.
        ASSERT_FALSE(lines.empty());
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        // A literal IN list is bound as one value and read through json_each.
        for (const std::string& line : lines) {
            // rfind at position 0 is a starts-with test. Lines that begin with "SCAN json_each"
            // are allowed, and any other line containing "SCAN " fails.
            if (line.rfind("SCAN json_each", 0) != 0) {
                EXPECT_EQ(std::string::npos, line.find("SCAN ")) << all;
            }
        }
    }
}

// The preparation and mining queries name the application and the end time,
// not the zorbit: their plans range on both.
TEST_P(WorkflowQueryPlans, PreparationAndMiningQueriesRangeOnApplicationAndEndTime)
{
    struct Case {
        const char* text;
        const char* range;
    };
    // Each case pairs a query with the index range its plan must show. The status, opType and
    // jobIdPrepared conditions stay out of the expected range text.
    const Case cases[] = {
        {"SELECT * FROM JMBkpStats WHERE appId = 1001 and servEndDate > 1450 and servEndDate < 1750 and status in "
         "(1,3) ORDER BY servEndDate ASC",
         "(appId=? AND servEndDate>? AND servEndDate<?)"},
        {"SELECT * FROM JMBkpStats WHERE appId = 1001 and servEndDate < 1450 and status in (1,3) ORDER BY "
         "servEndDate DESC",
         "(appId=? AND servEndDate<?)"},
        {"SELECT * FROM JMBkpStats WHERE appId = 1001 and servEndDate > 1450 and servEndDate < 1750 and opType in "
         "(59,65) and status in (1,3) ORDER BY servEndDate ASC",
         "(appId=? AND servEndDate>? AND servEndDate<?)"},
        {"SELECT * FROM JMBkpStats WHERE appId = 1001 and servEndDate > 1450 and servEndDate < 1750 and "
         "jobIdPrepared <> 0 and opType in (59,65) ORDER BY servEndDate ASC",
         "(appId=? AND servEndDate>? AND servEndDate<?)"},
        {"SELECT TOP 1 * FROM JMBkpStats WHERE appId = 1001 and servEndDate < 1450 and opType in (59,65) ORDER BY "
         "servEndDate DESC",
         "(appId=? AND servEndDate<?)"},
        {"SELECT * FROM JMBkpStats WHERE appId = 1001 and fullCycleNum = 4 and jobIdPrepared = 0 and servEndDate < "
         "1450 and status in (1,3) ORDER BY servEndDate ASC",
         "(appId=? AND fullCycleNum=? AND servEndDate<?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string all;
        for (const std::string& line : plan(c.text))
            all += line + "\n";
        EXPECT_NE(std::string::npos, all.find("SEARCH JMBkpStats USING INDEX")) << all;
        EXPECT_NE(std::string::npos, all.find(c.range)) << all;
        // No TEMP B-TREE means ORDER BY servEndDate, ascending or descending, is served by the
        // index walk without a sort step.
        EXPECT_EQ(std::string::npos, all.find("TEMP B-TREE")) << "the index gives the order\n" << all;
    }
}

}  // namespace
