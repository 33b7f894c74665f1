// The alert at the end of a DR backup.
#include "UpdatesFixtures.h"

#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"
#include "platform/alert/EvAlertEx.h"
#include "platform/msg/Messages.h"

namespace {

using namespace upd;

// The completed admin row of a DR job.
void addCompletedDRJob(int jobId, int status, int initFrom, const std::string& failureReason = "")
{
    // Job 505 already has its master row before its case runs, so DB_DUP_PRIMARY is accepted here.
    const int master = addMasterRow(jobId);
    ASSERT_TRUE(master == 0 || master == DB_DUP_PRIMARY) << master;
    JMAdminJobStatsTable t(nullptr);
    JMAdminJobStatsTable_t& r = *t.getDataPtr();
    r.jobId = jobId;
    r.zorbitId = kLocalZorbit;
    r.opType = 11;
    r.status = status;
    // Start 1000 and end 1750 give the alert's elapsed time of 750.
    r.servStart = 1000;
    r.servEnd = 1750;
    // archGrpID 12 and ER_BkpLevel 4 become the alert's storage policy id and backup level.
    r.archGrpID = 12;
    r.ER_BkpLevel = 4;
    r.initFrom = initFrom;
    // The copy is bounded by the field's size, so a long list of reasons cannot run past the
    // field.
    kmstrcpy(r.failureReason, failureReason.c_str(), sizeof r.failureReason);
    ASSERT_EQ(0, t.rowInsert(true));
}

// Both binding modes: the suite is instantiated in dr_backups_test.cpp.
TEST_P(DRBackups, TheAlertAtTheEndOfADRBackup)
{
    EvTask::clearStoredOptions();
    // With this catalogue entry, message 4711 renders as "Dump failed" with error code "19:7" in
    // job 505's alert.
    addCatalogueText(4711, "Dump failed", "19:7");
    EvMessageContainer message;
    message.SetMessageID(4711, true);
    // The master row must exist before insertFailureReason can store a reason for job 505.
    ASSERT_EQ(0, addMasterRow(505));
    JMFailureReasonUtils::_tagFailureReasonKBHelper kb;
    const int messageId = JMFailureReasonUtils::insertFailureReason(505, kb, &message, nullptr, nullptr);
    ASSERT_GT(messageId, 0);
    // The id list uses the "id," form that JMFailureReasons carries back unchanged.
    const std::string reasons = std::to_string(messageId) + ",";

    // The expected conditions: status 1 gives 2, status 3 gives 3, and statuses 14 and 7 both give
    // 4.
    const struct {
        int job, status, initFrom;
        long long taskType;
        std::string failureReason;
        long condition;
    } cases[] = {
        {501, 1, 1, 1, "", 2},
        {502, 3, 1, 4, "", 3},
        {503, 14, 3, 1, "", 4},
        {505, 7, 1, 1, reasons, 4},
    };
    // Job 503 was started by a schedule whose request was made at 5000.
    sql("INSERT INTO TM_Jobs (jobId, jobRequestId, predecessor, status, timeToStart) VALUES (503, 9, 0, 0, 0)");
    // Only job 503 has initFrom 3, so only its alert carries this request's created time, 5000;
    // the others get 0.
    sql("INSERT INTO TM_JobRequest (jobRequestId, taskId, subTaskId, subTaskType, operationType, initiatedFrom, "
        "userId, created) VALUES (9, 100, 101, 2, 2, 3, 1, 5000)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        addCompletedDRJob(c.job, c.status, c.initFrom, c.failureReason);
        addVolume(c.job, 1, "TAPE1");
        // The second volume is a disk volume (type 70), and the alert leaves it out of the media
        // list.
        addVolume(c.job, 70, "DISK1", 10001);
        // Task type 4 (job 502) puts task id 77 into the schedule policy id and leaves the task id
        // at 0. Any other task type puts 77 into the task id.
        EvTask::setStoredOption(c.job, 0, EvTask::kOptionTaskType, c.taskType);
        EvTask::setStoredOption(c.job, 0, EvTask::kOptionUserId, 33);
        EvTask::setStoredOption(c.job, 0, EvTask::kOptionTaskId, 77);
        EvAlertRecorder::clear();
        EXPECT_TRUE(db.sendTXDRBackupAlert(c.job, kLocalZorbit));
        const std::vector<EvAlertEx> alerts = EvAlertRecorder::alerts();
        ASSERT_EQ(1u, alerts.size());
        const EvAlertEx& a = alerts[0];
        EXPECT_EQ(1010, a.getAlertId());
        EXPECT_EQ(c.condition, a.getCondition());
        EXPECT_EQ(c.job, a.getJobId());
        EXPECT_EQ(4u, a.getBackupLevel());
        EXPECT_EQ(12, a.getStorPolicyId());
        EXPECT_EQ("", a.getStorPolicyName());
        EXPECT_EQ(1000, a.getStartTime());
        EXPECT_EQ(1750, a.getEndTime());
        EXPECT_EQ(750, a.getElapsedTime());
        EXPECT_EQ(33, a.getWhomId());
        EXPECT_EQ(c.taskType == 4 ? 77 : 0, a.getSchedPolicyId());
        EXPECT_EQ(c.taskType == 4 ? 0 : 77, a.getTaskId());
        EXPECT_EQ(c.initFrom == 3 ? 5000 : 0, a.getScheduledTime());
        EXPECT_EQ(std::vector<std::string>{"TAPE1"}, a.getMediaList()) << "disk volumes left out";
        EXPECT_FALSE(a.getClearCondition());
        EXPECT_EQ(kLocalZorbit, a.getZorbitId());
        EXPECT_TRUE(a.getEventMsgList().empty());
        if (c.failureReason.empty()) {
            EXPECT_EQ("", a.getFailureReason());
            EXPECT_EQ("", a.getJMFailureReasons());
            EXPECT_EQ("", a.getJobErrString());
        } else {
            EXPECT_EQ("Dump failed", a.getFailureReason());
            EXPECT_EQ(reasons, a.getJMFailureReasons());
            EXPECT_EQ("19:7", a.getJobErrString());
        }
    }

    // A job without a completed row sends nothing.
    EvAlertRecorder::clear();
    EvLogCapture capture;
    // Job 599 has no completed row, so the call returns false and no alert is sent.
    EXPECT_FALSE(db.sendTXDRBackupAlert(599, kLocalZorbit));
    EXPECT_TRUE(EvAlertRecorder::alerts().empty());
    EvTask::clearStoredOptions();
}

}  // namespace
