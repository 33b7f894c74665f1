#include "objmodel/KMZorbit.h"

#include "Db/Tbl/APP_Zorbit.h"
#include "platform/db/TSqlAdapter.h"
#include "objmodel/ConfigRead.h"

int KMZorbit::getZorbitId(unsigned long& id, void* tran) const
{
    // Zorbits without an alias hold an empty one: an empty name names none of them.
    if (m_name.empty())
        return DB_NO_DATA;
    APP_Zorbit zorbit(kmobj::asTran(tran));
    zorbit.setWhere("aliasName = '%s'", kmdb::escapeSqlText(m_name).c_str());
    const int rc = kmobj::readOneRow(zorbit);
    if (rc == 0)
        id = static_cast<unsigned long>(static_cast<long>(zorbit.getDataPtr()->id));
    return rc;
}
