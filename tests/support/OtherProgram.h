#pragma once
// A connection of another program to the database file, as one that loaded
// the layer's collation extension (kmdb_collation) has it: it reads, checks
// (PRAGMA integrity_check) and writes the text columns and their indexes in
// the layer's order. Without it SQLite refuses those statements ("no such
// collation sequence").
#include "platform/db/TextCollation.h"

#include <sqlite3.h>

inline int openAsOtherProgram(const char* path, sqlite3** db, int flags)
{
    const int rc = sqlite3_open_v2(path, db, flags, nullptr);
    if (rc == SQLITE_OK)
        kmdb::registerTextCollation(*db);
    return rc;
}
