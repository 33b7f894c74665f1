// What kind of index server a client is.
#include "jobmanager/JMAppMgr.h"

#include "Db/Proc/DM2GetIndexServers.h"
#include "jobmanager/ReadTran.h"
#include "platform/db/DBtable.h"

#include <string>

bool JMAppMgr::isIndexServerClusterCloud(long long jobId, unsigned long indexServerClientId, DBtran* tran)
{
    // Never started: with no caller's transaction the read runs alone.
    const jm::ReadTran read(tran, DB_HINT_READ);
    DM2GetIndexServers proc(read.get());
    proc.setValues("", static_cast<int>(indexServerClientId), 0, 0, 1, 1, 0);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob("AppManager", jobId, "Unable to get index server information for client [%lu]. Reason : [%d- %s].",
                         indexServerClientId, rc, error.c_str());
        return false;
    }
    return proc.getDataPtr()->o_serverType == 5;
}
