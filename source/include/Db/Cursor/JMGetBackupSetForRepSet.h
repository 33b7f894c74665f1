/*
 * Finds the applications whose backup set is tied to a given replication set and returns one row
 * per application, with its app type, its backup set id and its own id as subclientId.
 */
#pragma once
#include "Db/KMDBFamily.h"

// subclientId comes from APP.id, the application row itself, and backupSetId from the property's
// componentNameId, which the join makes equal to the application's backupSet.
#define JMGetBackupSetForRepSet_COLUMNS(COL) \
    COL(appTypeId, i) \
    COL(backupSetId, i) \
    COL(subclientId, i)

KMDB_ROW_STRUCT(JMGetBackupSetForRepSet, JMGetBackupSetForRepSet_COLUMNS, KMDB_COPY_MEMBERWISE);

// Only property rows whose modified column is 0 match, and a backup set with several applications
// yields one row for each of them.
struct JMGetBackupSetForRepSet_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetBackupSetForRepSet);
    static constexpr const char* name = "JMGetBackupSetForRepSet";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "source/include/Db/Cursor/JMGetBackupSetForRepSet";
    static constexpr const char* columnList = "appTypeId, backupSetId, subclientId";
    static constexpr const char* structDef = "i|i|i|";
    // The source backup set names its replication set in a text property,
    // hence the id compared as text.
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON \n\tSET NOCOUNT ON \n\tDECLARE @repsetId varchar(20) \n\tSET @repsetId = '%d' \n"
        "\tSELECT APP.appTypeId, BSP.componentNameId, APP.id \n"
        "\tFROM APP_BackupSetProp AS BSP INNER JOIN APP_Application AS APP ON APP.backupSet = BSP.componentNameId \n"
        "\tWHERE (attrName = 'FS FileReplication RepSet' AND attrType = 7 AND attrVal = @repsetId AND BSP.modified=0) \n"
        "\tSET NOCOUNT OFF \n\tSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(JMGetBackupSetForRepSet);

// Argument: replication-set id.
class JMGetBackupSetForRepSet : public KMDBCursor<JMGetBackupSetForRepSet_def, JMGetBackupSetForRepSet_t2, kmdb::CurInt> {
public:
    using KMDBCursor::KMDBCursor;
};
KMDB_REGISTER(JMGetBackupSetForRepSet);
