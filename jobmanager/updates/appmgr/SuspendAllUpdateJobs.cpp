// The global switch "SuspendallUpdateJobs": set while all update jobs are
// suspended, cleared when they are resumed.
#include "jobmanager/JMAppMgr.h"

#include "platform/settings/KMGlobalParam.h"

namespace {
const char* const kSuspendAllUpdateJobs = "SuspendallUpdateJobs";
}

bool JMAppMgr::setSuspendAllUpdateJobs(int value)
{
    KMGlobalParam param;
    if (param.set(kSuspendAllUpdateJobs, value) != 0) {
        m_event.error("Failed to set value [%d] for property SuspendallUpdateJobs", value);
        return false;
    }
    return true;
}

bool JMAppMgr::isSuspendAllUpdateJobs()
{
    KMGlobalParam param;
    int value = 0;  // written only when read
    param.get(kSuspendAllUpdateJobs, value);
    return value != 0;
}
