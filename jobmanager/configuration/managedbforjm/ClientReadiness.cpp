// Whether the central server sees a client online, and the upkeep of the live
// rows of replication pairs.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Proc/JMUpdateCCR.h"
#include "Db/Tbl/CCRClientToClient.h"
#include "Db/Tbl/JMRpxJobs.h"
#include "platform/db/DBtable.h"

bool KMManageDBForJM::updateClientReadinessTable(long long jobId, int clientId, int offline)
{
    // The stored procedure runs through getOneRow; a call that yields no row still counts as done.
    JMUpdateCCR update(nullptr);
    update.setValues(clientId, offline);
    const int rc = getOneRow(&update, false, -1, 0);
    if (rc == 0 || rc == DB_NO_DATA) {
        m_event.DebugJob(5, kDbTag, jobId, "Updated CCR status for client [%d] to [%s].", clientId,
                         offline != 0 ? "Offline" : "Online");
        return true;
    }
    m_event.DebugJob(kDbTag, jobId, "Error : JMUpdateCCR failed with error [%d]. ErrorString [%s].", rc,
                     DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::isClientOffline(long long jobId, int clientId, bool& offline, DBtran* tran)
{
    // The caller also sees false when the read fails, so the return value must be checked before
    // offline.
    offline = false;
    CCRClientToClient links(tran);
    links.setWhere(" FromClientId = 2 and ToClientId = %d AND Flag = 0 ", clientId);
    const int rc = getOneRow(&links, false, -1, 0);
    if (rc == 0 || rc == DB_NO_DATA) {
        // A matching row means offline; DB_NO_DATA means online.
        offline = rc == 0;
        m_event.DebugJob(5, kDbTag, jobId, "Client [%d] is [%s].", clientId, offline ? "Offline" : "Online");
        return true;
    }
    m_event.DebugJob(kDbTag, jobId, "Failed to get client status from CCRClientToClient table. Error : [%d], ErrorString [%s].",
                     rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::cleanRPXJobByPairID(int pairId, DBtran* tran)
{
    JMRpxJobs pairs(tran);
    pairs.setWhere("pairId = %ld", static_cast<long>(pairId));
    // The pair's job id is read before the row is deleted, since it is needed afterwards; it is 0
    // when the read fails.
    const int read = getOneRow(&pairs, false, -1, 0);
    const long long jobId = read == 0 ? pairs.getDataPtr()->jobId : 0;
    // The filter is set again on the same table object before the delete.
    pairs.setWhere("pairId = %ld", static_cast<long>(pairId));
    const int rc = pairs.rowDelete();
    if (rc != 0 && rc != DB_NO_DATA) {
        m_event.DebugJob(kDbTag, jobId,
                         "Failed to remove information for RPX job. PairId [%d], from Table [JMRpxJobs]. Error [%d]::[%s].",
                         pairId, rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // Without the pair's job (the read failed, or gave no job) there is no
    // master row of its to remove: job 0 is nobody's.
    if (rc == DB_NO_DATA || read != 0 || jobId == 0)
        return true;
    // The stats are removed under the default zorbit id, and that result is the call's answer.
    return deleteJMJobStatsInfoFromDB(jobId, tran, static_cast<unsigned long>(JMAppMgr::getDefaultZorbitID()));
}

bool KMManageDBForJM::resetByteAndFileInfoForPairsByRepsetId(long long jobId, int repsetId, DBtran* tran)
{
    JMRpxJobs pairs(tran);
    // Every pair whose subclient belongs to the repset and has neither status bit is reset; no
    // matching row counts as success.
    pairs.setWhere("pairid IN (SELECT id FROM APP_Application WHERE backupSet = %ld AND (subclientStatus & (%d|%d))=0)",
                   static_cast<long>(repsetId), 4, 32);
    const int rc = pairs.rowUpdate("filesTransfered=0, filesToTransfer=0, bytesTransfered=0, bytesToTransfer=0");
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, jobId, "Failed to update JMRpxJobs, for field [%s] with error [%d], [%s].",
                     "filesTransfered, filesToTransfer, bytesTransfered, bytesToTransfer", rc,
                     DBtable::getErrorStr(rc).c_str());
    return false;
}
