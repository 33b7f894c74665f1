// The loadable SQLite extension kmdb_collation: the layer's text collation,
// its tsql_upper, tsql_lower and tsql_like, and the recursive triggers its
// connections run with, for programs that open the database without the
// layer (the sqlite3 shell's `.load kmdb_collation`, sqlite3_load_extension).
// With it they read, check and write the indexes of text columns in the
// layer's order, and their writes keep the kept counts as the layer's do.
// Built only into the extension (see CMakeLists.txt).
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "platform/db/TextCollation.h"

extern "C" {

// The entry point SQLite derives from the file name kmdb_collation.so.
__attribute__((visibility("default")))
int sqlite3_kmdbcollation_init(sqlite3* db, char** error, const sqlite3_api_routines* api)
{
    SQLITE_EXTENSION_INIT2(api);
    int rc = kmdb::registerTextCollation(db);
    if (rc != SQLITE_OK) {
        if (error)
            *error = sqlite3_mprintf("kmdb_collation: the collation could not be registered (ICU)");
        return rc;
    }
    // The row a REPLACE removes fires its delete triggers, which keep the
    // counts (see KeptCounts.cpp).
    rc = sqlite3_exec(db, "PRAGMA recursive_triggers = ON", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && error)
        *error = sqlite3_mprintf("kmdb_collation: recursive triggers could not be turned on: %s", sqlite3_errmsg(db));
    return rc;
}

// The name SQLite tries first, whatever the file is called.
__attribute__((visibility("default")))
int sqlite3_extension_init(sqlite3* db, char** error, const sqlite3_api_routines* api)
{
    return sqlite3_kmdbcollation_init(db, error, api);
}

} // extern "C"
