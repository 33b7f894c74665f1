// SharePoint, Exchange and DAG properties of applications and clients.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/ReadTran.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/JobIdColumns.h"

#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/ApplicationTypes.h"
#include "objmodel/ClientProperties.h"
#include "objmodel/KMClient.h"
#include "objmodel/KMDate.h"
#include "objmodel/SubclientTypes.h"
#include "platform/settings/KMGlobalParam.h"

#include <list>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kExchangeDBAppType = 53;
constexpr int kDAGMemberServerType = 125;
constexpr long long kRBSJob = 0x20;  // bkpAttributesEx

using jm::ReadTran;

}  // namespace

bool JMAppMgr::GetPreSelectBackupLevel(const char* appNumber, KMBkpLevel& level)
{
    ApplicationId app(appNumber);
    if (app.getApplicationId(nullptr) != 0)
        return false;
    const unsigned long appType = app.getAppTypeId();
    if (appType == 9 || appType == 15 || appType == kExchangeDBAppType) {
        // An application without a subclient (uninstalled) has no level to offer.
        if (!app.getSubclient(nullptr))
            return false;
        MsExchangeSubclient subclient(static_cast<unsigned long>(app.getAppId()));
        int value = 0;
        if (subclient.getBackupLevel(value, nullptr) != 0)
            return false;
        level = static_cast<KMBkpLevel>(value);
        return true;
    }
    level = static_cast<KMBkpLevel>(2);
    return true;
}

bool JMAppMgr::getExchangeDBOvuVersion(unsigned long clientId, unsigned long* version, DBtran* tran, long long jobId)
{
    ReadTran read(tran);
    ApplicationTypeOsmineDB agent(clientId, kExchangeDBAppType);
    *version = 1;
    const int rc = agent.getDAGExchVersion(*version, read.get());
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Could not get getDAGExchVersion for getClientOvuVersion for clientId = %lu, application "
                         "type = %s, ret = %d",
                         clientId, "Exchange Database", rc);
        return false;
    }
    return true;
}

bool JMAppMgr::isDAGAssociatedClient(unsigned long clientId, bool& associated, DBtran* tran, long long jobId)
{
    ReadTran read(tran);
    KMClient client(clientId);
    const int rc = client.isDAGAssociatedClient(associated, read.get());
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Could not get isDAGAssociatedClient for clientId = %lu, ret = %d",
                         clientId, rc);
        return false;
    }
    return true;
}

bool JMAppMgr::getOsmineDBBackupOptions(unsigned long clientId, bool& useSnapshotWriter, bool& backupFromReplica,
                                        bool& continueAfterFailover, bool& isVersion1000)
{
    ApplicationTypeOsmineDB agent(clientId, kExchangeDBAppType);
    (void)agent.initProperties(nullptr);
    useSnapshotWriter = backupFromReplica = continueAfterFailover = isVersion1000 = false;
    unsigned long version = 1;
    if (agent.getOVUversion(version, nullptr) != 0)
        return false;
    if (version != 12 && version != 1000)
        return false;
    isVersion1000 = version == 1000;
    (void)agent.isUseSnapshotWriter(useSnapshotWriter, nullptr);
    (void)agent.isBackupFromReplica(backupFromReplica, nullptr);
    (void)agent.isContinueFromReplicaAfterFallover(continueAfterFailover, nullptr);
    return true;
}

bool JMAppMgr::canDAGJobRun(long long jobId, int clientId)
{
    ClientProperties properties(static_cast<unsigned long>(clientId));
    PropertiesList list;
    const int rc = properties.getProperties(list, nullptr);
    if (rc != 0) {
        m_event.Error("canDAGJobRun",
                      "Error : Failed to check if DAG job can run. Client Properties lookup failed. ErrorCode [%d].",
                      rc);
        return false;
    }
    std::vector<std::string> members;
    for (const ApplProperty* property : list) {
        if (property->getType() != kDAGMemberServerType)
            continue;
        const auto* member = dynamic_cast<const DAGMemberServerProperty*>(property);
        if (member && member->isSelectedForDAGClient() && member->isExchDBOvuInstalled())
            members.push_back(member->getName());
    }
    unsigned long firstRelease = 0;
    for (const std::string& name : members) {
        KMClient member(name.c_str(), true, 0);
        unsigned long release = 0;
        const int readRc = member.getReleaseId(release, nullptr);
        if (readRc != 0) {
            m_event.Error("canDAGJobRun", "Error : Failed to get release ID of DAG member server [%s]. ErrorCode [%d].",
                          name.c_str(), readRc);
            return false;
        }
        if (firstRelease == 0) {
            firstRelease = release;
        } else if (release != firstRelease) {
            m_event.DebugJob(kAppMgrTag, jobId,
                             "Unable to run DAG backup job because member servers are not of the same release. "
                             "FirstReleaseID [%lu] Current ReleaseID [%lu].",
                             firstRelease, release);
            return false;
        }
    }
    return true;
}

bool JMAppMgr::isExchMBReferencePSTArchiving(long long jobId, unsigned long subclientId, KMAppType appType)
{
    if (static_cast<int>(appType) != 54)
        return false;
    ApplicationId app(kLocalZorbit, subclientId);
    const int rc = app.getApplicationId(nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error: Failed to check applicationId for subclient ID [%ld]. ErrorCode = [%d].",
                         static_cast<long>(subclientId), rc);
        return false;
    }
    if (!app.getSubclient(nullptr)) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error: Failed to get subclient object for ID [%ld].",
                         static_cast<long>(subclientId));
        return false;
    }
    MsExchangeSubclient subclient(subclientId);
    bool flag = false;
    const int readRc = subclient.isReferenceCopyPSTArchving(flag, nullptr);
    if (readRc != 0)
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error: Failed to check if exchange MB subclient [%ld] is a reference copy PST archiving. "
                         "ErrorCode [%d].",
                         static_cast<long>(subclientId), readRc);
    return flag;
}

bool JMAppMgr::isSharepointDBfromSubclientID(long long jobId, unsigned long subclientId, DBtran* tran)
{
    Subclient subclient(subclientId);
    bool flag = false;
    const int rc = subclient.isSPDB(flag, tran);
    if (rc != 0) {
        EvEvent().DebugJob(3, kAppMgrTag, jobId, "Failed to check if isSPDB for subclient [%ld] ret=%d.",
                           static_cast<long>(subclientId), rc);
        return false;
    }
    return flag;
}

bool JMAppMgr::isSharepointDBfromBkpSetID(long long jobId, unsigned long backupSetId, DBtran* tran)
{
    BackupSet backupSet(backupSetId);
    bool flag = false;
    const int rc = backupSet.isSPDB(flag, tran);
    if (rc != 0) {
        EvEvent().DebugJob(3, kAppMgrTag, jobId, "Failed to check if isSPDB for backupsetid [%ld] ret=%d.",
                           static_cast<long>(backupSetId), rc);
        return false;
    }
    return flag;
}

bool JMAppMgr::isSharepointDirectDip(long long jobId, int subclientId, DBtran* tran)
{
    MsExchangeSubclient subclient(static_cast<unsigned long>(subclientId), false);
    bool flag = false;
    if (subclient.GetUseSharePointAlternateAccessMethod(flag, tran) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to check if direct dip is enabled for subclient [%d]", subclientId);
        return false;
    }
    return flag;
}

bool JMAppMgr::isSharePointRBSStubbing(long long jobId, unsigned long subclientId, bool& enabled)
{
    enabled = false;
    // The application is loaded first: an unknown subclient, or one without
    // a configuration, has no setting to read.
    ApplicationId app(kLocalZorbit, subclientId);
    int rc = app.getApplicationId(nullptr);
    if (rc == 0 && !app.getSubclient(nullptr))
        rc = KM_PROP_NOT_FOUND;
    if (rc == 0) {
        MsExchangeSubclient subclient(subclientId);
        rc = subclient.isEnableFileBLOBStorageArchiving(enabled, nullptr);
    }
    if (rc != 0) {
        m_event.Error("isSharePointRBSStubbing", "Failed to check if FileBLOBStorage Archiving is enabled. Error {%d}",
                      rc);
        return false;
    }
    return enabled;
}

bool JMAppMgr::isSharePointRBSSql(long long jobId, unsigned long subclientId, bool& isSql)
{
    isSql = false;
    SubclientConf subclient(subclientId);
    std::list<std::string> names;
    const int rc = subclient.getSharepointContentDBName(names, nullptr);
    if (rc != 0) {
        m_event.Error("isSharePointRBSSql", "Failed to isSharePointRBSSql(). Error {%d}", rc);
        return false;
    }
    isSql = !names.empty();
    return isSql;
}

bool JMAppMgr::isSharePointRBSFSBkp(long long jobId, unsigned long subclientId, bool& isFS)
{
    isFS = false;
    SubclientConf subclient(subclientId);
    std::list<std::string> names;
    const int rc = subclient.getSharepointContentDirectoryName(names, nullptr);
    if (rc != 0) {
        m_event.Error("isSharePointRBSFSBkp", "Failed to isSharePointRBSFSBkp(). Error {%d}", rc);
        return false;
    }
    isFS = !names.empty();
    return isFS;
}

bool JMAppMgr::isPrevJobRBSFileSystem(long long jobId, int zorbitId, int subclientId)
{
    bool answer = false;
    KMManageDBForJM db;
    SubclientConf subclient(static_cast<unsigned long>(subclientId));
    // The object model's reads through it are uncommitted reads.
    DBtran tran(false);
    const int startRc = tran.startTran();
    if (startRc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to start transaction to check if previous RBS job for subclient [%d] backed "
                         "up FS. Error [%d].",
                         subclientId, startRc);
    } else {
        long long rbsMask = kRBSJob;
        long long prevJobId = 0;
        long endTime = 0;
        const int rc = db.getLastSuccessfulJobForAppId(jobId, static_cast<unsigned long>(zorbitId),
                                                       static_cast<unsigned long>(subclientId), nullptr, nullptr,
                                                       nullptr, &rbsMask, prevJobId, &tran, nullptr, &endTime,
                                                       std::string(), nullptr);
        if (rc == DB_NO_DATA) {
            m_event.DebugJob(kAppMgrTag, jobId, "Previous job for RBS subclient [%d] was not found.", subclientId);
        } else if (rc != 0) {
            m_event.DebugJob(kAppMgrTag, jobId,
                             "Error : Failed to get previous RBS job for subclient [%d]. Error [%d].", subclientId, rc);
        } else {
            subclient.setRefTime(KMDate(endTime));
            std::list<std::string> names;
            const int readRc = subclient.getSharepointContentDirectoryName(names, &tran);
            if (readRc != 0)
                m_event.DebugJob(kAppMgrTag, jobId,
                                 "Error : Failed to get RBS FS content for previous RBS job. Error [%d].", readRc);
            else
                answer = !names.empty();
        }
    }
    const int commitRc = tran.commitTran(false);
    if (commitRc != 0)
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to commit transaction to check if previous RBS job for subclient [%d] backed "
                         "up FS. Error [%d].",
                         subclientId, commitRc);
    return answer;
}
