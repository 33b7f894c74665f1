// Zorbit-wide switches read from the global settings, and three run-time
// flags of this process.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMAppMgrConstants.h"
#include "jobmanager/ReadTran.h"
#include "jobmanager/JMLogTags.h"

#include "platform/db/DBtable.h"
#include "platform/joberror/App_JobErrorControlManager.h"
#include "platform/settings/KMGlobalParam.h"
#include "platform/settings/ResourceManagerParams.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <strings.h>

namespace {

// Names of the settings the platform leaves to us.
constexpr const char* JM_MAX_OFFLINE_TIME_DESKTOP = "JMMaxOfflineTimeDesktop";
// Setting names passed straight to readInt; those read without a cache are looked up on every
// call, so a change takes effect on the next call.
constexpr const char* JM_MAX_OFFLINE_TIME_LAPTOP = "JMMaxOfflineTimeLaptop";
constexpr const char* RM_QUEUE_SCHEDULED_JOB = "RMQueueScheduledJobs";
constexpr const char* JM_ALLOW_INTERACTIVE_JOBS_IN_OPWINDOW = "JMAllowInteractiveJobsInOpWindow";
constexpr const char* JM_ENABLE_CONV2FULL_ON_EXTND_RTN_JOB_FAILURE = "JMEnableConv2FullOnExtndRtnJobFailure";
constexpr const char* JM_DSBKP_DISABLED_AGENTS = "JMDontStartBackupForDisabledAgents";
constexpr const char* JM_ENABLE_MPLEXING_ORACLEAGENTS = "JMEnableMultiplexingForOracleAgents";
constexpr const char* JM_RUN_SNAP_TO_IN_SAME_JOB_NATIVE_BLOCKLEVEL = "JMRunSnapToTapeInSameJobNativeBlockLevel";
constexpr const char* JM_FORCE_SAPDB_LONG_RETENTION = "JMForceSAPDBLongRetention";
constexpr const char* JM_ALLOW_MULTIPLE_COMMANDLINE_INSTANCE = "JMAllowMultipleCommandLineInstance";
constexpr const char* JM_FAIL_SAP_3RDPARTY_JOB_WHEN_OUTOF_OPWINDOW = "JMFailSAP3rdPartyJobWhenOutOfOpWindow";
constexpr const char* JM_INVALIDATE_EXCHANGE_BACKUP = "JMInvalidateExchangeBackup";
constexpr const char* JM_FNET_JOB_STATE_POPULATE = "JMFNetJobStatePopulateInterval";
constexpr const char* JM_KILL_PREVIOUS_BACKUPJOB_FOR_SAME_SUBCLIENT = "JMKillPreviousBackupJobForSameSubclient";
constexpr const char* JM_DISABLE_YEARLY_ARCHIVAL_NEW_INDEX = "JMDisableYearlyArchivalNewIndex";
constexpr const char* JM_RESTARTNUM_EXTNRTNJOBS = "JMRestartNumExtndRtnJobs";
constexpr const char* JM_WBAJOB_MAX_RUNNING_TIME = "JMWBAJobMaxRunningTime";

// The period held while none is set: the initial value, and what any negative period given to
// setComprehensiveReservationCheckPeriod becomes.
constexpr long kCheckOff = std::numeric_limits<long>::max();

// The caches: -1 until read, then kept for the process. Atomic because
// threads may fill them at once; each writes a whole value either way.
std::atomic<int> sybaseConcurrentLogBackups{-1};
std::atomic<int> createPerVMBackupJob{-1};
std::atomic<int> reuseJobIDForTeskDrive{-1};
std::atomic<int> runPostBkpForScanOnlyJob{-1};
std::atomic<int> useOldStyleJobHistory{-1};
std::atomic<int> FSSkipCatalogEnabled{-1};

// These three are written only by their setters in this process; their getters never read the
// global settings.
std::atomic<long> comprehensiveReservationCheckPeriod{kCheckOff};
std::atomic<bool> allocateResourcesOnPreBackupPhases{true};
std::atomic<bool> alwaysBackupSystemStateInDefault{false};

// Each read uses a fresh KMGlobalParam and no transaction, and returns its code: 0 on success,
// KM_PROP_NOT_FOUND when the setting is absent.
int readInt(const std::string& name, int& value) { return KMGlobalParam().get(name, value, nullptr); }

// On only when the read succeeds and the value is non-zero; a missing or unreadable setting counts
// as off. Example: a stored -1 counts as on.
bool settingIsOn(const std::string& name)
{
    int value = 0;
    return readInt(name, value) == 0 && value != 0;
}

// Presence only: a setting stored as 0 still returns true.
bool settingExists(const std::string& name)
{
    int value = 0;
    return readInt(name, value) == 0;
}

// The first call caches the setting's value, or 0 when the read fails, so a missing setting stays
// off for the life of the process. Only exactly 1 is on; a stored 2 is cached and reported false.
// A stored -1 leaves the cache at -1, so that setting is read again on each call.
bool cachedFlag(std::atomic<int>& cache, const char* name)
{
    if (cache.load() == -1) {
        int value = -1;
        cache.store(readInt(name, value) == 0 ? value : 0);
    }
    return cache.load() == 1;
}

// How to read and log one setting held in minutes: its name, the minutes to use when it is absent,
// and the printf lines for a read and for a failure.
struct Duration {
    const char* name;
    int missingMinutes;
    const char* readLine;
    const char* errorLine;
};

// Caches minutes and returns seconds. An absent setting caches missingMinutes silently; other
// errors return 0 uncached, so the next call reads again. Example: an absent laptop setting caches
// 10080 and returns 604800. Values above 35791394 minutes no longer fit in int once multiplied by
// 60.
int cachedDuration(std::atomic<int>& cache, const Duration& d)
{
    const int cached = cache.load();
    if (cached != -1)
        return cached * 60;
    int minutes = -1;
    const int rc = readInt(d.name, minutes);
    EvEvent event;
    if (rc == 0) {
        cache.store(minutes);
        event.DebugJob(kAppMgrTag, 0, d.readLine, minutes);
        return minutes * 60;
    }
    if (rc == KM_PROP_NOT_FOUND) {
        cache.store(d.missingMinutes);
        return d.missingMinutes * 60;
    }
    event.DebugJob(kAppMgrTag, 0, d.errorLine, rc);
    return 0;
}

const char* trueFalse(bool on) { return on ? "True" : "False"; }

}  // namespace

// Every cachedFlag getter sees a change to its setting only after a process restart.
bool JMAppMgr::isSybaseConcurrentLogBackupsEnabled()
{
    return cachedFlag(sybaseConcurrentLogBackups, "JMSybaseConcurrentLogBackupsEnabled");
}

bool JMAppMgr::isCreatePerVMBackupJob() { return cachedFlag(createPerVMBackupJob, "JMCreatePerVMBackupJob"); }

bool JMAppMgr::isReuseJobIDEnabledForTeskDrive()
{
    return cachedFlag(reuseJobIDForTeskDrive, "JMReuseJobIdForTeskDrive");
}

bool JMAppMgr::isRunPostBackupForScanOnlyBackup(long long)
{
    return cachedFlag(runPostBkpForScanOnlyJob, "JMRunPostBackupForScanOnlyBackup");
}

bool JMAppMgr::isUseOldStyleJobHistory() { return cachedFlag(useOldStyleJobHistory, "JMUseOldStyleJobHistory"); }

bool JMAppMgr::isFSSkipCatalogEnabled() { return cachedFlag(FSSkipCatalogEnabled, "JMFSSkipCatalogEnabled"); }

// Each duration getter keeps its own cache; an absent desktop setting gives 0 seconds.
int JMAppMgr::getMaxAllowedOfflineTimeForDesktop()
{
    static std::atomic<int> maxOfflineTimeDesktopInMins{-1};
    static const Duration d{JM_MAX_OFFLINE_TIME_DESKTOP, 0,
                            "Got get max client offline time for desktop from Global param as [%d] minute(s).",
                            "Failed to get max client offline time for desktop from Global param. Error [%d]."};
    return cachedDuration(maxOfflineTimeDesktopInMins, d);
}

// An absent laptop setting gives 10080 minutes, returned as 604800 seconds.
int JMAppMgr::getMaxAllowedOfflineTimeForLaptop()
{
    static std::atomic<int> maxOfflineTimeLaptopInMins{-1};
    static const Duration d{JM_MAX_OFFLINE_TIME_LAPTOP, 10080,
                            "Got get max client offline time for laptop from Global param as [%d] minute(s).",
                            "Failed to get max client offline time for laptop from Global param. Error [%d]."};
    return cachedDuration(maxOfflineTimeLaptopInMins, d);
}

int JMAppMgr::getMaxAllowedTimeWithoutDataTransfer()
{
    static std::atomic<int> maxAllowedTimeWithoutDataTransferInMins{-1};
    static const Duration d{"JMMaximumAllowedTimeWithoutDataTransfer", 0,
                            "Got max allowed time without data transfer from Global param as [%d] minute(s).",
                            "Failed to get max allowed time without data transfer from Global param. Error [%d]."};
    return cachedDuration(maxAllowedTimeWithoutDataTransferInMins, d);
}

// refresh forces a re-read. A failed read returns false without touching the cache, so callers
// that do not refresh still get the last value read.
bool JMAppMgr::jobsCanRunPastOperationWindow(bool refresh)
{
    static std::atomic<int> retValue{-1};
    if (retValue.load() == -1 || refresh) {
        bool flag = false;
        if (KMGlobalParam().getJobsCompletePastOperWindowOption(flag, nullptr) != 0) {
            m_event.DebugJob(kAppMgrTag, 0,
                             "Failed to check if jobs can run if jobs can run past operation window. Assuming false.");
            return false;
        }
        retValue.store(flag ? 1 : 0);
    }
    return retValue.load() == 1;
}

// The read's code is not checked: whatever value enabled ends up with is cached for the process,
// and only an enabled result is logged.
bool JMAppMgr::isCommitFeatureEnabled()
{
    static std::atomic<int> nRetval{-1};
    if (nRetval.load() == -1) {
        bool enabled = false;
        (void)KMGlobalParam().getEnableCommitOption(enabled, nullptr);
        nRetval.store(enabled ? 1 : 0);
        if (enabled)
            m_event.DebugJob(5, kAppMgrTag, 0, "User Commit feature enabled.");
    }
    return nRetval.load() != 0;
}

// The read's code is ignored and value starts at 0, which caches ODS mode (returned as true); any
// non-zero value means non-ODS.
bool JMAppMgr::isJobReplicatorODS()
{
    static std::atomic<int> useJobReplicator{-1};
    if (useJobReplicator.load() == -1) {
        int value = 0;
        (void)readInt("useJobReplicator", value);
        useJobReplicator.store(value);
        m_event.DebugJob(5, kAppMgrTag, 0, "JobReplicator in %s Mode", value != 0 ? "Non ODS" : "ODS");
    }
    return useJobReplicator.load() == 0;
}

// Not cached; every call reads the setting, and a failure is logged at error level and counts as
// disabled.
bool JMAppMgr::isJobThrottleFeatureEnabled()
{
    // A context of its own: the read joins no caller's work.
    const jm::ReadTran read(nullptr);
    bool enabled = false;
    const int rc = KMGlobalParam().IsThrottleJobsEnabled(enabled, read.get());
    if (rc != 0) {
        m_event.Error(kAppMgrTag,
                      "Error: Failed to check if job throttle feature is enabled. Error [%d] returned from "
                      "IsThrottleJobsEnabled.",
                      rc);
        return false;
    }
    return enabled;
}

// Read on every call; a failed read is logged and counts as false.
bool JMAppMgr::queueJobsAfterMaxInstances()
{
    bool on = false;
    if (KMGlobalParam().getJobsQueuedIfJobsRunningOption(on, nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, 0,
                         "Failed to check if jobs should be queued if max instances of the job are already running. "
                         "Assuming false.");
        return false;
    }
    return on;
}

bool JMAppMgr::holdJobsForDisabledActivity()
{
    bool on = false;
    if (KMGlobalParam().getJobsCompleteIfActDisabledOption(on, nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, 0, "Failed to check if jobs should run if activity is disabled. Assuming false.");
        return false;
    }
    return on;
}

// The settingIsOn getters read on every call and treat an absent setting as off.
bool JMAppMgr::holdScheduledJobs() { return settingIsOn(RM_QUEUE_SCHEDULED_JOB); }

bool JMAppMgr::AllowInteractiveJobsRunInOpWindow() { return settingIsOn(JM_ALLOW_INTERACTIVE_JOBS_IN_OPWINDOW); }

bool JMAppMgr::getBackupsCanInterruptBackups() { return settingIsOn(RM_BACKUP_INTERRUPT_BACKUP); }

bool JMAppMgr::getRestoresCanInterruptOthers() { return settingIsOn(RM_RESTORE_INTERRUPT_OTHER_JOBS); }

bool JMAppMgr::getOthersCanInterruptAuxCopy() { return settingIsOn(RM_OTHER_JOBS_INTERRUPT_AUXCOPY); }

bool JMAppMgr::isDontForceDataSPForLogBkp() { return settingIsOn(JM_DB_DONT_FORCE_DATASP_FORLOG); }

bool JMAppMgr::IsAuthenticationFor3rdPartyJobEnabled()
{
    return settingIsOn("JM_ENABLE_THIRD_PARTY_JOB_AUTHENTICATION");
}

// Not cached; the code is ignored and value starts at 0, so the result is on only if the read
// leaves a non-zero value.
bool JMAppMgr::isConvert2FullEnabledOnExtndRtnJobFailure()
{
    int value = 0;
    (void)readInt(JM_ENABLE_CONV2FULL_ON_EXTND_RTN_JOB_FAILURE, value);
    return value != 0;
}

bool JMAppMgr::getValidateArchiveIndexPhase()
{
    int value = 0;
    (void)readInt(JM_VALIDATE_ARCHIVEINDEX_PHASE, value);
    m_event.DebugJob(5, kAppMgrTag, 0, "JMAppMgr::getValidateArchiveIndexPhase() returned [%s]", trueFalse(value != 0));
    return value != 0;
}

bool JMAppMgr::getDonotStartBackupForDisableClient()
{
    int value = 0;
    if (readInt(JM_DSBKP_DISABLED_AGENTS, value) != 0) {
        m_event.DebugJob(5, kAppMgrTag, 0, "KMGlobalParam::get(JM_DSBKP_DISABLED_AGENTS) returned false");
        return false;
    }
    return value != 0;
}

// One setting serves two getters as a bit mask: 1 for Oracle agents, 2 for other database agents.
// Example: 3 turns on both, 2 only the others.
bool JMAppMgr::getEnableMultiplexingForOracleAgents()
{
    int value = 0;
    if (readInt(JM_ENABLE_MPLEXING_ORACLEAGENTS, value) != 0) {
        m_event.DebugJob(5, kAppMgrTag, 0, "KMGlobalParam::get(JM_ENABLE_MPLEXING_ORACLEAGENTS) returned false");
        return false;
    }
    const bool on = (value & 1) != 0;
    m_event.DebugJob(5, kAppMgrTag, 0, "JMAppMgr::getEnableMultiplexingForOracleAgents() returned [%s]", trueFalse(on));
    return on;
}

bool JMAppMgr::getEnableMultiplexingForOtherDBAgents()
{
    int value = 0;
    if (readInt(JM_ENABLE_MPLEXING_ORACLEAGENTS, value) != 0) {
        m_event.DebugJob(5, kAppMgrTag, 0, "KMGlobalParam::get(JM_ENABLE_MPLEXING_ORACLEAGENTS) returned false");
        return false;
    }
    const bool on = (value & 2) != 0;
    m_event.DebugJob(5, kAppMgrTag, 0, "JMAppMgr::getEnableMultiplexingForOtherDBAgents() returned [%s]",
                     trueFalse(on));
    return on;
}

// Defaults to on: value starts at 1 and any read error other than DB_NO_DATA returns true. Only
// exactly 1 counts; a stored 2 returns false.
bool JMAppMgr::RunSnapToTapeAfterSnapBackupForNativeBlkLevel()
{
    int value = 1;
    const int rc = readInt(JM_RUN_SNAP_TO_IN_SAME_JOB_NATIVE_BLOCKLEVEL, value);
    if (rc == 0 || rc == DB_NO_DATA)
        return value == 1;
    return true;
}

bool JMAppMgr::getSAPDBSelectiveFullSetting() { return settingExists(JM_FORCE_SAPDB_LONG_RETENTION); }

bool JMAppMgr::getOracleMultiInstanceAllowedSetting() { return settingExists(JM_ALLOW_MULTIPLE_COMMANDLINE_INSTANCE); }

bool JMAppMgr::getHoldReservationDuringPostBkp() { return settingExists(JM_HOLD_RESERVATION_DURING_POSTBKP); }

bool JMAppMgr::getInvalidateExchangeCountsDBSetting() { return true; }

// Only a value equal to "true", ignoring case, turns this on; "TRUE" does, while "1" or "yes" do
// not. An absent setting is not logged.
bool JMAppMgr::isHonorSubclientDaysBasedRetention(long long jobId)
{
    const char* name = "bHonorSubclientLevelDaysBasedRetention";
    std::string text;
    const int rc = KMGlobalParam().get(name, text, nullptr);
    if (rc == 0 || rc == KM_PROP_NOT_FOUND)
        return strcasecmp(text.c_str(), "true") == 0;
    m_event.DebugJob(kAppMgrTag, jobId, "Failed to get property %s", name);
    return false;
}

// These three return true only when the read succeeds; only then does value hold the setting.
bool JMAppMgr::getFailSap3rdPartyJobWhenOutOfOpwindow(int& value)
{
    return readInt(JM_FAIL_SAP_3RDPARTY_JOB_WHEN_OUTOF_OPWINDOW, value) == 0;
}

bool JMAppMgr::getJMInvalidateExchangeBackup(int& value) { return readInt(JM_INVALIDATE_EXCHANGE_BACKUP, value) == 0; }

bool JMAppMgr::getFNETJobStatePopulateInterval(int& value) { return readInt(JM_FNET_JOB_STATE_POPULATE, value) == 0; }

// Returns true whatever the read gives, so the caller's starting value in value acts as the
// default.
bool JMAppMgr::getJMKillPreviousBackupJobForSameSubclient(int& value)
{
    (void)readInt(JM_KILL_PREVIOUS_BACKUPJOB_FOR_SAME_SUBCLIENT, value);
    return true;
}

// An absent setting returns false silently; other errors are logged first.
bool JMAppMgr::disableYearlyArchivalIndexFeature(int& value)
{
    const int rc = readInt(JM_DISABLE_YEARLY_ARCHIVAL_NEW_INDEX, value);
    if (rc == 0)
        return true;
    if (rc != KM_PROP_NOT_FOUND)
        m_event.error("Failed to get property %s", JM_DISABLE_YEARLY_ARCHIVAL_NEW_INDEX);
    return false;
}

bool JMAppMgr::getNoOfRestartsForExndRtnJobs(int& value)
{
    value = 0;
    if (readInt(JM_RESTARTNUM_EXTNRTNJOBS, value) != 0) {
        m_event.DebugJob(5, kAppMgrTag, 0, "JMAppMgr::getNoOfRestartsForExndRtnJobs() failed. Returning false");
        return false;
    }
    m_event.DebugJob(5, kAppMgrTag, 0, "JMAppMgr::getNoOfRestartsForExndRtnJobs() returned [%d]", value);
    return true;
}

// Converts minutes to seconds; for example 30 becomes 1800, and 0 stays 0.
bool JMAppMgr::getWBAJobMaxRunningTime(int& value)
{
    value = 0;
    if (readInt(JM_WBAJOB_MAX_RUNNING_TIME, value) != 0)
        return false;
    if (value != 0)
        value *= 60;
    m_event.DebugJob(5, kAppMgrTag, 0, "JMAppMgr::getWBAJobMaxRunningTime() returned [%d]", value);
    return true;
}

// Returns 2 when value is set and 1 on a read error, leaving value untouched. An absent setting
// counts as 1, so the conversion is on by default.
int JMAppMgr::isToConvertOracleThirdPartyBkpLevel(bool& value)
{
    int setting = 0;
    const int rc = readInt(JM_ORACLE_THIRDPARY_BKPLEVEL_CONVERSION, setting);
    if (rc == KM_PROP_NOT_FOUND) {
        setting = 1;
    } else if (rc != 0) {
        m_event.error("Failed to get property %s", JM_ORACLE_THIRDPARY_BKPLEVEL_CONVERSION.c_str());
        return 1;
    }
    value = setting != 0;
    m_event.DebugJob(5, kAppMgrTag, 0, "JMOracleThirdPartyBkpLevelConversion is set as [%s]", value ? "TRUE" : "FALSE");
    return 2;
}

// Returns 2 with the result or 1 when the read fails, with value left false. Only positive
// settings count; -1 is off.
int JMAppMgr::isFeatureSupported(long long jobId, std::string name, bool& value)
{
    value = false;
    int setting = 0;
    if (readInt(name, setting) != 0)
        return 1;
    value = setting > 0;
    m_event.DebugJob(5, "isFeatureSupported", jobId, "%s is set %s", name.c_str(), value ? "TRUE" : "FALSE");
    return 2;
}

// Returns the manager's code as is, with rules filled by it.
int JMAppMgr::getJobErrorDecisionRules(const std::string& ruleName, unsigned long entityId, std::string& rules,
                                       int opType)
{
    App_JobErrorControlManager manager;
    return manager.getJobErrorRules(ruleName, entityId, rules, opType);
}

long JMAppMgr::getComprehensiveReservationCheckPeriod() { return comprehensiveReservationCheckPeriod.load(); }

// Logs only when the stored value changes. Example: -5 stores kCheckOff and logs; a later -1 maps
// to the same value and logs nothing.
void JMAppMgr::setComprehensiveReservationCheckPeriod(long period)
{
    const long next = period < 0 ? kCheckOff : period;
    if (comprehensiveReservationCheckPeriod.exchange(next) == next)
        return;
    m_event.DebugJob(kAppMgrTag, 0, "Setting comprehensive reservation check time to %ld seconds.", next);
}

bool JMAppMgr::isAllocateResourcesOnPreBackupPhases() { return allocateResourcesOnPreBackupPhases.load(); }

void JMAppMgr::setAllocateResourcesOnPreBackupPhases(bool on)
{
    // exchange stores and returns the old value in one step, so only the call that changes the
    // flag logs.
    if (allocateResourcesOnPreBackupPhases.exchange(on) == on)
        return;
    m_event.DebugJob(kAppMgrTag, 0, "Resource Allocation in pre backup phases has been turned %s.", on ? "On" : "Off");
}

bool JMAppMgr::isAlwaysBackupSystemStateInDefault() { return alwaysBackupSystemStateInDefault.load(); }

void JMAppMgr::setAlwaysBackupSystemStateInDefault(bool on)
{
    if (alwaysBackupSystemStateInDefault.exchange(on) == on)
        return;
    EvEvent event;
    event.DebugJob(kAppMgrTag, 0, on ? "Turning ON force backup of system state using default subclient"
                               : "Turning OFF force backup of system state using default subclient");
}
