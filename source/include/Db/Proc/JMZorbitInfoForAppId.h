/*
 * Declares the typed binding for JMZorbitInfoForAppId, which takes one integer and returns rows of
 * two i columns, zorbitId and zorbitType. The COLUMNS macro drives the row struct and column
 * definitions, while columnList and structDef restate it in the same order.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMZorbitInfoForAppId_COLUMNS(COL) \
    COL(zorbitId, i) \
    COL(zorbitType, i)

KMDB_ROW_STRUCT(JMZorbitInfoForAppId, JMZorbitInfoForAppId_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMZorbitInfoForAppId_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMZorbitInfoForAppId);
    static constexpr const char* name = "JMZorbitInfoForAppId";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMZorbitInfoForAppId";
    static constexpr const char* procStamp = "00010002020800010000";
    static constexpr const char* columnList = "zorbitId, zorbitType";
    static constexpr const char* structDef = "i|i|";
    /* One %d for the one kmdb::InInt. */
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMZorbitInfoForAppId);

class JMZorbitInfoForAppId : public KMDBProcedure<JMZorbitInfoForAppId_def, JMZorbitInfoForAppId_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMZorbitInfoForAppId);
