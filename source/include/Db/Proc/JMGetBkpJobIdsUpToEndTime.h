/*
 * Declares JMGetBkpJobIdsUpToEndTime, which takes two integer inputs and returns a row of two
 * integers, i_JobId and i_ZorbitId.
 */
#pragma once
#include "Db/KMDBFamily.h"

/* These are result columns of the row. They appear in the same order in columnList and as i|i| in
   structDef. */
#define JMGetBkpJobIdsUpToEndTime_COLUMNS(COL) \
    COL(i_JobId, i) \
    COL(i_ZorbitId, i)

KMDB_ROW_STRUCT(JMGetBkpJobIdsUpToEndTime, JMGetBkpJobIdsUpToEndTime_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetBkpJobIdsUpToEndTime_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetBkpJobIdsUpToEndTime);
    static constexpr const char* name = "JMGetBkpJobIdsUpToEndTime";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetBkpJobIdsUpToEndTime";
    static constexpr const char* procStamp = "00010002030200020000";
    static constexpr const char* columnList = "i_JobId, i_ZorbitId";
    static constexpr const char* structDef = "i|i|";
    /* Two %d placeholders, one for each kmdb::InInt input. */
    static constexpr const char* inputFormat = "%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetBkpJobIdsUpToEndTime);

class JMGetBkpJobIdsUpToEndTime : public KMDBProcedure<JMGetBkpJobIdsUpToEndTime_def, JMGetBkpJobIdsUpToEndTime_t2, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetBkpJobIdsUpToEndTime);
