/*
 * Declares the KMDB binding for JMGetLocalizedMessage: an int and a quoted text go in, and each
 * row holds an int id and two texts sized 8001.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetLocalizedMessage_COLUMNS(COL) \
    COL(r_MessageId, i) \
    COL(r_LocalizedMessage, s, 8001) \
    COL(r_ErrorCode, s, 8001)

KMDB_ROW_STRUCT(JMGetLocalizedMessage, JMGetLocalizedMessage_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetLocalizedMessage_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetLocalizedMessage);
    static constexpr const char* name = "JMGetLocalizedMessage";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetLocalizedMessage";
    static constexpr const char* procStamp = "00010002030200010000";
    static constexpr const char* columnList = "r_MessageId, r_LocalizedMessage, r_ErrorCode";
    static constexpr const char* structDef = "i|s8001|s8001|";
    // %d for the kmdb::InInt, then '%s' for the kmdb::InText, which arrives single-quoted.
    static constexpr const char* inputFormat = "%d,'%s'";
};
KMDB_SCHEMA_CLASS(JMGetLocalizedMessage);

// Inputs: the locale id and a failure-reason id list.
class JMGetLocalizedMessage : public KMDBProcedure<JMGetLocalizedMessage_def, JMGetLocalizedMessage_t2, kmdb::InInt, kmdb::InText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetLocalizedMessage);
