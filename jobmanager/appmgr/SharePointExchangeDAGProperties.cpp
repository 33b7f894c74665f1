// SharePoint, Exchange and DAG properties of applications and clients.
#include "jobmanager/JMAppMgr.h"

#include "platform/objmodel/ApplicationId.h"
#include "platform/objmodel/SubclientTypes.h"

// Types 9, 15 and 53 take their level from the subclient; any other loaded application gets level
// 2. False only when the application fails to load or the level read fails.
bool JMAppMgr::GetPreSelectBackupLevel(const char* appNumber, KMBkpLevel& level)
{
    ApplicationId app(appNumber);
    if (app.getApplicationId(nullptr) != 0)
        return false;
    const unsigned long appType = app.getAppTypeId();
    if (appType == 9 || appType == 15 || appType == 53) {
        MsExchangeSubclient subclient(static_cast<unsigned long>(app.getAppId()));
        int value = 0;
        if (subclient.getBackupLevel(value, nullptr) != 0)
            return false;
        level = static_cast<KMBkpLevel>(value);
        return true;
    }
    level = static_cast<KMBkpLevel>(2);
    return true;
}
