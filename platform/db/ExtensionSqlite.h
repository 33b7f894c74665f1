#pragma once
// SQLite for the files built both into the layer and into the loadable
// extension (KMDB_SQLITE_EXTENSION): there it is reached through the
// routines the loading program hands over, not linked.
#ifdef KMDB_SQLITE_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif
