#pragma once
// Types of the saved job-update messages.
#include <cstddef>
#include <cstdint>

struct JMJobUpdateMsg_t;

// A job-update message as it reaches the job manager: a fixed record of 360
// bytes, its fields one after another without gaps.
struct JMNWJobCompleteToJM61 {
    std::int64_t jobId;
    std::int32_t jobType;
    std::int32_t status;
    std::int32_t statusFor;
    std::int32_t restartPhase;
    std::int32_t retryPhase;
    std::int32_t flags;
    std::int32_t pseudoRestartPhase;
    std::int32_t pendingCause;
    char moduleName[256];  // zero-terminated
    char token[64];        // zero-terminated
};
static_assert(sizeof(JMNWJobCompleteToJM61) == 360, "the message record is 360 bytes");
static_assert(offsetof(JMNWJobCompleteToJM61, jobId) == 0, "jobId at 0");
static_assert(offsetof(JMNWJobCompleteToJM61, jobType) == 8, "jobType at 8");
static_assert(offsetof(JMNWJobCompleteToJM61, status) == 12, "status at 12");
static_assert(offsetof(JMNWJobCompleteToJM61, statusFor) == 16, "statusFor at 16");
static_assert(offsetof(JMNWJobCompleteToJM61, restartPhase) == 20, "restartPhase at 20");
static_assert(offsetof(JMNWJobCompleteToJM61, retryPhase) == 24, "retryPhase at 24");
static_assert(offsetof(JMNWJobCompleteToJM61, flags) == 28, "flags at 28");
static_assert(offsetof(JMNWJobCompleteToJM61, pseudoRestartPhase) == 32, "pseudoRestartPhase at 32");
static_assert(offsetof(JMNWJobCompleteToJM61, pendingCause) == 36, "pendingCause at 36");
static_assert(offsetof(JMNWJobCompleteToJM61, moduleName) == 40, "moduleName at 40");
static_assert(offsetof(JMNWJobCompleteToJM61, token) == 296, "token at 296");

// A saved message as handed to the host.
struct jmSavedCompleteDBMsg {
    std::int32_t id;         // the saved row's identity
    std::int64_t timeStamp;  // when it was saved, seconds since the epoch
    JMNWJobCompleteToJM61 message;
};
