// Whether a client is installed, its release and versions, and what kind of
// client it is.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/simGetVersionOfClient.h"
#include "Db/Tbl/APP_Client.h"
#include "jobmanager/ReadTran.h"
#include "platform/db/DBtable.h"
#include "objmodel/ClientProperties.h"
#include "objmodel/Entities.h"
#include "objmodel/KMClient.h"

// When the deletion state cannot be read, the caller's assumed value is returned after a log line.
// For example, passing true treats an unreadable client as installed.
bool JMAppMgr::isClientInstalled(const char* name, bool longName, bool assumed)
{
    bool deleted = false;
    if (KMClient(name, longName, 0).isDeleted(deleted, nullptr) == 0)
        return !deleted;
    m_event.DebugJob(kAppMgrTag, 0, "Failed to check if the client [%s] is un-installed", name ? name : "");
    return assumed;
}

// The return value says whether the check ran; the answer itself is in uninstalled. Compare
// isClientUninstalled, which folds a failed check into false.
bool JMAppMgr::isClientUnInstalled(unsigned long clientId, bool& uninstalled)
{
    if (KMClient(clientId).isDeleted(uninstalled, nullptr) == 0)
        return true;
    m_event.DebugJob(kAppMgrTag, 0, "Failed to check if the client [%ld] is un-installed", static_cast<long>(clientId));
    return false;
}

// A failed check logs and returns false, so "could not tell" reads as "installed".
bool JMAppMgr::isClientUninstalled(unsigned long clientId)
{
    bool uninstalled = false;
    if (KMClient(clientId).isDeleted(uninstalled, nullptr) != 0)
        m_event.DebugJob(kAppMgrTag, 0, "Failed to check if the client [%lu] is un-installed", clientId);
    return uninstalled;
}

// True only when a row was read. DB_NO_DATA returns false without a log. Other codes log, and the
// message says whether the cursor failed to open or to fetch.
bool JMAppMgr::getVersionOfClient(unsigned long clientId, std::string& release, std::string& buildId)
{
    const char* const tag = "JMAppMgr::getVersionOfClient()";
    SimGetVersionOfClient proc(nullptr);
    proc.setValues(static_cast<int>(clientId));
    kmdb::ReadEnd end;
    const int rc = kmdb::readFirstRow(proc, &end);
    if (rc == 0) {
        release = proc.getDataPtr()->o_release;
        buildId = proc.getDataPtr()->o_buildId;
    } else if (rc != DB_NO_DATA) {
        m_event.DebugJob(tag, 0,
                         end.openFailed
                             ? "Database error encountered opening cursor [SimGetVersionOfClient], Error = [%s]."
                             : "Database error encountered fetching from cursor [SimGetVersionOfClient], Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
    }
    return rc == 0;
}

// A readable version counts as older only when the release is exactly "8.0". Any other text,
// including an unexpected format, counts as not older. assumeOlder only decides the unreadable
// case.
bool JMAppMgr::isClientOlderThan90(long long jobId, unsigned long clientId, bool assumeOlder)
{
    std::string release, buildId;
    if (getVersionOfClient(clientId, release, buildId))
        return release == "8.0";
    m_event.DebugJob(kAppMgrTag, jobId,
                     assumeOlder ? "Could not fetch ClientVersion from SIM tables. Will assume that client is older than 9.0."
                                 : "Could not fetch ClientVersion from SIM tables. Will assume that client is the same as "
                                   "the TarvexServer.");
    return assumeOlder;
}

// Exactly "9.0" or "8.0" count as older than 10.0. Every other release text counts as not older.
bool JMAppMgr::isClientOlderThan100(long long jobId, unsigned long clientId, bool assumeOlder)
{
    std::string release, buildId;
    if (getVersionOfClient(clientId, release, buildId))
        return release == "9.0" || release == "8.0";
    m_event.DebugJob(kAppMgrTag, jobId,
                     assumeOlder ? "Could not fetch ClientVersion from SIM tables. Will assume that client is older than 10.0."
                                 : "Could not fetch ClientVersion from SIM tables. Will assume that client is the same as "
                                   "the TarvexServer.");
    return assumeOlder;
}

bool JMAppMgr::getJMClientInfo(JMClientInfoStruct& info)
{
    // Ids 0 and 1, and negatives, are refused before any read, and info is not touched.
    if (info.clientId <= 1)
        return false;
    const unsigned long clientId = static_cast<unsigned long>(info.clientId);
    KMClient client(clientId);
    // Resets the fields a failed release or workstation read makes unreliable. clientId becomes 0,
    // so callers can see the lookup failed.
    auto forget = [&info] {
        info.clientId = 0;
        info.releaseId = 0;
        info.personalWorkstation = false;
    };
    unsigned long releaseId = 0;
    if (client.getReleaseId(releaseId, nullptr) != 0) {
        forget();
        return false;
    }
    info.releaseId = static_cast<int>(releaseId);
    if (client.isPersonalWorkstationEnabled(info.personalWorkstation, nullptr) != 0) {
        forget();
        return false;
    }
    std::string versionInfo;
    // A failed version read zeroes only the two version numbers and returns false. clientId,
    // releaseId and personalWorkstation keep the values already read.
    if (ClientProperties(clientId).getVersionInfo(versionInfo, nullptr) != 0) {
        info.spFirst = 0;
        info.spSecond = 0;
        return false;
    }
    ParseSPVersionInfo(versionInfo, info.spFirst, info.spSecond);
    return true;
}

bool JMAppMgr::getClientOvuVersion(unsigned long clientId, int appType, unsigned long* version, DBtran* tran,
                                   long long jobId)
{
    KMApplicationType agent(clientId, static_cast<unsigned long>(appType));
    // Without the caller's transaction, one of our own, never started: the
    // object model reads uncommitted through it.
    const jm::ReadTran read(tran);
    *version = 1;
    // version must be non-null. It holds 1 before the read, so a getter that leaves it untouched
    // still yields 1.
    const int rc = agent.getOVUversion(*version, read.get());
    if (rc == 0)
        return true;
    m_event.DebugJob(kAppMgrTag, jobId, "Could not get getOVUversion for getClientOvuVersion for clientId = %lu, appId = %d, ret = %d",
                     clientId, appType, rc);
    return false;
}

// A failed check logs and returns false, so an unreadable client is treated as not virtual.
bool JMAppMgr::isVirtualClient(unsigned long clientId, long long jobId)
{
    bool isVirtual = false;
    if (ClientProperties(clientId).isVirtualClient(isVirtual, nullptr) != 0)
        m_event.DebugJob(kAppMgrTag, jobId, "JMAppMgr::isVirualClient(), Could not determine if virtual client for client [%lu]",
                         clientId);
    return isVirtual;
}

bool JMAppMgr::isRSAPubKeyPresent(unsigned long clientId)
{
    return ClientProperties(clientId).isRSAPubKeyPresent(nullptr);
}

// Builds an IN list from the ids: for example {3, 7} gives "id IN (3,7)". Entities are appended in
// row order, not in clientIds order, and entities is not cleared first.
bool JMAppMgr::getClientOfflineEntities(std::vector<unsigned long>& clientIds, std::vector<unsigned long>& entities)
{
    std::string where = "id IN (";
    for (size_t i = 0; i < clientIds.size(); ++i)
        where += (i ? "," : "") + std::to_string(clientIds[i]);
    where += ")";
    APP_Client client(nullptr);
    client.setWhere("%s", where.c_str());
    const int rc = kmdb::forEachRow(client, [&](const APP_Client_t& row) {
        entities.push_back(static_cast<unsigned long>(static_cast<long>(row.offlineEntity)));
    });
    // forEachRow ends with DB_NO_DATA after the last row; any other code is an error and is
    // logged.
    if (rc != DB_NO_DATA)
        m_event.DebugJob("JMAppMgr::getClientOfflineEntities()", 0,
                         "Database error encountered when opening table [Client], Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
    return rc == DB_NO_DATA;
}
