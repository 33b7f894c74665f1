// The running jobs that conflict with a job about to be admitted.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JMTypeValues.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMCheckConflictingCloudAppsV2Job.h"
#include "Db/Proc/JMCheckConflictingExchangeJob.h"
#include "Db/Proc/JMCheckConflictingTeskJob.h"
#include "jobmanager/JMLogTags.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/db/DBtable.h"
#include "platform/task/KMJobCtrlGUIAPI.h"

namespace {

constexpr int kInactiveState = 21;
constexpr int kHostNameBytes = 256;

// Keeps the low 32 bits of v as an int, since the procedures take int ids: 5 stays 5, 0x100000005
// becomes 5, and 0xFFFFFFFF becomes -1.
int int32Of(long long v) { return static_cast<int>(static_cast<unsigned int>(v)); }

// Appends the positive job ids the procedure gives; the code that ended the rows.
template <class Proc>
int appendConflicting(Proc& proc, std::list<long long>& conflictingJobs)
{
    // The lambda returns nothing, so every row is visited; rows whose id is 0 or negative are
    // skipped, and the code that ended the rows is what the caller checks.
    return kmdb::forEachRow(proc, [&](const auto& row) {
        if (row.conflictingJobID > 0)
            conflictingJobs.push_back(row.conflictingJobID);
    });
}

}  // namespace

bool KMManageDBForJM::getConflictingTeskJobs(long long jobId, KMOpType opType, int clientId, int appTypeId,
                                             std::list<long long>& conflictingJobs, DBtran*, int subclientId,
                                             bool activateInactive, int*)
{
    // Always outside the caller's transaction.
    JMCheckConflictingTeskJob proc(nullptr);
    // The job id is cut to 32 bits by int32Of before it reaches the procedure.
    proc.setValues(int32Of(jobId), static_cast<int>(opType), clientId, appTypeId, subclientId);
    // The lambda returns a bool: true reads on to the next row, and false stops the reading at
    // this row.
    const int rc = kmdb::forEachRow(proc, [&](const JMCheckConflictingTeskJob_t& row) {
        const long long conflicting = row.conflictingJobID;
        if (conflicting <= 0)
            return true;
        // The job goes into the list before the activation test, so an inactive job that gets
        // woken up is still reported as conflicting.
        conflictingJobs.push_back(conflicting);
        // Activation is attempted only when all three hold: the row's state is kInactiveState, the
        // op type is not kSynthFullOpType, and activateInactive is set. Otherwise the reading goes
        // on.
        if (row.conflictingJobState != kInactiveState || static_cast<int>(opType) == kSynthFullOpType ||
            !activateInactive)
            return true;

        // The first inactive conflicting job is woken up; the reading ends
        // with it whether or not the job manager could be reached.
        KMJobCtrlGUIAPI jobControl;
        KMPlatformInfo platformInfo;
        char hostName[kHostNameBytes] = {};
        // A zero return from the host-name lookup means no host name, so no connection is tried.
        if (platformInfo.findTarvexServerHostName(hostName, kHostNameBytes) == 0) {
            m_event.DebugJob(kDbTag, jobId, "Failed to get TX Hostname to connect to JM.");
        } else if (!jobControl.init(hostName)) {
            m_event.DebugJob(kDbTag, jobId, "Failed to initialize connection to JM.");
        } else {
            jobControl.activate(conflicting);
            m_event.DebugJob(kDbTag, jobId, "Found inactive job [%lld] and activated it.", conflicting);
        }
        return false;
    });
    // Both 0 (which the early stop in the lambda can leave) and DB_NO_DATA count as success. On
    // any other code, the ids already appended stay in conflictingJobs while false is returned.
    if (rc != 0 && rc != DB_NO_DATA) {
        m_event.DebugJob(kDbTag, jobId,
                         "Database error encountered when opening procedure [JMCheckConflictingTeskJob], Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

bool KMManageDBForJM::getConflictingExchangeJobs(long long jobId, KMOpType opType1, KMOpType opType2, int clientId,
                                                 std::list<long long>& conflictingJobs, DBtran*)
{
    JMCheckConflictingExchangeJob proc(nullptr);
    proc.setValues(int32Of(jobId), static_cast<int>(opType1), static_cast<int>(opType2), clientId);
    const int rc = appendConflicting(proc, conflictingJobs);
    // Only DB_NO_DATA, the end of the rows, counts as success here. Ids appended before a failure
    // stay in conflictingJobs.
    if (rc != DB_NO_DATA) {
        m_event.DebugJob(
            kDbTag, jobId,
            "Database error encountered when opening procedure [JMCheckConflictingExchangeJob], Error = [%s].",
            DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

bool KMManageDBForJM::getConflictingCloudAppsV2BackupJobs(long long jobId, KMOpType opType1, KMOpType opType2,
                                                          unsigned long instanceId,
                                                          std::list<long long>& conflictingJobs, DBtran*)
{
    JMCheckConflictingCloudAppsV2Job proc(nullptr);
    // The instance id is also cut to 32 bits, through long long, by int32Of.
    proc.setValues(int32Of(jobId), static_cast<int>(opType1), static_cast<int>(opType2),
                   int32Of(static_cast<long long>(instanceId)));
    const int rc = appendConflicting(proc, conflictingJobs);
    // Only DB_NO_DATA counts as success. Unlike the other two checks, this log line carries the
    // numeric code beside its text.
    if (rc != DB_NO_DATA) {
        m_event.DebugJob(
            kDbTag, jobId,
            "Database error encountered when opening procedure [JMCheckConflictingCloudAppsV2Job], Error = [%d - %s].",
            rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}
