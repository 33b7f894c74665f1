// Setting switches (the cached ones in fresh processes, also filled by
// several threads at once) and the per-subclient bookkeeping.
#include "support/ConfigFixture.h"

#include "jobmanager/JMAppMgr.h"
#include "objmodel/ConfigProps.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace cfg;

namespace {

// Out of the int range: the store answers an error other than "not found".
const char* const kUnreadableNumber = "99999999999";

// Writes one global switch through KMGlobalParam and returns the store's status; callers treat 0
// as success and assert on it before reading the switch back.
int setSwitch(const std::string& name, const std::string& value) { return KMGlobalParam().set(name, value); }

}  // namespace

// Each parameterized test gets its own JMAppMgr, and the suite runs twice, once for each of the
// values 1 and 0 that modeName labels.
class SwitchesTest : public ConfigTest {
protected:
    JMAppMgr mgr;
};
INSTANTIATE_TEST_SUITE_P(Modes, SwitchesTest, ::testing::Values(1, 0), modeName);

TEST_P(SwitchesTest, MaintenanceOperationCountDefaultsTo100)
{
    // With nothing stored the count is 100.
    EXPECT_EQ(100, mgr.getBackupOperationCountForDynOpWindow());
    // Stored text paired with the count expected. "0" and "-3" pass through unchanged, so zero and
    // negatives are not replaced. Only the unreadable value falls back to 100. Each pair is read
    // on the next call, so the count is not cached.
    const std::pair<const char*, long long> values[] = {{"0", 0}, {"7", 7}, {kUnreadableNumber, 100}, {"-3", -3}};
    for (const auto& v : values) {
        ASSERT_EQ(0, setSwitch("JMMaxBkpOpCountForMaintenance", v.first));
        EXPECT_EQ(v.second, mgr.getBackupOperationCountForDynOpWindow()) << v.first;
    }
}

TEST_P(SwitchesTest, SynthFullForDeconfiguredClientsIsReadAtEveryCall)
{
    {
        EvLogCapture log;
        // A missing switch reads as false and leaves one level-5 line tagged AppManager that names
        // the switch and the result.
        EXPECT_FALSE(mgr.getDonotStartSynthFullForDeConfClient());
        const EvLogRecord* line =
            findLine(log, "KMGlobalParam::get(JM_DO_NOT_START_SYNTH_ON_DE_CONF_CLIENT) returned false");
        ASSERT_NE(nullptr, line) << allLines(log);
        EXPECT_EQ("AppManager", line->tag);
        EXPECT_EQ(5, line->level);
    }
    // On the same mgr, "2" turns the switch on and "0" turns it off again, so the answer follows
    // the store on every call.
    ASSERT_EQ(0, setSwitch(JM_DO_NOT_START_SYNTH_ON_DE_CONF_CLIENT, "2"));
    EXPECT_TRUE(mgr.getDonotStartSynthFullForDeConfClient());
    ASSERT_EQ(0, setSwitch(JM_DO_NOT_START_SYNTH_ON_DE_CONF_CLIENT, "0"));
    EXPECT_FALSE(mgr.getDonotStartSynthFullForDeConfClient());
}

TEST_P(SwitchesTest, VmClientActivityCheckTakesTrueInAnyCase)
{
    // Each case gives the stored value, the flag passed as the second argument, and the answer
    // expected. The table shows that "TRUE" and "True" give true whatever the flag, while "1" and
    // "false" give false. A missing switch gives the opposite of the flag, and an unreadable value
    // with the flag set gives false.
    struct Case {
        const char* value;  // null: missing
        bool flag;
        bool expected;
        bool logged;
    } cases[] = {
        {"TRUE", false, true, false},  {"True", true, true, false},      {"1", false, false, false},
        {"false", false, false, false}, {nullptr, false, true, false},   {nullptr, true, false, false},
        {kUnreadableNumber, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value ? c.value : "(missing)") + (c.flag ? " flag" : ""));
        // The missing cases remove the row so the previous case's value cannot carry over.
        if (c.value)
            ASSERT_EQ(0, setSwitch("checkVMClientJobActivity", c.value));
        else
            KMGlobalParam().remove("checkVMClientJobActivity");
        EvLogCapture log;
        EXPECT_EQ(c.expected, mgr.isCheckVMClientJobActivityEnabled(9, c.flag));
        // No case here logs anything, including the unreadable value.
        EXPECT_TRUE(log.empty()) << allLines(log);
    }
}

TEST_P(SwitchesTest, VmClientActivityReadErrorIsLoggedAndNegatesTheFlag)
{
    // With the table gone every read fails. The answer is then the negation of the flag, and each
    // call logs one line carrying job id 9.
    exec("DROP TABLE KMGlobalParam");
    EvLogCapture log;
    EXPECT_TRUE(mgr.isCheckVMClientJobActivityEnabled(9, false));
    EXPECT_FALSE(mgr.isCheckVMClientJobActivityEnabled(9, true));
    ASSERT_EQ(2u, log.size()) << allLines(log);
    EXPECT_EQ("AppManager", log.records()[0].tag);
    EXPECT_EQ(9, log.records()[0].jobId);
    // Only the prefix is checked, because the error text that follows comes from the store.
    EXPECT_EQ(0u, log.records()[0].text.rfind("Failed to get property checkVMClientJobActivity : error(", 0))
        << log.records()[0].text;
}

// The cached switches keep their first answer for the life of the process:
// each case runs where nothing has been read yet.
TEST(SwitchCaches, IndexingMediaAgentKeepsItsFirstAnswer)
{
    // The lambda runs in a fresh process so the static caches start empty, and its returned
    // verdict text is the test's result. The switch is missing at the first read, so that read
    // gives true and is cached. The later "1", which in a fresh cache gives false, is not seen.
    const auto check = [] {
        ScopedDatabase db;
        Verdict v(db.problem());
        EvLogCapture log;
        v.equal("missing", true, JMAppMgr::isUseOfIndexingMediaAgentEnabled());
        v.equal("setting", 0, setSwitch("JMDoNotUseIndexingTargetMediaAgent", "1"));
        v.equal("cached after a change", true, JMAppMgr::isUseOfIndexingMediaAgentEnabled());
        v.equal("logs nothing", size_t(0), log.size());
        return v.text();
    };
    EXPECT_IN_FRESH_PROCESS(check);
}

TEST(SwitchCaches, OnlyOneTurnsTheFlagsOn)
{
    // The three switches are set before any read. "2" on the indexing switch leaves use enabled,
    // so only "1" turns it off. "2" does not enable synthetic fulls without incrementals. "1"
    // enables index copy. Setting "0" afterwards does not change the cached true.
    const auto check = [] {
        ScopedDatabase db;
        Verdict v(db.problem());
        v.equal("setting", 0, setSwitch("JMDoNotUseIndexingTargetMediaAgent", "2"));
        v.equal("setting", 0, setSwitch("enableSyntheticFullWithoutIncrementalBackup", "2"));
        v.equal("setting", 0, setSwitch("JMEnableIndexCopyForBLR", "1"));
        v.equal("indexing MA with 2", true, JMAppMgr::isUseOfIndexingMediaAgentEnabled());
        v.equal("synth full with 2", false, JMAppMgr::isEnableSyntheticFullWithoutIncrementalBackupSet());
        v.equal("index copy with 1", true, JMAppMgr::isEnableIndexCopyForBLR());
        v.equal("setting", 0, setSwitch("JMEnableIndexCopyForBLR", "0"));
        v.equal("index copy cached", true, JMAppMgr::isEnableIndexCopyForBLR());
        return v.text();
    };
    EXPECT_IN_FRESH_PROCESS(check);
}

TEST(SwitchCaches, StoredMinusOneIsAskedAgainAndAFailedReadCachesOff)
{
    const auto check = [] {
        ScopedDatabase db;
        Verdict v(db.problem());
        // A stored -1 answers true without being cached: the next read, after "1", gives false. An
        // unreadable value is different and caches 0, so the later "1" is never seen.
        v.equal("setting", 0, setSwitch("JMDoNotUseIndexingTargetMediaAgent", "-1"));
        v.equal("-1", true, JMAppMgr::isUseOfIndexingMediaAgentEnabled());
        v.equal("setting", 0, setSwitch("JMDoNotUseIndexingTargetMediaAgent", "1"));
        v.equal("asked again", false, JMAppMgr::isUseOfIndexingMediaAgentEnabled());
        // An unreadable value caches 0 for good.
        v.equal("setting", 0, setSwitch("enableSyntheticFullWithoutIncrementalBackup", kUnreadableNumber));
        v.equal("unreadable", false, JMAppMgr::isEnableSyntheticFullWithoutIncrementalBackupSet());
        v.equal("setting", 0, setSwitch("enableSyntheticFullWithoutIncrementalBackup", "1"));
        v.equal("kept off", false, JMAppMgr::isEnableSyntheticFullWithoutIncrementalBackupSet());
        return v.text();
    };
    EXPECT_IN_FRESH_PROCESS(check);
}

TEST(SwitchCaches, ThreadsFillingTheCachesAtOnceAllSeeTheStoredValues)
{
    const auto check = [] {
        ScopedDatabase db;
        Verdict v(db.problem());
        v.equal("setting", 0, setSwitch("JMDoNotUseIndexingTargetMediaAgent", "1"));
        v.equal("setting", 0, setSwitch("enableSyntheticFullWithoutIncrementalBackup", "1"));
        v.equal("setting", 0, setSwitch("JMEnableIndexCopyForBLR", "1"));
        // With all three switches at "1", the right answers are false, true and true. Each wrong
        // answer adds 1, over 8 threads × 50 rounds × 3 reads = 1200 checks.
        std::atomic<int> wrong{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                // The threads spin until go is set, so their first reads of the empty caches
                // overlap as much as possible.
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < 50; ++i) {
                    wrong += JMAppMgr::isUseOfIndexingMediaAgentEnabled();
                    wrong += !JMAppMgr::isEnableSyntheticFullWithoutIncrementalBackupSet();
                    wrong += !JMAppMgr::isEnableIndexCopyForBLR();
                }
            });
        go = true;
        for (std::thread& t : threads)
            t.join();
        v.equal("wrong answers", 0, wrong.load());
        return v.text();
    };
    EXPECT_IN_FRESH_PROCESS(check);
}

class BookkeepingTest : public ConfigTest {
protected:
    JMAppMgr mgr;
    // op and level only cast plain ints to the enum types the JMAppMgr calls take.
    static KMOpType op(int v) { return static_cast<KMOpType>(v); }
    static KMBkpLevel level(int v) { return static_cast<KMBkpLevel>(v); }
    static std::string subclientProp(int subclientId, const std::string& name)
    {
        // The value starts as "(none)", so a read that fills nothing shows that text. The status
        // of getProp is ignored.
        std::string value = "(none)";
        (void)kmobj::getProp(kmobj::PropOwner::Subclient, subclientId, name, value, nullptr);
        return value;
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, BookkeepingTest, ::testing::Values(1, 0), modeName);

TEST_P(BookkeepingTest, PhasePercentagesRoundTripPerKindOfJob)
{
    std::vector<int> percentages = {10, 20, 70};
    // Flags pass on only whether each is above 0: (5, 0, -1) is (1, 0, 0).
    ASSERT_TRUE(mgr.setDynamicPhasePercentages(1, 2, kDocsSc, op(4), op(0), level(1), 5, 0, -1, percentages));
    std::string got = "keep", timings = "keep";
    // This get passes flags (1, 0, 0) and finds what the set stored with (5, 0, -1), so both calls
    // build the same key. The percentages come back joined by commas.
    ASSERT_TRUE(mgr.getDynamicPhasePercentages(1, 2, kDocsSc, op(4), op(0), level(1), 1, 0, 0, got, timings));
    EXPECT_EQ("10,20,70", got);
    EXPECT_EQ("keep", timings);  // nothing stored: untouched, and still success

    std::string other = "keep";
    // Level 2 finds nothing: the call still returns true and leaves both outputs as they were.
    ASSERT_TRUE(mgr.getDynamicPhasePercentages(1, 2, kDocsSc, op(4), op(0), level(2), 1, 0, 0, other, timings));
    EXPECT_EQ("keep", other);  // another level is another kind of job
}

TEST_P(BookkeepingTest, PhasePercentagesNeedAConfiguredSubclient)
{
    std::vector<int> percentages = {100};
    std::string p, t;
    // Two ways to fail: 9999 is not configured, and kDefaultSc becomes unconfigured on the second
    // pass only, once its status is updated. Both get and set return false, and each logs the same
    // populateDynamicPhasePercentages line with the subclient id and job id 3.
    for (int subclient : {9999, kDefaultSc}) {
        if (subclient == kDefaultSc)
            exec("UPDATE APP_Application SET subclientStatus = 0x4 WHERE id = 2001");  // uninstalled
        EvLogCapture log;
        EXPECT_FALSE(mgr.getDynamicPhasePercentages(3, 2, subclient, op(4), op(0), level(1), 0, 0, 0, p, t));
        EXPECT_FALSE(mgr.setDynamicPhasePercentages(3, 2, subclient, op(4), op(0), level(1), 0, 0, 0, percentages));
        const std::string line = "JMAppMgr::populateDynamicPhasePercentages() Failed to get subclient conf [" +
                                 std::to_string(subclient) + "]";
        ASSERT_EQ(2u, log.size()) << allLines(log);
        for (const EvLogRecord& r : log.records()) {
            EXPECT_EQ(line, r.text);
            EXPECT_EQ("AppManager", r.tag);
            EXPECT_EQ(3, r.jobId);
        }
    }
}

TEST_P(BookkeepingTest, PhasePercentageStoreFailuresAreLogged)
{
    // Without the property table, the set and the get each log their own line naming subclient
    // 2002, which is kDocsSc.
    exec("DROP TABLE APP_SubClientProp");
    EvLogCapture log;
    std::vector<int> percentages = {50, 50};
    std::string p, t;
    EXPECT_FALSE(mgr.setDynamicPhasePercentages(4, 2, kDocsSc, op(4), op(0), level(1), 0, 0, 0, percentages));
    EXPECT_FALSE(mgr.getDynamicPhasePercentages(4, 2, kDocsSc, op(4), op(0), level(1), 0, 0, 0, p, t));
    EXPECT_EQ((std::vector<std::string>{
                  "JMAppMgr::populateDynamicPhasePercentages() Failed to set dynamic phase percentages [2002]",
                  "JMAppMgr::populateDynamicPhasePercentages() Failed to get dynamic phase percentages for subclient "
                  "[2002]"}),
              log.texts());
}

TEST_P(BookkeepingTest, BackupCopyPendingAfterSynthFull)
{
    // The flag starts false and is kept per subclient, so setting it on kDocsSc leaves kDefaultSc
    // false. It can be cleared again.
    EXPECT_FALSE(mgr.isBkpCopyPendingAfterSynthFull(1, 2, kDocsSc));
    EXPECT_TRUE(mgr.setBkpCopyPendingAfterSynthFull(1, 2, kDocsSc, true));
    EXPECT_TRUE(mgr.isBkpCopyPendingAfterSynthFull(1, 2, kDocsSc));
    EXPECT_FALSE(mgr.isBkpCopyPendingAfterSynthFull(1, 2, kDefaultSc));
    EXPECT_TRUE(mgr.setBkpCopyPendingAfterSynthFull(1, 2, kDocsSc, false));
    EXPECT_FALSE(mgr.isBkpCopyPendingAfterSynthFull(1, 2, kDocsSc));

    const int before = countRows("APP_SubClientProp");
    EvLogCapture log;
    // For an unknown subclient the set fails without adding a row or logging, and the read gives
    // false.
    EXPECT_FALSE(mgr.setBkpCopyPendingAfterSynthFull(1, 2, 9999, true));
    EXPECT_FALSE(mgr.isBkpCopyPendingAfterSynthFull(1, 2, 9999));
    EXPECT_EQ(before, countRows("APP_SubClientProp"));
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(BookkeepingTest, LastBackupTimeKeepsTheLow32Bits)
{
    // 2^32 + 1700000000 = 5994967296 is stored as "1700000000": only the low 32 bits survive.
    ASSERT_TRUE(mgr.setLastBackupTime(1, kDocsSc, (1LL << 32) + 1700000000LL));
    EXPECT_EQ("1700000000", subclientProp(kDocsSc, "Last Backup Time"));

    EvLogCapture log;
    // A failed set returns false and logs the value, the subclient and the store's return code,
    // here KM_PROP_NOT_FOUND.
    EXPECT_FALSE(mgr.setLastBackupTime(6, 9999, 42));
    EXPECT_EQ((std::vector<std::string>{"Could not set last backup time to 42 for 9999 ret = " +
                                        std::to_string(KM_PROP_NOT_FOUND) + "."}),
              log.texts());
}

TEST_P(BookkeepingTest, SynthFullFinishPendingMustPredateTheJob)
{
    // Pending needs value "1" and a created time strictly before the job start: 100 against a
    // start of 100 is false. A nonzero modified time counts as an old value and gives false even
    // when both times precede the job.
    struct Case {
        const char* what;
        const char* value;
        long long created;
        long long modified;
        long long jobStart;
        bool expected;
    } cases[] = {
        {"set before the job", "1", 100, 0, 101, true},
        {"set at the job's start", "1", 100, 0, 100, false},
        {"set after the job", "1", 200, 0, 100, false},
        {"not pending", "0", 50, 0, 100, false},
        {"an old value", "1", 50, 60, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes one raw row so created and modified hold exactly the case's numbers.
        exec("DELETE FROM APP_SubClientProp WHERE attrName = 'SynthFullFinishPending'");
        exec("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrType, attrVal, created, modified) VALUES "
             "(2002, 'SynthFullFinishPending', 7, '" + std::string(c.value) + "', " + std::to_string(c.created) +
             ", " + std::to_string(c.modified) + ")");
        EXPECT_EQ(c.expected, mgr.isSynthFullFinishPendingSetBeforeThisJobStarted(1, 0, kDocsSc, c.jobStart));
    }
}

TEST_P(BookkeepingTest, SynthFullFinishPendingLooksAtTheFirstRowOnly)
{
    // The first row, created at 200, is after the job's start at 100, so the answer is false. The
    // second row, at 50, would qualify but is not looked at.
    setSubclientProp(kDocsSc, "SynthFullFinishPending", "1", 200);
    setSubclientProp(kDocsSc, "SynthFullFinishPending", "1", 50);
    EXPECT_FALSE(mgr.isSynthFullFinishPendingSetBeforeThisJobStarted(1, 0, kDocsSc, 100));
}

TEST_P(BookkeepingTest, SynthFullFinishPendingMissingAndFailedReadsAreLogged)
{
    {
        EvLogCapture log;
        // A missing property gives false and one level-5 line, tagged with the method name and
        // carrying job id 8.
        EXPECT_FALSE(mgr.isSynthFullFinishPendingSetBeforeThisJobStarted(8, 0, kDocsSc, 100));
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ("SynthFullFinishPending prop is not set on this subclient", log.records()[0].text);
        EXPECT_EQ("isSynthFullFinishPendingSetBeforeThisJobStarted", log.records()[0].tag);
        EXPECT_EQ(5, log.records()[0].level);
        EXPECT_EQ(8, log.records()[0].jobId);
    }
    exec("DROP TABLE APP_SubClientProp");
    EvLogCapture log;
    EXPECT_FALSE(mgr.isSynthFullFinishPendingSetBeforeThisJobStarted(8, 0, kDocsSc, 100));
    ASSERT_EQ(1u, log.size());
    // After the table is dropped, the read error is logged once with this prefix, followed by the
    // store's error.
    EXPECT_EQ(0u, log.records()[0].text.rfind(
                      "Database error while fetching rows from App_SubclientProp table, Error = [", 0))
        << log.records()[0].text;
    EXPECT_EQ("isSynthFullFinishPendingSetBeforeThisJobStarted", log.records()[0].tag);
}

class DataAnalyticsWindowTest : public ConfigTest {
protected:
    // A rule in force now at the level, on the id the calls below name there.
    void addRule(int level, unsigned long operations, int dayMask = 127)
    {
        unsigned long entity = 0;
        // Maps each rule level to the id the check passes for it. Level 0 is global, with entity 0
        // and app type 33. Levels 1 and 2 use kEntity. Levels 4–6 use kFurther in order. Every
        // other level, such as 3, 7 and 8, uses kGroup.
        switch (level) {
        case 0: entity = 0; break;
        case 1: case 2: entity = kEntity; break;
        case 4: case 5: case 6: entity = kFurther[level - 4]; break;
        default: entity = kGroup; break;
        }
        exec("INSERT INTO APP_OperationWindowRule (ruleLevel, entityId, appType, operations, dayMask) VALUES (" +
             std::to_string(level) + ", " + std::to_string(entity) + ", " + (level == 0 ? "33" : "0") + ", " +
             std::to_string(operations) + ", " + std::to_string(dayMask) + ")");
    }
    int check(EvMessageContainer& message)
    {
        // Returns 1 to let the job run and 0 when a rule refuses it; a refusal rewrites message.
        return mgr.chkDataAnalyticsOperationWindow(2, kEntity, static_cast<KMAppType>(kFsAgent), message,
                                                   kFurther[0], kFurther[1], kFurther[2], kGroup);
    }
    static constexpr unsigned long kEntity = kDocsSc;
    static constexpr unsigned long kFurther[3] = {kUserSet, 0x7001, 0x7002};
    static constexpr unsigned long kGroup = 0x7100;
    JMAppMgr mgr;
};
INSTANTIATE_TEST_SUITE_P(Modes, DataAnalyticsWindowTest, ::testing::Values(1, 0), modeName);

TEST_P(DataAnalyticsWindowTest, ARefusalNamesTheLevelOfItsRule)
{
    // Each level paired with the message id its refusal must carry. 0x10000, the same value as
    // 65536 in the next test, is the operations value the check refuses on.
    const std::pair<int, int> levels[] = {{0, 0x1300077A}, {1, 0x13000898}, {2, 0x13000899}, {3, 0x1300089A},
                                          {4, 0x1300089B}, {5, 0x13000897}, {6, 0x1300089C}, {7, 0x1300089D},
                                          {8, 0x130008DB}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l.first);
        exec("DELETE FROM APP_OperationWindowRule");
        addRule(l.first, 0x10000);
        EvMessageContainer message;
        message.SetMessageID(0x777, false);
        message << "earlier";
        EXPECT_EQ(0, check(message));
        // A refusal replaces the earlier id with the level's own id, sets type 600, and drops the
        // "earlier" argument.
        EXPECT_EQ(l.second, message.GetMessageID());
        EXPECT_EQ(600, static_cast<int>(message.GetMessageType()));
        EXPECT_EQ(0, message.GetArguments()->NoOfArgs());  // cleared
    }
}

TEST_P(DataAnalyticsWindowTest, TheJobRunsUnlessAnEntityRuleRefusesNow)
{
    struct Case {
        const char* what;
        const char* rows;  // statements, "" for none
    } cases[] = {
        {"no rule", ""},
        {"a rule for other operations", "INSERT INTO APP_OperationWindowRule (ruleLevel, entityId, operations) "
                                        "VALUES (1, 2002, 1)"},
        {"a rule out of force", "INSERT INTO APP_OperationWindowRule (ruleLevel, entityId, operations, dayMask) "
                                "VALUES (1, 2002, 65536, 0)"},
        {"only a zorbit rule", "INSERT INTO APP_OperationWindowRule (zorbitId, operations) VALUES (2, 65536)"},
        {"rules that cannot be read", "DROP TABLE APP_OperationWindowRule"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The DROP case skips the delete, because the table it would clear is the one being
        // dropped; it comes last so the earlier cases still have the table.
        if (std::string(c.rows).rfind("DROP", 0) != 0)
            exec("DELETE FROM APP_OperationWindowRule");
        if (*c.rows)
            exec(c.rows);
        EvMessageContainer message;
        message.SetMessageID(0x777, false);
        EvLogCapture log;
        EXPECT_EQ(1, check(message));
        // Allowing the job leaves the message untouched and logs nothing, even when the rules
        // cannot be read.
        EXPECT_EQ(0x777, message.GetMessageID());
        EXPECT_TRUE(log.empty()) << allLines(log);
    }
}
