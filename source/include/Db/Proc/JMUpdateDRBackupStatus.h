/*
 * Declares the typed binding for JMUpdateDRBackupStatus, which takes three integers and returns
 * one i column, errorCode. The COLUMNS macro, columnList and structDef each describe that one
 * column, and the class only inherits the KMDBProcedure constructors.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMUpdateDRBackupStatus_COLUMNS(COL) \
    COL(errorCode, i)

KMDB_ROW_STRUCT(JMUpdateDRBackupStatus, JMUpdateDRBackupStatus_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMUpdateDRBackupStatus_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMUpdateDRBackupStatus);
    static constexpr const char* name = "JMUpdateDRBackupStatus";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMUpdateDRBackupStatus";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "errorCode";
    static constexpr const char* structDef = "i|";
    /* Three %d for the three kmdb::InInt; inputs 5, 1, 0 give 5,1,0. */
    static constexpr const char* inputFormat = "%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMUpdateDRBackupStatus);

class JMUpdateDRBackupStatus : public KMDBProcedure<JMUpdateDRBackupStatus_def, JMUpdateDRBackupStatus_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMUpdateDRBackupStatus);
