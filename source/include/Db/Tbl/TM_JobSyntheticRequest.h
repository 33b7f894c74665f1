/*
 * Declares TM_JobSyntheticRequest: one row per synthetic request, tying a task and subtask to a
 * subclient, backup set, instance, application type, client and user, with five x timestamps, a
 * status and flags. syntheticRequestId is the key, the serial column and the sort order, and the
 * status index serves lookups that go by status alone.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define TM_JobSyntheticRequest_COLUMNS(COL) \
    COL(syntheticRequestId, i) \
    COL(taskId, i) \
    COL(subTaskId, i) \
    COL(subclientId, i) \
    COL(backupsetId, i) \
    COL(instanceId, i) \
    COL(appTypeId, i) \
    COL(clientId, i) \
    COL(userId, i) \
    COL(created, x) \
    COL(modified, x) \
    COL(lastSynthetic, x) \
    COL(lastFull, x) \
    COL(lastIncremental, x) \
    COL(status, i) \
    COL(flags, i)

// Rows are copied memberwise, and every column is a fixed-size i or x.
KMDB_ROW_STRUCT(TM_JobSyntheticRequest, TM_JobSyntheticRequest_COLUMNS, KMDB_COPY_MEMBERWISE);

struct TM_JobSyntheticRequest_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(TM_JobSyntheticRequest);
    static constexpr const char* name = "TM_JobSyntheticRequest";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/TM_JobSyntheticRequest";
    static constexpr const char* revision = "1.2.12.4";
    static constexpr const char* orderBy = "syntheticRequestId";
    // The adjacent literals join into one string, so each piece must end with ", " or two column
    // names run together.
    static constexpr const char* columnList = "syntheticRequestId, taskId, subTaskId, subclientId, backupsetId, instanceId, "
                                              "appTypeId, clientId, userId, created, modified, lastSynthetic, lastFull, "
                                              "lastIncremental, status, flags";
    // Nine i codes, then five x codes for created through lastIncremental, then two i codes for
    // status and flags.
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|x|x|x|x|x|i|i|";
    static constexpr const char* keys[] = {"syntheticRequestId"};
    static constexpr const char* serial = "syntheticRequestId";
    // TM_Task has no family here, so the reference is checked nowhere.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"TM_Task", {{"taskId", "taskId"}}, false}
    };
    // Waiting requests are looked for by status alone.
    static constexpr const char* indexes[] = {"status"};
};
KMDB_SCHEMA_CLASS(TM_JobSyntheticRequest);

class TM_JobSyntheticRequest : public KMDBTable<TM_JobSyntheticRequest_def, TM_JobSyntheticRequest_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(TM_JobSyntheticRequest);
