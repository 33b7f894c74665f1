#pragma once
// Global settings of the central server, kept in the KMGlobalParam table of
// the embedded database. Every call returns 0 when done, KM_PROP_NOT_FOUND
// when the parameter does not exist, another value on error; an out value is
// written only on 0.
#include <string>

constexpr int KM_PROP_NOT_FOUND = 0x80001;
constexpr int KM_PROP_BAD_VALUE = 0x80002;  // stored text is not a number

// Names the named getters read.
constexpr const char* KM_PARAM_THROTTLE_JOBS = "JMThrottleJobs";
constexpr const char* KM_PARAM_ENABLE_COMMIT = "JMEnableCommitOption";
constexpr const char* KM_PARAM_JOBS_QUEUED_IF_RUNNING = "JMQueueJobsIfConflictingJobsActive";
constexpr const char* KM_PARAM_JOBS_COMPLETE_IF_ACT_DISABLED = "JMCompleteJobsIfActivityDisabled";
constexpr const char* KM_PARAM_JOBS_COMPLETE_PAST_OPER_WINDOW = "JMCompleteJobsPastOperationWindow";
constexpr const char* KM_PARAM_APP_PRIORITY_PREFIX = "JMAppTypePriority_";  // + agent type
constexpr const char* KM_PARAM_ER_PATH = "ERPath";
// Whether synthetic fulls are held back for deconfigured clients (not 0: yes).
constexpr const char* JM_DO_NOT_START_SYNTH_ON_DE_CONF_CLIENT = "JMDoNotStartSynthFullOnDeconfiguredClient";

// Job activity levels and their water marks (signed 32-bit values).
constexpr const char* JM_CURRENT_JOB_ACTIVITY_LEVEL = "JMCurrentJobActivityLevel";
constexpr const char* JM_CURRENT_SRMJOB_ACTIVITY_LEVEL = "JMCurrentSRMJobActivityLevel";
constexpr const char* JM_JOB_ACTIVITY_LEVEL_HIGH_WATER_MARK = "JMJobActivityLevelHighWaterMark";
constexpr const char* JM_SRMJOB_ACTIVITY_LEVEL_HIGH_WATER_MARK = "JMSRMJobActivityLevelHighWaterMark";
constexpr const char* JM_JOB_ACTIVITY_LEVEL_LOW_WATER_MARK = "JMJobActivityLevelLowWaterMark";
constexpr const char* JM_REPLICATION_ACTIVITY_LEVEL_HIGH_WATER_MARK = "JMReplicationActivityLevelHighWaterMark";

// Option bits of a client's (or client group's) job throttling, as the
// throttle settings store them: throttling on, and immediate jobs left out.
constexpr long long KM_PROP_JOB_THROTTLE_ENABLED = 0x1;
constexpr long long KM_PROP_JOB_THROTTLE_EXCLUDE_IMMD_JOBS = 0x2;

class KMGlobalParam {
public:
    int get(const std::string& name, int& value, void* tran = nullptr);
    int get(const std::string& name, long long& value, void* tran = nullptr);
    int get(const std::string& name, std::string& value, void* tran = nullptr);
    int set(const std::string& name, int value, void* tran = nullptr);
    int set(const std::string& name, const std::string& value, void* tran = nullptr);
    int remove(const std::string& name, void* tran = nullptr);

    int IsThrottleJobsEnabled(bool& value, void* tran = nullptr);
    int getEnableCommitOption(bool& value, void* tran = nullptr);
    int getJobsQueuedIfJobsRunningOption(bool& value, void* tran = nullptr);
    int getJobsCompleteIfActDisabledOption(bool& value, void* tran = nullptr);
    int getJobsCompletePastOperWindowOption(bool& value, void* tran = nullptr);
    int getAppPriority(const int& appType, int& priority, void* tran = nullptr);
    // 2 when the ER path is set and local (absolute), 1 when set elsewhere, 0 when unset.
    int isERPathValid(void* tran = nullptr);

private:
    int getFlag(const char* name, bool& value);
};
