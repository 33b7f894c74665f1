/*
 * Binds the JMAddJobRetentionInfo procedure to a result row holding one integer, errorCode. The
 * procedure takes a 64-bit input followed by an integer input.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMAddJobRetentionInfo_COLUMNS(COL) \
    COL(errorCode, i)

KMDB_ROW_STRUCT(JMAddJobRetentionInfo, JMAddJobRetentionInfo_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMAddJobRetentionInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMAddJobRetentionInfo);
    static constexpr const char* name = "JMAddJobRetentionInfo";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMAddJobRetentionInfo";
    static constexpr const char* procStamp = "00010001000200050000";
    static constexpr const char* columnList = "errorCode";
    static constexpr const char* structDef = "i|";
    // %lld pairs with kmdb::InInt64 and %d pairs with kmdb::InInt. The placeholders must follow
    // the template argument order that comes after the row type.
    static constexpr const char* inputFormat = "%lld,%d";
};
KMDB_SCHEMA_CLASS(JMAddJobRetentionInfo);

// Inputs: job id, zorbit id.
class JMAddJobRetentionInfo
    : public KMDBProcedure<JMAddJobRetentionInfo_def, JMAddJobRetentionInfo_t2, kmdb::InInt64, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMAddJobRetentionInfo);
