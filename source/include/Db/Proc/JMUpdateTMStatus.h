/*
 * Declares the typed binding for JMUpdateTMStatus, which takes two integers and returns one i
 * column. That column is named retCode, unlike the errorCode columns of JMUpdateDRBackupStatus and
 * JMUpdateSnapTapeWF, so callers read it by this name.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMUpdateTMStatus_COLUMNS(COL) \
    COL(retCode, i)

KMDB_ROW_STRUCT(JMUpdateTMStatus, JMUpdateTMStatus_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMUpdateTMStatus_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMUpdateTMStatus);
    static constexpr const char* name = "JMUpdateTMStatus";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMUpdateTMStatus";
    static constexpr const char* procStamp = "00010002001200030000";
    static constexpr const char* columnList = "retCode";
    static constexpr const char* structDef = "i|";
    // Two %d for the two kmdb::InInt; inputs 42 and 1 give 42,1.
    static constexpr const char* inputFormat = "%d,%d";
};
KMDB_SCHEMA_CLASS(JMUpdateTMStatus);

// Inputs: job id (low 32 bits), the job's submission status.
class JMUpdateTMStatus : public KMDBProcedure<JMUpdateTMStatus_def, JMUpdateTMStatus_t2, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMUpdateTMStatus);
