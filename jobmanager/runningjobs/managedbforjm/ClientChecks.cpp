// Whether jobs that use a client run: the combined check over the client's
// cluster nodes, the clients it is the proxy of and the replication sets that
// write to them, and the single checks of live backups, administrative jobs
// and restores.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JMTypeValues.h"

#include "Db/Cursor/JMGetBackupJobInfo.h"
#include "Db/KMDBRows.h"
#include "Db/Proc/JMGetActiveMachinesInCluster.h"
#include "Db/Proc/JMGetClientsForGivenProxyClient.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMRstJobInfo.h"
#include "jobmanager/runningjobs/SuspendedJobs.h"
#include "platform/db/DBtable.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kClientTag = "KMManageDBForJM::areJobsRunningForClient()";

// Appends each client id the procedure gives; the code that ended the rows.
template <class Proc>
int appendClients(Proc& proc, std::vector<unsigned long>& clients)
{
    return kmdb::forEachRow(proc, [&](const auto& row) {
        clients.push_back(static_cast<unsigned long>(static_cast<long>(row.r_clientId)));
    });
}

}  // namespace

bool KMManageDBForJM::areJobsRunningForClient(unsigned long clientId, KMAppType appType, unsigned long zorbitId,
                                              bool ignoreSuspendedJobs, bool includeClusterNodes,
                                              bool ignoreSyntheticFull, bool plainClientCheck)
{
    if (!plainClientCheck &&
        clientId == static_cast<unsigned long>(static_cast<long>(JMAppMgr::getDefaultZorbitID())))
        return getTotalNumberOfJobsActiveJobs(true, ignoreSuspendedJobs) != 0;

    std::vector<unsigned long> clients;
    if (includeClusterNodes) {
        JMGetActiveMachinesInCluster nodes(nullptr);
        nodes.setIsolationType(4);
        nodes.setValues(static_cast<int>(clientId));
        const int rc = appendClients(nodes, clients);
        if (rc != DB_NO_DATA) {
            m_event.DebugJob(kClientTag, 0,
                             "Database error encountered when opening cursor [JMGetActiveMachinesInCluster], Error = "
                             "[%s].",
                             DBtable::getErrorStr(rc).c_str());
            clients.push_back(clientId);
        }
    } else {
        clients.push_back(clientId);
    }
    {
        JMGetClientsForGivenProxyClient proxied(nullptr);
        proxied.setIsolationType(4);
        proxied.setValues(static_cast<int>(clientId));
        const int rc = appendClients(proxied, clients);
        if (rc != DB_NO_DATA)
            m_event.DebugJob(kClientTag, 0,
                             "Database error encountered when opening cursor [JMGetClientsForGivenProxyClient], Error "
                             "= [%s].",
                             DBtable::getErrorStr(rc).c_str());
    }

    // Replication first: a running backup of a set that writes to any of the
    // clients answers before any client is tested for its own jobs. Its reads
    // share one transaction, a read one: it waits for no writer.
    DBtran tran(false);
    tran.setIsolationType(4);
    const int started = tran.startTran();
    if (started != 0)
        m_event.DebugJob(kDbTag, 0,
                         "KMManageDBForJM::areJobsRunningForClient: Start transaction failed. Error [%d] = %s", started,
                         DBtable::getErrorStr(started).c_str());
    JMAppMgr appMgr;
    for (unsigned long client : clients) {
        std::vector<unsigned long> backupSets;
        if (appMgr.isDestinationFLRClient(client, backupSets, &backupSets, &tran) &&
            areJobsRunningForBackupsetIds(backupSets, ignoreSuspendedJobs)) {
            tran.commitTran(false);
            return true;
        }
    }
    tran.commitTran(false);

    for (unsigned long client : clients)
        if (areBackupsRunningForClient(client, appType, zorbitId, ignoreSuspendedJobs, ignoreSyntheticFull) ||
            areEraseDataJobsRunningForClient(client, appType, zorbitId, ignoreSuspendedJobs) ||
            areRestoresRunningForClient(client, appType, zorbitId, ignoreSuspendedJobs))
            return true;
    return false;
}

// zorbitId narrows nothing here: the backup rows are selected by the client's
// applications alone, whatever zorbit they run in.
bool KMManageDBForJM::areBackupsRunningForClient(unsigned long clientId, KMAppType appType, unsigned long,
                                                 bool ignoreSuspendedJobs, bool ignoreSyntheticFull)
{
    const int type = static_cast<int>(appType);
    {
        JMBkpJobInfo table(nullptr);
        table.setIsolationType(4);
        if (type == 0)
            table.setWhere("applicationId IN (SELECT id FROM APP_application WHERE clientId = %d)",
                           static_cast<int>(clientId));
        else
            table.setWhere("applicationId IN (SELECT id FROM APP_application WHERE clientId = %d AND appTypeId = %d)",
                           static_cast<int>(clientId), type);
        // Two conditions, each for its own flag: one NOT EXISTS over both
        // would leave out only suspended synthetic fulls.
        if (ignoreSuspendedJobs)
            table.setCatWhere(" AND ", "%s", runningjobs::notSuspended("JMBkpJobInfo").c_str());
        if (ignoreSyntheticFull)
            table.setCatWhere(" AND ", "%s",
                              runningjobs::withoutJobInfoRows("JMBkpJobInfo",
                                                              "opType IN(" + std::to_string(kSynthFullOpType) + ")")
                                  .c_str());
        table.setTop(1);
        // Only whether a row matches counts: no order, so the first match ends the read.
        table.setOrderBy("");
        const int rc = getOneRow(&table, false, -1, 0);
        if (rc == 0)
            return true;
        if (rc != DB_NO_DATA)
            m_event.debug("KMManageDBForJM::areBackupsRunningForClient() Get one row failed. Error [%d] = %s", rc,
                          DBtable::getErrorStr(rc).c_str());
    }
    if (type != 0 && type != kVirtualServer)
        return false;

    // Backups of virtual-server subclients whose proxy is this client.
    char where[512];
    std::snprintf(where, sizeof where, "applicationId IN (SELECT id FROM APP_application WHERE appTypeId = %d)",
                  kVirtualServer);
    std::string condition = where;
    if (ignoreSuspendedJobs)
        condition += " AND " + runningjobs::notSuspended("JMBkpJobInfo");
    if (ignoreSyntheticFull) {
        std::snprintf(where, sizeof where, " AND JMJobInfo.opType NOT IN(%d)", kSynthFullOpType);
        condition += where;
    }
    JMGetBackupJobInfo cursor(nullptr);
    cursor.setIsolationType(4);
    cursor.setValues(condition);
    JMAppMgr appMgr;
    bool proxied = false;
    const int rc = kmdb::forEachRow(cursor, [&](const JMGetBackupJobInfo_t& row) {
        std::string name;
        unsigned long proxyId = 0;
        proxied = appMgr.getProxyHostName(0, 0, static_cast<KMAppType>(row.appType),
                                          static_cast<unsigned long>(static_cast<long>(row.appId)), name, &proxyId, 0,
                                          false, nullptr) &&
                  proxyId == clientId;
        return !proxied;
    });
    if (proxied)
        return true;
    if (rc != DB_NO_DATA)
        m_event.debug("KMManageDBForJM::areBackupsRunningForClient() Get row failed. Error [%d] = %s", rc,
                      DBtable::getErrorStr(rc).c_str());
    return false;
}

// zorbitId narrows nothing here, as for the backup check.
bool KMManageDBForJM::areEraseDataJobsRunningForClient(unsigned long clientId, KMAppType appType, unsigned long,
                                                       bool ignoreSuspendedJobs)
{
    JMAdminJobInfoTable table(nullptr);
    table.setIsolationType(4);
    if (appType == 0)
        table.setWhere("appID IN (SELECT id FROM APP_application WHERE clientId = %d)", static_cast<int>(clientId));
    else
        table.setWhere("appID IN (SELECT id FROM APP_application WHERE clientId = %d AND appTypeId = %d)",
                       static_cast<int>(clientId), static_cast<int>(appType));
    if (ignoreSuspendedJobs)
        table.setCatWhere(" AND ", "%s", runningjobs::notSuspended("JMAdminJobInfoTable").c_str());
    table.setTop(1);
    // Only whether a row matches counts: no order, so the first match ends the read.
    table.setOrderBy("");
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.debug("KMManageDBForJM::areEraseDataJobsRunningForClient() Get one row failed. Error [%d] = %s", rc,
                      DBtable::getErrorStr(rc).c_str());
    return rc == 0;
}

bool KMManageDBForJM::areRestoresRunningForClient(unsigned long clientId, KMAppType appType, unsigned long zorbitId,
                                                  bool ignoreSuspendedJobs)
{
    JMRstJobInfo table(nullptr);
    const int zorbit = zorbitId != 0 ? static_cast<int>(zorbitId) : JMAppMgr::getDefaultZorbitID();
    table.setIsolationType(4);
    if (appType == 0)
        table.setWhere("destClientId = %d AND zorbitId = %d", static_cast<int>(clientId), zorbit);
    else
        table.setWhere("destClientId = %d AND appType = %d AND zorbitId = %d", static_cast<int>(clientId),
                       static_cast<int>(appType), zorbit);
    if (ignoreSuspendedJobs)
        table.setCatWhere(" AND ", "%s", runningjobs::notSuspended("JMRstJobInfo").c_str());
    table.setTop(1);
    // Only whether a row matches counts: no order, so the first match ends the read.
    table.setOrderBy("");
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.debug("KMManageDBForJM::areRestoresRunningForClient() Get one row failed. Error [%d] = %s", rc,
                      DBtable::getErrorStr(rc).c_str());
    return rc == 0;
}
