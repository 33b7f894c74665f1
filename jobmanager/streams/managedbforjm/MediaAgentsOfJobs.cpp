// The media agents a job uses.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMBkpJobInfo.h"
#include "platform/db/DBtable.h"

#include <string>

bool KMManageDBForJM::GetMAInUseForBackupJob(long long jobId, std::string& mediaAgent, unsigned long zorbitId)
{
    JMBkpJobInfo t(nullptr);
    t.setWhere("jobId = %d  AND zorbitId = %d ", static_cast<int>(jobId), static_cast<int>(zorbitId));
    t.setIsolationType(4);
    if (getOneRow(&t, false, -1, 0) != 0)
        return false;
    const char* name = t.getDataPtr()->mediaAgentName;
    mediaAgent = name ? name : "";
    return true;
}
