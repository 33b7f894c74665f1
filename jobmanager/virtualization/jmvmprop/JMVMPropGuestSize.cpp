// The guest size a virtual machine had in the last completed backup of the
// running job's subclient: a store may take it instead of the reported one.
#include "jobmanager/virtualization/jmvmprop/JMVMProp.h"

#include "Db/Tbl/APP_VMProp.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMBkpStats.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/db/DBtable.h"
#include "platform/strings/BasicConversion.h"

namespace {

// One property of the virtual machine in the last backup job; the object is
// selected anew for each.
int readLastBackupProperty(APP_VMProp& t, int vmClientId, const char* name, int lastJobId, int zorbitId)
{
    t.setWhere("VMClientId = %d AND attrName = '%s' AND jobId = %d AND zorbitID = %d", vmClientId, name, lastJobId,
               zorbitId);
    // Returns 0 with the matching row loaded into t, or the nonzero code from getOneRow; every
    // caller below treats any nonzero code as a failure.
    return getOneRow(&t, false, -1, 0);
}

}  // namespace

// Returns true only when all four reads succeed and the last backup's status is 0 or 3. On a false
// return, isValid may already have been overwritten, because it is converted before the guestSize
// read, which can still fail. guestSize is written only on success.
bool JMVMProp::FetchVmGuestSizeFromLastBackupJob(int vmClientId, long long& guestSize, bool& isValid)
{
    // The running job's row supplies the application id of its subclient. Without that row there
    // is no subclient to look up, so the method gives up at once.
    JMBkpJobInfo running(m_tran);
    running.setWhere("jobId = %d AND zorbitId = %d", m_jobId, m_zorbitId);
    int rc = getOneRow(&running, false, -1, 0);
    if (rc != 0) {
        eventHandler.DebugJob(kDbTag, m_jobId,
                              "Unable to get the subclient id of the running job. JMBkpJobInfo query has failed. ret "
                              "code [%d], VM client id [%d], jobId [%d], zorbitId [%d]",
                              rc, vmClientId, m_jobId, m_zorbitId);
        return false;
    }
    const int appId = running.getDataPtr()->applicationId;

    JMBkpStats completed(m_tran);
    completed.setWhere("appId = %d AND zorbitId = %d", appId, m_zorbitId);
    // Sorting by jobID descending makes getOneRow return the newest job for the subclient: with
    // rows for jobs 120 and 135, lastJobId becomes 135.
    completed.setOrderBy("jobID DESC");
    rc = getOneRow(&completed, false, -1, 0);
    if (rc != 0) {
        eventHandler.DebugJob(kDbTag, m_jobId,
                              "Unable to get the last backup job id for this subclient. JMBkpStats query has failed. "
                              "ret code [%d], VM client id [%d], applicationId [%d], zorbitId [%d]",
                              rc, vmClientId, appId, m_zorbitId);
        return false;
    }
    const int lastJobId = completed.getDataPtr()->jobId;

    APP_VMProp props(m_tran);
    // Status is checked before either size property, so a size recorded by a failed backup is
    // never converted.
    rc = readLastBackupProperty(props, vmClientId, "vmStatus", lastJobId, m_zorbitId);
    if (rc != 0) {
        eventHandler.DebugJob(kDbTag, m_jobId,
                              "Unable to get the VM backup status. appVmProp table query has failed. Ret code [%d], vm "
                              "client id [%d], jobId [%d], zorbitId [%d]",
                              rc, vmClientId, lastJobId, m_zorbitId);
        return false;
    }
    // A status that is not a number is not taken for a success.
    int status = -1;
    BasicConversion::fromString(status, props.getDataPtr()->attrVal);
    // 0 succeeded, 3 partly succeeded: only then is the size worth taking.
    if (status != 0 && status != 3) {
        eventHandler.DebugJob(kDbTag, m_jobId,
                              "Unable to use the VM guest size from the last backup as its status was not successful "
                              "or partial success. VM client id [%d], Backup job [%d], status [%d]",
                              vmClientId, lastJobId, status);
        return false;
    }

    // The same props object is reselected for each name, which replaces the row it holds. That is
    // why each value is converted right after its read and before the next select.
    rc = readLastBackupProperty(props, vmClientId, "vmIsGuestSizeValid", lastJobId, m_zorbitId);
    if (rc != 0) {
        eventHandler.DebugJob(kDbTag, m_jobId,
                              "appVmProp query for VM guest size valid value property has failed. ret code [%d], vm "
                              "client id [%d], jobId [%d], zorbitId [%d]",
                              rc, vmClientId, lastJobId, m_zorbitId);
        return false;
    }
    BasicConversion::fromString(isValid, props.getDataPtr()->attrVal);

    rc = readLastBackupProperty(props, vmClientId, "vmGuestSize", lastJobId, m_zorbitId);
    if (rc != 0) {
        eventHandler.DebugJob(kDbTag, m_jobId,
                              "appVmProp query for VM guest size value property has failed. ret code [%d], vm client "
                              "id [%d], jobId [%d], zorbitId [%d]",
                              rc, vmClientId, lastJobId, m_zorbitId);
        return false;
    }
    // A converted size of 0 still returns true here; SetVMPropertiesInDB is what rejects 0 and
    // keeps the current values instead.
    BasicConversion::fromString(guestSize, props.getDataPtr()->attrVal);

    // This log records exactly the pair handed back to the caller, so a later store can be traced
    // to the backup job it came from.
    eventHandler.DebugJob(kDbTag, m_jobId, "VM Client Id [%d], Guest Size: [%lld], Is Guest Size valid [%s]",
                          vmClientId, guestSize, isValid ? "TRUE" : "FALSE");
    return true;
}
