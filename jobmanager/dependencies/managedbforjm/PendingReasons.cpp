// Whether a job waits only on workflow jobs.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Proc/JMOnlyDependsOnWFJobs.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"

#include <cstdint>

// Asks the JMOnlyDependsOnWFJobs procedure about the job and passes only the low 32 bits of its
// id. The second argument is ignored.
bool KMManageDBForJM::onlyDependsOnWFJob(long long jobId, unsigned long)
{
    JMOnlyDependsOnWFJobs only(nullptr);
    only.setValues(static_cast<int32_t>(jobId));
    const int rc = getOneRow(&only, false, -1, 0);
    // Any nonzero code, a missing row included, is logged with job 0 and reads as false. Otherwise
    // any nonzero retVal means true.
    if (rc != 0) {
        m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::onlyDependsOnWFJob(), Error [%d] in opening proc JMOnlyDependsOnWFJobs. [%s]",
                         rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return only.getDataPtr()->retVal != 0;
}
