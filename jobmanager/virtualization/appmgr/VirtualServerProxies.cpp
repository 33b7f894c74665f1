// The proxy client of a subclient, by agent type: the virtual-server proxy,
// the proxy client id, the first multi-node client or the proxy-host setting.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/JMTypeValues.h"

#include "objmodel/KMDate.h"
#include "objmodel/SubclientTypes.h"

#include <ctime>
#include <vector>

namespace {

// Types whose proxy comes from SubclientConf::getProxyClientId rather than from the virtual-server
// configuration.
bool hasOwnProxyClient(int appType) { return appType == 90 || appType == 60; }

// Types that always take the multi-node path, whatever multiNode says.
bool isMultiNodeFileSystem(int appType)
{
    return appType == 11 || appType == 33 || appType == 34 || appType == 42 || appType == 43;
}

}  // namespace

// Tries three sources in order: the subclient's proxy client for kVirtualServer and the
// hasOwnProxyClient types, then the first multi-node client, else the proxy-host setting. Only the
// branch taken sets name; proxyClientId, when not null, receives the id found.
bool JMAppMgr::getProxyHostName(long long jobId, long referenceTime, KMAppType appType, unsigned long subclientId,
                                std::string& name, unsigned long* proxyClientId, unsigned long, bool multiNode,
                                bool* multiNodeFlag)
{
    // A referenceTime of 0 means now; each configuration read below is made as of that time.
    const KMDate asOf(referenceTime != 0 ? referenceTime : static_cast<long>(std::time(nullptr)));
    const int type = static_cast<int>(appType);

    // 106, 90 and 60 are tested first: the multi-node rule never applies to them.
    if (type == kVirtualServer || hasOwnProxyClient(type)) {
        unsigned long proxyId = 0;
        int rc;
        if (type == kVirtualServer) {
            VirtualServerSubclientConfiguration subclient(subclientId);
            subclient.setRefTime(asOf);
            rc = subclient.getPRoxyClient(proxyId);
        } else {
            SubclientConf subclient(subclientId);
            subclient.setRefTime(asOf);
            rc = subclient.getProxyClientId(proxyId);
        }
        // A proxy id of 0 counts as no proxy configured.
        if (rc != 0 || proxyId == 0)
            return false;
        if (proxyClientId)
            *proxyClientId = proxyId;
        return getClientName(proxyId, name, true);
    }

    if (isMultiNodeFileSystem(type) || multiNode) {
        KMApplication app;
        std::vector<unsigned long> clients;
        // Short-circuits: when the subclient cannot be filled, no clients are asked for.
        const bool found = fillSymbolicAppDetails(subclientId, app, nullptr) &&
                           getFSMultiNodeClients(jobId, app, app.getAppType(), clients, true, getDefaultZorbitID(),
                                                 static_cast<KMOpType>(0), nullptr, multiNodeFlag) &&
                           !clients.empty();
        if (!found) {
            EvEvent log;
            log.DebugJob(5, kAppMgrTag, jobId, "getFSMultiNodeClients returned no clients.");
            return false;
        }
        if (proxyClientId)
            *proxyClientId = clients.front();
        return getClientName(clients.front(), name, true);
    }

    ProxyHostSubclientConfiguration subclient(subclientId);
    subclient.setRefTime(asOf);
    if (subclient.getProxyHost(name) != 0 || name.empty())
        return false;
    // The result is true once a name was read, whatever getClientID yields for the id.
    if (proxyClientId)
        getClientID(name.c_str(), proxyClientId, true);
    return true;
}

// Forwards the application's type, subclient id and client id to the overload above.
bool JMAppMgr::getProxyHostName(long long jobId, long referenceTime, const KMApplication& app, std::string& name,
                                unsigned long* proxyClientId, bool multiNode, bool* multiNodeFlag)
{
    return getProxyHostName(jobId, referenceTime, app.getAppType(),
                            static_cast<unsigned long>(static_cast<long>(app.getSubclientID())), name, proxyClientId,
                            static_cast<unsigned long>(static_cast<long>(app.getClientID())), multiNode,
                            multiNodeFlag);
}
