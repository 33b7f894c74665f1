#pragma once
// The install manager's operating-system records, which the object model
// reads (one row per operating system a client may run).
#include "Db/KMDBFamily.h"

// The operating-system records are ours
// (source/schema/configuration/simOperatingSystem.sql).
#define simOperatingSystem_COLUMNS(COL) \
    COL(id, i)                          \
    COL(name, s, 257)                   \
    COL(osFamily, s, 65)

KMDB_ROW_STRUCT(simOperatingSystem, simOperatingSystem_COLUMNS, KMDB_COPY_MEMBERWISE);

struct simOperatingSystem_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(simOperatingSystem);
    static constexpr const char* name = "simOperatingSystem";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "objmodel/SimOperatingSystemTable";
    static constexpr const char* revision = "1.0.0.1";
    static constexpr const char* columnList = "id, name, osFamily";
    static constexpr const char* structDef = "i|s257|s65|";
    static constexpr const char* keys[] = {"id"};
};
KMDB_SCHEMA_CLASS(simOperatingSystem);

class simOperatingSystem : public KMDBTable<simOperatingSystem_def, simOperatingSystem_t2> {
public:
    using KMDBTable::KMDBTable;
};
