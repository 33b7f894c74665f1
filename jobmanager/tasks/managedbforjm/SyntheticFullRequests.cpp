// Requests for automatic synthetic full backups kept by the task manager.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/ReadTran.h"

#include "Db/Proc/JMUpdateTMStatus.h"
#include "Db/Tbl/NBCounter.h"
#include "Db/Tbl/TM_JobSyntheticRequest.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"
#include "platform/db/Errors.h"

const char* const KMJobSubmissionStatusStr[4] = {"New Job", "Job Message Sent", "Job Submission Complete",
                                                 "Error in Job Submission"};

// Returns true when at least one request has status 0; one row is enough, hence `setTop(1)`. No
// such row returns false silently, and other errors are logged and also return false.
bool KMManageDBForJM::isAutoSynthToRun()
{
    TM_JobSyntheticRequest t(nullptr);
    t.setIsolationType(kReadUncommitted);
    t.setTop(1);
    t.setWhere("status = 0");
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc == 0)
        return true;
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::isAutoSynthToRun() failed. Error [%d] = [%s].", rc,
                         DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::GetLastSynthRequestId(unsigned long& id)
{
    NBCounter t(nullptr);
    t.setIsolationType(kReadUncommitted);
    t.setWhere("name='SFCounter'");
    // A missing counter row or a read error returns false and leaves `id` unchanged.
    if (getOneRow(&t, false, -1, 0) != 0)
        return false;
    id = static_cast<unsigned long>(static_cast<long>(t.getDataPtr()->next_l));
    return true;
}

// Moves one request from status 1 to 2. A request in any other status is not touched, and that
// case returns false without a log.
bool KMManageDBForJM::updateJobSyntheticRequest(int synthRequestId, int taskId, int subTaskId, DBtran* tran)
{
    TM_JobSyntheticRequest t(tran);
    t.setWhere("syntheticRequestId = %d AND taskId = %d AND subTaskId = %d AND status = 1", synthRequestId, taskId,
               subTaskId);
    const int rc = t.rowUpdate("status = 2");
    if (rc == 0)
        return true;
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, 0,
                         "Failed to update rows in TM_JobSyntheticRequest table for SynthRequestId[%d], TaskId[%d], "
                         "SubTaskId[%d]. Error [%s].",
                         synthRequestId, taskId, subTaskId, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::updateAutoSynthFullStatus(long long jobId, KMJobSubmissionStatus status, DBtran* tran)
{
    JMUpdateTMStatus proc(tran);
    proc.setValues(static_cast<int>(jobId), static_cast<int>(status));
    const int rc = getOneRow(&proc, false, -1, 0);
    // Success needs both the call to return 0 and the procedure's own `retCode` to be 0. When the
    // call fails, the log shows `retCode` as 0.
    const int retCode = rc == 0 ? proc.getDataPtr()->retCode : 0;
    if (rc == 0 && retCode == 0)
        return true;
    m_event.DebugJob(kDbTag, jobId,
                     "Failed to update the TM SynthFull status. JMUpdateTMStatus Proc return code [%d], errorCode [%d].",
                     rc, retCode);
    return false;
}
