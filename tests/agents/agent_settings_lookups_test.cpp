// Agent-specific questions about instances, backup sets, subclients and
// clients, answered from their settings, and whether the plan of an Oracle
// subclient asks for instant-clone optimisation (the subclient's settings,
// then the plan's setting read through the plan-settings procedure).
#include "support/ConfigFixture.h"

#include "jobmanager/JMAppMgr.h"
#include "platform/event/EvEvent.h"
#include "platform/log/EvLogCapture.h"
#include "objmodel/AgentSettingNames.h"
#include "objmodel/ApplicationId.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
namespace setting = kmobj::agentsetting;

namespace {

// An id the configuration gives to no instance, backup set, subclient or client, so every read of
// it takes its failure path.
constexpr unsigned long kMissing = 999;

// Counts the stored rows of one setting of one owner, so a test can tell whether a set wrote a
// row.
int propRows(const char* table, int owner, const char* name)
{
    return countRows(table, "componentNameId = " + std::to_string(owner) + " AND attrName = " + cfg::q(name));
}

}  // namespace

// Runs on the configuration ConfigTest builds, once for each parameter value of the instantiation
// below.
class AgentSettings : public ConfigTest {};

TEST_P(AgentSettings, ExchangeSinglexTypeIsTwoOrOne)
{
    cfg::setBackupSetProp(cfg::kUserSet, setting::kExchangeSinglexType, "3");
    JMAppMgr app;
    unsigned long type = 0;
    // A recorded kind gives 2 and is copied out; 3 is stored so the copy can be seen.
    EXPECT_EQ(2, app.getExchSinglexBackupsetType(cfg::kUserSet, type, nullptr));
    EXPECT_EQ(3u, type);
    EvLogCapture log;
    EXPECT_EQ(1, app.getExchSinglexBackupsetType(cfg::kDefaultSet, type, nullptr));  // kind not recorded
    EXPECT_EQ(1, app.getExchSinglexBackupsetType(kMissing, type, nullptr));
    // Neither the unrecorded kind nor the missing set writes a log line.
    EXPECT_TRUE(log.empty());
}

TEST_P(AgentSettings, PostgreSqlStandbySwitches)
{
    using Method = bool (JMAppMgr::*)(long long, unsigned long, bool&);
    // Three readers with the same signature, each taken through the same sequence: never set, set
    // to 1, then a missing instance.
    struct Case {
        Method method;
        const char* setting;
        const char* failure;
    } cases[] = {
        {&JMAppMgr::isPostGreSqlStandByBackupEnabled, setting::kPgStandbyBackupEnabled,
         "Error : Failed to check if standby is enabled for instance [999] with ErrorCode [524289]"},
        {&JMAppMgr::usePostGreSqlMasterIfStandbyFailed, setting::kPgUseMasterForDataBackup,
         "Error : Failed to check to use master for data backup for instance [999] with ErrorCode [524289]"},
        {&JMAppMgr::usePostGreSqlMasterForLogBackup, setting::kPgUseMasterForLogBackup,
         "Error : Failed to check to use master for log backup for instance [999] with ErrorCode [524289]"},
    };
    JMAppMgr app;
    for (const Case& c : cases) {
        // Starts true, so a false result shows that the read of an unset value clears it.
        bool out = true;
        EXPECT_TRUE((app.*c.method)(1, cfg::kPgPrimary, out)) << c.setting;
        EXPECT_FALSE(out) << "never set";
        // The next read of the same instance then reports true.
        cfg::setInstanceProp(cfg::kPgPrimary, c.setting, "1");
        EXPECT_TRUE((app.*c.method)(1, cfg::kPgPrimary, out));
        EXPECT_TRUE(out) << c.setting;

        EvLogCapture log;
        out = true;
        EXPECT_FALSE((app.*c.method)(8, kMissing, out));
        EXPECT_FALSE(out) << "preset before the read";
        // Each failure writes exactly one line, tagged AppManager and carrying the job id passed
        // in (8).
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(c.failure, log.records()[0].text);
        EXPECT_EQ(8, log.records()[0].jobId);
        EXPECT_EQ("AppManager", log.records()[0].tag);
    }
}

TEST_P(AgentSettings, PostgreSqlStandbyInstance)
{
    // The standby is stored as the decimal text of its id and read back as an int.
    cfg::setInstanceProp(cfg::kPgPrimary, "PostgreSQL Standby Instance", std::to_string(cfg::kPgStandby));
    JMAppMgr app;
    int standby = 0;
    EXPECT_TRUE(app.getPostGreSqlStdByInstanceId(1, cfg::kPgPrimary, standby));
    EXPECT_EQ(cfg::kPgStandby, standby);
    EvLogCapture log;
    EXPECT_FALSE(app.getPostGreSqlStdByInstanceId(1, kMissing, standby));
    ASSERT_EQ(1u, log.size());
    // Only the start of the line is pinned.
    EXPECT_THAT(log.records()[0].text, StartsWith("Error : Failed to get stand by  instance [999] with ErrorCode ["));
}

TEST_P(AgentSettings, CloudDatabaseClientIsAppTypeOne)
{
    JMAppMgr app;
    EvLogCapture log;
    // A client with no app-type setting is not a cloud database.
    EXPECT_FALSE(app.isCloudDBInstance(1, cfg::kServer, nullptr));
    // Only value 1 counts: 2 on the server client still reads false.
    cfg::setClientProp(cfg::kServer, setting::kClientAppType, "2");
    EXPECT_FALSE(app.isCloudDBInstance(1, cfg::kServer, nullptr));
    cfg::setClientProp(cfg::kLaptop, setting::kClientAppType, "1");
    EXPECT_TRUE(app.isCloudDBInstance(1, cfg::kLaptop, nullptr));
    // Clients with or without the setting log nothing; only the missing client writes a line.
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(app.isCloudDBInstance(1, kMissing, nullptr));
    EXPECT_THAT(log.texts(), ElementsAre("Error : Failed to get Client App type for client [999] , ErrorCode [524289] "));
}

TEST_P(AgentSettings, SalesforceMetadataReadsLogTheirValue)
{
    cfg::setSubclientProp(cfg::kDocsSc, setting::kSFBackupMetaData, "1");
    JMAppMgr app;
    {
        EvLogCapture log;
        EXPECT_TRUE(app.getBackupSFMetaData(1, cfg::kDocsSc, nullptr));
        ASSERT_EQ(1u, log.size());
        // A successful read logs the value and the subclient id at level 5.
        EXPECT_EQ(5, log.records()[0].level);
        EXPECT_EQ("Got Salesforce meta data value [1] for subclient [2002]", log.records()[0].text);
    }
    {
        EvLogCapture log;
        EXPECT_FALSE(app.getBackupSFMetaData(1, kMissing, nullptr));
        // A failure writes the failure line and then the value line with 0, so the value line is
        // written on both paths.
        EXPECT_THAT(log.texts(), ElementsAre("Failed to get Salesforce meta data for subclient [999] ret = [524289]",
                                             "Got Salesforce meta data value [0] for subclient [999]"));
    }
    {
        EvLogCapture log;
        EXPECT_FALSE(app.isSFMetaDataFullBackupDone(1, cfg::kDocsSc, nullptr));
        // An unset full-backup flag reads false and still writes its value line.
        EXPECT_THAT(log.texts(), ElementsAre("Got Salesforce meta data full backup value [0] for subclient [2002]"));
    }
}

TEST_P(AgentSettings, SalesforceFullBackupDoneIsWrittenOnlyWhenItChanges)
{
    JMAppMgr app;
    // The lambda counts again on each call, so each check sees the current table.
    const auto rows = [] { return propRows("APP_SubClientProp", cfg::kDocsSc, setting::kSFMetaDataFullBackupDone); };
    app.setSFMetaDataFullBackupDone(1, cfg::kDocsSc, false, nullptr);
    EXPECT_EQ(0, rows()) << "false is what an unset value reads as";
    app.setSFMetaDataFullBackupDone(1, cfg::kDocsSc, true, nullptr);
    EXPECT_EQ(1, rows());
    EXPECT_TRUE(app.isSFMetaDataFullBackupDone(1, cfg::kDocsSc, nullptr));
    // Writing the value that is already stored is skipped, and the row count stays 1.
    app.setSFMetaDataFullBackupDone(1, cfg::kDocsSc, true, nullptr);
    EXPECT_EQ(1, rows()) << "same value: nothing written";

    // A value that cannot be read counts as false: true is written, false is not.
    cfg::setSubclientProp(cfg::kFlag40Sc, setting::kSFMetaDataFullBackupDone, "garbage");
    {
        EvLogCapture log;
        // Setting false over an unreadable value: the value line comes first, then the failed
        // read. Nothing is stored, because false is what a failed read counts as.
        app.setSFMetaDataFullBackupDone(2, cfg::kFlag40Sc, false, nullptr);
        EXPECT_THAT(log.texts(),
                    ElementsAre("Salesforce meta data full backup done value [0] for subclient [2004]",
                                "Failed to get Salesforce meta data full backup done option for subclient [2004] ret = "
                                "[524290]"));
    }
    // True differs from the false that the unreadable value counts as, so it is written and then
    // reads back true.
    app.setSFMetaDataFullBackupDone(2, cfg::kFlag40Sc, true, nullptr);
    EXPECT_TRUE(app.isSFMetaDataFullBackupDone(2, cfg::kFlag40Sc, nullptr));

    EvLogCapture log;
    app.setSFMetaDataFullBackupDone(3, kMissing, true, nullptr);
    // A missing subclient writes three lines; only the last one, the failed set, is pinned.
    ASSERT_EQ(3u, log.size());
    EXPECT_EQ("Failed to set Salesforce meta data full backup done option for subclient [999] ret = [524289]",
              log.records()[2].text);
}

TEST_P(AgentSettings, SqlInstanceTypeStoresOnlyKnownEngines)
{
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"Aws DataBase Engine", 301},       {"Azure DataBase Engine", 401},
                 {"Azure Managed DataBase Engine", 401}, {"aws database engine", -1},
                 {"", -1},                               {"Standalone", -1}};
    JMAppMgr app;
    for (const Case& c : cases) {
        // Cleared on each round, so a case with empty text reads no stored type.
        exec("DELETE FROM APP_InstanceProp WHERE attrName = 'MSSQL Server Type'");
        // Empty text stands for a type that was never stored.
        if (*c.text)
            cfg::setInstanceProp(cfg::kOra1, setting::kMsSqlServerType, c.text);
        // Unknown texts yield -1. The lower-case 'aws database engine' is one of them, so the
        // match is case-sensitive.
        auto type = static_cast<VirtualServerInstanceType>(-1);
        // Unknown or absent engine texts still return true.
        EXPECT_TRUE(app.getSqlInstanceType(1, cfg::kOra1, type)) << c.text;
        EXPECT_EQ(c.expected, static_cast<int>(type)) << c.text;
    }
    EvLogCapture log;
    // Preset to 7 so the test can show that a failed read leaves it untouched.
    auto type = static_cast<VirtualServerInstanceType>(7);
    EXPECT_FALSE(app.getSqlInstanceType(1, kMissing, type));
    EXPECT_EQ(7, static_cast<int>(type));
    EXPECT_THAT(log.texts(), ElementsAre("Error : Failed to get the SQL server type for instance [999]."));
}

TEST_P(AgentSettings, SqlInstanceValidationFillsTheContainer)
{
    JMAppMgr app;
    EvLogCapture log;
    EvMessageContainer msg;
    // A stale argument shows that a failing check clears the container's arguments.
    msg.GetArguments()->AddArgument("stale", 11);
    EXPECT_FALSE(app.isMSSQLInstanceValidated(cfg::kOra1, &msg, nullptr));
    // With no stored message id, this id and type 300 are filled in.
    EXPECT_EQ(0x1300090B, msg.GetMessageID());
    EXPECT_EQ(300, static_cast<int>(msg.GetMessageType()));
    EXPECT_EQ(0, msg.GetArguments()->NoOfArgs());

    // A stored message id replaces the default one.
    cfg::setInstanceProp(cfg::kOra1, setting::kMsSqlValidationMessageId, std::to_string(0x13000999));
    EvMessageContainer named;
    EXPECT_FALSE(app.isMSSQLInstanceValidated(cfg::kOra1, &named, nullptr));
    EXPECT_EQ(0x13000999, named.GetMessageID());

    // A null container is accepted and the answer is still false.
    EXPECT_FALSE(app.isMSSQLInstanceValidated(cfg::kOra1, nullptr, nullptr));

    cfg::setInstanceProp(cfg::kOraX1, setting::kMsSqlInstanceValidated, "1");
    EvMessageContainer untouched;
    EXPECT_TRUE(app.isMSSQLInstanceValidated(cfg::kOraX1, &untouched, nullptr));
    // A validated instance leaves the container as it was.
    EXPECT_EQ(0, untouched.GetMessageID());
    // None of these paths logs anything.
    EXPECT_TRUE(log.empty());
}

TEST_P(AgentSettings, MySqlMEBLeavesTheOutputAloneOnFailure)
{
    cfg::setInstanceProp(cfg::kMySqlProd, setting::kMySqlMEBEnabled, "1");
    JMAppMgr app;
    bool on = false;
    EXPECT_TRUE(app.isMySqlMEBEnabled(cfg::kMySqlProd, on, nullptr));
    EXPECT_TRUE(on);
    // An instance without the setting succeeds and writes false.
    EXPECT_TRUE(app.isMySqlMEBEnabled(cfg::kMySqlProxy, on, nullptr));
    EXPECT_FALSE(on);
    on = true;
    EvLogCapture log;
    // On failure the output is left unchanged and nothing is logged, unlike the other readers in
    // this suite.
    EXPECT_FALSE(app.isMySqlMEBEnabled(kMissing, on, nullptr));
    EXPECT_TRUE(on);
    EXPECT_TRUE(log.empty());
}

TEST_P(AgentSettings, Office365PseudoClientAndSharePointSet)
{
    JMAppMgr app;
    EvLogCapture log;
    EXPECT_FALSE(app.isOffice365PseudoClient(1, cfg::kFarm, nullptr));
    // Not a pseudo client: the backup set is never looked at (even a missing one).
    EXPECT_FALSE(app.isOffice365PseudoClientAndBackupsetOfSP(1, cfg::kFarm, kMissing, nullptr));
    EXPECT_TRUE(log.empty());

    cfg::setClientProp(cfg::kFarm, setting::kOffice365PseudoClient, "1");
    EXPECT_TRUE(app.isOffice365PseudoClient(1, cfg::kFarm, nullptr));
    // Being a pseudo client is not enough: the backup set also needs the SharePoint Office 365
    // setting.
    EXPECT_FALSE(app.isOffice365PseudoClientAndBackupsetOfSP(1, cfg::kFarm, cfg::kFarmSet, nullptr));
    cfg::setBackupSetProp(cfg::kFarmSet, setting::kSPOffice365, "1");
    EXPECT_TRUE(app.isOffice365PseudoClientAndBackupsetOfSP(1, cfg::kFarm, cfg::kFarmSet, nullptr));
    EXPECT_TRUE(log.empty());

    // Once the client is a pseudo client, the missing backup set is read and fails, and the line
    // names client 22 and set 999.
    EXPECT_FALSE(app.isOffice365PseudoClientAndBackupsetOfSP(1, cfg::kFarm, kMissing, nullptr));
    EXPECT_FALSE(app.isOffice365PseudoClient(1, kMissing, nullptr));
    EXPECT_THAT(log.texts(),
                ElementsAre("Couldn't determine if it is office 365 backupset in pseudo client for client [22] "
                            "backupset [999] ret = [524289]",
                            "Couldn't determine if it is office 365 pseudo client for client [999] ret = [524289]"));
}

TEST_P(AgentSettings, CaseManagerCaseType)
{
    cfg::setClientProp(cfg::kLaptop, setting::kCaseManagerCaseType, "4");
    JMAppMgr app;
    int type = 0;
    EXPECT_TRUE(app.getCaseManagerCaseType(1, cfg::kLaptop, type, nullptr));
    EXPECT_EQ(4, type);
    EvLogCapture log;
    EXPECT_FALSE(app.getCaseManagerCaseType(1, kMissing, type, nullptr));
    ASSERT_EQ(1u, log.size());
    // The text after the code is not pinned.
    EXPECT_THAT(log.records()[0].text,
                StartsWith("JMAppMgr::getCaseManagerCaseType() Failed to get case manager case type for client [999] , "
                           "Error [524289 - "));
}

TEST_P(AgentSettings, MediTechBackupSets)
{
    JMAppMgr app;
    ApplicationId laptop(2, cfg::kLaptopSc);
    // The id must load before isMediTechBackup can read its backup set's properties.
    ASSERT_EQ(0, laptop.getApplicationId(nullptr));
    EvLogCapture log;
    EXPECT_FALSE(app.isMediTechBackup(1, &laptop, nullptr));
    cfg::setBackupSetProp(cfg::kDefaultSet, setting::kCustomApplicationType, "2");
    // Only value 1 marks a MediTech backup; 2 reads false without logging.
    EXPECT_FALSE(app.isMediTechBackup(1, &laptop, nullptr));
    EXPECT_TRUE(log.empty());
    // Removes the row holding 2 before 1 is stored.
    exec("DELETE FROM APP_BackupSetProp WHERE attrName = " + cfg::q(setting::kCustomApplicationType));
    cfg::setBackupSetProp(cfg::kDefaultSet, setting::kCustomApplicationType, "1");
    EXPECT_TRUE(app.isMediTechBackup(1, &laptop, nullptr));

    ApplicationId notLoaded(2, cfg::kLaptopSc);
    // An id that was never loaded cannot initialise its backup-set properties, so the answer is
    // false and a line is logged.
    EXPECT_FALSE(app.isMediTechBackup(1, &notLoaded, nullptr));
    EXPECT_FALSE(app.isMediTechBackup(1, nullptr, nullptr));
    EXPECT_THAT(log.texts(), ElementsAre("JMAppMgr::isMediTechBackup() Not able to initialize backupset properties.",
                                         "JMAppMgr::isMediTechBackup() Input ApplicationId pointer is NULL"));
}

TEST_P(AgentSettings, NasShareSettings)
{
    JMAppMgr app;
    std::string options = "old";
    EXPECT_FALSE(app.getIsNASShareSubclient(1, cfg::kDocsSc, nullptr));
    // Unset mount options succeed and overwrite "old" with an empty text.
    EXPECT_TRUE(app.getNASShareMountOptions(1, cfg::kDocsSc, options, nullptr));
    EXPECT_EQ("", options);
    cfg::setSubclientProp(cfg::kDocsSc, setting::kNASShareContents, "1");
    cfg::setSubclientProp(cfg::kDocsSc, setting::kNASShareFasterSnapScan, "1");
    cfg::setSubclientProp(cfg::kDocsSc, setting::kNASShareMountOptions, "vers=4,ro");
    EXPECT_TRUE(app.getIsNASShareSubclient(1, cfg::kDocsSc, nullptr));
    EXPECT_TRUE(app.getIsNASShareFasterSnapScan(1, cfg::kDocsSc, nullptr));
    EXPECT_TRUE(app.getNASShareMountOptions(1, cfg::kDocsSc, options, nullptr));
    EXPECT_EQ("vers=4,ro", options);

    EvLogCapture log;
    EXPECT_FALSE(app.getIsNASShareSubclient(1, kMissing, nullptr));
    EXPECT_FALSE(app.getIsNASShareFasterSnapScan(1, kMissing, nullptr));
    // The mount-options failure writes the same text as the share-subclient check.
    EXPECT_FALSE(app.getNASShareMountOptions(1, kMissing, options, nullptr));
    EXPECT_THAT(log.texts(), ElementsAre("Couldn't determine NAS share subclient [999] ret = [524289]",
                                         "Couldn't determine NAS share faster scan, subclient [999] ret = [524289]",
                                         "Couldn't determine NAS share subclient [999] ret = [524289]"));
}

TEST_P(AgentSettings, ArchiveRetentionModeNeedsItemsOffTheSource)
{
    struct Case {
        const char* mode;
        const char* retain;
        bool expected;
    } cases[] = {{"1", "0", true}, {"1", "1", false}, {"0", "0", false}, {nullptr, nullptr, false}};
    JMAppMgr app;
    // Each case gets a new subclient, starting at 3001, so cases do not share settings; the last
    // one is 3004.
    int subclient = 3000;
    for (const Case& c : cases) {
        cfg::addSubclient(++subclient, cfg::kServer, cfg::kFsAgent, 0, cfg::kUserSet, "archive");
        if (c.mode)
            cfg::setSubclientProp(subclient, setting::kArchiveRetentionMode, c.mode);
        if (c.retain)
            cfg::setSubclientProp(subclient, setting::kRetainItemsOnSource, c.retain);
        EXPECT_EQ(c.expected, app.isArchiverRetentionModeEnabled(1, subclient)) << subclient;
    }
    EvLogCapture log;
    EXPECT_FALSE(app.isArchiverRetentionModeEnabled(1, kMissing));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(5, log.records()[0].level);
    // For a missing subclient the one level-5 line names the Backup Retention Mode setting.
    EXPECT_EQ("Failed to get prop [Is Backup Retention Mode Enabled] for subclient [999].", log.records()[0].text);

    // An unreadable mode on 3004 produces a line that names the Archive Retention Mode setting
    // instead.
    cfg::setSubclientProp(subclient, setting::kArchiveRetentionMode, "not a number");
    log.clear();
    EXPECT_FALSE(app.isArchiverRetentionModeEnabled(1, subclient));
    EXPECT_THAT(log.texts(), ElementsAre("Failed to get prop [Is Archive Retention Mode Enabled] for subclient [3004]."));
}

// Both suites run with the parameters 1 and 0, and modeName names each instantiation.
INSTANTIATE_TEST_SUITE_P(Modes, AgentSettings, ::testing::Values(1, 0), modeName);

class InstantClonePlan : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // The subclient gets selective online full and plan 77, the two settings the plan lookup
        // needs.
        cfg::setSubclientProp(cfg::kOra1Sc, "Oracle Online Full", "1");
        cfg::setSubclientProp(cfg::kOra1Sc, setting::kPlanId, "77");
    }
    void planValue(const char* value)
    {
        // Clears all plan values, so at most one row answers each call.
        exec("DELETE FROM APP_PlanEntityValue");
        // Null stores no row; "NULL" stores SQL NULL rather than the text.
        if (value)
            exec(std::string("INSERT INTO APP_PlanEntityValue (planId, entityName, entityValue) VALUES "
                             "(77, 'Optimize for instant clone', ") +
                 (std::string(value) == "NULL" ? "NULL" : cfg::q(value)) + ")");
    }
    bool ask() { return JMAppMgr().isCopyDataManagementOptimizeForInstanceSet(9, 0, cfg::kOra1Sc, nullptr); }
};

TEST_P(InstantClonePlan, PlanValueOneTurnsItOn)
{
    planValue("1");
    EvLogCapture log;
    EXPECT_TRUE(ask());
    // The plan-association line is logged at level 5 and the option line at level 2.
    EXPECT_THAT(log.texts(), ElementsAre("Subclient is associated to  plan ID [77]",
                                         "Plan ID [77] Copy Data Management optimize for instance option is set"));
    EXPECT_EQ(5, log.records()[0].level);
    EXPECT_EQ(2, log.records()[1].level);
}

TEST_P(InstantClonePlan, OtherPlanValuesLeaveItOff)
{
    // Any value other than 1, including empty text, SQL NULL and words, leaves the option off, and
    // only the association line is logged.
    for (const char* value : {"0", "2", "", "NULL", "yes"}) {
        planValue(value);
        EvLogCapture log;
        EXPECT_FALSE(ask()) << value;
        EXPECT_EQ(1u, log.size()) << value;
    }
    // With no row at all, a fetch-failure line follows the association line.
    planValue(nullptr);
    EvLogCapture log;
    EXPECT_FALSE(ask());
    EXPECT_THAT(log.texts(), ElementsAre("Subclient is associated to  plan ID [77]",
                                         "Unable to fetch entity value for Optimize for instant clone"));
}

TEST_P(InstantClonePlan, LogOnlySubclientIgnoresThePlan)
{
    planValue("1");
    cfg::setSubclientProp(cfg::kOra1Sc, setting::kOracleLogOnly, "1");
    EvLogCapture log;
    EXPECT_FALSE(ask());
    // The log-only setting is checked first, so one line is written and the plan is not looked up.
    EXPECT_THAT(log.texts(), ElementsAre("Ignore plan option for log only subclient [2007] ret = [Success]"));
}

TEST_P(InstantClonePlan, NoSelectiveOnlineFullOrNoPlanIgnoresIt)
{
    planValue("1");
    // Without the online-full setting the plan is ignored, even though its value is 1.
    exec("DELETE FROM APP_SubClientProp WHERE attrName = 'Oracle Online Full'");
    {
        EvLogCapture log;
        EXPECT_FALSE(ask());
        EXPECT_THAT(log.texts(),
                    ElementsAre("Ignore plan option since selective online full is not set for subclient [2007] ret = "
                                "[Success]"));
    }
    cfg::setSubclientProp(cfg::kOra1Sc, "Oracle Online Full", "1");
    // Without a plan id the plan counts as 0.
    exec("DELETE FROM APP_SubClientProp WHERE attrName = " + cfg::q(setting::kPlanId));
    EvLogCapture log;
    EXPECT_FALSE(ask());
    EXPECT_THAT(log.texts(), IsEmpty()) << "plan 0: the procedure is not run";
}

TEST_P(InstantClonePlan, UnknownSubclientLogsEachUnreadableSetting)
{
    EvLogCapture log;
    // Subclient 999: the log-only read fails at level 2, then the online-full read fails, and
    // online full is treated as not set.
    EXPECT_FALSE(JMAppMgr().isCopyDataManagementOptimizeForInstanceSet(9, 0, 999, nullptr));
    ASSERT_EQ(3u, log.size());
    EXPECT_EQ(2, log.records()[0].level);
    EXPECT_THAT(log.records()[0].text, ::testing::StartsWith("Could not get is log only for subclient [999] ret = ["));
    EXPECT_EQ("Failed to get online full flag for subclient [999]", log.records()[1].text);
    EXPECT_THAT(log.records()[2].text,
                ::testing::StartsWith("Ignore plan option since selective online full is not set for subclient [999]"));
}

INSTANTIATE_TEST_SUITE_P(Modes, InstantClonePlan, ::testing::Values(1, 0), modeName);
