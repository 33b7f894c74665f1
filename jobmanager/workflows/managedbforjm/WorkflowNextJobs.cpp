// Which processed jobs of a workflow come next: one stored procedure each,
// read to its end.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Proc/JMGetJobsPossibleToSnapTapeWF.h"
#include "Db/Proc/JMGetNextJobsForFDCWF.h"
#include "Db/Proc/JMGetNextJobsToSnapTapeForWF.h"
#include "jobmanager/workflows/WorkflowIds.h"
#include "platform/db/DBtable.h"

namespace {

// The methods restrict nothing: the procedures take the condition as a value.
const char* const kNoCondition = "1=1";

template <class Procedure, class Row>
int readNext(EvEvent& event, Procedure& procedure, const char* tag, long long jobId, std::list<Row>* rows)
{
    if (rows == nullptr)
        procedure.setTop(1);
    int count = 0;
    int state = 0;
    int rc;
    while ((rc = getNextRow(&procedure, &state, -1, 0)) == 0) {
        ++count;
        if (rows != nullptr)
            rows->push_back(*procedure.getDataPtr());
    }
    if (rc != DB_NO_DATA) {
        event.DebugJob(tag, jobId, "Database error encountered when opening cursor [%s], Error = [%s].",
                       procedure.getTableName(), DBtable::getErrorStr(rc).c_str());
        return -1;
    }
    return count;
}

}  // namespace

int KMManageDBForJM::getNextJobsToSnapTapeWFDB(long long jobId, unsigned long zorbitId,
                                               std::list<JMGetNextJobsToSnapTapeForWF_t>* rows)
{
    JMGetNextJobsToSnapTapeForWF procedure(nullptr);
    procedure.setValues(kmwf::low32(jobId), kmwf::localIfZero(zorbitId), 0, kNoCondition);
    // The job manager's log readers know this line by the plain method's tag.
    return readNext(m_event, procedure, "KMManageDBForJM::getNextJobsToWFDB()", jobId, rows);
}

int KMManageDBForJM::getNextJobsForFDCWFDB(long long jobId, unsigned long zorbitId,
                                           std::list<JMGetNextJobsForFDCWF_t>* rows)
{
    JMGetNextJobsForFDCWF procedure(nullptr);
    procedure.setValues(kmwf::low32(jobId), kmwf::localIfZero(zorbitId), 0);
    return readNext(m_event, procedure, "KMManageDBForJM::getNextJobsForFDCWFDB()", jobId, rows);
}

int KMManageDBForJM::getJobsPossibleToWFDB(long long jobId, unsigned long zorbitId,
                                           std::list<JMGetJobsPossibleToSnapTapeWF_t>* rows)
{
    JMGetJobsPossibleToSnapTapeWF procedure(nullptr);
    procedure.setValues(kmwf::low32(jobId), kmwf::localIfZero(zorbitId), 0, kNoCondition);
    return readNext(m_event, procedure, "KMManageDBForJM::getJobsPossibleToWFDB()", jobId, rows);
}

int KMManageDBForJM::getJobsPossibleToSnapTapeWFDB(long long jobId, unsigned long zorbitId,
                                                   std::list<JMGetJobsPossibleToSnapTapeWF_t>* rows)
{
    return getJobsPossibleToWFDB(jobId, zorbitId, rows);
}
