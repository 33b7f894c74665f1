/*
 * Declares the typed binding for the JMGetNASBkpJobInfo procedure: one integer input, rows of
 * three i columns. The COLUMNS macro is expanded into the row struct and the column definitions,
 * so columnList and structDef repeat its names and codes in the same order.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetNASBkpJobInfo_COLUMNS(COL) \
    COL(o_JobId, i) \
    COL(o_ZorbitId, i) \
    COL(o_JobEndTime, i)

KMDB_ROW_STRUCT(JMGetNASBkpJobInfo, JMGetNASBkpJobInfo_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetNASBkpJobInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetNASBkpJobInfo);
    static constexpr const char* name = "JMGetNASBkpJobInfo";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetNASBkpJobInfo";
    static constexpr const char* procStamp = "00010004006600010000";
    static constexpr const char* columnList = "o_JobId, o_ZorbitId, o_JobEndTime";
    static constexpr const char* structDef = "i|i|i|";
    /* One %d for the one kmdb::InInt; an input of 42 renders as 42. */
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMGetNASBkpJobInfo);

class JMGetNASBkpJobInfo : public KMDBProcedure<JMGetNASBkpJobInfo_def, JMGetNASBkpJobInfo_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetNASBkpJobInfo);
