// Reads of the completed-backup history table JMBkpStats.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"

#include "platform/db/DBtable.h"

// Reads the first history row matching the job id and the zorbit, where 0 means the default
// zorbit. row is copied only when the read returns 0, and the raw code is returned. logJobId only
// labels the log lines.
int KMManageDBForJM::getJMBkpStatsRecord(long long logJobId, long long jobId, int zorbitId, JMBkpStats_t& row,
                                         DBtran* tran)
{
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    JMBkpStats stats(tran);
    stats.setWhere("jobId = %ld and zorbitId = %d", static_cast<long>(static_cast<int>(jobId)), zorbitId);
    int state = 0;
    const int rc = getNextRow(&stats, &state, -1, 0);
    if (rc == 0)
        row = *stats.getDataPtr();
    else if (rc != DB_NO_DATA)
        m_event.DebugJob("KMManageDBForJM::getJMBkpStatsRecord()", logJobId,
                         "Database error encountered when opening tbl [JMBkpStats] for jobId %lld, Error = [%s].", jobId,
                         DBtable::getErrorStr(rc).c_str());
    stats.closeCursor();
    return rc;
}

// A missing row and a database error both return false, with different log lines; cycleNumber is
// left untouched on either failure.
bool KMManageDBForJM::getFullCycleNumberForJob(long long logJobId, long long jobId, int zorbitId, int& cycleNumber,
                                               DBtran* tran)
{
    JMBkpStats_t row;
    const int rc = getJMBkpStatsRecord(logJobId, jobId, zorbitId, row, tran);
    if (rc == DB_NO_DATA) {
        m_event.DebugJob("Database  ", logJobId, "Failed to get full cylce number for job [%d]. Job does not exist.",
                         static_cast<int>(jobId));
        return false;
    }
    if (rc != 0) {
        m_event.DebugJob("Database  ", logJobId, "Error : Failed to get full cylce number for job [%d]. ErrorCode [%d].",
                         static_cast<int>(jobId), rc);
        return false;
    }
    cycleNumber = row.fullCycleNum;
    m_event.DebugJob(5, "AppManager", logJobId, "Got fullCycleNum = [%d] for job [%d].", cycleNumber,
                     static_cast<int>(jobId));
    return true;
}
