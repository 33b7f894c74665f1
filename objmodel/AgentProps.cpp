/*
 * Backs the agent setting reads and writes with a check on the owner's configuration row.
 * entityExists counts the rows with that id in the owner's table. readSetting and readSettingAsOf
 * call it only when getProp or getPropAsOf report KM_PROP_NOT_FOUND, so a missing setting on an
 * existing entity reads as its default. The bool form and the header's number template build on
 * the long long form. writeSetting and clearSetting call entityExists first and touch the property
 * only when it returns 0.
 */
#include "objmodel/AgentProps.h"

#include "Db/Cursor/JMGetRowCount.h"
#include "platform/db/DBResult.h"
#include "platform/settings/KMGlobalParam.h"

#include <string>

namespace kmobj {

namespace {

const char* entityTable(PropOwner owner)
{
    // PropOwner::Client, and any value outside the listed cases, fall out of the switch and map to
    // APP_Client.
    switch (owner) {
    case PropOwner::Subclient:
        return "APP_Application";
    case PropOwner::Instance:
        return "APP_InstanceName";
    case PropOwner::BackupSet:
        return "APP_BackupSetName";
    case PropOwner::Client:
        break;
    }
    return "APP_Client";
}

}  // namespace

int entityExists(PropOwner owner, unsigned long id, void* tran)
{
    JMGetRowCount count(static_cast<DBtran*>(tran));
    // The id is narrowed to int and written into the condition; id 42 gives "id = 42".
    const std::string condition = "id = " + std::to_string(static_cast<int>(id));
    count.setValues(entityTable(owner), condition);
    count.setIsolationType(4);
    const int rc = getOneRow(&count, false, -1, 0);
    if (rc != 0)
        return rc;
    // A count of zero means no configuration row, so KM_PROP_NOT_FOUND. An error from the count
    // read is returned unchanged above.
    return count.getDataPtr()->rowCount > 0 ? 0 : KM_PROP_NOT_FOUND;
}

int readSetting(PropOwner owner, unsigned long id, const char* name, std::string& value, void* tran)
{
    // The entity is asked for only when the setting is missing: a stored
    // value already proves it has its configuration row.
    std::string text;
    int rc = getProp(owner, id, name, text, tran);
    if (rc == KM_PROP_NOT_FOUND) {
        // Cleared so the default is empty, whatever getProp left in the text.
        text.clear();
        rc = entityExists(owner, id, tran);
    }
    if (rc == 0)
        value = text;
    return rc;
}

int readSetting(PropOwner owner, unsigned long id, const char* name, long long& value, void* tran)
{
    // An asOf of 0 asks for the current value.
    return readSettingAsOf(owner, id, name, value, 0, tran);
}

int readSettingAsOf(PropOwner owner, unsigned long id, const char* name, long long& value, long long asOf,
                    void* tran)
{
    long long number = 0;
    int rc = getPropAsOf(owner, id, name, number, asOf, tran);
    if (rc == KM_PROP_NOT_FOUND) {
        number = 0;
        rc = entityExists(owner, id, tran);
    }
    if (rc == 0)
        value = number;
    return rc;
}

int readSetting(PropOwner owner, unsigned long id, const char* name, bool& value, void* tran)
{
    long long number = 0;
    const int rc = readSetting(owner, id, name, number, tran);
    // A stored "2" reads as true. A stored "0", or a setting never set on an existing entity,
    // reads as false.
    if (rc == 0)
        value = number != 0;
    return rc;
}

int writeSetting(PropOwner owner, unsigned long id, const char* name, long long value, void* tran)
{
    const int rc = entityExists(owner, id, tran);
    // Any failure of the existence check, KM_PROP_NOT_FOUND included, is returned without calling
    // setProp.
    return rc != 0 ? rc : setProp(owner, id, name, value, tran);
}

int clearSetting(PropOwner owner, unsigned long id, const char* name, void* tran)
{
    const int rc = entityExists(owner, id, tran);
    return rc != 0 ? rc : removeProp(owner, id, name, tran);
}

}  // namespace kmobj
