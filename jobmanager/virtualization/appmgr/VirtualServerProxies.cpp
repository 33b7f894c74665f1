// The proxy client of a subclient, by agent type: the virtual-server proxy
// client of a type 106 subclient.
#include "jobmanager/JMAppMgr.h"

#include "objmodel/KMDate.h"
#include "objmodel/SubclientTypes.h"

#include <ctime>

namespace {

constexpr int kVirtualServer = 106;

}  // namespace

bool JMAppMgr::getProxyHostName(long long, long referenceTime, KMAppType appType, unsigned long subclientId,
                                std::string& name, unsigned long* proxyClientId, unsigned long, bool, bool*)
{
    // The other agent types (90 and 60 by the subclient's proxy client id,
    // the file-system multi-node clients, the proxy host setting) are not
    // read yet: they answer false.
    if (static_cast<int>(appType) != kVirtualServer)
        return false;
    VirtualServerSubclientConfiguration subclient(subclientId);
    subclient.setRefTime(KMDate(referenceTime != 0 ? referenceTime : static_cast<long>(std::time(nullptr))));
    unsigned long proxyId = 0;
    if (subclient.getPRoxyClient(proxyId) != 0 || proxyId == 0)
        return false;
    if (proxyClientId)
        *proxyClientId = proxyId;
    return getClientName(proxyId, name, true);
}
