// Whether a subclient's backup runs as a snapshot backup, with which engine,
// the RMAN snap-to-tape path, and what stands behind a snapshot volume unit
// or a snapshot-volume workflow. Everything is read at the call.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"

#include "objmodel/ApplicationId.h"
#include "objmodel/Entities.h"
#include "objmodel/KMClient.h"
#include "objmodel/SnapshotVolWorkFlow.h"

#include <algorithm>
#include <iterator>

namespace {

// Log tag of the checks that choose between a snapshot and a regular backup.
const char* const kJobTag = "JobSvr Obj";
// The handles of these two reads name the local zorbit of the job tables.
constexpr unsigned long long kJobTablesZorbit = 2;

// Agent types that can run in turbo mode.
constexpr int kTurboTypes[] = {1, 11, 17, 18, 19, 20, 21, 29, 33, 34, 36, 38, 42, 43, 63, 64, 74};

// Linear search of kTurboTypes for the agent type.
bool isTurboCapable(KMAppType type)
{
    return std::find(std::begin(kTurboTypes), std::end(kTurboTypes), static_cast<int>(type)) != std::end(kTurboTypes);
}

}  // namespace

bool JMAppMgr::isSnapBackupEnabled(long long jobId, unsigned long, unsigned long subclientId, DBtran* tran)
{
    // Id 0, or an id too large to stay positive as a long, counts as no subclient, and the job is
    // taken as a regular backup.
    if (static_cast<long>(subclientId) < 1) {
        m_event.DebugJob(kJobTag, jobId,
                         "Invalid subclientID [%ld] is passed. Assuming current job type as regular backup.",
                         static_cast<long>(subclientId));
        return false;
    }
    // Every failure below returns false, which the caller sees as a regular backup rather than an
    // error.
    ApplicationId app(kJobTablesZorbit, subclientId);
    KMAppType type{};
    // The type is the application row's: the handle is loaded to read it.
    if (app.getApplicationId(nullptr) != 0 || app.getAppType(type, nullptr) != 0) {
        m_event.DebugJob(kJobTag, jobId,
                         "Failed to get application type for subclientID [%ld]. Assuming current job type as regular "
                         "backup.",
                         static_cast<long>(subclientId));
        return false;
    }
    // Stays 0 for agent types that cannot run in turbo mode, so those go straight to the snap
    // setting.
    long long firstTurboJob = 0;
    if (isTurboCapable(type)) {
        SubclientConf* subclient = app.getSubclient(nullptr);
        if (!subclient) {
            m_event.DebugJob(kJobTag, jobId,
                             "Failed to check if subclient with id [%lu] is in Turbo Mode. Assuming current job type "
                             "as regular backup..",
                             subclientId);
            return false;
        }
        if (subclient->getFirstJobIdForTurbo(firstTurboJob, nullptr) != 0) {
            m_event.DebugJob(kJobTag, jobId,
                             "Failed to get first turbo jobid for subclient with id [%lu]. Assuming current job type "
                             "as regular backup.",
                             subclientId);
            return false;
        }
    }
    // A first turbo job id of 1 or more marks the subclient as in turbo mode, which rules out a
    // snapshot backup whatever the snap setting says.
    if (firstTurboJob >= 1) {
        m_event.DebugJob(kJobTag, jobId,
                         "subclient with id [%lu] is in Turbo Mode. Assuming current job type as regular backup.",
                         subclientId);
        return false;
    }
    bool enabled = false;
    // Only this read uses the caller's transaction; the turbo checks above read outside it.
    const int rc = Subclient(subclientId).getEnableSnapBackups(enabled, tran);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Could not get snapbackup setting for subclient %lu ret = %d.", subclientId,
                         rc);
        return false;
    }
    return enabled;
}

int JMAppMgr::getSnapEngineType(long long jobId, unsigned long subclientId, unsigned long& engine, DBtran* tran)
{
    // engine is zeroed on failure so the caller never keeps a stale value; the code itself is
    // returned for the caller to test.
    const int rc = Subclient(subclientId).getSnapEngine(engine, tran);
    if (rc != 0) {
        engine = 0;
        m_event.DebugJob(kAppMgrTag, jobId, "Could not get engine type for subclient %lu ret = %d.", subclientId, rc);
    }
    return rc;
}

bool JMAppMgr::isRmanSnapToTapeEnabled(long long jobId, unsigned long subclientId, DBtran* tran)
{
    ApplicationId app(kJobTablesZorbit, subclientId);
    // The configuration is fetched only from a loaded handle; both failures end in the same log
    // line.
    SubclientConf* subclient = app.getApplicationId(nullptr) == 0 ? app.getSubclient(nullptr) : nullptr;
    if (!subclient) {
        m_event.DebugJob(kAppMgrTag, jobId, "JMAppMgr::isRmanSnapToTapeEnabled() Failed to get subclient conf [%lu]",
                         subclientId);
        return false;
    }
    unsigned long blockLevel = 0;
    // Its code is ignored, so a failed read leaves blockLevel 0. Any nonzero value means
    // block-level backup, which returns false with no log.
    subclient->getUseBlockLevelBackup(blockLevel, nullptr);
    if (blockLevel != 0)
        return false;
    bool enabled = false;
    int rc = subclient->getRmanSnapToTapeEnabled(enabled, tran);
    // Off, or unreadable (the switch stays false): the instance's decides,
    // and so does its code.
    if (!enabled) {
        // Example: the subclient read succeeds with false and the instance read succeeds with
        // true, so rc is 0 and the result is true. With no instance, rc keeps the subclient read's
        // code.
        Instance* instance = app.getInstance(nullptr);
        if (instance)
            rc = instance->getRmanSnapToTapeEnabled(enabled, tran);
    }
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Could not get Rman Snap to tape enabled setting for subclient %lu ret = %d.", subclientId,
                         rc);
        return false;
    }
    return enabled;
}

bool JMAppMgr::getSnapshotVolumeUnitInfo(long long jobId, unsigned long volumeUnitId, unsigned long& clientId,
                                         std::string& clientName, KMAppType& appType, std::string* unitName)
{
    const long unit = static_cast<long>(volumeUnitId);
    // A snapshot volume unit is looked up as the application with the unit's id under the default
    // zorbit.
    ApplicationId app(static_cast<unsigned long long>(static_cast<long long>(getDefaultZorbitID())), volumeUnitId);
    if (app.getApplicationId(nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get application id for snapshot volume unit id [%ld]", unit);
        return false;
    }
    if (app.getAppType(appType, nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get appType for snapshot volume unit id [%ld]", unit);
        return false;
    }
    // Outputs are filled in order, so a later failure returns false with appType and perhaps
    // clientName already written.
    KMClient* client = app.getClient(nullptr);
    if (!client) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get client for snapshot volume unit id [%ld]", unit);
        return false;
    }
    if (client->getName(clientName, nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get client name for snapshot volume unit id [%ld]", unit);
        return false;
    }
    if (client->getClientId(clientId, nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get client id for snapshot volume unit id [%ld]", unit);
        return false;
    }
    // The unit name is read only when the caller passes somewhere to put it; a null pointer skips
    // the read.
    if (unitName && app.getSubclientName(*unitName) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get snapshot volume unit name for snapshot volume unit id [%ld]",
                         unit);
        return false;
    }
    return true;
}

bool JMAppMgr::getWorkFlowName(long long, unsigned long workflowId, std::string& name)
{
    // True only when the workflow's name read returns 0; the job id is unused.
    return SnapshotVolWorkFlow(workflowId).getName(name) == 0;
}

bool JMAppMgr::getWorkFlowMountHost(long long, unsigned long workflowId, std::string& host)
{
    // True only when the mount host read returns 0; the job id is unused.
    return SnapshotVolWorkFlow(workflowId).getMountHostName(host) == 0;
}
