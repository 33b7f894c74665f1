// How a subclient, backup set or agent type is configured: the flags the job
// manager reads before a backup, across agent kinds and failures.
#include "AgentPropsFixture.h"

#include "jobmanager/JMAppMgr.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/KMApplication.h"

#include <string>
#include <vector>

namespace {

// Sets subclient, backup set and agent properties through fixture helpers, then checks what the
// JMAppMgr flag and detail getters return. It also checks whether each getter writes or leaves its
// output parameters, including on missing ids, uninstalled subclients, unreadable values and
// dropped tables. Log lines are captured with EvLogCapture and matched by text, tag, job id or
// level. Every test runs once per mode value, with two subclients added on top of the base
// fixture's rows. The `record` helper turns an application number into the KMApplication most
// getters take.
class SubclientFlags : public AgentPropsTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the subclients added below join the clients, instances and
        // sets it creates.
        AgentPropsTest::SetUp();
        // A file-system subclient of another agent type (not the Windows one),
        // and a third backup set under instance 100 of client 11.
        addSubclient(1007, 11, 11, 100, 200, "fs11", 0);
        // Set 202 gives getILMBackupsets a third set under client 11, agent 33 and instance 100,
        // after 200 and 201.
        addSubclient(1008, 11, 33, 100, 202, "sc202", 0);
    }
    // A failed init is reported with the number but does not stop the test; the record is returned
    // either way.
    static KMApplication record(const char* number)
    {
        KMApplication app;
        EXPECT_TRUE(app.init(number)) << number;
        return app;
    }
    // Each test gets its own manager, so no state carries over between tests.
    JMAppMgr m_app;
};
// Each test runs twice, with mode 1 and mode 0; modeName names the two instances.
INSTANTIATE_TEST_SUITE_P(Modes, SubclientFlags, ::testing::Values(1, 0), modeName);

TEST_P(SubclientFlags, ArchiveBitOfTheApplicationsBackupSet)
{
    backupSetProp(201, ap::kUseArchiveBit, "1");  // the set of 1002
    backupSetProp(200, ap::kUseArchiveBit, "0");  // the set of 1001
    // Only agent type 33 reads the bit from the subclient's backup set. Types 71, 104 and 125
    // answer false even for 1002, whose set 201 has the bit, and a missing or unparseable number
    // also gives false.
    struct Case {
        int appType;
        const char* number;
        bool expected;
    } const cases[] = {
        {33, "2:1002", true},  {33, "2:1001", false}, {33, "2:9999", false}, {33, "not a number", false},
        {71, "2:1002", false}, {104, "2:1002", false}, {125, "2:1002", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, m_app.isUseArchiveBit(static_cast<KMAppType>(c.appType), c.number))
            << c.appType << " " << c.number;
}

// Deletion is read from the subclient's status word. An uninstalled or missing subclient is
// reported as not deleted rather than failing.
TEST_P(SubclientFlags, DeletedSubclients)
{
    EXPECT_TRUE(m_app.isAppIDDeleted(record("2:1006")));   // status 0x2
    EXPECT_FALSE(m_app.isAppIDDeleted(record("2:1002")));
    EXPECT_FALSE(m_app.isAppIDDeleted(record("2:1003")));  // uninstalled: no subclient to ask
    EXPECT_FALSE(m_app.isAppIDDeleted(record("2:9999")));
}

TEST_P(SubclientFlags, FileAnalyticsNeedMoreBitsForTheSRMTypes)
{
    // The word is the data-collection bitmask stored as a decimal string. Type 5 needs only the
    // base bit 0x1, while types 600 and 603 also need 0x100; for example 273 = 0x111 passes both,
    // but 17 = 0x11 fails for 600.
    struct Case {
        const char* word;
        int appType;
        bool expected;
    } const cases[] = {
        {"17", 5, true},     // 0x11
        {"17", 600, false},  // 0x11 lacks 0x100
        {"273", 5, true},    // 0x111
        {"273", 600, true},  {"273", 603, true}, {"272", 603, false},  // 0x110 lacks the base bit
        {"0", 5, false},
    };
    for (const Case& c : cases) {
        subclientProp(1002, ap::kSRMDataCollection, c.word);
        // The option starts at a value no case stores, to prove the stored word is written back
        // even when the answer is false.
        unsigned long options = 12345;
        EXPECT_EQ(c.expected, m_app.isSRMFileAnalyticsEnabled(record("2:1002"), static_cast<KMAppType>(c.appType), options))
            << c.word << " for " << c.appType;
        EXPECT_EQ(std::stoul(c.word), options);
    }
    // For an application that cannot be found, the options value is left as the caller set it.
    unsigned long options = 7;
    EXPECT_FALSE(m_app.isSRMFileAnalyticsEnabled(record("2:9999"), static_cast<KMAppType>(5), options));
    EXPECT_EQ(7u, options);
}

TEST_P(SubclientFlags, MiningDetails)
{
    // 1001 mines subclient 1004 of client 10 through proxy client 12; 1002 mines without a proxy.
    subclientProp(1001, ap::kMiningSubclient, "1");
    subclientProp(1001, ap::kMiningSourceSubclient, "1004");
    subclientProp(1001, ap::kMiningClient, "10");
    subclientProp(1001, ap::kMiningUsesProxy, "1");
    subclientProp(1001, ap::kMiningProxyClient, "12");
    subclientProp(1002, ap::kMiningSubclient, "1");
    subclientProp(1002, ap::kMiningSourceSubclient, "1001");
    subclientProp(1002, ap::kMiningClient, "11");
    subclientProp(1002, ap::kMiningProxyClient, "12");  // not used: no proxy

    // An expected value of -1 means the output was left untouched; 0 means the output was written
    // with zero because the property is absent.
    struct Case {
        const char* what;
        unsigned long appId;
        bool askMining;
        bool result;
        bool mining;
        int proxy, client, subclient;
    } const cases[] = {
        {"through a proxy", 1001, true, true, true, 12, 10, 1004},
        {"without a proxy", 1002, true, true, true, 0, 11, 1001},
        {"not mining: ids untouched", 1005, true, true, false, -1, -1, -1},
        {"mining flag not asked: ids read anyway", 1005, false, true, false, 0, 0, 0},
        {"no such subclient", kMissingId, true, false, false, -1, -1, -1},
        {"uninstalled subclient", 1003, true, false, false, -1, -1, -1},
    };
    // The outputs are reset before every case, so an untouched output shows as -1.
    for (const Case& c : cases) {
        bool mining = false;
        int proxy = -1, client = -1, subclient = -1;
        // When the mining flag is asked for and is false, no ids are read. When it is not asked
        // for, the ids are read anyway; 1005 has none, so they are written as 0.
        EXPECT_EQ(c.result, m_app.getMiningSubclientDetails(7, 2, c.appId, c.askMining ? &mining : nullptr, &proxy,
                                                            &client, &subclient))
            << c.what;
        EXPECT_EQ(c.mining, mining) << c.what;
        EXPECT_EQ(c.proxy, proxy) << c.what;
        EXPECT_EQ(c.client, client) << c.what;
        EXPECT_EQ(c.subclient, subclient) << c.what;
    }
    // Only what is asked for is read: a value that cannot be read fails the call only when wanted.
    subclientProp(1001, ap::kMiningClient, kNotANumber);
    int subclient = -1;
    EXPECT_TRUE(m_app.getMiningSubclientDetails(7, 2, 1001, nullptr, nullptr, nullptr, &subclient));
    EXPECT_EQ(1004, subclient);
    int client = -1;
    EXPECT_FALSE(m_app.getMiningSubclientDetails(7, 2, 1001, nullptr, nullptr, &client, nullptr));
}

TEST_P(SubclientFlags, SystemStateIsAskedOfWindowsFileSystemSubclientsOnly)
{
    // 1002 is a Windows file-system subclient (agent 33), 1005 an Oracle one (29).
    for (unsigned long appId : {1002ul, 1005ul}) {
        // The flag starts true to show the query writes false while nothing is set.
        bool flag = true;
        EXPECT_TRUE(m_app.isSystemStateForWin2KAppID(("2:" + std::to_string(appId)).c_str(), flag)) << appId;
        EXPECT_FALSE(flag) << appId;
        // Setting the flag succeeds for the Oracle subclient 1005 too, and the AppID query then
        // reports it. Only the two getters checked below refuse other classes.
        EXPECT_TRUE(m_app.setSystemStateFlagOnSubclient(1, 2, appId)) << appId;
        EXPECT_TRUE(m_app.isSystemStateForWin2KAppID(("2:" + std::to_string(appId)).c_str(), flag)) << appId;
        EXPECT_TRUE(flag) << appId;
    }
    bool flag = false;
    EXPECT_TRUE(m_app.isSystemStateSubclient(1, 2, 1002, flag));
    EXPECT_TRUE(flag);
    flag = false;
    EXPECT_TRUE(m_app.isSystemStateFlagSetOnSubclient(1, 2, 1002, flag));
    EXPECT_TRUE(flag);
    // Of another class, missing or uninstalled: false, flag untouched.
    for (unsigned long appId : {1005ul, kMissingId, 1003ul}) {
        flag = false;
        EXPECT_FALSE(m_app.isSystemStateSubclient(1, 2, appId, flag)) << appId;
        EXPECT_FALSE(m_app.isSystemStateFlagSetOnSubclient(1, 2, appId, flag)) << appId;
        EXPECT_FALSE(flag) << appId;
    }
    // Setting the flag on a missing subclient fails. Querying a missing number fails as well,
    // whatever the flag holds.
    EXPECT_FALSE(m_app.setSystemStateFlagOnSubclient(1, 2, kMissingId));
    EXPECT_FALSE(m_app.isSystemStateForWin2KAppID("2:9999", flag));
}

TEST_P(SubclientFlags, SystemRecoveryAndBootServer)
{
    subclientProp(1002, ap::kSystemRecovery, "1");
    subclientProp(1002, ap::kSRBootServerName, "bootsrv");
    subclientProp(1002, ap::kSRBootServerDir, "/boot/images");
    bool flag = false;
    EXPECT_TRUE(m_app.isSystemRecoverySubclient(1, 2, 1002, flag));
    EXPECT_TRUE(flag);
    // Subclient 1001 has no recovery property, so the call succeeds and writes false.
    EXPECT_TRUE(m_app.isSystemRecoverySubclient(1, 2, 1001, flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(m_app.isSystemRecoverySubclient(1, 2, kMissingId, flag));

    // Both outputs start with sentinels so the failure cases can prove neither output is written.
    std::string name = "n", dir = "d";
    EXPECT_TRUE(m_app.getBootServerInfo(1, 2, 1002, name, dir));
    EXPECT_EQ("bootsrv", name);
    EXPECT_EQ("/boot/images", dir);
    name = "n";
    dir = "d";
    EXPECT_FALSE(m_app.getBootServerInfo(1, 2, kMissingId, name, dir));
    EXPECT_EQ("n", name);
    EXPECT_EQ("d", dir);
    // The subclient is there but its settings cannot be read: neither output is written.
    sql("DROP TABLE APP_SubClientProp");
    EXPECT_FALSE(m_app.getBootServerInfo(1, 2, 1002, name, dir));
    EXPECT_EQ("n", name);
    EXPECT_EQ("d", dir);
}

TEST_P(SubclientFlags, SkipSnapshotOnlyForImageSubclients)
{
    subclientProp(1002, ap::kSkipSnapshot, "1");
    // Calls with the image type 65 log nothing, whether the flag is set or not.
    EvLogCapture capture;
    EXPECT_TRUE(m_app.isSkipSnapshot(31, static_cast<KMAppType>(65), 1002));
    EXPECT_FALSE(m_app.isSkipSnapshot(31, static_cast<KMAppType>(65), 1001));
    EXPECT_TRUE(capture.empty()) << allLines(capture);

    // Any other agent type is refused with an AppManager line that carries the job id, even though
    // the property is set.
    EXPECT_FALSE(m_app.isSkipSnapshot(31, static_cast<KMAppType>(33), 1002));
    const EvLogRecord* line = findLine(capture, "JMAppMgr::isSkipSnapshot(), Invalid apptype [33]");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("AppManager", line->tag);
    EXPECT_EQ(31, line->jobId);
    // A subclient that cannot be found is also false, but it is logged with its id as a checking
    // error rather than as an invalid type.
    EXPECT_FALSE(m_app.isSkipSnapshot(31, static_cast<KMAppType>(65), kMissingId));
    EXPECT_TRUE(logged(capture,
                       "JMAppMgr::isSkipSnapshot(), Error in checking the skip snapshot flag for subclient [9999]"))
        << allLines(capture);
}

TEST_P(SubclientFlags, SingleInstancingOfFileSystemTypes)
{
    subclientProp(1002, ap::kSingleInstance, "1");
    subclientProp(1007, ap::kSingleInstance, "1");
    subclientProp(1005, ap::kSingleInstance, "1");
    // The result says whether the type supports single instancing: 33 and 11 succeed even when
    // unset, while 29 fails even with the property set. The status carries the property value only
    // on success.
    struct Case {
        const char* number;
        bool result;
        bool status;
    } const cases[] = {
        {"2:1002", true, true},    // agent 33
        {"2:1007", true, true},    // agent 11
        {"2:1001", true, false},   // agent 33, not set
        {"2:1005", false, false},  // agent 29 has no single instancing
        {"2:1003", false, false},  // uninstalled: no subclient object to ask
        {"2:9999", false, false},
    };
    for (const Case& c : cases) {
        bool status = false;
        EXPECT_EQ(c.result, m_app.GetSingleInstenceStatus(c.number, status)) << c.number;
        EXPECT_EQ(c.status, status) << c.number;
    }
}

TEST_P(SubclientFlags, BackupSetSwitches)
{
    backupSetProp(201, ap::kDecompressData, "1");
    backupSetProp(201, ap::kOnDemandBackupSet, "1");
    // The decompress value comes from the application's backup set. 1001's set 200 has none, so 0
    // is written.
    int decompress = -1;
    EXPECT_TRUE(m_app.getNovellDecArgs("2:1002", decompress));
    EXPECT_EQ(1, decompress);
    EXPECT_TRUE(m_app.getNovellDecArgs("2:1001", decompress));
    EXPECT_EQ(0, decompress);
    decompress = -1;
    EXPECT_FALSE(m_app.getNovellDecArgs("2:9999", decompress));
    EXPECT_EQ(-1, decompress);
    // A value that cannot be parsed fails the call and leaves the output at -1.
    backupSetProp(201, ap::kDecompressData, kNotANumber);
    EXPECT_FALSE(m_app.getNovellDecArgs("2:1002", decompress));
    EXPECT_EQ(-1, decompress);

    bool onDemand = false;
    // Unlike getNovellDecArgs, this query takes a backup set id directly, not an application
    // number.
    EXPECT_TRUE(m_app.isOnDemandBackupset(201, onDemand));
    EXPECT_TRUE(onDemand);
    EXPECT_TRUE(m_app.isOnDemandBackupset(200, onDemand));
    EXPECT_FALSE(onDemand);
    EXPECT_FALSE(m_app.isOnDemandBackupset(kMissingId, onDemand));
}

TEST_P(SubclientFlags, StubRecoveriesAndLogCommandLine)
{
    // The limit is kept per client and agent type. Client 12 holds a value that cannot be parsed.
    agentProp(11, 33, ap::kMaxSimultStubRecoveries, "4");
    agentProp(12, 33, ap::kMaxSimultStubRecoveries, kNotANumber);
    int max = -1;
    EXPECT_TRUE(m_app.getMaxSimultStubRecoveries(11, static_cast<KMAppType>(33), max));
    EXPECT_EQ(4, max);
    max = -1;
    // Agent 29 has no row for client 11. This failure and the unparseable one both leave max at
    // -1.
    EXPECT_FALSE(m_app.getMaxSimultStubRecoveries(11, static_cast<KMAppType>(29), max));  // another agent
    EXPECT_FALSE(m_app.getMaxSimultStubRecoveries(12, static_cast<KMAppType>(33), max));
    EXPECT_EQ(-1, max);

    // The flag is read by subclient id alone; an unset flag and a missing subclient are both
    // false.
    subclientProp(1005, ap::kLogCommandLine, "1");
    EXPECT_TRUE(m_app.isLogCommandLineSubclient(1005));
    EXPECT_FALSE(m_app.isLogCommandLineSubclient(1002));
    EXPECT_FALSE(m_app.isLogCommandLineSubclient(kMissingId));
}

TEST_P(SubclientFlags, ILMBackupSetsAreAppendedInListOrder)
{
    backupSetProp(200, ap::kILMClass, "1");
    backupSetProp(202, ap::kILMClass, "1");
    // The result is appended, so the existing 7 stays. Sets are added in list order and set 201 is
    // skipped because its class is unset.
    std::vector<unsigned long> ids = {7};
    EXPECT_TRUE(m_app.getILMBackupsets(11, 33, 100, ids));
    EXPECT_EQ((std::vector<unsigned long>{7, 200, 202}), ids);

    // The second set cannot answer: the walk stops after the first.
    backupSetProp(201, ap::kILMClass, kNotANumber);
    ids.clear();
    EXPECT_FALSE(m_app.getILMBackupsets(11, 33, 100, ids));
    EXPECT_EQ((std::vector<unsigned long>{200}), ids);

    ids.clear();
    // A client without this agent has no sets to walk, so the call succeeds and appends nothing.
    EXPECT_TRUE(m_app.getILMBackupsets(12, 33, 100, ids));  // a client without that agent
    EXPECT_TRUE(ids.empty());
}

TEST_P(SubclientFlags, PrePostCommandsByPhaseAndOption)
{
    // Phases 1/2 are pre/post scan, 3/4 pre/post backup and 9/10 pre/post log, as the case names
    // say. With checkOption, a post command counts only if its bit is in the option word: 0x1
    // scan, 0x2 backup, 0x10 (word "16") log. Pre commands then report no command.
    struct Case {
        const char* what;
        int phase;
        bool checkOption;
        const char* property;  // null: none configured
        const char* text;
        const char* option;  // the pre/post option word, null: none
        bool noCommand;
    } const cases[] = {
        {"pre backup, empty text", 3, false, KM_PRECOMMAND_BACKUP, "", nullptr, true},
        {"pre backup, a command", 3, false, KM_PRECOMMAND_BACKUP, "pre.sh", nullptr, false},
        {"pre backup, no property at all", 3, false, nullptr, "", nullptr, true},
        {"pre backup obeys no option", 3, true, KM_PRECOMMAND_BACKUP, "pre.sh", "2", true},
        {"post backup governed by 0x2", 4, true, KM_POSTCOMMAND_BACKUP, "post.sh", "2", false},
        {"post backup governed, empty", 4, true, KM_POSTCOMMAND_BACKUP, "", "2", true},
        {"post backup under 0x1 only", 4, true, KM_POSTCOMMAND_BACKUP, "post.sh", "1", true},
        {"post backup without the option", 4, false, KM_POSTCOMMAND_BACKUP, "post.sh", "1", false},
        {"post scan governed by 0x1", 2, true, KM_POSTCOMMAND_IFIND, "scan.sh", "1", false},
        {"post log governed by 0x10", 10, true, KM_POSTCOMMAND_LOG, "log.sh", "16", false},
        {"pre scan", 1, false, KM_PRECOMMAND_IFIND, "scan.sh", nullptr, false},
        {"pre log", 9, false, KM_PRECOMMAND_LOG, "", nullptr, true},
        {"phase 5 has no command property", 5, false, nullptr, "", nullptr, false},
        {"phase 5 with the option", 5, true, nullptr, "", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is cleared each round, so no case sees another case's command or option.
        sql("DELETE FROM APP_SubClientProp");
        if (c.property)
            subclientProp(1002, c.property, c.text);
        if (c.option)
            subclientProp(1002, ap::kPrePostOption, c.option);
        // noCommand starts opposite to the expected value to prove the call writes it.
        bool noCommand = !c.noCommand;
        EvLogCapture capture;
        EXPECT_TRUE(m_app.checkStartPrePostCmdValueForAppID(nullptr, record("2:1002"),
                                                            static_cast<KMPrePostCmdPhase>(c.phase), noCommand,
                                                            c.checkOption));
        EXPECT_EQ(c.noCommand, noCommand);
        // Each path checked here ends with the same level-5 AppManager line.
        const EvLogRecord* line = findLine(capture, "checkStartPrePostCmdValueForAppID default return true.");
        ASSERT_NE(nullptr, line) << allLines(capture);
        EXPECT_EQ(5, line->level);
        EXPECT_EQ("AppManager", line->tag);
    }
}

TEST_P(SubclientFlags, PrePostCommandFailuresAnswerTheEarlyResult)
{
    // The caller's loaded application wins over the record's number.
    subclientProp(1001, KM_PRECOMMAND_BACKUP, "pre.sh");
    // Loading the handle succeeds (0), so the call reads 1001's command and never looks at the
    // record's number.
    ApplicationId loaded(2, 1001);
    ASSERT_EQ(0, loaded.getApplicationId(nullptr));
    bool noCommand = true;
    EXPECT_TRUE(m_app.checkStartPrePostCmdValueForAppID(&loaded, record("2:9999"), ANYPREBACKUP, noCommand, false));
    EXPECT_FALSE(noCommand);

    // Without a handle and with a number that cannot be found, the call returns checkOption and
    // writes the same value to noCommand. It logs which one was returned.
    struct Case {
        bool checkOption;
        bool result;
        bool noCommand;
        const char* line;
    } const cases[] = {
        {false, false, false, "checkStartPrePostCmdValueForAppID  getApplicationId failed, return  0."},
        {true, true, true, "checkStartPrePostCmdValueForAppID  getApplicationId failed, return  1."},
    };
    for (const Case& c : cases) {
        EvLogCapture capture;
        noCommand = false;
        EXPECT_EQ(c.result,
                  m_app.checkStartPrePostCmdValueForAppID(nullptr, record("2:9999"), ANYPREBACKUP, noCommand, c.checkOption));
        EXPECT_EQ(c.noCommand, noCommand);
        EXPECT_TRUE(logged(capture, c.line)) << allLines(capture);
    }

    // A command that cannot be read: the handle given was never loaded.
    const struct {
        KMPrePostCmdPhase phase;
        const char* line;
    } phases[] = {
        {ANYPREIFIND, "checkStartPrePostCmdValueForAppID  prepost phase ANYPREIFIND KM_PRECOMMAND_IFIND, return  0."},
        {ANYPOSTIFIND, "checkStartPrePostCmdValueForAppID  prepost phase ANYPOSTIFIND KM_POSTCOMMAND_IFIND return 0."},
        {ANYPREBACKUP, "checkStartPrePostCmdValueForAppID  prepost phase ANYPREBACKUP KM_PRECOMMAND_BACKUP return 0."},
        {ANYPOSTBACKUP, "checkStartPrePostCmdValueForAppID  prepost phase ANYPOSTBACKUP KM_POSTCOMMAND_BACKUP return 0."},
        {ANYPRETRANLOG, "checkStartPrePostCmdValueForAppID  prepost phase ANYPRETRANLOG KM_PRECOMMAND_LOG, return  0."},
        {ANYPOSTTRANLOG, "checkStartPrePostCmdValueForAppID  prepost phase ANYPOSTTRANLOG KM_POSTCOMMAND_LOG return 0."},
    };
    // A handle that was built but never loaded cannot read any command. The call returns false,
    // leaves noCommand as it was, and logs the phase and property.
    for (const auto& p : phases) {
        ApplicationId notLoaded(2, 1002);
        EvLogCapture capture;
        noCommand = true;
        EXPECT_FALSE(m_app.checkStartPrePostCmdValueForAppID(&notLoaded, record("2:1002"), p.phase, noCommand, false));
        EXPECT_TRUE(noCommand);
        EXPECT_TRUE(logged(capture, p.line)) << allLines(capture);
    }

    // An uninstalled subclient has no option word to obey: the early result, not a crash.
    subclientProp(1003, KM_POSTCOMMAND_BACKUP, "post.sh");
    noCommand = false;
    // Uninstalled 1003 gets the same early result as a missing application, even though its
    // command property is set.
    EXPECT_TRUE(m_app.checkStartPrePostCmdValueForAppID(nullptr, record("2:1003"), ANYPOSTBACKUP, noCommand, true));
    EXPECT_TRUE(noCommand);
}

TEST_P(SubclientFlags, SiblingsThatHonourArchiverRetention)
{
    const char* name = ap::kHonorArchiverRetention;
    // Only another subclient of the same client and agent, with a value of 1 that is still
    // current, counts as a sibling.
    struct Case {
        const char* what;
        unsigned long owner;
        const char* value;
        bool removed;  // only a history row remains
        bool anySet;
    } const cases[] = {
        {"a sibling of the same client and agent", 1001, "1", false, true},
        {"the asking subclient itself", 1002, "1", false, false},
        {"a subclient of another client", 1004, "1", false, false},
        {"a subclient of another agent", 1005, "1", false, false},
        {"a sibling whose value is 0", 1001, "0", false, false},
        {"a sibling whose value was removed", 1001, "1", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only one row exists per case, so the outcome depends on that owner alone.
        sql("DELETE FROM APP_SubClientProp");
        subclientProp(c.owner, name, c.value);
        if (c.removed) {
            ASSERT_EQ(0, kmobj::removeProp(PropOwner::Subclient, c.owner, name, nullptr));
        }
        // anySet starts opposite to the expected value to prove it is written.
        bool anySet = !c.anySet;
        unsigned long sibling = 0;
        EvLogCapture capture;
        // The call returns 2 whether or not a sibling is found. When none is found it logs that,
        // with the job id; ADatabaseErrorIsToldFromNoSibling shows 1 for a failed query.
        EXPECT_EQ(2, m_app.isAnySiblingsDaysRetentionSet(44, 1002, anySet, sibling));
        EXPECT_EQ(c.anySet, anySet);
        if (c.anySet) {
            EXPECT_EQ(c.owner, sibling);
        } else {
            const EvLogRecord* line = findLine(capture, "No sibling subclient with Days retention");
            ASSERT_NE(nullptr, line) << allLines(capture);
            EXPECT_EQ("isAnySiblingsDaysRetentionSet", line->tag);
            EXPECT_EQ(44, line->jobId);
        }
    }
}

TEST_P(SubclientFlags, ADatabaseErrorIsToldFromNoSibling)
{
    sql("DROP TABLE APP_SubClientProp");
    bool anySet = true;
    unsigned long sibling = 5;
    EvLogCapture capture;
    // A failed query returns 1, writes anySet false and leaves the sibling id as the caller set
    // it.
    EXPECT_EQ(1, m_app.isAnySiblingsDaysRetentionSet(44, 1002, anySet, sibling));
    EXPECT_FALSE(anySet);
    EXPECT_EQ(5u, sibling);
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("isAnySiblingsDaysRetentionSet", capture.records()[0].tag);
    // `rfind` with position 0 tests whether the text starts with the prefix, since the error text
    // that follows may vary.
    EXPECT_EQ(0u, capture.records()[0].text.rfind(
                      "Database error while fetching rows from App_SubclientProp table, Error = [", 0))
        << allLines(capture);
}

}  // namespace
