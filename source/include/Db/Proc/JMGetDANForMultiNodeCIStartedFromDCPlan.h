/*
 * Declares the row layout, the fixed definition and the procedure wrapper for
 * JMGetDANForMultiNodeCIStartedFromDCPlan, then registers it with KMDB. The column macro,
 * columnList and structDef must list the same columns in the same order. inputFormat must hold one
 * specifier for each input argument of the class.
 */
#pragma once
#include "Db/KMDBFamily.h"

// Each COL entry gives a column name, a type letter and, for s, a size; dataAccessNodeName's 511
// reappears in structDef as s511.
#define JMGetDANForMultiNodeCIStartedFromDCPlan_COLUMNS(COL) \
    COL(dataAccessNodeId, i) \
    COL(dataAccessNodeName, s, 511)

KMDB_ROW_STRUCT(JMGetDANForMultiNodeCIStartedFromDCPlan, JMGetDANForMultiNodeCIStartedFromDCPlan_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetDANForMultiNodeCIStartedFromDCPlan_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetDANForMultiNodeCIStartedFromDCPlan);
    static constexpr const char* name = "JMGetDANForMultiNodeCIStartedFromDCPlan";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetDANForMultiNodeCIStartedFromDCPlan";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "dataAccessNodeId, dataAccessNodeName";
    static constexpr const char* structDef = "i|s511|";
    static constexpr const char* inputFormat = "%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetDANForMultiNodeCIStartedFromDCPlan);

// Inputs: the caller's three identifiers, in the order it receives them.
class JMGetDANForMultiNodeCIStartedFromDCPlan
    : public KMDBProcedure<JMGetDANForMultiNodeCIStartedFromDCPlan_def, JMGetDANForMultiNodeCIStartedFromDCPlan_t2, kmdb::InInt,
                           kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetDANForMultiNodeCIStartedFromDCPlan);
