/*
 * Declares the KMDB binding for JMGetLastJobWithBackupCopyDone: two int inputs, and rows holding
 * the single int o_lastJobId.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetLastJobWithBackupCopyDone_COLUMNS(COL) \
    COL(o_lastJobId, i)

/* A one-int row, copied member by member. */
KMDB_ROW_STRUCT(JMGetLastJobWithBackupCopyDone, JMGetLastJobWithBackupCopyDone_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetLastJobWithBackupCopyDone_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetLastJobWithBackupCopyDone);
    static constexpr const char* name = "JMGetLastJobWithBackupCopyDone";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetLastJobWithBackupCopyDone";
    static constexpr const char* procStamp = "00010001000400030000";
    static constexpr const char* columnList = "o_lastJobId";
    static constexpr const char* structDef = "i|";
    /* Two %d slots; a call supplies both kmdb::InInt values, with the first argument filling the
       first slot. */
    static constexpr const char* inputFormat = "%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetLastJobWithBackupCopyDone);

/* The class only inherits constructors from its KMDBProcedure base. */
class JMGetLastJobWithBackupCopyDone : public KMDBProcedure<JMGetLastJobWithBackupCopyDone_def, JMGetLastJobWithBackupCopyDone_t2, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetLastJobWithBackupCopyDone);
