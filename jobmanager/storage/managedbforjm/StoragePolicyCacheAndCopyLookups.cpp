// The per-job storage-policy cache and the copy lookups of auxiliary-copy work.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/archGroupCopy.h"
#include "platform/db/DBtable.h"

#include <string>

bool KMManageDBForJM::fixCopyIDForGACP(long long jobId, int archGroupId, int& copyId)
{
    ArchGroupCopy copy(nullptr);
    copy.setIsolationType(4);
    copy.setWhere("archGroupId = %d AND ((id = %d) OR (extendedFlags & %d = %d AND destMediaCopyId = %d))",
                  archGroupId, copyId, 2, 2, copyId);
    const int rc = getOneRow(&copy, false, -1, 0);
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob("Database  ", jobId, "Failed to fix copyId for GACP. Error [%d - %s].", rc, error.c_str());
        return false;
    }
    m_event.DebugJob(5, "Database  ", jobId, "Got mapped copyId [%d] for input copyId [%d].", copy.getDataPtr()->id,
                     copyId);
    copyId = copy.getDataPtr()->id;
    return true;
}
