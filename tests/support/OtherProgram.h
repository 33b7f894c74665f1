#pragma once
// A connection of another program to the database file, as one that loaded
// the layer's collation extension (kmdb_collation) has it: it reads, checks
// (PRAGMA integrity_check) and writes the text columns and their indexes in
// the layer's order, with the layer's tsql_upper, tsql_lower and tsql_like
// and recursive triggers. Without it SQLite refuses those statements ("no
// such collation sequence").
#include "platform/db/TextCollation.h"

#include <sqlite3.h>

inline int openAsOtherProgram(const char* path, sqlite3** db, int flags)
{
    const int rc = sqlite3_open_v2(path, db, flags, nullptr);
    if (rc == SQLITE_OK) {
        kmdb::registerTextCollation(*db);
        sqlite3_exec(*db, "PRAGMA recursive_triggers = ON", nullptr, nullptr, nullptr);
    }
    return rc;
}
