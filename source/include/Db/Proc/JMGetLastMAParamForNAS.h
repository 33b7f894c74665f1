/*
 * Binds JMGetLastMAParamForNAS to KMDB: five ints and one 64-bit value go in, and each row holds a
 * b column and an unsized text.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetLastMAParamForNAS_COLUMNS(COL) \
    COL(lastJobId, b) \
    COL(lastMAParam, S)

// The row pairs a b field with an unsized S field and is declared with no copying.
KMDB_ROW_STRUCT(JMGetLastMAParamForNAS, JMGetLastMAParamForNAS_COLUMNS, KMDB_COPY_NONE);

// Inputs: zorbit id, job id (64-bit), subclient id, operation type, phase,
// backup level.
struct JMGetLastMAParamForNAS_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetLastMAParamForNAS);
    static constexpr const char* name = "JMGetLastMAParamForNAS";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetLastMAParamForNAS";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "lastJobId, lastMAParam";
    static constexpr const char* structDef = "b|s|";
    // The second slot is %lld, matching the kmdb::InInt64 that is second in the class's list; the
    // other five slots are %d.
    static constexpr const char* inputFormat = "%d,%lld,%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetLastMAParamForNAS);

class JMGetLastMAParamForNAS
    : public KMDBProcedure<JMGetLastMAParamForNAS_def, JMGetLastMAParamForNAS_t2, kmdb::InInt, kmdb::InInt64, kmdb::InInt,
                           kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetLastMAParamForNAS);
