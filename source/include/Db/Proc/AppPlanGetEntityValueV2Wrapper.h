/*
 * Declares the procedure AppPlanGetEntityValueV2Wrapper: an int, a text and an int as inputs, and
 * rows of one unsized text column, o_EntityValue.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define AppPlanGetEntityValueV2Wrapper_COLUMNS(COL) \
    COL(o_EntityValue, S)

/* KMDB_COPY_NONE, the choice of every family here that has an unsized S column. */
KMDB_ROW_STRUCT(AppPlanGetEntityValueV2Wrapper, AppPlanGetEntityValueV2Wrapper_COLUMNS, KMDB_COPY_NONE);

struct AppPlanGetEntityValueV2Wrapper_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(AppPlanGetEntityValueV2Wrapper);
    static constexpr const char* name = "AppPlanGetEntityValueV2Wrapper";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/AppPlanGetEntityValueV2Wrapper";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "o_EntityValue";
    static constexpr const char* structDef = "s|";
    /* Conversions in input order: %d for the first kmdb::InInt, a quoted '%s' for the
       kmdb::InText, and %d for the last kmdb::InInt. */
    static constexpr const char* inputFormat = "%d,'%s',%d";
};
KMDB_SCHEMA_CLASS(AppPlanGetEntityValueV2Wrapper);

class AppPlanGetEntityValueV2Wrapper : public KMDBProcedure<AppPlanGetEntityValueV2Wrapper_def, AppPlanGetEntityValueV2Wrapper_t2, kmdb::InInt, kmdb::InText, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(AppPlanGetEntityValueV2Wrapper);
