#pragma once
// The client property table has the property tables' layout; it is ours
// (source/schema/configuration/APP_ClientProp.sql), so its row class lives
// here, for the single-value reads and writes (ConfigProps) and the
// whole-set reads (PropertyLists).
#include "Db/KMDBFamily.h"

#define APP_ClientProp_COLUMNS(COL) \
    COL(id, i)                      \
    COL(componentNameId, i)         \
    COL(attrName, s, 2049)          \
    COL(attrType, i)                \
    COL(attrVal, S)                 \
    COL(created, x)                 \
    COL(modified, x)                \
    COL(zbpId, i)

KMDB_ROW_STRUCT(APP_ClientProp, APP_ClientProp_COLUMNS, KMDB_COPY_NONE);

struct APP_ClientProp_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(APP_ClientProp);
    static constexpr const char* name = "APP_ClientProp";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "objmodel/ClientPropTable";
    static constexpr const char* revision = "1.0.0.1";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, componentNameId, attrName, attrType, attrVal, created, modified, zbpId";
    static constexpr const char* structDef = "i|i|s2049|i|s|x|x|i|";
    static constexpr const char* keys[] = {"id"};
    static constexpr const char* serial = "id";
};
KMDB_SCHEMA_CLASS(APP_ClientProp);

class APP_ClientProp : public KMDBTable<APP_ClientProp_def, APP_ClientProp_t2> {
public:
    using KMDBTable::KMDBTable;
};
