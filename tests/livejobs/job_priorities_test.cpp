// Job priorities: each digit from its source with its default, the combined
// number by the precedence setting, the special combined priorities, and a
// subclient's dynamic-priority data.
#include "JobLifeTestSupport.h"

#include "Db/Tbl/JMBkpStats.h"
#include "platform/settings/KMPrioritySettings.h"

namespace {

// Checks how JMAppMgr and KMManageDBForJM work out a job's priority against a live database, once
// for each database mode. Each of the three digits has its own source with a fallback: the
// client's 'Job Priority' row in APP_ClientProp, one setting per agent type, and one setting per
// operation group. getPriorities joins them into one number: the operation priority is the
// hundreds digit, and the precedence setting decides which of the other two parts takes the tens.
// A few operation types instead take a whole combined number from their own setting. Each test
// writes rows and settings, calls the manager, and checks both the returned values and the log
// lines that an EvLogCapture records.
KMOpType op(int t) { return static_cast<KMOpType>(t); }

// Inserts a 'Job Priority' property row holding the text exactly as given, so the lookup meets a
// non-digit value such as "high" as it is stored. If the insert fails, the assertion stops the
// test and prints the database's error text.
void setClientPriority(int clientId, const char* value)
{
    std::string error;
    const std::string sql = "INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal) VALUES (" +
                            std::to_string(clientId) + ", 'Job Priority', '" + value + "')";
    ASSERT_EQ(0, kmdb::executeNative(sql, &error)) << error;
}

// Stores the agent-type priority under the prefix followed by the decimal type, so type 33 uses
// the prefix plus "33". Returns setSetting's code, which is 0 on success.
int setAppTypePriority(int appType, int value)
{
    return setSetting((std::string(KM_PARAM_APP_PRIORITY_PREFIX) + std::to_string(appType)).c_str(), value);
}

} // namespace

class JobPriorities : public LiveJobTest {};
// Every test of the suite runs twice, once with mode 0 and once with mode 1, and modeName names
// each run.
INSTANTIATE_TEST_SUITE_P(Modes, JobPriorities, ::testing::Values(0, 1), modeName);

TEST_P(JobPriorities, OperationPriorityBySettingOrDefault)
{
    // logged marks the operation types the manager does not know. These return 9 and leave one
    // error line tagged AppManager. Known types return their group's default without any log line,
    // and 10, 113 and 135 also return 9 silently.
    struct Case {
        int opType;
        int expected;
        bool logged;
    };
    // No settings at all: each group's default.
    const Case missing[] = {
        {4, 1, false},  {109, 1, false}, {5, 0, false},  {105, 0, false}, {11, 0, false}, {12, 9, false},
        {13, 2, false}, {104, 2, false}, {14, 9, false}, {20, 6, false},  {21, 6, false}, {25, 2, false},
        {29, 2, false}, {31, 3, false},  {32, 4, false}, {38, 3, false},  {41, 6, false}, {42, 6, false},
        {44, 3, false}, {46, 0, false},  {53, 2, false}, {57, 1, false},  {58, 1, false}, {64, 1, false},
        {74, 4, false}, {10, 9, false},  {113, 9, false}, {135, 9, false}, {6, 9, true},  {200, 9, true},
        {0, 9, true},   {-1, 9, true},   {17, 9, true},  {134, 9, true},
    };
    // One manager serves all the cases and the later settings. The values written at the end still
    // take effect, so priorities are read from the settings store on each call and not fixed when
    // the manager is built.
    JMAppMgr mgr;
    for (const Case& c : missing) {
        SCOPED_TRACE(c.opType);
        // Each case gets a fresh capture, so its line count starts at zero.
        EvLogCapture log;
        EXPECT_EQ(c.expected, mgr.getOperationPriority(op(c.opType)));
        if (c.logged) {
            ASSERT_EQ(1u, log.size());
            EXPECT_EQ("JMAppMgr::getOperationPriority(), INVALID OPTYPE " + std::to_string(c.opType) + " SPECIFIED.",
                      log.records()[0].text);
            EXPECT_EQ("AppManager", log.records()[0].tag);
        } else {
            EXPECT_TRUE(log.empty());
        }
    }
    // A group's setting moves every operation type in that group: types 4 and 70 both read the
    // backup setting 3.
    ASSERT_EQ(0, setSetting(JM_BACKUP_OP_PRIORITY, 3));
    ASSERT_EQ(0, setSetting(JM_RESTORE_OP_PRIORITY, 4));
    ASSERT_EQ(0, setSetting(JM_MEDIA_REFRESHING_OP_PRIORITY, 7));
    EXPECT_EQ(3, mgr.getOperationPriority(op(4)));
    EXPECT_EQ(3, mgr.getOperationPriority(op(70)));
    EXPECT_EQ(4, mgr.getOperationPriority(op(5)));
    EXPECT_EQ(7, mgr.getOperationPriority(op(74)));
    // Setting the general default changes getDefaultPriority, as the next test shows, but it does
    // not change the result for type 10, which keeps 9.
    ASSERT_EQ(0, setSetting(JM_DEFAULT_OP_PRIORITY, 5));
    EXPECT_EQ(9, mgr.getOperationPriority(op(10))) << "types without a setting do not read the default";
}

TEST_P(JobPriorities, DefaultAndPrecedenceSettings)
{
    JMAppMgr mgr;
    // With no settings the default is 9 and the precedence is 0. getPriorities treats precedence 0
    // like a missing setting.
    EXPECT_EQ(9, mgr.getDefaultPriority());
    EXPECT_EQ(0, mgr.getPrioPrecedence());
    ASSERT_EQ(0, setSetting(JM_DEFAULT_OP_PRIORITY, 4));
    ASSERT_EQ(0, setSetting(JOB_PRIORITY_PRECEDENCE_PARAM, 2));
    EXPECT_EQ(4, mgr.getDefaultPriority());
    EXPECT_EQ(2, mgr.getPrioPrecedence());
}

TEST_P(JobPriorities, CombinedPriorityOfAFewOperations)
{
    JMAppMgr mgr;
    // digit starts at -1 so a call that leaves it alone can be told from one that writes it. Types
    // 13, 104 and 74 with no setting return 0 and leave it alone; types 31 and 64 also return 0
    // but write digit 0.
    struct Case {
        int opType;
        int expected;
        int digit;  // -1: left alone
    };
    // With no settings, types 29 and 4 return 166 and write its leading digit 1, and type 80
    // returns 1 and writes 1.
    const Case missing[] = {{13, 0, -1}, {104, 0, -1}, {74, 0, -1}, {29, 166, 1},
                            {31, 0, 0},  {64, 0, 0},   {80, 1, 1},  {4, 166, 1}};
    for (const Case& c : missing) {
        SCOPED_TRACE(c.opType);
        int digit = -1;
        EXPECT_EQ(c.expected, mgr.getCombinedPriority(op(c.opType), digit));
        EXPECT_EQ(c.digit, digit);
    }
    // Once a combined setting exists, the digit takes the leading decimal digit of the set value:
    // 254 gives 2, and a one-digit value such as 7 is its own digit.
    ASSERT_EQ(0, setSetting(JM_AUX_COPY_COMBINED_PRIORITY, 254));
    ASSERT_EQ(0, setSetting(JM_DEDUP_RECON_COMBINED_PRIORITY, 7));
    ASSERT_EQ(0, setSetting(JM_ARCH_CHECK_COMBINED_PRIORITY, -12));
    int digit = -1;
    EXPECT_EQ(254, mgr.getCombinedPriority(op(104), digit));
    EXPECT_EQ(2, digit);
    EXPECT_EQ(7, mgr.getCombinedPriority(op(80), digit));
    EXPECT_EQ(7, digit);
    EXPECT_EQ(-12, mgr.getCombinedPriority(op(31), digit));
    EXPECT_EQ(-12, digit) << "a negative value is its own leading digit";
    // An unknown type still goes through getOperationPriority, which leaves its INVALID OPTYPE
    // line.
    EvLogCapture log;
    mgr.getCombinedPriority(op(6), digit);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("JMAppMgr::getOperationPriority(), INVALID OPTYPE 6 SPECIFIED.", log.records()[0].text);
}

TEST_P(JobPriorities, ClientPriorityFromTheProcedureOrTheDefault)
{
    // Client 7 holds "3", client 8 holds a non-digit text, and client 9 has no row at all. Clients
    // 8 and 9 both fall back to KM_DEFAULT_CLIENT_PRIORITY, and getClientPriority still returns
    // true for them.
    setClientPriority(7, "3");
    setClientPriority(8, "high");  // not a digit: no priority
    JMAppMgr mgr;
    int priority = -1;
    {
        EvLogCapture log;
        EXPECT_TRUE(mgr.getClientPriority(0, 7, &priority));
        EXPECT_EQ(3, priority);
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ("Got job priority [3] for client [7].", log.records()[0].text);
        EXPECT_EQ(3, log.records()[0].level);
    }
    for (int client : {8, 9}) {
        EvLogCapture log;
        EXPECT_TRUE(mgr.getClientPriority(0, client, &priority));
        EXPECT_EQ(KM_DEFAULT_CLIENT_PRIORITY, priority);
        ASSERT_EQ(1u, log.size());
        // The reason line carries code 100 for client 8's unusable text just as for client 9's
        // missing row.
        EXPECT_EQ("Unable to get job priority for client [" + std::to_string(client) + "]. Reason : [100- " +
                      DBtable::getErrorStr(100) + "].",
                  log.records()[0].text);
    }
}

TEST_P(JobPriorities, AgentTypePriorityFromTheSettingsStore)
{
    JMAppMgr mgr;
    int priority = -1;
    EvLogCapture log;
    // With no setting for type 33, the call returns false, leaves the output at -1 and logs one
    // line.
    EXPECT_FALSE(mgr.getAppPriority(static_cast<KMAppType>(33), &priority));
    EXPECT_EQ(-1, priority);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("Failed to get Priority ", log.records()[0].text);
    ASSERT_EQ(0, setAppTypePriority(33, 5));
    EXPECT_TRUE(mgr.getAppPriority(static_cast<KMAppType>(33), &priority));
    EXPECT_EQ(5, priority);
}

TEST_P(JobPriorities, CombinedByPrecedence)
{
    setClientPriority(7, "3");
    ASSERT_EQ(0, setAppTypePriority(33, 5));
    ASSERT_EQ(0, setSetting(JM_BACKUP_OP_PRIORITY, 2));
    KMManageDBForJM db;
    struct Case {
        int precedence;  // 0: no setting
        int combined;
    };
    // With client 3, agent 5 and operation 2, the operation is the hundreds digit in both valid
    // cases. Precedence 1 puts the client in the tens: 2*100 + 3*10 + 5 = 235. Precedence 2 puts
    // the agent there: 2*100 + 5*10 + 3 = 253. A missing setting or precedence 3 gives 1000, while
    // all three parts are still reported.
    for (const Case& c : {Case{1, 235}, Case{2, 253}, Case{0, 1000}, Case{3, 1000}}) {
        SCOPED_TRACE(c.precedence);
        if (c.precedence)
            ASSERT_EQ(0, setSetting(JOB_PRIORITY_PRECEDENCE_PARAM, c.precedence));
        else
            KMGlobalParam().remove(JOB_PRIORITY_PRECEDENCE_PARAM);
        JMPriorityReturn prio;
        // Client 7 and agent type 33 match the rows written above, and operation 4 reads the
        // backup setting 2.
        EXPECT_TRUE(db.getPriorities(0, 7, 33, op(4), prio));
        EXPECT_EQ(3, prio.clientPriority);
        EXPECT_EQ(5, prio.appPriority);
        EXPECT_EQ(2, prio.opPriority);
        EXPECT_EQ(c.combined, prio.combPriority);
    }
}

TEST_P(JobPriorities, MissingPartsTakeTheDefaultPriority)
{
    ASSERT_EQ(0, setSetting(JM_DEFAULT_OP_PRIORITY, 4));
    ASSERT_EQ(0, setSetting(JOB_PRIORITY_PRECEDENCE_PARAM, 1));
    KMManageDBForJM db;
    JMPriorityReturn prio;
    // Client id 0 and agent type 0 find nothing, so both take the default 4. With precedence 1 the
    // combined number is 0*100 + 4*10 + 4 = 44.
    EXPECT_TRUE(db.getPriorities(0, 0, 0, op(5), prio)) << "no client and no agent type";
    EXPECT_EQ(4, prio.clientPriority);
    EXPECT_EQ(4, prio.appPriority);
    EXPECT_EQ(0, prio.opPriority);
    EXPECT_EQ(44, prio.combPriority);

    // Client 9 has no priority row, and agent 33 has no setting in this test. The call returns
    // false, yet it still fills the client, agent and combined fields from the defaults.
    EXPECT_FALSE(db.getPriorities(0, 9, 33, op(5), prio)) << "an agent type without priority";
    EXPECT_EQ(KM_DEFAULT_CLIENT_PRIORITY, prio.clientPriority);
    EXPECT_EQ(4, prio.appPriority);
    EXPECT_EQ(KM_DEFAULT_CLIENT_PRIORITY * 10 + 4, prio.combPriority);
}

TEST_P(JobPriorities, AuxiliaryCopyTakesItsCombinedSetting)
{
    setClientPriority(7, "3");
    ASSERT_EQ(0, setAppTypePriority(33, 5));
    ASSERT_EQ(0, setSetting(JOB_PRIORITY_PRECEDENCE_PARAM, 1));
    KMManageDBForJM db;
    JMPriorityReturn prio;
    // Marks the client and agent parts so the test can see that the combined-setting path does not
    // write them.
    prio.clientPriority = 8;
    prio.appPriority = 8;
    // With the auxiliary-copy combined setting present, type 13 takes 254 whole. It still reports
    // its operation priority 2 and leaves the two marked parts at 8.
    ASSERT_EQ(0, setSetting(JM_AUX_COPY_COMBINED_PRIORITY, 254));
    EXPECT_TRUE(db.getPriorities(0, 7, 33, op(13), prio));
    EXPECT_EQ(2, prio.opPriority);
    EXPECT_EQ(254, prio.combPriority);
    EXPECT_EQ(8, prio.clientPriority);
    EXPECT_EQ(8, prio.appPriority);

    // Once the combined setting is removed, type 13 is computed like any operation from its own
    // setting 6: 6*100 + 3*10 + 5 = 635.
    KMGlobalParam().remove(JM_AUX_COPY_COMBINED_PRIORITY);
    ASSERT_EQ(0, setSetting(JM_AUX_COPY_OP_PRIORITY, 6));
    EXPECT_TRUE(db.getPriorities(0, 7, 33, op(13), prio));
    EXPECT_EQ(3, prio.clientPriority);
    EXPECT_EQ(5, prio.appPriority);
    EXPECT_EQ(6, prio.opPriority);
    EXPECT_EQ(635, prio.combPriority);
}

TEST_P(JobPriorities, ExtendedRetentionSplitsItsSettingByPrecedence)
{
    JMAppMgr mgr;
    // The value 523 is split into digits. 5 becomes the operation priority, and 2 and 3 are handed
    // out by precedence: precedence 1 gives client 2 and agent 3, while precedence 2 or a missing
    // setting gives client 3 and agent 2. The call returns 0 and the combined value stays 523.
    ASSERT_EQ(0, setSetting(JM_EXND_RTN_COMBINED_PRIORITY, 523));
    struct Case {
        int precedence;
        int client, app;
    };
    for (const Case& c : {Case{1, 2, 3}, Case{2, 3, 2}, Case{0, 3, 2}}) {
        SCOPED_TRACE(c.precedence);
        if (c.precedence)
            ASSERT_EQ(0, setSetting(JOB_PRIORITY_PRECEDENCE_PARAM, c.precedence));
        else
            KMGlobalParam().remove(JOB_PRIORITY_PRECEDENCE_PARAM);
        JMPriorityReturn prio;
        EXPECT_EQ(0, mgr.getCombPriorityForExtnRetetnionJobs(prio));
        EXPECT_EQ(c.client, prio.clientPriority);
        EXPECT_EQ(c.app, prio.appPriority);
        EXPECT_EQ(5, prio.opPriority);
        EXPECT_EQ(523, prio.combPriority);
    }
}

TEST_P(JobPriorities, ExtendedRetentionKeepsTheExistingPriorityWhenItsSettingIsMissingOrInvalid)
{
    JMAppMgr mgr;
    // The aggregate fields are, in order, client, agent, operation and combined, which is how the
    // checks below read them.
    const JMPriorityReturn existing{1, 2, 3, 321};
    {
        JMPriorityReturn prio = existing;
        EvLogCapture log;
        // With no setting at all, the call returns 1, keeps the combined value 321 and logs one
        // line at level 5.
        EXPECT_EQ(1, mgr.getCombPriorityForExtnRetetnionJobs(prio));
        EXPECT_EQ(321, prio.combPriority);
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(5, log.records()[0].level);
        EXPECT_THAT(log.records()[0].text, ::testing::HasSubstr("while fetching extended retention priority"));
    }
    // The values 0, -5 and 1000 are each refused: the call returns 1, leaves all four numbers as
    // they were and logs the invalid value.
    for (int invalid : {0, -5, 1000}) {
        SCOPED_TRACE(invalid);
        ASSERT_EQ(0, setSetting(JM_EXND_RTN_COMBINED_PRIORITY, invalid));
        JMPriorityReturn prio = existing;
        EvLogCapture log;
        EXPECT_EQ(1, mgr.getCombPriorityForExtnRetetnionJobs(prio));
        // The caller goes on with its priority: all four numbers as they were.
        EXPECT_EQ(1, prio.clientPriority);
        EXPECT_EQ(2, prio.appPriority);
        EXPECT_EQ(3, prio.opPriority);
        EXPECT_EQ(321, prio.combPriority);
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(" getCombPriorityForExtnRetetnionJobs() Invalid priority value [" + std::to_string(invalid) +
                      "]. So proceeding with the existing priority",
                  log.records()[0].text);
    }
}

TEST_P(JobPriorities, DynamicPriorityDataOfASubclient)
{
    // Subclient 40 belongs to client 7 and has agent type 33.
    exec("INSERT INTO APP_Application (id, clientId, appTypeId) VALUES (40, 7, 33)");
    // Completed backups of subclient 40, level 2, operation 4, oldest first:
    // a success of 100 s, two failures, a success of 300 s, two failures.
    const int statuses[] = {1, 2, 4, 3, 2, 2};
    // Index 3, with 300 s, is the last success. The two runs after it are the failures that the
    // strike count reports.
    const int durations[] = {100, 10, 10, 300, 10, 10};
    // Jobs 100 to 106 each get a master row in JMJobStats before their backup statistics are
    // inserted.
    for (int job = 100; job <= 106; ++job)
        ASSERT_EQ(0, insertRow<JMJobStats>(job, kLocalZorbit));
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(0, insertRow<JMBkpStats>(100 + i, kLocalZorbit, [&](JMBkpStats_t& r) {
            r.appId = 40;
            r.bkpLevel = 2;
            r.opType = 4;
            r.status = statuses[i];
            r.duration = durations[i];
            // Rising start dates fix the order, with index 0 oldest and index 5 newest.
            r.servStartDate = 1000 + i;
        }));
    // Another level and another subclient count for nothing here.
    ASSERT_EQ(0, insertRow<JMBkpStats>(106, kLocalZorbit, [](JMBkpStats_t& r) {
        r.appId = 40;
        r.bkpLevel = 1;
        r.opType = 4;
        r.status = 2;
        r.servStartDate = 2000;
    }));

    JMAppMgr mgr;
    // The outputs start at 99 and true so that each call can be seen to overwrite them.
    unsigned long estimate = 99, strikes = 99;
    bool missed = true;
    // Before the compute switch is set for the subclient, the call succeeds but reports 0, 0 and
    // false.
    EXPECT_TRUE(mgr.GetDynamicPriorityConfig(1, 40, op(4), static_cast<KMBkpLevel>(2), estimate, strikes, missed, nullptr));
    EXPECT_EQ(0u, estimate) << "not computed for this subclient";
    EXPECT_EQ(0u, strikes);
    EXPECT_FALSE(missed);

    // With the switch on, the estimate is (100 + 300) / 2 = 200 and the strike count is 2, from
    // the failures at indices 4 and 5. The level-1 row of job 106 does not count.
    mgr.setComputeDynamicPriorityConfig(1, 40, true, nullptr);
    EXPECT_TRUE(mgr.GetDynamicPriorityConfig(1, 40, op(4), static_cast<KMBkpLevel>(2), estimate, strikes, missed, nullptr));
    EXPECT_EQ(200u, estimate) << "the mean of the successful runs";
    EXPECT_EQ(2u, strikes) << "failures since the last success";
    EXPECT_TRUE(missed);

    // Switching off twice leaves a single property row with modified = 0 for the subclient, and
    // afterwards the strike count reads 0 again.
    mgr.setComputeDynamicPriorityConfig(1, 40, false, nullptr);
    mgr.setComputeDynamicPriorityConfig(1, 40, false, nullptr);
    EXPECT_EQ(1, countRows("APP_SubClientProp", "componentNameId = 40 AND modified = 0"));
    EXPECT_TRUE(mgr.GetDynamicPriorityConfig(1, 40, op(4), static_cast<KMBkpLevel>(2), estimate, strikes, missed, nullptr));
    EXPECT_EQ(0u, strikes);

    EvLogCapture log;
    estimate = strikes = 99;
    // Unknown subclient 41 fails with code 100 and leaves the outputs as they were. The line is
    // logged against job id 12, the first argument.
    EXPECT_FALSE(mgr.GetDynamicPriorityConfig(12, 41, op(4), static_cast<KMBkpLevel>(2), estimate, strikes, missed, nullptr));
    EXPECT_EQ(99u, estimate) << "outputs untouched";
    EXPECT_EQ(99u, strikes);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("Error : Failed to execute procedure JMGetDynamicPriorityConfig. ErrorCode [100]. ErrorString[" +
                  DBtable::getErrorStr(100) + "].",
              log.records()[0].text);
    EXPECT_EQ(12, log.records()[0].jobId);
}

TEST_P(JobPriorities, SettingTheComputeSwitchLogsItsValue)
{
    JMAppMgr mgr;
    EvLogCapture log;
    // The switch is logged at level 5 under its own tag as an integer, so true appears as [1], and
    // it is stored as attrVal '1'.
    mgr.setComputeDynamicPriorityConfig(5, 40, true, nullptr);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(" value = [1]", log.records()[0].text);
    EXPECT_EQ("setComputeDynamicPriorityConfig", log.records()[0].tag);
    EXPECT_EQ(5, log.records()[0].level);
    EXPECT_EQ(1, countRows("APP_SubClientProp",
                           "componentNameId = 40 AND attrName = 'Compute Dynamic Priority' AND attrVal = '1'"));
}
