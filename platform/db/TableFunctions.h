#pragma once
#include <sqlite3.h>

namespace kmdb {
// Registers the table-valued functions on a new connection.
void registerTableFunctions(sqlite3* db);
}
