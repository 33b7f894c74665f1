// Which file-system agent a client has, from its subclients.
#include "objmodel/Adapters.h"
#include "objmodel/ApplicationTypes.h"
#include "objmodel/ConfigRead.h"

#include "Db/Tbl/APP_Application.h"
#include "platform/settings/KMGlobalParam.h"

#include <cstdio>

int ApplicationTypeFS::getFSAppTypeNumber(unsigned long clientId, KMAppType& appType, std::string& text, void* tran)
{
    // Only subclients of this client with one of the two file-system agent types count, and
    // subclients with status bit 0x4 set are skipped.
    APP_Application app(kmobj::asTran(tran));
    // An uninstalled subclient (status bit 0x4) no longer tells of an agent.
    app.setWhere("clientId = %d AND appTypeId IN (%d, %d) AND subclientStatus & 4 = 0",
                 static_cast<int>(clientId), kFileSystemAppTypes[0], kFileSystemAppTypes[1]);
    // With both types present, ordering by appTypeId and taking the top row picks the smaller type
    // id, and the lowest subclient id within that type.
    app.setOrderBy("appTypeId, id");
    app.setTop(1);
    const int rc = kmobj::readOneRow(app);
    // No matching row is reported as KM_PROP_NOT_FOUND, with a text naming the client.
    if (rc == DB_NO_DATA) {
        char why[96];
        std::snprintf(why, sizeof why, "Client [%lu] has no file system agent", clientId);
        text = why;
        return KM_PROP_NOT_FOUND;
    }
    if (rc != 0) {
        text = DBtable::getErrorStr(rc);
        return rc;
    }
    const int type = app.getDataPtr()->appTypeId;
    std::string name;
    ApplicationTypeNameFromId names;
    // A failed name lookup is not an error: appType is still set, text becomes empty, and 0 is
    // returned.
    if (names.getApplicationTypeName(type, name, tran) != 0)
        name.clear();
    appType = static_cast<KMAppType>(type);
    text = name;
    return 0;
}
