// Finding clients by the value of one of their properties.
#include "objmodel/ClientProperties.h"

#include "Db/KMDBRows.h"
#include "objmodel/ClientPropTable.h"
#include "objmodel/ConfigRead.h"
#include "objmodel/KMClient.h"
#include "platform/db/TSqlAdapter.h"

int ClientProperties::getClientInfoWithProperty(std::list<ClientWithProperty>& clients, const char* property,
                                                const std::string& value, std::string& errorText, void* tran)
{
    APP_ClientProp rows(kmobj::asTran(tran));
    // A null property name matches rows whose name is empty. Both texts are escaped before going
    // into the quoted SQL.
    rows.setWhere("attrName = '%s' AND attrVal = '%s' AND modified = 0",
                  kmdb::escapeSqlText(property ? property : "").c_str(), kmdb::escapeSqlText(value).c_str());
    rows.setOrderBy("componentNameId, id");
    rows.setIsolationType(4);
    std::list<unsigned long> ids;
    const int rc = kmdb::forEachRow(rows, [&](const APP_ClientProp_t& row) {
        ids.push_back(static_cast<unsigned long>(static_cast<unsigned int>(row.componentNameId)));
    });
    // forEachRow ends with DB_NO_DATA when the rows run out, including when none matched. Any
    // other code is a failure, and clients is left untouched.
    if (rc != DB_NO_DATA) {
        errorText = getErrorString(rc);
        return rc;
    }
    // Names are looked up only after the scan ends. A client with two matching current rows is
    // listed twice.
    for (unsigned long id : ids) {
        ClientWithProperty client;
        client.clientId = id;
        KMClient(id).getName(client.clientName, tran);
        clients.push_back(client);
    }
    return 0;
}
