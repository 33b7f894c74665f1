/*
 * Declares JMOracleRACClientsUsed, with one row per RAC instance and host used in a phase and
 * attempt of a job, plus a flag for the control host. It names no keys, serial column or orderBy.
 * That leaves the jobId, zorbitId index as its only declared access path. Rows go with the job's
 * JMJobStats row.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMOracleRACClientsUsed_COLUMNS(COL) \
    COL(jobId, i) \
    COL(zorbitId, i) \
    COL(phaseNumber, i) \
    COL(attemptNumber, i) \
    COL(racInstanceId, i) \
    COL(racHostId, i) \
    COL(isControlHost, i)

KMDB_ROW_STRUCT(JMOracleRACClientsUsed, JMOracleRACClientsUsed_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMOracleRACClientsUsed_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMOracleRACClientsUsed);
    static constexpr const char* name = "JMOracleRACClientsUsed";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMOracleRACClientsUsed";
    static constexpr const char* revision = "1.5.202.3";
    static constexpr const char* columnList = "jobId, zorbitId, phaseNumber, attemptNumber, racInstanceId, racHostId, isControlHost";
    // Seven int columns give seven i codes, in columnList order.
    static constexpr const char* structDef = "i|i|i|i|i|i|i|";
    // Never deleted on their own: the hosts a job used go with its master row.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {" zorbitId", "zorbitId"}}, true}
    };
    // Covers exactly the foreign key's columns, so a job's rows can be reached when its JMJobStats
    // row goes.
    static constexpr const char* indexes[] = {"jobId, zorbitId"};
};
KMDB_SCHEMA_CLASS(JMOracleRACClientsUsed);

class JMOracleRACClientsUsed : public KMDBTable<JMOracleRACClientsUsed_def, JMOracleRACClientsUsed_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMOracleRACClientsUsed);
