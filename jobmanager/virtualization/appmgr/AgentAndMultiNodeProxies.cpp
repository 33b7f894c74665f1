// The clients that run an agent's jobs for the client it protects: the
// archiving proxy of an Oracle subclient, the SQL and RBS clients of a
// SharePoint subclient, and the member clients of a multi-node file-system
// subclient (procedure AppGetBackupConfigNodes).
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"

#include "Db/KMDBWrapperInstances.h"
#include "objmodel/Adapters.h"
#include "objmodel/SubclientTypes.h"
#include "platform/msg/Messages.h"

#include <string>

namespace {

constexpr unsigned long kSqlServerAppType = 81;
// The value getInstanceId must return when the instance exists. Any other return, including 0,
// makes the SharePoint lookup fail.
constexpr int kInstanceFound = 1;
// Upper bound of the field-4 value that getFSMultiNodeClients reports through nodeRange. For
// example, 16022 gives true, while 16023 or 0 gives false.
constexpr long long kMaxNodeRange = 16022;

}  // namespace

// Returns true and leaves both outputs untouched when the subclient has no archive options or no
// positive proxy id. It returns false only when reading the options, parsing them or resolving the
// name fails.
bool JMAppMgr::getOracleArchivingProxy(long long jobId, unsigned long subclientId, unsigned long& proxyClientId,
                                       std::string& proxyHostName)
{
    std::string xml;
    OracleBackpack subclient(subclientId);
    const int rc = subclient.getDBArchiveConfigOptionsXML(xml, nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to get DB Archive configuration options XML for subclient [%ld]. ErrorCode "
                         "[%ld].",
                         static_cast<long>(subclientId), static_cast<long>(rc));
        return false;
    }
    if (xml.empty()) {
        m_event.DebugJob(5, kAppMgrTag, jobId, "No DB archive configuration options present for subclient [%ld].",
                         static_cast<long>(subclientId));
        return true;
    }
    App::DatabaseArchiveOptions options;
    if (options.unserialize(xml) != WXMSG_OK) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to unserialize App::DatabaseArchiveOptions from XML [%s].",
                         xml.c_str());
        return false;
    }
    // Field 0 of sub-message 6 carries the proxy id. It is narrowed to int before the sign test,
    // so a value whose low 32 bits are zero or negative counts as no proxy.
    const WXMessageBase* proxy = options.isSet(6) ? options.findMessage(6) : nullptr;
    if (proxy == nullptr || !proxy->isSet(0) || static_cast<int>(proxy->getint64(0)) <= 0)
        return true;
    // Uses the same int narrowing as the test above, then widens through long, so the stored id is
    // the one that was checked.
    proxyClientId = static_cast<unsigned long>(static_cast<long>(static_cast<int>(proxy->getint64(0))));
    m_event.DebugJob(5, kAppMgrTag, jobId,
                     "Got proxy client Id [%ld] from DB archive configuration options for subclient [%ld].",
                     static_cast<long>(proxyClientId), static_cast<long>(subclientId));
    // proxyClientId is already written before this call, so a caller that gets false here still
    // finds the id filled in.
    if (!getClientName(proxyClientId, proxyHostName, true)) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to get host name for client [%ld].",
                         static_cast<long>(proxyClientId));
        return false;
    }
    return true;
}

// sqlInstanceId is optional. With null, only the SQL client id is read. Otherwise the content DB
// server name is used as the instance name to look up on that client.
bool JMAppMgr::getProxyClientIdForSharePoint(long long jobId, unsigned long subclientId, unsigned long& sqlClientId,
                                             unsigned long* sqlInstanceId)
{
    (void)jobId;
    constexpr const char* tag = "getProxyClientIdForSharePoint";
    SubclientConf subclient(subclientId);
    int rc = subclient.getSharepointSqlClientId(sqlClientId, nullptr);
    if (rc != 0) {
        m_event.Error(tag, "Failed to get SQL client id. Error {%d}", rc);
        return false;
    }
    if (sqlInstanceId == nullptr)
        return true;
    std::string serverName;
    rc = subclient.getSharepointContentDBServerName(serverName, nullptr);
    if (rc != 0) {
        m_event.Error(tag, "Failed to get content DB server name. Error {%d}", rc);
        return false;
    }
    InstanceByName instances;
    // Searches the SQL client found above for an instance of app type kSqlServerAppType named
    // after the content DB server. A match is written through sqlInstanceId.
    rc = instances.getInstanceId(sqlClientId, kSqlServerAppType, serverName, sqlInstanceId, nullptr);
    if (rc != kInstanceFound) {
        m_event.Error(tag, "Failed to get instance by name from client [%ld] instance name [%s]. Error {%d}",
                      static_cast<long>(sqlClientId), serverName.c_str(), rc);
        return false;
    }
    return true;
}

bool JMAppMgr::getRBSProxyClientIdForFS(long long jobId, unsigned long subclientId, unsigned long& rbsClientId)
{
    (void)jobId;
    SubclientConf subclient(subclientId);
    const int rc = subclient.getSharepointRBSClientId(rbsClientId, nullptr);
    if (rc != 0) {
        m_event.Error("getRBSProxyClientIdForFS", "Failed to get SQL client id. Error {%d}", rc);
        return false;
    }
    return true;
}

// Returns true only when clients is non-empty after the read. clients is appended to, not cleared,
// so ids the caller already put there also count. extraValue and nodeRange are optional outputs.
bool JMAppMgr::getFSMultiNodeClients(long long jobId, const KMApplication& app, KMAppType appType,
                                     std::vector<unsigned long>& clients, bool unused, unsigned long zorbitId,
                                     KMOpType opType, int* extraValue, bool* nodeRange)
{
    (void)unused;
    m_event.DebugLvl(5, kAppMgrTag,
                     "Input to AppGetBackupConfigNodesProc ClientID [%d], AppType [%d], SubClientID [%d] opType [%d]",
                     app.getClientID(), static_cast<int>(appType), app.getSubclientID(), static_cast<int>(opType));
    AppGetBackupConfigNodesSproc proc("getFSMultiNodeClients", nullptr);
    // The values follow the cursor's parameter order. zorbitId and opType are narrowed to int, and
    // no transaction is given to the procedure.
    proc.getCursor()->setValues(app.getClientID(), static_cast<int>(appType), app.getSubclientID(), jobId,
                                static_cast<int>(zorbitId), 0, static_cast<int>(opType), 0);
    std::string xml, error;
    const int rc = proc.getXMLFromCursor(xml, &error, false, true);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to execute procedure AppGetBackupConfigNodes. ErrorCode [%d]. ErrorString[%s].",
                         rc, error.c_str());
        return false;
    }
    m_event.DebugLvl(5, kAppMgrTag, "Output of AppGetBackupConfigNodesProc:[%s]", xml.c_str());
    App::BackupConfigurationNodes nodes;
    const int parsed = nodes.unserialize(xml);
    if (parsed != WXMSG_OK) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to unserialize App::BackupConfigurationNodes. ErrorCode [%d].", parsed);
        return false;
    }
    if (nodes.isSet(1)) {
        // Each listed node with field 17 adds it as a client id, narrowed to int and then widened.
        // Nodes without field 17 are skipped silently.
        for (const WXMessageBase& node : nodes.getlistobject(1, 1))
            if (node.isSet(17))
                clients.push_back(static_cast<unsigned long>(static_cast<long>(static_cast<int>(node.getint64(17)))));
    }
    // extraValue is written only when field 2 is present, so otherwise the caller's value
    // survives.
    if (extraValue != nullptr && nodes.isSet(2))
        *extraValue = static_cast<int>(nodes.getint64(2));
    if (!clients.empty())
        return true;
    // Reached only when no client was found. nodeRange then tells whether field 4 is set and lies
    // in 1..kMaxNodeRange, while the function still returns false.
    if (nodeRange != nullptr) {
        const long long range = nodes.getint64(4);
        *nodeRange = nodes.isSet(4) && range >= 1 && range <= kMaxNodeRange;
    }
    return false;
}
