/*
 * Declares the backup-set name table, wired to the KMDB family through the _def struct. Each row
 * holds an id, a name bounded at 257, reference and modification timestamps, a status, the zbp
 * fields and a GUID bounded at 65.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define APP_BackupSetName_COLUMNS(COL) \
    COL(id, i) \
    COL(name, s, 257) \
    COL(refTime, x) \
    COL(modified, x) \
    COL(status, i) \
    COL(zbpId, i) \
    COL(zbpTime, x) \
    COL(origZBId, i) \
    COL(GUID, s, 65)

KMDB_ROW_STRUCT(APP_BackupSetName, APP_BackupSetName_COLUMNS, KMDB_COPY_MEMBERWISE);

struct APP_BackupSetName_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(APP_BackupSetName);
    static constexpr const char* name = "APP_BackupSetName";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/APP_BackupSetName";
    static constexpr const char* revision = "1.23.2.3";
    /* id is at once the sort order, the only key and the serial column. */
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, name, refTime, modified, status, zbpId, zbpTime, origZBId, GUID";
    static constexpr const char* structDef = "i|s257|x|x|i|i|x|i|s65|";
    static constexpr const char* keys[] = {"id"};
    /* No foreignKeys or indexes are declared, unlike APP_Client, so these come from
       KMDBFamilyDefaults. */
    static constexpr const char* serial = "id";
};
KMDB_SCHEMA_CLASS(APP_BackupSetName);

class APP_BackupSetName : public KMDBTable<APP_BackupSetName_def, APP_BackupSetName_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(APP_BackupSetName);
