/*
 * Declares TM_Jobs: one row per job, keyed and ordered by jobId, linking it to the TM_JobRequest
 * row it came from, with a predecessor, a status and a timeToStart. jobId and predecessor share
 * the b type.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define TM_Jobs_COLUMNS(COL) \
    COL(jobId, b) \
    COL(jobRequestId, i) \
    COL(predecessor, b) \
    COL(status, i) \
    COL(timeToStart, x)

KMDB_ROW_STRUCT(TM_Jobs, TM_Jobs_COLUMNS, KMDB_COPY_MEMBERWISE);

struct TM_Jobs_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(TM_Jobs);
    static constexpr const char* name = "TM_Jobs";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/TM_Jobs";
    static constexpr const char* revision = "1.4.208.4";
    static constexpr const char* orderBy = "jobId";
    static constexpr const char* columnList = "jobId, jobRequestId, predecessor, status, timeToStart";
    // The b codes stand for jobId and predecessor, and the single x stands for timeToStart.
    static constexpr const char* structDef = "b|i|b|i|x|";
    static constexpr const char* keys[] = {"jobId"};
    // The task manager owns both rows; nothing here deletes a request.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"TM_JobRequest", {{"jobRequestId", "jobRequestId"}}, false}
    };
};
KMDB_SCHEMA_CLASS(TM_Jobs);

class TM_Jobs : public KMDBTable<TM_Jobs_def, TM_Jobs_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(TM_Jobs);
