/*
 * Builds updateVMInfo requests for one running backup job and checks each reply's result against
 * the call's return code. SetUp adds subclient 900 under instance 300 and running backup 100 of
 * it, then sets that job's opType and adds clients 11 to 13. vmInfo builds one virtual machine's
 * entry, optionally with a status. report packs those entries, the zorbit id and an optional token
 * into a request for job 100. replied reads back the single error the reply carries.
 */
#pragma once
// Recording a virtual-server backup's report of its virtual machines
// (updateVMInfo): backup job 100 of subclient 900 (instance 300) running,
// clients 11, 12 and 13 its virtual machines, the report sent and the reply's
// result read. The suite is instantiated in vm_status_update_test.cpp.
#include "VirtualizationSupport.h"

#include "platform/event/EventMessageContainer.h"

#include <string>
#include <vector>

namespace vmupdate {

using namespace vmt;
using prop = kmobj::PropOwner;
namespace names = kmobj::prop;

inline constexpr int kJob = 100;
inline constexpr int kSubclient = 900;
inline constexpr int kJobInstance = 300;

// An entry carrying only the client id; the overload below starts from it, so both place the id
// the same way.
inline JobManager::VMUpdateInfo vmInfo(int clientId)
{
    JobManager::VMUpdateInfo vm;
    vm.setint64(1, 1, clientId);
    return vm;
}

inline JobManager::VMUpdateInfo vmInfo(int clientId, long long status)
{
    JobManager::VMUpdateInfo vm = vmInfo(clientId);
    vm.setint64(3, 6, status);
    return vm;
}

// Builds an event message with a message id and exactly one argument in its argument list.
inline Common::EventMessage event(int messageId, const std::string& argument)
{
    Common::EventMessage e;
    e.setint64(evmsg::kMessageId, evmsg::kMessageId, messageId);
    e.setliststring(evmsg::kArguments, evmsg::kArguments, {argument});
    return e;
}

// The result the reply carries.
inline long long replied(JobManager::VMUpdateInfoResp& reply)
{
    // Two distinct sentinels tell the failures apart: -999 when the reply has no message 1, -998
    // when its error list holds zero or several entries instead of one.
    const WXMessageBase* generic = reply.findMessage(1);
    if (!generic)
        return -999;
    const std::vector<WXMessageBase> errors = generic->getlistobject(4, 13);
    return errors.size() == 1 ? errors[0].getint64(1) : -998;
}

class VMStatusUpdate : public VirtualizationTest {
protected:
    void SetUp() override
    {
        VirtualizationTest::SetUp();
        // A backup job of subclient 900, whose instance is 300.
        sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName, "
            "subclientStatus) VALUES (900, 1, 106, 300, 0, 'vsa', 0)");
        addRunningBackup(kJob, kSubclient);
        // The live row already has opType 4 from addJobWithLiveRow's default; this sets the master
        // row to match.
        sql("UPDATE JMJobStats SET opType = 4 WHERE jobId = 100");
        for (int vm : {11, 12, 13})
            addClient(vm, "vm-" + std::to_string(vm));
    }

    // The token is written only when a pointer is given, so a null pointer leaves field 4 unset
    // rather than empty.
    int report(std::vector<JobManager::VMUpdateInfo> vms, const std::string* token = nullptr, int zorbitId = 0)
    {
        JobManager::VMUpdateInfoReq request;
        request.setint64(1, 1, kJob);
        request.setint64(2, 2, zorbitId);
        request.setMessageList(3, vms);
        if (token)
            request.setstring(4, 4, *token);
        JobManager::VMUpdateInfoResp reply;
        const int rc = db.updateVMInfo(request, reply);
        // EXPECT rather than ASSERT, so the return code still reaches the caller after a mismatch.
        EXPECT_EQ(rc, replied(reply));
        return rc;
    }

    static void setFlags(int clientId, long long flags)
    {
        // An ASSERT in a void helper ends only this helper; a caller that must stop on failure
        // wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(0, kmobj::setProp(prop::Client, clientId, names::kVMVirtualEntityFlags, flags, nullptr));
    }

    KMManageDBForJM db;
};

}  // namespace vmupdate
