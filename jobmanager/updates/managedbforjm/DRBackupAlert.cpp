// The alert of an ended DR backup of the central database: how it ended, when,
// for whom, on which media, and why it failed.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"
#include "platform/alert/EvAlertEx.h"
#include "platform/task/EvTask.h"

namespace {

constexpr long kDRBackupAlert = 1010;
constexpr long long kSchedulePolicyTask = 4;
constexpr int kStartedBySchedule = 3;

// The alert's condition from the job's final status.
long conditionOf(int status) { return status == 1 ? 2 : status == 3 ? 3 : 4; }

}  // namespace

// Nothing is sent if the job's stats row cannot be read. The condition follows the final status: 1
// gives 2, 3 gives 3, and any other status gives 4.
bool KMManageDBForJM::sendTXDRBackupAlert(long long jobId, int zorbitId)
{
    EvAlertEx alert;
    JMAdminJobStatsTable_t row;
    if (getOneRowFromJMAdminJobStats(jobId, jobId, zorbitId, &row, "KMManageDBForJM::sendTXDRBackupAlert", nullptr,
                                     true) != 0)
        return false;
    EvAdmTask task(static_cast<unsigned long long>(jobId), 0, nullptr);
    const long condition = conditionOf(row.status);

    alert.setBackupLevel(static_cast<unsigned long>(row.ER_BkpLevel));
    alert.setStorPolicyId(row.archGrpID, "");
    alert.setStartTime(static_cast<long>(row.servStart));
    alert.setWhomId(static_cast<long>(task.getUserId()), nullptr);
    alert.setJobId(jobId);
    // A task of type 4 is reported as a schedule policy id. Any other type is reported as a task
    // id.
    if (task.getTaskType() == kSchedulePolicyTask)
        alert.setSchedPolicyId(static_cast<int>(task.getTaskId()));
    else
        alert.setTaskId(static_cast<int>(task.getTaskId()));
    // The scheduled time is set only for jobs started by schedule. If the lookup finds nothing, it
    // is sent as 0.
    if (row.initFrom == kStartedBySchedule) {
        long scheduled = 0;  // stays 0 without a request row
        getTimeStampByJobID(jobId, scheduled, nullptr);
        alert.setScheduledTime(scheduled);
    }
    std::string mediaText;
    std::vector<std::string> media;
    // Disk media are skipped. Only the list is used, and the joined text is discarded.
    getMediasForTXDRJOb(jobId, mediaText, true, &media, nullptr);
    alert.setMediaList(media);

    alert.setJMFailureReasons("");
    alert.setJobErrString("");
    alert.ClearEventMsgList();
    std::string messages, errorCodes;
    JMFailureReasonUtils::GetFormattedMessageString(jobId, 0, row.failureReason, messages, errorCodes, nullptr);
    // The failure fields are filled only when the formatted messages are non-empty. Otherwise the
    // resets above leave them empty.
    if (!messages.empty()) {
        alert.setFailureReason(messages);
        alert.setJMFailureReasons(row.failureReason);
        alert.setJobErrString(errorCodes);
    } else {
        alert.setFailureReason("");
    }

    alert.setEndTime(static_cast<long>(row.servEnd));
    // For example, servStart 1000 and servEnd 1600 give an elapsed time of 600.
    alert.setElapsedTime(static_cast<int>(row.servEnd - row.servStart));
    alert.ClearCondition(false);
    alert.setJobId(jobId);
    alert.setAlert(kDRBackupAlert, nullptr);
    // The condition is set after ClearCondition, so the value computed earlier is the one sent.
    alert.setCondition(condition);
    // The caller's zorbitId is used only when the alert has none of its own.
    if (alert.getZorbitId() == 0)
        alert.setZorbitId(zorbitId, nullptr);
    return alert.sendAlert(0, 0, 0) == 0;
}
