/*
 * Resets an alert's details and records each sent alert in a process-wide bounded queue under a
 * mutex, which EvAlertRecorder copies out or empties.
 */
#include "platform/alert/EvAlertEx.h"

#include <deque>
#include <mutex>

#include "platform/log/EvDebug.h"

void EvAlertEx::Clear()
{
    m_zorbitId = 0;
    m_zorbitName.clear();
    m_storPolicyId = 0;
    m_storPolicyName.clear();
    m_alertId = 0;
    m_whomId = 0;
    m_condition = 0;
    m_jobId = 0;
    m_clearCondition = false;
    m_startTime = 0;
    m_endTime = 0;
    m_scheduledTime = 0;
    m_backupLevel = 0;
    m_failureReason.clear();
    m_mediaList.clear();
    m_elapsedTime = 0;
    m_taskId = 0;
    m_schedPolicyId = 0;
    m_jobErrString.clear();
    m_jmFailureReasons.clear();
    // Also zeroes the event message list id, not only the messages.
    ClearEventMsgList();
    m_phaseDetails.clear();
}

namespace {

struct AlertLog {
    std::mutex mutex;
    std::deque<EvAlertEx> alerts;
};

AlertLog& alertLog()
{
    // Allocated once and never deleted, so the log is not destroyed at program exit.
    static AlertLog* log = new AlertLog;
    return *log;
}

}  // namespace

int EvAlertEx::sendAlert()
{
    EvDebug().DebugJob(0, "Alert     ", m_jobId, "Sending alert [%ld] condition [%ld] for zorbit [%ld]", m_alertId,
                       m_condition, m_zorbitId);
    AlertLog& log = alertLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    // A copy is appended, then the oldest are dropped past kCapacity: the 257th alert pushes out
    // the first.
    log.alerts.push_back(*this);
    while (log.alerts.size() > EvAlertRecorder::kCapacity)
        log.alerts.pop_front();
    return 0;
}

std::vector<EvAlertEx> EvAlertRecorder::alerts()
{
    AlertLog& log = alertLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    // Copied under the lock so the caller gets a snapshot unaffected by later sends.
    return std::vector<EvAlertEx>(log.alerts.begin(), log.alerts.end());
}

void EvAlertRecorder::clear()
{
    AlertLog& log = alertLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.alerts.clear();
}
