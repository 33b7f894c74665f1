#include "objmodel/KMClient.h"

#include "Db/Tbl/APP_Client.h"
#include "objmodel/ConfigRead.h"

int KMClient::getShortName(std::string& name, void* tran) const
{
    // A client known by a name is found first (on a copy: this one is const).
    unsigned long clientId = m_clientId;
    if (m_byName) {
        KMClient found(*this);
        const int rc = found.resolve(tran);
        if (rc != 0)
            return rc;
        clientId = found.m_clientId;
    }
    APP_Client client(kmobj::asTran(tran));
    client.setWhere("id = %d", static_cast<int>(clientId));
    const int rc = kmobj::readOneRow(client);
    if (rc == 0)
        name = client.getDataPtr()->name;
    return rc;
}
