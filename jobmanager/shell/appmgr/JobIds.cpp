// Job ids, handed out by the database.
#include "jobmanager/JMAppMgr.h"

#include "Db/Proc/TM_GetNextJobId.h"
#include "platform/db/DBtable.h"

// Takes the next id from the TM_GetNextJobId procedure. On any failure, including no row, it logs
// the error and returns 0, so 0 means no id was obtained.
long long JMAppMgr::getNextJobID()
{
    TM_GetNextJobId proc(nullptr);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc == 0)
        return proc.getDataPtr()->newJobId;
    const std::string error = DBtable::getErrorStr(rc);
    m_event.Error("Service   ", "Cannot get Next Job Id, error [%s]", error.c_str());
    m_event.DebugJob("JMAppMgr::getNextJobID()", 0, "Database error encountered opening cursor [TM_GetNextJobId], Error = [%s].",
                     error.c_str());
    return 0;
}
