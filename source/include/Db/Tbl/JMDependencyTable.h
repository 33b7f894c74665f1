#pragma once
#include "Db/KMDBFamily.h"

#define JMDependencyTable_COLUMNS(COL) \
    COL(jobId, i) \
    COL(triggerId, i) \
    COL(dirtyFlag, i)

KMDB_ROW_STRUCT(JMDependencyTable, JMDependencyTable_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMDependencyTable_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMDependencyTable);
    static constexpr const char* name = "JMDependencyTable";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMDependencyTable";
    static constexpr const char* revision = "1.5.56.2";
    static constexpr const char* columnList = "jobId, triggerId, dirtyFlag";
    static constexpr const char* structDef = "i|i|i|";
    // A wait means nothing without its trigger: deleting a trigger frees its waits.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMDependencyTriggerTable", {{"triggerId", "id"}}, true}
    };
    // The waits of one job are read, re-flagged and deleted together.
    static constexpr const char* indexes[] = {"jobId"};
};
KMDB_SCHEMA_CLASS(JMDependencyTable);

class JMDependencyTable : public KMDBTable<JMDependencyTable_def, JMDependencyTable_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMDependencyTable);
