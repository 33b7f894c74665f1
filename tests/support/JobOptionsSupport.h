#pragma once
// The job-option tests: a fresh database per test in both binding modes,
// the local zorbit configured as 2, and a job's master row to hang rows on.
#include "support/LiveJobsSupport.h"
#include "Db/Tbl/JMJobOptions.h"
#include "platform/task/EvTask.h"

#include <string>
#include <vector>

class JobOptionsTest : public LiveJobsTest {
protected:
    void SetUp() override
    {
        LiveJobsTest::SetUp();
        EvTask::clearStoredOptions();
        ASSERT_EQ(0, addMasterRow(kJob));
        ASSERT_EQ(0, addMasterRow(kJob, 0));
    }
    void TearDown() override
    {
        EvTask::clearStoredOptions();
        LiveJobsTest::TearDown();
    }

    // (name, text or "<null>") of the job's rows of a zorbit and attribute, in insertion order.
    static std::vector<std::pair<std::string, std::string>> rowsOf(int zorbitId, int attributeId, int jobId = kJob)
    {
        std::vector<std::pair<std::string, std::string>> out;
        JMJobOptions t(nullptr);
        t.setWhere("jobId = %d AND zorbitId = %d AND attributeId = %d", jobId, zorbitId, attributeId);
        t.setOrderBy("id");
        int state = 0;
        while (getNextRow(&t, &state, -1, 0) == 0)
            out.emplace_back(t.getDataPtr()->attributeName,
                             t.getDataPtr()->attributeValue ? t.getDataPtr()->attributeValue : "<null>");
        t.closeCursor();
        return out;
    }

    static constexpr int kJob = 41;
};
