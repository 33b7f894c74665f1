// The attempts of completed backups.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMBkpAtmptStats.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"

// Takes the highest-numbered attempt of the phase with status 1, 14 or 3 and returns its
// servStartDate. Only the low 32 bits of jobId reach the query; logJobId tags the log. On any
// failure, a missing attempt included, startTime becomes 0 and the method returns false.
bool KMManageDBForJM::getPhaseStartTimeForBkpJob(long long logJobId, long long jobId, unsigned long zorbitId,
                                                 int phase, long& startTime)
{
    JMBkpAtmptStats attempts(nullptr);
    attempts.setWhere("jobId = %ld AND zorbitId = %ld AND phase = %d AND status in (%d, %d, %d)",
                      static_cast<long>(static_cast<int>(jobId)), static_cast<long>(zorbitId), phase, 1, 14, 3);
    attempts.setOrderBy("number DESC");
    attempts.setTop(1);
    const int rc = getOneRow(&attempts, false, -1, 0);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, logJobId,
                         "Failed to get start time for job [%lld] zorbitId [%ld] phase [%d]. Error [%d-%s].", jobId,
                         static_cast<long>(zorbitId), phase, rc, DBtable::getErrorStr(rc).c_str());
        startTime = 0;
        return false;
    }
    startTime = static_cast<long>(attempts.getDataPtr()->servStartDate);
    return true;
}
