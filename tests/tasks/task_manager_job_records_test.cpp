// Task-manager records: links between jobs, tasks, sub-tasks and schedule
// runs, the job's submission status, its task and the category of its
// operation, and its scheduled time (its request's creation time, local to
// client 2, turned into UTC seconds by the conversion cursor, daylight-saving
// aware).
#include "support/DbFixture.h"
#include "support/LookupsSupport.h"
#include "jobmanager/KMManageDBForJM.h"
#include "Db/Tbl/TM_JobRequest.h"
#include "Db/Tbl/TM_Jobs.h"
#include "platform/log/EvLogCapture.h"
#include "platform/settings/KMGlobalParam.h"
#include "platform/task/EvTask.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

// Checks KMManageDBForJM lookups that follow a job through its TM_Jobs row to its TM_JobRequest
// row and on to task, sub-task and schedule run, lookups on the live JMJobStats rows and task
// options stored in EvTask, and the writes of SetJobSubmissionStatus. TaskManagerRecords and
// ScheduleTime seed rows with plain SQL, and JobTaskAndCategory uses the LookupsTest helpers.
// Stored EvTask options are cleared before and after each test so no test sees options from
// another. ScheduleTime sets client 2's zone row and a request creation time, then checks that
// getTimeStampByJobID turns local time into UTC seconds.
class TaskManagerRecords : public DbModeTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the options are cleared against a ready fixture.
        DbModeTest::SetUp();
        EvTask::clearStoredOptions();
    }
    void TearDown() override
    {
        // Cleared before the base teardown, mirroring the order in SetUp.
        EvTask::clearStoredOptions();
        DbModeTest::TearDown();
    }
    // subTaskType, operationType, initiatedFrom and userId are fixed; created defaults to 0.
    void addRequest(int requestId, int task, int subTask, long long created = 0)
    {
        exec("INSERT INTO TM_JobRequest (jobRequestId, taskId, subTaskId, subTaskType, operationType, initiatedFrom, "
             "userId, created) VALUES (" +
             std::to_string(requestId) + "," + std::to_string(task) + "," + std::to_string(subTask) + ",2,2,1,1," +
             std::to_string(created) + ")");
    }
    // jobId is long long so a job id beyond 32 bits can be stored; predecessor and timeToStart are
    // always 0.
    void addJob(long long jobId, int requestId, int status = 0)
    {
        exec("INSERT INTO TM_Jobs (jobId, jobRequestId, predecessor, status, timeToStart) VALUES (" +
             std::to_string(jobId) + "," + std::to_string(requestId) + ",0," + std::to_string(status) + ",0)");
    }
    void addLiveJob(long long jobId, int opType)
    {
        // zorbitId is fixed at 2, the value the tests pass as the zorbit argument.
        exec("INSERT INTO JMJobStats (jobId, zorbitId, opType) VALUES (" + std::to_string(jobId) + ", 2, " +
             std::to_string(opType) + ")");
    }
    int statusOf(long long jobId)
    {
        TM_Jobs t(nullptr);
        t.setWhere("jobId = %lld", jobId);
        // A failed lookup is recorded, not fatal.
        EXPECT_EQ(0, getOneRow(&t, false, -1, 0));
        return t.getDataPtr()->status;
    }
    KMManageDBForJM db;
};

TEST_P(TaskManagerRecords, AJobLeadsToItsRequestTaskAndSubTask)
{
    addRequest(5, 100, 101);
    addJob(40, 5);
    unsigned long task = 0, subTask = 0;
    long long run = 0;
    // Job 40 leads to request 5, hence task 100 and sub-task 101.
    EXPECT_TRUE(db.getTaskIDForJob(40, task));
    EXPECT_EQ(100u, task);
    task = 0;
    // The two calls that return a status give 0 when the rows are found.
    EXPECT_EQ(0, db.getTaskIDForJobPlusDBStatus(40, task));
    EXPECT_EQ(100u, task);
    EXPECT_EQ(0, db.getTaskSubTaskIDForJob(40, task, subTask));
    EXPECT_EQ(101u, subTask);
    // The schedule run id is the job's request id, 5.
    EXPECT_TRUE(db.getScheduleRunId(40, run));
    EXPECT_EQ(5, run);
}

TEST_P(TaskManagerRecords, AJobWithoutATaskManagerRowIsAnAnswerNotAnError)
{
    EvLogCapture log;
    unsigned long task = 9, subTask = 9;
    long long run = 9;
    long stamp = 9;
    bool flag = true;
    EXPECT_FALSE(db.getTaskIDForJob(41, task));
    // With no row the status-returning calls give 100, distinct from 0 for found.
    EXPECT_EQ(100, db.getTaskIDForJobPlusDBStatus(41, task));
    EXPECT_EQ(100, db.getTaskSubTaskIDForJob(41, task, subTask));
    EXPECT_FALSE(db.getScheduleRunId(41, run));
    // This call answers true and clears the flag, so a job with no row is treated as allowing
    // other schedules on its media.
    EXPECT_TRUE(db.isDoNotAllowOtherSchedulesOnMedia(41, flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(db.getTimeStampByJobID(41, stamp, nullptr));
    // Every out value keeps its seeded 9.
    EXPECT_EQ(9u, task);
    EXPECT_EQ(9u, subTask);
    EXPECT_EQ(9, run);
    EXPECT_EQ(9, stamp);
    EXPECT_TRUE(log.empty());
}

TEST_P(TaskManagerRecords, ATaskLeadsToTheJobOfItsNewestRequest)
{
    addRequest(5, 100, 101);
    addRequest(6, 100, 101);
    addRequest(7, 100, 101);
    addRequest(8, 200, 201);
    addJob(40, 5);
    addJob(41, 6);
    addJob(43, 7);
    // Request 7 has two jobs, added as 43 then 42.
    addJob(42, 7);
    addJob(44, 8);
    long long job = 0;
    EvLogCapture log;
    EXPECT_EQ(0, db.getJobIdFromTaskId(100, job));
    EXPECT_EQ(42, job);  // first job of the newest request, by job id
    job = 5;
    // An unknown task answers -1 and leaves job at the 5 it held.
    EXPECT_EQ(-1, db.getJobIdFromTaskId(300, job));
    EXPECT_EQ(5, job);
    EXPECT_TRUE(log.empty());

    // The restore call hands the task id back as the job id.
    EXPECT_TRUE(db.getJobIdFromRestoreTaskId(1234, job));
    EXPECT_EQ(1234, job);

    exec("DROP TABLE TM_Jobs");
    // With TM_Jobs dropped the answer is -1 and one line is logged under the method's tag, quoting
    // the task id.
    EXPECT_EQ(-1, db.getJobIdFromTaskId(100, job));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("KMManageDBForJM::getJobIdFromTaskId", log.records()[0].tag);
    EXPECT_EQ(0u, log.records()[0].text.find("Failed to get the jobId for the taskId=[100], Error = ["));
}

TEST_P(TaskManagerRecords, EverySubTaskOfATaskIsListed)
{
    // Task 100 owns sub-tasks 3, 1 and 4, with 1 marked deleted and 4 uninstalled; sub-task 2
    // belongs to task 200.
    exec(
        "INSERT INTO TM_SubTask (subTaskId, subTaskName, taskId, subTaskType, operationType, flags, subTaskOrder, "
        "deleted, uninstalled, defaultTask) VALUES (3, 'a', 100, 2, 2, 0, 0, 0, 0, 0), (1, 'b', 100, 2, 2, 0, 0, 1, 0, "
        "0), (2, 'c', 200, 2, 2, 0, 0, 0, 0, 0), (4, 'd', 100, 2, 2, 0, 0, 0, 1, 0)");
    std::vector<unsigned long> ids{99};
    EXPECT_EQ(0, db.getSubTaskListForTaskID(100, ids));
    // The list is appended to, keeping the 99 already there, and task 100's sub-tasks come in
    // ascending id order with deleted and uninstalled ones included.
    EXPECT_EQ((std::vector<unsigned long>{99, 1, 3, 4}), ids);
    ids.clear();
    // An unknown task is not an error: 0 comes back and nothing is appended.
    EXPECT_EQ(0, db.getSubTaskListForTaskID(300, ids));
    EXPECT_TRUE(ids.empty());

    EvLogCapture log;
    exec("DROP TABLE TM_SubTask");
    // A dropped table gives a nonzero result and one log line naming TM_SubTask.
    EXPECT_NE(0, db.getSubTaskListForTaskID(100, ids));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(0u, log.records()[0].text.find("Database error encountered when opening table [TM_SubTask], Error = ["));
}

TEST_P(TaskManagerRecords, LiveRowsCarryTheTaskOfBackupsAndRestores)
{
    exec("INSERT INTO JMJobStats (jobId, zorbitId, opType) VALUES (50, 2, 4), (51, 2, 5)");
    exec("INSERT INTO JMJobInfo (jobId, zorbitId) VALUES (50, 2), (51, 2)");
    // Job 50 is the backup with task -3, which checks sign widening into unsigned long; job 51 is
    // the restore with task 77.
    exec("INSERT INTO JMBkpJobInfo (jobId, zorbitId, backupTaskId) VALUES (50, 2, -3)");
    exec("INSERT INTO JMRstJobInfo (jobId, zorbitId, rstTaskID) VALUES (51, 2, 77)");
    unsigned long bkpTask = 0;
    unsigned long long rstTask = 0;
    EXPECT_TRUE(db.getTaskIdForBackupJob(50, bkpTask, 2));
    EXPECT_EQ(static_cast<unsigned long>(-3L), bkpTask);  // widened with its sign
    EXPECT_TRUE(db.getTaskIdForRestoreJob(51, rstTask, 2));
    EXPECT_EQ(77u, rstTask);
    EvLogCapture log;
    // Asking for the backup task of the restore job, or the reverse, answers false without
    // logging.
    EXPECT_FALSE(db.getTaskIdForBackupJob(51, bkpTask, 2));
    EXPECT_FALSE(db.getTaskIdForRestoreJob(50, rstTask, 2));
    EXPECT_TRUE(log.empty());
}

TEST_P(TaskManagerRecords, CategoryAndTaskComeTogether)
{
    addLiveJob(40, 4);
    addRequest(5, 100, 101);
    addJob(40, 5);
    unsigned long task = 0;
    KMJobCategory category = static_cast<KMJobCategory>(0);
    EXPECT_TRUE(db.getTaskIDAndJobCategoryForJob(40, task, category, nullptr, 2));
    // Live opType 4 gives category 1, and the task comes from the task-manager rows in the same
    // call.
    EXPECT_EQ(1, category);
    EXPECT_EQ(100u, task);
    // Job 41 has neither a live row nor a task-manager row, so the answer is false.
    EXPECT_FALSE(db.getTaskIDAndJobCategoryForJob(41, task, category, nullptr, 2));
    EXPECT_EQ(0, db.getSchedulePolicyId(40, category, 2));
}

TEST_P(TaskManagerRecords, AUserJobIsOneWhoseTaskNamesTheUser)
{
    addLiveJob(40, 4);   // backup
    addLiveJob(41, 5);   // restore
    addLiveJob(42, 11);  // administrative
    for (long long job : {40LL, 41LL, 42LL})
        EvTask::setStoredOption(static_cast<unsigned long long>(job), 0, EvTask::kOptionUserId, 7);
    const struct {
        long long job;
        unsigned long user;
        bool mine;
    } cases[] = {
        {40, 7, true}, {41, 7, true}, {42, 7, true}, {40, 8, false}, {40, 0, false}, {43, 7, false},
    };
    // Backup, restore and administrative jobs all match user 7; another user, user 0 and job 43,
    // which has no live row, do not.
    for (const auto& c : cases)
        EXPECT_EQ(c.mine, db.isUserJob(c.job, c.user)) << c.job << " " << c.user;

    addLiveJob(44, 4);  // a task without a user: user 0 still never matches
    EXPECT_FALSE(db.isUserJob(44, 0));
}

TEST_P(TaskManagerRecords, MediaOfOtherJobsAreAllowedUnlessTheTaskForbidsThem)
{
    addRequest(5, 100, 101);
    addJob(40, 5);
    const char* const tag = "KMManageDBForJM::isDoNotAllowOtherSchedulesOnMedia";
    {
        EvLogCapture log;
        bool flag = true;
        EXPECT_TRUE(db.isDoNotAllowOtherSchedulesOnMedia(40, flag));  // option unreadable
        // With no stored option the answer is still true, but one line ending in returned error.
        // is logged under the method's tag.
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(tag, log.records()[0].tag);
        EXPECT_NE(std::string::npos, log.records()[0].text.find("returned error."));
    }
    const struct {
        bool optionSet;
        bool flag;
        const char* said;
    } cases[] = {{true, false, "returned [true]."}, {false, true, "returned [false]."}};
    for (const auto& c : cases) {
        // The extended option keyed 5 and 13 on job 40 drives the flag; each case logs one level 2
        // line quoting the answer.
        EvTask::setStoredExtOption(40, 0, 5, 13, c.optionSet);
        EvLogCapture log;
        // The flag starts opposite to the expected value, so a call that leaves it untouched fails
        // the check.
        bool flag = !c.flag;
        EXPECT_TRUE(db.isDoNotAllowOtherSchedulesOnMedia(40, flag));
        EXPECT_EQ(c.flag, flag);
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(2, log.records()[0].level);
        EXPECT_NE(std::string::npos, log.records()[0].text.find(c.said));
    }

    EvLogCapture log;
    // Without TM_JobRequest the task cannot be found: the answer is false with one fixed log line.
    exec("DROP TABLE TM_JobRequest");
    bool flag = true;
    EXPECT_FALSE(db.isDoNotAllowOtherSchedulesOnMedia(40, flag));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("KMManageDBForJM::isDoNotAllowOtherSchedulesOnMedia(), Failed to get taskid for job",
              log.records()[0].text);
}

TEST_P(TaskManagerRecords, TheSubmissionStatusIsWritten)
{
    addRequest(5, 100, 101);
    addJob(40, 5);
    addJob(5000000000LL, 5);
    EvLogCapture log;
    // Only job 40 changes; the other job, with an id beyond 32 bits, keeps status 0.
    EXPECT_TRUE(db.SetJobSubmissionStatus(40, static_cast<KMJobSubmissionStatus>(2), nullptr, false));
    EXPECT_EQ(2, statusOf(40));
    EXPECT_EQ(0, statusOf(5000000000LL));  // the whole 64-bit id selects the row
    // Writing the large id changes only its own row, leaving job 40 at 2.
    EXPECT_TRUE(db.SetJobSubmissionStatus(5000000000LL, static_cast<KMJobSubmissionStatus>(3), nullptr, false));
    EXPECT_EQ(3, statusOf(5000000000LL));
    EXPECT_EQ(2, statusOf(40));
    EXPECT_TRUE(log.empty());

    // with the caller's transaction the write is the caller's
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        EXPECT_TRUE(db.SetJobSubmissionStatus(40, static_cast<KMJobSubmissionStatus>(1), &tran, false));
        tran.rollbackTran();
    }
    // The rollback restores status 2, so the write went through the passed transaction.
    EXPECT_EQ(2, statusOf(40));
}

TEST_P(TaskManagerRecords, AMissingJobRowIsLoggedAndCountsAsDone)
{
    EvLogCapture log;
    // With the last argument true, a job without a TM_Jobs row still answers true and logs a level
    // 0 line under the SetJobSubmissionStatus tag quoting value 100.
    EXPECT_TRUE(db.SetJobSubmissionStatus(41, static_cast<KMJobSubmissionStatus>(1), nullptr, true));
    ASSERT_GE(log.size(), 1u);
    EXPECT_EQ("SetJobSubmissionStatus", log.records()[0].tag);
    EXPECT_EQ(0, log.records()[0].level);
    EXPECT_EQ(0u, log.records()[0].text.find("TM_Jobs record not found, value = 100 Error = ["));
    // the synthetic-full status is still passed on; here it succeeds quietly
    EXPECT_EQ(1u, log.size());
}

TEST_P(TaskManagerRecords, AFailingUpdateIsRetriedAFewTimesThenGivenUp)
{
    // With the retry setting at 1 a failing update is tried twice: error, retry notice, error,
    // three lines in all.
    ASSERT_EQ(0, KMGlobalParam().set("JMSubmissionStatusRetries", 1));
    exec("DROP TABLE TM_Jobs");
    EvLogCapture log;
    EXPECT_FALSE(db.SetJobSubmissionStatus(40, static_cast<KMJobSubmissionStatus>(2), nullptr, false));
    const auto texts = log.texts();
    ASSERT_EQ(3u, texts.size());
    EXPECT_EQ(0u, texts[0].find("Database error encountered when setting status field in TM_Jobs table, value = "));
    EXPECT_EQ("Retrying to set the jobstatus [2] in TM_Jobs for jobid [40]", texts[1]);
    EXPECT_EQ(0u, texts[2].find("Database error encountered when setting status field in TM_Jobs table"));

    // inside a caller's transaction there is no retry
    log.clear();
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    EXPECT_FALSE(db.SetJobSubmissionStatus(40, static_cast<KMJobSubmissionStatus>(2), &tran, false));
    tran.rollbackTran();
    // A single error line, with no retry notice.
    EXPECT_EQ(1u, log.size());
}

// Runs the suite for mode 1 and mode 0, named by modeName.
INSTANTIATE_TEST_SUITE_P(Modes, TaskManagerRecords, ::testing::Values(1, 0), modeName);

}  // namespace

// Rows come from the LookupsTest helpers addRow and addMaster instead of SQL text; DB_MODES
// instantiates the suite for the modes.
class JobTaskAndCategory : public LookupsTest {};
DB_MODES(JobTaskAndCategory);

TEST_P(JobTaskAndCategory, TheTaskOfAJobAndItsCategory)
{
    ASSERT_EQ(0, addRow<TM_JobRequest>([](TM_JobRequest_t& r) { r.taskId = 500; }));
    ASSERT_EQ(0, addRow<TM_JobRequest>([](TM_JobRequest_t& r) { r.taskId = -2; }));
    // Jobs 1 and 2 point at request ids 1 and 2, which the test expects to be the two requests in
    // the order they were added.
    ASSERT_EQ(0, addRow<TM_Jobs>([](TM_Jobs_t& r) {
                  r.jobId = 1;
                  r.jobRequestId = 1;
              }));
    ASSERT_EQ(0, addRow<TM_Jobs>([](TM_Jobs_t& r) {
                  r.jobId = 2;
                  r.jobRequestId = 2;
              }));
    unsigned long task = 0;
    EXPECT_TRUE(db.getTaskIDForJob(1, task));
    EXPECT_EQ(500u, task);
    EXPECT_TRUE(db.getTaskIDForJob(2, task));
    EXPECT_EQ(static_cast<unsigned long>(-2L), task) << "widened with its sign";
    task = 7;
    EvLogCapture capture;
    // Job 3 has no row: false, task kept at 7, nothing logged.
    EXPECT_FALSE(db.getTaskIDForJob(3, task));
    EXPECT_EQ(7u, task);
    EXPECT_TRUE(capture.empty());

    const struct {
        int opType;
        int subOpType;
        int category;
    } cases[] = {{4, 0, 1}, {22, 0, 1}, {4, 114, 3}, {12, 0, 2}, {31, 106, 3}, {3, 0, 3}};
    int job = 10;
    for (const auto& c : cases) {
        // Each case adds a master row for a new job id from 11 up: opType 4 or 22 gives category
        // 1, opType 12 gives 2, and subOpType 114 or 106 or opType 3 gives 3.
        ASSERT_EQ(0, addMaster(++job, c.opType, c.subOpType));
        KMJobCategory category = static_cast<KMJobCategory>(0);
        EXPECT_TRUE(db.GetJobCategory(job, category, nullptr, kLocalZorbit));
        EXPECT_EQ(c.category, category) << c.opType << "/" << c.subOpType;
    }
    KMJobCategory category = static_cast<KMJobCategory>(9);
    // An unknown job answers false and leaves the category at 9.
    EXPECT_FALSE(db.GetJobCategory(99, category, nullptr, kLocalZorbit));
    EXPECT_EQ(9, category);
}

namespace {

// Seconds since the epoch of a wall-clock time read as if it were UTC.
long long wallClock(int y, int mo, int d, int h, int mi)
{
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    // timegm reads the fields as UTC, so the test machine's own zone plays no part; seconds stay
    // zero.
    return static_cast<long long>(timegm(&tm));
}

// Each test starts with job 40 pointing at request 5; setCreated and setZone replace that request
// and client 2's zone row before each case.
class ScheduleTime : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        exec("INSERT INTO TM_Jobs (jobId, jobRequestId, predecessor, status, timeToStart) VALUES (40, 5, 0, 0, 0)");
    }
    void setCreated(long long created)
    {
        // Deleting first keeps request 5 unique when a loop calls this more than once.
        exec("DELETE FROM TM_JobRequest");
        exec("INSERT INTO TM_JobRequest (jobRequestId, taskId, subTaskId, subTaskType, operationType, initiatedFrom, "
             "userId, created) VALUES (5, 100, 101, 2, 2, 1, 1, " +
             std::to_string(created) + ")");
    }
    void setZone(const std::string& rule, int offsetMinutes = 0)
    {
        exec("DELETE FROM APP_ClientTimeZone");
        exec("INSERT INTO APP_ClientTimeZone (clientId, utcOffsetMinutes, tzRule) VALUES (2, " +
             std::to_string(offsetMinutes) + ", " + (rule.empty() ? std::string("NULL") : "'" + rule + "'") + ")");
    }
    KMManageDBForJM db;
};

TEST_P(ScheduleTime, LocalTimesBecomeUTCOnBothSidesOfADaylightSavingChange)
{
    // The rules use the POSIX TZ form: standard name and hours west of UTC, daylight name, then
    // the rules for the start and end of daylight time.
    const char* const newYork = "EST5EDT,M3.2.0,M11.1.0";
    const char* const berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
    const char* const sydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";
    // Worked example: 12:00 in New York the day before the spring change is 17:00 UTC, five hours
    // behind, and the day after it is 16:00, four hours; 1:59 just before the gap and 3:00 just
    // after it give 6:59 and 7:00; Berlin's 3:00 on its autumn day takes the standard offset and
    // gives 2:00; Sydney at noon gives 1:00 in its summer and 2:00 in its winter.
    const struct {
        const char* zone;
        long long local, utc;
    } cases[] = {
        // west of UTC: spring change on 10 March 2024, autumn on 3 November
        {newYork, wallClock(2024, 3, 9, 12, 0), wallClock(2024, 3, 9, 17, 0)},
        {newYork, wallClock(2024, 3, 11, 12, 0), wallClock(2024, 3, 11, 16, 0)},
        {newYork, wallClock(2024, 11, 2, 12, 0), wallClock(2024, 11, 2, 16, 0)},
        {newYork, wallClock(2024, 11, 4, 12, 0), wallClock(2024, 11, 4, 17, 0)},
        {newYork, wallClock(2024, 3, 10, 1, 59), wallClock(2024, 3, 10, 6, 59)},
        {newYork, wallClock(2024, 3, 10, 3, 0), wallClock(2024, 3, 10, 7, 0)},
        // east of UTC: spring change on 31 March 2024, autumn on 27 October
        {berlin, wallClock(2024, 3, 30, 12, 0), wallClock(2024, 3, 30, 11, 0)},
        {berlin, wallClock(2024, 4, 1, 12, 0), wallClock(2024, 4, 1, 10, 0)},
        {berlin, wallClock(2024, 10, 26, 12, 0), wallClock(2024, 10, 26, 10, 0)},
        {berlin, wallClock(2024, 10, 28, 12, 0), wallClock(2024, 10, 28, 11, 0)},
        {berlin, wallClock(2024, 10, 27, 3, 0), wallClock(2024, 10, 27, 2, 0)},
        // southern summer spans the new year
        {sydney, wallClock(2024, 1, 15, 12, 0), wallClock(2024, 1, 15, 1, 0)},
        {sydney, wallClock(2024, 7, 15, 12, 0), wallClock(2024, 7, 15, 2, 0)},
    };
    for (const auto& c : cases) {
        setZone(c.zone);
        setCreated(c.local);
        long stamp = 0;
        // ASSERT stops the loop at the first failing zone, with the zone in the message.
        ASSERT_TRUE(db.getTimeStampByJobID(40, stamp, nullptr)) << c.zone;
        EXPECT_EQ(c.utc, stamp) << c.zone << " local " << c.local;
    }
}

TEST_P(ScheduleTime, ZonesWithoutARuleKeepTheirFixedOffset)
{
    const long long local = wallClock(2024, 7, 1, 12, 0);
    setCreated(local);
    // With no row the stored time comes back unchanged; with a row and no rule the minutes are
    // subtracted, so 330 gives local minus 19800 seconds and -300 gives local plus 18000.
    const struct {
        bool hasRow;
        int offsetMinutes;
        long long utc;
    } cases[] = {
        {false, 0, local},
        {true, 330, local - 330 * 60},
        {true, -300, local + 300 * 60},
    };
    for (const auto& c : cases) {
        // The delete runs in every case, so the no-row case never sees the previous case's row.
        exec("DELETE FROM APP_ClientTimeZone");
        if (c.hasRow)
            setZone("", c.offsetMinutes);
        long stamp = 0;
        ASSERT_TRUE(db.getTimeStampByJobID(40, stamp, nullptr));
        EXPECT_EQ(c.utc, stamp) << c.offsetMinutes;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ScheduleTime, ::testing::Values(1, 0), modeName);

}  // namespace
