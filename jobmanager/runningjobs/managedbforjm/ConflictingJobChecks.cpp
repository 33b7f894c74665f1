// The running jobs that conflict with a job about to be admitted.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Proc/JMCheckConflictingCloudAppsV2Job.h"
#include "Db/Proc/JMCheckConflictingExchangeJob.h"
#include "Db/Proc/JMCheckConflictingTeskJob.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/db/DBtable.h"
#include "platform/task/KMJobCtrlGUIAPI.h"

namespace {

constexpr const char* kTag = "Database  ";
constexpr int kInactiveState = 21;
constexpr int kSyntheticFull = 14;
constexpr int kHostNameBytes = 256;

int low32(long long v) { return static_cast<int>(static_cast<unsigned int>(v)); }

}  // namespace

bool KMManageDBForJM::getConflictingTeskJobs(long long jobId, KMOpType opType, int clientId, int appTypeId,
                                             std::list<long long>& conflictingJobs, DBtran*, int subclientId,
                                             bool activateInactive, int*)
{
    // Always outside the caller's transaction.
    JMCheckConflictingTeskJob proc(nullptr);
    const JMCheckConflictingTeskJob_t* row = proc.getDataPtr();
    proc.setValues(low32(jobId), static_cast<int>(opType), clientId, appTypeId, subclientId);
    int state = 0;
    int rc = 0;
    while ((rc = getNextRow(&proc, &state, -1, 0)) == 0) {
        const long long conflicting = row->conflictingJobID;
        if (conflicting <= 0)
            continue;
        conflictingJobs.push_back(conflicting);
        if (row->conflictingJobState != kInactiveState || static_cast<int>(opType) == kSyntheticFull ||
            !activateInactive)
            continue;

        // The first inactive conflicting job is woken up; the reading ends
        // with it whether or not the job manager could be reached.
        {
            KMJobCtrlGUIAPI jobControl;
            KMPlatformInfo platformInfo;
            char hostName[kHostNameBytes] = {};
            if (platformInfo.findTarvexServerHostName(hostName, kHostNameBytes) == 0) {
                m_event.DebugJob(kTag, jobId, "Failed to get TX Hostname to connect to JM.");
            } else if (!jobControl.init(hostName)) {
                m_event.DebugJob(kTag, jobId, "Failed to initialize connection to JM.");
            } else {
                jobControl.activate(conflicting);
                m_event.DebugJob(kTag, jobId, "Found inactive job [%lld] and activated it.", conflicting);
            }
        }
        proc.closeCursor();
        return true;
    }
    if (rc != DB_NO_DATA) {
        m_event.DebugJob(kTag, jobId,
                         "Database error encountered when opening procedure [JMCheckConflictingTeskJob], Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
        proc.closeCursor();
        return false;
    }
    proc.closeCursor();
    return true;
}

bool KMManageDBForJM::getConflictingExchangeJobs(long long jobId, KMOpType opType1, KMOpType opType2, int clientId,
                                                 std::list<long long>& conflictingJobs, DBtran*)
{
    JMCheckConflictingExchangeJob proc(nullptr);
    const JMCheckConflictingExchangeJob_t* row = proc.getDataPtr();
    proc.setValues(low32(jobId), static_cast<int>(opType1), static_cast<int>(opType2), clientId);
    int state = 0;
    int rc = 0;
    while ((rc = getNextRow(&proc, &state, -1, 0)) == 0)
        if (row->conflictingJobID > 0)
            conflictingJobs.push_back(row->conflictingJobID);
    if (rc != DB_NO_DATA) {
        m_event.DebugJob(
            kTag, jobId,
            "Database error encountered when opening procedure [JMCheckConflictingExchangeJob], Error = [%s].",
            DBtable::getErrorStr(rc).c_str());
        proc.closeCursor();
        return false;
    }
    proc.closeCursor();
    return true;
}

bool KMManageDBForJM::getConflictingCloudAppsV2BackupJobs(long long jobId, KMOpType opType1, KMOpType opType2,
                                                          unsigned long instanceId,
                                                          std::list<long long>& conflictingJobs, DBtran*)
{
    JMCheckConflictingCloudAppsV2Job proc(nullptr);
    const JMCheckConflictingCloudAppsV2Job_t* row = proc.getDataPtr();
    proc.setValues(low32(jobId), static_cast<int>(opType1), static_cast<int>(opType2),
                   low32(static_cast<long long>(instanceId)));
    int state = 0;
    int rc = 0;
    while ((rc = getNextRow(&proc, &state, -1, 0)) == 0)
        if (row->conflictingJobID > 0)
            conflictingJobs.push_back(row->conflictingJobID);
    if (rc != DB_NO_DATA) {
        m_event.DebugJob(
            kTag, jobId,
            "Database error encountered when opening procedure [JMCheckConflictingCloudAppsV2Job], Error = [%d - %s].",
            rc, DBtable::getErrorStr(rc).c_str());
        proc.closeCursor();
        return false;
    }
    proc.closeCursor();
    return true;
}
