// Changes to a virtual-server job's virtual machines as a whole: the kill of
// the unfinished ones, one status for all, the removal of their properties;
// and the read of one virtual machine's failure reason.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/ReadTran.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/Tbl/APP_VMProp.h"
#include "Db/Tbl/JMFerlinUpdateStatus.h"
#include "platform/db/DBtable.h"

namespace {

constexpr const char* kServerTag = "JobSvr Obj";
constexpr int kKilled = 6;

}  // namespace

// Kills the job's unfinished virtual machines in two steps on the caller's transaction: first
// their vmStatus rows in APP_VMProp, then their rows in JMFerlinUpdateStatus. Both steps exclude
// the same four status values, so the two tables stay in step. The first failure returns false,
// and this method does not roll back itself.
bool KMManageDBForJM::updateKilledStatusForIncompleteVMs(long long jobId, unsigned long zorbitId, DBtran* tran)
{
    APP_VMProp props(tran);
    // The zorbit id is narrowed to int to match the condition's %d. The four trailing values fill
    // its NOT IN list.
    props.setWhere(vmrules::kUnfinishedVMs, jobId, static_cast<int>(zorbitId), 0, 3, 9, 10);
    int rc = props.rowUpdate("attrVal = '%d'", kKilled);
    // DB_NO_DATA means no row matched, for example when every virtual machine has already
    // finished, and it counts as success.
    if (rc != 0 && rc != DB_NO_DATA) {
        m_event.DebugJob(kServerTag, jobId,
                         "Error: Failed to update status as killed for incomplete VMs. ErrorCode [%d], ErrorStr [%s]", rc,
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    m_event.DebugJob(5, kDbTag, jobId, "Updated VM status as killed for incomplete VMs");

    JMFerlinUpdateStatus rows(tran);
    rows.setWhere(vmrules::kUnfinishedStatusRows, static_cast<int>(jobId), static_cast<long>(zorbitId), 0, 3, 9, 10);
    rc = rows.rowUpdate(" status = %d", kKilled);
    if (rc != 0 && rc != DB_NO_DATA) {
        m_event.DebugJob(kServerTag, jobId,
                         "Error: Failed to update status as killed for incomplete VMs in JMFerlinUpdateStatus. "
                         "ErrorCode [%d], ErrorStr [%s]",
                         rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    m_event.DebugJob(5, kDbTag, jobId, "Updated VM status in JMFerlinUpdateStatus as killed for incomplete VMs");
    return true;
}

// Writes one status to every virtual machine of the job, first in APP_VMProp and then in
// JMFerlinUpdateStatus, on the caller's transaction. Unlike the kill, a step that matches no rows
// is an error here, so JMFerlinUpdateStatus is left untouched when APP_VMProp has no rows for the
// job.
bool KMManageDBForJM::updateStatusForAllVMs(long long jobId, unsigned long zorbitId,
                                            JobManager::VMClientBkupStatus status, DBtran* tran)
{
    // The same number is written twice: as quoted attribute text in APP_VMProp and as the numeric
    // status column in JMFerlinUpdateStatus.
    const int code = static_cast<int>(status);
    APP_VMProp props(tran);
    props.setWhere(vmrules::kStatusOfAllVMs, jobId, static_cast<int>(zorbitId));
    int rc = props.rowUpdate("attrVal = '%d'", code);
    if (rc != 0) {  // a job without virtual machines fails here (100)
        m_event.DebugJob(kServerTag, jobId,
                         "Error: Failed to update status for all VMs in APP_VMProp. ErrorCode [%d], ErrorStr [%s]", rc,
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    m_event.DebugJob(5, kDbTag, jobId, "Updated VM status in APP_VMProp for all VMs as : %d", code);

    JMFerlinUpdateStatus rows(tran);
    rows.setWhere(vmrules::kAllStatusRows, static_cast<int>(jobId), static_cast<long>(zorbitId));
    rc = rows.rowUpdate(" status = %d", code);
    if (rc != 0) {
        m_event.DebugJob(kServerTag, jobId,
                         "Error: Failed to update status for all VMs in JMFerlinUpdateStatus. ErrorCode [%d], ErrorStr [%s]",
                         rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    m_event.DebugJob(5, kDbTag, jobId, "Updated VM status in JMFerlinUpdateStatus for all VMs as : %d", code);
    return true;
}

// Deletes the job's property rows from APP_VMProp. With keepBackupLevel, the rows named vmBkpLevel
// are left in place.
bool KMManageDBForJM::deleteVMInfoFromDB(long long jobId, bool keepBackupLevel, DBtran* tran, unsigned long zorbitId)
{
    // A zorbit id of zero stands for the default one.
    if (zorbitId == 0)
        zorbitId = static_cast<unsigned long>(JMAppMgr::getDefaultZorbitID());
    APP_VMProp props(tran);
    props.setWhere(keepBackupLevel ? vmrules::kPropsButBackupLevel : vmrules::kAllProps, lowJobId(jobId),
                   static_cast<long>(zorbitId));
    int rc = props.rowDelete();
    // A deadlock is retried once on the same table object. A second deadlock falls through to the
    // error check below, and the method returns false.
    if (rc == DB_DEADLOCK) {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::deleteVMInfoFromDB(). Deadlock occurred. Retrying the query.");
        rc = props.rowDelete();
    }
    // Having nothing to delete counts as success.
    if (rc != 0 && rc != DB_NO_DATA) {
        m_event.DebugJob(kDbTag, jobId, "Failed to delete rows from table [App_VMProp]. Error [%d] = %s", rc,
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

// Reads one virtual machine's vmFailureReason attribute into text and returns the read's code. On
// 0, text is set. On DB_NO_DATA, text is unchanged and nothing is logged. Any other code is
// logged.
int KMManageDBForJM::getVMFailureReason(long long jobId, int zorbitId, int vmClientId, std::string& text)
{
    // No transaction is given. The read uses read-uncommitted isolation, so it can see rows that
    // another transaction has not yet committed.
    APP_VMProp t(nullptr);
    t.setIsolationType(kReadUncommitted);
    t.setWhere("jobId = %lld AND zorbitId = %d AND VMclientId = %d AND attrName = '%s'", jobId, zorbitId, vmClientId,
               "vmFailureReason");
    const int rc = getOneRow(&t, true, -1, 0);
    if (rc == 0)
        text = t.getDataPtr()->attrVal;
    else if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, jobId,
                         "Failed to fetch failure reason for jobId [%lld] ZorbitID [%d] VM client ID [%d]. Error [%s]",
                         jobId, zorbitId, vmClientId, DBtable::getErrorStr(rc).c_str());
    return rc;
}
