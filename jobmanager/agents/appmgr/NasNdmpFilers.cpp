// NAS and NDMP filers: their kind, their media agents, and the clean-up of a
// NAS backup on the media agent.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/JobIdColumns.h"

#include "platform/nas/NasServices.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/ClientProperties.h"
#include "objmodel/KMClient.h"
#include "platform/settings/KMGlobalParam.h"

#include <vector>

namespace {

// Loads the subclient's application; a failure is logged.
int loadApplication(ApplicationId& app, EvEvent& event, long long jobId, unsigned long subclientId)
{
    const int rc = app.getApplicationId(nullptr);
    if (rc != 0)
        event.DebugJob(kAppMgrTag, jobId,
                       "Error: Failed to check applicationId for subclient ID [%ld]. ErrorCode = [%d].",
                       static_cast<long>(subclientId), rc);
    return rc;
}
constexpr unsigned long kDataAccessNodeKind = 13;
constexpr int kIsilonFiler = 18;

}  // namespace

bool JMAppMgr::isClientBlueArchOrOlderCelerraFiler(unsigned long clientId, unsigned long subclientId, long long jobId,
                                                   KMBkpLevel level)
{
    int osId = 0;
    (void)KMClient(clientId).getOperatingSystemId(osId, nullptr);
    if (osId == 29 || osId == 17)
        return true;
    if (static_cast<int>(level) == 1)
        return IsFastIncrementalEnabled(jobId, subclientId, nullptr);
    return getFastIncrementalForCurrentCycle(jobId, subclientId, nullptr);
}

bool JMAppMgr::getDetectMediaAgentForNAS(unsigned long clientId, std::string& mediaAgentName)
{
    if (clientId == 0) {
        m_event.Debug(kAppMgrTag, "expecting client id to be non zero");
        return false;
    }
    mediaAgentName.clear();
    KMClient client(clientId);
    if (client.lookup(nullptr) != 0)
        return false;
    ClientProperties* properties = client.getClientProperties(nullptr);
    if (!properties)
        return false;
    unsigned long mediaAgentId = 0;
    if (properties->getDetectMAForNDMP(mediaAgentId, nullptr) != 0)
        return false;
    std::string name;
    if (mediaAgentId != 0 && !getClientName(mediaAgentId, name, true))
        return false;
    mediaAgentName = name;
    return true;
}

bool JMAppMgr::getMediaAgentForNAS(unsigned long clientId, std::string& mediaAgentName)
{
    KMClient client(clientId);
    if (client.lookup(nullptr) != 0)
        return false;
    ClientProperties* properties = client.getClientProperties(nullptr);
    if (!properties)
        return false;
    std::string name;
    if (properties->getNASMediaAgentName(name, nullptr) != 0)
        return false;
    mediaAgentName = name;
    return true;
}

bool JMAppMgr::isNASClientBackupPreemptable(long long jobId, unsigned long clientId, const char* context,
                                            bool& preemptable)
{
    const int answer = NasUtil().isNASBackupRestartable(clientId, context);
    if (answer == -1) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to check if backups for client [%ld] are restartable.",
                         static_cast<long>(clientId));
        return false;
    }
    preemptable = answer == 1;
    return true;
}

int JMAppMgr::killSnapVaultTransfer(long long jobId, unsigned long clientId, const char* context)
{
    std::string text = context ? context : "";
    return NasUtil().killSnapVaultTransfer(clientId, text);
}

bool JMAppMgr::cleanupNASBackupContext(long long jobId, unsigned long clientId, const char* context)
{
    bool result = false;
    KMClient client(clientId);
    std::string clientName;
    (void)client.getName(clientName, nullptr);
    unsigned long mediaAgentId = 0;
    (void)ClientProperties(clientId).getDetectMAForNDMP(mediaAgentId, nullptr);

    if (GetMAAssociatedWithFileServer(clientName, mediaAgentId, false))
        m_event.DebugJob(kAppMgrTag, jobId, "Using MA [clientId:%lu] for clearing nasbackup context", mediaAgentId);
    if (mediaAgentId == 0) {
        std::vector<unsigned long> nodes;
        if (getOvuDataAccessNodes(clientName, kDataAccessNodeKind, nodes, false) && !nodes.empty())
            mediaAgentId = nodes.front();
    }

    NAS::RegisterSubsystem();
    NAS::NccMA_SnapJobOperationsReq request;
    request.setint64(1, 0, 2);
    request.setint64(2, 0, static_cast<long long>(clientId));
    request.setstring(3, 0, context ? context : "");
    std::string errorText;
    std::unique_ptr<WXMessageBase> reply;
    if (SendAndReceiveNASClientConfigMessage(mediaAgentId, errorText, kNccMASnapJobOperationsRespType, request, reply,
                                             nullptr) &&
        reply)
        result = reply->getint64(5) == 1;
    else
        m_event.DebugJob(kAppMgrTag, jobId, "Communication error with MA [%s]", errorText.c_str());
    return result;
}

int JMAppMgr::isUseNASCatalogForFS(long long jobId, unsigned long subclientId, bool& useCatalog)
{
    useCatalog = false;
    ApplicationId app(kLocalZorbit, subclientId);
    int rc = loadApplication(app, m_event, jobId, subclientId);
    if (rc != 0)
        return rc;
    SubclientConf* subclient = app.getSubclient(nullptr);
    // An application without a configuration has no catalogue switch.
    rc = subclient ? subclient->isUseNASCataLogSet(useCatalog, nullptr) : KM_PROP_NOT_FOUND;
    m_event.DebugJob(5, kAppMgrTag, jobId, "isNASCatalog returned [%s]", useCatalog ? "TRUE" : "FALSE");
    return rc;
}

int JMAppMgr::setNASBkpTimeForFS(long long jobId, unsigned long subclientId, long referenceTime)
{
    ApplicationId app(kLocalZorbit, subclientId);
    int rc = loadApplication(app, m_event, jobId, subclientId);
    if (rc != 0)
        return rc;
    SubclientConf* subclient = app.getSubclient(nullptr);
    rc = subclient ? subclient->setNASSubclientReferenceTime(referenceTime, nullptr) : KM_PROP_NOT_FOUND;
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error: Failed to setNASBkpTime for subclient ID [%ld]. ErrorCode = [%d].",
                         static_cast<long>(subclientId), rc);
        return rc;
    }
    return 0;
}

bool JMAppMgr::IsIsilonNASFiler(unsigned long clientId)
{
    MMDebug debug;
    MMNDMPHostInfoDB reader(debug);
    MMNDMPHostInfo_t info;
    (void)reader.getInfoByClientId(static_cast<int>(clientId), info, nullptr);
    return info.filerType == kIsilonFiler;
}
