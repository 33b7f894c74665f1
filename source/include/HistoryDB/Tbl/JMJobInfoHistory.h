/*
 * Declares JMJobInfoHistory, a table of job records holding job and zorbit ids, operation and
 * sub-operation types, state, rstTaskId, SIDBStoreId, flags and createTime. Unlike the other
 * tables here, it names a database, declares no keys or orderBy, and its class adds
 * KMDB_SET_VALUES_FROM_ROW.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMJobInfoHistory_COLUMNS(COL) \
    COL(jobId, i) \
    COL(zorbitId, i) \
    COL(opType, i) \
    COL(subOpType, i) \
    COL(state, i) \
    COL(rstTaskId, i) \
    COL(SIDBStoreId, i) \
    COL(flags, i) \
    COL(createTime, x)

KMDB_ROW_STRUCT(JMJobInfoHistory, JMJobInfoHistory_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMJobInfoHistory_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMJobInfoHistory);
    static constexpr const char* name = "JMJobInfoHistory";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr int database = 5;
    static constexpr const char* headerPath = "source/include/HistoryDB/Tbl/JMJobInfoHistory";
    static constexpr const char* revision = "1.1.2.3";
    static constexpr const char* columnList = "jobId, zorbitId, opType, subOpType, state, rstTaskId, SIDBStoreId, flags, createTime";
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|x|";
    /* With no keys declared, the jobId, zorbitId index is the only access path this definition
       gives. */
    static constexpr const char* indexes[] = {"jobId, zorbitId"};
};
KMDB_SCHEMA_CLASS(JMJobInfoHistory);

class JMJobInfoHistory : public KMDBTable<JMJobInfoHistory_def, JMJobInfoHistory_t2> {
public:
    using KMDBTable::KMDBTable;
    /* This is the only table class here that adds a macro beyond the inherited constructors. */
    KMDB_SET_VALUES_FROM_ROW
};
KMDB_REGISTER(JMJobInfoHistory);
