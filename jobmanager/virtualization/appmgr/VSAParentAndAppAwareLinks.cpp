// The parents of virtual-server child jobs, and what the configuration keeps
// about virtual-server subclients and the clients their agent discovered.
#include "jobmanager/JMAppMgr.h"

#include "Db/Tbl/JMBkpStats.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/dependencies/jmjobdependency/JMJobDependency.h"
#include "objmodel/ClientProperties.h"
#include "objmodel/SubclientTypes.h"
#include "objmodel/VSAJobLink.h"

#include <vector>

namespace {

// The data-link type passed to getParentDataLinkForChildJob when it looks up a virtual machine
// job's parent.
constexpr int kPerVMLinkType = 7;

}  // namespace

// Fills app from the first parent application linked to vmJobId. Sets *parentJobId to the first
// parent job id when the pointer is not null and such an id came back. False when the link lookup
// fails, returns no application ids, or app cannot be filled.
bool JMAppMgr::getParentAppIdAndParentJobIdFromVMJob(long long jobId, long long vmJobId, KMApplication& app,
                                                     long long* parentJobId)
{
    std::vector<long long> parentJobIds;
    std::vector<int> parentAppIds;
    JMJobDependency links;
    if (!links.getParentDataLinkForChildJob(vmJobId, getDefaultZorbitID(), static_cast<KMJobDataLinkType>(kPerVMLinkType),
                                            &parentJobIds, &parentAppIds, nullptr) ||
        parentAppIds.empty()) {
        m_event.DebugJob(kDbTag, jobId, "Failed to get ParentappId for vmJobID[%d].",
                         static_cast<int>(vmJobId));
        return false;
    }
    // When there are several links, only the first is used.
    const int parentAppId = parentAppIds.front();
    if (!fillSymbolicAppDetails(static_cast<unsigned long>(static_cast<long>(parentAppId)), app, nullptr)) {
        m_event.DebugJob(kDbTag, jobId, "Failed to prepare application object for parentappId [%d].",
                         parentAppId);
        return false;
    }
    // The job id list is checked on its own because it may be empty even when application ids came
    // back; *parentJobId is then left untouched.
    if (parentJobId != nullptr && !parentJobIds.empty())
        *parentJobId = parentJobIds.front();
    return true;
}

// An error is logged but not returned: the caller gets appAware as the call left it, which is
// false unless the call set it.
bool JMAppMgr::isVSAAppAware(long long jobId, int subclientId)
{
    bool appAware = false;
    VirtualServerSubclientConfiguration subclient(static_cast<unsigned long>(static_cast<long>(subclientId)));
    const int rc = subclient.isCollectVssMetaDataSet(appAware, nullptr);
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to check if it is VSA App Aware. ErrorCode [%d].", rc);
    return appAware;
}

bool JMAppMgr::getParentInfoForVSAAppAware(long long jobId, long long childJobId, KMInitiatedFrom& initFrom)
{
    VSAJobLinkInfo link;
    App_JMVSAAppJobLink links;
    const int rc = links.getParentJobInfoForGivenChildJob(childJobId, 0, link, 2, nullptr);
    // A parent job id below 1 counts as no parent.
    if (rc != 0 || link.parentJobId < 1) {
        m_event.DebugJob(2, kAppMgrTag, jobId, "Failed to get the VSA parent JobId for the child JobId [%lld]",
                         childJobId);
        return false;
    }
    // The parent only has to exist; the child's own row says how it started.
    KMManageDBForJM db;
    JMBkpStats_t row;
    if (db.getOneRowFromJMBkpStats(jobId, childJobId, getDefaultZorbitID(), &row,
                                   "JMAppMgr::getParentInfoForVSAAppAware", nullptr, true) != 0) {
        m_event.DebugJob(2, kAppMgrTag, jobId, "Failed to get the JobId information for the JobId [%lld]", childJobId);
        return false;
    }
    // initFrom is written only on success.
    initFrom = static_cast<KMInitiatedFrom>(row.initFrom);
    return true;
}

// A failed read is only logged; the result is discovered as the call left it, false by default.
bool JMAppMgr::isVSADiscoveredClient(long long jobId, int clientId)
{
    bool discovered = false;
    ClientProperties props(static_cast<unsigned long>(static_cast<long>(clientId)));
    if (props.isVirtualServerDiscoveredClient(discovered, nullptr) != 0)
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::isVSADiscoveredClient(), Could not determine if virtual discovered client for "
                         "client [%d]",
                         clientId);
    return discovered;
}

// Always returns true, even when the property read fails, so the caller cannot tell a failure from
// the return value; subclientId then holds whatever the call left in it.
bool JMAppMgr::getVSADiscoveredSubclientId(long long jobId, int clientId, unsigned long& subclientId,
                                           DBtran* tran)
{
    ClientProperties props(static_cast<unsigned long>(static_cast<long>(clientId)));
    if (props.getVSADiscoveredSubclientId(subclientId, tran) != 0)
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::getVSADiscoveredSubclientId(), Could not get VSA discovered subclient property "
                         "for client [%d]",
                         clientId);
    return true;
}
