// Job activity levels with their water marks (global settings), and the job
// throttle options of a client.
#include "jobmanager/JMAppMgr.h"

#include "Db/Proc/JMGetClientThrottleSettings.h"
#include "jobmanager/ReadTran.h"
#include "platform/db/DBtable.h"
#include "platform/settings/KMGlobalParam.h"

namespace {

// Writes one integer global setting through a fresh KMGlobalParam; a status of 0 is success, and
// any other status is logged on the event with the setting's name and reported as false.
bool setParameter(EvEvent& event, const char* name, int value)
{
    KMGlobalParam param;
    if (param.set(name, value, nullptr) == 0)
        return true;
    event.error("Failed to set property %s", name);
    return false;
}

// The store's status; value is written only on 0.
int getParameter(EvEvent& event, const char* name, int& value)
{
    KMGlobalParam param;
    const int rc = param.get(name, value, nullptr);
    // A missing setting goes back to the caller without a log line, so callers can tell
    // KM_PROP_NOT_FOUND apart from a real read failure.
    if (rc != 0 && rc != KM_PROP_NOT_FOUND)
        event.error("Failed to get property %s", name);
    return rc;
}

} // namespace

bool JMAppMgr::setCurrentJobActivityLevel(int level)
{
    return setParameter(m_event, JM_CURRENT_JOB_ACTIVITY_LEVEL, level);
}

bool JMAppMgr::setCurrentSRMJobActivityLevel(int level)
{
    return setParameter(m_event, JM_CURRENT_SRMJOB_ACTIVITY_LEVEL, level);
}

bool JMAppMgr::setJobActivityHighWaterMark(int mark)
{
    return setParameter(m_event, JM_JOB_ACTIVITY_LEVEL_HIGH_WATER_MARK, mark);
}

bool JMAppMgr::setSRMJobActivityHighWaterMark(int mark)
{
    return setParameter(m_event, JM_SRMJOB_ACTIVITY_LEVEL_HIGH_WATER_MARK, mark);
}

bool JMAppMgr::setJobActivityLowWaterMark(int mark)
{
    return setParameter(m_event, JM_JOB_ACTIVITY_LEVEL_LOW_WATER_MARK, mark);
}

bool JMAppMgr::setReplicationJobActivityHighWaterMark(int mark)
{
    return setParameter(m_event, JM_REPLICATION_ACTIVITY_LEVEL_HIGH_WATER_MARK, mark);
}

// The level getters reduce the status to a bool, so a missing setting and a read failure both give
// false, and level then keeps the caller's value.
bool JMAppMgr::getCurrentJobActivityLevel(int& level)
{
    return getParameter(m_event, JM_CURRENT_JOB_ACTIVITY_LEVEL, level) == 0;
}

bool JMAppMgr::getCurrentSRMJobActivityLevel(int& level)
{
    return getParameter(m_event, JM_CURRENT_SRMJOB_ACTIVITY_LEVEL, level) == 0;
}

// The water-mark getters return the raw status instead, so a caller can tell KM_PROP_NOT_FOUND
// from a read failure; mark is written only when 0 comes back.
int JMAppMgr::getJobActivityHighWaterMark(int& mark)
{
    return getParameter(m_event, JM_JOB_ACTIVITY_LEVEL_HIGH_WATER_MARK, mark);
}

int JMAppMgr::getSRMJobActivityHighWaterMark(int& mark)
{
    return getParameter(m_event, JM_SRMJOB_ACTIVITY_LEVEL_HIGH_WATER_MARK, mark);
}

int JMAppMgr::getJobActivityLowWaterMark(int& mark)
{
    return getParameter(m_event, JM_JOB_ACTIVITY_LEVEL_LOW_WATER_MARK, mark);
}

int JMAppMgr::getReplicationJobActivityHighWaterMark(int& mark)
{
    return getParameter(m_event, JM_REPLICATION_ACTIVITY_LEVEL_HIGH_WATER_MARK, mark);
}

// Returns true only when throttling is enabled in the client's row, and only then writes the three
// outputs, so on false they keep the caller's values; a fetch failure is logged against the job
// and also gives false.
bool JMAppMgr::getJobThrottleOptions(long long jobId, int clientId, int& dataThreshold, int& logThreshold,
                                     bool& excludeImmediateJobs)
{
    const jm::ReadTran read(nullptr);
    JMGetClientThrottleSettings settings(read.get());
    settings.setIsolationType(4);
    settings.setValues(clientId);
    const int rc = getOneRow(&settings, false, -1, 0);
    if (rc != 0) {
        m_event.DebugJob("AppManager", jobId,
                         "Error: Failed to check if limit running jobs is enabled for client [%d]. ErrorCode [%d].",
                         clientId, rc);
        return false;
    }
    const JMGetClientThrottleSettings_t* row = settings.getDataPtr();
    const long long options = row->outJobThrottleEnabled;
    // Every bit of KM_PROP_JOB_THROTTLE_ENABLED must be set in the options word; with throttling
    // off the method returns false without a log line.
    if ((options & KM_PROP_JOB_THROTTLE_ENABLED) != KM_PROP_JOB_THROTTLE_ENABLED)
        return false;
    dataThreshold = row->outDataThresHold;
    logThreshold = row->outLogThresHold;
    excludeImmediateJobs = (options & KM_PROP_JOB_THROTTLE_EXCLUDE_IMMD_JOBS) != 0;
    // A group id below 1 is logged at level 5 as thresholds from the client option; otherwise the
    // log is at level 3 and names the client group.
    if (row->outClientGroupId < 1)
        m_event.debugLvl(5, "AppManager",
                         "Client job throttle option is enabled with data threshold [%d] log threshold [%d] from client option",
                         dataThreshold, logThreshold);
    else
        m_event.debugLvl(3, "AppManager",
                         "Client job throttle option is enabled with data threshold [%d] log threshold [%d] clientGroup [%s]",
                         dataThreshold, logThreshold, row->outClientGroupName);
    return true;
}
