/*
 * Binds the JMGetDependencyList procedure to a row struct, a definition and a procedure class; it
 * takes one int and yields rows of four int columns.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetDependencyList_COLUMNS(COL) \
    COL(dependantJobId, i) \
    COL(dependsOnJobId, i) \
    COL(dirtyFlag, i) \
    COL(triggerCode, i)

KMDB_ROW_STRUCT(JMGetDependencyList, JMGetDependencyList_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetDependencyList_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetDependencyList);
    static constexpr const char* name = "JMGetDependencyList";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetDependencyList";
    static constexpr const char* procStamp = "00010004005600010000";
    static constexpr const char* columnList = "dependantJobId, dependsOnJobId, dirtyFlag, triggerCode";
    /* One i per column, in column order; adding a COL needs a matching i| here and a name in
       columnList at the same position. */
    static constexpr const char* structDef = "i|i|i|i|";
    /* A single %d, matching the one kmdb::InInt argument of the class. */
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMGetDependencyList);

class JMGetDependencyList : public KMDBProcedure<JMGetDependencyList_def, JMGetDependencyList_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetDependencyList);
