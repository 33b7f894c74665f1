// How many streams a job asked for and was given.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "platform/db/DBtable.h"

bool KMManageDBForJM::updateAdminStreams(long long jobId, int noOfStreams, int noOfStreamsAllocated,
                                         unsigned long zorbitId)
{
    JMAdminJobInfoTable t(nullptr);
    t.setWhere("jobId = %d and zorbitId = %ld", static_cast<int>(jobId), static_cast<long>(zorbitId));
    return t.rowUpdate("noOfStreams = %d, noOfStreamsAllocated = %d", noOfStreams, noOfStreamsAllocated) == 0;
}
