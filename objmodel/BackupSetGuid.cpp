// The GUID a backup set is known by outside its configuration row's id.
#include "objmodel/Entities.h"

#include "Db/Tbl/APP_BackupSetName.h"
#include "objmodel/ConfigRead.h"

int BackupSet::getGUIDStr(std::string& guid, void* tran)
{
    APP_BackupSetName set(kmobj::asTran(tran));
    set.setWhere("id = %d", static_cast<int>(m_backupSetId));
    const int rc = kmobj::readOneRow(set);
    if (rc == 0)
        guid = set.getDataPtr()->GUID;
    return rc;
}
