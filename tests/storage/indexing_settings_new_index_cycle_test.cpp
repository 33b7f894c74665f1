// Whether an archiving job starts a new index (cycle numbers, day interval,
// calendar year) and the bookkeeping after it.
#include "IndexingSettingsFixture.h"

#include "Db/Tbl/JMJobInfo.h"
#include "objmodel/AgentPropNames.h"
#include "objmodel/AgentProps.h"
#include "objmodel/Entities.h"
#include "objmodel/SubclientTypes.h"
#include "platform/settings/KMGlobalParam.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace indexing_settings_new_index_cycle {

using namespace storagefx;
namespace sp = kmobj::storageprop;

// Job id passed to every call; log lines are checked against it to show which ones carry the job.
constexpr long long kJob = 5151;
constexpr long long kDay = 86400;
constexpr long long kWeek = 7 * kDay;
// Boundary age of refTime for the yearly rule: a reference time exactly this many seconds old
// counts as young and blocks a new index, while one second older allows it.
constexpr long long kYoung = 15551999;
// Two agent types: in the tests below, the pending-upgrade check is looked at only for
// kExchangeArchiver.
const KMAppType kFileSystem = static_cast<KMAppType>(33);
const KMAppType kExchangeArchiver = static_cast<KMAppType>(67);

class NewIndexCycle : public IndexingSettingsTest {
protected:
    JMAppMgr app;

    // Any earlier row for this name is removed first, so the value read back is the one just
    // written.
    void setSetting(int subclientId, const char* name, long long value)
    {
        exec("DELETE FROM APP_SubClientProp WHERE componentNameId = " + std::to_string(subclientId) +
             " AND attrName = '" + name + "'");
        setProp(subclientId, name, std::to_string(value));
    }
    // In the yearly cases, the subclient's refTime is its reference time.
    void setRefTime(int subclientId, long long refTime)
    {
        exec("UPDATE APP_Application SET refTime = " + std::to_string(refTime) +
             " WHERE id = " + std::to_string(subclientId));
    }
    // Fails the test if the setting cannot be read; -1 is returned in that case.
    static long long setting(int subclientId, const char* name)
    {
        long long value = -1;
        EXPECT_EQ(0, kmobj::readSetting(kmobj::PropOwner::Subclient, subclientId, name, value, nullptr));
        return value;
    }
    // The job gets a master row and a JMJobInfo start time, which is what the day-interval
    // bookkeeping measures from.
    void addLiveJob(int jobId, long long startTime)
    {
        ASSERT_EQ(0, addMasterRow(jobId));
        exec("INSERT INTO JMJobInfo (jobId, zorbitId, opType, jobStartTime) VALUES (" + std::to_string(jobId) +
             ", 2, 4, " + std::to_string(startTime) + ")");
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, NewIndexCycle, ::testing::Values(1, 0), modeName);

// Settings of subclient 1001 as offsets from now (or plain values) for each
// case; preset is the caller's value, which stands unless the rule writes.
TEST_P(NewIndexCycle, DecisionAtTheBoundariesOfEachMode)
{
    enum Mode { Cycles, Interval, Yearly };
    struct Case {
        const char* name;
        Mode mode;
        long long cycle, newIndexCycle;  // cycle numbers
        long long lastFromNow;           // interval: last time = now + this (or 0 when lastIsZero)
        bool lastIsZero;
        int yearsBack;                   // yearly: last year = this year - yearsBack (-1: 0)
        long long refFromNow;            // yearly: refTime = now + this
        bool preset, expected;
    };
    // Cycle rule: a new index when the new-index cycle is at most the cycle (5/5 and 5/4 give yes,
    // 5/6 gives no). Interval rule over 7 days: at exactly a week the preset stands, and at a week
    // plus one second it is yes. Yearly rule: with no year recorded it is yes; in a new year the
    // answer depends on refTime age; in the same year the preset stands.
    const Case cases[] = {
        {"cycle 0", Cycles, 0, 0, 0, false, 0, 0, false, true},
        {"cycle 5, new index 5", Cycles, 5, 5, 0, false, 0, 0, false, true},
        {"cycle 5, new index 4", Cycles, 5, 4, 0, false, 0, 0, false, true},
        {"cycle 5, new index 6", Cycles, 5, 6, 0, false, 0, 0, true, false},
        {"exactly a week ago, preset false", Interval, 0, 0, -kWeek, false, 0, 0, false, false},
        {"exactly a week ago, preset true", Interval, 0, 0, -kWeek, false, 0, 0, true, true},
        {"a week and a second ago", Interval, 0, 0, -kWeek - 1, false, 0, 0, false, true},
        {"never", Interval, 0, 0, 0, true, 0, 0, false, true},
        {"an hour ago", Interval, 0, 0, -3600, false, 0, 0, false, false},
        // The difference is taken unsigned: a time ahead of the clock is far away.
        {"ahead of the clock", Interval, 0, 0, 60, false, 0, 0, false, true},
        {"no year yet", Yearly, 0, 0, 0, false, -1, -kYoung, false, true},
        {"young subclient in a new year", Yearly, 0, 0, 0, false, 1, -kYoung, true, false},
        {"one second older in a new year", Yearly, 0, 0, 0, false, 1, -kYoung - 1, false, true},
        {"same year, preset false", Yearly, 0, 0, 0, false, 0, -10 * kYoung, false, false},
        {"same year, preset true", Yearly, 0, 0, 0, false, 0, -10 * kYoung, true, true},
        // Signed: a reference time ahead of the clock is young.
        {"reference ahead of the clock", Yearly, 0, 0, 0, false, 1, 100, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool output = c.preset;
        int rc = -1;
        EvLogCapture log;
        // The setup receives now, and every offset in a case is measured from it.
        withinOneSecond(
            [&](long long now) {
                exec("DELETE FROM APP_SubClientProp");
                // Both are reset inside the setup too, so every run of it starts from the preset
                // and an empty log.
                output = c.preset;
                log.clear();
                setSetting(1001, sp::kArchivalCycleNum, c.cycle);
                setSetting(1001, sp::kNewIndexCycle, c.newIndexCycle);
                setSetting(1001, sp::kLastNewIndexTime, c.lastIsZero ? 0 : now + c.lastFromNow);
                // A yearsBack of -1 stores year 0, which is the "no year recorded" case.
                setSetting(1001, sp::kLastNewIndexYear, c.yearsBack < 0 ? 0 : yearOf(now) - c.yearsBack);
                setRefTime(1001, now + c.refFromNow);
            },
            [&] {
                // Cycle mode is asked for only in Cycles cases and a 7-day interval only in
                // Interval cases, so Yearly cases use neither.
                rc = app.createNewIndexCycle(kFileSystem, kJob, 1001, output, c.mode == Cycles,
                                             c.mode == Interval ? 7 : 0);
            });
        // The call answers 1 whenever it could make a decision, whether yes or no.
        EXPECT_EQ(1, rc) << allLines(log);
        EXPECT_EQ(c.expected, output);
        if (c.mode == Interval) {
            // In interval mode the last log line, at level 5, states the last time and YES or NO.
            const EvLogRecord* line = log.empty() ? nullptr : &log.records().back();
            ASSERT_NE(nullptr, line);
            EXPECT_EQ(5, line->level);
            EXPECT_EQ(0u, line->text.find("Last archival new index created Time ["));
            EXPECT_NE(std::string::npos, line->text.find(c.expected ? "New index creation [YES]" : "[NO]"))
                << line->text;
        }
    }
}

TEST_P(NewIndexCycle, CycleModeComesFromTheArgumentOrTheGlobalSwitch)
{
    setProp(1001, sp::kArchivalCycleNum, "5");
    setProp(1001, sp::kNewIndexCycle, "5");
    bool output = false;
    EvLogCapture log;
    EXPECT_EQ(1, app.createNewIndexCycle(kFileSystem, kJob, 1001, output, true, 7));
    EXPECT_TRUE(output);
    // The cycle-rule decision is logged with both numbers and carries the job id.
    const EvLogRecord* line = findLine(log, "This job will create a new index. Cycle Number [5], New Index Cycle Number [5]");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(kJob, line->jobId);

    // Not asked for: the yearly rule (no year recorded: new index) until the
    // switch turns cycle numbers on.
    setSetting(1001, sp::kNewIndexCycle, 6);
    output = false;
    EXPECT_EQ(1, app.createNewIndexCycle(kFileSystem, kJob, 1001, output, false, 0));
    EXPECT_TRUE(output);
    // The global switch makes the call use the cycle numbers, so 5 against 6 answers no and
    // overwrites the preset true.
    ASSERT_EQ(0, KMGlobalParam().set("JMDisableYearlyArchivalNewIndex", "1"));
    output = true;
    EXPECT_EQ(1, app.createNewIndexCycle(kFileSystem, kJob, 1001, output, false, 0));
    EXPECT_FALSE(output);
}

TEST_P(NewIndexCycle, UnreadableSettingsLeaveTheOutputAndAnswerZero)
{
    struct Case {
        const char* name;
        bool cycles;
        unsigned long interval;
        const char* badSetting;  // null: no such subclient
        const char* line;
    };
    // Each case breaks one setting the chosen rule reads, or points at subclient 9999, which has
    // no settings. The line shows the message expected for the first read that fails.
    const Case cases[] = {
        {"cycle", true, 0, sp::kArchivalCycleNum, "Failed to get Archival Cycle Number for subclient [%d]."},
        {"new index cycle", true, 0, sp::kNewIndexCycle, "Failed to get New Index Cycle Number for subclient [%d]."},
        {"time", false, 7, sp::kLastNewIndexTime, "Failed to getLastIndexCreatedTime() for subclient [%d]."},
        {"year", false, 0, sp::kLastNewIndexYear, "Failed to getLastIndexCreatedYear() Number for subclient [%d]."},
        {"no subclient, cycles", true, 0, nullptr, "Failed to get Archival Cycle Number for subclient [%d]."},
        {"no subclient, year", false, 0, nullptr, "Failed to getLastIndexCreatedYear() Number for subclient [%d]."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM APP_SubClientProp");
        // Subclient 1002 holds the unreadable value; 9999 has no settings at all.
        const int subclient = c.badSetting ? 1002 : 9999;
        if (c.badSetting)
            setProp(subclient, c.badSetting, "not-a-number");
        char expected[200];
        snprintf(expected, sizeof expected, c.line, subclient);
        for (bool preset : {false, true}) {
            bool output = preset;
            EvLogCapture log;
            // An unreadable setting answers 0 and leaves the output at its preset, whether false
            // or true, and the logged message carries the job id.
            EXPECT_EQ(0, app.createNewIndexCycle(kFileSystem, kJob, subclient, output, c.cycles, c.interval));
            EXPECT_EQ(preset, output);
            const EvLogRecord* line = findLine(log, expected);
            ASSERT_NE(nullptr, line) << allLines(log);
            EXPECT_EQ(kJob, line->jobId);
        }
    }
}

TEST_P(NewIndexCycle, ExchangeArchiverWithThePendingUpgradeCheckAnswersAtOnce)
{
    setProp(1001, sp::kArchivalCycleNum, "5");
    setProp(1001, sp::kNewIndexCycle, "6");
    bool output = false;
    // Not pending: the cycle rule decides.
    EXPECT_EQ(1, app.createNewIndexCycle(kExchangeArchiver, kJob, 1001, output, true, 0));
    EXPECT_FALSE(output);

    setProp(1001, kmobj::agentprop::kUpgradeCheckPending, "1");
    for (bool cycles : {true, false}) {
        output = false;
        EvLogCapture log;
        // With the flag set, the answer is yes whatever the cycle mode and interval, and the
        // pending-upgrade message at level 5 is the only line logged.
        EXPECT_EQ(1, app.createNewIndexCycle(kExchangeArchiver, kJob, 1001, output, cycles, 7));
        EXPECT_TRUE(output);
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ("UpgradeCheckPending for ExchangeArchiver. Running the job with new index.", log.records()[0].text);
        EXPECT_EQ(5, log.records()[0].level);
    }
    // Another agent type does not look at the check.
    output = true;
    // The file-system type ignores the flag, so the cycle rule turns the preset true into no.
    EXPECT_EQ(1, app.createNewIndexCycle(kFileSystem, kJob, 1001, output, true, 0));
    EXPECT_FALSE(output);
}

TEST_P(NewIndexCycle, BookkeepingByCycleNumbers)
{
    // With increment true the cycle number goes up by one from its current value (none, then 1,
    // then 2); with false it is set to the given value, here 9.
    EXPECT_EQ(1, app.setArchivalCycleNum(kJob, kFileSystem, 1001, true, 0, nullptr, true, 0));
    EXPECT_EQ(1, setting(1001, sp::kArchivalCycleNum));
    EXPECT_EQ(1, app.setArchivalCycleNum(kJob, kFileSystem, 1001, true, 0, nullptr, true, 0));
    EXPECT_EQ(2, setting(1001, sp::kArchivalCycleNum));
    EXPECT_EQ(1, app.setArchivalCycleNum(kJob, kFileSystem, 1001, false, 9, nullptr, true, 0));
    EXPECT_EQ(9, setting(1001, sp::kArchivalCycleNum));

    // On the caller's transaction: rolled back with it.
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        EXPECT_EQ(1, app.setArchivalCycleNum(kJob, kFileSystem, 1001, true, 0, &tran, true, 0));
        tran.rollbackTran();
    }
    // The increment made on the rolled-back transaction is gone, so the value is still 9.
    EXPECT_EQ(9, setting(1001, sp::kArchivalCycleNum));

    EvLogCapture log;
    // A subclient with no settings, or one with an unreadable cycle number, answers 0 and logs
    // nothing.
    EXPECT_EQ(0, app.setArchivalCycleNum(kJob, kFileSystem, 9999, true, 0, nullptr, true, 0));
    EXPECT_EQ(0, app.setArchivalCycleNum(kJob, kFileSystem, 9999, false, 3, nullptr, true, 0));
    setProp(1002, sp::kArchivalCycleNum, "x");
    EXPECT_EQ(0, app.setArchivalCycleNum(kJob, kFileSystem, 1002, true, 0, nullptr, true, 0));
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(NewIndexCycle, IncrementsFromSeveralThreadsHandOutEveryNumberOnce)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 15;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            // Each thread has its own manager, so only the stored setting is shared between
            // threads.
            JMAppMgr mine;
            for (int i = 0; i < kEach; ++i)
                if (mine.setArchivalCycleNum(kJob, kFileSystem, 1001, true, 0, nullptr, true, 0) != 1)
                    ++failures;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, failures.load());
    // 4 threads times 15 increments must read back as 60, with none lost or repeated.
    EXPECT_EQ(kThreads * kEach, setting(1001, sp::kArchivalCycleNum));
}

TEST_P(NewIndexCycle, ExchangeArchiverCheckIsClearedOnlyWithoutAnIncrement)
{
    for (bool increment : {true, false}) {
        SCOPED_TRACE(increment ? "increment" : "set");
        exec("DELETE FROM APP_SubClientProp");
        setProp(1001, kmobj::agentprop::kUpgradeCheckPending, "1");
        EvLogCapture log;
        // The Exchange Archiver's pending flag survives an increment but is cleared when the cycle
        // number is set to a value. The reset line is logged both ways.
        EXPECT_EQ(1, app.setArchivalCycleNum(kJob, kExchangeArchiver, 1001, increment, 4, nullptr, true, 0));
        bool pending = false;
        EXPECT_EQ(0, MsExchangeSubclient(1001, false).isUpgradeCheckPending(pending, nullptr));
        EXPECT_EQ(increment, pending);
        const EvLogRecord* line = findLine(log, "Resetting the UpgradeCheckPending for ExchangeArchiver.");
        ASSERT_NE(nullptr, line) << allLines(log);
        EXPECT_EQ(5, line->level);
        // An increment from no value gives 1; a set gives the 4 passed in.
        EXPECT_EQ(increment ? 1 : 4, setting(1001, sp::kArchivalCycleNum));
    }
    // Logged whatever the flag was.
    EvLogCapture log;
    // Subclient 1002 has no flag, and the reset line is still logged.
    EXPECT_EQ(1, app.setArchivalCycleNum(kJob, kExchangeArchiver, 1002, false, 1, nullptr, true, 0));
    EXPECT_TRUE(logged(log, "Resetting the UpgradeCheckPending for ExchangeArchiver.")) << allLines(log);
}

TEST_P(NewIndexCycle, BookkeepingByCalendarYear)
{
    struct Case {
        const char* name;
        int yearsBack;  // -1: no year recorded
    };
    for (const Case& c : {Case{"none yet", -1}, Case{"last year", 1}, Case{"this year", 0}}) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM APP_SubClientProp");
        const int year = yearOf(nowSeconds());
        if (c.yearsBack >= 0)
            setProp(1001, sp::kLastNewIndexYear, std::to_string(year - c.yearsBack));
        EvLogCapture log;
        // With cycle mode off and no interval, the bookkeeping stores the current year whatever
        // was recorded before.
        EXPECT_EQ(1, app.setArchivalCycleNum(kJob, kFileSystem, 1001, true, 0, nullptr, false, 0));
        EXPECT_EQ(year, setting(1001, sp::kLastNewIndexYear));
        // The cycle number is left alone in this mode, so it still reads 0.
        EXPECT_EQ(0, setting(1001, sp::kArchivalCycleNum));  // not moved in this mode
        const EvLogRecord* line = findLine(log, "Set last archival new index created year [" + std::to_string(year) + "]");
        ASSERT_NE(nullptr, line) << allLines(log);
        // This line is logged with job id 0 and level 5, even though kJob was passed in.
        EXPECT_EQ(0, line->jobId);
        EXPECT_EQ(5, line->level);
    }
    // The year cannot be read: logged without the job, 0.
    setProp(1002, sp::kLastNewIndexYear, "x");
    EvLogCapture log;
    EXPECT_EQ(0, app.setArchivalCycleNum(kJob, kFileSystem, 1002, true, 0, nullptr, false, 0));
    const EvLogRecord* line = findLine(log, "Failed to getLastIndexCreatedYear() Number for subclient [1002].");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(0, line->jobId);
    EXPECT_EQ("AppManager", line->tag);
}

// The bookkeeping measures from the job's start and records the current time.
TEST_P(NewIndexCycle, BookkeepingByDayIntervalFromTheJobsStart)
{
    // The job started 30 days ago, so "before the start" and "before now" differ by a month.
    const long long start = nowSeconds() - 30 * kDay;
    addLiveJob(kJob, start);
    struct Case {
        const char* name;
        long long last;  // 0: never
        bool recorded;
    };
    // A time is recorded only when the last one is more than 7 days before the job's start:
    // exactly a week before is not enough, a week and one second is. A day before the start is 31
    // days before now, but it is still not recorded.
    const Case cases[] = {
        {"never", 0, true},
        {"exactly a week before the start", start - kWeek, false},
        {"a week and a second before the start", start - kWeek - 1, true},
        // Long ago as of now, but not as of the job's start.
        {"a day before the start", start - kDay, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM APP_SubClientProp");
        setProp(1001, sp::kLastNewIndexTime, std::to_string(c.last));
        EvLogCapture log;
        const long long before = nowSeconds();
        EXPECT_EQ(1, app.setArchivalCycleNum(kJob, kFileSystem, 1001, false, 0, nullptr, false, 7));
        const long long after = nowSeconds();
        const long long stored = setting(1001, sp::kLastNewIndexTime);
        if (c.recorded) {
            // The stored time is the clock at the call, not the job's start.
            EXPECT_GE(stored, before);
            EXPECT_LE(stored, after);
            EXPECT_TRUE(logged(log, "Set Last archival new index created Time [" + std::to_string(stored) + "]"))
                << allLines(log);
        } else {
            // When nothing is recorded the old time stays and nothing is logged.
            EXPECT_EQ(c.last, stored);
            EXPECT_TRUE(log.empty()) << allLines(log);
        }
    }

    EvLogCapture log;
    // kJob + 1 has no JMJobInfo row, so its start time cannot be read and the call answers 0.
    EXPECT_EQ(0, app.setArchivalCycleNum(kJob + 1, kFileSystem, 1001, false, 0, nullptr, false, 7));
    EXPECT_TRUE(logged(log, "Failed to get the job start time for this job")) << allLines(log);
    setProp(1002, sp::kLastNewIndexTime, "x");
    // An unreadable last time also answers 0 and is logged.
    EXPECT_EQ(0, app.setArchivalCycleNum(kJob, kFileSystem, 1002, false, 0, nullptr, false, 7));
    EXPECT_TRUE(logged(log, "Failed to getLastNewIndexCreatedTime() Number for subclient [1002].")) << allLines(log);
}

}  // namespace indexing_settings_new_index_cycle
}  // namespace
