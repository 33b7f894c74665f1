#pragma once
// How the object model reads one row of a configuration table: the caller's
// transaction (passed as void*, null for none) and read-uncommitted reads,
// as the rest of the library reads.
#include "platform/db/DBtable.h"

namespace kmobj {

inline DBtran* asTran(void* tran) { return static_cast<DBtran*>(tran); }

// 0 with the row in the table object, 100 when none matched, or the database code.
inline int readOneRow(DBtable& table)
{
    table.setIsolationType(4);
    return getOneRow(&table, false, -1, 0);
}

} // namespace kmobj
