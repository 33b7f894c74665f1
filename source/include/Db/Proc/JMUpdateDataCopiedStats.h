/*
 * Declares the typed binding for JMUpdateDataCopiedStats: an integer and a text value go in, and
 * one i column, errorCode, comes back.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMUpdateDataCopiedStats_COLUMNS(COL) \
    COL(errorCode, i)

KMDB_ROW_STRUCT(JMUpdateDataCopiedStats, JMUpdateDataCopiedStats_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMUpdateDataCopiedStats_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMUpdateDataCopiedStats);
    static constexpr const char* name = "JMUpdateDataCopiedStats";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMUpdateDataCopiedStats";
    static constexpr const char* procStamp = "00010002004200030000";
    static constexpr const char* columnList = "errorCode";
    static constexpr const char* structDef = "i|";
    /* The integer is rendered bare and the text inside single quotes, in the order InInt then
       InText, so inputs 6 and x give 6,'x'. Reordering the template arguments without changing
       this format would pair each value with the wrong specifier. */
    static constexpr const char* inputFormat = "%d,'%s'";
};
KMDB_SCHEMA_CLASS(JMUpdateDataCopiedStats);

class JMUpdateDataCopiedStats : public KMDBProcedure<JMUpdateDataCopiedStats_def, JMUpdateDataCopiedStats_t2, kmdb::InInt, kmdb::InText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMUpdateDataCopiedStats);
