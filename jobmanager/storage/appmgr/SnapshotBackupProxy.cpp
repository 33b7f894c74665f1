// The proxy client that moves a snapshot backup's data: the subclient's
// configured proxy, the virtual-server instance's FBR media agent, the
// subclient's proxy host, or the job's data-path media agent.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/JMTypeValues.h"

#include "jobmanager/KMManageDBForJM.h"
#include "objmodel/Adapters.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/Entities.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/KMApplication.h"
#include "objmodel/KMClient.h"
#include "objmodel/KMDate.h"
#include "platform/event/EvEvent.h"
#include "platform/time/MDTime.h"

#include <algorithm>
#include <iterator>

namespace {

// Log tag of the instance-level FBR media agent choice.
const char* const kMethodTag = "getSnapBackupProxyConfiguation";
// The op type that, for a kVirtualServer app with no configured proxy, lets the instance's FBR
// media agent be used.
constexpr int kFBROpType = 60;
// The job option that holds the job's data-path media agent id.
constexpr unsigned long kDataPathMAOption = 71;
// The advanced settings' entity kind the proxy choice reads them under.
constexpr int kSettingEntity = 3;
// Operating systems whose subclients name their proxy as a proxy host.
constexpr int kProxyHostSystems[] = {16, 17, 18, 19, 29, 45, 55};

// Linear search of kProxyHostSystems for the client's operating system id.
bool asksProxyHost(int osId)
{
    return std::find(std::begin(kProxyHostSystems), std::end(kProxyHostSystems), osId) !=
           std::end(kProxyHostSystems);
}

// Text of the boolean settings in the debug log.
const char* text(bool value) { return value ? "true" : "false"; }

}  // namespace

bool JMAppMgr::getSnapBackupProxyConfiguation(long long jobId, KMOpType opType, KMAppType appType,
                                              ApplicationId* appId, long referenceTime, const bool& bIsSnapTapePhase,
                                              unsigned long subclientId, std::string& proxyName,
                                              unsigned long& proxyClientId, bool& useSource, DBtran* tran,
                                              bool* passThrough)
{
    EvEvent log;  // this call's own log context
    // Outputs are reset first; a false return can still carry a nonzero proxyClientId when a
    // configured proxy did not resolve.
    proxyClientId = 0;
    useSource = false;
    proxyName.clear();
    bool bUseProxy = false;
    bool netAppProxyEnabled = false;
    // A reference time of 0 means now, in seconds; the subclient reads below see its settings as
    // of that time.
    if (referenceTime == 0)
        referenceTime = static_cast<long>(MDTime::getCurrentTimeInMSecs() / 1000);
    Subclient subclient(subclientId);
    subclient.setRefTime(KMDate(referenceTime));

    // A failed read is logged and taken as off, so the snap-copy-to-tape proxy is read instead.
    int rc = subclient.getIsNetAppSnapToTapeProxyEnabled(netAppProxyEnabled, tran);
    if (rc != 0) {
        log.DebugJob(3, kAppMgrTag, jobId,
                     "getIsNetAppSnapToTapeProxyEnabled returned error [%d] for subclient ID [%lu]", rc, subclientId);
        netAppProxyEnabled = false;
    }
    // The NetApp proxy is read only in the snap-to-tape phase with it enabled; in every other case
    // the snap-copy-to-tape proxy is.
    rc = bIsSnapTapePhase && netAppProxyEnabled ? subclient.getNetAppSnapToTapeProxyToUse(proxyClientId, tran)
                                                : subclient.getSnapCopyToTapeProxyToUse(proxyClientId, tran);
    // When this read fails, the configured, instance and proxy-host steps are all skipped; only
    // the data-path media agent step below can still pick a proxy.
    if (rc != 0) {
        log.DebugJob(3, kAppMgrTag, jobId, "getSnapBackupProxyConfiguation [%ld] ret=%d.",
                     static_cast<long>(subclientId), rc);
    } else {
        // Instance fallback: only with no configured proxy, for kFBROpType on a kVirtualServer
        // app, and only when the caller passed the handle, which is loaded here if needed.
        if (proxyClientId == 0 && static_cast<int>(opType) == kFBROpType &&
            static_cast<int>(appType) == kVirtualServer && appId) {
            if (!appId->isLoaded())
                (void)appId->getApplicationId(nullptr);
            Instance* instance = appId->getInstance(nullptr);
            unsigned long mediaAgent = 0;
            // Failed reads leave mediaAgent 0, and no proxy is set.
            if (instance)
                (void)InstanceTypeVirtualServer(instance->getInstanceId()).getFBRWinMediaAgent(mediaAgent, nullptr);
            if (mediaAgent != 0) {
                proxyClientId = mediaAgent;
                m_event.DebugJob(5, kMethodTag, jobId, "Set to use Instance level FBR Win MediaAgent [%lu].",
                                 mediaAgent);
            }
        }
        if (proxyClientId != 0) {
            // A proxy counts only once its id resolves to a non-empty name; only then is the
            // use-source switch read.
            if (getKMClientName(proxyClientId, proxyName, true)) {
                if (!proxyName.empty()) {
                    bUseProxy = true;
                    (void)subclient.getSnapCopyToTapeUseSource(useSource, tran);
                }
            } else {
                log.DebugJob(2, kAppMgrTag, jobId,
                             "getSnapBackupProxyConfiguation [%ld] proxyId [%lu] does not resolve.",
                             static_cast<long>(subclientId), proxyClientId);
                // An unresolved id keeps proxyClientId nonzero, so the proxy-host step below is
                // skipped and bUseProxy stays false.
                proxyName.clear();
            }
        }
        if (proxyClientId == 0) {
            KMApplication record;
            (void)fillSymbolicAppDetails(subclientId, record, nullptr);
            int osId = 0;
            (void)KMClient(static_cast<unsigned long>(static_cast<long>(record.getClientID())))
                .getOperatingSystemId(osId, nullptr);
            // Subclients whose client runs one of kProxyHostSystems name their proxy as a proxy
            // host.
            if (asksProxyHost(osId)) {
                log.DebugJob(5, kAppMgrTag, jobId, "Calling getProxyHostName.");
                if (!getProxyHostName(jobId, referenceTime, record, proxyName, &proxyClientId, true, passThrough)) {
                    log.DebugJob(5, kAppMgrTag, jobId, "getSnapBackupProxyConfiguation [%ld] bad proxyId [%lu].",
                                 static_cast<long>(subclientId), proxyClientId);
                    proxyName.clear();
                }
                // bUseProxy follows the id that getProxyHostName leaves, even when it returned
                // false and the name was cleared.
                if (proxyClientId != 0)
                    bUseProxy = true;
            }
        }
    }

    // A setting that cannot be read counts as off.
    KMApplication record;
    (void)fillSymbolicAppDetails(subclientId, record, nullptr);
    // Each setting counts as off when it cannot be read.
    bool useDataPathMA = false;
    if (AdvancedSettingsHelper().get(static_cast<unsigned long>(static_cast<long>(record.getClientID())),
                                     kSettingEntity, "UseDataPathMAForProxy", "TarvexDB.Client", useDataPathMA,
                                     nullptr) == 0)
        m_event.DebugJob(5, "JobSvr Obj", jobId, "UseDataPathMAForProxy: [{%s}]", text(useDataPathMA));
    else
        useDataPathMA = false;
    bool lanFree = false;
    if (AdvancedSettingsHelper().get(static_cast<unsigned long>(getDefaultZorbitID()), kSettingEntity,
                                     "bNetworkShare_LANFree", "TarvexDB.Console", lanFree, nullptr) == 0)
        m_event.DebugJob(5, "Service   ", jobId, "bNetworkShare_LANFree: [{%s}]", text(lanFree));
    else
        lanFree = false;

    // The data-path media agent replaces any proxy when UseDataPathMAForProxy is on, and fills in
    // when no proxy was chosen and bNetworkShare_LANFree is on. Example: no proxy, LAN-free on,
    // job option 7: proxyClientId becomes 7 and the call returns true; proxyName is not changed
    // here.
    if (useDataPathMA || (!bUseProxy && lanFree)) {
        unsigned long dataPathMA = 0;
        (void)KMManageDBForJM().getJobOptions(0, jobId, kDataPathMAOption, &dataPathMA, nullptr, nullptr);
        if (dataPathMA != 0) {
            proxyClientId = dataPathMA;
            bUseProxy = true;
            log.DebugJob(5, kAppMgrTag, jobId, " Using Data path MA ID [%lu] as proxy as there is no proxy configured.",
                         dataPathMA);
        }
    } else {
        log.DebugJob(5, kAppMgrTag, jobId, " Not going to use Data path MA as proxy.");
        (void)KMManageDBForJM().deleteJobOptions(static_cast<unsigned long>(getDefaultZorbitID()), jobId,
                                                 kDataPathMAOption, nullptr);
    }

    log.DebugJob(5, kAppMgrTag, jobId,
                 "subclientId [%lu] bIsSnapTapePhase [%d], bIsSnapToTapeProxyEnabled [%d], bUseProxy [%d] "
                 "proxyClientId [%lu]",
                 subclientId, bIsSnapTapePhase ? 1 : 0, netAppProxyEnabled ? 1 : 0, bUseProxy ? 1 : 0, proxyClientId);
    // True when a configured or instance proxy resolved, a proxy host id was set, or a data-path
    // media agent was found.
    return bUseProxy;
}
