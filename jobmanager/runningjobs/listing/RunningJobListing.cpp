// The conditions of the running-job lists: a job id asks for that job alone
// (live, and its completed row in the zorbit given as it is); otherwise the
// filters that are set, joined by " AND ".
#include "jobmanager/runningjobs/listing/RunningJobListing.h"

#include <cstdio>

namespace runningjobs {
namespace {

// 32 bytes hold any long long in decimal, which is at most 20 characters with its sign.
std::string signedId(long long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    return text;
}

std::string unsignedId(unsigned long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lu", value);
    return text;
}

// Appends "prefix value" for a filter that is set (0 means none).
void addFilter(std::string& where, const char* prefix, unsigned long value)
{
    if (value == 0)
        return;
    if (!where.empty())
        where += " AND ";
    where += prefix + unsignedId(value);
}

// The live condition matches the job id alone, while the completed condition also matches zorbitId
// exactly as given, so 0 stays 0. top is 1 because one job is asked for.
ListQuery oneJob(long long jobId, const char* completedTable, unsigned long zorbitId)
{
    ListQuery q;
    q.live = "JMJobInfo.jobId = " + signedId(jobId);
    q.completed = std::string(completedTable) + ".jobId = " + signedId(jobId) + " AND " + completedTable +
                  ".zorbitId = " + unsignedId(zorbitId);
    q.top = 1;
    return q;
}

// With no job id, the completed condition matches every row and top 0 sets no row limit. The live
// condition also becomes always true when no filter was added.
void noJob(ListQuery& q)
{
    q.completed = " 0 = 0 ";
    q.top = 0;
    if (q.live.empty())
        q.live = " 1 = 1 ";
}

}  // namespace

// Example: clientId 12 and subclientId 34, with the rest 0, give the live condition
// "APP_application.clientId = 12 AND applicationId = 34" and the completed condition " 0 = 0 ".
ListQuery backupListQuery(long long jobId, unsigned long clientId, unsigned long appType, unsigned long instanceId,
                          unsigned long backupSetId, unsigned long subclientId, unsigned long zorbitId)
{
    if (jobId != 0)
        return oneJob(jobId, "JMBkpStats", zorbitId);
    ListQuery q;
    addFilter(q.live, "APP_application.clientId = ", clientId);
    addFilter(q.live, "APP_application.appTypeId = ", appType);
    addFilter(q.live, "APP_application.instance = ", instanceId);
    addFilter(q.live, "APP_application.backupSet = ", backupSetId);
    addFilter(q.live, "applicationId = ", subclientId);
    noJob(q);
    return q;
}

ListQuery restoreListQuery(long long jobId, unsigned long srcClientId, unsigned long appType,
                           unsigned long instanceId, unsigned long backupSetId, unsigned long zorbitId)
{
    if (jobId != 0)
        return oneJob(jobId, "JMRestoreStats", zorbitId);
    ListQuery q;
    addFilter(q.live, "srcClientId = ", srcClientId);
    addFilter(q.live, "JMRstJobInfo.appType = ", appType);
    addFilter(q.live, "JMRstJobInfo.instanceID = ", instanceId);
    addFilter(q.live, "JMRstJobInfo.bkpSetID = ", backupSetId);
    noJob(q);
    return q;
}

// Admin lists take no filters, so without a job id both conditions always match.
ListQuery adminListQuery(long long jobId, unsigned long zorbitId)
{
    if (jobId != 0)
        return oneJob(jobId, "JMAdminJobStatsTable", zorbitId);
    ListQuery q;
    noJob(q);
    return q;
}

}  // namespace runningjobs
