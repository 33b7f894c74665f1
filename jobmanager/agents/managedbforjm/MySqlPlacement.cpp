// Where a MySQL backup runs: on the production server or on the instance's
// proxy, by the proxy settings, whether the proxy can be reached, the
// failover setting, the backup level and kind, and where the previous backup
// of the subclient ran (kept as the job's "MYSQL Run On Proxy" option).
#include "jobmanager/KMManageDBForJM.h"

#include "jobmanager/JMLogTags.h"
#include "jobmanager/tasks/managedbforjm/JobOptionStore.h"
#include "platform/log/EvDebug.h"
#include "platform/net/KmNetwork.h"
#include "objmodel/Adapters.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/KMClient.h"
#include "objmodel/SubclientTypes.h"

namespace {

// Job option number under which the placement is stored; 412 writes it together with
// kRunOnProxyName.
constexpr unsigned long kRunOnProxyOption = 34;
const char* const kRunOnProxyName = "MYSQL Run On Proxy";
constexpr unsigned long kProduction = 0;
constexpr unsigned long kProxy = 1;
// kFullBackup is compared with level, while kDataBackup and kLogBackup are compared with
// backupKind, so the two 1s never meet.
constexpr int kFullBackup = 1;
constexpr int kDataBackup = 1;
constexpr int kLogBackup = 10;
constexpr unsigned long kCentralServerClient = 2;
// Seconds passed both to Attach_RemotePort and to Disconnect.
constexpr int kSessionTimeout = 120;

// Keeps the number and its text in step: kProxy gives "1", any other value gives "0".
void setPlacement(unsigned long value, unsigned long& placement, std::string& text)
{
    placement = value;
    text = value == kProxy ? "1" : "0";
}

}  // namespace

// The job's stored placement: the proxy only when the option exists and its
// text does not start with '0'.
static unsigned long storedPlacement(KMManageDBForJM& db, unsigned long zorbitId, long long jobId)
{
    unsigned long valueInt = 0;
    char text[JM_JOBOPTION_TEXT_BYTES] = "";
    if (!db.getJobOptions(zorbitId, jobId, kRunOnProxyOption, &valueInt, text, nullptr))
        return kProduction;
    return text[0] == '0' ? kProduction : kProxy;
}

void KMManageDBForJM::getwhereMysqlProxyJobIsRunning(unsigned long zorbitId, long long jobId,
                                                     unsigned long& placement, std::string& placementText,
                                                     unsigned long subclientId, KMBkpLevel level, int backupKind,
                                                     unsigned long instanceId, bool storedOnly)
{
    // storedOnly skips every rule and repeats what the job already recorded.
    if (storedOnly) {
        setPlacement(storedPlacement(*this, zorbitId, jobId), placement, placementText);
        return;
    }
    if (backupKind == kLogBackup) {
        int logOnProxy = 0;
        MySqlInstance(instanceId).getRunLogBackupOnProxy(logOnProxy, nullptr);
        // A nonzero run-log-on-proxy setting places the log backup on production and records "0",
        // so a later storedOnly call for this job also reads production.
        if (logOnProxy != 0) {
            setPlacement(kProduction, placement, placementText);
            insertJobOptions(zorbitId, jobId, kRunOnProxyOption, kRunOnProxyName, 0, "0", true, nullptr);
            return;
        }
        setPlacement(storedPlacement(*this, zorbitId, jobId), placement, placementText);
        return;
    }
    // Any kind other than data or log backup keeps the stored placement.
    if (backupKind != kDataBackup) {
        setPlacement(storedPlacement(*this, zorbitId, jobId), placement, placementText);
        return;
    }

    unsigned long proxyInstanceId = 0;
    unsigned long proxyClientId = 0;
    // The return code is not checked; on failure proxyClientId keeps whatever the lookups left,
    // starting from 0.
    getMysqlProxyInstanceIdandProxyClientId(instanceId, proxyInstanceId, proxyClientId);

    // An unreachable proxy: production when the subclient fails over to it.
    auto unreachable = [&]() {
        int failover = 0;
        MySqlSubclient(subclientId).getFailOverToProduction(failover, nullptr);
        if (failover != 0) {
            m_event.DebugJob(3, kJobServerTag, jobId, "client is not reachable and failover is set, production");
            return kProduction;
        }
        m_event.DebugJob(3, kJobServerTag, jobId, "client is not reachable and failover is not set, proxy");
        return kProxy;
    };
    // Disabled proxy gives production; enabled and reachable gives proxy; enabled but unreachable
    // falls to unreachable(). logDisabled only decides whether the disabled case is logged.
    auto fullBackupRules = [&](bool logDisabled) {
        if (!isMySqlProxyEnabled(jobId, instanceId, subclientId)) {
            if (logDisabled)
                m_event.DebugJob(3, kJobServerTag, jobId, "FullJob proxy is disabled");
            return kProduction;
        }
        return isMySQLProxyClientReachable(proxyClientId) ? kProxy : unreachable();
    };

    if (static_cast<int>(level) == kFullBackup) {
        setPlacement(fullBackupRules(true), placement, placementText);
        return;
    }

    long long lastJobId = 0;
    long long currentJobId = jobId;
    // rc 0 means a previous job was found, 100 means there is none, and any other value falls back
    // to production.
    const int rc = getLastJobForAppId(zorbitId, subclientId, lastJobId, currentJobId);
    if (rc == 0) {
        unsigned long value = storedPlacement(*this, zorbitId, lastJobId);
        // The previous job's placement is reused; a stored proxy placement is checked again for
        // reachability first.
        if (value == kProxy && !isMySQLProxyClientReachable(proxyClientId))
            value = unreachable();
        setPlacement(value, placement, placementText);
        m_event.DebugJob(3, kJobServerTag, jobId, "Last job %lld ran on %lu, current job will use same", lastJobId,
                         value);
    } else if (rc == 100) {
        // No previous job: full-backup rules apply, without the disabled log.
        setPlacement(fullBackupRules(false), placement, placementText);
    } else {
        setPlacement(kProduction, placement, placementText);
        m_event.DebugJob(3, kJobServerTag, jobId, "couln't find last job assuming job is running on production");
    }
}

bool KMManageDBForJM::isMySqlProxyEnabled(long long jobId, unsigned long instanceId, unsigned long subclientId)
{
    const char* const method = "KMManageDBForJM::isMySqlProxyEnabled";
    int subclientSetting = 0;
    // Both settings are read up front; a failed read leaves 0, which counts as disabled. The
    // instance setting is tested first, so only it is logged when both are 0.
    MySqlSubclient(subclientId).getUseProxyForBackup(subclientSetting, nullptr);
    int instanceSetting = 0;
    MySqlInstance(instanceId).getEnableProxyBackup(instanceSetting, nullptr);
    if (instanceSetting == 0) {
        m_event.DebugJob(3, kJobServerTag, jobId, "%s  mysql proxy is disabled at instance level", method);
        return false;
    }
    if (subclientSetting == 0) {
        m_event.DebugJob(3, kJobServerTag, jobId, "%s mysql proxy is disabled at subclient level", method);
        return false;
    }
    return true;
}

bool KMManageDBForJM::isMySQLProxyClientReachable(unsigned long proxyClientId)
{
    KMClient proxy(proxyClientId);
    std::string mangled;
    // Only the ports are taken from the mangled name.
    proxy.getNetworkHostnameMangled(mangled, nullptr);
    // The mangled name only carries the ports; the session goes to the
    // host name itself, which the mangling does not keep (dots become '_').
    std::string host;
    proxy.getNetworkHostname(host, nullptr);
    std::string localName;
    // The local name sent with the session is that of client 2.
    KMClient(kCentralServerClient).getShortName(localName, nullptr);

    CKmNetwork network;
    CSessionPort port(0, 0);
    std::string mangledHost;
    network.DemangleHostNameToComps(mangled, mangledHost, port);
    bool flag = false;
    const int rc = network.Attach_RemotePort(host, port, localName, kSessionTimeout, flag);
    // A nonzero rc or a set flag both count as unreachable, and the session is then not
    // disconnected.
    if (rc != 0 || flag) {
        m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::isMySQLProxyClientReachable, my sql proxy client %ld is not reachable for %s",
                         static_cast<long>(proxyClientId), network.getErrorString().c_str());
        return false;
    }
    network.Disconnect(kSessionTimeout);
    m_event.DebugJob(3, kDbTag, 0, "KMManageDBForJM::isMySQLProxyClientReachable, my sql proxy client %ld is reachable",
                     static_cast<long>(proxyClientId));
    return true;
}

// Returns the first failing code; the client lookup is skipped when the proxy instance lookup
// fails.
int KMManageDBForJM::getMysqlProxyInstanceIdandProxyClientId(unsigned long instanceId, unsigned long& proxyInstanceId,
                                                            unsigned long& proxyClientId)
{
    int rc = MySqlInstance(instanceId).getMysqlProxyServerInstance(proxyInstanceId, nullptr);
    if (rc == 0)
        rc = ClientFromInstanceId().getClientId(proxyInstanceId, proxyClientId, nullptr);
    return rc;
}
