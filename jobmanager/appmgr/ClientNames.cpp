// A client's names by its id.
#include "jobmanager/JMAppMgr.h"

#include "platform/objmodel/KMClient.h"

bool JMAppMgr::getKMClientName(unsigned long clientId, std::string& name, bool hostName)
{
    KMClient client(clientId);
    return (hostName ? client.getNetworkHostname(name, nullptr) : client.getName(name, nullptr)) == 0;
}
