/*
 * Declares JMGetClientPriority, which takes one integer input and returns a single integer column,
 * outPriority.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetClientPriority_COLUMNS(COL) \
    COL(outPriority, i)

KMDB_ROW_STRUCT(JMGetClientPriority, JMGetClientPriority_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetClientPriority_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetClientPriority);
    static constexpr const char* name = "JMGetClientPriority";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetClientPriority";
    static constexpr const char* procStamp = "00010001000200020000";
    static constexpr const char* columnList = "outPriority";
    /* With one integer column, structDef holds the single entry i|. */
    static constexpr const char* structDef = "i|";
    /* One %d for the single kmdb::InInt input. */
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMGetClientPriority);

class JMGetClientPriority : public KMDBProcedure<JMGetClientPriority_def, JMGetClientPriority_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetClientPriority);
