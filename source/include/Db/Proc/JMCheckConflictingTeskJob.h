/*
 * Declares JMCheckConflictingTeskJob, which takes five integer inputs and returns a row with two
 * integers, conflictingJobID and conflictingJobState.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMCheckConflictingTeskJob_COLUMNS(COL) \
    COL(conflictingJobID, i) \
    COL(conflictingJobState, i)

KMDB_ROW_STRUCT(JMCheckConflictingTeskJob, JMCheckConflictingTeskJob_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMCheckConflictingTeskJob_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMCheckConflictingTeskJob);
    static constexpr const char* name = "JMCheckConflictingTeskJob";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMCheckConflictingTeskJob";
    static constexpr const char* procStamp = "00010003006600070000";
    static constexpr const char* columnList = "conflictingJobID, conflictingJobState";
    /* One i| entry per integer column, in columnList order: conflictingJobID first, then
       conflictingJobState. */
    static constexpr const char* structDef = "i|i|";
    /* Five %d placeholders, matching the five kmdb::InInt template arguments. */
    static constexpr const char* inputFormat = "%d,%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMCheckConflictingTeskJob);

class JMCheckConflictingTeskJob : public KMDBProcedure<JMCheckConflictingTeskJob_def, JMCheckConflictingTeskJob_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMCheckConflictingTeskJob);
