/*
 * Declares JMDeleteJMJobOptions, which takes a 64-bit input followed by two integers and returns
 * one integer column, errorCode.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMDeleteJMJobOptions_COLUMNS(COL) \
    COL(errorCode, i)

KMDB_ROW_STRUCT(JMDeleteJMJobOptions, JMDeleteJMJobOptions_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMDeleteJMJobOptions_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMDeleteJMJobOptions);
    static constexpr const char* name = "JMDeleteJMJobOptions";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMDeleteJMJobOptions";
    static constexpr const char* procStamp = "00010001000200020000";
    static constexpr const char* columnList = "errorCode";
    static constexpr const char* structDef = "i|";
    // %lld comes first for the kmdb::InInt64 input, then %d,%d for the two kmdb::InInt inputs, in
    // template order.
    static constexpr const char* inputFormat = "%lld,%d,%d";
};
KMDB_SCHEMA_CLASS(JMDeleteJMJobOptions);

// Inputs: job id, zorbit id, attribute id.
class JMDeleteJMJobOptions
    : public KMDBProcedure<JMDeleteJMJobOptions_def, JMDeleteJMJobOptions_t2, kmdb::InInt64, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMDeleteJMJobOptions);
