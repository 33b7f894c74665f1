/*
 * Defines JMGetDynamicPriorityConfig for KMDB: three int inputs, and rows of four int columns read
 * into a row struct that is copied member by member.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetDynamicPriorityConfig_COLUMNS(COL) \
    COL(AppID, i) \
    COL(IsSLAMissed, i) \
    COL(StrikeCount, i) \
    COL(EstimatedRunTime, i)

KMDB_ROW_STRUCT(JMGetDynamicPriorityConfig, JMGetDynamicPriorityConfig_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetDynamicPriorityConfig_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetDynamicPriorityConfig);
    static constexpr const char* name = "JMGetDynamicPriorityConfig";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetDynamicPriorityConfig";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "AppID, IsSLAMissed, StrikeCount, EstimatedRunTime";
    static constexpr const char* structDef = "i|i|i|i|";
    /* Three %d slots, one for each kmdb::InInt in the class's template list and in the same order;
       changing an input's type means changing both. */
    static constexpr const char* inputFormat = "%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetDynamicPriorityConfig);

/* Adds no members; the using-declaration inherits the constructors of the KMDBProcedure base. */
class JMGetDynamicPriorityConfig : public KMDBProcedure<JMGetDynamicPriorityConfig_def, JMGetDynamicPriorityConfig_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetDynamicPriorityConfig);
