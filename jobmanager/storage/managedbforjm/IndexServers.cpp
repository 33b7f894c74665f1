// The index servers of a backup set, as connect texts, and the node client
// behind an index server.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/KMDBWrapperInstances.h"
#include "Db/Proc/DM2GetIndexServers.h"
#include "Db/Proc/JMGetIdxSrvrForBset.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"
#include "platform/msg/IndexingMessages.h"
#include "platform/net/KmNetwork.h"
#include "platform/strings/KmString.h"

namespace {

// Field numbers of the index-database messages.
constexpr int kIdxDatabases = 1;     // App::GetIdxServerReq / Resp: list of App::IdxDBProperties
constexpr int kGuid = 3;             // App::IdxDBProperties (request): backup-set GUID
constexpr int kGuidKey = 6;
constexpr int kDatabaseText = 2;     // App::IdxDBProperties (reply): the database's own text
constexpr int kServer = 1;           // App::IdxDBProperties (reply): App::IdxServerNode
constexpr int kClientName = 1;       // App::IdxServerNode
constexpr int kHostName = 2;
constexpr int kHostNameKey = 5;
constexpr int kKmdPort = 9;
constexpr int kEvmgrcPort = 10;

}  // namespace

// engineType 0 keeps rows of every engine type. Results are appended to servers, which is not
// cleared first. DB_NO_DATA is the normal end of the rows and gives 0; any other code is logged
// and returned.
int KMManageDBForJM::getIdxSrvrsForBkpSet(unsigned int backupSetId, IDX_SERVER_TYPE engineType,
                                          std::vector<std::string>& servers)
{
    JMGetIdxSrvrForBset proc(nullptr);
    proc.setValues(static_cast<int>(backupSetId));
    const int rc = kmdb::forEachRow(proc, [&](const JMGetIdxSrvrForBset_t& row) {
        if (engineType != 0 && row.o_idxDbEngineType != engineType)
            return;
        const std::string clientName = FXString::ToString(row.o_idxSrvrCN);
        if (clientName.empty())
            m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::getIdxSrvrsForBkpSet() FXString::ToString failed.");
        const std::string hostName = FXString::ToString(row.o_idxSrvrHostName);
        if (hostName.empty())
            m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::getIdxSrvrsForBkpSet() FXString::ToString failed.");
        // A row is still added when its client or host name came back empty; only a log line marks
        // it.
        servers.push_back(MangleHostName(hostName, clientName, row.o_kmdPort, row.o_evmgrcPort));
    });
    if (rc == DB_NO_DATA)
        return 0;
    m_event.DebugJob(kDbTag, 0, "Failed to get Unique Index Servers for backupset [%d]", static_cast<int>(backupSetId));
    return rc;
}

// Returns 1 on any failure and 2 on success, not 0. The request carries one database entry that
// holds only the backup-set GUID. databases and servers are appended in step, one item of each per
// reply entry, so equal indexes describe the same entry; neither vector is cleared first.
int KMManageDBForJM::getIdxServerInfo(long long jobId, const std::string& backupSetGuid,
                                      std::vector<std::string>& servers, std::vector<std::string>& databases)
{
    AppGetIdxDbInfoForBSetReqSproc sproc("KMManageDBForJM::getIdxServerInfo", nullptr);
    App::IdxDBProperties database;
    database.setstring(kGuid, kGuidKey, backupSetGuid);
    App::GetIdxServerReq request;
    request.setlistobject(kIdxDatabases, kIdxDatabases, {database});
    std::string requestText = "<App_GetIdxDbInfoForBSetReq/>";
    request.serialize(requestText, false);

    sproc.getCursor()->setValues(requestText);
    std::string reply;
    // The null argument means the procedure runs outside any caller transaction.
    const long rc = sproc.getXMLFromCursor(reply, nullptr, false, true);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "Failed to get Indexing Server Info for BackupsetGUID [%s], Req[%s], RetCode[%ld]",
                         backupSetGuid.c_str(), requestText.c_str(), rc);
        return 1;
    }
    App::GetIdxServerResp response;
    const long parsed = response.unserialize(reply);
    if (parsed != WXMSG_OK) {
        m_event.Error("getIdxServerInfo", " Error. Failed to unserialize App::GetIdxServerResp [%s], errorCode [%ld]",
                      reply.c_str(), parsed);
        return 1;
    }
    // The reply's list uses the same field number as the request's list.
    const std::vector<WXMessageBase> entries = response.getlistobject(kIdxDatabases, kIdxDatabases);
    if (entries.empty()) {
        m_event.DebugJob(kDbTag, jobId, "Failed to get Indexing Server Info for BackupsetGUID [%s], Req[%s], Resp[%s]",
                         backupSetGuid.c_str(), requestText.c_str(), reply.c_str());
        return 1;
    }
    for (const WXMessageBase& entry : entries) {
        databases.push_back(entry.getstring(kDatabaseText, kDatabaseText));
        App::IdxServerNode node;
        entry.getMessage(kServer, node);
        // The host name is read with the distinct kHostNameKey, while the client name uses
        // kClientName for both numbers. Both ports are narrowed from int64 to int before mangling.
        servers.push_back(MangleHostName(node.getstring(kHostName, kHostNameKey), node.getstring(kClientName, kClientName),
                                         static_cast<int>(node.getint64(kKmdPort)),
                                         static_cast<int>(node.getint64(kEvmgrcPort))));
    }
    return 2;
}

// Reads a single DM2GetIndexServers row for the index-server client id under the "Exchange Index"
// selector. nodeClientId and hostName are written only on success; a missing row (DB_NO_DATA) is a
// logged failure like any other error.
bool KMManageDBForJM::getNodeForIndexServer(long long jobId, unsigned long, unsigned long indexServerClientId,
                                            unsigned long& nodeClientId, std::string& hostName, DBtran*)
{
    DM2GetIndexServers proc(nullptr);
    proc.setValues("Exchange Index", static_cast<int>(indexServerClientId), 0, 0, 1, 1, 0);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(kDbTag, jobId,
                         "Failed to fetch node clientId for the IndexServerClientId [%lu], ErrorCode [%d], ErrorStr [%s]",
                         indexServerClientId, rc, error.c_str());
        return false;
    }
    // The value passes through long, so a negative id becomes a large unsigned value rather than
    // being rejected.
    nodeClientId = static_cast<unsigned long>(static_cast<long>(proc.getDataPtr()->o_clientId));
    hostName = proc.getDataPtr()->o_hostName;
    return true;
}
