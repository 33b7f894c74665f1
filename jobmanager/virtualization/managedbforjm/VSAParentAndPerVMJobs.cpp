// Virtual-server backups as the job manager sees them: a parent job of the
// virtual-server agent, in per-VM mode one child backup per virtual machine
// (linked with link type 7 and listed in the parent's option 53), and
// application-aware children linked in JMVSAAppJobLink.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/ReadTran.h"

#include "Db/KMDBRows.h"
#include "Db/TXView/RunningBackups.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMJobOptions.h"
#include "Db/Tbl/JMVSAAppJobLink.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"

#include <cstdlib>

namespace {

// Per-VM operation types are reported as the plain ones they stand for.
int plainOpType(int opType)
{
    // Four values are remapped (144 to 4, 145 to 59, 146 to 60, 147 to 14). Every other value, the
    // plain ones included, comes back unchanged, so a second call changes nothing.
    switch (opType) {
    case 144:
        return 4;
    case 145:
        return 59;
    case 146:
        return 60;
    case 147:
        return 14;
    default:
        return opType;
    }
}

}  // namespace

// Reads the running-backup view row of one job in one zorbit into row and answers true only when a
// row came back. With silent set, a failed read is not logged; the callers here pass true and
// treat any failed read as a plain false.
bool KMManageDBForJM::getRunningBackupInfo(long long jobId, RunningBackups_t& row, int zorbitId, bool silent)
{
    RunningBackups view(nullptr);
    // The job id goes in as its low 32 bits, unsigned, so 0x100000005 selects jobId 5.
    view.setWhere("jobId = %ld AND zorbitId = %d", vsajobs::jobIdText(jobId), zorbitId);
    // Uncommitted reads see rows other transactions have not yet committed and do not wait on
    // their locks.
    view.setIsolationType(kReadUncommitted);
    // An rc of 0 means a row was read; anything else, no row included, is a failure here.
    const int rc = getOneRow(&view, false, -1, 0);
    if (rc == 0) {
        row = *view.getDataPtr();
        return true;
    }
    if (!silent)
        m_event.DebugJob(kDbTag, jobId, "Failed to get running backup information for jobId [%d]. Error [%d-%s].",
                         static_cast<int>(jobId), rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::isVSABackupJob(long long jobId)
{
    RunningBackups_t row;
    // Only the default zorbit is looked at, so a job of another zorbit answers false.
    if (!getRunningBackupInfo(jobId, row, JMAppMgr::getDefaultZorbitID(), true))
        return false;
    // The raw opType is compared, because plainOpType is not applied here: a raw 144 does not
    // equal 4.
    return row.opType == vsajobs::kBackupOpType && row.appTypeId == vsajobs::kVirtualServerAppType;
}

// Fills info only for a running job of the virtual-server app type in the default zorbit with the
// per-VM parent bit set. On false, info is left as it was.
bool KMManageDBForJM::isVSAJobInPerVMMode(long long jobId, VSAParentJobInfo& info)
{
    RunningBackups_t row;
    if (!getRunningBackupInfo(jobId, row, JMAppMgr::getDefaultZorbitID(), true))
        return false;
    // For example, bkpAttributesEx 0x40000003 carries the parent bit 0x40000000 and passes, while
    // 0x04000000 (the child bit) does not. The operation type is not checked, unlike in
    // isVSABackupJob.
    if (row.appTypeId != vsajobs::kVirtualServerAppType || (row.bkpAttributesEx & vsajobs::kPerVMParentBit) == 0)
        return false;
    // A raw opType of 145 is reported as 59.
    info.opType = plainOpType(row.opType);
    info.initFrom = row.initFrom;
    info.storagePolicy = row.currentPolicy;
    info.jobIdActedOn = static_cast<long long>(row.jobIdActedOn);
    info.jobStartTime.init(static_cast<long long>(row.jobStartTime));
    return true;
}

// Finds the child job of one VM client under a parent through its type-7 link row, first among
// live jobs and then among completed ones. childJobId is set only when the answer is true.
bool KMManageDBForJM::getVSAPseudoVMJob(long long parentJobId, int vmClientId, long long& childJobId, int zorbitId)
{
    {
        JMBkpJobInfo live(nullptr);
        live.setIsolationType(kReadUncommitted);
        live.setWhere(vsajobs::kPseudoVMLiveWhere, zorbitId, vmClientId, vsajobs::kPerVMLinkType,
                      vsajobs::jobIdText(parentJobId));
        // A live row that is found wins, and the completed table is not read.
        if (getOneRow(&live, false, -1, 0) == 0) {
            childJobId = live.getDataPtr()->jobId;
            return true;
        }
    }
    // A per-VM job that has finished is found among the completed jobs; a
    // failed live read is looked up there as well.
    JMBkpStats completed(nullptr);
    completed.setIsolationType(kReadUncommitted);
    completed.setWhere(vsajobs::kPseudoVMCompletedWhere, zorbitId, vmClientId, vsajobs::kPerVMLinkType,
                       vsajobs::jobIdText(parentJobId));
    if (getOneRow(&completed, false, -1, 0) == 0) {
        childJobId = completed.getDataPtr()->jobId;
        return true;
    }
    return false;
}

// Collects the child ids a parent lists in its option-53 rows whose child still has a JMJobInfo
// row. The ids are appended to childJobIds, which is not cleared. Answers true only when the walk
// reached the end of the rows.
bool KMManageDBForJM::getActiveVSAPseudoVMJobs(long long parentJobId, std::vector<long long>& childJobIds,
                                               int zorbitId)
{
    JMJobOptions options(nullptr);
    options.setIsolationType(kReadUncommitted);
    options.setWhere(vsajobs::kActivePseudoVMJobsWhere, vsajobs::jobIdText64(parentJobId), zorbitId,
                     vsajobs::kPerVMChildOption);
    // Each id is appended as its row is read, so on a database error the ids read before it stay
    // in childJobIds.
    const int rc = kmdb::forEachRow(options, [&](const JMJobOptions_t& row) {
        const char* text = row.attributeValue;
        // The base follows the text's prefix: 0x hexadecimal, a leading 0 octal.
        const long long childJobId = text != nullptr ? std::strtoll(text, nullptr, 0) : 0;
        childJobIds.push_back(childJobId);
        m_event.DebugJob(5, kDbTag, parentJobId, "Got active VM level Job ID[%lld].", childJobId);
    });
    // The end of the rows shows as DB_NO_DATA, so any other code is a read error. An empty result
    // is a success with nothing appended.
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, parentJobId,
                         "Error : Failed to read JMJobOptions to get active pseudo VM jobs. Error [%d - %s].", rc,
                         DBtable::getErrorStr(rc).c_str());
    return rc == DB_NO_DATA;
}

// Appends one VMUpdateInfo to vms for each live child row, carrying the child's targetClientId and
// jobId. A child row must have the child bit set and a type-7 link to the parent.
bool KMManageDBForJM::getActiveVSAPseudoVMJobVMMap(long long parentJobId, std::vector<JobManager::VMUpdateInfo>& vms,
                                                   int zorbitId)
{
    JMBkpJobInfo live(nullptr);
    live.setIsolationType(kReadUncommitted);
    // The child bit is passed twice so that the condition reads bkpAttributesEx & bit = bit, which
    // holds only when the bit is set.
    live.setWhere(vsajobs::kActivePseudoVMJobMapWhere, zorbitId, vsajobs::kPerVMChildBit, vsajobs::kPerVMChildBit,
                  vsajobs::kPerVMLinkType, vsajobs::jobIdText64(parentJobId));
    const int rc = kmdb::forEachRow(live, [&](const JMBkpJobInfo_t& row) {
        JobManager::VMUpdateInfo vm;
        vm.setint64(1, 1, row.targetClientId);
        vm.setint64(36, 84, row.jobId);
        vms.push_back(vm);
    });
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, parentJobId,
                         "Error : Failed to read JMBkpJobInfo to get active pseudo VM job map. Error [%d - %s].", rc,
                         DBtable::getErrorStr(rc).c_str());
    return rc == DB_NO_DATA;
}

// Answers true when childJobId has a JMVSAAppJobLink row in the zorbit. When level is given, it
// also gets the backup level of the linked parent job from JMBkpJobInfo.
bool KMManageDBForJM::isVSAAppAwareChildJob(long long jobId, long long childJobId, KMBkpLevel* level,
                                            unsigned long zorbitId)
{
    // Read with the database layer's default isolation.
    JMVSAAppJobLink link(nullptr);
    link.setWhere("childJobId = %lld AND zorbitId = %d", vsajobs::jobIdText64(childJobId),
                  static_cast<int>(zorbitId));
    const int rc = getOneRow(&link, false, -1, 0);
    // A missing link row is the plain negative answer and is not logged.
    if (rc == DB_NO_DATA)
        return false;
    // Any other failure is logged and also answers false, so callers cannot tell it apart from a
    // missing link.
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId,
                         "Error : Failed to check if it is child VSA AppAware job for child job [%d]. Error [%d- %s] "
                         "when accessing table JMVSAAppJobLink.",
                         static_cast<int>(childJobId), rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    if (level != nullptr) {
        const int parentJobId = link.getDataPtr()->parentJobId;
        JMBkpJobInfo_t parent;
        // A failed parent read leaves *level unchanged and is only logged.
        const int read = getOneRowFromBkpJobInfoTable(parentJobId, zorbitId, &parent, "isVSAAppAwareChildJob", false,
                                                      true, nullptr);
        if (read == 0)
            *level = static_cast<KMBkpLevel>(parent.bkpLevel);
        else
            m_event.DebugJob(kDbTag, jobId,
                             "Error : Failed to get VSA parent AppAware job backup level for jobId [%d]. Error [%d] "
                             "when accessing table JMBkpJobInfo.",
                             parentJobId, read);
    }
    // True once the link row exists, whether or not the level could be read.
    return true;
}
