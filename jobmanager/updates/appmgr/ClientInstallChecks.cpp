// Questions about clients and packages around install and update jobs:
// whether a client is freshly installed, when it was upgraded, which clients
// a package concerns, and the installation status of a list of clients.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"

#include "Db/KMDBWrapperInstances.h"
#include "Db/Proc/AppIsOlderOrUpgradedClient.h"
#include "objmodel/ClientProperties.h"
#include "platform/db/App_ExecuteSP.h"
#include "platform/db/DBtable.h"

namespace {

// Used in place of any releaseId below 1.
constexpr int kDefaultRelease = 16;
constexpr int kFreshlyInstalled = 2;
constexpr long long kClientPackageStatusProcedure = 353795073;

}  // namespace

// The result is true in two cases: when the procedure call fails, and when its row carries
// errorCode 2. For example, releaseId 0 is sent as 16.
bool JMAppMgr::isClientFreshInstall(long long jobId, int clientId, int releaseId, DBtran* tran)
{
    if (releaseId < 1)
        releaseId = kDefaultRelease;
    AppIsOlderOrUpgradedClient proc(tran);
    proc.setValues(releaseId, clientId);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0) {
        // Without an answer the client is taken as freshly installed.
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to check if client is fresh install. Proc AppIsOlderOrUpgradedClient failed "
                         "with errorCode [%d] errorString [%s].",
                         rc, DBtable::getErrorStr(rc).c_str());
        return true;
    }
    const AppIsOlderOrUpgradedClient_t& row = *proc.getDataPtr();
    m_event.DebugJob(5, kAppMgrTag, jobId,
                     "Is client Upgraded for input client [%d] releaseId [%d] returned errorCode [%d] errorString [%s] "
                     "upgradeTime [%d].",
                     clientId, releaseId, row.errorCode, row.errorString ? row.errorString : "", row.oupgradeTime);
    // Any other errorCode, 0 included, means the client is not freshly installed.
    return row.errorCode == kFreshlyInstalled;
}

// time is zeroed before the lookup and again on failure, so a false return always leaves it at 0.
bool JMAppMgr::getClientUpgradeTime(long long jobId, int clientId, unsigned long long& time, DBtran* tran)
{
    time = 0;
    // The id is widened through long, so a negative clientId becomes a very large unsigned value.
    ClientProperties props(static_cast<unsigned long>(static_cast<long>(clientId)));
    const int rc = props.getClientUpgradeTime(time, tran);
    if (rc != 0) {
        time = 0;
        m_event.DebugJob(kAppMgrTag, jobId, "Could not get client upgrade time for client ID [%d] ret = [%s]", clientId,
                         ClientProperties::getErrorString(rc).c_str());
        return false;
    }
    return true;
}

// The package id is placed in a nested object of the request, and the serialized request is handed
// to the procedure. clients is replaced only when the answer's field 2 is set. Otherwise it is
// left as passed in and the method still returns true.
bool JMAppMgr::getClientsForPackage(long long jobId, int packageId, std::vector<KmEntities::ClientEntity>& clients,
                                    DBtran* tran)
{
    GetClientsForPackageSproc proc("getClientsForPackage", tran);
    TMMsg::GetClientsForPackage request;
    WXMessageBase* package = request.getObjectAccessor(true, true, 3, 3, 0, 0, 18, 42);
    package->setint64(0, 0, packageId);
    std::string requestText;
    const int serialized = request.serialize(requestText);
    if (serialized != WXMSG_OK) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to serialize TMMsg::GetClientsForPackage. ErrorCode [%d].",
                         serialized);
        return false;
    }
    proc.getCursor()->setValues(requestText);
    std::string answerText, error;
    const int rc = proc.getXMLFromCursor(answerText, &error, false, true);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to execute procedure GetClientsForPackage. ErrorCode [%d]. ErrorString[%s].",
                         rc, error.c_str());
        return false;
    }
    // No text at all is an answer that lists no client.
    TMMsg::GetClientsForPackage answer;
    if (!answerText.empty()) {
        const int parsed = answer.unserialize(answerText);
        if (parsed != WXMSG_OK) {
            m_event.DebugJob(kAppMgrTag, jobId,
                             "Error : Failed to unserialize TMMsg::GetClientsForPackage. ErrorCode [%d].", parsed);
            return false;
        }
    }
    // An empty answer text leaves answer default-built, so it lands here and returns true without
    // touching clients.
    if (!answer.isSet(2)) {
        m_event.DebugJob(2, kAppMgrTag, jobId,
                         "Response from procedure GetClientsForPackage is empty for package [%d].", packageId);
        return true;
    }
    // Assignment replaces whatever clients held before.
    clients = answer.getMessageListAs<KmEntities::ClientEntity>(2);
    return true;
}

// A null clientIds sends an empty client list. Field 2 is always 1, and the two flags go to fields
// 3 and 4 as 1 or 0.
bool JMAppMgr::checkInstallationStatusForGenericSchedule(long long jobId, std::vector<unsigned long long>* clientIds,
                                                         std::string& answerXml, bool flag1, bool flag2)
{
    JobManager::ClientPackageReqList request;
    std::vector<WXMessageBase> nodes;
    if (clientIds != nullptr) {
        for (unsigned long long id : *clientIds) {
            JobManager::ClientPackageReqNode node;
            KmEntities::ClientEntity client;
            // Each 64-bit id is narrowed to int before it is stored in the client entity.
            client.setint64(0, 0, static_cast<int>(id));
            node.setObjectAccessor(1, 1, client);
            nodes.push_back(node);
        }
    }
    request.setlistobject(1, 1, nodes);
    request.setint64(2, 2, 1);
    request.setint64(3, 3, flag1 ? 1 : 0);
    request.setint64(4, 4, flag2 ? 1 : 0);
    std::string requestText;
    // rc carries either the serialize error or the procedure's code into the common check below. A
    // serialize failure is therefore logged twice, returns false, and leaves answerXml untouched.
    int rc = request.serialize(requestText);
    if (rc != WXMSG_OK) {
        m_event.Error(kAppMgrTag, "Failed to serialize XML Request. Jobid = [%lld], errorCode = [%d]", jobId, rc);
    } else {
        m_event.DebugJob(5, kAppMgrTag, jobId, "Request xml to remove packages [%s].", requestText.c_str());
        App_ExecuteSP executor;
        // Only this code decides success once serialization has worked. answerXml is logged
        // whatever the code.
        rc = executor.executeGetStoredProcedure(kClientPackageStatusProcedure, requestText, answerXml, nullptr);
        m_event.DebugJob(5, kAppMgrTag, jobId, "output xml of ststus [%s]. errorCode = [%d]", answerXml.c_str(), rc);
    }
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error in Processing Client Package Request List. errCode [%d]", rc);
        return false;
    }
    return true;
}
