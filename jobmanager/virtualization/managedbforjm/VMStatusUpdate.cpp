// Recording a virtual-server backup's report of its virtual machines: one
// transaction for the whole request, one error record in the reply.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMFerlinUpdateStatus.h"
#include "Db/Tbl/JMRstJobInfo.h"
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"
#include "objmodel/ApplicationId.h"
#include "platform/db/DBtable.h"

#include <memory>
#include <new>

namespace {

constexpr const char* kUpdateVMInfoTag = "updateVMInfo";

// The reply's error record: its one entry of list (4, 13) of object (1, 1).
int reply(JobManager::VMUpdateInfoResp& response, int result)
{
    JobManager::Error error;
    error.setint64(1, 1, result);
    WXMessageBase* generic = response.getObjectAccessor(true, true, 1, 1, 0, 0, JobManager::GenericResp().getNamespaceNumber(),
                                                       JobManager::GenericResp().getMessageNumber());
    generic->setlistobject(4, 13, {error});
    return result;
}

// A job token is a credential: the log shows that one came, never what it is.
std::string maskedToken(const std::string& token) { return std::string(token.size() < 8 ? token.size() : 8, '*'); }

}  // namespace

int KMManageDBForJM::updateVMInfo(JobManager::VMUpdateInfoReq& request, JobManager::VMUpdateInfoResp& response)
{
    std::string xml;
    if (request.serialize(xml) != WXMSG_OK) {
        m_event.DebugJob(kUpdateVMInfoTag, 0, "Unable to serialize xml object for tagName [%s]",
                         request.getTagName().c_str());
        return reply(response, -1);
    }
    const long long jobId = request.getint64(1);
    int zorbitId = static_cast<int>(request.getint64(2));

    std::unique_ptr<DBtran> tran(new (std::nothrow) DBtran(false));
    if (!tran) {
        m_event.DebugJob(kUpdateVMInfoTag, jobId, "Unable to allocate memory for DBtran");
        return reply(response, -1);
    }
    // Without its transaction the request would be recorded statement by
    // statement, half of it on a failure: refused instead. A writer that
    // held the database past the timeout is told as such (1025): the caller
    // may send the request again.
    const int started = tran->startTran();
    if (started != 0) {
        m_event.DebugJob(kUpdateVMInfoTag, jobId, "Unable to start a transaction, Error [%s]", DBtable::getErrorStr(started).c_str());
        return reply(response, started == DB_DEADLOCK ? started : -1);
    }

    int result = 0;
    {
        JMFerlinUpdateStatus rows(tran.get());  // serves every virtual machine of the request
        std::vector<std::string> replaced;
        result = [&]() -> int {
            if (!request.isSet(1)) {
                m_event.DebugJob(kUpdateVMInfoTag, jobId,
                                 "Failing the operation as jobID is not set in the input request");
                return -1;
            }
            if (zorbitId == 0)
                zorbitId = JMAppMgr::getDefaultZorbitID();
            const int localZorbit = static_cast<int>(getDefaultZorbitID());

            const std::string token = request.getstring(4, 4);
            if (request.isSet(4) && !token.empty()) {
                if (!isTokenValid(jobId, token.c_str(), nullptr, static_cast<unsigned long>(localZorbit))) {
                    m_event.DebugJob(kUpdateVMInfoTag, jobId,
                                     "Failing the operation as job token not matching - inToken [%s]",
                                     maskedToken(token).c_str());
                    return -1;
                }
                m_event.DebugJob(5, kUpdateVMInfoTag, jobId, "Got valid job token [%s].", maskedToken(token).c_str());
            }

            // The job's instance; reads that fail leave it 0 (they log themselves).
            unsigned long jobInstance = 0;
            KMOpType opType = KMOpType(0);
            if (GetJobTypeForJobID(jobId, opType, localZorbit)) {
                if (opType == 4 || opType == 59 || opType == 60) {
                    int appId = 0;
                    if (GetAppIDForRunningBackupJob(jobId, appId, zorbitId) == 0) {
                        ApplicationId app(static_cast<unsigned long long>(zorbitId), static_cast<unsigned long long>(appId));
                        Instance* instance = app.getApplicationId(tran.get()) == 0 ? app.getInstance(tran.get()) : nullptr;
                        if (instance)
                            jobInstance = instance->getInstanceId();
                    }
                } else if (opType == 5) {
                    JMRstJobInfo_t restore;
                    if (getOneRowFromRstJobInfoTable(jobId, static_cast<unsigned long>(zorbitId), &restore,
                                                     kUpdateVMInfoTag, false, false, tran.get()) == 0)
                        jobInstance = static_cast<unsigned long>(restore.instanceID);
                }
            }

            for (const WXMessageBase& vm : request.getlistobject(3, 3))
                if (const int rc = recordVMStatus(vm, jobId, zorbitId, jobInstance, tran.get(), rows, replaced))
                    return rc;

            for (const std::string& list : replaced)
                if (!list.empty())
                    JMFailureReasonUtils::deleteMessageStrings(jobId, list.c_str(), tran.get());
            // A commit that fails has stored nothing: the request fails with it.
            return tran->commitTran(false);
        }();
    }
    if (result != 0)
        tran->rollbackTran();
    tran.reset();
    return reply(response, result);
}
