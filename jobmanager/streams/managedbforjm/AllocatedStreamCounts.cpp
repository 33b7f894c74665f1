// How many streams a job asked for and was given.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "platform/db/DBtable.h"

// Stores the requested and the allocated counts on the job's admin row in one update.
bool KMManageDBForJM::updateAdminStreams(long long jobId, int noOfStreams, int noOfStreamsAllocated,
                                         unsigned long zorbitId)
{
    JMAdminJobInfoTable t(nullptr);
    // The job id goes into the filter cast to int, as in the other two methods here.
    t.setWhere("jobId = %d and zorbitId = %ld", static_cast<int>(jobId), static_cast<long>(zorbitId));
    return t.rowUpdate("noOfStreams = %d, noOfStreamsAllocated = %d", noOfStreams, noOfStreamsAllocated) == 0;
}

bool KMManageDBForJM::updateBackupAllocatedStreams(long long jobId, int numStreamsAllocated, unsigned long zorbitId)
{
    JMBkpJobInfo t(nullptr);
    t.setWhere("jobId = %d and zorbitId = %ld", static_cast<int>(jobId), static_cast<long>(zorbitId));
    // Success means rowUpdate returned 0.
    return t.rowUpdate("numStreamsAllocated = %d", numStreamsAllocated) == 0;
}

bool KMManageDBForJM::readBackupAllocatedStreams(long long jobId, int& numStreamsAllocated, unsigned long zorbitId)
{
    JMBkpJobInfo t(nullptr);
    t.setWhere("jobId = %d and zorbitId = %ld", static_cast<int>(jobId), static_cast<long>(zorbitId));
    const int rc = getOneRow(&t, false, -1, 0);
    // A failed or empty read sets the output to 0 as well as returning false, so it never keeps a
    // caller's earlier value.
    numStreamsAllocated = rc == 0 ? t.getDataPtr()->numStreamsAllocated : 0;
    return rc == 0;
}
