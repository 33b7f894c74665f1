/*
 * Reads a client's name from its APP_Client row, looked up by id.
 */
#include "platform/objmodel/KMClient.h"

#include "Db/Tbl/APP_Client.h"
#include "platform/objmodel/ConfigRead.h"

int KMClient::getShortName(std::string& name, void* tran) const
{
    APP_Client client(kmobj::asTran(tran));
    client.setWhere("id = %d", static_cast<int>(m_clientId));
    const int rc = kmobj::readOneRow(client);
    // name changes only on success.
    if (rc == 0)
        name = client.getDataPtr()->name;
    return rc;
}
