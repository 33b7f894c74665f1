#pragma once
// The workflow's stored procedures over workflow 500's steps. The suite is
// instantiated in workflow_next_jobs_test.cpp.
#include "WorkflowFixture.h"

#include <list>
#include <utility>
#include <vector>

class WorkflowProcedures : public WorkflowTest {
protected:
    // Workflow 500, two steps per processed job:
    //   101 (app 1001): step 1 waiting; step 2 waiting behind it
    //   102 (app 1001): step 1 done (completed backup 202); step 2 waiting
    //   103 (app 1002): step 1 done (completed administrative job 203); step 2 waiting
    //   104 (app 1002): step 1 running (204); step 2 waiting behind it
    void addSteps(long long workflow = kWorkflow)
    {
        completed(202, 1);
        master(203);
        exec("INSERT INTO JMAdminJobStatsTable (jobId, zorbitId, opType) VALUES (203, 2, 80)");
        live(204);
        row(workflow, 101, 0, 0, 1001, 1);
        row(workflow, 101, 0, 0, 1001, 2);
        row(workflow, 102, 202, 1, 1001, 1);
        row(workflow, 102, 0, 0, 1001, 2);
        row(workflow, 103, 203, 1, 1002, 1);
        row(workflow, 103, 0, 0, 1002, 2);
        row(workflow, 104, 204, 1, 1002, 1);
        row(workflow, 104, 0, 0, 1002, 2);
        exec("UPDATE JMJobWF SET archGroupId = processedJobId + 1000");
    }
    template <class Row>
    static std::vector<std::pair<int, int>> processedAndStep(const std::list<Row>& rows)
    {
        std::vector<std::pair<int, int>> out;
        for (const Row& r : rows)
            out.emplace_back(r.processedJobId, r.step);
        return out;
    }
    using Steps = std::vector<std::pair<int, int>>;
};
