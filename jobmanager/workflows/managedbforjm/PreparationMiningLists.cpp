// Whether an application takes part in a preparation-and-mining workflow and
// which of its completed backups fall to it; the preparing job of a backup.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Proc/JMdeletePreparationJobs.h"
#include "Db/Tbl/JMBkpStats.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/workflows/WorkflowIds.h"
#include "platform/db/DBtable.h"

namespace {

// Agent types that take part also in the local zorbit, where they mine
// unprepared backups only.
bool localAgentType(KMAppType appType)
{
    // Five agent types answer true; any other value answers false.
    switch (static_cast<int>(appType)) {
    case 9:
    case 15:
    case 32:
    case 53:
    case 69:
        return true;
    default:
        return false;
    }
}

// A zorbit of 0 is replaced by the zorbit of the backup set, and a nonzero one is kept.
unsigned long zorbitOf(unsigned long zorbitId, int backupSetId)
{
    return zorbitId != 0 ? zorbitId : JMAppMgr().getBackupSetZorbitID(static_cast<unsigned long>(backupSetId));
}

// Local means equal to the default zorbit.
bool isLocal(unsigned long zorbitId) { return zorbitId == static_cast<unsigned long>(JMAppMgr::getDefaultZorbitID()); }

}  // namespace

// Returns the size of the list after the query (rows it held before count too), 0 when the
// application takes no part in this zorbit, or -1 when the query fails.
int KMManageDBForJM::getFDCPreparationJobsList(long long jobId, unsigned long zorbitId, int appId, KMAppType appType,
                                               int backupSetId, long windowStart, long windowEnd,
                                               bool includePrepared, std::list<JMBkpStats_t>& jobs, DBtran* tran)
{
    const unsigned long zorbit = zorbitOf(zorbitId, backupSetId);
    // Listed agent types are skipped only in the local zorbit. Every other type is skipped in the
    // local zorbit and also when the zorbit came out as 0.
    if (localAgentType(appType) ? isLocal(zorbit) : (zorbit == 0 || isLocal(zorbit)))
        return 0;
    const bool read = includePrepared ? getPreparedUnpreparedJobsToBePrepared(jobId, appId, appType, windowStart,
                                                                             windowEnd, jobs, zorbit, tran)
                                      : getUnpreparedJobsToBePrepared(jobId, appId, appType, windowStart, windowEnd,
                                                                      jobs, zorbit, tran);
    // A failed query is no short list.
    return read ? static_cast<int>(jobs.size()) : -1;
}

// Follows the zorbit rules of getFDCPreparationJobsList, except that a listed agent type in the
// local zorbit is mined from unprepared backups whatever unprepared says.
int KMManageDBForJM::getFDCMiningJobsList(long long jobId, unsigned long zorbitId, int appId, KMAppType appType,
                                          int backupSetId, long windowStart, long windowEnd, bool unprepared,
                                          std::list<JMBkpStats_t>& jobs, DBtran* tran)
{
    const unsigned long zorbit = zorbitOf(zorbitId, backupSetId);
    bool mineUnprepared = unprepared;
    if (localAgentType(appType)) {
        if (isLocal(zorbit))
            mineUnprepared = true;
    } else if (zorbit == 0 || isLocal(zorbit)) {
        return 0;
    }
    // The zorbit is passed on, but the query members ignore it and select by appId alone.
    const bool read =
        mineUnprepared
            ? getUnpreparedJobsToBeMined(jobId, appId, appType, windowStart, windowEnd, jobs, zorbit, tran)
            : getPreparedJobsToBeMined(jobId, appId, appType, windowStart, windowEnd, jobs, zorbit, tran);
    return read ? static_cast<int>(jobs.size()) : -1;
}

bool KMManageDBForJM::updateJobIdtoPrepared(long long jobId, long long backupJobId, long long preparedJobId,
                                            unsigned long zorbitId, DBtran* tran)
{
    // The preparing job recorded is preparedJobId, or jobId when preparedJobId is 0. For example,
    // preparedJobId 0 and jobId 0x100000007 record 7.
    const long recorded = kmwf::lowLong(preparedJobId != 0 ? preparedJobId : jobId);
    JMBkpStats t(tran);
    t.setWhere("jobId = %ld and zorbitId = %ld", kmwf::lowLong(backupJobId),
               static_cast<long>(kmwf::localIfZero(zorbitId)));
    const int rc = t.rowUpdate("jobIdPrepared = %ld", recorded);
    // DB_NO_DATA, where no row matched, counts as success.
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    m_event.DebugJob("KMManageDBForJM::updateJobIdtoPrepared()", jobId,
                     "Database error encountered when opening cursor [JMBkpStats], Error = [%s].",
                     DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::deletePreparedJobsTable(int clientId, int instanceId, int zorbitId, DBtran* tran)
{
    JMdeletePreparationJobs procedure(tran);
    // The procedure takes instance, client and zorbit in that order, which differs from this
    // method's parameter order.
    procedure.setValues(instanceId, clientId, zorbitId);
    const int rc = getOneRow(&procedure, false, -1, 0);
    // Failures go to the error log, not to the job debug log.
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    m_event.Error("deletePreparedJobsTable",
                  "Error. Failed to delete preparation jobs table for Instance [%d], client [%d], ZorbitId[%d]. "
                  "ErrorCode [%d]",
                  instanceId, clientId, zorbitId, rc);
    return false;
}
