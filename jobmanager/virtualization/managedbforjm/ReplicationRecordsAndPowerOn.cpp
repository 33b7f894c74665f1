// A virtual-server job's calls on services beside the job tables: the
// fail-over sources among a subclient's replication records (procedure
// 518937344), the aging request that prunes a subclient's old snapshots
// (procedure 182145919) and the power-on of a cloud virtual machine.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Proc/MMPowerOnIfCloudVM.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "objmodel/SubclientTypes.h"
#include "objmodel/XMLDecoder.h"
#include "platform/db/App_ExecuteSP.h"
#include "platform/db/DBtable.h"
#include "platform/msg/Messages.h"

namespace {

constexpr const char* kServantTag = "Servant   ";
constexpr const char* kPruneTag = "PruneOldSnapShots";
constexpr unsigned long long kIsFailbackOption = 1418416735;  // VSABKPOPTION_IS_FAILBACK
constexpr long long kReplicationRecordsProcedure = 518937344;
constexpr long long kAgeJobsProcedure = 182145919;
// These are the two procedure return codes PowerOnIfCloudVM tells apart. Any other code returns
// false without a log line.
constexpr int kPowerOnSubmitted = 346;
constexpr int kPowerOnFailed = 66503;

// Fail-over states that make a record a fail-over source.
bool isFailoverSource(long long state) { return state == 1 || state == 6 || state == 8 || state == 15; }

}  // namespace

// Resolves the job's application from its task into app. Unless the job is a fail-back, it then
// asks the replication-records procedure about the app's subclient and appends the GUID of each
// fail-over source record to sourceVmGuids. The vector is only appended to and never cleared.
// Every failure sets error to a short message and returns a nonzero code: the called function's
// own code, or 1 when fillAppID fails.
int KMManageDBForJM::getListOfFailOverVms(long long jobId, EvBkpTask* task, std::vector<std::string>& sourceVmGuids,
                                          KMApplication& app, std::string& error)
{
    if (task == nullptr) {
        // Without the job's task there is no application to ask about.
        m_event.DebugJob(kServantTag, jobId, "[EvBkpTask::getAppId] returned error.");
        error = "Failed to get appId for job.";
        return EV_TASK_OPTION_NOT_SET;
    }
    bool isFailback = false;
    // A job id below 1 skips the fail-back option read, so isFailback stays false and the
    // replication records are always queried.
    if (jobId >= 1) {
        const int rc = task->getOptionBool(kIsFailbackOption, isFailback);
        // A failed option read is only logged. The function goes on with whatever value isFailback
        // then holds.
        if (rc != 0)
            m_event.DebugJob(5, kServantTag, jobId,
                             "[getOptionBool(VSABKPOPTION_IS_FAILBACK, isFailback) returned error. isFailback [%s]. "
                             "jobID [%lld]",
                             isFailback ? "true" : "false", jobId);
    }
    unsigned long appId = 0;
    int rc = task->getAppId(appId);
    if (rc != 0) {
        m_event.DebugJob(kServantTag, jobId, "[EvBkpTask::getAppId] returned error.");
        error = "Failed to get appId for job.";
        return rc;
    }
    JMAppMgr appMgr;
    if (!appMgr.fillAppID(jobId, app, static_cast<int>(appId))) {
        m_event.DebugJob(kServantTag, jobId, "Failed to get KMApplicationID details from appID [%d].",
                         static_cast<int>(appId));
        error = "Failed to get KMApplicationID details from appID.";
        return 1;
    }
    // A fail-back job returns success here with app filled but no GUIDs added.
    if (isFailback)
        return 0;

    // The request nests three messages. The subclient id goes into a subclient entity, that entity
    // becomes the accessor of the replication-info query, and the query becomes the accessor of
    // the request that is serialized.
    KmEntities::SubClientEntity subclient;
    subclient.setint64(0, 0, app.getSubclientId());
    App::VSAReplicationInfo query;
    query.setObjectAccessor(10, 25, subclient);
    App::GetVSAReplicationReq request;
    request.setObjectAccessor(1, 1, query);
    std::string requestXml;
    rc = request.serialize(requestXml);
    if (rc != WXMSG_OK) {
        m_event.DebugJob(kServantTag, jobId, "Failed to serialize XML Request. errorCode = [%d]", rc);
        error = "Failed to serialize XML Request for job.";
        return rc;
    }
    m_event.DebugJob(5, kServantTag, jobId, "Request xml to get VM at SubClient [%d]:[%s].", app.getSubclientId(),
                     requestXml.c_str());
    std::string outputXml;
    App_ExecuteSP executor;
    rc = executor.executeGetStoredProcedure(kReplicationRecordsProcedure, requestXml, outputXml, nullptr);
    // The output is logged before rc is checked, so the output of a failed call still reaches the
    // debug log.
    m_event.DebugJob(5, kServantTag, jobId, "output xml to get VM at SubClient [%d]:[%s].", app.getSubclientId(),
                     outputXml.c_str());
    // A failed call ends here with its own code rather than as a decode error.
    if (rc != 0) {
        m_event.DebugJob(kServantTag, jobId, "Failed to get replication records of SubClient [%d]. errorCode = [%d] [%s]",
                         app.getSubclientId(), rc, executor.getErrorString().c_str());
        error = "Failed to get replication records for job.";
        return rc;
    }
    App::GetVSAReplicationResp response;
    rc = XMLDecoder::unSerialize(response, outputXml, nullptr);
    if (rc != 0) {
        m_event.DebugJob(5, kServantTag, jobId, "Unserialize Failed. Output XML[%s]. errorCode = [%d]",
                         outputXml.c_str(), rc);
        error = "Error while Unserializing output XML for job.";
        return rc;
    }
    // A record is kept only when member 23 is set and member 53 holds 1, 6, 8 or 15. A record with
    // state 6 but member 23 unset is skipped. A GUID that appears in several records is appended
    // once per record.
    for (const WXMessageBase& record : response.getlistobject(1, 1)) {
        if (!record.isSet(23) || !isFailoverSource(record.getint64(53)))
            continue;
        const std::string guid = record.getstring(3, 6);
        m_event.DebugJob(5, kServantTag, jobId, "Adding source GUID [%s]", guid.c_str());
        sourceVmGuids.push_back(guid);
    }
    return 0;
}

// Ages the subclient's old jobs through the aging procedure, but only when a subclient-level
// retention override is set. Without the override it returns true without calling the procedure.
bool KMManageDBForJM::PruneOldSnapShots(long long jobId, int subclientId, DBtran* tran)
{
    bool overrideSet = false;
    VirtualServerSubclientConfiguration subclient(static_cast<unsigned long>(static_cast<long>(subclientId)));
    const int read = subclient.isRetentionOverrideSet(overrideSet, tran);
    // A failed override check is only logged. The decision below then rests on overrideSet as the
    // call left it.
    if (read != 0)
        m_event.DebugJob(kDbTag, jobId,
                         "Failed to check if subclient level retention override is set for subclient [%d]. Error [%s]",
                         subclientId, Subclient::getErrorString(read).c_str());
    if (!overrideSet) {
        m_event.DebugLvl(3, kPruneTag, "Subclient level retention override is not set");
        return true;
    }
    m_event.Debug(kPruneTag, "Subclient level retention override is set. Pruning old snapshots");
    MediaManager::ArchAgeJobsReq request;
    request.setint64(1, 1, subclientId);
    std::string requestXml;
    request.serialize(requestXml);
    m_event.DebugLvl(5, kPruneTag, "App_ExecuteSP Input XML [%s]", requestXml.c_str());

    std::string responseXml;
    App_ExecuteSP executor;
    // From here, success needs three things: the call returns 0, the response unserializes, and
    // member 1 of the response is 0.
    const int rc = executor.executeStoredProcedure(kAgeJobsProcedure, requestXml, responseXml, nullptr);
    if (rc != 0) {
        m_event.Error(kDbTag, "App_ExecuteSP failed to age jobs of subclient [%d]. Error [%d] [%s]", subclientId,
                      rc, executor.getErrorString().c_str());
        return false;
    }
    m_event.DebugLvl(5, kPruneTag, "App_ExecuteSP Response XML [%s]", responseXml.c_str());
    MediaManager::ArchAgeJobsResp response;
    if (response.unserialize(responseXml) != WXMSG_OK) {
        m_event.Error(kPruneTag, "Unserialize response failed. Response XML [%s]", responseXml.c_str());
        return false;
    }
    const int code = static_cast<int>(response.getint64(1));
    // A nonzero code inside the response fails the prune even though the procedure call itself
    // returned 0.
    if (code != 0) {
        m_event.Error(kPruneTag, "App_ExecuteSP Input XML [%s] returned error [%d]", requestXml.c_str(), code);
        return false;
    }
    return true;
}

// Runs the power-on procedure for one row, with clientId and jobId narrowed to int. It returns
// true only when the procedure's return code is 346.
bool KMManageDBForJM::PowerOnIfCloudVM(long long jobId, unsigned long clientId, DBtran* tran)
{
    MMPowerOnIfCloudVM proc(tran);
    proc.setValues(static_cast<int>(clientId), static_cast<int>(jobId), 16, 0, 0);
    // A database failure here returns false before the procedure's own return code is read.
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0) {
        m_event.DebugJob(kJobServerTag, jobId, "Error: Failed to power on host [%lu]. ErrorCode [%d] Error[%s].",
                         clientId, rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    const int code = proc.getDataPtr()->o_retCode;
    if (code == kPowerOnSubmitted) {
        m_event.DebugJob(5, kDbTag, jobId,
                         "KMManageDBForJM::PowerOnIfCloudVM() Power on request submitted for host [%lu]", clientId);
        return true;
    }
    // Only 66503 gets a log line. Every other code that is not 346 returns false silently.
    if (code == kPowerOnFailed)
        m_event.DebugJob(kJobServerTag, jobId, "Error: Failed to power on host [%lu]. ErrorCode [%d].", clientId, code);
    return false;
}
