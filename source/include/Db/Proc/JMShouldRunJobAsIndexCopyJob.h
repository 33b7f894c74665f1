/*
 * Declares the typed binding for JMShouldRunJobAsIndexCopyJob, which takes two integers and
 * returns one i column, shouldRunAsIndexCopyJob.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMShouldRunJobAsIndexCopyJob_COLUMNS(COL) \
    COL(shouldRunAsIndexCopyJob, i)

KMDB_ROW_STRUCT(JMShouldRunJobAsIndexCopyJob, JMShouldRunJobAsIndexCopyJob_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMShouldRunJobAsIndexCopyJob_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMShouldRunJobAsIndexCopyJob);
    static constexpr const char* name = "JMShouldRunJobAsIndexCopyJob";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMShouldRunJobAsIndexCopyJob";
    static constexpr const char* procStamp = "00d:0000000000000000";
    // The column name lacks the Job that follows Run in the class name, and columnList has to keep
    // that exact spelling to match COLUMNS.
    static constexpr const char* columnList = "shouldRunAsIndexCopyJob";
    static constexpr const char* structDef = "i|";
    // Two %d, in the same order as the two kmdb::InInt; inputs 7 and 12 give 7,12.
    static constexpr const char* inputFormat = "%d,%d";
};
KMDB_SCHEMA_CLASS(JMShouldRunJobAsIndexCopyJob);

// Inputs: zorbit id, application (subclient) id.
class JMShouldRunJobAsIndexCopyJob
    : public KMDBProcedure<JMShouldRunJobAsIndexCopyJob_def, JMShouldRunJobAsIndexCopyJob_t2, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMShouldRunJobAsIndexCopyJob);
