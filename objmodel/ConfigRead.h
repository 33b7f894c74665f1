#pragma once
// How the object model reads a configuration table: the caller's
// transaction (passed as void*, null for none) and read-uncommitted reads,
// as the rest of the library reads.
#include "Db/KMDBRows.h"
#include "platform/db/DBtable.h"

namespace kmobj {

inline DBtran* asTran(void* tran) { return static_cast<DBtran*>(tran); }

// 0 with the row in the table object, 100 when none matched, or the database code.
inline int readOneRow(DBtable& table)
{
    table.setIsolationType(4);
    return getOneRow(&table, false, -1, 0);
}

// Every row of the table object in order, each(row) called for each: 0 or the
// database code (rows handed out before it stay with the caller).
template <class Table, class Each>
int readRows(Table& table, Each&& each)
{
    table.setIsolationType(4);
    const int rc = kmdb::forEachRow(table, each);
    return rc == DB_NO_DATA ? 0 : rc;
}

} // namespace kmobj
