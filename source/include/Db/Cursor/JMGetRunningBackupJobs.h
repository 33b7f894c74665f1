/*
 * Lists backup jobs for display: jobs still running, from JMBkpJobInfo joined to JMJobInfo on
 * jobId and zorbitId, are merged by UNION with finished jobs from JMBkpStats, newest start first.
 * Both halves inner-join APP_Application, so a job whose application has no row there is left out.
 * Each row carries client, app type, instance, backup set and policy names, plus a failure reason
 * localized for the caller's locale. isActive marks which half the row came from.
 */
#pragma once
#include "Db/KMDBFamily.h"

/* For running jobs, jobIdPrepared is always 0. For finished jobs, state, displayState and
   combPriority take status, displayStatus and priority, and compBytes, uncompBytes and filesToXfer
   take JMBkpStats' totalCompBytes, totalUncompBytes and totalNumOfFiles. */
#define JMGetRunningBackupJobs_COLUMNS(COL) \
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
    COL(currentPolicy, i) \
    COL(currentPolicyName, u, 577) \
    COL(bkpLevel, i) \
    COL(secondaryBkpLevel, i) \
    COL(jobIdPrepared, i) \
    COL(jobIdActedOn, i) \
    COL(fromTime, i) \
    COL(toTime, i) \
    COL(state, i) \
    COL(displayState, i) \
    COL(combPriority, i) \
    COL(currentPhase, i) \
    COL(currentPhaseName, s, 65) \
    COL(jobStartTime, i) \
    COL(libraryList, s, 4097) \
    COL(driveList, s, 4097) \
    COL(compBytes, b) \
    COL(uncompBytes, b) \
    COL(filesToXfer, b) \
    COL(oraSubLevel, i) \
    COL(initFrom, i) \
    COL(failureReason, s, 2049) \
    COL(isActive, i) \
    COL(percentcomplete, i)

KMDB_ROW_STRUCT(JMGetRunningBackupJobs, JMGetRunningBackupJobs_COLUMNS, KMDB_COPY_CTOR);

/* The batch reads at READ UNCOMMITTED and the lookups add NOLOCK, so rows that other transactions
   have not yet committed can appear in the list. */
struct JMGetRunningBackupJobs_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetRunningBackupJobs);
    static constexpr const char* name = "JMGetRunningBackupJobs";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "source/include/Db/Cursor/JMGetRunningBackupJobs";
    static constexpr const char* columnList = "jobID, opType, zorbitId, clientId, clientName, appType, appTypeName, instance, instanceName, backupSet, backupSetName, appId, subclientName, currentPolicy, currentPolicyName, bkpLevel, secondaryBkpLevel, jobIdPrepared, jobIdActedOn, fromTime, toTime, state, displayState, combPriority, currentPhase, currentPhaseName, jobStartTime, libraryList, driveList, compBytes, uncompBytes, filesToXfer, oraSubLevel, initFrom, failureReason, isActive, percentcomplete";
    /* One letter per COL entry, in order. The query casts currentPhaseName to 64 characters, kept
       in 65 here, and libraryList and driveList to 2048, kept in 4097. */
    static constexpr const char* structDef = "i|i|i|i|s1021|i|s129|i|s2049|i|s513|i|s513|i|u577|i|i|i|i|i|i|i|i|i|i|s65|i|s4097|s4097|b|b|b|i|i|s2049|i|i|";
    /* Arguments in order: locale id, the condition on running jobs, the row limit for the finished
       half, and the condition on the finished half; the conditions are pasted as written, and TOP
       applies to the second SELECT alone. The policy name is looked up in WRPolicy for app types
       47 and 50 and in archGroup otherwise; it is 'Unavailable' when no row matches and '' for
       policy 0 outside those types. A finished job's policy is dataArchGrpId, or logArchGrpId when
       that is 0, so data 0 with log 9 gives 9. */
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON \n"
        "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED \n"
        "DECLARE @localeId integer \n"
        "SET @localeId = %d \n"
        "\tSELECT jobID = JMJobInfo.jobId, \n"
        "\t\topType, \n"
        "\t\tJMJobInfo.zorbitId, \n"
        "\t\tAPP_Application.clientId, clientName = (select name from APP_Client(NOLOCK) where id = APP_Application.clientId), \n"
        "\t\tAPP_Application.appTypeId, appTypeName = (select name from APP_OvuType(NOLOCK) where type = APP_Application.appTypeId), \n"
        "\t\tAPP_Application.instance, instanceName = (select name from APP_InstanceName(NOLOCK) where id = APP_Application.instance), \n"
        "\t\tAPP_Application.backupSet, backupSetName = (select name from APP_BackupSetName(NOLOCK) where id = APP_Application.backupSet), \n"
        "\t\tapplicationId, APP_Application.subclientName, \n"
        "\t\tcurrentPolicy, currentPolicyName = CASE \n"
        "\t\t\tWHEN APP_Application.appTypeId = 47 OR APP_Application.appTypeId = 50 THEN ISNULL((SELECT name FROM WRPolicy(NOLOCK) WHERE id = currentPolicy),'Unavailable') \n"
        "\t\t\tWHEN currentPolicy = 0 THEN '' \n"
        "\t\t\tELSE ISNULL((SELECT name FROM archGroup(NOLOCK) WHERE id = currentPolicy),'Unavailable') \n"
        "\t\t\tEND, \n"
        "\t\tbkpLevel, \n"
        "\t\tsecondaryBkpLevel, \n"
        "\t\t0, \n"
        "\t\tjobIdActedOn, \n"
        "\t\tfromTime, \n"
        "\t\ttoTime, \n"
        "\t\tstate, \n"
        "\t\tdisplayState, \n"
        "\t\tcombPriority, \n"
        "\t\tcurrentPhase, \n"
        "\t\tCAST(currentPhaseName AS varchar(64)), \n"
        "\t\tservStartDate = jobStartTime, \n"
        "\t\tCAST(libraryList AS nvarchar(2048)), \n"
        "\t\tCAST (driveList AS nvarchar(2048)), \n"
        "\t\tcompBytes, \n"
        "\t\tuncompBytes, \n"
        "\t\tfilesToXfer, \n"
        "\t\toraSubLevel, \n"
        "\t\tinitFrom, \n"
        "\t\tdbo.JMGetLocalizedMessageAndIDFunc(@localeId,failureReason), \n"
        "\t\tisActive = 1, \n"
        "\t\tJMJobInfo.percentcomplete \n"
        "\tFROM JMBkpJobInfo \n"
        "\tINNER JOIN JMJobInfo ON \n"
        "\tJMBkpJobInfo.jobId = JMJobInfo.jobId AND\n"
        "\t\tJMBkpJobInfo.zorbitId = JMJobInfo.zorbitId \n"
        "\tINNER JOIN APP_Application(NOLOCK) ON \n"
        "\tJMBkpJobInfo.applicationId = APP_Application.id \n"
        "\tWHERE %s \n"
        "UNION \n"
        "\tSELECT TOP %d jobID = JMBkpStats.jobId, \n"
        "\t\topType, \n"
        "\t\tJMBkpStats.zorbitId, \n"
        "\t\tAPP_Application.clientId, clientName = (select name from APP_Client(NOLOCK) where id = APP_Application.clientId), \n"
        "\t\tAPP_Application.appTypeId, appTypeName = (select name from APP_OvuType(NOLOCK) where type = APP_Application.appTypeId), \n"
        "\t\tAPP_Application.instance, instanceName = (select name from APP_InstanceName(NOLOCK) where id = APP_Application.instance), \n"
        "\t\tAPP_Application.backupSet, backupSetName = (select name from APP_BackupSetName(NOLOCK) where id = APP_Application.backupSet), \n"
        "\t\tJMBkpStats.appId, APP_Application.subclientName, \n"
        "\t\tStoragePolicy = CASE WHEN JMBkpStats.dataArchGrpId = 0 THEN JMBkpStats.logArchGrpId ELSE JMBkpStats.dataArchGrpId END, \n"
        "\t\tStoragePolicyName = CASE \n"
        "\t\t\tWHEN APP_Application.appTypeId = 47 OR APP_Application.appTypeId = 50 THEN ISNULL((SELECT name FROM WRPolicy(NOLOCK) WHERE id = (CASE WHEN JMBkpStats.dataArchGrpId = 0 THEN JMBkpStats.logArchGrpId ELSE JMBkpStats.dataArchGrpId END)),'Unavailable') \n"
        "\t\t\tWHEN (CASE WHEN JMBkpStats.dataArchGrpId = 0 THEN JMBkpStats.logArchGrpId ELSE JMBkpStats.dataArchGrpId END) = 0 THEN '' \n"
        "\t\t\tELSE ISNULL((SELECT name FROM archGroup(NOLOCK) WHERE id = (CASE WHEN JMBkpStats.dataArchGrpId = 0 THEN JMBkpStats.logArchGrpId ELSE JMBkpStats.dataArchGrpId END)),'Unavailable') \n"
        "\t\t\tEND, \n"
        "\t\tbkpLevel, \n"
        "\t\tsecondaryBkpLevel, \n"
        "\t\tjobIdPrepared, \n"
        "\t\tjobIdActedOn, \n"
        "\t\tfromTime, \n"
        "\t\ttoTime, \n"
        "\t\tstatus, \n"
        "\t\tdisplayStatus, \n"
        "\t\tpriority, \n"
        "\t\tcurrentPhase = 0, \n"
        "\t\tcurrentPhaseName = '', \n"
        "\t\tservStartDate, \n"
        "\t\tlibraryList = '', \n"
        "\t\tdriveList = '', \n"
        "\t\ttotalCompBytes, \n"
        "\t\ttotalUncompBytes, \n"
        "\t\ttotalNumOfFiles, \n"
        "\t\toraSubLevel, \n"
        "\t\tinitFrom, \n"
        "\t\tdbo.JMGetLocalizedMessageAndIDFunc(@localeId,failureReason), \n"
        "\t\tisActive = 0, \n"
        "\t\tpercentcomplete = -1\n"
        "\t\tFROM JMBkpStats \n"
        "\tINNER JOIN APP_Application(NOLOCK) ON \n"
        "\tJMBkpStats.appId = APP_Application.id \n"
        "\tWHERE %s \n"
        "\tORDER BY servStartDate DESC \n"
        "\tSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(JMGetRunningBackupJobs);

/* The argument types follow the placeholders: CurInt for the locale, CurSql for the running
   condition, CurInt for the TOP count and CurSql for the finished condition. With a limit of 20,
   the result holds every matching running job and at most 20 finished ones. UNION drops rows
   identical across the halves, and ORDER BY sorts the merged rows by servStartDate, the name the
   first half gives jobStartTime. */
class JMGetRunningBackupJobs : public KMDBCursor<JMGetRunningBackupJobs_def, JMGetRunningBackupJobs_t2,
                                                 kmdb::CurInt, kmdb::CurSql, kmdb::CurInt, kmdb::CurSql> {
public:
    using KMDBCursor::KMDBCursor;
};
KMDB_REGISTER(JMGetRunningBackupJobs);
