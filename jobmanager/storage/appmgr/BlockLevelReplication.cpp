// Block-level backup and block-level replication (BLR) settings of
// subclients, and the proxy of a BLR job from its task options.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/JobIdColumns.h"

#include "objmodel/ApplicationId.h"
#include "objmodel/ClientApplicationList.h"
#include "objmodel/Entities.h"
#include "platform/msg/Messages.h"
#include "platform/task/EvTask.h"

#include <map>
#include <string>
#include <vector>

namespace {

// Option key read from the job's task to get the serialized block-level operation.
constexpr unsigned long long kBlockLevelOperationOption = 737962015;
// Keys of the request list (field 1) and of a request's proxy (field 2).
constexpr unsigned long kRequestsClassKey = 208464912, kRequestsMemberKey = 4184044;
constexpr unsigned long kProxyClassKey = 1974138942, kProxyMemberKey = 461071;

}  // namespace

// Any non-zero value of the subclient's block-level backup setting means enabled. The answer rests
// on the value alone, not on whether the read succeeded.
bool JMAppMgr::isBlockLevelEnabled(long long, unsigned long subclientId, DBtran* tran)
{
    unsigned long value = 0;
    Subclient(subclientId).getUseBlockLevelBackup(value, tran);
    return value != 0;
}

bool JMAppMgr::isBlockLevelBackupOptimizeRecovery(long long, unsigned long subclientId, DBtran* tran)
{
    bool on = false;
    Subclient(subclientId).isBlockLevelBackupOptimizeRecovery(on, tran);
    return on;
}

// On a failed read isBLR is forced to false, so the caller never sees a value the read may have
// left behind.
bool JMAppMgr::isBlockLevelReplSubClient(long long jobId, unsigned long subclientId, bool& isBLR, DBtran*)
{
    const int rc = Subclient(subclientId).isBlockLevelReplicationSC(isBLR, nullptr);
    if (rc != 0) {
        isBLR = false;
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Failed to check if it is block level subclient for subclient [%ld] ret = [%d]",
                         static_cast<long>(subclientId), rc);
        return false;
    }
    return true;
}

// parentId is 0 on failure. On success the int parent id is converted to unsigned long by widened.
bool JMAppMgr::getBlockLevelBackupAppID(long long jobId, unsigned long subclientId, unsigned long& parentId, DBtran*)
{
    int parent = 0;
    const int rc = Subclient(subclientId).getParentSubclientIdForBLRSC(parent, nullptr);
    if (rc != 0) {
        parentId = 0;
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Failed to get parent Block Level Backup subclient for subclient [%ld] ret = [%d]",
                         static_cast<long>(subclientId), rc);
        return false;
    }
    parentId = widened(parent);
    return true;
}

// Builds a comma-separated list of the map's int values, ordered by its string keys. For example,
// {"C": 12, "D": 7} gives "12,7". The list is cleared first, so it is empty when the read fails.
bool JMAppMgr::getParentVolumeSubclientListForBLRSC(long long jobId, unsigned long subclientId, std::string& list,
                                                    DBtran*)
{
    list.clear();
    std::map<std::string, int> volumes;
    const int rc = Subclient(subclientId).getParentVolumeSubclientMapBLRSC(volumes, nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Failed to get parent Block Level Backup subclient list for subclient [%ld] ret = [%d]",
                         static_cast<long>(subclientId), rc);
        return false;
    }
    for (const auto& volume : volumes) {
        if (!list.empty())
            list += ",";
        list += std::to_string(volume.second);
    }
    return true;
}

// ids is cleared only on failure, so a failed call returns no partial result.
bool JMAppMgr::getAssociatedBlockLevelReplAppIDs(long long jobId, unsigned long firstId, unsigned long subclientId,
                                                 std::vector<unsigned long>& ids, DBtran*)
{
    ClientApplicationList list;
    const int rc = list.getAssociatedBLRSubclients(firstId, subclientId, ids, nullptr);
    if (rc == 0)
        return true;
    ids.clear();
    m_event.DebugJob(kAppMgrTag, jobId,
                     "Failed to get associated Block Level Replication subclients for subclient [%ld] ret = [%d]",
                     static_cast<long>(subclientId), rc);
    return false;
}

// Reads the task's block-level operation option, unserializes it and appends the proxy of the
// first request. Returns false when the option cannot be read, is empty or does not parse. Returns
// true even when no proxy is found, so callers should check whether proxies grew. Existing entries
// in proxies are kept.
bool JMAppMgr::getProxyForBlockLevelReplication(long long jobId, std::vector<unsigned long>& proxies)
{
    EvTask task(static_cast<unsigned long long>(jobId), 0, nullptr, false);
    std::string text;
    if (task.getOptionString(kBlockLevelOperationOption, text) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get block level replication operation option");
        return false;
    }
    if (text.empty()) {
        m_event.DebugJob(kAppMgrTag, jobId, "No block level operations found");
        return false;
    }
    TMMsg::BlockLevelOperation operation;
    if (operation.unserialize(text) != WXMSG_OK) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to unserialize BlockReplication::BLRVMOpReq from XML [%s].",
                         text.c_str());
        return false;
    }
    // A message without the request list is still a success, with nothing appended.
    if (operation.isSet(1, kRequestsClassKey, kRequestsMemberKey)) {
        const std::vector<WXMessageBase> requests =
            operation.getlistobject(1, 1, kRequestsClassKey, kRequestsMemberKey);
        // Only the first request names the proxy.
        if (!requests.empty() && requests.front().isSet(2, kProxyClassKey, kProxyMemberKey))
            proxies.push_back(
                widened(static_cast<int>(requests.front().getint64(2, kProxyClassKey, kProxyMemberKey))));
    }
    return true;
}

// Sets the subclient's synth-full-yet-to-run property. isSynthFullYetToRunForBLRSet reads it back
// and removeSynthFullYetToRunForBLR clears it.
bool JMAppMgr::setSynthFullYetToRunForBLR(long long jobId, unsigned long subclientId, DBtran*)
{
    const int rc = Subclient(subclientId).setSynthFullYetToRunForBLR(nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Failed to set synth full yet to run prop for Block Level Replication subclient [%ld] ret = "
                         "[%d]",
                         static_cast<long>(subclientId), rc);
        return false;
    }
    return true;
}

// On a failed read yetToRun is set true. On success only the value 1 counts as set: for example, 0
// or 2 both give false.
bool JMAppMgr::isSynthFullYetToRunForBLRSet(long long jobId, unsigned long subclientId, bool& yetToRun, DBtran*)
{
    int value = 0;
    const int rc = Subclient(subclientId).getSynthFullYetToRunForBLR(value, nullptr);
    if (rc != 0) {
        yetToRun = true;
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Failed to get synth full yet to run prop for Block Level Replication subclient [%ld] ret = "
                         "[%d]",
                         static_cast<long>(subclientId), rc);
        return false;
    }
    yetToRun = value == 1;
    return true;
}

bool JMAppMgr::removeSynthFullYetToRunForBLR(long long jobId, unsigned long subclientId, DBtran*)
{
    const int rc = Subclient(subclientId).removeSynthFullYetToRunForBLR(nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Failed to remove synth full yet to run prop for Block Level Replication subclient [%ld] ret "
                         "= [%d]",
                         static_cast<long>(subclientId), rc);
        return false;
    }
    return true;
}

// Resolves the subclient through ApplicationId(zorbitId, subclientId). getSubclient is called only
// after getApplicationId returns 0, and a null subclient either way ends in false. list is cleared
// first, so it is empty when the subclient cannot be resolved.
bool JMAppMgr::getListOfVolumesWithMissingExtents(long long jobId, unsigned long zorbitId, unsigned long subclientId,
                                                  std::string& list, DBtran* tran)
{
    list.clear();
    ApplicationId app(zorbitId, subclientId);
    SubclientConf* subclient = app.getApplicationId(tran) == 0 ? app.getSubclient(tran) : nullptr;
    if (subclient == nullptr) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::getListOfVolumesWithMissingExtents() Failed to get subclient info for subclient "
                         "[%lu]",
                         subclientId);
        return false;
    }
    if (subclient->getListOfVolumesWithMissingExtents(list, tran) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::getListOfVolumesWithMissingExtents() Failed to get list of volumes with missing "
                         "extents for block level subclient [%lu]",
                         subclientId);
        return false;
    }
    return true;
}

// Resolves the subclient the same way as the getter, then resets the list by storing an empty
// string.
bool JMAppMgr::resetListOfVolumesWithMissingExtents(long long jobId, unsigned long zorbitId, unsigned long subclientId,
                                                    DBtran* tran)
{
    ApplicationId app(zorbitId, subclientId);
    SubclientConf* subclient = app.getApplicationId(tran) == 0 ? app.getSubclient(tran) : nullptr;
    if (subclient == nullptr) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::resetListOfVolumesWithMissingExtents() Failed to get subclient info [%lu]",
                         subclientId);
        return false;
    }
    if (subclient->setListOfVolumesWithMissingExtents(std::string(), tran) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::resetListOfVolumesWithMissingExtents() Failed to reset list of volumes with "
                         "missing extents for subclient [%lu]",
                         subclientId);
        return false;
    }
    return true;
}
