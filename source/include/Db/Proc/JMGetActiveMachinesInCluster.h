/*
 * Declares JMGetActiveMachinesInCluster, which takes one integer input and has a result row of one
 * integer column, r_clientId.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetActiveMachinesInCluster_COLUMNS(COL) \
    COL(r_clientId, i)

KMDB_ROW_STRUCT(JMGetActiveMachinesInCluster, JMGetActiveMachinesInCluster_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetActiveMachinesInCluster_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetActiveMachinesInCluster);
    static constexpr const char* name = "JMGetActiveMachinesInCluster";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetActiveMachinesInCluster";
    static constexpr const char* procStamp = "00010002027800020000";
    static constexpr const char* columnList = "r_clientId";
    static constexpr const char* structDef = "i|";
    /* A single %d for the one kmdb::InInt input. */
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMGetActiveMachinesInCluster);

/* Like the other procedure classes here, this class only inherits KMDBProcedure's constructors. */
class JMGetActiveMachinesInCluster
    : public KMDBProcedure<JMGetActiveMachinesInCluster_def, JMGetActiveMachinesInCluster_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetActiveMachinesInCluster);
