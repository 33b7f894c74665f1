/*
 * Lists restore jobs for one locale in a single batch. Live jobs come from JMRstJobInfo joined to
 * JMJobInfo, and finished jobs come from JMRestoreStats. The two branches are combined by UNION
 * and the result is sorted with the newest start first. The column macro, columnList, structDef
 * and both SELECT lists name the same 32 columns in the same order, so a change to one has to be
 * made in all of them. The cursor's four arguments fill the template's placeholders in order:
 * locale id, live-job condition, row cap for finished jobs, and finished-job condition.
 */
#pragma once
#include "Db/KMDBFamily.h"

/* Text columns carry a buffer size in characters; for example, currentPhaseName is cast to
   varchar(64) in the batch and given 65 here. */
#define JMGetRunningRestoreJobs_COLUMNS(COL) \
    COL(jobID, i) \
    COL(opType, i) \
    COL(zorbitId, i) \
    COL(srcClientId, i) \
    COL(srcClientName, s, 1021) \
    COL(destClientId, i) \
    COL(destClientName, s, 1021) \
    COL(appType, i) \
    COL(appTypeName, s, 129) \
    COL(instance, i) \
    COL(instanceName, s, 2049) \
    COL(backupSet, i) \
    COL(backupSetName, s, 513) \
    COL(state, i) \
    COL(combPriority, i) \
    COL(currentPhase, i) \
    COL(currentPhaseName, s, 65) \
    COL(jobStartTime, i) \
    COL(libraryList, s, 4097) \
    COL(driveList, s, 4097) \
    COL(totCompBytes, b) \
    COL(totUnCompBytes, b) \
    COL(totSuccess, b) \
    COL(totFailures, b) \
    COL(totFiles2Xfer, b) \
    COL(totBytes2Xfer, b) \
    COL(totSkipped, b) \
    COL(initFrom, i) \
    COL(rstattributes, b) \
    COL(failureReason, s, 2049) \
    COL(isActive, i) \
    COL(percentcomplete, i)

KMDB_ROW_STRUCT(JMGetRunningRestoreJobs, JMGetRunningRestoreJobs_COLUMNS, KMDB_COPY_CTOR);

struct JMGetRunningRestoreJobs_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetRunningRestoreJobs);
    static constexpr const char* name = "JMGetRunningRestoreJobs";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "source/include/Db/Cursor/JMGetRunningRestoreJobs";
    static constexpr const char* columnList = "jobID, opType, zorbitId, srcClientId, srcClientName, destClientId, destClientName, appType, appTypeName, instance, instanceName, backupSet, backupSetName, state, combPriority, currentPhase, currentPhaseName, jobStartTime, libraryList, driveList, totCompBytes, totUnCompBytes, totSuccess, totFailures, totFiles2Xfer, totBytes2Xfer, totSkipped, initFrom, rstattributes, failureReason, isActive, percentcomplete";
    /* Each field describes one column and ends with '|', using the same letters as the column
       macro: i, b, or s followed by the buffer size. There are 32 fields, in the macro's exact
       order. */
    static constexpr const char* structDef = "i|i|i|i|s1021|i|s1021|i|s129|i|s2049|i|s513|i|i|i|s65|i|s4097|s4097|b|b|b|b|b|b|b|i|b|s2049|i|i|";
    /* READ UNCOMMITTED lets the batch read job rows without waiting on writers' locks, though it
       may see values that are not yet committed. Both %s conditions are pasted bare, so each must
       be a valid predicate; an always-true one such as 1 = 1 keeps every row. Live rows set
       isActive to 1. Finished rows set isActive to 0 and percentcomplete to -1. The finished rows'
       64-bit counters are rebuilt from two halves as high*2147483648+low; for example, high 1 and
       low 5 give 2147483653. The ORDER BY after UNION sorts the whole combined result. */
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON \n"
        "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED \n"
        "DECLARE @localeId integer \n"
        "SET @localeId = %d \n"
        "\tSELECT jobID = JMJobInfo.jobId, \n"
        "\t\tJMJobInfo.opType, \n"
        "\t\tJMJobInfo.zorbitId, \n"
        "\t\tsrcClientId, srcClientName = (select name from APP_Client where id = srcClientId), \n"
        "\t\tdestClientId, destClientName = (select name from APP_Client where id = destClientId), \n"
        "\t\tJMRstJobInfo.appType, appTypeName = (select name from APP_OvuType where type = JMRstJobInfo.appType), \n"
        "\t\tJMRstJobInfo.instanceID, instanceName = (select name from APP_InstanceName where id = JMRstJobInfo.instanceID), \n"
        "\t\tJMRstJobInfo.bkpSetID, backupSetName = (select name from APP_BackupSetName where id = JMRstJobInfo.bkpSetID), \n"
        "\t\tdisplayState, \n"
        "\t\tcombPriority, \n"
        "\t\tcurrentPhase, \n"
        "\t\tCAST(currentPhaseName AS varchar(64)), \n"
        "\t\tservStartTime = jobStartTime, \n"
        "\t\tCAST(libraryList AS nvarchar(2048)), \n"
        "\t\tCAST (driveList AS nvarchar(2048)), \n"
        "\t\ttotCompBytes, \n"
        "\t\ttotUnCompBytes, \n"
        "\t\ttotSuccess, \n"
        "\t\ttotFailures, \n"
        "\t\ttotFiles2Xfer, \n"
        "\t\ttotBytes2Xfer, \n"
        "\t\ttotSkipped, \n"
        "\t\tinitFrom, \n"
        "\t\trstattributes, \n"
        "\t\tdbo.JMGetLocalizedMessageAndIDFunc(@localeId,failureReason), \n"
        "\t\tisActive = 1, \n"
        "\t\tJMJobInfo.percentcomplete \n"
        "\tFROM JMRstJobInfo \n"
        "\tINNER JOIN JMJobInfo ON \n"
        "\tJMRstJobInfo.jobId = JMJobInfo.jobId AND \n"
        "\tJMRstJobInfo.zorbitId = JMJobInfo.zorbitId \n"
        "\tWHERE %s \n"
        "UNION \n"
        "\tSELECT TOP %d jobID = JMRestoreStats.jobId, \n"
        "\t\topType, \n"
        "\t\tJMRestoreStats.zorbitId, \n"
        "\t\tsrcClientId, srcClientName = (select name from APP_Client where id = srcClientId), \n"
        "\t\tdestClientId, destClientName = (select name from APP_Client where id = destClientId),\n"
        "\t\t\tJMRestoreStats.appType, appTypeName = (select name from APP_OvuType where type = JMRestoreStats.appType), \n"
        "\t\tJMRestoreStats.instanceID, instanceName = (select name from APP_InstanceName where id = JMRestoreStats.instanceID), \n"
        "\t\tJMRestoreStats.bkpSetID, backupSetName = (select name from APP_BackupSetName where id = JMRestoreStats.bkpSetID), \n"
        "\t\tstatus, \n"
        "\t\tpriority, \n"
        "\t\tcurrentPhase = 0, \n"
        "\t\tcurrentPhaseName = '', \n"
        "\t\tservStartTime, \n"
        "\t\tlibraryList = '', \n"
        "\t\tdriveList = '', \n"
        "\t\ttotCompBytes = (convert(bigint,totCompBytes_h)*2147483648+convert(bigint,totCompBytes_l)), \n"
        "\t\ttotUnCompBytes = (convert(bigint,totUncompBytes_h)*2147483648+convert(bigint,totUncompBytes_l)), \n"
        "\t\ttotSuccess = (convert(bigint,totSuccess_h)*2147483648+convert(bigint,totSuccess_l)), \n"
        "\t\ttotFailed, \n"
        "\t\ttotFiles2Xfer = (convert(bigint,totFiles2Xfer_h)*2147483648+convert(bigint,totFiles2Xfer_l)), \n"
        "\t\ttotBytes2Xfer = 0, \n"
        "\t\ttotSkipped, \n"
        "\t\tinitFrom, \n"
        "\t\trstattributes, \n"
        "\t\tdbo.JMGetLocalizedMessageAndIDFunc(@localeId,failureReason), \n"
        "\t\tisActive = 0, \n"
        "\t\tpercentcomplete=-1 \n"
        "\tFROM JMRestoreStats \n"
        "\tWHERE %s \n"
        "\tORDER BY servStartTime DESC \n"
        "\tSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(JMGetRunningRestoreJobs);

/* The argument types follow the placeholder order. CurSql passes both conditions unescaped, and
   pastedPart reports them as statement parts of the batch. */
class JMGetRunningRestoreJobs : public KMDBCursor<JMGetRunningRestoreJobs_def, JMGetRunningRestoreJobs_t2,
                                                  kmdb::CurInt, kmdb::CurSql, kmdb::CurInt, kmdb::CurSql> {
public:
    using KMDBCursor::KMDBCursor;
};
KMDB_REGISTER(JMGetRunningRestoreJobs);
