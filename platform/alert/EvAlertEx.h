#pragma once
// The alert builder: the details of one alert, filled by setters and sent
// with sendAlert. Only the details the job manager fills are kept here.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct AlertEventMsg {
    std::string text;
};

struct InfoManagementPhaseDetails {
    std::string text;
};

class EvAlertEx {
public:
    EvAlertEx() { Clear(); }

    // Every number and flag to 0, every text and list empty.
    void Clear();
    void ClearEventMsgList()
    {
        m_eventMsgListId = 0;
        m_eventMsgs.clear();
    }

    // A null name is kept as the empty text.
    void setZorbitId(long id, const char* name)
    {
        m_zorbitId = id;
        m_zorbitName = name != nullptr ? name : "";
    }
    void setStorPolicyId(long id, const char* name)
    {
        m_storPolicyId = id;
        m_storPolicyName = name != nullptr ? name : "";
    }
    // The alert's and the user's names are not kept.
    void setAlert(long alertId, const char*) { m_alertId = alertId; }
    void setWhomId(long id, const char*) { m_whomId = id; }
    void setCondition(long condition) { m_condition = condition; }
    void setJobId(long long jobId) { m_jobId = jobId; }
    void ClearCondition(bool flag) { m_clearCondition = flag; }
    void setStartTime(long t) { m_startTime = t; }
    void setEndTime(long t) { m_endTime = t; }
    void setScheduledTime(long t) { m_scheduledTime = t; }
    void setBackupLevel(unsigned long level) { m_backupLevel = level; }
    void setFailureReason(std::string text) { m_failureReason = std::move(text); }
    // Replaces the media list.
    void setMediaList(const std::vector<std::string>& media) { m_mediaList = media; }
    void setElapsedTime(int seconds) { m_elapsedTime = seconds; }
    void setTaskId(int id) { m_taskId = id; }
    void setSchedPolicyId(int id) { m_schedPolicyId = id; }
    void setJobErrString(std::string text) { m_jobErrString = std::move(text); }
    // The failure-reason message ids of the job ("12,13,").
    void setJMFailureReasons(std::string ids) { m_jmFailureReasons = std::move(ids); }
    void addEventMsg(const std::string& text) { m_eventMsgs.push_back(AlertEventMsg{text}); }
    void setEventMsgListId(long long id) { m_eventMsgListId = id; }
    void addPhaseDetails(const std::string& text) { m_phaseDetails.push_back(InfoManagementPhaseDetails{text}); }

    long getZorbitId() const { return m_zorbitId; }
    const std::string& getZorbitName() const { return m_zorbitName; }
    long getStorPolicyId() const { return m_storPolicyId; }
    const std::string& getStorPolicyName() const { return m_storPolicyName; }
    long getAlertId() const { return m_alertId; }
    long getWhomId() const { return m_whomId; }
    long getCondition() const { return m_condition; }
    long long getJobId() const { return m_jobId; }
    bool getClearCondition() const { return m_clearCondition; }
    long getStartTime() const { return m_startTime; }
    long getEndTime() const { return m_endTime; }
    long getScheduledTime() const { return m_scheduledTime; }
    unsigned long getBackupLevel() const { return m_backupLevel; }
    const std::string& getFailureReason() const { return m_failureReason; }
    const std::vector<std::string>& getMediaList() const { return m_mediaList; }
    int getElapsedTime() const { return m_elapsedTime; }
    int getTaskId() const { return m_taskId; }
    int getSchedPolicyId() const { return m_schedPolicyId; }
    const std::string& getJobErrString() const { return m_jobErrString; }
    const std::string& getJMFailureReasons() const { return m_jmFailureReasons; }
    const std::vector<AlertEventMsg>& getEventMsgList() const { return m_eventMsgs; }
    long long getEventMsgListId() const { return m_eventMsgListId; }
    const std::vector<InfoManagementPhaseDetails>& getPhaseDetails() const { return m_phaseDetails; }

    // Hands the alert to the alert service (here: EvAlertRecorder); 0 when sent.
    int sendAlert();
    // The same; the three numbers are the alert service's and change nothing here.
    int sendAlert(int, int, int) { return sendAlert(); }

private:
    long m_zorbitId;
    std::string m_zorbitName;
    long m_storPolicyId;
    std::string m_storPolicyName;
    long m_alertId;
    long m_whomId;
    long m_condition;
    long long m_jobId;
    bool m_clearCondition;
    long m_startTime;
    long m_endTime;
    long m_scheduledTime;
    unsigned long m_backupLevel;
    std::string m_failureReason;
    std::vector<std::string> m_mediaList;
    int m_elapsedTime;
    int m_taskId;
    int m_schedPolicyId;
    std::string m_jobErrString;
    std::string m_jmFailureReasons;
    std::vector<AlertEventMsg> m_eventMsgs;
    long long m_eventMsgListId;
    std::vector<InfoManagementPhaseDetails> m_phaseDetails;
};

// Process-wide record of the latest sent alerts, oldest first.
class EvAlertRecorder {
public:
    static constexpr size_t kCapacity = 256;
    static std::vector<EvAlertEx> alerts();
    static void clear();
};
