// The application size of a job's chunks and the media agent of a magnetic
// library, through the media side's procedures.
#include "jobmanager/JMAppMgr.h"

#include "Db/Proc/MMS2GetMediaAgentsForMagLib.h"
#include "Db/Proc/archChunkAppSizeCalc.h"
#include "platform/db/DBtable.h"

#include <string>

bool JMAppMgr::setChunkAppSize(long long jobId, int archFileId, int copyId, long chunkId, long long appSize,
                               DBtran* tran)
{
    ArchChunkAppSizeCalc proc(tran);
    proc.setValues(static_cast<int>(jobId), archFileId, copyId, static_cast<int>(chunkId), appSize);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob("AppManager", jobId,
                         "Failed to Update the AppSize for Chunks. DB error [%d-%s] returned when opening proc "
                         "[ArchChunkAppSizeCalc].",
                         rc, error.c_str());
        return false;
    }
    return true;
}

bool JMAppMgr::GetMediaAgentForLibrary(unsigned long libraryId, std::string& name)
{
    MMS2GetMediaAgentsForMagLib proc(nullptr);
    proc.setIsolationType(4);
    proc.setValues(static_cast<int>(libraryId));
    // Only the first media agent the procedure lists is used.
    if (getOneRow(&proc, false, -1, 0) != 0)
        return false;
    name = proc.getDataPtr()->o_ClientName;
    return true;
}
