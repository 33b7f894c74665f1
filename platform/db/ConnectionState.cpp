#include "platform/db/ConnectionState.h"

#include "platform/db/Connection.h"

#include <sqlite3.h>

namespace kmdb {

namespace {

// Pragmas that, given an argument, only read, or write the file rather than
// set the connection; foreign_keys is read as it is (asSetUp).
bool leavesConnection(const char* pragma)
{
    static const char* const names[] = {"foreign_keys", "user_version", "application_id", "wal_checkpoint",
                                        "integrity_check", "quick_check", "foreign_key_check", "table_info",
                                        "table_xinfo", "index_info", "index_xinfo", "index_list", "foreign_key_list"};
    for (const char* name : names)
        if (sqlite3_stricmp(pragma, name) == 0)
            return true;
    return false;
}

bool isTemp(const char* database) { return database && sqlite3_stricmp(database, "temp") == 0; }

} // namespace

void noteSetupChange(Connection& conn, int action, const char* a, const char* b, const char* c)
{
    switch (action) {
    case SQLITE_PRAGMA: // a: its name, b: its argument
        if (!b || !a || leavesConnection(a))
            return;
        break;
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
        break;
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE: // c: the database
        if (!isTemp(c))
            return;
        break;
    case SQLITE_ALTER_TABLE: // a: the database
        if (!isTemp(a))
            return;
        break;
    default:
        return;
    }
    if (conn.ownSetUp == 0)
        conn.setUpChanged = true;
}

bool asSetUp(const Connection& conn)
{
    sqlite3* db = conn.db();
    int foreignKeys = 0;
    // Index 2 is the first database attached after main and temp, so a null name means nothing is
    // attached; passing -1 reads the foreign-key setting without changing it.
    return db && !conn.setUpChanged && !sqlite3_db_name(db, 2) &&
           sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FKEY, -1, &foreignKeys) == SQLITE_OK && foreignKeys;
}

OwnSetUp::OwnSetUp(Connection& conn) : m_conn(conn) { ++m_conn.ownSetUp; }

OwnSetUp::~OwnSetUp() { --m_conn.ownSetUp; }

} // namespace kmdb
