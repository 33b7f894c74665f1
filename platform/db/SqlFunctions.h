#pragma once
#include <sqlite3.h>

#include <string>
#include <vector>

namespace kmdb {

// Registers the SQL Server functions (CAST/CONVERT to varchar, DATALENGTH,
// LEN, GETDATE, GETUTCDATE, + and LIKE, CONVERT's date styles, UPPER and
// LOWER), the text collation and the table-valued functions on db.
void registerSqlFunctions(sqlite3* db);

// SQL Server's + (tsql_add) and the date styles; part of
// registerSqlFunctions.
void registerTsqlFunctions(sqlite3* db);

// The adapter's identity lookup: table's columns but its identity one, read
// from SQLite's schema on the calling thread's connection.
bool identityColumnsFromSchema(const std::string& table, std::vector<std::string>& otherColumns);

} // namespace kmdb
