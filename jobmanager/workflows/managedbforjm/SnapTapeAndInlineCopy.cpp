// Snapshot-to-tape progress and inline-copy rows of the workflow table,
// written by stored procedures.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Proc/JMSaveJobIdForInlineCopy.h"
#include "Db/Proc/JMUpdateSnapTapeWF.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/workflows/WorkflowIds.h"
#include "platform/db/DBtable.h"

// Both methods bind a stored procedure's parameters with setValues, run it once through getOneRow
// and judge its return code, with job ids passed through kmwf::low32 before binding.
// updateSnapTapeWFDB hands the code back unchanged and logs only codes other than 0 and
// DB_NO_DATA. saveJobIdForInlineCopy folds the code into a bool.
int KMManageDBForJM::updateSnapTapeWFDB(long long jobId, unsigned long zorbitId, long long processedJobId,
                                        KMWFJobSubmitStatus status, long long childJobId, bool allRows, DBtran* tran,
                                        int value)
{
    const int zorbit = kmwf::localIfZero(zorbitId);
    JMUpdateSnapTapeWF procedure(tran);
    procedure.setValues(kmwf::low32(jobId), zorbit, kmwf::low32(processedJobId), static_cast<int>(status),
                        kmwf::low32(childJobId), value, allRows ? 1 : 0);
    const int rc = getOneRow(&procedure, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.DebugJob("KMManageDBForJM::updateSnapTapeWFDB()", jobId,
                         "Database error encountered when opening cursor [JMJobWF], Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
    return rc;
}

bool KMManageDBForJM::saveJobIdForInlineCopy(long long jobId, int appId, KMBkpLevel bkpLevel, int indexOverride,
                                             int fullCycleNum, int servEndDate)
{
    const int zorbit = JMAppMgr::getDefaultZorbitID();
    // Example: bkpLevel 2 with indexOverride 1 gives 2 | 0x10 = 0x12 (18), while an indexOverride
    // of 0 or below leaves plain 2.
    const int bkpOptions = static_cast<int>(bkpLevel) | (indexOverride > 0 ? 0x10 : 0);
    JMSaveJobIdForInlineCopy procedure(nullptr);
    const int job = kmwf::low32(jobId);
    // The job is its own processed job; no child yet (status 0).
    procedure.setValues(job, zorbit, appId, job, bkpOptions, fullCycleNum, servEndDate, 0, 0, 60, zorbit, 1, 0);
    const int rc = getOneRow(&procedure, false, -1, 0);
    // A duplicate-key result counts as success, so saving the same job twice still returns true.
    if (rc == 0 || rc == DB_DUP_PRIMARY || rc == DB_DUP_UNIQUE)
        return true;
    m_event.DebugJob(kDbTag, jobId,
                     "Error : Failed to insert table record [JMJobWF] for inline backup copy. Error [%d] = %s", rc,
                     DBtable::getErrorStr(rc).c_str());
    return false;
}
