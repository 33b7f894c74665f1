// The GUIDs of subclients and backup sets, as their configuration rows keep them.
#include "objmodel/Entities.h"

#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/APP_BackupSetName.h"
#include "objmodel/ConfigRead.h"

// Reads the subclient's configuration row by id and copies its GUID column only on 0. On any other
// code, such as 100 for no row, guid is left untouched.
int Subclient::getGUIDStr(std::string& guid, void* tran)
{
    APP_Application app(kmobj::asTran(tran));
    app.setWhere("id = %d", static_cast<int>(m_subclientId));
    const int rc = kmobj::readOneRow(app);
    if (rc == 0)
        guid = app.getDataPtr()->GUID;
    return rc;
}

// The same read, against the backup set's row in APP_BackupSetName.
int BackupSet::getGUIDStr(std::string& guid, void* tran)
{
    APP_BackupSetName set(kmobj::asTran(tran));
    set.setWhere("id = %d", static_cast<int>(m_backupSetId));
    const int rc = kmobj::readOneRow(set);
    if (rc == 0)
        guid = set.getDataPtr()->GUID;
    return rc;
}
