// A client's name and network host name, from its configuration row.
#include "objmodel/KMClient.h"

#include "Db/Tbl/APP_Client.h"
#include "objmodel/ConfigRead.h"

namespace {

// The client's row into client: 0, 100 or the database code.
int readNames(unsigned long clientId, APP_Client& client)
{
    client.setWhere("id = %d", static_cast<int>(clientId));
    return kmobj::readOneRow(client);
}

}  // namespace

int KMClient::getName(std::string& name, void* tran)
{
    int rc = resolve(tran);
    if (rc != 0)
        return rc;
    APP_Client client(kmobj::asTran(tran));
    rc = readNames(m_clientId, client);
    if (rc == 0)
        name = client.getDataPtr()->name;
    return rc;
}

int KMClient::getNetworkHostname(std::string& name, void* tran)
{
    int rc = resolve(tran);
    if (rc != 0)
        return rc;
    APP_Client client(kmobj::asTran(tran));
    rc = readNames(m_clientId, client);
    if (rc == 0)
        name = client.getDataPtr()->net_hostname;
    return rc;
}
