/*
 * Declares the typed binding for JMGetSRMJobActivityLevel, a procedure called with no inputs that
 * returns one i column, ActivityLevel. The definition sets no inputFormat of its own, so any
 * inputFormat read through this struct comes from KMDBFamilyDefaults, and the class lists no kmdb
 * input types.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetSRMJobActivityLevel_COLUMNS(COL) \
    COL(ActivityLevel, i)

KMDB_ROW_STRUCT(JMGetSRMJobActivityLevel, JMGetSRMJobActivityLevel_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetSRMJobActivityLevel_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetSRMJobActivityLevel);
    static constexpr const char* name = "JMGetSRMJobActivityLevel";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetSRMJobActivityLevel";
    static constexpr const char* procStamp = "00010003021000020000";
    static constexpr const char* columnList = "ActivityLevel";
    static constexpr const char* structDef = "i|";
};
KMDB_SCHEMA_CLASS(JMGetSRMJobActivityLevel);

class JMGetSRMJobActivityLevel : public KMDBProcedure<JMGetSRMJobActivityLevel_def, JMGetSRMJobActivityLevel_t2> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetSRMJobActivityLevel);
