#pragma once
#include <sqlite3.h>

namespace kmdb {

// The database's own scalar functions that the library's batches call (the
// dbo. owner dropped): GetDateTime, getClientTimezone, LocalToUTCTime,
// getUnixTime, JMGetLocalizedMessageAndIDFunc, and tsql_xml_value behind
// CONVERT(XML, x).value(path, type).
void registerDbFunctions(sqlite3* db);

} // namespace kmdb
