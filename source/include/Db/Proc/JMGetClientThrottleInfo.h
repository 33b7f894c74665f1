/*
 * Declares JMGetClientThrottleInfo, which takes three integer inputs. It returns a row of four
 * integers and a text column sized 2049, outClientGroupName.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetClientThrottleInfo_COLUMNS(COL) \
    COL(outJobThrottleEnabled, i) \
    COL(outDataCount, i) \
    COL(outLogCount, i) \
    COL(outClientGroupId, i) \
    COL(outClientGroupName, s, 2049)

KMDB_ROW_STRUCT(JMGetClientThrottleInfo, JMGetClientThrottleInfo_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetClientThrottleInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetClientThrottleInfo);
    static constexpr const char* name = "JMGetClientThrottleInfo";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetClientThrottleInfo";
    // Not a 20-digit stamp: the database layer is given this text as it stands.
    static constexpr const char* procStamp = "v1.1.2.10.8.2";
    static constexpr const char* columnList = "outJobThrottleEnabled, outDataCount, outLogCount, outClientGroupId, outClientGroupName";
    // Four i| entries, then s2049| for outClientGroupName, in columnList order. The 2049 must
    // match the size given in the COLUMNS list.
    static constexpr const char* structDef = "i|i|i|i|s2049|";
    // Three %d placeholders, one for each kmdb::InInt input.
    static constexpr const char* inputFormat = "%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetClientThrottleInfo);

class JMGetClientThrottleInfo : public KMDBProcedure<JMGetClientThrottleInfo_def, JMGetClientThrottleInfo_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetClientThrottleInfo);
