/*
 * Declares the dependency trigger table. Each row is one awaited event, numbered by the serial id
 * that JMDependencyTable rows point at through triggerId. A row names the awaited job, a trigger
 * code, a description, a volatile flag, and optionally a client by id and name. No foreign key is
 * declared, so this definition does not tie a trigger to its job's row.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMDependencyTriggerTable_COLUMNS(COL) \
    COL(id, i) \
    COL(jobId, i) \
    COL(triggerCode, i) \
    COL(triggerDesc, s, 1025) \
    COL(isVolatile, i) \
    COL(clientId, i) \
    COL(clientName, s, 256)

KMDB_ROW_STRUCT(JMDependencyTriggerTable, JMDependencyTriggerTable_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMDependencyTriggerTable_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMDependencyTriggerTable);
    static constexpr const char* name = "JMDependencyTriggerTable";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMDependencyTriggerTable";
    static constexpr const char* revision = "1.5.300.3";
    // Triggers are read in id order.
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, jobId, triggerCode, triggerDesc, isVolatile, clientId, clientName";
    static constexpr const char* structDef = "i|i|i|s1025|i|i|s256|";
    static constexpr const char* keys[] = {"id"};
    // id is both the only key and the serial column. A trigger therefore has its id only once it
    // is stored, and a wait that names it through triggerId can be written only after that.
    static constexpr const char* serial = "id";
    // Triggers are looked up by awaited job and code (also with the client,
    // when one is reused) and by awaited client and code.
    static constexpr const char* indexes[] = {"jobId, triggerCode, clientId", "clientId, triggerCode"};
};
KMDB_SCHEMA_CLASS(JMDependencyTriggerTable);

class JMDependencyTriggerTable : public KMDBTable<JMDependencyTriggerTable_def, JMDependencyTriggerTable_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMDependencyTriggerTable);
