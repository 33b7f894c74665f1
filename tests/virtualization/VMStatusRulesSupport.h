#pragma once
// The status rules of a virtual-server job's virtual machines: job 100 live,
// its virtual machines with their status as property and as row. The suite
// is instantiated in vm_status_rules_test.cpp.
#include "VirtualizationSupport.h"

#include <string>

class VMStatusRules : public VirtualizationTest {
protected:
    static constexpr int kJob = 100;

    void SetUp() override
    {
        VirtualizationTest::SetUp();
        vmt::addJobWithLiveRow(kJob);
    }
    // A virtual machine of the job with its status twice: property and row.
    void addVM(int clientId, int status, int jobId = kJob)
    {
        vmt::addProp(jobId, clientId, "vmStatus", std::to_string(status));
        vmt::sql("INSERT INTO JMFerlinUpdateStatus (jobId, zorbitId, clientId, clientName, status, category, ostype, "
            "discoverPhaseStatus, foreignZorbitName, statusMessage, transferStatus) VALUES (" +
            std::to_string(jobId) + ", 2, " + std::to_string(clientId) + ", 'vm', " + std::to_string(status) +
            ", 4, 0, 0, '', '', 0)");
    }
    static bool anyLineStartingWith(const EvLogCapture& log, const std::string& start)
    {
        for (const EvLogRecord& r : log.records())
            if (r.text.rfind(start, 0) == 0)
                return true;
        return false;
    }
    KMManageDBForJM db;
};
