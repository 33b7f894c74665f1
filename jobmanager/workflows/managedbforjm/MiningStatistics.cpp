// The mining side of the preparation-and-mining workflow: which jobs a mining
// job takes, and the foreign jobs available to it.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMGetForeginJobsForMining.h"
#include "Db/Tbl/JMJobMiningStats.h"
#include "jobmanager/workflows/WorkflowIds.h"
#include "platform/db/DBtable.h"
#include "platform/msg/ForeginJobs.h"

#include <string>

// Appends the job ids recorded for one mining application and mining job to jobIds, which is not
// cleared. Returns 0 when the rows ran out and the database error code otherwise; ids read before
// an error are kept.
int KMManageDBForJM::getMinableJobList(int miningAppId, long long miningJobId, std::vector<long long>& jobIds)
{
    JMJobMiningStats t(nullptr);
    // The mining job id goes in as its low 32 bits, so ids of 2^31 and above go out negative.
    t.setWhere("miningAppId = %d and miningJobId = %d", miningAppId, kmwf::low32(miningJobId));
    const int rc = kmdb::forEachRow(t, [&](const JMJobMiningStats_t& row) { jobIds.push_back(row.jobId); });
    if (rc == DB_NO_DATA)
        return 0;
    m_event.DebugJob("getMinableJobList", miningJobId,
                     "Database error encountered when opening table [JMJobMiningStats], Error = [%s].",
                     DBtable::getErrorStr(rc).c_str());
    return rc;
}

// The serialized request is passed to the procedure as one text, and the procedure's text reply is
// parsed into response.
int KMManageDBForJM::getMiningJobDetails(JobManager::ForeginJobsReq& request, JobManager::ForeginJobsResp& response)
{
    const char* const tag = "getMiningJobDetails";
    std::string requestText;
    int rc = request.serialize(requestText, false);
    if (rc != 0) {
        m_event.DebugJob(tag, 0, "Unable to serialize xml object for tagName [%s]", request.getTagName().c_str());
        return rc;
    }
    namespace fields = JobManager::ForeginJobs;
    const long long jobId = request.getint64(fields::kJobId, fields::kReqClassKey, fields::kJobIdMemberKey);
    m_event.DebugJob(5, tag, jobId, "ForeginJobsReq is :%s", requestText.c_str());

    JMGetForeginJobsForMining procedure(nullptr);
    procedure.setValues(requestText);
    rc = getOneRow(&procedure, false, -1, 0);
    // No row is not an error: the method goes on with an empty reply.
    if (rc != 0 && rc != DB_NO_DATA) {
        m_event.DebugJob(tag, jobId, "Failed to get foreign jobs from DB. Error [%d] = %s", rc,
                         DBtable::getErrorStr(rc).c_str());
        return rc;
    }
    // A missing row or a null column gives an empty reply, which leaves response untouched. The
    // method then returns DB_NO_DATA when there was no row and 0 otherwise.
    const std::string responseText =
        rc == 0 && procedure.getDataPtr()->dummyXml != nullptr ? procedure.getDataPtr()->dummyXml : "";
    if (!responseText.empty()) {
        const int parsed = response.unserialize(responseText);
        if (parsed != 0) {
            m_event.DebugJob(tag, jobId, "Unable to unserialize xml[%s]", responseText.c_str());
            return parsed;
        }
    }
    m_event.DebugJob(5, tag, jobId, "ForeginJobsResp is :%s", responseText.c_str());
    return rc;
}
