/*
 * Tests small platform types. CFeError codes and details, recursive KmCriticalSection locking
 * across threads, and the EvTask option store with its typed getters are covered. So are
 * TaskFileList copies, the EvAlertEx builder with the alert recorder, and MDTime. The TaskOptions
 * fixture clears the process-wide option store before and after each test, since tasks with the
 * same id and mode see each other's options. The lock test uses kernelThreadId and blocksThere to
 * confirm that another thread is waiting before it releases the lock.
 */
#include <atomic>
#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "platform/alert/EvAlertEx.h"
#include "platform/error/CFeError.h"
#include "platform/lock/KmCriticalSection.h"
#include "platform/log/EvLogCapture.h"
#include "platform/task/EvTask.h"
#include "platform/time/MDTime.h"

#include "support/BlockedThread.h"

#include <gtest/gtest.h>

TEST(CFeErrorValue, OnlyNegativeCodesAreErrors)
{
    struct Case { int code; bool error; };
    const Case cases[] = {{0, false}, {1, false}, {INT_MAX, false}, {-1, true}, {INT_MIN, true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.error, CFeError(c.code).IsError()) << c.code;
    EXPECT_FALSE(CFeError().IsError());
}

TEST(CFeErrorValue, AssignmentCopiesTheCodeAndSharesTheDetail)
{
    const CFeError source(-5, "library not found");
    CFeError target(3, "old");
    CFeError& result = (target = source);
    // Assignment returns the target itself.
    EXPECT_EQ(&target, &result);
    EXPECT_EQ(-5, target.GetCode());
    EXPECT_TRUE(target.IsError());
    // The detail pointers match, which means the target shares the source's detail.
    EXPECT_EQ(source.GetDetail(), target.GetDetail());
    EXPECT_EQ("Error code [-5] library not found", target.AsString());
    target = CFeError(0);
    // An error built from a code alone has no detail, and AsString then prints only the code.
    EXPECT_EQ(nullptr, target.GetDetail());
    EXPECT_EQ("Error code [0]", target.AsString());
}

TEST(CriticalSection, OwnerReentersAndOthersWaitUntilTheLastLeave)
{
    KmCriticalSection cs;
    // Enter(true) waits for the lock, while enter(false) only tries once.
    ASSERT_TRUE(cs.enter(true));
    ASSERT_TRUE(cs.enter(true));  // recursive on the owning thread
    // Two enters and one leave leave the lock still held by this thread.
    cs.leave();                   // still held once

    std::atomic<bool> entered{false};
    std::atomic<pid_t> otherId{0};
    bool triedWhileHeld = true;
    std::thread other([&] {
        // The try fails because the main thread still holds the lock.
        triedWhileHeld = cs.enter(false);
        // The thread id is published only after the failed try, so the main thread watches the
        // blocking enter.
        otherId = kernelThreadId();
        cs.enter(true);
        entered = true;
        cs.leave();
    });

    EXPECT_TRUE(blocksThere(otherId, entered)) << "waits for the last leave";
    EXPECT_FALSE(entered.load());
    cs.leave();
    other.join();
    EXPECT_FALSE(triedWhileHeld);
    EXPECT_TRUE(entered.load());
    // After the last leave, a try from the main thread succeeds.
    EXPECT_TRUE(cs.enter(false));
    cs.leave();
}

TEST(CriticalSection, SerialisesIncrementsAcrossThreads)
{
    KmCriticalSection cs;
    long counter = 0;
    std::vector<std::thread> threads;
    // Four threads times 10000 nested increments must total 40000; a lost update would show a
    // smaller count.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                cs.enter(true);
                cs.enter(true);
                ++counter;
                cs.leave();
                cs.leave();
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(40000, counter);
}

namespace {

class TaskOptions : public ::testing::Test {
protected:
    void SetUp() override { EvTask::clearStoredOptions(); }
    void TearDown() override { EvTask::clearStoredOptions(); }
};

// Answers each 64-bit getter with its own value, to tell which one is asked.
class TracingTask : public EvTask {
public:
    // Each override records the option id and transaction, then answers with its own value (111,
    // 222 or -7).
    int getOptionLong(unsigned long long optionId, long& value, void* tran) const override
    {
        lastLongOption = optionId;
        lastTran = tran;
        value = 111;
        return 0;
    }
    int getOptionInt64(unsigned long long optionId, long long& value, void* tran) const override
    {
        lastInt64Option = optionId;
        lastTran = tran;
        value = 222;
        return 0;
    }
    int getOptionInt(unsigned long long optionId, int& value, void* tran) const override
    {
        lastIntOption = optionId;
        lastTran = tran;
        value = -7;
        return 0;
    }
    mutable unsigned long long lastLongOption = 0, lastInt64Option = 0, lastIntOption = 0;
    // It starts non-null so the last check proves the getters pass nullptr.
    mutable void* lastTran = reinterpret_cast<void*>(1);
};

}  // namespace

TEST_F(TaskOptions, InlineGettersUseTheirOwnTypedGetter)
{
    TracingTask task;
    // GetUserId goes through getOptionLong with id 140019, getTaskType through getOptionInt64 with
    // 140016, and getTaskId through getOptionInt with 140026.
    EXPECT_EQ(111, task.getUserId());
    EXPECT_EQ(140019u, task.lastLongOption);
    EXPECT_EQ(222, task.getTaskType());
    EXPECT_EQ(140016u, task.lastInt64Option);
    EXPECT_EQ(-7, task.getTaskId());  // widened with its sign
    EXPECT_EQ(140026u, task.lastIntOption);
    EXPECT_EQ(nullptr, task.lastTran);
}

TEST_F(TaskOptions, GettersReadTheStoreAndReturnZeroWhenUnset)
{
    EvTask task(1234, 0, nullptr, false);
    EXPECT_EQ(0, task.getUserId());
    EXPECT_EQ(0, task.getTaskType());
    EXPECT_EQ(0, task.getTaskId());

    // 5000000000 needs more than 32 bits and is kept whole.
    task.setOption(EvTask::kOptionUserId, 5000000000LL);
    task.setOption(EvTask::kOptionTaskType, 3);
    task.setOption(EvTask::kOptionTaskId, -2);
    EXPECT_EQ(5000000000LL, task.getUserId());
    EXPECT_EQ(3, task.getTaskType());
    EXPECT_EQ(-2, task.getTaskId());

    // Another object of the same task sees the options; the same id in another mode does not.
    EXPECT_EQ(5000000000LL, EvTask(1234, 0).getUserId());
    EXPECT_EQ(0, EvTask(1234, 1).getUserId());
}

TEST_F(TaskOptions, FailedReadsKeepTheValueAndSayWhy)
{
    // The arguments are the task id, the mode, the option id and the value.
    EvTask::setStoredOption(9, 0, 92613148, 1);
    EvTask::setStoredOption(9, 0, 327595150, 1LL << 40);
    EvTask task(9);

    bool flag = false;
    EXPECT_EQ(0, task.getOptionBool(92613148, flag));
    EXPECT_TRUE(flag);

    int streams = 1;
    // 1 << 40 does not fit in an int, so the read fails and streams keeps its 1.
    EXPECT_EQ(EV_TASK_OPTION_OUT_OF_RANGE, task.getOptionInt(327595150, streams, nullptr));
    EXPECT_EQ(1, streams);
    long long wide = 0;
    EXPECT_EQ(0, task.getOptionInt64(327595150, wide));
    EXPECT_EQ(1LL << 40, wide);

    int missing = 17;
    // On failure the output keeps its value, and getErrorString names the option, task and mode.
    EXPECT_EQ(EV_TASK_OPTION_NOT_SET, task.getOptionInt(884434666, missing, nullptr));
    EXPECT_EQ(17, missing);
    EXPECT_EQ("Option [884434666] is not set for task [9] mode [0]", task.getErrorString());

    // After removal the option reads as not set, and flag is left as it was.
    task.removeOption(92613148);
    flag = true;
    EXPECT_EQ(EV_TASK_OPTION_NOT_SET, task.getOptionBool(92613148, flag));
    EXPECT_TRUE(flag);
}

TEST(TaskFiles, ListKeepsFilesInOrderAndCopiesDeeply)
{
    TaskFileList list;
    EXPECT_EQ(0u, list.size());
    list.add(150001, "inst1+rest");
    list.add(150002, "");
    ASSERT_EQ(2u, list.size());
    // Entries keep the order in which they were added.
    EXPECT_EQ(150001u, list.getList()[0]->getOptionId());
    EXPECT_EQ("inst1+rest", list.getList()[0]->getValue());
    EXPECT_EQ(150002u, list.getList()[1]->getOptionId());

    TaskFileList copy(list);
    // Clearing the original leaves the copy's entries intact.
    list.clear();
    EXPECT_EQ(0u, list.size());
    ASSERT_EQ(2u, copy.size());
    EXPECT_EQ("inst1+rest", copy.getList()[0]->getValue());
    list = copy;
    // Assignment makes new entry objects rather than sharing pointers.
    EXPECT_NE(copy.getList()[0], list.getList()[0]);
}

namespace {

// Checks that every getter is at zero or empty.
void expectClearedAlert(const EvAlertEx& a)
{
    EXPECT_EQ(0, a.getZorbitId());
    EXPECT_EQ("", a.getZorbitName());
    EXPECT_EQ(0, a.getStorPolicyId());
    EXPECT_EQ("", a.getStorPolicyName());
    EXPECT_EQ(0, a.getAlertId());
    EXPECT_EQ(0, a.getWhomId());
    EXPECT_EQ(0, a.getCondition());
    EXPECT_EQ(0, a.getJobId());
    EXPECT_FALSE(a.getClearCondition());
    EXPECT_EQ(0, a.getStartTime());
    EXPECT_EQ(0, a.getEndTime());
    EXPECT_EQ(0, a.getScheduledTime());
    EXPECT_EQ(0u, a.getBackupLevel());
    EXPECT_EQ("", a.getFailureReason());
    EXPECT_TRUE(a.getMediaList().empty());
    EXPECT_EQ(0, a.getElapsedTime());
    EXPECT_EQ(0, a.getTaskId());
    EXPECT_EQ(0, a.getSchedPolicyId());
    EXPECT_EQ("", a.getJobErrString());
    EXPECT_TRUE(a.getEventMsgList().empty());
    EXPECT_EQ(0, a.getEventMsgListId());
    EXPECT_TRUE(a.getPhaseDetails().empty());
}

// Sets every field to a distinct non-zero value so the checks can tell fields apart.
void fillAlert(EvAlertEx& a)
{
    a.setZorbitId(5, "zorbit five");
    a.setStorPolicyId(6, "sp");
    a.setAlert(7, "alert name");
    a.setWhomId(8, "user");
    a.setCondition(9);
    a.setJobId(1LL << 35);
    a.ClearCondition(true);
    a.setStartTime(100);
    a.setEndTime(200);
    a.setScheduledTime(50);
    a.setBackupLevel(2);
    a.setFailureReason("media full");
    std::vector<std::string> media{"V1", "V2"};
    a.setMediaList(media);
    a.setElapsedTime(100);
    a.setTaskId(11);
    a.setSchedPolicyId(12);
    a.setJobErrString("error text");
    a.addEventMsg("event");
    a.setEventMsgListId(13);
    a.addPhaseDetails("phase");
}

}  // namespace

TEST(AlertBuilder, FreshAlertHasNoValues)
{
    expectClearedAlert(EvAlertEx());
}

TEST(AlertBuilder, SettersStoreWhatTheyAreGiven)
{
    EvAlertEx a;
    fillAlert(a);
    EXPECT_EQ(5, a.getZorbitId());
    EXPECT_EQ("zorbit five", a.getZorbitName());
    EXPECT_EQ(6, a.getStorPolicyId());
    EXPECT_EQ("sp", a.getStorPolicyName());
    EXPECT_EQ(7, a.getAlertId());
    EXPECT_EQ(8, a.getWhomId());
    EXPECT_EQ(9, a.getCondition());
    EXPECT_EQ(1LL << 35, a.getJobId());
    EXPECT_TRUE(a.getClearCondition());
    EXPECT_EQ(100, a.getStartTime());
    EXPECT_EQ(200, a.getEndTime());
    EXPECT_EQ(50, a.getScheduledTime());
    EXPECT_EQ(2u, a.getBackupLevel());
    EXPECT_EQ("media full", a.getFailureReason());
    EXPECT_EQ((std::vector<std::string>{"V1", "V2"}), a.getMediaList());
    EXPECT_EQ(100, a.getElapsedTime());
    EXPECT_EQ(11, a.getTaskId());
    EXPECT_EQ(12, a.getSchedPolicyId());
    EXPECT_EQ("error text", a.getJobErrString());

    // A null name reads back as an empty string.
    a.setZorbitId(5, nullptr);
    a.setStorPolicyId(6, nullptr);
    EXPECT_EQ("", a.getZorbitName());
    EXPECT_EQ("", a.getStorPolicyName());

    std::vector<std::string> second{"V3"};
    // SetMediaList replaces the list rather than appending to it.
    a.setMediaList(second);
    EXPECT_EQ(std::vector<std::string>{"V3"}, a.getMediaList());
}

TEST(AlertBuilder, ClearEventMsgListTouchesNothingElseAndClearResetsAll)
{
    EvAlertEx a;
    fillAlert(a);
    // Only the event message list and its id are reset; phase details, ids and media remain.
    a.ClearEventMsgList();
    EXPECT_TRUE(a.getEventMsgList().empty());
    EXPECT_EQ(0, a.getEventMsgListId());
    EXPECT_EQ(1u, a.getPhaseDetails().size());
    EXPECT_EQ(5, a.getZorbitId());
    EXPECT_EQ(2u, a.getMediaList().size());

    a.Clear();
    expectClearedAlert(a);
}

TEST(AlertBuilder, SentAlertsAreRecorded)
{
    // The recorder is process-wide, so it is cleared before and after the test.
    EvAlertRecorder::clear();
    // The capture keeps the send's log line out of the output and lets the test count exactly one
    // line.
    EvLogCapture quiet;
    EvAlertEx a;
    fillAlert(a);
    EXPECT_EQ(0, a.sendAlert());
    // Clearing after the send leaves the recorded alert unchanged.
    a.Clear();
    const std::vector<EvAlertEx> sent = EvAlertRecorder::alerts();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(7, sent[0].getAlertId());
    EXPECT_EQ("media full", sent[0].getFailureReason());
    EXPECT_EQ(1u, quiet.size());
    EvAlertRecorder::clear();
    EXPECT_TRUE(EvAlertRecorder::alerts().empty());
}

TEST(Time, CurrentTimeIsMillisecondsSinceTheEpoch)
{
    using namespace std::chrono;
    const long long before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const long long now = MDTime::getCurrentTimeInMSecs();
    const long long after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);

    MDTime t;
    t.init();
    // Seconds from init() must be within 2 of the millisecond clock divided by 1000.
    EXPECT_NEAR(static_cast<double>(now / 1000), static_cast<double>(t.getSecondsSince()), 2.0);
    // Init with an argument sets that exact number of seconds.
    t.init(1700000000);
    EXPECT_EQ(1700000000, t.getSecondsSince());
}
