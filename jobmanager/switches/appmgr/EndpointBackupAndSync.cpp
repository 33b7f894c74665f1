// Laptops backed up through an endpoint drive: whether a drive job may run,
// the drive's servers, folders and users, its first and last drive jobs, and
// the sync status of a sync group.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/ReadTran.h"
#include "jobmanager/JMLogTags.h"

#include "Db/Proc/AppUpdateStatusForSync.h"
#include "Db/TXView/ZorbitCloudLaptopClients.h"
#include "Db/Tbl/App_SyncCloudConfig.h"
#include "Db/Tbl/App_SyncCloudFolder.h"
#include "platform/db/DBtable.h"
#include "platform/event/EvEvent.h"
#include "platform/msg/WXMessageBase.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/ClientProperties.h"
#include "objmodel/KMClient.h"
#include "platform/settings/KMGlobalParam.h"

#include <atomic>
#include <cstdio>

namespace {

// Read by every thread that pushes a sync status; set by the host.
std::atomic<bool> syncFeatureEnabled{false};

// The drive-state bits tested against App_SyncCloudConfig.flag in canTeskDriveJobRunOnLaptop. A
// row may carry several at once, and paused is tested before blacklisted, so a drive that is both
// paused and blacklisted logs only the pause.
constexpr int kDrivePaused = 0x1;
constexpr int kDriveBlacklisted = 0x20;
constexpr int kDriveUnblacklisted = 0x40;
constexpr int kDriveSelectiveSync = 0x100;
// Tested against the previous successful job's row to tell whether the drive was in selective sync
// mode when that job ran.
constexpr long long kSelectiveSyncJobBit = 0x200000000000LL;  // bit 45 of bkpAttributesEx
// Message id set on the caller's container when a paused or blacklisted drive stops the job.
constexpr int kDriveJobCannotRun = 0x1300084E;

}  // namespace

// A plain atomic load, so a value stored by setSyncFeatureEnabled on another thread is seen by the
// next call.
bool JMAppMgr::isSyncFeatureEnabled()
{
    return syncFeatureEnabled.load();
}

void JMAppMgr::setSyncFeatureEnabled(bool enabled)
{
    // Only the caller that changes the switch logs it.
    if (syncFeatureEnabled.exchange(enabled) == enabled)
        return;
    EvEvent event;
    event.Debug(kAppMgrTag, "Sync feature is [%s].", enabled ? "enabled" : "disabled");
}

// Does nothing while the sync feature is off, so callers need not check the switch first. The
// procedure runs on the caller's transaction. DB_NO_DATA counts as neither success nor error and
// is not logged; any other non-zero code is logged with its error string. Nothing is returned, so
// a failed update reaches callers only through the log.
void JMAppMgr::updateStatusForSyncGroup(long long jobId, unsigned long subclientId, unsigned long status, DBtran* tran)
{
    if (!isSyncFeatureEnabled())
        return;
    AppUpdateStatusForSync proc(tran);
    proc.setValues(static_cast<int>(subclientId), static_cast<int>(status), jobId);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc == 0)
        m_event.DebugJob(4, kAppMgrTag, jobId, "Successfully updated sync status to [%s] for subclient [%ld].",
                         WXMessageBase::getEnumString("SyncStatusType", static_cast<int>(status)).c_str(),
                         static_cast<long>(subclientId));
    else if (rc != DB_NO_DATA)
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to update sync group stats for subclient [%ld]. ErrorCode [%d]. ErrorString [%s].",
                         static_cast<long>(subclientId), rc, DBtable::getErrorStr(rc).c_str());
}

// Returns true only when both reads succeed and the client is a tesk drive client; only then does
// systemDrive hold a result. A false return covers both "not a tesk drive client" and a failed
// read, and only the log tells them apart.
bool JMAppMgr::isTeskDriveClient(long long jobId, int clientId, bool& systemDrive, DBtran* tran)
{
    const jm::ReadTran read(tran);
    KMClient client(static_cast<unsigned long>(clientId));
    bool teskDrive = false;
    int rc = client.isTeskDriveClient(teskDrive, read.get());
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error: Failed to check if client is an tesk client[%d]. ErrorCode [%d].", clientId,
                         rc);
        return false;
    }
    if (!teskDrive)
        return false;
    // The system drive check runs only for tesk drive clients, on the same read context as the
    // first check.
    rc = client.isSystemDriveClient(systemDrive, read.get());
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error: Failed to check if client is an content store client[%d]. ErrorCode [%d].",
                         clientId, rc);
        return false;
    }
    return true;
}

// The URL comes from the subclient's own lookup; callers should use url only when true is
// returned.
bool JMAppMgr::getTeskIndexServerUrl(long long jobId, int subclientId, std::string& url, DBtran* tran)
{
    const jm::ReadTran read(tran);
    const int rc = Subclient(static_cast<unsigned long>(subclientId)).getTeskWebServerUrl(url, read.get());
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "getTeskWebServerUrl failed with error [%d].", rc);
        return false;
    }
    m_event.DebugJob(5, kAppMgrTag, jobId, "Got Web server url [%s] for subclient [%d].", url.c_str(), subclientId);
    return true;
}

// Returns true when the view read succeeds, with isLaptop set by whether the row found matches the
// client. A missing row (DB_NO_DATA) returns false with no log and leaves isLaptop untouched, so
// false means "not found or unreadable", not "not a laptop".
bool JMAppMgr::isCloudLaptopClient(long long jobId, unsigned long clientId, bool& isLaptop, DBtran*)
{
    ZorbitCloudLaptopClients view(nullptr);
    view.setIsolationType(4);
    view.setWhere("ClientID = %d", static_cast<int>(clientId));
    const int rc = getOneRow(&view, false, -1, 0);
    if (rc == 0) {
        isLaptop = view.getDataPtr()->ClientID == static_cast<int>(clientId);
        return true;
    }
    if (rc != DB_NO_DATA)
        m_event.DebugJob(5, kAppMgrTag, jobId, "Error : Failed to read from view ZorbitCloudLaptopClients. Error[%d - %s].", rc,
                         DBtable::getErrorStr(rc).c_str());
    return false;
}

bool JMAppMgr::getTeskMemberServers(long long jobId, int clientId, std::list<unsigned long>& servers, DBtran* tran)
{
    // The member server ids are appended to the caller's list by ClientProperties; any non-zero
    // code is logged and returns false.
    const int rc = ClientProperties(static_cast<unsigned long>(clientId)).getObjServerMemberServers(servers, tran);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error: Failed to getObjServerMemberServers for client [%d]. ErrorCode [%d].", clientId, rc);
        return false;
    }
    return true;
}

// The setting is read on every call, not cached. Only the value 1 turns parallel backups on; for
// example 2 counts as off. A missing setting returns false silently, while other read errors are
// logged first.
bool JMAppMgr::isAllowParallelTeskBkp()
{
    const char* const name = "JMEnableParallelBackupsForTesk";
    int value = 0;
    const int rc = KMGlobalParam().get(name, value, nullptr);
    if (rc == 0)
        return value == 1;
    if (rc != KM_PROP_NOT_FOUND)
        m_event.DebugJob(kAppMgrTag, 0, "Failed to get property %s", name);
    return false;
}

bool JMAppMgr::getTeskFirstJobId(long long, int subclientId, long long& first, DBtran* tran)
{
    // Zeroed first so a failed or missing read leaves 0, the same value that updateJobIdForTesk
    // treats as "no first job yet".
    first = 0;
    const int rc = Subclient(static_cast<unsigned long>(subclientId)).getFirstJobIdForTesk(first, tran);
    if (rc == 0)
        return true;
    // KM_PROP_NOT_FOUND means no first job is recorded and is not logged.
    if (rc != KM_PROP_NOT_FOUND)
        m_event.DebugJob(kAppMgrTag, 0, "Failed to get the first tesk job id for subclient [%d]. ErrorCode [%d].", subclientId,
                         rc);
    return false;
}

// Records jobId as the subclient's first tesk job only while none is recorded. Example: a stored
// first id of 0 is replaced by job 1234 and true is returned; a later call reads 1234, writes
// nothing and also returns true.
bool JMAppMgr::updateJobIdForTesk(long long jobId, unsigned long subclientId)
{
    const char* const tag = "JobSvr Obj";
    ApplicationId app(2, subclientId);
    // getSubclient is called only when the id lookup returns 0; a failed lookup and a null
    // subclient end in the same log line.
    SubclientConf* subclient = app.getApplicationId(nullptr) == 0 ? app.getSubclient(nullptr) : nullptr;
    if (!subclient) {
        m_event.DebugJob(tag, jobId, "Failed to check and update first jobID for tesk.");
        return false;
    }
    long long first = 0;
    if (subclient->getFirstJobIdForTesk(first, nullptr) != 0) {
        m_event.DebugJob(tag, jobId, "Failed to get the first job id for tesk.");
        return false;
    }
    // The && short-circuits, so the set is attempted only when first is 0.
    if (first == 0 && subclient->setFirstJobIdForTesk(jobId, nullptr) != 0) {
        m_event.DebugJob(tag, jobId, "Failed to set the first job id for tesk.");
        return false;
    }
    return true;
}

bool JMAppMgr::updateLastTeskJobId(const char* appNumber, long long jobId, int kind)
{
    const char* const tag = "updateLastTeskJobId";
    // A null appNumber is looked up and logged as an empty string rather than dereferenced.
    const char* number = appNumber ? appNumber : "";
    ApplicationId app(number);
    if (app.getApplicationId(nullptr) != 0) {
        m_event.DebugJob(tag, jobId, "Unable to fetch ApplicationId from appNumber[%s]", number);
        return false;
    }
    SubclientConf* subclient = app.getSubclient(nullptr);
    if (!subclient) {
        m_event.DebugJob(tag, jobId, "Unable to update tesk job id. Subclient is NULL for appNumber[%s]", number);
        return false;
    }
    // kind is passed through unchanged to choose which last job id is updated.
    if (subclient->updateLastIncrTeskJobId(kind, jobId, nullptr) != 0) {
        m_event.DebugJob(tag, jobId, "Unable to update tesk backupJobId");
        return false;
    }
    return true;
}

// Picks one folder whose flag has 16 set and whose syncWebFolderId appears in App_SyncCloudConfig:
// matched by subclient when subclientId is positive, otherwise through any subclient of the backup
// set. Only the row getOneRow returns is used. No match gives DB_NO_DATA, which is logged like any
// error; ownerId and folderId are written only on success.
bool JMAppMgr::getTeskDriveInformation(long long jobId, int backupSetId, int subclientId, int& ownerId, int& folderId)
{
    App_SyncCloudFolder folder(nullptr);
    folder.setIsolationType(4);
    if (subclientId > 0)
        folder.setWhere("flag & %d = %d AND EXISTS(SELECT 1 FROM App_SyncCloudConfig SC WHERE "
                        "App_SyncCloudFolder.syncWebFolderId = SC.syncWebFolderId AND SC.subclientId = %d)",
                        16, 16, subclientId);
    else
        folder.setWhere("flag & %d = %d AND EXISTS(SELECT 1 FROM App_SyncCloudConfig SC INNER JOIN App_Application APP "
                        "ON APP.id = SC.subclientId WHERE App_SyncCloudFolder.syncWebFolderId = SC.syncWebFolderId AND "
                        "APP.backupSet = %d)",
                        16, 16, backupSetId);
    const int rc = getOneRow(&folder, false, -1, 0);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to read from table App_SyncCloudFolder. Error[%d - %s].",
                         rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    ownerId = folder.getDataPtr()->ownerId;
    folderId = folder.getDataPtr()->syncWebFolderId;
    return true;
}

// Runs its own read-only transaction instead of a caller's. association is written only when the
// client is user centric and the pointer is non-null. The result is userCentric even if the commit
// fails, since both reads had already succeeded; false covers both "not user centric" and a failed
// read.
bool JMAppMgr::isUserCentricClient(long long jobId, int clientId, int* association)
{
    DBtran tran(false);
    int rc = tran.startTran();
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error: Failed to start read only transaction. ErrorCode [%d].", rc);
        return false;
    }
    ClientProperties properties(static_cast<unsigned long>(clientId));
    bool userCentric = false;
    rc = properties.isUserCentricClient(userCentric, &tran);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error: Failed to check if client [%d] is a User Centric Client. ErrorCode [%d].", clientId,
                         rc);
        return false;
    }
    if (userCentric && association) {
        unsigned long value = 0;
        rc = properties.getUserCentricClientAssociation(value, &tran);
        if (rc != 0) {
            m_event.DebugJob(kAppMgrTag, jobId,
                             "Error: Failed to get user centric client association for client [%d]. ErrorCode [%d].",
                             clientId, rc);
            return false;
        }
        *association = static_cast<int>(value);
    }
    // A commit failure is logged but does not change the answer.
    rc = tran.commitTran(false);
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId, "Error: Failed to commit read only transaction. ErrorCode [%d].", rc);
    return userCentric;
}

// Decides from the drive's sync config row for this laptop client and subclient. The output flags
// are only ever set to true, never cleared, so callers must initialise them; each pointer may be
// null to skip that output.
bool JMAppMgr::canTeskDriveJobRunOnLaptop(long long jobId, int subclientId, int clientId, EvMessageContainer* msg,
                                          bool* forceSyncDown, bool* selectiveSync, bool* switchedToSyncAll)
{
    App_SyncCloudConfig config(nullptr);
    config.setIsolationType(4);
    config.setWhere("subclientId = %d AND clientId = %d AND syncType = 3 \t\t\t\t\t\t\t\tAND EXISTS(SELECT 1 FROM "
                    "App_SyncCloudFolder SF WHERE SF.syncWebFolderId = App_SyncCloudConfig.syncWebFolderId AND SF.flag "
                    "& 0x10 = 0x10)",
                    subclientId, clientId);
    // Any non-zero code, DB_NO_DATA included, lets the job run.
    const int rc = getOneRow(&config, false, -1, 0);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Unable to get tesk drive state for laptop client [%d] tesk drive subclient [%d]. Reason : "
                         "[%d- %s]. Allowing backup anyways",
                         clientId, subclientId, rc, DBtable::getErrorStr(rc).c_str());
        return true;
    }
    // Order matters: paused and blacklisted stop the job; unblacklisted only marks a forced sync
    // down and goes on. Example: flag 0x140 (unblacklisted and selective sync) sets both
    // forceSyncDown and selectiveSync and returns true without reading job history.
    const int flag = config.getDataPtr()->flag;
    if (flag & kDrivePaused) {
        m_event.DebugJob(kAppMgrTag, jobId, "Tesk drive is paused for laptop client [%d] and tesk drive subclient [%d]. Job cannot run.",
                         clientId, subclientId);
        if (msg)
            msg->SetMessageID(kDriveJobCannotRun, true);
        return false;
    }
    if (flag & kDriveBlacklisted) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Tesk drive is blacklisted for laptop client [%d] and tesk drive subclient [%d]. Job cannot run.",
                         clientId, subclientId);
        if (msg)
            msg->SetMessageID(kDriveJobCannotRun, true);
        return false;
    }
    if (flag & kDriveUnblacklisted) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Tesk drive has been unblacklisted for laptop client [%d] and tesk drive subclient [%d]. Sync "
                         "down will be forced.",
                         clientId, subclientId);
        if (forceSyncDown)
            *forceSyncDown = true;
    }
    // Selective sync returns before the history check, so switchedToSyncAll is never set while the
    // drive is still selective.
    if (flag & kDriveSelectiveSync) {
        m_event.DebugJob(kAppMgrTag, jobId, "Tesk drive is in selective sync mode for laptop client [%d] and tesk drive subclient [%d].",
                         clientId, subclientId);
        if (selectiveSync)
            *selectiveSync = true;
        return true;
    }
    // Looks up the last successful job of this subclient that targeted this client; if that job
    // ran in selective sync mode the drive has since switched to sync all. No earlier job
    // (DB_NO_DATA) leaves the flag alone. Any other failure blocks the job, unlike a failed config
    // read above, which allows it.
    if (switchedToSyncAll) {
        KMManageDBForJM db;
        KMOpType backup = static_cast<KMOpType>(4);
        JMBkpStats_t row;
        long long previousJobId = 0;
        // "targetClientId=" is 15 characters and an int takes at most 11 more with its sign, so 27
        // bytes with the terminator fit in 32.
        char condition[32];
        std::snprintf(condition, sizeof condition, "targetClientId=%d", clientId);
        const int hrc = db.getLastSuccessfulJobForAppId(jobId, 2, static_cast<unsigned long>(subclientId), &backup,
                                                        nullptr, nullptr, nullptr, previousJobId, nullptr, nullptr,
                                                        nullptr, condition, &row);
        if (hrc == 0) {
            if (row.bkpAttributesEx & kSelectiveSyncJobBit) {
                m_event.DebugJob(kAppMgrTag, jobId,
                                 "Tesk drive has been switched from selective sync mode to sync All. Prev Job[%lld] for "
                                 "laptop client [%d] and tesk drive subclient [%d].",
                                 previousJobId, clientId, subclientId);
                *switchedToSyncAll = true;
            }
        } else if (hrc != DB_NO_DATA) {
            m_event.DebugJob(kAppMgrTag, jobId,
                             "Failed to get previous successful tesk drive job for laptop client [%d] and tesk drive "
                             "subclient [%d]. ErrorCode: [%d].",
                             clientId, subclientId, hrc);
            return false;
        }
    }
    return true;
}

// Clears bit 64, the same value as kDriveUnblacklisted, on this client's syncType 3 rows for the
// subclient; once cleared, canTeskDriveJobRunOnLaptop stops setting forceSyncDown for this pair.
bool JMAppMgr::resetForceSyncDownFlag(long long jobId, int subclientId, int clientId)
{
    App_SyncCloudConfig config(nullptr);
    config.setWhere("subclientId = %d AND clientId = %d AND syncType = 3 AND flag & %d = %d", subclientId, clientId, 64,
                    64);
    // flag & ~64 keeps every other bit; for example 0x140 becomes 0x100, so selective sync mode
    // survives the reset.
    const int rc = config.rowUpdate(" flag = flag & ~ (CAST(%d AS INT))", 64);
    if (rc == 0) {
        m_event.DebugJob(5, kAppMgrTag, jobId,
                         "Successfully reset force sync down flag for laptop client [%d] and tesk drive subclient [%d].",
                         clientId, subclientId);
        return true;
    }
    m_event.DebugJob(kAppMgrTag, jobId,
                     "Failed to reset force sync down flag for laptop client [%d] and tesk drive subclient [%d]. Error "
                     "[%d - %s].",
                     clientId, subclientId, rc, DBtable::getErrorStr(rc).c_str());
    return false;
}
