/*
 * Declares the JMAddJobPendingParam procedure. Its result row holds an integer r_MsgId and a text
 * r_ErrorStr sized 256. The _def struct carries the matching name and column strings, and the
 * class binds them to a single integer input.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMAddJobPendingParam_COLUMNS(COL) \
    COL(r_MsgId, i) \
    COL(r_ErrorStr, s, 256)

KMDB_ROW_STRUCT(JMAddJobPendingParam, JMAddJobPendingParam_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMAddJobPendingParam_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMAddJobPendingParam);
    static constexpr const char* name = "JMAddJobPendingParam";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMAddJobPendingParam";
    static constexpr const char* procStamp = "00010007020000050000";
    static constexpr const char* columnList = "r_MsgId, r_ErrorStr";
    static constexpr const char* structDef = "i|s256|";
    /* One %d placeholder for the one kmdb::InInt input, in the order of the class template
       arguments. */
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMAddJobPendingParam);

class JMAddJobPendingParam : public KMDBProcedure<JMAddJobPendingParam_def, JMAddJobPendingParam_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMAddJobPendingParam);
