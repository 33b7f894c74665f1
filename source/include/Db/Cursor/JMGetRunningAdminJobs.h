/*
 * Lists admin jobs for display: jobs still running, from JMAdminJobInfoTable joined to JMJobInfo,
 * are merged by UNION with finished jobs from JMAdminJobStatsTable. Each row carries the job's
 * client, app type, instance, backup set, subclient and policy names, plus a failure reason
 * localized for the caller's locale. isActive shows which of the two sources the row came from.
 */
#pragma once
#include "Db/KMDBFamily.h"

/* For running jobs, state, combPriority and jobStartTime hold displayState, combPriority and
   jobStartTime; for finished jobs they hold status, priority and servStart. storagePolicy and
   ERBkpLevel come from archGrpID and ER_BkpLevel in both cases. */
#define JMGetRunningAdminJobs_COLUMNS(COL) \
    COL(jobID, i) \
    COL(opType, i) \
    COL(zorbitId, i) \
    COL(clientId, i) \
    COL(clientName, s, 1021) \
    COL(appType, i) \
    COL(appTypeName, s, 129) \
    COL(instance, i) \
    COL(instanceName, s, 2049) \
    COL(backupSet, i) \
    COL(backupSetName, s, 513) \
    COL(appId, i) \
    COL(subclientName, s, 513) \
    COL(storagePolicy, i) \
    COL(storagePolicyName, u, 577) \
    COL(ERBkpLevel, i) \
    COL(state, i) \
    COL(combPriority, i) \
    COL(currentPhase, i) \
    COL(currentPhaseName, s, 65) \
    COL(jobStartTime, i) \
    COL(libraryList, s, 4097) \
    COL(driveList, s, 4097) \
    COL(initFrom, i) \
    COL(failureReason, s, 2049) \
    COL(isActive, i) \
    COL(percentcomplete, i)

KMDB_ROW_STRUCT(JMGetRunningAdminJobs, JMGetRunningAdminJobs_COLUMNS, KMDB_COPY_CTOR);

struct JMGetRunningAdminJobs_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetRunningAdminJobs);
    static constexpr const char* name = "JMGetRunningAdminJobs";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "source/include/Db/Cursor/JMGetRunningAdminJobs";
    static constexpr const char* columnList = "jobID, opType, zorbitId, clientId, clientName, appType, appTypeName, instance, instanceName, backupSet, backupSetName, appId, subclientName, storagePolicy, storagePolicyName, ERBkpLevel, state, combPriority, currentPhase, currentPhaseName, jobStartTime, libraryList, driveList, initFrom, failureReason, isActive, percentcomplete";
    /* Letters and sizes follow the COL list one to one. The query casts currentPhaseName to 64
       characters against a size of 65 here, and libraryList and driveList to 2048 against 4097. */
    static constexpr const char* structDef = "i|i|i|i|s1021|i|s129|i|s2049|i|s513|i|s513|i|u577|i|i|i|i|s65|i|s4097|s4097|i|s2049|i|i|";
    /* Arguments in order: locale id, the condition on running jobs, the row limit for finished
       jobs, and the condition on finished jobs; each condition is pasted as written, and TOP
       applies only to the second SELECT. An appID of 0 gives empty names and, through the left
       join and ISNULL, 0 ids. An archGrpID of 0 gives an empty policy name, and one with no
       archGroup row gives 'Unavailable'. Finished rows report phase 0, an empty phase name and
       lists, and percentcomplete -1. */
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON \n"
        "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED \n"
        "DECLARE @localeId integer \n"
        "SET @localeId = %d \n"
        "\tSELECT jobID = JMJobInfo.jobId, \n"
        "\t\tJMJobInfo.opType, \n"
        "\t\tJMJobInfo.zorbitId, \n"
        "\t\tclientId = ISNULL(APP_Application.clientId,0), clientName = CASE WHEN JMAdminJobInfoTable.appID = 0 THEN '' ELSE ISNULL((select name from APP_Client where id = APP_Application.clientId),'') END, \n"
        "\t\tappType = ISNULL(APP_Application.appTypeId,0), appTypeName = CASE WHEN JMAdminJobInfoTable.appID = 0 THEN '' ELSE ISNULL((select name from APP_OvuType where type = APP_Application.appTypeId),'') END, \n"
        "\t\tinstance = ISNULL(APP_Application.instance,0), instanceName = CASE WHEN JMAdminJobInfoTable.appID = 0 THEN '' ELSE ISNULL((select name from APP_InstanceName where id = APP_Application.instance),'') END, \n"
        "\t\tbackupset = ISNULL(APP_Application.backupSet,0), backupSetName = CASE WHEN JMAdminJobInfoTable.appID = 0 THEN '' ELSE ISNULL((select name from APP_BackupSetName where id = APP_Application.backupSet),'') END, \n"
        "\t\tappId = ISNULL(JMAdminJobInfoTable.appID,0), subclientName = ISNULL(APP_Application.subclientName,''), \n"
        "\t\tarchGrpID, policyName = CASE \n"
        "\t\t\tWHEN archGrpID = 0 THEN '' \n"
        "\t\t\tELSE ISNULL((SELECT name FROM archGroup WHERE id = archGrpID),'Unavailable') \n"
        "\t\t\tEND, \n"
        "\t\tER_BkpLevel, \n"
        "\t\tdisplayState, \n"
        "\t\tcombPriority, \n"
        "\t\tcurrentPhase, \n"
        "\t\tCAST(currentPhaseName AS varchar(64)), \n"
        "\t\tservStart = jobStartTime, \n"
        "\t\tCAST(libraryList AS nvarchar(2048)), \n"
        "\t\tCAST (driveList AS nvarchar(2048)), \n"
        "\t\tinitFrom, \n"
        "\t\tdbo.JMGetLocalizedMessageAndIDFunc(@localeId,failureReason), \n"
        "\t\tisActive = 1, \n"
        "\t\tJMJobInfo.percentcomplete \n"
        "\tFROM JMAdminJobInfoTable \n"
        "\tINNER JOIN JMJobInfo ON \n"
        "\tJMAdminJobInfoTable.jobId = JMJobInfo.jobId \n"
        "\tLEFT JOIN APP_Application ON \n"
        "\tJMAdminJobInfoTable.appID = APP_Application.id \n"
        "\tWHERE %s \n"
        "UNION \n"
        "\tSELECT TOP %d jobID = JMAdminJobStatsTable.jobId, \n"
        "\t\topType, \n"
        "\t\tJMAdminJobStatsTable.zorbitId, \n"
        "\t\tclientId = ISNULL(APP_Application.clientId,0), clientName = CASE WHEN JMAdminJobStatsTable.appID = 0 THEN '' ELSE ISNULL((select name from APP_Client where id = APP_Application.clientId),'') END, \n"
        "\t\tappType = ISNULL(APP_Application.appTypeId,0), appTypeName = CASE WHEN JMAdminJobStatsTable.appID = 0 THEN '' ELSE ISNULL((select name from APP_OvuType where type = APP_Application.appTypeId),'') END, \n"
        "\t\tinstance = ISNULL(APP_Application.instance,0), instanceName = CASE WHEN JMAdminJobStatsTable.appID = 0 THEN '' ELSE ISNULL((select name from APP_InstanceName where id = APP_Application.instance),'') END, \n"
        "\t\tbackupset = ISNULL(APP_Application.backupSet,0), backupSetName = CASE WHEN JMAdminJobStatsTable.appID = 0 THEN '' ELSE ISNULL((select name from APP_BackupSetName where id = APP_Application.backupSet),'') END,\n"
        "\t\t\tappId = ISNULL(JMAdminJobStatsTable.appID,0), subclientName = ISNULL(APP_Application.subclientName,''), \n"
        "\t\tarchGrpID, policyName = CASE \n"
        "\t\t\tWHEN archGrpID = 0 THEN '' \n"
        "\t\t\tELSE ISNULL((SELECT name FROM archGroup WHERE id = archGrpID),'Unavailable') \n"
        "\t\t\tEND, \n"
        "\t\tER_BkpLevel, \n"
        "\t\tstatus, \n"
        "\t\tpriority, \n"
        "\t\tcurrentPhase = 0, \n"
        "\t\tcurrentPhaseName = '', \n"
        "\t\tservStart, \n"
        "\t\tlibraryList = '', \n"
        "\t\tdriveList = '', \n"
        "\t\tinitFrom, \n"
        "\t\tdbo.JMGetLocalizedMessageAndIDFunc(@localeId,failureReason), \n"
        "\t\tisActive = 0, \n"
        "\t\tpercentcomplete = -1 \n"
        "\tFROM JMAdminJobStatsTable \n"
        "\tLEFT JOIN APP_Application ON \n"
        "\tJMAdminJobStatsTable.appID = APP_Application.id \n"
        "\tWHERE %s \n"
        "\tORDER BY servStart DESC \n"
        "\tSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(JMGetRunningAdminJobs);

/* The argument types follow the placeholders: CurInt for the locale, CurSql for the running-job
   condition, CurInt for the TOP count and CurSql for the finished-job condition. With a limit of
   50, every matching running job comes back plus at most 50 finished ones. UNION drops rows that
   are identical across the two halves, and ORDER BY sorts the merged rows newest servStart first. */
class JMGetRunningAdminJobs : public KMDBCursor<JMGetRunningAdminJobs_def, JMGetRunningAdminJobs_t2,
                                                kmdb::CurInt, kmdb::CurSql, kmdb::CurInt, kmdb::CurSql> {
public:
    using KMDBCursor::KMDBCursor;
};
KMDB_REGISTER(JMGetRunningAdminJobs);
