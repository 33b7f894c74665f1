/*
 * Declares JMGetClientThrottleSettings, which takes one integer input. It returns the same column
 * types as JMGetClientThrottleInfo, four integers and a text column sized 2049, with threshold
 * columns where that procedure has count columns.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetClientThrottleSettings_COLUMNS(COL) \
    COL(outJobThrottleEnabled, i) \
    COL(outDataThresHold, i) \
    COL(outLogThresHold, i) \
    COL(outClientGroupId, i) \
    COL(outClientGroupName, s, 2049)

KMDB_ROW_STRUCT(JMGetClientThrottleSettings, JMGetClientThrottleSettings_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetClientThrottleSettings_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetClientThrottleSettings);
    static constexpr const char* name = "JMGetClientThrottleSettings";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetClientThrottleSettings";
    static constexpr const char* procStamp = "00010001000200030000";
    static constexpr const char* columnList = "outJobThrottleEnabled, outDataThresHold, outLogThresHold, outClientGroupId, outClientGroupName";
    /* Uses the same s2049 sizing for outClientGroupName as JMGetClientThrottleInfo. The size here
       and the size in the COLUMNS list change together. */
    static constexpr const char* structDef = "i|i|i|i|s2049|";
    /* One %d for the single kmdb::InInt input. */
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMGetClientThrottleSettings);

class JMGetClientThrottleSettings : public KMDBProcedure<JMGetClientThrottleSettings_def, JMGetClientThrottleSettings_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetClientThrottleSettings);
