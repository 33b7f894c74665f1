// History questions of one kind of agent or one feature: the backup jobs that
// ended up to a time, a NAS subclient's last backup, the last system-state
// backup, the last true-up backups and the RFC files of the last backup.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/ReadTran.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMGetLastSuccessfulBkpTimeForSysStateBkp.h"
#include "Db/Proc/JMGetNASBkpJobInfo.h"
#include "Db/Tbl/JMBkpStats.h"
#include "platform/db/App_ExecuteSP.h"
#include "platform/db/DBtable.h"
#include "platform/msg/AppRFCDetails.h"

namespace {

// A row that matches the block-level mask, which has both bits, also matches the file-system mask,
// which has only the high bit. The file-system query can therefore return a block-level true-up
// job.
const char* const kTrueUpBlockLevelWhere =
    "appId = %d AND zorbitId = %d AND status in (%d, %d, %d) AND (bkpAttributesEx & 0x8000000010) = 0x8000000010 ";
const char* const kTrueUpFileSystemWhere =
    "appId = %d AND zorbitId = %d AND status in (%d, %d, %d) AND (bkpAttributesEx & 0x8000000000) = 0x8000000000 ";

// Finds the newest row of the app and zorbit, by servStartDate, whose status is 1, 3 or 14 and
// whose bkpAttributesEx fits the mask in where. It returns 0 with the non-null outputs filled, or
// DB_NO_DATA with the outputs untouched, or 1 after logging any other code.
int lastTrueUpJob(EvEvent& event, long long jobId, int appId, int zorbitId, long* startTime, long long* trueUpJobId,
                  DBtran* tran, const char* where)
{
    // Reads without a caller's transaction go through one of our own, never
    // started, that carries the read hint.
    const jm::ReadTran read(tran, DB_HINT_READ_ALONE);
    // A zorbitId of 0 stands for the default zorbit.
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    JMBkpStats stats(read.get());
    // The three status values fill the three %d of the "status in" list, after appId and zorbitId.
    stats.setWhere(where, appId, zorbitId, 1, 3, 14);
    stats.setTop(1);
    stats.setOrderBy("servStartDate DESC");
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0) {
        if (startTime)
            *startTime = static_cast<long>(static_cast<int>(stats.getDataPtr()->servStartDate));
        if (trueUpJobId)
            *trueUpJobId = stats.getDataPtr()->jobId;
        return 0;
    }
    if (rc == DB_NO_DATA)
        return DB_NO_DATA;
    event.DebugJob("JobSvr Obj", jobId, "Error: Failed to get last true up job. ErrorCode [%d], ErrorStr [%s]", rc,
                   DBtable::getErrorStr(rc).c_str());
    // The database code is only logged; the caller sees 1 for every failure other than no data.
    return 1;
}

}  // namespace

// Appends rows to jobs without clearing it first. The result is true only when the rows ran out
// normally with DB_NO_DATA. On another code, the rows read before the error stay in jobs and the
// result is false.
bool KMManageDBForJM::GetBkpJobIdsUpToEndTime(std::vector<JMGetBkpJobIdsUpToEndTime_t>& jobs, int selector,
                                              long endTime)
{
    JMGetBkpJobIdsUpToEndTime proc(nullptr);
    proc.setIsolationType(4);
    proc.setValues(selector, static_cast<int>(endTime));
    const int rc = kmdb::forEachRow(proc, [&](const JMGetBkpJobIdsUpToEndTime_t& row) { jobs.push_back(row); });
    if (rc != DB_NO_DATA)
        m_event.debug("Database error encountered when opening cursor [GetBkpJobIdsUpToEndTime], Error = [%s].",
                      DBtable::getErrorStr(rc).c_str());
    return rc == DB_NO_DATA;
}

// The second argument is ignored, and jobId serves only the log. The procedure is keyed by appId
// alone. The result is false both for no row, which is not logged, and for an error, which is
// logged; either way the outputs are untouched.
bool KMManageDBForJM::getNASJobInfoForFS(long long jobId, unsigned long, unsigned long appId, long long& nasJobId,
                                         long& endTime)
{
    JMGetNASBkpJobInfo proc(nullptr);
    proc.setValues(static_cast<int>(appId));
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc == 0) {
        nasJobId = proc.getDataPtr()->o_JobId;
        endTime = proc.getDataPtr()->o_JobEndTime;
        return true;
    }
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::getNASJobIdForFS(), Failed on getOneRow call, Error [%d], [%s].",
                         rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

// toTime is read and written: its incoming value goes to the procedure, and it is replaced by
// o_toTime only on success.
bool KMManageDBForJM::getLastSuccessfulBkpTimeForSysStateBkp(unsigned long zorbitId, unsigned long backupSetId,
                                                            unsigned long subclientId, unsigned long fromTime,
                                                            unsigned long& toTime, DBtran* tran)
{
    JMGetLastSuccessfulBkpTimeForSysStateBkp proc(tran);
    // These signed copies feed the %ld formats. `to` keeps the incoming toTime, so the summary log
    // below prints the old value, not the one just read.
    const long zorbit = static_cast<long>(zorbitId), set = static_cast<long>(backupSetId),
               subclient = static_cast<long>(subclientId), from = static_cast<long>(fromTime),
               to = static_cast<long>(toTime);
    m_event.DebugJob(5, kDbTag, 0,
                     "Getting last successful backup time for system state backup zorbitId [%ld] backupSetId [%ld] "
                     "subclientId [%ld] fromTime [%ld] toTime [%ld] .",
                     zorbit, set, subclient, from, to);
    proc.setValues(static_cast<int>(zorbitId), static_cast<int>(backupSetId), static_cast<int>(subclientId),
                   static_cast<int>(fromTime), static_cast<int>(toTime));
    const int rc = getOneRow(&proc, false, -1, 0);
    // Every nonzero code fails here, including no data, and leaves toTime unchanged.
    if (rc != 0) {
        m_event.DebugJob(kDbTag, 0,
                         "Error: Failed to get last successful backup time for system state backup zorbitId [%ld] "
                         "backupSetId [%ld] subclientId [%ld] fromTime [%ld] toTime [%ld] Error [%d] = [%s].",
                         zorbit, set, subclient, from, to, rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    toTime = static_cast<unsigned long>(static_cast<long>(proc.getDataPtr()->o_toTime));
    m_event.DebugJob(kDbTag, 0,
                     "Summary of sp to get last successful backup time for system state backup zorbitId [%ld] "
                     "backupSetId [%ld] subclientId [%ld] fromTime [%ld] toTime [%ld] is [%s].",
                     zorbit, set, subclient, from, to, proc.getDataPtr()->o_spSummary);
    return true;
}

// Differs from the file-system query below only in its where clause.
int KMManageDBForJM::getLastSuccessfulTrueUpBklLevelJobTime(long long jobId, int appId, int zorbitId,
                                                            long* startTime, long long* trueUpJobId, DBtran* tran)
{
    return lastTrueUpJob(m_event, jobId, appId, zorbitId, startTime, trueUpJobId, tran, kTrueUpBlockLevelWhere);
}

int KMManageDBForJM::getLastSuccessfulTrueUpFileSystemJobTime(long long jobId, int appId, int zorbitId,
                                                              long* startTime, long long* trueUpJobId, DBtran* tran)
{
    return lastTrueUpJob(m_event, jobId, appId, zorbitId, startTime, trueUpJobId, tran, kTrueUpFileSystemWhere);
}

// The return value says whether the query itself worked, while hasRFCFiles says whether a last
// successful backup with an RFC archive file was found. Clearing hasRFCFiles first means every
// false return leaves it false.
bool KMManageDBForJM::checkLastBackupJobHasRFCFiles(long long jobId, unsigned long appId, bool& hasRFCFiles)
{
    using namespace App::RFCDetails;
    hasRFCFiles = false;
    App::GetRFCDetailsReq request;
    request.setInt64(kAppId, static_cast<long long>(appId));
    request.setInt64(kJobId, jobId);
    request.setString(kFileName, kRFCFileName);
    // The same jobId goes in both as the job and as the before-job bound.
    request.setInt64(kBeforeJobId, jobId);
    request.setInt64(kSuccessfulOnly, 1);
    App::GetRFCDetailsResp response;

    std::string requestText;
    int rc = request.serialize(requestText, false);
    if (rc != 0) {
        m_event.DebugJob(-1, kDbTag, jobId, "Error. Failed to serialize XML message, error code [%d]", rc);
        return false;
    }
    m_event.DebugJob(5, kDbTag, jobId, "Input XML [%s]", requestText.c_str());
    std::string responseText;
    // The request runs as a stored procedure chosen by the RFC-details class number. Its output
    // text is logged even on failure.
    rc = App_ExecuteSP().executeStoredProcedure(kRequestClassNumber, requestText, responseText, nullptr);
    if (rc != 0) {
        m_event.DebugJob(-1, kDbTag, jobId,
                         "Error. Failed to execute stored procedure, output XML [%s], error code [%d]",
                         responseText.c_str(), rc);
        return false;
    }
    m_event.DebugJob(5, kDbTag, jobId, "Output XML [%s]", responseText.c_str());
    rc = response.unserialize(responseText);
    if (rc != 0) {
        m_event.DebugJob(-1, kDbTag, jobId, "Error. Failed to unserialize XML message, error code [%d]", rc);
        return false;
    }
    const WXMessageBase* error = response.findMessage(kError);
    // When the response has no error message, this counts as error code 0.
    const int errorCode = error ? static_cast<int>(error->getInt64(kErrorCode)) : 0;
    if (errorCode != 0) {
        m_event.DebugJob(-1, kDbTag, jobId, "Error. Stored procedure failed, error code [%d]", errorCode);
        return false;
    }
    const WXMessageBase* result = response.findMessage(kResult);
    if (result) {
        const long long lastJobId = result->getInt64(kResultJobId);
        const long long archFileId = result->getInt64(kResultArchFileId);
        // Both ids must be nonzero. With no result message, the call still returns true and
        // hasRFCFiles stays false.
        if (lastJobId != 0 && archFileId != 0) {
            m_event.DebugJob(5, kDbTag, jobId, "Found last successful backup job [%lu] with RFC Archive file Id [%lu]",
                             static_cast<unsigned long>(lastJobId), static_cast<unsigned long>(archFileId));
            hasRFCFiles = true;
        }
    }
    return true;
}
