/*
 * Declares the APP_VMProp table to the KMDB family. One column macro drives both the row struct
 * and the definition. The definition adds the table name, column text, layout string, a foreign
 * key to JMJobStats and two indexes. The table class only inherits KMDBTable's constructors.
 */
#pragma once
#include "Db/KMDBFamily.h"

// No key: the same property may be added twice, and an update by name changes every copy.

#define APP_VMProp_COLUMNS(COL) \
    COL(jobId, i) \
    COL(zorbitId, i) \
    COL(VMclientId, i) \
    COL(attrName, s, 2049) \
    COL(attrType, i) \
    COL(attrVal, s, 2049) \
    COL(ClientJobId, i)

KMDB_ROW_STRUCT(APP_VMProp, APP_VMProp_COLUMNS, KMDB_COPY_MEMBERWISE);

struct APP_VMProp_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(APP_VMProp);
    static constexpr const char* name = "APP_VMProp";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/APP_VMProp";
    static constexpr const char* revision = "1.7.200.7";
    static constexpr const char* orderBy = "";
    static constexpr const char* columnList = "jobId, zorbitId, VMclientId, attrName, attrType, attrVal, ClientJobId";
    static constexpr const char* structDef = "i|i|i|s2049|i|s2049|i|";
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {" zorbitId", "zorbitId"}}, true}
    };
    // The second index drops VMclientId, so a lookup by job, zorbit and attribute name across
    // every client still has an index to use.
    static constexpr const char* indexes[] = {"jobId, zorbitId, VMclientId, attrName", "jobId, zorbitId, attrName"};
};
KMDB_SCHEMA_CLASS(APP_VMProp);

class APP_VMProp : public KMDBTable<APP_VMProp_def, APP_VMProp_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(APP_VMProp);
