// Links between a parent job and the child jobs whose data belong to it.
// Every operation does its database work under dataLinkLock, taken after its
// table object has joined the caller's transaction and the zorbit is known.
#include "jobmanager/dependencies/jmjobdependency/JMJobDependency.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/JMJobDataLink.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/dependencies/jmjobdependency/DependencyHelpers.h"
#include "jobmanager/dependencies/jmjobdependency/DependencyState.h"
#include "platform/db/DBtable.h"

using jmjobdependency::dataLinkLock;
using jmjobdependency::jobKey;

namespace {

// Holds dataLinkLock from construction to destruction. Copying is deleted so each enter has
// exactly one leave.
class DataLinkLockHolder {
public:
    DataLinkLockHolder() { dataLinkLock.enter(true); }
    ~DataLinkLockHolder() { dataLinkLock.leave(); }
    DataLinkLockHolder(const DataLinkLockHolder&) = delete;
    DataLinkLockHolder& operator=(const DataLinkLockHolder&) = delete;
};

// The zorbit of every link: the central server's, read at every call.
int linkZorbit() { return JMAppMgr().getZorbitID(); }

// A link type of 0 matches links of any type.
void whereChild(JMJobDataLink& links, long long childJobId, int zorbitId, KMJobDataLinkType linkType)
{
    if (linkType != 0)
        links.setWhere("childJobId = %ld AND zorbitId = %d AND linkType = %d", jobKey(childJobId), zorbitId,
                       static_cast<int>(linkType));
    else
        links.setWhere("childJobId = %ld AND zorbitId = %d", jobKey(childJobId), zorbitId);
}

// The tag is the calling method's name, and the text always names the cursor.
void logReadFailure(const char* tag, long long jobId, int rc)
{
    eventHandler.DebugJob(tag, jobId, "Database error encountered when opening cursor [JMJobDataLink], Error = [%s].",
                          DBtable::getErrorStr(rc).c_str());
}

}  // namespace

// Job ids go through jobKey and are narrowed to int. The lock covers only the insert, not building
// the row.
bool JMJobDependency::addDataLink(long long parentJobId, long long childJobId, unsigned long parentAppId,
                                  unsigned long childAppId, KMJobDataLinkType linkType, int childJobStatus,
                                  DBtran* tran)
{
    JMJobDataLink link(tran);
    JMJobDataLink_t& row = *link.getDataPtr();
    row.zorbitId = linkZorbit();
    row.parentJobId = static_cast<int>(jobKey(parentJobId));
    row.childJobId = static_cast<int>(jobKey(childJobId));
    row.parentAppid = static_cast<int>(parentAppId);
    row.childAppid = static_cast<int>(childAppId);
    row.linkType = static_cast<int>(linkType);
    row.childJobStatus = childJobStatus;
    int rc;
    {
        DataLinkLockHolder hold;
        rc = link.rowInsert(false);
    }
    if (rc == 0)
        return true;
    // The failure is logged under the child job.
    eventHandler.DebugJob(kDbTag, childJobId, "Failed to insert a database row in table [%s], Error [%s]. Parent Job ID [%lld]",
                          "JMJobDataLink", DBtable::getErrorStr(rc).c_str(), parentJobId);
    return false;
}

void JMJobDependency::deleteAllDataLinks(long long jobId, DBtran* tran)
{
    JMJobDataLink links(tran);
    const int zorbitId = linkZorbit();
    const auto report = [jobId](int rc) {
        if (rc != 0 && rc != DB_NO_DATA)
            eventHandler.DebugJob(kDbTag, jobId,
                                  "JMJobDependency::deleteAllDataLinks(), Failed to delete rows from the table "
                                  "[JMJobDataLink] ErrorCode=[%d], Error [%s].",
                                  rc, DBtable::getErrorStr(rc).c_str());
    };
    // The lock covers both deletes: first the links where the job is parent, then those where it
    // is child.
    DataLinkLockHolder hold;
    links.setWhere("parentJobId = %ld AND zorbitId = %d", jobKey(jobId), zorbitId);
    // Each delete's result is checked on its own, so the second delete runs even when the first
    // fails. No rows to delete is not logged.
    report(links.rowDelete());
    links.setWhere("childJobId = %ld AND zorbitId = %d", jobKey(jobId), zorbitId);
    report(links.rowDelete());
}

bool JMJobDependency::getAllDataLinks(long long parentJobId, KMJobDataLinkType linkType,
                                      std::vector<long long>* childJobIds, DBtran* tran)
{
    JMJobDataLink links(tran);
    const int zorbitId = linkZorbit();
    if (linkType != 0)
        links.setWhere("parentJobId = %ld AND zorbitId = %d AND linkType = %d", jobKey(parentJobId), zorbitId,
                       static_cast<int>(linkType));
    else
        links.setWhere("parentJobId = %ld AND zorbitId = %d", jobKey(parentJobId), zorbitId);
    DataLinkLockHolder hold;
    // A null childJobIds still walks every row and reports only success or failure.
    const int rc = kmdb::forEachRow(links, [&](const JMJobDataLink_t& row) {
        if (childJobIds)
            childJobIds->push_back(row.childJobId);
    });
    // Only a read that ends with no more data succeeds; on failure the vector may hold some ids
    // already.
    if (rc == DB_NO_DATA)
        return true;
    logReadFailure("JMJobDependency::getAllDataLinks()", parentJobId, rc);
    return false;
}

bool JMJobDependency::isDataLinkExists(long long childJobId, KMJobDataLinkType linkType, long long* parentJobId,
                                       DBtran* tran)
{
    JMJobDataLink links(tran);
    whereChild(links, childJobId, linkZorbit(), linkType);
    DataLinkLockHolder hold;
    // The first link answers, whether or not the caller wants its parent.
    const int rc = getOneRow(&links, false, -1, 0);
    if (rc == 0) {
        if (parentJobId)
            *parentJobId = links.getDataPtr()->parentJobId;
        return true;
    }
    if (rc == DB_NO_DATA)
        return false;
    logReadFailure("JMJobDependency::isDataLinkExists()", childJobId, rc);
    return false;
}

bool JMJobDependency::updateChildJobStatus(long long childJobId, KMJobStatus status, DBtran* tran)
{
    JMJobDataLink links(tran);
    // All links of the child are updated, whatever their type.
    links.setWhere("childJobId = %ld AND zorbitId = %d", jobKey(childJobId), linkZorbit());
    int rc;
    {
        DataLinkLockHolder hold;
        rc = links.rowUpdate("childJobStatus = %ld", static_cast<long>(status));
    }
    // A child with no links is not an error.
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    eventHandler.DebugJob(kDbTag, childJobId,
                          "Failed to update job info in table [JMJobDataLink], for field [childJobStatus] with error "
                          "[%d], [%s].",
                          rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool JMJobDependency::getParentDataLinkForChildJob(long long childJobId, int zorbitId, KMJobDataLinkType linkType,
                                                   std::vector<long long>* parentJobIds,
                                                   std::vector<int>* parentAppIds, DBtran* tran)
{
    JMJobDataLink links(tran);
    // A zorbit of 0 means the central server's zorbit.
    whereChild(links, childJobId, zorbitId != 0 ? zorbitId : linkZorbit(), linkType);
    DataLinkLockHolder hold;
    const int rc = kmdb::forEachRow(links, [&](const JMJobDataLink_t& row) {
        if (parentJobIds)
            parentJobIds->push_back(row.parentJobId);
        if (parentAppIds)
            parentAppIds->push_back(row.parentAppid);
    });
    // Parent ids and app ids are pushed in the same order, so their indexes match when both
    // vectors are given.
    if (rc == DB_NO_DATA)
        return true;
    logReadFailure("JMJobDependency::getParentDataLinkForChildJob()", childJobId, rc);
    return false;
}
