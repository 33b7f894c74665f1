// Small questions about one live job, each answered from one of its rows.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/ReadTran.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMJobControlInfo.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "Db/Tbl/JMRstJobInfo.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"
#include "objmodel/KMApplication.h"

#include <cstdio>

namespace {

// An int zorbit id handed to the readers that take it unsigned, unchanged.
unsigned long asZorbit(int zorbitId) { return static_cast<unsigned long>(static_cast<long>(zorbitId)); }

// Used only by isJobInterruptableByJob, for both the interrupted job and the interrupting job.
bool isPlainBackupType(int type)
{
    switch (type) {
    case 4: case 11: case 30: case 57: case 59: case 60: case 65: case 70:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Returns the raw database code so that GetAppTypeForBackupJob can fall back. appId is set only on
// success; the read is uncommitted, outside any transaction, and does not log a missing row.
int KMManageDBForJM::GetAppIDForRunningBackupJob(long long jobId, int& appId, int zorbitId)
{
    JMBkpJobInfo_t row;
    const int rc = getOneRowFromBkpJobInfoTable(jobId, asZorbit(zorbitId), &row, "GetAppIDForRunningBackupJob", true,
                                                true, nullptr);
    if (rc == 0)
        appId = row.applicationId;
    return rc;
}

// size is set only on success, to the running row's uncompressed byte count.
int KMManageDBForJM::GetBackupSizeForRunningBackupJob(long long jobId, int zorbitId, long long& size)
{
    JMBkpJobInfo_t row;
    const int rc = getOneRowFromBkpJobInfoTable(jobId, asZorbit(zorbitId), &row, "GetBackupSizeForRunningBackupJob",
                                                true, true, nullptr);
    if (rc == 0)
        size = row.unCompBytes;
    return rc;
}

// The zorbit is narrowed to int, and 0 becomes the default in the completed reader. A missing row
// gives false without a log line.
bool KMManageDBForJM::getFileCountForBackupJob(unsigned long zorbitId, long long jobId, long long& fileCount)
{
    JMBkpStats_t row;
    if (getOneRowFromJMBkpStats(jobId, jobId, static_cast<int>(zorbitId), &row,
                                "KMManageDBForJM::getFileCountForBackupJob()", nullptr, true) != 0)
        return false;
    fileCount = row.totalNumOfFiles;
    return true;
}

bool KMManageDBForJM::getAppSizeForBackupJob(unsigned long zorbitId, long long jobId, long long& appSize)
{
    JMBkpStats_t row;
    if (getOneRowFromJMBkpStats(jobId, jobId, static_cast<int>(zorbitId), &row,
                                "KMManageDBForJM::getAppSizeForBackupJob()", nullptr, true) != 0)
        return false;
    appSize = row.totalUncompBytes;
    return true;
}

// Returns the newest matching row's servStartDate narrowed to int, 0 when no row matches, or -1 on
// a database error. jobId is used only to tag the log.
int KMManageDBForJM::getLastIncrJobStartTimeForSynthFullJob(long long jobId, unsigned long appId, int zorbitId,
                                                            DBtran* tran)
{
    if (zorbitId == 0)
        zorbitId = static_cast<int>(getDefaultZorbitID());
    JMBkpStats t(tran);
    // Selects by application and zorbit, excluding bkpLevel 64 and 128 and keeping status 1 or 3.
    t.setWhere("appId = %ld AND bkpLevel NOT IN (%d,%d) AND status IN (%d,%d) AND zorbitId = %ld",
               static_cast<long>(appId), 64, 128, 1, 3, static_cast<long>(zorbitId));
    t.setTop(1);
    // "Newest" means the highest jobId, not the latest start date.
    t.setOrderBy("jobId DESC");
    if (tran == nullptr)
        t.setIsolationType(kReadUncommitted);
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc == 0)
        return static_cast<int>(t.getDataPtr()->servStartDate);
    if (rc == DB_NO_DATA)
        return 0;
    m_event.DebugJob(kDbTag, jobId,
                     "KMManageDBForJM::getLastIncrJobStartTimeForSynthFullJob(), Failed to get last incremental time "
                     "for synth full, Error [%d] = [%s].",
                     rc, DBtable::getErrorStr(rc).c_str());
    return -1;
}

bool KMManageDBForJM::getLastFerlinUpdateJobEndTime(long long jobId, long before, long& endTime,
                                                    unsigned long zorbitId)
{
    JMAdminJobStatsTable t(nullptr);
    // The zorbit is used as given; 0 is not defaulted. Only jobs that started before `before` are
    // considered, and the one with the latest servEnd wins.
    t.setWhere("opType = %ld AND servStart < %ld AND zorbitId = %ld", 35L, before, static_cast<long>(zorbitId));
    t.setTop(1);
    t.setOrderBy("servEnd DESC");
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc == 0) {
        endTime = static_cast<long>(t.getDataPtr()->servEnd);
        return true;
    }
    // No matching job still counts as success, with endTime 0. Only a database error gives false.
    if (rc == DB_NO_DATA) {
        endTime = 0;
        return true;
    }
    m_event.DebugJob(kDbTag, jobId,
                     "KMManageDBForJM::getLastFerlinUpdateJobEndTime(), Failed to get one row, Error [%d] = [%s].", rc,
                     DBtable::getErrorStr(rc).c_str());
    return false;
}

// fromHistory picks the completed stats table; otherwise the running JMBkpJobInfo row is read. On
// the running path a missing row is logged as well. On either failure, level is reset to 0.
bool KMManageDBForJM::GetBackupLevelForJobID(long long jobId, KMBkpLevel& level, unsigned long zorbitId,
                                             bool fromHistory)
{
    if (fromHistory) {
        JMBkpStats_t row;
        const int rc = getOneRowFromJMBkpStats(jobId, jobId, static_cast<int>(zorbitId), &row,
                                               "KMManageDBForJM::GetBackupLevelForJobID()", nullptr, true);
        if (rc != 0) {
            m_event.debug("Failed to retrieve backup level for JobId [%lld] from history table. Error code [%d]", jobId,
                          rc);
            level = static_cast<KMBkpLevel>(0);
            return false;
        }
        level = static_cast<KMBkpLevel>(row.bkpLevel);
        return true;
    }
    JMBkpJobInfo t(nullptr);
    t.setWhere("jobId = %ld AND zorbitId = %ld", lowJobId(jobId), static_cast<long>(zorbitId));
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc != 0) {
        m_event.debug("Failed to retrieve backup level for JobId [%lld]: %s", jobId, DBtable::getErrorStr(rc).c_str());
        level = static_cast<KMBkpLevel>(0);
        return false;
    }
    level = static_cast<KMBkpLevel>(t.getDataPtr()->bkpLevel);
    return true;
}

bool KMManageDBForJM::GetStartNewMediaFlagForJob(long long jobId, KMOpType opType, bool& startNewMedia, DBtran* tran,
                                                 unsigned long zorbitId)
{
    // Category 1 types go to the backup reader, and types 13 and 74 go to the admin-row reader.
    // Anything else returns false with the flag untouched.
    if (getJobCategoryFromOpType(opType) == 1)
        return GetStartNewMediaFlagForBkpJob(jobId, startNewMedia, tran, zorbitId);
    if (opType == 13 || opType == 74)
        return GetStartNewMediaFlagForAuxCopyJob(jobId, startNewMedia, tran, zorbitId);
    return false;
}

// The transaction parameter is ignored: the row is read outside any transaction, and the flag is
// cleared before the read.
bool KMManageDBForJM::GetStartNewMediaFlagForBkpJob(long long jobId, bool& startNewMedia, DBtran*,
                                                    unsigned long zorbitId)
{
    startNewMedia = false;
    JMBkpJobInfo t(nullptr);
    t.setWhere("jobId = %ld AND zorbitId = %ld", lowJobId(jobId), static_cast<long>(zorbitId));
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc != 0) {
        m_event.debug("Failed to retrieve start new media flag for JobId [%lld]: %s", jobId,
                      DBtable::getErrorStr(rc).c_str());
        return false;
    }
    startNewMedia = t.getDataPtr()->startNewMedia != 0;
    return true;
}

bool KMManageDBForJM::GetStartNewMediaFlagForAuxCopyJob(long long jobId, bool& startNewMedia, DBtran* tran,
                                                        unsigned long zorbitId)
{
    JMAdminJobInfoTable_t row;
    // A missing row is logged, and the read is committed, within tran.
    if (getOneRowFromAdminJobInfoTable(jobId, zorbitId, &row, "KMManageDBForJM::GetStartNewMediaFlagForAuxCopyJob",
                                       false, false, tran) != 0)
        return false;
    // Only ever raised here: a flag the caller set stays set.
    if (row.AC_NewMediaFlag != 0)
        startNewMedia = true;
    return true;
}

bool KMManageDBForJM::GetWorkFlowId(long long jobId, unsigned long* workFlowId, DBtran* tran, unsigned long zorbitId)
{
    JMAdminJobInfoTable_t row;
    if (getOneRowFromAdminJobInfoTable(jobId, zorbitId, &row, "KMManageDBForJM::GetWorkFlowId", false, false, tran) !=
        0)
        return false;
    // workFlowId may be null, in which case the call only checks that the row exists.
    if (workFlowId != nullptr)
        *workFlowId = static_cast<unsigned long>(static_cast<long>(row.workFlowId));
    return true;
}

bool KMManageDBForJM::isJobInterruptableByJob(long long jobId, long long byJobId, bool& interruptable)
{
    const bool backupsInterruptBackups = JMAppMgr::getBackupsCanInterruptBackups();
    const bool restoresInterruptOthers = JMAppMgr::getRestoresCanInterruptOthers();
    const bool othersInterruptAuxCopy = JMAppMgr::getOthersCanInterruptAuxCopy();
    // Defaults to true, so any pair of types not matched below stays interruptible, and so does a
    // false return.
    interruptable = true;

    const int localZorbit = static_cast<int>(getDefaultZorbitID());
    KMOpType type = static_cast<KMOpType>(0);
    KMOpType byType = static_cast<KMOpType>(0);
    // Both types are refined under the local zorbit. If either job's JMJobStats row is missing,
    // the result is false.
    if (!GetJobTypeForJobID(jobId, type, localZorbit, nullptr, nullptr) ||
        !GetJobTypeForJobID(byJobId, byType, localZorbit, nullptr, nullptr))
        return false;

    const int t = static_cast<int>(type);
    const int by = static_cast<int>(byType);
    // For example, both jobs of type 4 gives backupsInterruptBackups. An interrupting type 4
    // against type 13 gives othersInterruptAuxCopy. An interrupting type 12 gives
    // restoresInterruptOthers whatever the other job is, and an interrupting type 31 leaves true.
    if (isPlainBackupType(by)) {
        if (isPlainBackupType(t))
            interruptable = backupsInterruptBackups;
        else if (t == 13 || t == 14 || t == 74)
            interruptable = othersInterruptAuxCopy;
    } else if (by == 5 || by == 12 || by == 40) {
        interruptable = restoresInterruptOthers;
    }
    return true;
}

bool KMManageDBForJM::getClientIdForJob(long long jobId, unsigned long& clientId, DBtran* tran,
                                        unsigned long zorbitId, bool sourceClient)
{
    KMJobCategory category = static_cast<KMJobCategory>(0);
    if (!GetJobCategory(jobId, category, tran, zorbitId))
        return false;
    if (category == 1) {
        JMBkpJobInfo_t row;
        // For category 1, the client comes from the running row's application, resolved through
        // fillSymbolicAppDetails.
        if (getOneRowFromBkpJobInfoTable(jobId, zorbitId, &row, "getClientIdForJob", true, true, tran) != 0)
            return false;
        KMApplication application;
        if (!JMAppMgr().fillSymbolicAppDetails(static_cast<unsigned long>(row.applicationId), application, nullptr))
            return false;
        clientId = static_cast<unsigned long>(static_cast<long>(application.getClientId()));
        return true;
    }
    if (category == 2) {
        JMRstJobInfo_t row;
        // The restore row is read outside the caller's transaction. sourceClient picks the source
        // client over the destination client.
        if (getOneRowFromRstJobInfoTable(jobId, zorbitId, &row, "getClientIdForJob", true, true, nullptr) != 0)
            return false;
        clientId = static_cast<unsigned long>(static_cast<long>(sourceClient ? row.srcClientId : row.destClientId));
        return true;
    }
    m_event.DebugJob(kDbTag, jobId,
                     "KMManageDBForJM::getClientIdForJob(), The api is not supported for this job type.");
    return false;
}

bool KMManageDBForJM::getSourceClientForFetchingRMANLog(long long jobId, unsigned long& controlProcessClientId,
                                                        unsigned long& sourceClientId, unsigned long& appType,
                                                        int zorbitId, EvMessageContainer& message)
{
    const char* tag = "getSourceClientForFetchingRMANLog";
    const int localZorbit = static_cast<int>(getDefaultZorbitID());
    if (zorbitId == 0)
        zorbitId = localZorbit;
    // The message id is set first, so early failures carry it. Some later failures replace it, and
    // success clears it.
    message.SetMessageID(0x230004E4, true);

    int type = 0;
    if (!GetAppTypeForJobID(jobId, type, zorbitId)) {
        m_event.DebugJob(tag, jobId, "Error : Failed to get apptype for Job.");
        return false;
    }
    appType = static_cast<unsigned long>(static_cast<long>(type));
    switch (type) {
    // Only these app types continue; every other type returns false.
    case 2: case 3: case 22: case 23: case 61: case 80:
        break;
    default:
        m_event.DebugJob(tag, jobId, "Error : View RMAN logs not supported for apptype [%ld].", static_cast<long>(appType));
        return false;
    }

    // The lookup uses the local zorbit with sourceClient false, so for a restore this is the
    // destination client. sourceClientId keeps this value even when the control client is replaced
    // below.
    if (!getClientIdForJob(jobId, controlProcessClientId, nullptr, static_cast<unsigned long>(localZorbit), false)) {
        m_event.DebugJob(tag, jobId, "Unable to get client Id for job with apptype [%ld]. Job may not be in running state.",
                         static_cast<long>(appType));
        message.SetMessageID(0x13000751, true);
        return false;
    }
    sourceClientId = controlProcessClientId;
    const unsigned long optionZorbit = static_cast<unsigned long>(static_cast<long>(zorbitId));

    if (type == 2 || type == 22 || type == 23) {
        unsigned long value = 0;
        // For these app types, job option 29 replaces the control client when it can be read;
        // otherwise the client found above stays.
        if (getJobOptions(optionZorbit, jobId, 29, &value, nullptr, nullptr))
            controlProcessClientId = value;
    } else if (type == 80) {
        JMJobControlInfo_t row;
        char condition[128];
        // The condition text must pass the isOneSqlFragment check in
        // getOneRowFromJMJobControlInfoTable, or the read returns DB_BAD_INPUT.
        std::snprintf(condition, sizeof condition, "isBeingCleaned=0 AND processType=%d AND platformType <> %d", 1, 1);
        const int rc = getOneRowFromJMJobControlInfoTable(jobId, optionZorbit, &row, condition, tag, true, false,
                                                          nullptr);
        // With no registration row, the control client falls back to job option 36. Any other
        // database error fails. A found row has its machineName resolved to a client id.
        if (rc == DB_NO_DATA) {
            unsigned long value = 0;
            if (getJobOptions(optionZorbit, jobId, 36, &value, nullptr, nullptr)) {
                controlProcessClientId = value;
                m_event.DebugJob(tag, jobId, "Control process is not in running state. Got recent control node Id from DB [%ld].",
                                 static_cast<long>(controlProcessClientId));
            } else {
                m_event.DebugJob(tag, jobId,
                                 "Unable to get client Id for Oracle RAC job. Control process is not in running state.");
                message.SetMessageID(0x13000752, true);
                return false;
            }
        } else if (rc != 0) {
            m_event.DebugJob(tag, jobId, "Error : Failed to get Oracle RAC registration info from DB.");
            return false;
        } else if (!JMAppMgr().getClientIDForShortName(row.machineName, controlProcessClientId)) {
            m_event.DebugJob(tag, jobId, "Error : Failed to get client Id for machine name [%s.]", row.machineName);
            return false;
        }
    }
    m_event.DebugJob(8, tag, jobId, "Returned controlProcessClientId [%ld] sourceClientId [%ld] apptypeId [%ld].",
                     static_cast<long>(controlProcessClientId), static_cast<long>(sourceClientId),
                     static_cast<long>(appType));
    message.Clear();
    return true;
}

bool KMManageDBForJM::getInitFromForJobID(long long jobId, int& initFrom)
{
    JMJobInfo_t row;
    // The read is uncommitted, under the local zorbit, and a missing row is not logged.
    const unsigned long localZorbit = static_cast<unsigned long>(getDefaultZorbitID());
    if (getOneRowFromJobInfoTable(jobId, localZorbit, &row, "KMManageDBForJM::getInitFromForJobID()", true, true,
                                  nullptr) != 0)
        return false;
    initFrom = row.initFrom;
    return true;
}

bool KMManageDBForJM::getCurrentPhaseForJobId(int jobId, int& phase, unsigned long zorbitId)
{
    JMJobInfo_t row;
    if (getOneRowFromJobInfoTable(jobId, zorbitId, &row, "KMManageDBForJM::GetCurrentPhaseForJobId()", true, false,
                                  nullptr) != 0)
        return false;
    phase = row.currentPhase;
    return true;
}

bool KMManageDBForJM::getJobStartTime(long long jobId, long& startTime, int zorbitId)
{
    JMJobInfo_t row;  // jobStartTime 0 when no row is read
    const int rc = getOneRowFromJobInfoTable(jobId, asZorbit(zorbitId), &row, "KMManageDBForJM::getJobStartTime()",
                                             false, true, nullptr);
    // startTime is written even when the read failed, taking whatever the row held (0 per the
    // comment above).
    startTime = row.jobStartTime;
    return rc == 0;
}

bool KMManageDBForJM::getStartTimeCompletedVmBkpJob(long long jobId, long long logJobId, int zorbitId,
                                                    long& startTime, DBtran* tran)
{
    JMBkpStats_t row;  // servStartDate 0 when no row is read
    const int rc = getOneRowFromJMBkpStats(logJobId, jobId, zorbitId, &row,
                                           "KMManageDBForJM::getStartTimeCompletedVmBkpJob()", tran, false);
    // startTime is written even when the read failed. A missing row is logged, since
    // missingRowNotLogged is false.
    startTime = static_cast<long>(row.servStartDate);
    return rc == 0;
}

bool KMManageDBForJM::getOptypesForJob(long long logJobId, long long jobId, KMOpType* opType, KMOpType* subOpType,
                                       unsigned long zorbitId)
{
    JMJobStats_t row;
    const int rc = getOneRowFromJobStatsTable(jobId, &row, "getOptypesForJob", true, true, nullptr,
                                              static_cast<int>(zorbitId));
    // A missing row counts as success and leaves both outputs untouched. Only a database error
    // gives false.
    if (rc == DB_NO_DATA) {
        m_event.DebugJob(kDbTag, logJobId, "Job not [%lld] found in JMJobStats table, unable to get optypes.", jobId);
        return true;
    }
    if (rc != 0) {
        m_event.DebugJob(kDbTag, logJobId, "Failed to check jobId [%lld] and zorbitId [%ld] from JMJobStats. Error [%d]. ",
                         jobId, static_cast<long>(zorbitId), rc);
        return false;
    }
    if (opType != nullptr)
        *opType = static_cast<KMOpType>(row.opType);
    if (subOpType != nullptr)
        *subOpType = static_cast<KMOpType>(row.subOpType);
    return true;
}

// ---- plain functions for callers without a facade object ----

extern "C" int GetJobTypeForJobID(long long jobId, KMOpType* opType, int zorbitId)
{
    // Each C entry point returns 1 on success and 0 on failure, 0 without reading when the output
    // pointer is null, and builds a fresh facade object for each call.
    if (opType == nullptr)
        return 0;
    KMManageDBForJM db;
    return db.GetJobTypeForJobID(jobId, *opType, zorbitId, nullptr, nullptr) ? 1 : 0;
}

extern "C" int getTaskIDForJob(long long jobId, unsigned long* taskId)
{
    if (taskId == nullptr)
        return 0;
    KMManageDBForJM db;
    return db.getTaskIDForJob(jobId, *taskId) ? 1 : 0;
}

extern "C" int getClientIdForJob(long long jobId, unsigned long* clientId, DBtran* tran)
{
    if (clientId == nullptr)
        return 0;
    KMManageDBForJM db;
    // The C entry point always uses the local zorbit and the destination client of a restore.
    return db.getClientIdForJob(jobId, *clientId, tran, static_cast<unsigned long>(KMManageDBForJM::getDefaultZorbitID()),
                                false)
               ? 1
               : 0;
}

extern "C" int writeBackupJobDatabaseRecord(JMNWBkpReq90* request, long timeStamp)
{
    KMManageDBForJM db;
    return db.writeSaveBkpJobDatabaseRecord(request, timeStamp) ? 1 : 0;
}

extern "C" int updateAdminJobStreams(long long jobId, int noOfStreams, int noOfStreamsAllocated)
{
    KMManageDBForJM db;
    return db.updateAdminStreams(jobId, noOfStreams, noOfStreamsAllocated,
                                 static_cast<unsigned long>(KMManageDBForJM::getDefaultZorbitID()))
               ? 1
               : 0;
}

extern "C" int GetMAInUseForBackupJob(long long jobId, std::string* mediaAgent, unsigned long zorbitId)
{
    if (mediaAgent == nullptr)
        return 0;
    KMManageDBForJM db;
    return db.GetMAInUseForBackupJob(jobId, *mediaAgent, zorbitId) ? 1 : 0;
}
