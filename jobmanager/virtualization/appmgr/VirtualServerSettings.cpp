// The virtual-server settings the job manager reads and writes while it
// prepares and runs virtual-server jobs.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"

#include "objmodel/BackupSetTypes.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/SubclientTypes.h"
#include "platform/event/EvEvent.h"

// Writes the blob to the subclient's virtual-server configuration; any nonzero code gives false
// and a level-3 log line.
bool JMAppMgr::setReferenceTimeBlob(long long jobId, unsigned long subclientId, std::string blob, DBtran* tran)
{
    EvEvent event;
    const int rc = VirtualServerSubclientConfiguration(subclientId).setVMRefTimesBlob(blob, tran);
    if (rc != 0) {
        event.DebugJob(3, kAppMgrTag, jobId, "Failed to setReferenceTimeBlob for subclient [%ld] ret=%d.",
                       static_cast<long>(subclientId), rc);
        return false;
    }
    return true;
}

// mode receives the backup view level as an int, and only on success.
bool JMAppMgr::getVirtualOvuMode(long long jobId, unsigned long subclientId, int& mode, DBtran* tran)
{
    EvEvent event;
    VirtualServerBackupViewLevelType level = VirtualServerBackupViewLevelType(0);
    const int rc = VirtualServerSubclientConfiguration(subclientId).getBackupViewLevel(level, tran);
    if (rc != 0) {
        event.DebugJob(kAppMgrTag, jobId, "getBackupViewLevel returned error for subclient [%ld] ret=%d.",
                       static_cast<long>(subclientId), rc);
        return false;
    }
    mode = static_cast<int>(level);
    return true;
}

// False both on a read error and when auto-discovery is off, so the caller cannot tell the two
// apart from the result.
bool JMAppMgr::runVirtualOvuDiscover(long long jobId, unsigned long backupSetId, DBtran* tran)
{
    EvEvent event;
    bool autoDiscover = false;
    const int rc = VirtualServerBackupSet(backupSetId).isESXAutoDiscover(autoDiscover, tran);
    if (rc != 0) {
        event.DebugJob(kAppMgrTag, jobId, "runVirtualOvuDiscover returned error for backupset [%ld] ret=%d.",
                       static_cast<long>(backupSetId), rc);
        return false;
    }
    return autoDiscover;
}

// type is meaningful only when the result is true, which needs the lookup to return 0.
bool JMAppMgr::getVMInstanceType(long long jobId, unsigned long instanceId, unsigned long long& type)
{
    const int rc = InstanceTypeVirtualServer(instanceId).getInstanceType(type, nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "getInstanceType returned error for instance [%lu] ret=%d.", instanceId,
                         rc);
        return false;
    }
    return true;
}
