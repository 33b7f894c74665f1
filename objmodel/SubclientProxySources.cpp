// Where the configuration records the proxy that runs a subclient's jobs: its
// proxy client id or proxy host as they stood at the subclient's reference
// time, a virtual-server instance's FBR Unix media agent, and the central
// server's host name as a client records it.
#include "objmodel/InstanceTypes.h"
#include "objmodel/KMClient.h"
#include "objmodel/SubclientTypes.h"

#include "Db/Tbl/APP_Client.h"
#include "objmodel/ConfigRead.h"
#include "objmodel/PropertyLists.h"
#include "objmodel/ProxyPropNames.h"
#include "platform/settings/KMGlobalParam.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// The newest of the subclient's rows of that name current at its reference
// time (0: now) into value; empty when none. KM_PROP_NOT_FOUND: no such
// subclient.
int textAsOf(const Subclient& subclient, const char* name, std::string& value)
{
    int rc = kmobj::subclientExists(subclient.getSubclientId(), nullptr);
    if (rc != 0)
        return rc;
    std::vector<kmobj::PropRow> rows;
    rc = kmobj::getPropRows(kmobj::PropOwner::Subclient, subclient.getSubclientId(), name, rows,
                            subclient.getRefTime(), nullptr);
    if (rc != 0)
        return rc;
    value = rows.empty() ? std::string() : rows.back().value;
    return 0;
}

// A client id as text; KM_PROP_BAD_VALUE when it is none.
int clientIdFrom(const std::string& text, unsigned long& clientId)
{
    if (text.empty()) {
        clientId = 0;
        return 0;
    }
    errno = 0;
    char* end = nullptr;
    const long long id = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || (end && *end != '\0') || id < 0)
        return KM_PROP_BAD_VALUE;
    clientId = static_cast<unsigned long>(id);
    return 0;
}

}  // namespace

int SubclientConf::getProxyClientId(unsigned long& clientId)
{
    std::string text;
    const int rc = textAsOf(*this, kmobj::proxyprop::kProxyClientId, text);
    return rc != 0 ? rc : clientIdFrom(text, clientId);
}

int ProxyHostSubclientConfiguration::getProxyHost(std::string& host)
{
    return textAsOf(*this, kmobj::proxyprop::kProxyHost, host);
}

int InstanceTypeVirtualServer::getFBRUnixMediaAgent(unsigned long& clientId, void* tran)
{
    std::string text;
    int rc = kmobj::getProp(kmobj::PropOwner::Instance, getInstanceId(), kmobj::proxyprop::kFBRUnixMediaAgent, text,
                            tran);
    if (rc == KM_PROP_NOT_FOUND) {
        clientId = 0;
        return 0;
    }
    return rc != 0 ? rc : clientIdFrom(text, clientId);
}

int KMClient::getTXHostname(std::string& name, void* tran)
{
    int rc = resolve(tran);
    if (rc != 0)
        return rc;
    APP_Client client(kmobj::asTran(tran));
    client.setWhere("id = %d", static_cast<int>(m_clientId));
    rc = kmobj::readOneRow(client);
    if (rc == 0)
        name = client.getDataPtr()->txHostName;
    return rc;
}
