// The subtasks of a workflow job's task, as JMGetWorkflowTaskInfo lists them.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMGetWorkflowTaskInfo.h"
#include "jobmanager/workflows/WorkflowIds.h"
#include "platform/db/DBtable.h"

int KMManageDBForJM::getWorkflowJobTaskIdTypeList(long long jobId, std::vector<JMGetWorkflowTaskInfo_t>& subtasks,
                                                  DBtran* tran)
{
    JMGetWorkflowTaskInfo procedure(tran);
    procedure.setValues(kmwf::low32(jobId));
    int count = 0;
    const int rc = kmdb::forEachRow(procedure, [&](const JMGetWorkflowTaskInfo_t& row) {
        ++count;
        subtasks.push_back(row);
    });
    if (rc != DB_NO_DATA) {
        // The tag and table are the ones the job manager's log readers know.
        m_event.DebugJob("KMManageDBForJM::getFDCJobsList()", jobId,
                         "Database error encountered when opening tbl [TM_JobRequest], Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return -1;
    }
    return count;
}
