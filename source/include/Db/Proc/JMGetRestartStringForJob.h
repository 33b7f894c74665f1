/*
 * Declares the typed binding for JMGetRestartStringForJob, which takes two integers and returns
 * one S column, restartString. Because that column is an S, the row struct is declared with
 * KMDB_COPY_NONE, and structDef records it as s| with no length.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetRestartStringForJob_COLUMNS(COL) \
    COL(restartString, S)

KMDB_ROW_STRUCT(JMGetRestartStringForJob, JMGetRestartStringForJob_COLUMNS, KMDB_COPY_NONE);

struct JMGetRestartStringForJob_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetRestartStringForJob);
    static constexpr const char* name = "JMGetRestartStringForJob";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetRestartStringForJob";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "restartString";
    static constexpr const char* structDef = "s|";
    /* Two %d for the two kmdb::InInt; inputs 10 and 0 give 10,0. */
    static constexpr const char* inputFormat = "%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetRestartStringForJob);

class JMGetRestartStringForJob : public KMDBProcedure<JMGetRestartStringForJob_def, JMGetRestartStringForJob_t2, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetRestartStringForJob);
