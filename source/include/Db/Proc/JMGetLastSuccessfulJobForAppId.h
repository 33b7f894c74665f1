/*
 * Binds JMGetLastSuccessfulJobForAppId to KMDB: eleven inputs that mix ints and 64-bit values go
 * in, and each row carries five int columns and one b column.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetLastSuccessfulJobForAppId_COLUMNS(COL) \
    COL(outJobID, i) \
    COL(outZorbitId, i) \
    COL(outServStartDate, i) \
    COL(outServEndDate, i) \
    COL(bkpLevel, i) \
    COL(bkpAttributesEx, b)

KMDB_ROW_STRUCT(JMGetLastSuccessfulJobForAppId, JMGetLastSuccessfulJobForAppId_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetLastSuccessfulJobForAppId_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetLastSuccessfulJobForAppId);
    static constexpr const char* name = "JMGetLastSuccessfulJobForAppId";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetLastSuccessfulJobForAppId";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "outJobID, outZorbitId, outServStartDate, outServEndDate, bkpLevel, bkpAttributesEx";
    /* Five i| then b|, following the column order with bkpAttributesEx last. */
    static constexpr const char* structDef = "i|i|i|i|i|b|";
    /* Slots pair one for one with the template list: positions 4, 5, 6, 8 and 9 are %lld for
       kmdb::InInt64, and the other six are %d for kmdb::InInt. */
    static constexpr const char* inputFormat = "%d,%d,%d,%lld,%lld,%lld,%d,%lld,%lld,%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetLastSuccessfulJobForAppId);

class JMGetLastSuccessfulJobForAppId : public KMDBProcedure<JMGetLastSuccessfulJobForAppId_def, JMGetLastSuccessfulJobForAppId_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt64, kmdb::InInt64, kmdb::InInt64, kmdb::InInt, kmdb::InInt64, kmdb::InInt64, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetLastSuccessfulJobForAppId);
