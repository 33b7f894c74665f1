// Questions about the backup cycles of a subclient.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMBkpStats.h"
#include "platform/db/DBtable.h"

// Looks for the level-2 job of the same application and op type that finished latest in the full
// cycle just before the job's own cycle. For example, a job in cycle 7 searches cycle 6. It
// returns false only when the job's cycle cannot be read or the query errors.
bool KMManageDBForJM::getLastSuccessfulIncrInPrevCycle(long long jobId, unsigned int zorbitId, unsigned long appId,
                                                       KMOpType opType, long long& incrJobId, DBtran* tran)
{
    // Cleared first so that "no such job" returns true with incrJobId 0.
    incrJobId = 0;
    if (zorbitId == 0)
        zorbitId = static_cast<unsigned int>(JMAppMgr::getDefaultZorbitID());
    int cycle = 0;
    if (!getFullCycleNumberForJob(jobId, jobId, static_cast<int>(zorbitId), cycle, nullptr))
        return false;
    JMBkpStats stats(tran);
    stats.setWhere("bkpLevel = 2 AND appId = %lu AND opType = %ld AND fullCycleNum = %d AND status IN (1,3,14) AND "
                   "zorbitId = %d",
                   appId, static_cast<long>(opType), cycle - 1, static_cast<int>(zorbitId));
    stats.setOrderBy("servEndDate DESC");
    stats.setTop(1);
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0)
        incrJobId = stats.getDataPtr()->jobId;
    // The cursor is closed on every path before the result is judged.
    stats.closeCursor();
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    m_event.DebugJob("Database  ", jobId,
                     "Error encountered when getting last sucessful incr job in prev cycle, Error = [%d-%s].", rc,
                     DBtable::getErrorStr(rc).c_str());
    return false;
}
