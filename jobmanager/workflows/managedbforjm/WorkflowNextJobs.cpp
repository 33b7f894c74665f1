// Which processed jobs of a workflow come next: one stored procedure each,
// read to its end.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Proc/JMGetJobsPossibleToSnapTapeWF.h"
#include "Db/Proc/JMGetNextJobsForFDCWF.h"
#include "Db/Proc/JMGetNextJobsToSnapTapeForWF.h"
#include "jobmanager/workflows/WorkflowIds.h"
#include "jobmanager/workflows/WorkflowRows.h"
#include "platform/db/DBtable.h"

namespace {

// The methods restrict nothing: the procedures take the condition as a value.
const char* const kNoCondition = "1=1";

}  // namespace

int KMManageDBForJM::getNextJobsToSnapTapeWFDB(long long jobId, unsigned long zorbitId,
                                               std::list<JMGetNextJobsToSnapTapeForWF_t>* rows)
{
    JMGetNextJobsToSnapTapeForWF procedure(nullptr);
    procedure.setValues(kmwf::low32(jobId), kmwf::localIfZero(zorbitId), 0, kNoCondition);
    // The job manager's log readers know this line by the plain method's tag.
    return kmwf::countRows(m_event, procedure, "KMManageDBForJM::getNextJobsToWFDB()", jobId, rows);
}

int KMManageDBForJM::getNextJobsForFDCWFDB(long long jobId, unsigned long zorbitId,
                                           std::list<JMGetNextJobsForFDCWF_t>* rows)
{
    JMGetNextJobsForFDCWF procedure(nullptr);
    procedure.setValues(kmwf::low32(jobId), kmwf::localIfZero(zorbitId), 0);
    return kmwf::countRows(m_event, procedure, "KMManageDBForJM::getNextJobsForFDCWFDB()", jobId, rows);
}

int KMManageDBForJM::getJobsPossibleToWFDB(long long jobId, unsigned long zorbitId,
                                           std::list<JMGetJobsPossibleToSnapTapeWF_t>* rows)
{
    JMGetJobsPossibleToSnapTapeWF procedure(nullptr);
    procedure.setValues(kmwf::low32(jobId), kmwf::localIfZero(zorbitId), 0, kNoCondition);
    return kmwf::countRows(m_event, procedure, "KMManageDBForJM::getJobsPossibleToWFDB()", jobId, rows);
}

int KMManageDBForJM::getJobsPossibleToSnapTapeWFDB(long long jobId, unsigned long zorbitId,
                                                   std::list<JMGetJobsPossibleToSnapTapeWF_t>* rows)
{
    return getJobsPossibleToWFDB(jobId, zorbitId, rows);
}
