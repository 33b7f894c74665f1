/*
 * Loads an application's configuration row into the handle and answers name queries from it.
 * getApplicationId reads APP_Application by application id, and also by client, agent type,
 * instance and backup set for a handle built from all ids. It then copies the row's ids and
 * subclient name and marks the handle loaded. Every getter here answers DB_NO_DATA until that load
 * has succeeded.
 */
#include "objmodel/ApplicationId.h"

#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/APP_BackupSetName.h"
#include "objmodel/ConfigRead.h"
#include "objmodel/KMClient.h"

namespace {
// The int column is reinterpreted as unsigned int before widening. A column value of -1 therefore
// becomes 4294967295 rather than being sign-extended to a 64-bit value.
unsigned long columnId(int column) { return static_cast<unsigned long>(static_cast<unsigned int>(column)); }
}

int ApplicationId::getApplicationId(void* tran)
{
    APP_Application app(kmobj::asTran(tran));
    app.setWhere("id = %d", static_cast<int>(m_appId));
    // For a handle built from all ids, a row that differs in any of the four extra ids is not
    // found, so the read fails and nothing is loaded.
    if (m_matchAll)
        app.setCatWhere(" AND ", "clientId = %d AND appTypeId = %d AND instance = %d AND backupSet = %d",
                        static_cast<int>(m_clientId), static_cast<int>(m_appTypeId), static_cast<int>(m_instanceId),
                        static_cast<int>(m_backupSetId));
    const int rc = kmobj::readOneRow(app);
    if (rc != 0)
        return rc;
    const APP_Application_t* row = app.getDataPtr();
    // These ids replace any given to the constructor; on a match-all handle they are equal anyway.
    m_clientId = columnId(row->clientId);
    m_instanceId = columnId(row->instance);
    m_backupSetId = columnId(row->backupSet);
    m_appTypeId = columnId(row->appTypeId);
    m_subclientName = row->subclientName;
    // m_loaded is set only after a successful read. A failed reload does not clear an earlier
    // load.
    m_loaded = true;
    return 0;
}

int ApplicationId::getSubclientName(std::string& name) const
{
    if (!m_loaded)
        return DB_NO_DATA;
    name = m_subclientName;
    return 0;
}

int ApplicationId::getBackupSetName(std::string& name, void* tran) const
{
    if (!m_loaded)
        return DB_NO_DATA;
    APP_BackupSetName set(kmobj::asTran(tran));
    set.setWhere("id = %d", static_cast<int>(m_backupSetId));
    const int rc = kmobj::readOneRow(set);
    // name is assigned only on success, so a missing backup-set row returns the database code with
    // name unchanged.
    if (rc == 0)
        name = set.getDataPtr()->name;
    return rc;
}

int ApplicationId::getClientName(std::string& name, void* tran) const
{
    if (!m_loaded)
        return DB_NO_DATA;
    // Builds a temporary KMClient on each call, separate from the one cached by getClient.
    return KMClient(m_clientId).getShortName(name, tran);
}
