#pragma once
// The restore into a virtual machine: a Revivo job (300) and a restore job
// (301) running. The suite is instantiated in restore_into_vm_test.cpp.
#include "VSAJobsSupport.h"

#include "Db/Tbl/JMJobWF.h"

#include <string>

class RestoreIntoVM : public VSAJobsTest {
protected:
    static constexpr long long kRevivo = 300, kRestore = 301, kRestore2 = 302;

    void SetUp() override
    {
        VSAJobsTest::SetUp();
        vsa::liveJob(kRevivo, 89, 1, 0, 9, 4, 1);
        vsa::liveJob(kRestore, 2, 1, 0, 0, 0, 5);
    }
    // "childJobId/childOpType/submitStatus" of each of the job's rows, by item.
    static std::string rows(long long job)
    {
        JMJobWF t(nullptr);
        t.setWhere("jobId = %d", static_cast<int>(job));
        std::string out;
        int state = 0;
        while (getNextRow(&t, &state, -1, 0) == 0) {
            const JMJobWF_t& r = *t.getDataPtr();
            out += (out.empty() ? "" : ";") + vsa::n(r.childJobId) + "/" + vsa::n(r.childOpType) + "/" +
                   vsa::n(r.submitStatus);
        }
        t.closeCursor();
        return out;
    }
};
