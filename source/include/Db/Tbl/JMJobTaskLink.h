/*
 * Declares JMJobTaskLink, whose rows tie a jobId to backup, restore and admin task ids along with
 * level, operation type, status, user and schedule run, numbered by the serial ID column. The
 * X-macro column list feeds KMDB_ROW_STRUCT, while columnList and structDef spell the same
 * fourteen columns as text in the same order. Its three foreign keys point at scheduled-task
 * tables with the false flag, so a link is not removed with its task.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMJobTaskLink_COLUMNS(COL) \
    COL(ID, i) \
    COL(bkpTaskID, i) \
    COL(rstTaskID, i) \
    COL(adminTaskID, i) \
    COL(appid, i) \
    COL(bkpLevel, i) \
    COL(timeStamp, i) \
    COL(jobId, i) \
    COL(opType, i) \
    COL(initFrom, i) \
    COL(status, i) \
    COL(userId, i) \
    COL(scheduleRunId, b) \
    COL(zorbitId, i)

KMDB_ROW_STRUCT(JMJobTaskLink, JMJobTaskLink_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMJobTaskLink_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMJobTaskLink);
    static constexpr const char* name = "JMJobTaskLink";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMJobTaskLink";
    static constexpr const char* revision = "1.7.210.1";
    static constexpr const char* orderBy = "ID";
    static constexpr const char* columnList =
        "ID, bkpTaskID, rstTaskID, adminTaskID, appid, bkpLevel, timeStamp, jobId, opType, initFrom, status, userId, scheduleRunId, zorbitId";
    // One pipe-terminated type code per column, in columnList order; scheduleRunId, the thirteenth
    // column, is the only b. Any column change has to be made in all three lists together.
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|i|i|i|b|i|";
    static constexpr const char* keys[] = {"ID"};
    static constexpr const char* serial = "ID";
    // The scheduled tasks are the task manager's; a link does not go with them.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"SchedBackupTask", {{"bkpTaskID", "id"}}, false},
        {"SchedRestoreTask", {{"rstTaskID", "id"}}, false},
        {"SchedAdminTask", {{"adminTaskID", "id"}}, false}
    };
};
KMDB_SCHEMA_CLASS(JMJobTaskLink);

class JMJobTaskLink : public KMDBTable<JMJobTaskLink_def, JMJobTaskLink_t2> {
public:
    using KMDBTable::KMDBTable;
    // Builds the where clause for this row from its loaded ID, e.g. ID 42 gives ID=42; ID is both
    // the only key column and the serial one, so the clause names a single row.
    KMDB_PRIMARY_WHERE("ID=%d", m_row.ID)
};
KMDB_REGISTER(JMJobTaskLink);
