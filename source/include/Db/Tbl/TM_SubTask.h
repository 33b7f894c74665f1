/*
 * Declares TM_SubTask: one row per subtask of a task, with a name of up to 511 characters, a type,
 * an operation, flags, its order within the task, deleted, uninstalled and defaultTask markers,
 * and subOperationType text. subTaskId is the key, the serial column and the sort order, and the
 * taskId index serves fetching all subtasks of one task.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define TM_SubTask_COLUMNS(COL) \
    COL(subTaskId, i) \
    COL(subTaskName, s, 511) \
    COL(taskId, i) \
    COL(subTaskType, i) \
    COL(operationType, i) \
    COL(flags, i) \
    COL(subTaskOrder, i) \
    COL(deleted, i) \
    COL(uninstalled, i) \
    COL(defaultTask, i) \
    COL(subOperationType, S)

KMDB_ROW_STRUCT(TM_SubTask, TM_SubTask_COLUMNS, KMDB_COPY_NONE);

struct TM_SubTask_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(TM_SubTask);
    static constexpr const char* name = "TM_SubTask";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/TM_SubTask";
    static constexpr const char* revision = "1.9.278.2";
    static constexpr const char* orderBy = "subTaskId";
    // The two literals join into one list; the first ends in ", " so that subTaskOrder and deleted
    // stay separate names.
    static constexpr const char* columnList = "subTaskId, subTaskName, taskId, subTaskType, operationType, flags, subTaskOrder, "
                                              "deleted, uninstalled, defaultTask, subOperationType";
    static constexpr const char* structDef = "i|s511|i|i|i|i|i|i|i|i|s|";
    static constexpr const char* keys[] = {"subTaskId"};
    static constexpr const char* serial = "subTaskId";
    // TM_Task has no family here, so the reference is checked nowhere.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"TM_Task", {{"taskId", "taskId"}}, false}
    };
    static constexpr const char* indexes[] = {"taskId"};
};
KMDB_SCHEMA_CLASS(TM_SubTask);

class TM_SubTask : public KMDBTable<TM_SubTask_def, TM_SubTask_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(TM_SubTask);
