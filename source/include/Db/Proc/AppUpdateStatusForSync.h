/*
 * Declares the procedure AppUpdateStatusForSync with two int inputs, one 64-bit input and no
 * result columns. Its column macro expands to nothing, so columnList and structDef are empty.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define AppUpdateStatusForSync_COLUMNS(COL)

KMDB_ROW_STRUCT(AppUpdateStatusForSync, AppUpdateStatusForSync_COLUMNS, KMDB_COPY_MEMBERWISE);

struct AppUpdateStatusForSync_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(AppUpdateStatusForSync);
    static constexpr const char* name = "AppUpdateStatusForSync";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/AppUpdateStatusForSync";
    static constexpr const char* procStamp = "00010005007000030000";
    static constexpr const char* columnList = "";
    static constexpr const char* structDef = "";
    /* %lld for the third input, a kmdb::InInt64, and %d for each of the two kmdb::InInt inputs
       before it. */
    static constexpr const char* inputFormat = "%d,%d,%lld";
};
KMDB_SCHEMA_CLASS(AppUpdateStatusForSync);

class AppUpdateStatusForSync : public KMDBProcedure<AppUpdateStatusForSync_def, AppUpdateStatusForSync_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt64> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(AppUpdateStatusForSync);
