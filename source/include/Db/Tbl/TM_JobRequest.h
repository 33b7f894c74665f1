/*
 * Declares TM_JobRequest: one row per job request, naming its task, subtask, subtask type,
 * operation, initiator, user and creation time, with subOperationType as open-length text.
 * jobRequestId is the key, the serial column and the sort order, and TM_Jobs rows reference it.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define TM_JobRequest_COLUMNS(COL) \
    COL(jobRequestId, i) \
    COL(taskId, i) \
    COL(subTaskId, i) \
    COL(subTaskType, i) \
    COL(operationType, i) \
    COL(initiatedFrom, i) \
    COL(userId, i) \
    COL(created, i) \
    COL(subOperationType, S)

KMDB_ROW_STRUCT(TM_JobRequest, TM_JobRequest_COLUMNS, KMDB_COPY_NONE);

struct TM_JobRequest_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(TM_JobRequest);
    static constexpr const char* name = "TM_JobRequest";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/TM_JobRequest";
    static constexpr const char* revision = "1.3.278.3";
    static constexpr const char* orderBy = "jobRequestId";
    // Names the same columns in the same order as the COL macro and structDef. Here created is an
    // i column, not an x as in TM_JobSyntheticRequest.
    static constexpr const char* columnList =
        "jobRequestId, taskId, subTaskId, subTaskType, operationType, initiatedFrom, userId, created, subOperationType";
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|s|";
    static constexpr const char* keys[] = {"jobRequestId"};
    static constexpr const char* serial = "jobRequestId";
    // The newest request of a task is looked up by task.
    static constexpr const char* indexes[] = {"taskId"};
};
KMDB_SCHEMA_CLASS(TM_JobRequest);

class TM_JobRequest : public KMDBTable<TM_JobRequest_def, TM_JobRequest_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(TM_JobRequest);
