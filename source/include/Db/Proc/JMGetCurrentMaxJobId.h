/*
 * Declares JMGetCurrentMaxJobId, a procedure with no inputs that returns a single integer column,
 * currentMaxJobID.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetCurrentMaxJobId_COLUMNS(COL) \
    COL(currentMaxJobID, i)

KMDB_ROW_STRUCT(JMGetCurrentMaxJobId, JMGetCurrentMaxJobId_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetCurrentMaxJobId_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetCurrentMaxJobId);
    static constexpr const char* name = "JMGetCurrentMaxJobId";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetCurrentMaxJobId";
    static constexpr const char* procStamp = "00010001005200020000";
    static constexpr const char* columnList = "currentMaxJobID";
    /* No inputFormat follows, in step with the class below listing no kmdb input types after its
       row type. */
    static constexpr const char* structDef = "i|";
};
KMDB_SCHEMA_CLASS(JMGetCurrentMaxJobId);

/* Only the definition struct and the row type are given as template arguments, so callers pass no
   input values. */
class JMGetCurrentMaxJobId : public KMDBProcedure<JMGetCurrentMaxJobId_def, JMGetCurrentMaxJobId_t2> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetCurrentMaxJobId);
