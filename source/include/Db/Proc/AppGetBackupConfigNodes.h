/*
 * Declares the stored procedure AppGetBackupConfigNodes as a family with eight inputs and no
 * declared columns. KMDBWrapperInstances.h reads it through AppGetBackupConfigNodesSproc with
 * getXMLFromCursor, which opens the cursor, fetches the whole result as one text and closes it.
 */
#pragma once
#include "Db/KMDBFamily.h"

// The result is read whole, as one XML text.

#define AppGetBackupConfigNodes_COLUMNS(COL)

KMDB_ROW_STRUCT(AppGetBackupConfigNodes, AppGetBackupConfigNodes_COLUMNS, KMDB_COPY_MEMBERWISE);

struct AppGetBackupConfigNodes_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(AppGetBackupConfigNodes);
    static constexpr const char* name = "AppGetBackupConfigNodes";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/AppGetBackupConfigNodes";
    static constexpr const char* procStamp = "v1.1.2.34.4.1";
    static constexpr const char* columnList = "";
    static constexpr const char* structDef = "";
    // The fourth conversion is %lld because the fourth input is kmdb::InInt64; the other seven %d
    // match the kmdb::InInt inputs.
    static constexpr const char* inputFormat = "%d,%d,%d,%lld,%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(AppGetBackupConfigNodes);

class AppGetBackupConfigNodes : public KMDBProcedure<AppGetBackupConfigNodes_def, AppGetBackupConfigNodes_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt64, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(AppGetBackupConfigNodes);
