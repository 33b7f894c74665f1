// The options of file-replication sets (DDR and no-snapshot status,
// recovery points, catalogue data) and the DDR replication set of a snapshot
// subclient: its destination and its configuration.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"

#include "objmodel/Adapters.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/BackupSetTypes.h"
#include "objmodel/Entities.h"
#include "platform/event/EvEvent.h"

#include <cstdio>
#include <cstring>

namespace {

// The agent type a subclient must have before optionFlagsOf reads its replication set's option
// word.
constexpr int kFileRepAgentType = 84;
constexpr unsigned long kRecoveryPoints = 0x40;
constexpr unsigned long kDDRSecondKind = 0x2000;
constexpr unsigned long kDDR = 0x10000;
constexpr unsigned long kNoSnapshot = 0x80000;

// Maps the option word to the DDR status: 0 when the kDDR bit is clear, else 2 if kDDRSecondKind
// is also set, else 1. Example: 0x12000 gives 2, 0x10000 gives 1, 0x2000 alone gives 0.
int ddrStatus(unsigned long flags)
{
    if (!(flags & kDDR))
        return 0;
    return (flags & kDDRSecondKind) ? 2 : 1;
}

// The option word of the replication set behind a file-replication
// subclient named by its application number.
bool optionFlagsOf(const char* appNumber, unsigned long& flags)
{
    // A null number is read as an empty one. False comes back when the application cannot be
    // loaded, is not of kFileRepAgentType, has no backup set, or its option word cannot be read.
    ApplicationId app(appNumber ? appNumber : "");
    if (app.getApplicationId(nullptr) != 0)
        return false;
    // getAppType's code is ignored: on a failed read the type stays 0 and fails the type test
    // below.
    KMAppType type{};
    (void)app.getAppType(type, nullptr);
    if (static_cast<int>(type) != kFileRepAgentType)
        return false;
    BackupSet* set = app.getBackupSet(nullptr);
    return set && FileReplicationBackupSet(set->getBackupSetId()).getReplicationOptionFlags(flags, nullptr) == 0;
}

}  // namespace

bool JMAppMgr::GetDDRPropertyStatus(const int& zorbitId, const int& appId, int& status)
{
    // Builds the "zorbit:app" number that the text overload parses, e.g. 2 and 15 give "2:15"; 64
    // bytes hold two ints and the colon.
    char number[64];
    std::memset(number, 0, sizeof number);
    std::snprintf(number, sizeof number, "%d:%d", zorbitId, appId);
    return GetDDRPropertyStatus(static_cast<const char*>(number), status);
}

bool JMAppMgr::GetDDRPropertyStatus(const char* appNumber, int& status)
{
    // status is cleared first, so every false return leaves it 0.
    status = 0;
    unsigned long flags = 0;
    if (!optionFlagsOf(appNumber, flags))
        return false;
    status = ddrStatus(flags);
    return true;
}

bool JMAppMgr::GetDDRPropertyStatus(int backupSetId, int& status)
{
    unsigned long flags = 0;
    if (FileReplicationBackupSet(static_cast<unsigned long>(static_cast<long>(backupSetId)))
            .getReplicationOptionFlags(flags, nullptr) != 0)
        return false;
    // Unlike the other overloads, status is written only when the kDDR bit is set, so with it
    // clear the caller's value stays; the set is read by id with no agent-type test.
    if (flags & kDDR)
        status = ddrStatus(flags);
    return true;
}

bool JMAppMgr::GetNoSnapShotPropertyStatus(const char* appNumber, int& status)
{
    status = 0;
    unsigned long flags = 0;
    if (!optionFlagsOf(appNumber, flags))
        return false;
    status = (flags & kNoSnapshot) ? 1 : 0;
    return true;
}

bool JMAppMgr::isRecoveryPointAllowed(unsigned long repsetId)
{
    // A failed read leaves flags 0, which returns false.
    unsigned long flags = 0;
    (void)FileReplicationBackupSet(repsetId).getReplicationOptionFlags(flags, nullptr);
    return (flags & kRecoveryPoints) != 0;
}

bool JMAppMgr::isCatalogueDataForFullSystemRestore(unsigned long repsetId)
{
    bool on = false;
    // True only when the read succeeds and the option is on.
    return FileReplicationBackupSet(repsetId).isOptCatalogDataFullSysRestore(on, nullptr) == 0 && on;
}

bool JMAppMgr::getDestHostIdConfiguation(long long jobId, unsigned long subclientId, std::string& hostName,
                                         unsigned long& hostId, DBtran* tran)
{
    EvEvent log;
    unsigned long repsetId = 0;
    // The subclient's DDR replication set comes first; an id of 0 means it has none and returns
    // false without a log.
    if (Subclient(subclientId).getDDRRepSetId(repsetId, tran) != 0) {
        log.DebugJob(2, kAppMgrTag, jobId, "Unable to getDestHostIdConfiguation subclientId [%lu].", subclientId);
        return false;
    }
    if (repsetId == 0)
        return false;
    FileReplicationBackupSet set(repsetId);
    // A failed validity read leaves valid false, so the call returns false.
    bool valid = false;
    (void)set.isDDRSnapEngineAssociationValid(valid, nullptr);
    if (!valid)
        return false;
    int host = 0;
    if (set.getDestinationHostId(host, tran) != 0) {
        log.DebugJob(2, kAppMgrTag, jobId, "Unable to getDestHostIdConfiguation repSetId [%lu].", repsetId);
        return false;
    }
    // Host id 0 means no destination is set, and returns false without a log.
    if (host == 0)
        return false;
    const unsigned long hostClient = static_cast<unsigned long>(static_cast<long>(host));
    if (!getKMClientName(hostClient, hostName, true)) {
        log.DebugJob(2, kAppMgrTag, jobId, "getDestHostIdConfiguation [%ld] hostId [%d] does not resolve.",
                     static_cast<long>(repsetId), host);
        return false;
    }
    if (hostName.empty())
        return false;
    // hostId is written only here, once the host resolved to a non-empty name; every false return
    // leaves it as it was.
    hostId = hostClient;
    return true;
}

bool JMAppMgr::configRepsetForDDRSnapSubclient(int subclientId, EvMessageContainer& message, long long jobId,
                                               DBtran* tran)
{
    // The helper reports into message; a nonzero code is logged against the job and returns false.
    if (SubclientHelper().configRepsetForDDRSnapSubclient(subclientId, message, tran) == 0)
        return true;
    m_event.DebugJob(kAppMgrTag, jobId, "Failed to configure DDR Repset for subclient %d", subclientId);
    return false;
}
