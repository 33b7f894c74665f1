// Whether a differential DR backup of the central database is possible: the
// procedure lists the databases that have no full dump to build on.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"

#include "Db/KMDBWrapperInstances.h"
#include "platform/msg/Messages.h"

namespace {

constexpr int kDRDone = 2;
constexpr int kDRFailed = 1;

}  // namespace

int JMAppMgr::isDRIncrPossible(long long jobId, bool& possible, std::string& xml)
{
    possible = false;
    JMIsDRIncrPossibleSproc proc("isDRIncrPossible", nullptr);
    proc.getCursor()->setValues(static_cast<int>(jobId));
    std::string answer, error;
    const int rc = proc.getXMLFromCursor(answer, &error, false, true);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to execute procedure JMIsDRIncrPossible. ErrorCode [%d]. ErrorString[%s].", rc,
                         error.c_str());
        return kDRFailed;
    }
    JobManager::DiasterRecoverDbs databases;
    // An answer that cannot be read says nothing about the dumps: taking it
    // as "possible" would start a differential without a full dump under it.
    if (!answer.empty() && databases.unserialize(answer) != WXMSG_OK) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to read the answer of procedure JMIsDRIncrPossible [%s].",
                         answer.c_str());
        return kDRFailed;
    }
    if (databases.isSet(1) && databases.messageListSize(1) > 0)
        xml = answer;
    else
        possible = true;
    m_event.DebugJob(5, kAppMgrTag, jobId, "ISIncrPossible[%s]; JMIsDRIncrProc return [%s].",
                     possible ? "TRUE" : "FALSE", answer.c_str());
    return kDRDone;
}
