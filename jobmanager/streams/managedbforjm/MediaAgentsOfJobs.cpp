// The media agents a job uses, has reserved or used last, and the jobs of a
// media agent.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/KMDBWrapperInstances.h"
#include "Db/Proc/JMGetJobsForMA.h"
#include "Db/Proc/JMGetLastMAParamForNAS.h"
#include "Db/Proc/JMGetMAForJob.h"
#include "Db/Proc/JMGetRunningJobsForMa.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/ReadTran.h"
#include "objmodel/KMClient.h"
#include "platform/db/DBtable.h"
#include "platform/strings/KmString.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kMediaAgentOption = 46;
constexpr int kLastNasMediaAgentItem = 83;

}  // namespace

bool KMManageDBForJM::GetMAInUseForBackupJob(long long jobId, std::string& mediaAgent, unsigned long zorbitId)
{
    JMBkpJobInfo t(nullptr);
    t.setWhere("jobId = %d  AND zorbitId = %d ", static_cast<int>(jobId), static_cast<int>(zorbitId));
    t.setIsolationType(4);
    // Both no row and an error return false and leave mediaAgent untouched. A null column comes
    // back as an empty string.
    if (getOneRow(&t, false, -1, 0) != 0)
        return false;
    const char* name = t.getDataPtr()->mediaAgentName;
    mediaAgent = name ? name : "";
    return true;
}

bool KMManageDBForJM::getReservedMaforJob(long long jobId, JobManager::ReservedMAForJobResp& response)
{
    JMGetReservedMAForJobSproc procedure("KMManageDBForJM::getReservedMaforJob", nullptr);
    procedure.getCursor()->setValues(static_cast<int>(jobId));
    std::string xml;
    // The XML is unserialized into response whatever rc is, so on failure the response holds
    // whatever part of the XML was produced.
    const int rc = procedure.getXMLFromCursor(xml, nullptr, false, true);
    response.unserialize(xml);
    return rc == 0;
}

int KMManageDBForJM::getRunningJobsForMa(const std::string& mediaAgentName,
                                         JobManager::GetRunningJobsForMaResp& response)
{
    JMGetRunningJobsForMa procedure(nullptr);
    procedure.setValues(mediaAgentName);
    // Each row becomes one RunningJobInfo message appended to response. The two numbers before
    // each value are passed to the message as they stand.
    const int rc = kmdb::forEachRow(procedure, [&](const JMGetRunningJobsForMa_t& row) {
        JobManager::RunningJobInfo job;
        job.setint64(1, 1, row.o_jobId);
        job.setint64(6, 12, row.o_bkpLevel);
        job.setint64(3, 6, row.o_zbNumber);
        job.setint64(5, 11, row.o_appTypeId);
        job.setstring(4, 7, row.o_appGuid);
        job.setstring(2, 2, row.o_bsGuid);
        job.setint64(7, 13, row.o_idxAppType);
        response.addToMessageList(1, job);
    });
    // DB_NO_DATA is the normal end of the rows, reported as 0. Any other code is returned as it
    // is, and the messages added before the error stay in response.
    if (rc == DB_NO_DATA)
        return 0;
    m_event.DebugJob(kDbTag, 0, "Failed to get Information of running jobs that reserved [%s]", mediaAgentName.c_str());
    return rc;
}

bool KMManageDBForJM::getRunningJobsForMa(unsigned long mediaAgentClientId, std::list<long long>& jobIds,
                                          DBtran* tran)
{
    JMGetJobsForMA procedure(tran);
    // A zero id is rejected before the procedure is run.
    if (mediaAgentClientId == 0) {
        m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::getRunningJobsForMa() Invalid media agent id passed");
        return false;
    }
    procedure.setValues(static_cast<int>(mediaAgentClientId));
    // The ids are appended to the caller's list, which is not cleared first, and ids from before a
    // failed fetch stay in it.
    const int rc = kmdb::forEachRow(procedure, [&](const JMGetJobsForMA_t& row) { jobIds.push_back(row.o_jobId); });
    if (rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, 0,
                     "KMManageDBForJM::getRunningJobsForMa() Failed to get job ids for mediaAgent [%lu],ErrorCode [%d], "
                     "ErrorString[%s]",
                     mediaAgentClientId, rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::getMAForJob(long long jobId, unsigned long backupSetId, unsigned long& mediaAgentClientId,
                                  DBtran* tran)
{
    JMGetMAForJob procedure(tran);
    m_event.DebugJob(5, kDbTag, jobId, "Getting media agent for backupset id [%ld]", static_cast<long>(backupSetId));
    // Only the backup set id goes to the procedure; jobId is used only in the logs.
    procedure.setValues(static_cast<int>(backupSetId));
    const int rc = getOneRow(&procedure, false, -1, 0);
    // mediaAgentClientId is written only when a row was found. On any other code it keeps the
    // value the caller passed in.
    if (rc == 0) {
        mediaAgentClientId = static_cast<unsigned long>(static_cast<long>(procedure.getDataPtr()->o_maClientID));
        m_event.DebugJob(3, kDbTag, jobId, "Got media agent client id [%ld]", static_cast<long>(mediaAgentClientId));
    } else {
        m_event.DebugJob(kDbTag, jobId, "Database error encountered when calling JMGetMAForJob, Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
    }
    return true;
}

// The third parameter is ignored. The media agent is saved as a job option of the job in the
// default zorbitId, under kMediaAgentOption, with its client id as decimal text.
bool KMManageDBForJM::AddMediaAgentForJob(long long jobId, std::string mediaAgentName, unsigned long, DBtran* tran)
{
    const char* name = mediaAgentName.c_str();
    const auto addFailed = [&]() {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::AddMediaAgentForJob() Failed to add Media agent [%s] used in the JMJobOption "
                         "table",
                         name);
        return false;
    };

    // Without the caller's transaction the look-ups and the insert are one
    // unit of our own: two callers adding the same media agent at once must
    // not both find it missing.
    DBtran own(false);
    DBtran* insertTran = tran;
    if (insertTran == nullptr) {
        if (own.startTran() != 0)
            return addFailed();
        insertTran = &own;
    }
    // Ends the method for every path after the unit exists. With its own unit it rolls back on
    // false and commits on true, and a failed commit logs and turns the answer into false. With
    // the caller's transaction it only passes the answer back and leaves commit or rollback to the
    // caller.
    const auto done = [&](bool result) {
        if (insertTran == &own) {
            if (!result)
                own.rollbackTran();
            else if (own.commitTran(false) != 0)
                return addFailed();
        }
        return result;
    };

    // Never started: its reads run on their own, or inside the unit this
    // thread has open.
    const jm::ReadTran lookups(nullptr, DB_HINT_READ_ALONE);

    unsigned long clientId = 0;
    KMClient client(mediaAgentName, false, 0);
    client.getClientId(clientId, lookups.get());
    // A name that resolves to no client id is a failure, so an option with id 0 is never saved.
    if (clientId == 0) {
        m_event.DebugJob(kDbTag, jobId, "Failed to get client id for Media agent [%s]", name);
        return done(false);
    }

    JMJobStats_t master;
    const unsigned long localZorbit = static_cast<unsigned long>(getDefaultZorbitID());
    const int rc = getOneRowFromJobStatsTable(jobId, &master, "KMManageDBForJM::AddMediaAgentForJob", true, true,
                                              nullptr, static_cast<int>(localZorbit));
    // A job missing from JMJobStats is not an error: the answer is true and nothing is saved.
    if (rc == DB_NO_DATA) {
        m_event.DebugJob(1, kDbTag, jobId,
                         "KMManageDBForJM::AddMediaAgentForJob() Job not found in JMJobStats table, not addding Media "
                         "agent[%s] to JMJobOptions table",
                         name);
        return done(true);
    }
    if (rc != 0) {
        m_event.DebugJob(1, kDbTag, jobId,
                         "KMManageDBForJM::AddMediaAgentForJob() Error occurred while checking if Job is initialized, "
                         "Failed to add Media agent[%s] to JMJobOptions table",
                         name);
        return done(false);
    }

    // 31 chars is more than the 20 digits plus terminator that the largest unsigned long needs.
    char idText[31];
    std::snprintf(idText, sizeof idText, "%lu", clientId);
    std::vector<std::string> added;
    getJobOptions(localZorbit, jobId, kMediaAgentOption, nullptr, &added, lookups.get());
    // The saved values are compared as text with the new id. For example, client 12 gives "12", so
    // an existing "12" ends with true and no insert, while "012" would not match.
    for (const std::string& value : added)
        if (value == idText) {
            m_event.DebugJob(3, kDbTag, jobId,
                             "KMManageDBForJM::AddMediaAgentForJob() Media agent [%s] used is already added to "
                             "JMJobOption table",
                             name);
            return done(true);
        }

    // Only the insert runs in insertTran, so on our own unit the commit below makes the insert
    // visible.
    if (!insertJobOptions(localZorbit, jobId, kMediaAgentOption, "MediaAgent For Restore Job", 0, idText, false,
                          insertTran)) {
        // The failure is logged here, and done(false) then rolls back without logging a second
        // time.
        addFailed();
        return done(false);
    }
    // The success line is logged only after the commit has gone through.
    if (!done(true))
        return false;
    m_event.DebugJob(3, kDbTag, jobId,
                     "KMManageDBForJM::AddMediaAgentForJob() Added Media agent [%s] used in the JMJobOption table", name);
    return true;
}

bool KMManageDBForJM::getLastMAParamForNAS(long long jobId, unsigned int zorbitId, unsigned long subclientId,
                                           KMOpType opType, int currentPhase, KMBkpLevel backupLevel,
                                           std::string& lastMAParam, DBtran* tran)
{
    JMGetLastMAParamForNAS procedure(tran);
    procedure.setValues(static_cast<int>(zorbitId), jobId, static_cast<int>(subclientId), static_cast<int>(opType),
                        currentPhase, static_cast<int>(backupLevel));
    const int rc = getOneRow(&procedure, false, -1, 0);
    // A null column gives an empty lastMAParam. lastJobId, the job the value came from, appears
    // only in the log.
    if (rc == 0) {
        const JMGetLastMAParamForNAS_t& row = *procedure.getDataPtr();
        lastMAParam = FXString::ToString(row.lastMAParam ? row.lastMAParam : "");
        m_event.DebugJob(5, kDbTag, jobId,
                         "Last media agent param for zorbitId [%d] subclientId [%ld] opType [%d] currentPhase [%d] is "
                         "[%s] from jobId [%lld].",
                         static_cast<int>(zorbitId), static_cast<long>(subclientId), static_cast<int>(opType),
                         currentPhase, lastMAParam.c_str(), row.lastJobId);
        return true;
    }
    // No earlier job with these values is not a failure. lastMAParam keeps whatever the caller
    // passed in.
    if (rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, jobId,
                     "Error: Failed to get last media agent param for zorbitId [%d] subclientId [%ld] opType [%d] "
                     "currentPhase [%d]. Error [%d] = [%s].",
                     static_cast<int>(zorbitId), static_cast<long>(subclientId), static_cast<int>(opType), currentPhase,
                     rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::saveLastUsedMAInNASBackup(long long jobId, unsigned int zorbitId,
                                                unsigned long mediaAgentClientId, DBtran* tran)
{
    // The client id is saved as the number of kLastNasMediaAgentItem in the job's misc row, with
    // empty text. updateRowInJMMiscTable returns 0 on success.
    return updateRowInJMMiscTable(jobId, kLastNasMediaAgentItem, 0, static_cast<int>(mediaAgentClientId), "", tran,
                                  zorbitId) == 0;
}
