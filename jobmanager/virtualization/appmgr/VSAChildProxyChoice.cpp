// The proxy a child of a virtual-server backup runs on: the first configured
// candidate whose operating system fits the virtual machine's and whose
// services answer.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/JMTypeValues.h"

#include "jobmanager/KMManageDBForJM.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/InstallManager.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/KMClient.h"
#include "objmodel/KMNetCheck.h"
#include "objmodel/VSAJobLink.h"
#include "platform/task/EvTask.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* kSchedulerTag = "Scheduler ";
// Zorbit id used as the prefix of application numbers and passed to the job-link and indexing
// lookups.
constexpr int kProxyLocalZorbit = 2;
// Event component number passed to m_event.initialize before the app-aware lookup logs.
constexpr unsigned int kVSAAppAwareEventComponent = 1035644301;

// For example, appId 57 gives "2:57"; the id is cast to int first.
std::string appNumber(unsigned long appId) { return std::to_string(kProxyLocalZorbit) + ":" + std::to_string(static_cast<int>(appId)); }

const char* kindName(bool windows) { return windows ? "Windows" : "Unix"; }

}  // namespace

// Builds the candidate proxy list of the VSA subclient, reorders it, and picks the first candidate
// that passes the OS and connectivity checks. It returns true even when no candidate passes; in
// that case, proxyId and proxyName keep their input values.
bool JMAppMgr::getProxyForVSA(long long jobId, unsigned long vsaAppId, unsigned long childAppId,
                              unsigned long& proxyId, std::string& proxyName)
{
    // The results of getApplicationId are not checked; a failed lookup shows up only as a null
    // client below.
    ApplicationId vsa(appNumber(vsaAppId));
    vsa.getApplicationId(nullptr);
    KMClient* pseudoClient = vsa.getClient(nullptr);
    ApplicationId child(appNumber(childAppId));
    child.getApplicationId(nullptr);
    KMClient* childClient = child.getClient(nullptr);

    KMSimOperatingSystem systems;
    int childOs = 0;
    bool childWindows = false;
    // When the child client is missing, its OS read fails, or it reads 0, childOs stays 0 and no
    // OS filtering is done later.
    if (childClient != nullptr) {
        if (childClient->getOperatingSystemId(childOs, nullptr) != 0)
            childOs = 0;
        m_event.DebugJob(2, kAppMgrTag, jobId, "Child Operating System Id:%d", childOs);
        if (childOs != 0) {
            systems.IsWindows(childOs, childWindows);
            m_event.DebugJob(2, kAppMgrTag, jobId, "Child Operating System type is [%s]", kindName(childWindows));
        }
    }
    m_event.DebugJob(2, kAppMgrTag, jobId, "Get the configured proxy of appId[%d] ", static_cast<int>(vsaAppId));
    if (pseudoClient == nullptr) {
        // The id is logged as 0 because no pseudo client was found.
        m_event.DebugJob(2, kAppMgrTag, jobId, "Failed to get the proxy list for pseudo client[%lu]", 0UL);
        return false;
    }
    const unsigned long pseudoId = pseudoClient->getId();
    BackupSet* backupSet = vsa.getBackupSet(nullptr);
    const unsigned long backupSetId = backupSet != nullptr ? backupSet->getBackupSetId() : 0;
    KMApplication vsaApp;
    vsaApp.setNumerics(static_cast<int>(pseudoId), static_cast<int>(vsaAppId), static_cast<int>(backupSetId));
    m_event.DebugJob(2, kAppMgrTag, jobId, "Got VSA appid:[%d], Clientid:[%lu], BackupSetId:[%lu]", static_cast<int>(vsaAppId),
                     pseudoId, backupSetId);

    std::vector<unsigned long> candidates;
    if (!getVSMemberServers(jobId, vsaApp, static_cast<KMAppType>(kVirtualServer), candidates, true, 0) ||
        candidates.empty()) {
        m_event.DebugJob(2, kAppMgrTag, jobId, "Failed to get the proxy list for pseudo client[%lu]", pseudoId);
        return false;
    }
    // An input proxyId is moved to the front only if it is already a candidate; any other input
    // value is not added to the list.
    if (proxyId != 0) {
        auto preferred = std::find(candidates.begin(), candidates.end(), proxyId);
        if (preferred != candidates.end()) {
            m_event.DebugJob(2, kAppMgrTag, jobId,
                             "Input proxy[%lu] is in the configured proy list, Remove it from the list and insert it "
                             "in the beginning for the other checks.",
                             proxyId);
            candidates.erase(preferred);
            candidates.insert(candidates.begin(), proxyId);
        }
    }
    Instance* instance = vsa.getInstance(nullptr);
    if (instance != nullptr) {
        unsigned long mediaAgent = 0;
        // The FBR Unix media agent is put ahead of everything, including the preferred proxy, but
        // only when it is not already a candidate; if it is, it keeps its place.
        if (InstanceTypeVirtualServer(instance->getInstanceId()).getFBRUnixMediaAgent(mediaAgent, nullptr) == 0 &&
            mediaAgent != 0 && std::find(candidates.begin(), candidates.end(), mediaAgent) == candidates.end()) {
            m_event.DebugJob(2, kAppMgrTag, jobId,
                             "FBR MA[%lu] is not in the configured proxy list, adding it for the other checks.",
                             mediaAgent);
            candidates.insert(candidates.begin(), mediaAgent);
        }
    }
    // The list is non-empty here, so front() is valid; the order is the FBR media agent, then the
    // preferred proxy, then the rest.
    m_event.DebugJob(2, kAppMgrTag, jobId, "Got # of proxies:[%lu], first proxy:[%lu]",
                     static_cast<unsigned long>(candidates.size()), candidates.front());

    for (unsigned long candidate : candidates) {
        KMClient proxy(candidate);
        std::string host, centralServer;
        proxy.getNetworkHostnameMangled(host, nullptr);
        proxy.getTXHostname(centralServer, nullptr);
        m_event.DebugJob(2, kAppMgrTag, jobId,
                         "Checking whether proxy[%lu:%s] is applicable for the current child mount.", candidate,
                         host.c_str());
        // OS checks apply only when both OS ids are known; a proxy whose OS reads 0 skips them and
        // goes straight to the connectivity check.
        if (childOs != 0) {
            int proxyOs = 0;
            if (proxy.getOperatingSystemId(proxyOs, nullptr) != 0)
                proxyOs = 0;
            m_event.DebugJob(2, kAppMgrTag, jobId, "Proxy Operating system Id:%d", proxyOs);
            if (proxyOs != 0) {
                bool proxyWindows = false;
                systems.IsWindows(proxyOs, proxyWindows);
                m_event.DebugJob(2, kAppMgrTag, jobId, "Proxy Operating System type is [%s]", kindName(proxyWindows));
                if (proxyWindows != childWindows) {
                    m_event.DebugJob(2, kAppMgrTag, jobId,
                                     "Proxy Operating System is not matching with Child, trying the next proxy in the "
                                     "list.");
                    continue;
                }
                // Two non-Windows systems must also agree on the second text that
                // GetSIMOperatingSystemInforFromOsID returns.
                if (!proxyWindows) {
                    std::string proxyTexts[4], childTexts[4];
                    systems.GetSIMOperatingSystemInforFromOsID(proxyTexts[0], proxyTexts[1], proxyTexts[2],
                                                               proxyTexts[3], proxyOs);
                    systems.GetSIMOperatingSystemInforFromOsID(childTexts[0], childTexts[1], childTexts[2],
                                                               childTexts[3], childOs);
                    if (proxyTexts[1] != childTexts[1]) {
                        m_event.DebugJob(2, kAppMgrTag, jobId,
                                         "Proxy Operating System [%s] is not matching with Child's [%s], trying the "
                                         "next proxy in the list.",
                                         proxyTexts[1].c_str(), childTexts[1].c_str());
                        continue;
                    }
                }
            }
        }
        // Checks connectivity between the proxy's TX hostname and its network host; a non-zero
        // result moves on to the next candidate.
        CKMNetCheckAPI check;
        if (check.RunNetworkConnectivityCheck(centralServer, KM_NETCHECK_CENTRAL_SERVER, host, KM_NETCHECK_CLIENT, 0,
                                              nullptr, nullptr) != 0) {
            m_event.DebugJob(2, kAppMgrTag, jobId,
                             "Proxy:[%s] is NOT ready. The Proxy services are NOT reachable, trying the next proxy in "
                             "the list.",
                             host.c_str());
            continue;
        }
        m_event.DebugJob(2, kAppMgrTag, jobId, "Proxy:[%s][%lu] is ready. The Proxy services are up and reachable.",
                         host.c_str(), candidate);
        // The first candidate that passes every check wins and ends the loop.
        proxyName = host;
        proxyId = candidate;
        break;
    }
    return true;
}

// Resolves the VSA subclient of the child job's parent, runs getProxyForVSA for the child app, and
// fails when no proxy results.
bool JMAppMgr::getProxyForVSAAppAware(long long jobId, long long childJobId, unsigned long& proxyId,
                                      std::string& proxyName)
{
    EvTask task(static_cast<unsigned long long>(jobId), 0, nullptr, false);
    m_event.initialize(1, kVSAAppAwareEventComponent, 0, nullptr, "");
    int option = 0;
    // A positive option value replaces the caller's proxyId and becomes the preferred candidate; a
    // failed read only logs.
    if (task.getOptionInt(PROXYFORSNAPCLIENTS_CLIENT_ID, option, nullptr) != 0) {
        m_event.DebugJob(2, kAppMgrTag, jobId, "Failed to get mediaagent id from job options. jobId[%lld]", jobId);
    } else if (option > 0) {
        m_event.DebugJob(2, kAppMgrTag, jobId, "Option PROXYFORSNAPCLIENTS_CLIENT_ID [%d] for jobId[%lld]", option,
                         jobId);
        proxyId = static_cast<unsigned long>(option);
    }
    const unsigned long inputProxy = proxyId;

    VSAJobLinkInfo link;
    App_JMVSAAppJobLink links;
    // A failed link lookup and a parent app id below 1 both end the call with false.
    if (links.getParentJobInfoForGivenChildJob(childJobId, 0, link, kProxyLocalZorbit, nullptr) != 0 ||
        link.parentAppId < 1) {
        m_event.DebugJob(2, kAppMgrTag, jobId, "Failed to get the VSA appId for the child JobId[%lld]", childJobId);
        return false;
    }

    short indexingV2 = 0;
    bool flag = false;
    unsigned long number = 0;
    KMManageDBForJM db;
    // If the indexing check fails, indexingV2 stays 0, so the link's parent app id is used.
    if (db.shouldUseIndexingV2(kProxyLocalZorbit, link.parentAppId, indexingV2, flag, number) != 0)
        m_event.DebugJob(kSchedulerTag, jobId, "Unable to obtain SubClient indexing status for the job with error code");

    unsigned long vsaAppId = static_cast<unsigned long>(link.parentAppId);
    // With indexing V2, the VSA app is the subclient of the parent job's application instead.
    if (indexingV2 != 0) {
        KMApplication parent;
        if (!getParentAppIdAndParentJobIdFromVMJob(jobId, link.parentJobId, parent)) {
            m_event.DebugJob(kSchedulerTag, jobId, "Unable to obtain parent appId from VM job[%lld]", link.parentJobId);
            return false;
        }
        vsaAppId = static_cast<unsigned long>(static_cast<long>(parent.getSubclientID()));
    }
    // The boolean result is ignored; only the final proxyId decides success. An input proxy
    // survives here when no candidate passed.
    getProxyForVSA(jobId, vsaAppId, static_cast<unsigned long>(static_cast<long>(link.childAppId)), proxyId, proxyName);
    if (proxyId == 0) {
        m_event.DebugJob(2, kAppMgrTag, jobId, "Failed to compute the media agent for the appId[%d]", link.childAppId);
        return false;
    }
    // Logged only when a non-zero input proxy was replaced by a different choice.
    if (inputProxy != 0 && inputProxy != proxyId)
        m_event.DebugJob(0, kAppMgrTag, jobId,
                         "Chosen proxy[%lu] is not a valid VSA proxy for the current VSA subclient, Overriding it "
                         "with[%lu]",
                         inputProxy, proxyId);
    return true;
}
