// Clients found by GUID, operating system, physical node and special flags,
// the index server of a drive endpoint, and one client's access to another.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogMask.h"
#include "jobmanager/JMLogTags.h"

#include "Db/Proc/App_UpdateClientAccessControl.h"
#include "Db/TXView/AppTeskDriveWebserverAssociation.h"
#include "Db/Tbl/APP_Client.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/log/EvDebug.h"
#include "objmodel/ClientProperties.h"
#include "objmodel/InstallManager.h"
#include "objmodel/KMClient.h"

namespace {

// Tested as a bit of the special client flags in isPhysicalClient; the flags may carry other bits,
// which that test ignores.
constexpr unsigned long kNotPhysicalMachine = 0x2;

}  // namespace

// The GUID is escaped before it goes into the quoted WHERE literal. On success clientId gets the
// row's id and 0 comes back. On failure clientId is left as it was, and the database code is
// returned after a log entry that masks the GUID.
int JMAppMgr::getClientIdFromGUID(std::string guid, long long& clientId)
{
    APP_Client client(nullptr);
    client.setWhere("GUID = '%s'", kmdb::escapeSqlText(guid).c_str());
    const int rc = getOneRow(&client, false, -1, 0);
    if (rc == 0) {
        clientId = client.getDataPtr()->id;
        return 0;
    }
    m_event.Debug(kAppMgrTag,
                  "JMAppMgr::getClientIdFromGUID : Failed to get Client Identification for client with GUID [%s]. "
                  "ErrorCode [%d] [%s]",
                  jmMaskSecret(guid).c_str(), rc, DBtable::getErrorStr(rc).c_str());
    return rc;
}

// Any failure returns false, so a caller cannot tell "not AIX" from "could not tell". The result
// of the operating-system read is ignored.
bool JMAppMgr::isClientAIX(long long jobId, int clientId)
{
    // An unreadable client is asked about operating system 0.
    int osId = 0;
    // The int id is widened through long, so a negative id sign-extends before it becomes unsigned
    // long.
    KMClient(static_cast<unsigned long>(static_cast<long>(clientId))).getOperatingSystemId(osId, nullptr);
    bool isAix = false;
    KMSimOperatingSystem os(nullptr);
    const int rc = os.IsAIX(osId, isAix);
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to check if given client ID [%d] is a AIX client. errCode [%d]",
                         clientId, rc);
    return isAix;
}

// A null machine name returns early and leaves physicalName untouched. Every later exit leaves it
// cleared, or set to the physical node's name.
void JMAppMgr::getPhysicalNameForRegistration(long long jobId, const char* machineName, std::string& physicalName)
{
    if (!machineName) {
        m_event.DebugJob(kAppMgrTag, jobId, "Unable to get physical node. Machine name is null.");
        return;
    }
    KMClient client(machineName, false, 0);
    physicalName.clear();
    unsigned long clientId = 0;
    if (client.getClientId(clientId, nullptr) != 0)
        return;
    unsigned long nodeId = 0;
    // A node id equal to the client's own id means the client is its own physical node, so
    // physicalName stays empty.
    if (ClientProperties(clientId).getCurrentPhysicalNode(nodeId, nullptr) != 0 || nodeId == clientId)
        return;
    // The full client name (getKMClientName with hostName false) is used, not the short name. If
    // that lookup fails, physicalName stays empty.
    getKMClientName(nodeId, physicalName, false);
}

// False both when the flags cannot be read and when kNotPhysicalMachine is set. True only after a
// successful read with that bit clear.
bool JMAppMgr::isPhysicalClient(long long jobId, unsigned long zorbitId, unsigned long clientId, DBtran* tran)
{
    unsigned long flags = 0;
    if (KMClient(zorbitId, clientId).getSpecialClientFlags(flags, tran) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get special client flags for the client [%ld]",
                         static_cast<long>(clientId));
        return false;
    }
    return (flags & kNotPhysicalMachine) == 0;
}

bool JMAppMgr::getTeskIndexServer(long long jobId, const unsigned long& clientId, unsigned long& id, DBtran*)
{
    AppTeskDriveWebserverAssociation view(nullptr);
    // The isolation type is set before the query opens, so it governs this read only.
    view.setIsolationType(4);
    view.setWhere("teskClientId = %d", static_cast<int>(clientId));
    const int rc = getOneRow(&view, false, -1, 0);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to read from view AppTeskDriveWebserverAssociation. Error[%d - %s].",
                         rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // The web server, not the index server column: callers reach the index
    // through the web server that fronts it.
    id = static_cast<unsigned long>(static_cast<long>(view.getDataPtr()->webserverId));
    return true;
}

// Returns 0 without calling the procedure when both ids are equal, since a client needs no access
// entry to itself.
int JMAppMgr::UpdateClientAccessControl(long long jobId, unsigned long privilegedId, unsigned long accessedId,
                                        DBtran* tran)
{
    App_UpdateClientAccessControl proc(tran);
    m_event.DebugJob(5, kAppMgrTag, jobId, "Updating client access control for privileged Client id [%ld] accessed Client id [%ld].",
                     static_cast<long>(privilegedId), static_cast<long>(accessedId));
    if (privilegedId == accessedId) {
        m_event.DebugJob(5, kAppMgrTag, jobId, "No need to update entries since clients are the same");
        return 0;
    }
    proc.setValues(static_cast<int>(privilegedId), static_cast<int>(accessedId));
    const int rc = getOneRow(&proc, false, -1, 0);
    // DB_NO_DATA is passed back to the caller like any other code but is not logged, so callers
    // must treat it as a non-failure themselves.
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Failed to update client access control for privileged Client id [%ld] accessed Client id "
                         "[%ld]. DB error [%s] returned when opening proc [App_UpdateClientAccessControl].",
                         static_cast<long>(privilegedId), static_cast<long>(accessedId),
                         DBtable::getErrorStr(rc).c_str());
    return rc;
}
