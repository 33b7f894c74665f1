/*
 * Declares the subclient property table. Each row is a named attribute of an APP_Application
 * entry, with a type, a value, and created and modified times. A foreign key and two indexes
 * support lookup by owner and name, and by name and value.
 */
#pragma once
#include "Db/KMDBFamily.h"

// attrVal is unbounded (S), while attrName is capped at 2049.
#define APP_SubClientProp_COLUMNS(COL) \
    COL(id, i) \
    COL(componentNameId, i) \
    COL(attrName, s, 2049) \
    COL(attrType, i) \
    COL(attrVal, S) \
    COL(created, x) \
    COL(modified, x) \
    COL(zbpId, i)

KMDB_ROW_STRUCT(APP_SubClientProp, APP_SubClientProp_COLUMNS, KMDB_COPY_NONE);

struct APP_SubClientProp_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(APP_SubClientProp);
    static constexpr const char* name = "APP_SubClientProp";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/APP_SubClientProp";
    static constexpr const char* revision = "1.17.278.10.8.1";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, componentNameId, attrName, attrType, attrVal, created, modified, zbpId";
    // The bare "s" in fifth place is attrVal; s2049 is attrName.
    static constexpr const char* structDef = "i|i|s2049|i|s|x|x|i|";
    static constexpr const char* keys[] = {"id"};
    static constexpr const char* serial = "id";
    // componentNameId is the column that links each property to APP_Application's id.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"APP_Application", {{"componentNameId", "id"}}, false}
    };
    // The current value of a property: by owner and name, with modified = 0.
    static constexpr const char* indexes[] = {"componentNameId, attrName, modified", "attrName, attrVal"};
};
KMDB_SCHEMA_CLASS(APP_SubClientProp);

class APP_SubClientProp : public KMDBTable<APP_SubClientProp_def, APP_SubClientProp_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(APP_SubClientProp);
