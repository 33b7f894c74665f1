#pragma once
// Types and condition texts of the status rules of virtual machines. The
// texts are kept as the job manager has always sent them, runs of tabs and
// trailing blanks included.
#include "platform/msg/JobManagerEnums.h"
#include "platform/msg/KMJobEnums.h"
#include "platform/records/KMTypes.h"

namespace vmrules {
// APP_VMProp: another virtual machine of the job with a status worth waiting for.
constexpr const char* kOtherValidVM = "jobId = %lld AND zorbitId = %d AND VMclientId <> %d \t\t\t\t\t AND attrName = "
                                      "'vmStatus' AND attrVal IN ('%d', '%d', '%d', '%d', '%d', '%d')";
constexpr const char* kBackedUpVM = "zorbitId = %d AND jobId = %d AND attrName = '%s' AND attrval in ('0','3') ";
constexpr const char* kCompletedVMs =
    "jobId = %lld AND zorbitId = %d\t\t\t\t\t AND attrName = 'vmStatus' AND attrVal IN ('%d', '%d', '%d')";
constexpr const char* kAllVMs = "jobId = %lld AND zorbitId = %d AND attrName = 'vmStatus'";
// JMJobOptions (attribute 53: one per-VM child job each) with the child's rows.
constexpr const char* kIncompleteChildren =
    "jobId = %lld AND zorbitId = %d AND attributeId = %d \t\t\t\t\t\t   AND NOT EXISTS(SELECT 1 FROM JMJobStats JS WHERE "
    "JS.jobId = attributeValue AND JS.status IN (%d, %d))";
constexpr const char* kRunningChildren =
    "jobId = %lld AND zorbitId = %d AND attributeId = %d \t\t\t\t\t\t\t\tAND EXISTS(SELECT 1 FROM JMJobInfo JI WHERE "
    "JI.jobId = attributeValue AND JI.state <> %d)";
// The kill of unfinished virtual machines, and one status for all.
constexpr const char* kUnfinishedVMs = "jobId = %lld AND zorbitId = %d\t\t\t\t\t AND attrName = 'vmStatus' AND attrVal "
                                       "NOT IN ('%d', '%d', '%d', '%d')";
constexpr const char* kUnfinishedStatusRows = "jobId = %d AND zorbitId = %ld AND status NOT IN (%d, %d, %d, %d)";
constexpr const char* kStatusOfAllVMs = "jobId = %lld AND zorbitId = %d AND attrName = 'vmStatus' ";
constexpr const char* kAllStatusRows = "jobId = %d AND zorbitId = %ld ";
// The job's property rows, with or without each virtual machine's backup level.
constexpr const char* kPropsButBackupLevel = "jobId = %ld AND zorbitId = %ld AND attrName <> N'vmBkpLevel'";
constexpr const char* kAllProps = "jobId = %ld AND zorbitId = %ld";
}  // namespace vmrules
