// Links between jobs and the task manager's tasks and requests.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/TM_JobRequest.h"
#include "platform/db/DBtable.h"

namespace {
constexpr int kReadUncommitted = 4;
}

// The task is found through the job's request, via the subquery on TM_Jobs; any read failure,
// including no row, returns false and leaves taskId unchanged.
bool KMManageDBForJM::getTaskIDForJob(long long jobId, unsigned long& taskId)
{
    TM_JobRequest t(nullptr);
    t.setIsolationType(kReadUncommitted);
    t.setWhere("jobRequestId = (select jobRequestId from TM_Jobs WITH (READUNCOMMITTED) where jobId = %d)",
               static_cast<int>(jobId));
    if (getOneRow(&t, false, -1, 0) != 0)
        return false;
    // Widened with its sign, as the column is 32-bit.
    taskId = static_cast<unsigned long>(static_cast<long>(t.getDataPtr()->taskId));
    return true;
}

// The category is derived from the job's op type through getJobCategoryFromOpType; the transaction
// argument is not used.
bool KMManageDBForJM::GetJobCategory(long long jobId, KMJobCategory& category, DBtran*, unsigned long zorbitId)
{
    KMOpType opType = static_cast<KMOpType>(0);
    if (!GetJobTypeForJobID(jobId, opType, static_cast<int>(zorbitId), nullptr, nullptr))
        return false;
    category = static_cast<KMJobCategory>(getJobCategoryFromOpType(opType));
    return true;
}
