// Replication policies and snapshot engines of the replication manager, the
// replication configuration of subclients and the release of the snapshot
// volumes of a job.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"

#include "objmodel/ReplicationMgr.h"
#include "objmodel/ReplicationSubclient.h"

#include <list>
#include <map>
#include <string>

namespace {

// Compared with the engine type that the snap-engine query reports for a policy.
constexpr int kResonarEngineType = 4;
// Compared with the copy-manager type of a policy in isCopyManagerTypeOSSV.
constexpr int kCopyManagerOSSV = 5;
// Compared with the copy-manager type of a policy in isCopyManagerTypeSnapVault.
constexpr int kCopyManagerSnapVault = 6;
// Separates the fields in the text built by getReplicationVolumeMap.
constexpr char kMapSeparator = 0x15;

}  // namespace

// policyId may be null, and the lookup still decides the result. The output is written only on
// success.
bool JMAppMgr::getReplicationPolicyID(unsigned long subclientId, unsigned long* policyId)
{
    int id = 0;
    if (ReplicationSubclientConfiguration(subclientId).getReplicationPolicyId(id, nullptr) != 0)
        return false;
    if (policyId != nullptr)
        *policyId = static_cast<unsigned long>(static_cast<long>(id));
    return true;
}

// ReplicationMgr queries signal success with a nonzero return. The snap-engine query runs only
// when engineType is requested. If it fails, false is returned after name, attribute and
// copyManagerType have already been written.
bool JMAppMgr::getReplicationPolicyInfo(long long jobId, unsigned long policyId, std::string* name, int* attribute,
                                        int* engineType, int* copyManagerType)
{
    ReplicationMgr manager;
    QueryReplicationPolicyV3ByIdArgs_t args;
    args.policyId = static_cast<int>(policyId);
    QueryReplicationPolicyV3ByIdRet_t ret;
    if (manager.QueryReplicationPolicy(args, ret) == 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error in getting replication policy name [%s]", ret.errorString.c_str());
        return false;
    }
    if (name != nullptr)
        *name = ret.policy.policyName;
    if (attribute != nullptr)
        *attribute = ret.policy.attribute;
    if (copyManagerType != nullptr)
        *copyManagerType = ret.policy.copyManagerType;
    if (engineType == nullptr)
        return true;
    QuerySnapEngineInfo42Args_t engineArgs;
    engineArgs.engineId = ret.policy.snapEngineId;
    QuerySnapEngineInfo42Ret_t engine;
    if (manager.QuerySnapEngineInfo(engineArgs, engine) == 0)
        return false;
    *engineType = engine.engineInfo.engineType;
    return true;
}

// A failed policy query returns false, the same answer as a policy without multiple destinations.
bool JMAppMgr::isMultipleDestinationSnapshotEnabled(long long jobId, unsigned long policyId)
{
    ReplicationMgr manager;
    QueryReplicationPolicyV3ByIdArgs_t args;
    args.policyId = static_cast<int>(policyId);
    QueryReplicationPolicyV3ByIdRet_t ret;
    if (manager.QueryReplicationPolicy(args, ret) == 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to check if multiple destination snapshot is enabled. Error: [%s]",
                         ret.errorString.c_str());
        return false;
    }
    return ret.policy.multipleDestination;
}

// On a failed lookup, engineType is set to 0 rather than left unchanged.
bool JMAppMgr::isResonarEngineType(long long jobId, unsigned long policyId, int* engineType)
{
    int type = 0;
    if (!getReplicationPolicyInfo(jobId, policyId, nullptr, nullptr, &type, nullptr)) {
        if (engineType != nullptr)
            *engineType = 0;
        return false;
    }
    if (engineType != nullptr)
        *engineType = type;
    return type == kResonarEngineType;
}

// Unlike isCopyManagerTypeSnapVault, a failed lookup here returns false without logging.
bool JMAppMgr::isCopyManagerTypeOSSV(long long jobId, unsigned long policyId)
{
    int type = 0;
    if (!getReplicationPolicyInfo(jobId, policyId, nullptr, nullptr, nullptr, &type))
        return false;
    return type == kCopyManagerOSSV;
}

bool JMAppMgr::isCopyManagerTypeSnapVault(long long jobId, unsigned long policyId)
{
    int type = 0;
    if (!getReplicationPolicyInfo(jobId, policyId, nullptr, nullptr, nullptr, &type)) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::isCopyManagerTypeSnapVault(), Failed to check if the engine type is snap vault "
                         "for replication policy [%ld].",
                         static_cast<long>(policyId));
        return false;
    }
    return type == kCopyManagerSnapVault;
}

// Appends to map without clearing it and returns true in every case. Each content key, in
// ascending order, adds the key, a separator, -1 and two separators. Keys 3 and 8 give 3, sep, -1,
// sep, sep, 8, sep, -1, sep, sep. An empty content map leaves map unchanged.
bool JMAppMgr::getReplicationVolumeMap(unsigned long subclientId, std::string& map)
{
    std::map<int, BackupContent> content;
    ReplicationSubclientConfiguration(subclientId).getReplicationContent(content, nullptr);
    for (const auto& entry : content) {
        map += std::to_string(entry.first);
        map += kMapSeparator;
        map += "-1";
        map += kMapSeparator;
        map += kMapSeparator;
    }
    return true;
}

// doNotAllow is the inverse of the stored allow flag and is written only when the read succeeds.
bool JMAppMgr::isDoNotAllowIncrementals(unsigned long subclientId, bool& doNotAllow)
{
    bool allow = false;
    if (ReplicationSubclientConfiguration(subclientId).getAllowIncrementals(allow, nullptr) != 0)
        return false;
    doNotAllow = !allow;
    return true;
}

bool JMAppMgr::getOverlappingSubclientList(unsigned long subclientId, std::list<unsigned long>& ids)
{
    return ReplicationSubclientConfiguration(subclientId).getOverlappingSubclients(ids, nullptr) == 0;
}

// A nonzero return from ReplicationMgr means the volumes were unlocked. On failure, the returned
// error code and text are logged.
bool JMAppMgr::unlockWRVolumes(long long jobId)
{
    UnlockVolumesByJobIdArgs_t args;
    args.jobId = jobId;
    UnlockVolumesByJobIdRet_t ret;
    if (ReplicationMgr().UnlockVolumesByJobId(args, ret, nullptr) != 0)
        return true;
    m_event.DebugJob(kAppMgrTag, jobId, "Failed to unlock volumes. Error [%d]::[%s]", ret.errorCode,
                     ret.errorString.c_str());
    return false;
}

// A null text is passed as an empty string. On failure, the error text is both logged and copied
// into errorText.
bool JMAppMgr::freeWRVolumes(long long jobId, std::string& errorText, const char* text)
{
    FreeWRVolumesByJobIdArgs_t args;
    args.jobId = jobId;
    FreeWRVolumesByJobIdRet_t ret;
    if (ReplicationMgr().FreeWRVolumesByJobId(args, ret, nullptr, text != nullptr ? text : "") != 0)
        return true;
    m_event.DebugJob(kAppMgrTag, jobId, "Failed to free wr volumes. Error [%d]::[%s]", ret.errorCode,
                     ret.errorString.c_str());
    errorText = ret.errorString;
    return false;
}

// As with freeWRVolumes, a nonzero return means success, and on failure errorText receives the
// returned error string.
bool JMAppMgr::unmountSnaps(long long jobId, std::string& errorText)
{
    UnmountSnapshotsByJobIdArgs_t args;
    args.jobId = jobId;
    UnmountSnapshotsByJobIdRet_t ret;
    if (ReplicationMgr().UnmountSnapshotsByJobId(args, ret, nullptr) != 0)
        return true;
    m_event.DebugJob(kAppMgrTag, jobId, "Failed to unmount wr volumes. Error [%d]::[%s]", ret.errorCode,
                     ret.errorString.c_str());
    errorText = ret.errorString;
    return false;
}
