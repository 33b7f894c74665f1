#pragma once
#include <sqlite3.h>

namespace kmdb {

// Registers the SQL Server functions (CAST/CONVERT to varchar, DATALENGTH,
// LEN, GETDATE, GETUTCDATE) and the table-valued functions on db.
void registerSqlFunctions(sqlite3* db);

} // namespace kmdb
