#pragma once
// The fields of the foreign-jobs messages that JMGetForeginJobsForMining
// reads and answers (JobManager::ForeginJobsReq, ForeginJobsResp and the
// ForeginJob entries of its list). All integers are 64-bit.
#include "platform/msg/Messages.h"

namespace JobManager {
namespace ForeginJobs {

// ForeginJobsReq
constexpr int kJobId = 1;        // the mining job
constexpr int kMiningAppId = 2;  // the application it mines for
// Ids that name the job id field to the message layer's definitions.
constexpr unsigned long kReqClassKey = 364643544;
constexpr unsigned long kJobIdMemberKey = 3797832;

// ForeginJobsResp
constexpr int kJobs = 1;  // list of ForeginJob

// ForeginJob
constexpr int kJobJobId = 1;
constexpr int kJobZorbitId = 2;
constexpr int kJobAppId = 3;
constexpr int kJobServEndDate = 4;

}  // namespace ForeginJobs
}  // namespace JobManager
