/*
 * Declares JMOracleRACStreamInfo, which holds, for each RAC instance and host of a job, the data
 * and log streams needed and allocated, plus a status. Like JMOracleRACClientsUsed it has no keys
 * or orderBy. Its rows hang off JMJobInfo rather than JMJobStats, so they last only while the
 * job's live row does.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMOracleRACStreamInfo_COLUMNS(COL) \
    COL(jobId, i) \
    COL(racInstanceId, i) \
    COL(racHostId, i) \
    COL(dataStreamsNeeded, i) \
    COL(dataStreamsAllocated, i) \
    COL(logsStreamsNeeded, i) \
    COL(logsStreamsAllocated, i) \
    COL(status, i) \
    COL(zorbitId, i)

KMDB_ROW_STRUCT(JMOracleRACStreamInfo, JMOracleRACStreamInfo_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMOracleRACStreamInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMOracleRACStreamInfo);
    static constexpr const char* name = "JMOracleRACStreamInfo";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMOracleRACStreamInfo";
    static constexpr const char* revision = "1.8.202.1";
    // zorbitId is the last column here, not the second as in JMOracleRACClientsUsed; structDef
    // follows this order.
    static constexpr const char* columnList = "jobId, racInstanceId, racHostId, dataStreamsNeeded, dataStreamsAllocated, logsStreamsNeeded, logsStreamsAllocated, status, zorbitId";
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|";
    // A node's stream counts live as long as the job's live row.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobInfo", {{"jobId", "jobId"}, {" zorbitId", "zorbitId"}}, true}
    };
    // Matches the foreign key's columns, giving per-job lookups on a table with no key.
    static constexpr const char* indexes[] = {"jobId, zorbitId"};
};
KMDB_SCHEMA_CLASS(JMOracleRACStreamInfo);

class JMOracleRACStreamInfo : public KMDBTable<JMOracleRACStreamInfo_def, JMOracleRACStreamInfo_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMOracleRACStreamInfo);
