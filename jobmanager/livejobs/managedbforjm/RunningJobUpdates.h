#pragma once
// Types of the running-job updates.
#include <string>
#include <utility>

// One batch of changes to a running job's JMJobInfo row. A member left at its
// default leaves its column alone.
class JobUpdateFields {
public:
    JobUpdateFields() = default;
    JobUpdateFields(std::string reason, bool deleteOld) : failureReason(std::move(reason)), deleteOldReason(deleteOld) {}

    int state = 0;            // 0: unchanged
    int displayState = 0;     // 0: unchanged
    int percentComplete = 0;  // 0 or less: unchanged
    std::string failureReason;  // an id list ("12,13,"); empty: unchanged
    // A new reason replaces the old one, whose messages are deleted after the update.
    bool deleteOldReason = true;
    int bkpLevel = 0;         // the job's JMBkpJobInfo level; 0: unchanged
};
