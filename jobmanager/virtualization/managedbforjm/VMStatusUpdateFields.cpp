// A per-VM job's state recorded as its virtual machine's status, and the
// backup levels of a virtual-server job's per-VM child jobs.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "jobmanager/virtualization/jmvmprop/JMVMProp.h"
#include "platform/db/DBtable.h"

namespace {

// The status a per-VM job's state stands for; false for a state that maps
// to none.
bool statusOfState(int state, long long& status)
{
    switch (state) {
    case 9: status = 0; return true;
    case 10: status = 1; return true;
    case 1: status = 2; return true;
    case 12:
    case 19: status = 3; return true;
    case 3: status = 4; return true;
    case 6: status = 5; return true;
    case 11: status = 6; return true;
    case 2: status = 7; return true;
    case 5: status = 8; return true;
    default: return false;
    }
}

}  // namespace

bool KMManageDBForJM::updateVMFieldsForJob(long long logJobId, long long jobId, int vmClientId, VMUpdateFields& fields,
                                           int zorbitId)
{
    JobManager::VMUpdateInfoReq request;
    request.setint64(1, 1, jobId);
    request.setint64(2, 2, zorbitId);
    JobManager::VMUpdateInfoResp response;
    JobManager::VMUpdateInfo vm;
    vm.setint64(1, 1, vmClientId);
    long long status = 0;
    if (statusOfState(fields.state, status))
        vm.setint64(3, 6, status);
    if (fields.pseudoVMJobId != 0)
        vm.setint64(36, 84, fields.pseudoVMJobId);
    // A NaN is not -1.0 either: it is sent.
    if (!(fields.currentThroughput == -1.0f))
        vm.setDouble(59, fields.currentThroughput);
    request.addToMessageList(3, vm);

    const int rc = updateVMInfo(request, response);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, logJobId, "Error : Failed to update VM fields in DB for VM [%d]. Error [%d].", vmClientId,
                         rc);
        return false;
    }
    return true;
}

bool KMManageDBForJM::updateVMChildJobBackupLevel(JobManager::VMUpdateInfoReq& request,
                                                  JobManager::VMUpdateInfoResp& response)
{
    const long long jobId = request.getint64(1);
    std::vector<WXMessageBase> entries = response.getlistobject(2, 2);
    if (entries.empty()) {
        m_event.DebugJob(kDbTag, jobId, "No valid VMs found in vmUpdateInfoList.");
        return false;
    }
    const long zorbitId = static_cast<long>(static_cast<int>(request.getint64(2)));  // 0 stays 0

    JMBkpJobInfo children(nullptr);
    children.setWhere(" zorbitId = %ld AND jobid in (SELECT childJobId FROM JMJobDataLink WHERE parentJobId = %ld AND "
                      "zorbitId = %ld)",
                      zorbitId, static_cast<long>(static_cast<unsigned int>(jobId)), zorbitId);
    const int rc = kmdb::forEachRow(children, [&](const JMBkpJobInfo_t& row) {
        for (WXMessageBase& entry : entries) {
            if (entry.getint64(36) != row.jobId)
                continue;
            entry.setint64(42, 93, row.bkpLevel);
            const int vmClientId = static_cast<int>(entry.getint64(1));
            JMVMProp vm(static_cast<int>(jobId), static_cast<int>(zorbitId), vmClientId, row.jobId, nullptr);
            vm.setBkpLevel(row.bkpLevel);
            m_event.DebugJob(5, kDbTag, jobId, "set bkpLevel (%d) for vmCLientId(%d)", row.bkpLevel, vmClientId);
            vm.SetVMPropertiesInDB(false);  // each store stands on its own; its result is not examined
            break;  // the first entry of the job only
        }
    });
    response.setlistobject(2, 2, entries);  // entries changed before an error stay changed
    if (rc != DB_NO_DATA) {
        m_event.DebugJob(kDbTag, jobId, "getVMChildJobBackupLevel failed with Error = [%s].", DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}
