// The subclient's switch for computing its dynamic-priority data, kept as a
// subclient property.
#include "objmodel/ConfigRead.h"
#include "objmodel/Entities.h"

#include "Db/Tbl/APP_SubClientProp.h"
#include "platform/strings/KmString.h"

#include <ctime>

// Updates the current row first. A new row is inserted only when no current row exists
// (DB_NO_DATA), so repeated calls keep a single current row. Any other update result, success or
// error, is returned as it is.
int Subclient::setComputeDynamicPrioritySet(bool compute, void* tran)
{
    static const char* const kName = "Compute Dynamic Priority";
    const int id = static_cast<int>(m_subclientId);
    APP_SubClientProp current(kmobj::asTran(tran));
    current.setWhere("componentNameId = %d AND attrName = '%s' AND modified = 0", id, kName);
    const int rc = current.rowUpdate("attrVal = '%d'", compute ? 1 : 0);
    if (rc != DB_NO_DATA)
        return rc;
    APP_SubClientProp added(kmobj::asTran(tran));
    APP_SubClientProp_t& row = *added.getDataPtr();
    row.componentNameId = id;
    kmstrcpy(row.attrName, kName, sizeof row.attrName);
    // The value is the one-character text "1" or "0".
    row.attrVal = new char[2]{compute ? '1' : '0', '\0'};
    // The creation time is the current time in seconds.
    row.created = static_cast<long long>(std::time(nullptr));
    return added.rowInsert(true);
}
