#pragma once
// Fixtures of the job-dependency suites that also hold a test of a facade
// topic (pending_reasons_test.cpp, dependency_triggers_test.cpp). Each suite
// is instantiated once, in its jm_job_dependency_*_test.cpp.
#include "support/DependencyTestSupport.h"

#include <string>
#include <vector>

class PendingReasons : public DependencyTest {
protected:
    // The arguments a container holds, in order.
    static std::vector<std::string> argumentsOf(const EvMessageContainer& reason)
    {
        std::vector<std::string> out;
        const ArgumentInfo* args = reason.GetArguments();
        for (int i = 0; i < args->NoOfArgs(); ++i)
            out.push_back(args->Argument(i)->GetText());
        return out;
    }

    // A container that already holds a reason, so untouched shows.
    static void holdOld(EvMessageContainer& reason)
    {
        reason.SetMessageID(77, true);
        reason << "old";
    }

    bool query(long long jobId, EvMessageContainer* reason, bool* composed = nullptr, int minRows = 1,
               std::vector<long long>* awaited = nullptr, unsigned long* clientId = nullptr)
    {
        return dep.isJobOnDependencyList(jobId, JMDEP_ANY, reason, nullptr, composed, clientId, minRows, awaited);
    }
};

class Waits : public DependencyTest {};
