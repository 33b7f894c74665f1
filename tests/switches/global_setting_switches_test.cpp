// The global setting switches: defaults when a setting is missing, the
// values that count as on, and the caches (each cached case in a fresh
// process, where nothing has been read yet); the interrupt switches; and the
// job-error rules.
#include "support/JmTestSupport.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMAppMgrConstants.h"
#include "platform/db/FaultSeam.h"
#include "platform/joberror/App_JobErrorControlManager.h"
#include "platform/log/EvLogCapture.h"
#include "platform/settings/ResourceManagerParams.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Out of the int range: the store answers an error other than "not found".
const char* const kUnreadable = "99999999999";

// Writes one setting through a fresh KMGlobalParam and returns its status; every caller asserts 0
// before reading a switch, so a failed write stops the case rather than showing up as a wrong
// answer.
int setParam(const std::string& name, const std::string& value) { return KMGlobalParam().set(name, value); }

}  // namespace

class GlobalSwitches : public DbModeTest {};
// Each GlobalSwitches test runs twice, once with parameter 0 and once with 1, and modeName
// supplies the printed suffix.
INSTANTIATE_TEST_SUITE_P(Modes, GlobalSwitches, ::testing::Values(0, 1), modeName);

// One JMAppMgr reads each flag after every change of its setting with no reset in between, so a
// right answer at each step shows that none of these flags keeps an earlier answer.
TEST_P(GlobalSwitches, UncachedFlagsFollowTheSettingAtEveryCall)
{
    using Flag = std::function<bool(JMAppMgr&)>;
    // Expected answers in the order missing, "0", "1", "2", unreadable; the setting is a string so
    // both literal names and header constants fit.
    struct Case {
        const char* name;
        std::string setting;
        Flag call;
        // Answers with the setting missing, 0, 1, 2, unreadable.
        bool missing, zero, one, two, unreadable;
    };
    // Most rows are on for any readable non-zero value. The two multiplexing rows share one
    // setting: "1" turns on only the Oracle answer and "2" only the other-agents answer. The
    // snap-to-tape row is on when missing or unreadable and off for "0" and "2". The SAPDB,
    // multi-instance and hold-reservation rows are on for any readable stored value, "0" included.
    // The exchange-counts row answers true in all five cases.
    const Case cases[] = {
        {"holdScheduledJobs", "RMQueueScheduledJobs", [](JMAppMgr& m) { return m.holdScheduledJobs(); }, false, false, true, true, false},
        {"AllowInteractiveJobsRunInOpWindow", "JMAllowInteractiveJobsInOpWindow", [](JMAppMgr& m) { return m.AllowInteractiveJobsRunInOpWindow(); }, false, false, true, true, false},
        {"getBackupsCanInterruptBackups", RM_BACKUP_INTERRUPT_BACKUP, [](JMAppMgr&) { return JMAppMgr::getBackupsCanInterruptBackups(); }, false, false, true, true, false},
        {"getRestoresCanInterruptOthers", RM_RESTORE_INTERRUPT_OTHER_JOBS, [](JMAppMgr&) { return JMAppMgr::getRestoresCanInterruptOthers(); }, false, false, true, true, false},
        {"getOthersCanInterruptAuxCopy", RM_OTHER_JOBS_INTERRUPT_AUXCOPY, [](JMAppMgr&) { return JMAppMgr::getOthersCanInterruptAuxCopy(); }, false, false, true, true, false},
        {"isDontForceDataSPForLogBkp", JM_DB_DONT_FORCE_DATASP_FORLOG, [](JMAppMgr& m) { return m.isDontForceDataSPForLogBkp(); }, false, false, true, true, false},
        {"IsAuthenticationFor3rdPartyJobEnabled", "JM_ENABLE_THIRD_PARTY_JOB_AUTHENTICATION", [](JMAppMgr& m) { return m.IsAuthenticationFor3rdPartyJobEnabled(); }, false, false, true, true, false},
        {"isConvert2FullEnabledOnExtndRtnJobFailure", "JMEnableConv2FullOnExtndRtnJobFailure", [](JMAppMgr& m) { return m.isConvert2FullEnabledOnExtndRtnJobFailure(); }, false, false, true, true, false},
        {"getValidateArchiveIndexPhase", JM_VALIDATE_ARCHIVEINDEX_PHASE, [](JMAppMgr& m) { return m.getValidateArchiveIndexPhase(); }, false, false, true, true, false},
        {"getDonotStartBackupForDisableClient", "JMDontStartBackupForDisabledAgents", [](JMAppMgr& m) { return m.getDonotStartBackupForDisableClient(); }, false, false, true, true, false},
        {"getEnableMultiplexingForOracleAgents", "JMEnableMultiplexingForOracleAgents", [](JMAppMgr& m) { return m.getEnableMultiplexingForOracleAgents(); }, false, false, true, false, false},
        {"getEnableMultiplexingForOtherDBAgents", "JMEnableMultiplexingForOracleAgents", [](JMAppMgr& m) { return m.getEnableMultiplexingForOtherDBAgents(); }, false, false, false, true, false},
        {"RunSnapToTapeAfterSnapBackupForNativeBlkLevel", "JMRunSnapToTapeInSameJobNativeBlockLevel", [](JMAppMgr& m) { return m.RunSnapToTapeAfterSnapBackupForNativeBlkLevel(); }, true, false, true, false, true},
        {"getSAPDBSelectiveFullSetting", "JMForceSAPDBLongRetention", [](JMAppMgr& m) { return m.getSAPDBSelectiveFullSetting(); }, false, true, true, true, false},
        {"getOracleMultiInstanceAllowedSetting", "JMAllowMultipleCommandLineInstance", [](JMAppMgr& m) { return m.getOracleMultiInstanceAllowedSetting(); }, false, true, true, true, false},
        {"getHoldReservationDuringPostBkp", JM_HOLD_RESERVATION_DURING_POSTBKP, [](JMAppMgr& m) { return m.getHoldReservationDuringPostBkp(); }, false, true, true, true, false},
        {"getInvalidateExchangeCountsDBSetting", "JMUnusedSetting", [](JMAppMgr& m) { return m.getInvalidateExchangeCountsDBSetting(); }, true, true, true, true, true},
        {"queueJobsAfterMaxInstances", KM_PARAM_JOBS_QUEUED_IF_RUNNING, [](JMAppMgr& m) { return m.queueJobsAfterMaxInstances(); }, false, false, true, true, false},
        {"holdJobsForDisabledActivity", KM_PARAM_JOBS_COMPLETE_IF_ACT_DISABLED, [](JMAppMgr& m) { return m.holdJobsForDisabledActivity(); }, false, false, true, true, false},
        {"isJobThrottleFeatureEnabled", KM_PARAM_THROTTLE_JOBS, [](JMAppMgr& m) { return m.isJobThrottleFeatureEnabled(); }, false, false, true, true, false},
    };
    // The same object serves every row, so a value cached by one call would make a later value
    // read wrong.
    JMAppMgr mgr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvLogCapture quiet;
        // Removing first makes the "missing" answer the default, whatever an earlier run or the
        // other mode left behind.
        KMGlobalParam().remove(c.setting);
        EXPECT_EQ(c.missing, c.call(mgr)) << "missing";
        // Each value overwrites the last, so the reads go 0, 1, 2, then the out-of-range text that
        // the store rejects with an error other than "not found".
        const std::pair<const char*, bool> values[] = {{"0", c.zero}, {"1", c.one}, {"2", c.two}, {kUnreadable, c.unreadable}};
        for (const auto& v : values) {
            ASSERT_EQ(0, setParam(c.setting, v.first));
            EXPECT_EQ(v.second, c.call(mgr)) << "value " << v.first;
        }
        // Removing again matters because two rows share JMEnableMultiplexingForOracleAgents;
        // without it the second row's "missing" read would see the first row's unreadable value.
        KMGlobalParam().remove(c.setting);
    }
}

// A failed read of each of these flags answers false and logs exactly one line under the
// AppManager tag; only the throttle line carries the store's error code, here KM_PROP_BAD_VALUE
// for the out-of-range text.
TEST_P(GlobalSwitches, FailedUncachedReadsSayWhy)
{
    struct Case {
        const char* setting;
        std::function<bool(JMAppMgr&)> call;
        const char* tag;
        std::string line;
    };
    const Case cases[] = {
        {KM_PARAM_THROTTLE_JOBS, [](JMAppMgr& m) { return m.isJobThrottleFeatureEnabled(); }, "AppManager",
         "Error: Failed to check if job throttle feature is enabled. Error [" + std::to_string(KM_PROP_BAD_VALUE) +
             "] returned from IsThrottleJobsEnabled."},
        {KM_PARAM_JOBS_QUEUED_IF_RUNNING, [](JMAppMgr& m) { return m.queueJobsAfterMaxInstances(); }, "AppManager",
         "Failed to check if jobs should be queued if max instances of the job are already running. Assuming false."},
        {KM_PARAM_JOBS_COMPLETE_IF_ACT_DISABLED, [](JMAppMgr& m) { return m.holdJobsForDisabledActivity(); }, "AppManager",
         "Failed to check if jobs should run if activity is disabled. Assuming false."},
        {"JMDontStartBackupForDisabledAgents", [](JMAppMgr& m) { return m.getDonotStartBackupForDisableClient(); },
         "AppManager", "KMGlobalParam::get(JM_DSBKP_DISABLED_AGENTS) returned false"},
    };
    JMAppMgr mgr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // The setting is written before the capture starts, so the capture holds only what the
        // read itself logs.
        ASSERT_EQ(0, setParam(c.setting, kUnreadable));
        EvLogCapture log;
        EXPECT_FALSE(c.call(mgr));
        // On a count mismatch the printed texts show which lines came out.
        ASSERT_EQ(1u, log.size()) << ::testing::PrintToString(log.texts());
        EXPECT_EQ(c.tag, log.records()[0].tag);
        EXPECT_EQ(c.line, log.records()[0].text);
    }
}

// Each reader returns whether it got a value and writes it into the caller's int. When the setting
// is missing, most leave the caller's 77 alone and answer false; the kill-previous-backup reader
// answers true yet still leaves 77; the restart-count and WBA readers write 0. A stored "3" comes
// back as 3, except for the WBA reader, which gives 180.
TEST_P(GlobalSwitches, ReadersIntoTheCallersVariable)
{
    using Reader = std::function<bool(JMAppMgr&, int&)>;
    struct Case {
        const char* setting;
        Reader call;
        bool missingAnswer;
        int missingValue;  // from a caller's 77
        int valueFor3;
    };
    const Case cases[] = {
        {"JMFailSAP3rdPartyJobWhenOutOfOpWindow", [](JMAppMgr& m, int& v) { return m.getFailSap3rdPartyJobWhenOutOfOpwindow(v); }, false, 77, 3},
        {"JMInvalidateExchangeBackup", [](JMAppMgr& m, int& v) { return m.getJMInvalidateExchangeBackup(v); }, false, 77, 3},
        {"JMFNetJobStatePopulateInterval", [](JMAppMgr& m, int& v) { return m.getFNETJobStatePopulateInterval(v); }, false, 77, 3},
        {"JMKillPreviousBackupJobForSameSubclient", [](JMAppMgr& m, int& v) { return m.getJMKillPreviousBackupJobForSameSubclient(v); }, true, 77, 3},
        {"JMDisableYearlyArchivalNewIndex", [](JMAppMgr& m, int& v) { return m.disableYearlyArchivalIndexFeature(v); }, false, 77, 3},
        {"JMRestartNumExtndRtnJobs", [](JMAppMgr& m, int& v) { return m.getNoOfRestartsForExndRtnJobs(v); }, false, 0, 3},
        {"JMWBAJobMaxRunningTime", [](JMAppMgr& m, int& v) { return m.getWBAJobMaxRunningTime(v); }, false, 0, 180},
    };
    JMAppMgr mgr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        EvLogCapture quiet;
        // Starting at 77 makes a write visible: any other value after the call means the reader
        // wrote it.
        int value = 77;
        EXPECT_EQ(c.missingAnswer, c.call(mgr, value));
        EXPECT_EQ(c.missingValue, value);
        ASSERT_EQ(0, setParam(c.setting, "3"));
        EXPECT_TRUE(c.call(mgr, value));
        EXPECT_EQ(c.valueFor3, value);
        ASSERT_EQ(0, setParam(c.setting, "0"));
        // Resetting to 77 before reading "0" proves the 0 was written by the reader and is not
        // left from the "3" step.
        value = 77;
        EXPECT_TRUE(c.call(mgr, value));
        EXPECT_EQ(0, value);
    }
    // Only a real error, not a missing setting, is worth a line.
    EvLogCapture log;
    // The capture is opened after the loop, so only the unreadable read below is counted, and it
    // must give exactly one line.
    int value = 0;
    ASSERT_EQ(0, setParam("JMDisableYearlyArchivalNewIndex", kUnreadable));
    EXPECT_FALSE(mgr.disableYearlyArchivalIndexFeature(value));
    EXPECT_EQ((std::vector<std::string>{"Failed to get property JMDisableYearlyArchivalNewIndex"}), log.texts());
}

// Three readers that are not plain flags: a text match, and two that return 2 for success and 1
// for failure along with a bool out-value.
TEST_P(GlobalSwitches, TextAndTwoOrOneAnswers)
{
    JMAppMgr mgr;
    EvLogCapture quiet;
    // Days-based retention: the word true in any case, nothing else.
    const std::pair<const char*, bool> texts[] = {{"true", true}, {"TrUe", true}, {"1", false}, {"yes", false}, {"", false}};
    // The same argument 5 is used for every read, so only the stored text changes between steps.
    EXPECT_FALSE(mgr.isHonorSubclientDaysBasedRetention(5)) << "missing";
    for (const auto& t : texts) {
        ASSERT_EQ(0, setParam("bHonorSubclientLevelDaysBasedRetention", t.first));
        EXPECT_EQ(t.second, mgr.isHonorSubclientDaysBasedRetention(5)) << t.first;
    }
    // Third-party level conversion: a missing setting means on.
    bool value = false;
    // A missing setting still returns 2 and sets the value to true, so a missing setting counts as
    // a success with conversion on.
    EXPECT_EQ(2, mgr.isToConvertOracleThirdPartyBkpLevel(value));
    EXPECT_TRUE(value);
    ASSERT_EQ(0, setParam(JM_ORACLE_THIRDPARY_BKPLEVEL_CONVERSION, "0"));
    EXPECT_EQ(2, mgr.isToConvertOracleThirdPartyBkpLevel(value));
    EXPECT_FALSE(value);
    ASSERT_EQ(0, setParam(JM_ORACLE_THIRDPARY_BKPLEVEL_CONVERSION, kUnreadable));
    value = true;
    // On an unreadable value the return is 1 and the caller's true is left as it was, so callers
    // must check the return before trusting the value.
    EXPECT_EQ(1, mgr.isToConvertOracleThirdPartyBkpLevel(value));
    EXPECT_TRUE(value) << "untouched";
    // Features: above 0 is on; a missing one is a failure.
    value = true;
    // A missing feature setting returns 1 but, unlike the conversion reader, still writes false
    // into the value.
    EXPECT_EQ(1, mgr.isFeatureSupported(9, "JMSomeFeature", value));
    EXPECT_FALSE(value);
    // Stored -3 and 0 give off and 4 gives on; each read returns 2.
    const std::pair<const char*, bool> features[] = {{"-3", false}, {"0", false}, {"4", true}};
    for (const auto& f : features) {
        ASSERT_EQ(0, setParam("JMSomeFeature", f.first));
        EXPECT_EQ(2, mgr.isFeatureSupported(9, "JMSomeFeature", value));
        EXPECT_EQ(f.second, value) << f.first;
    }
}

// ---- the caches: one fresh process each ----

TEST(GlobalSwitchCaches, CachedFlagsAreReadOnceAndOnlyOneIsOn)
{
    // The body runs through EXPECT_IN_FRESH_PROCESS, so each cache starts unread. Mismatches go
    // into v and not into gtest asserts, and its text is what the lambda hands back.
    const auto check = [] {
        ScopedDatabase db;
        Verdict v(db.problem());
        struct Case {
            const char* setting;
            bool (*call)();
        };
        const Case cases[] = {
            {"JMSybaseConcurrentLogBackupsEnabled", &JMAppMgr::isSybaseConcurrentLogBackupsEnabled},
            {"JMCreatePerVMBackupJob", &JMAppMgr::isCreatePerVMBackupJob},
            {"JMReuseJobIdForTeskDrive", &JMAppMgr::isReuseJobIDEnabledForTeskDrive},
            {"JMUseOldStyleJobHistory", &JMAppMgr::isUseOldStyleJobHistory},
            {"JMFSSkipCatalogEnabled", &JMAppMgr::isFSSkipCatalogEnabled},
        };
        // Each flag starts from another stored value: 2 and missing are off
        // for good, 1 is on for good, -1 is asked again.
        const char* const first[] = {"2", nullptr, "1", "-1", kUnreadable};
        // Trace per flag. Sybase stores "2": off, and it stays off after "1" and "0". PerVM is
        // missing: off for good. TeskDrive stores "1": on for good. Old-style history stores "-1":
        // off, then on at "1", and still on at "0", so -1 is not kept but 1 is. FSSkipCatalog is
        // unreadable: off, and it stays off after "1" like a missing setting.
        const bool firstAnswer[] = {false, false, true, false, false};
        const bool afterSettingOne[] = {false, false, true, true, false};
        const bool afterSettingZero[] = {false, false, true, true, false};
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            // A null entry leaves the setting unwritten, which tests the missing case.
            if (first[i])
                v.equal(cases[i].setting, 0, setParam(cases[i].setting, first[i]));
            v.equal(cases[i].setting, firstAnswer[i], cases[i].call());
            v.equal(cases[i].setting, 0, setParam(cases[i].setting, "1"));
            v.equal(cases[i].setting, afterSettingOne[i], cases[i].call());
            v.equal(cases[i].setting, 0, setParam(cases[i].setting, "0"));
            v.equal(cases[i].setting, afterSettingZero[i], cases[i].call());
        }
        // Scan-only post backup is cached as well: after "0" is stored, a call with a different
        // argument still answers true.
        JMAppMgr mgr;
        v.equal("scan-only post backup", 0, setParam("JMRunPostBackupForScanOnlyBackup", "1"));
        v.equal("scan-only post backup", true, mgr.isRunPostBackupForScanOnlyBackup(5));
        v.equal("scan-only post backup", 0, setParam("JMRunPostBackupForScanOnlyBackup", "0"));
        v.equal("scan-only post backup, cached", true, mgr.isRunPostBackupForScanOnlyBackup(6));
        return v.text();
    };
    EXPECT_IN_FRESH_PROCESS(check);
}

TEST(GlobalSwitchCaches, DurationsDefaultRetryAfterErrorsAndStayOnceRead)
{
    const auto check = [] {
        ScopedDatabase db;
        Verdict v(db.problem());
        EvLogCapture log;
        // Both offline-time defaults come back with nothing logged, as the size check below shows.
        v.equal("laptop default", 604800, JMAppMgr::getMaxAllowedOfflineTimeForLaptop());
        v.equal("desktop default", 0, JMAppMgr::getMaxAllowedOfflineTimeForDesktop());
        v.equal("defaults log nothing", size_t(0), log.size());
        v.equal("setting", 0, setParam("JMMaximumAllowedTimeWithoutDataTransfer", kUnreadable));
        // An unreadable value answers 0, logs the error and is not cached, because the next read
        // picks up "5".
        v.equal("error", 0, JMAppMgr::getMaxAllowedTimeWithoutDataTransfer());
        v.equal("setting", 0, setParam("JMMaximumAllowedTimeWithoutDataTransfer", "5"));
        // A stored 5 becomes 300; the logged line names it as 5 minutes, so the answer is that
        // number times 60.
        v.equal("asked again", 300, JMAppMgr::getMaxAllowedTimeWithoutDataTransfer());
        v.equal("setting", 0, setParam("JMMaximumAllowedTimeWithoutDataTransfer", "9"));
        // Once a value is read, later changes to the setting are ignored for the life of the
        // process.
        v.equal("cached", 300, JMAppMgr::getMaxAllowedTimeWithoutDataTransfer());
        v.equal("setting", 0, setParam("JMMaxOfflineTimeLaptop", "1"));
        // A default answer is cached too: storing "1" afterwards does not replace the laptop
        // default.
        v.equal("laptop default cached", 604800, JMAppMgr::getMaxAllowedOfflineTimeForLaptop());
        const std::vector<std::string> lines = {
            "Failed to get max allowed time without data transfer from Global param. Error [" +
                std::to_string(KM_PROP_BAD_VALUE) + "].",
            "Got max allowed time without data transfer from Global param as [5] minute(s)."};
        if (log.texts() != lines)
            v.fail("lines: " + ::testing::PrintToString(log.texts()));
        return v.text();
    };
    EXPECT_IN_FRESH_PROCESS(check);
}

TEST(GlobalSwitchCaches, OperationWindowCommitAndReplicatorSwitches)
{
    const auto check = [] {
        ScopedDatabase db;
        Verdict v(db.problem());
        JMAppMgr mgr;
        EvLogCapture log;
        // Past the operation window: kept until refreshed; a failed read
        // answers false and keeps the cache.
        v.equal("setting", 0, setParam(KM_PARAM_JOBS_COMPLETE_PAST_OPER_WINDOW, "1"));
        // With false the cached answer is used, but nothing is cached yet, so this first call
        // reads the stored "1".
        v.equal("first", true, mgr.jobsCanRunPastOperationWindow(false));
        v.equal("setting", 0, setParam(KM_PARAM_JOBS_COMPLETE_PAST_OPER_WINDOW, "0"));
        v.equal("cached", true, mgr.jobsCanRunPastOperationWindow(false));
        // Passing true forces a new read, which sees the "0".
        v.equal("refreshed", false, mgr.jobsCanRunPastOperationWindow(true));
        v.equal("setting", 0, setParam(KM_PARAM_JOBS_COMPLETE_PAST_OPER_WINDOW, "1"));
        v.equal("refreshed again", true, mgr.jobsCanRunPastOperationWindow(true));
        v.equal("setting", 0, setParam(KM_PARAM_JOBS_COMPLETE_PAST_OPER_WINDOW, kUnreadable));
        // A failed refresh answers false and logs, but the next cached call still gives the true
        // from the last good read.
        v.equal("failed refresh", false, mgr.jobsCanRunPastOperationWindow(true));
        v.equal("cache kept", true, mgr.jobsCanRunPastOperationWindow(false));
        // Replicator: missing means ODS, logged once.
        v.equal("ODS", true, mgr.isJobReplicatorODS());
        v.equal("setting", 0, setParam("useJobReplicator", "1"));
        v.equal("ODS, cached", true, mgr.isJobReplicatorODS());
        const std::vector<std::string> lines = {
            "Failed to check if jobs can run if jobs can run past operation window. Assuming false.",
            "JobReplicator in ODS Mode"};
        if (log.texts() != lines)
            v.fail("lines: " + ::testing::PrintToString(log.texts()));
        return v.text();
    };
    EXPECT_IN_FRESH_PROCESS(check);
}

TEST(GlobalSwitchCaches, ThreadsFillingOneCacheAllSeeTheStoredValue)
{
    const auto check = [] {
        ScopedDatabase db;
        Verdict v(db.problem());
        // Both settings are written before any thread starts, so whichever thread fills each cache
        // first reads these values.
        v.equal("setting", 0, setParam("JMCreatePerVMBackupJob", "1"));
        v.equal("setting", 0, setParam("JMMaxOfflineTimeDesktop", "7"));
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        // 8 threads times 50 loops times 2 reads gives 800 reads; wrong counts each read that is
        // not true or not 420, the desktop "7" times 60.
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 50; ++i) {
                    wrong += !JMAppMgr::isCreatePerVMBackupJob();
                    wrong += JMAppMgr::getMaxAllowedOfflineTimeForDesktop() != 420;
                }
            });
        for (std::thread& t : threads)
            t.join();
        v.equal("wrong answers", 0, wrong.load());
        return v.text();
    };
    EXPECT_IN_FRESH_PROCESS(check);
}

TEST(GlobalSwitchCaches, RunTimeFlagsChangeOnlyThroughTheirSetters)
{
    const auto check = [] {
        ScopedDatabase db;
        Verdict v(db.problem());
        JMAppMgr mgr;
        EvLogCapture log;
        // At load the period is the largest long, which the test treats as the check being off.
        v.equal("check off at load", 9223372036854775807L, mgr.getComprehensiveReservationCheckPeriod());
        // The -1 logs nothing because the period is already off, and the second 300 logs nothing
        // because it does not change the value; the expected lines below show each setter logs
        // only on a change.
        mgr.setComprehensiveReservationCheckPeriod(-1);
        mgr.setComprehensiveReservationCheckPeriod(300);
        mgr.setComprehensiveReservationCheckPeriod(300);
        v.equal("period", 300L, mgr.getComprehensiveReservationCheckPeriod());
        // Any negative period turns the check back off, and the line names the largest long as the
        // period.
        mgr.setComprehensiveReservationCheckPeriod(-5);
        v.equal("off again", 9223372036854775807L, mgr.getComprehensiveReservationCheckPeriod());
        v.equal("allocate at load", true, mgr.isAllocateResourcesOnPreBackupPhases());
        // Setting true when it is already true logs nothing; only the switch to false is logged.
        mgr.setAllocateResourcesOnPreBackupPhases(true);
        mgr.setAllocateResourcesOnPreBackupPhases(false);
        v.equal("allocate", false, mgr.isAllocateResourcesOnPreBackupPhases());
        v.equal("system state at load", false, JMAppMgr::isAlwaysBackupSystemStateInDefault());
        // The repeated true logs once, and the final false logs the OFF line, which also leaves
        // the process-wide switch off.
        JMAppMgr::setAlwaysBackupSystemStateInDefault(true);
        JMAppMgr::setAlwaysBackupSystemStateInDefault(true);
        v.equal("system state", true, JMAppMgr::isAlwaysBackupSystemStateInDefault());
        JMAppMgr::setAlwaysBackupSystemStateInDefault(false);
        const std::vector<std::string> lines = {
            "Setting comprehensive reservation check time to 300 seconds.",
            "Setting comprehensive reservation check time to 9223372036854775807 seconds.",
            "Resource Allocation in pre backup phases has been turned Off.",
            "Turning ON force backup of system state using default subclient",
            "Turning OFF force backup of system state using default subclient"};
        if (log.texts() != lines)
            v.fail("lines: " + ::testing::PrintToString(log.texts()));
        return v.text();
    };
    EXPECT_IN_FRESH_PROCESS(check);
}

// Unlike the cached flags, these three static switches reread the store on each call.
TEST_P(GlobalSwitches, InterruptSwitchesAreReadOnEveryCall)
{
    const struct {
        const char* name;
        bool (*read)();
    } switches[] = {{RM_BACKUP_INTERRUPT_BACKUP, JMAppMgr::getBackupsCanInterruptBackups},
                    {RM_RESTORE_INTERRUPT_OTHER_JOBS, JMAppMgr::getRestoresCanInterruptOthers},
                    {RM_OTHER_JOBS_INTERRUPT_AUXCOPY, JMAppMgr::getOthersCanInterruptAuxCopy}};
    for (const auto& s : switches) {
        EXPECT_FALSE(s.read()) << s.name << ": no setting";
        // This overload of set takes an int, and the string overload is used for the text case.
        ASSERT_EQ(0, KMGlobalParam().set(s.name, 1));
        EXPECT_TRUE(s.read()) << s.name;
        ASSERT_EQ(0, KMGlobalParam().set(s.name, 0));
        EXPECT_FALSE(s.read()) << s.name;
        ASSERT_EQ(0, KMGlobalParam().set(s.name, -3));
        // Any non-zero number, negative included, turns the switch on; text that is not a number
        // turns it off.
        EXPECT_TRUE(s.read()) << s.name << ": any non-zero value";
        ASSERT_EQ(0, KMGlobalParam().set(s.name, std::string("not a number")));
        EXPECT_FALSE(s.read()) << s.name << ": an unreadable value";
    }
}

// The job-error rules of an entity and operation, and the rule store
// behind them.
class JobErrorRules : public DbTest {};

TEST_F(JobErrorRules, TheRulesOfTheEntityAndOperationComeMostSpecificFirst)
{
    // Seven rows: two rule names that differ only in case, rules for entity 7, 8 and 0, opTypes 0,
    // 4 and 5, a Restore rule, and a name with a quote and an angle bracket.
    exec("INSERT INTO APP_JobErrorRule (ruleName, entityId, opType, errorCode, decision) VALUES "
         "('Backup', 0, 0, 10, 1), ('backup', 7, 0, 11, 2), ('Backup', 7, 4, 12, 3), ('Backup', 8, 0, 13, 4), "
         "('Backup', 0, 5, 14, 5), ('Restore', 7, 4, 15, 6), ('a\"<b', 0, 0, 16, 7)");
    JMAppMgr mgr;
    struct Case {
        std::string name;
        unsigned long entity;
        int opType;
        std::string rules;
    };
    const std::string head = "<JobErrorRules name=\"";
    // "BACKUP" for entity 7, op 4 matches both 'Backup' and 'backup', so names are compared
    // without case. Entity 8, opType 5 and Restore rows are left out. The order is entity and op,
    // then entity with op 0, then entity 0 with op 0. For entity 9, op 5 the entity-0 op-5 rule
    // comes before the entity-0 op-0 rule. A name with no rules gives a self-closing element.
    const Case cases[] = {
        {"BACKUP", 7, 4,
         head + "BACKUP\"><Rule entityId=\"7\" opType=\"4\" errorCode=\"12\" decision=\"3\"/>"
                "<Rule entityId=\"7\" opType=\"0\" errorCode=\"11\" decision=\"2\"/>"
                "<Rule entityId=\"0\" opType=\"0\" errorCode=\"10\" decision=\"1\"/></JobErrorRules>"},
        {"Backup", 9, 5,
         head + "Backup\"><Rule entityId=\"0\" opType=\"5\" errorCode=\"14\" decision=\"5\"/>"
                "<Rule entityId=\"0\" opType=\"0\" errorCode=\"10\" decision=\"1\"/></JobErrorRules>"},
        {"Archive", 7, 4, head + "Archive\"/>"},
        // Text in the name is a value, never part of the query.
        {"a\"<b", 0, 0,
         head + "a&quot;&lt;b\"><Rule entityId=\"0\" opType=\"0\" errorCode=\"16\" decision=\"7\"/></JobErrorRules>"},
        {"x' OR 1=1 --", 7, 4, head + "x' OR 1=1 --\"/>"},
    };
    for (const Case& c : cases) {
        // The success cases replace "earlier" entirely, which shows the output is assigned and not
        // appended to.
        std::string rules = "earlier";
        EXPECT_EQ(0, mgr.getJobErrorDecisionRules(c.name, c.entity, rules, c.opType));
        EXPECT_EQ(c.rules, rules);
    }
}

TEST_F(JobErrorRules, AFailureComesBackAsItIs)
{
    // With the table gone, the store's DB_STATEMENT comes back unchanged and the caller's string
    // keeps "earlier".
    exec("DROP TABLE APP_JobErrorRule");
    std::string rules = "earlier";
    JMAppMgr mgr;
    EXPECT_EQ(DB_STATEMENT, mgr.getJobErrorDecisionRules("Backup", 7, rules, 4));
    EXPECT_EQ("earlier", rules);
}

TEST_F(JobErrorRules, ARuleReadThatFailsPartWayLeavesTheRulesUntouched)
{
    exec("INSERT INTO APP_JobErrorRule (ruleName, entityId, opType, errorCode, decision) VALUES "
         "('Backup', 0, 0, 10, 1), ('Backup', 7, 0, 11, 2)");
    // The rule store is called directly here so that getErrorString can be checked after each
    // failure.
    App_JobErrorControlManager manager;
    for (const int skip : {0, 1, 2}) {
        SCOPED_TRACE(skip);
        // For skip 0, 1 and 2 the injected DB_STORAGE fault lands at a different point in reading
        // the two matching rows; each time that code is returned, nothing partial reaches the
        // caller's string, and the error text names the fault.
        kmdb::injectFault(kmdb::FaultKind::Read, "APP_JobErrorRule", DB_STORAGE, 1, skip);
        std::string rules = "earlier";
        EXPECT_EQ(DB_STORAGE, manager.getJobErrorRules("Backup", 7, rules, 4));
        EXPECT_EQ("earlier", rules);
        EXPECT_NE(std::string::npos, manager.getErrorString().find("injected fault on read of APP_JobErrorRule"))
            << manager.getErrorString();
    }
}
