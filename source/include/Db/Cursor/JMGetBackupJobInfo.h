/*
 * Reads one row per job in JMBkpJobInfo that also has a JMJobInfo row with the same jobId and
 * zorbitId and an APP_Application row for its applicationId, filtered by the caller's condition
 * and ordered by job id. The client, app type, instance and backup set come from that application
 * row, and the job's state from displayState.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetBackupJobInfo_COLUMNS(COL) \
    COL(jobId, i) \
    COL(opType, i) \
    COL(zorbitId, i) \
    COL(clientId, i) \
    COL(appType, i) \
    COL(instanceId, i) \
    COL(backupSetId, i) \
    COL(appId, i) \
    COL(currentPolicy, i) \
    COL(bkpLevel, i) \
    COL(state, i) \
    COL(combPriority, i) \
    COL(currentPhase, i) \
    COL(jobStartTime, i) \
    COL(attemptStartTime, i) \
    COL(compBytes, b) \
    COL(unCompBytes, b) \
    COL(filesToXfer, b) \
    COL(filesXfered, b) \
    COL(oraSubLevel, i) \
    COL(initFrom, i) \
    COL(bkpOptions, i) \
    COL(bkpattributes, b) \
    COL(bkpAttributesEx, b)

KMDB_ROW_STRUCT(JMGetBackupJobInfo, JMGetBackupJobInfo_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetBackupJobInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetBackupJobInfo);
    static constexpr const char* name = "JMGetBackupJobInfo";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "source/include/Db/Cursor/JMGetBackupJobInfo";
    static constexpr const char* columnList = "jobId, opType, zorbitId, clientId, appType, instanceId, backupSetId, appId, currentPolicy, bkpLevel, state, combPriority, currentPhase, jobStartTime, attemptStartTime, compBytes, unCompBytes, filesToXfer, filesXfered, oraSubLevel, initFrom, bkpOptions, bkpattributes, bkpAttributesEx";
    /* One letter per COL entry, in the same order: fifteen i, four b, three i, two b; a column
       added to the COL list needs its letter here and its name in columnList at the same position. */
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|b|b|b|b|i|i|i|b|b|";
    /* The SELECT follows the COL list item for item even where the names differ (appTypeId for
       appType, displayState for state, applicationId for appId), so keep both in the same order
       when changing either. The condition fills %s unchanged and may name columns of any of the
       three joined tables. */
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON \n"
        "\tSELECT jobID = JMJobInfo.jobId, \n"
        "\t\topType, \n"
        "\t\tJMJobInfo.zorbitId, \n"
        "\t\tAPP_Application.clientId, \n"
        "\t\tAPP_Application.appTypeId, \n"
        "\t\tAPP_Application.instance, \n"
        "\t\tAPP_Application.backupSet, \n"
        "\t\tapplicationId, \n"
        "\t\tcurrentPolicy, \n"
        "\t\tbkpLevel, \n"
        "\t\tdisplayState, \n"
        "\t\tcombPriority, \n"
        "\t\tcurrentPhase, \n"
        "\t\tjobStartTime, \n"
        "\t\tattemptStartTime, \n"
        "\t\tcompBytes, \n"
        "\t\tunCompBytes, \n"
        "\t\tfilesToXfer, \n"
        "\t\tfilesXfered, \n"
        "\t\toraSubLevel, \n"
        "\t\tinitFrom, \n"
        "\t\tbkpOptions, \n"
        "\t\tbkpattributes, \n"
        "\t\tbkpAttributesEx \n"
        "\tFROM JMBkpJobInfo \n"
        "\tINNER JOIN JMJobInfo ON \n"
        "\tJMBkpJobInfo.jobId = JMJobInfo.jobId AND \n"
        "\tJMBkpJobInfo.zorbitId = JMJobInfo.zorbitId \n"
        "\tINNER JOIN APP_Application ON \n"
        "\tJMBkpJobInfo.applicationId = APP_Application.id \n"
        "\tWHERE %s \n"
        "\tORDER BY JMJobInfo.jobId \n"
        "\tSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(JMGetBackupJobInfo);

class JMGetBackupJobInfo : public KMDBCursor<JMGetBackupJobInfo_def, JMGetBackupJobInfo_t2, kmdb::CurSql> {
public:
    using KMDBCursor::KMDBCursor;
};
KMDB_REGISTER(JMGetBackupJobInfo);
