// Agent settings of database subclients, backup sets, instances and clients,
// and the admission of Lotus Notes transaction-log backups after an upgrade.
#include "AgentPropsFixture.h"

#include "jobmanager/JMAppMgr.h"
#include "objmodel/KMApplication.h"
#include "platform/settings/KMGlobalParam.h"

#include <string>

namespace {

// Each test shares one manager and the subclients 1005 and 1006 that AgentPropsTest adds.
class DatabaseAgentProps : public AgentPropsTest {
protected:
    JMAppMgr m_app;
};
// Every test here runs with the parameters 1 and 0.
INSTANTIATE_TEST_SUITE_P(Modes, DatabaseAgentProps, ::testing::Values(1, 0), modeName);

TEST_P(DatabaseAgentProps, DB2BackupAttributes)
{
    struct Case {
        const char* what;
        unsigned long subclient;
        const char* mode;  // null: not stored
        const char* type;
        bool result;
        int expectedMode, expectedType;
    } const cases[] = {
        {"both valid", 1005, "1", "2", true, 1, 2},
        {"never set reads 0", 1005, nullptr, nullptr, true, 0, 0},
        {"a bad mode leaves the type unread", 1005, "-1", "5", false, -1, 0},
        {"a bad type", 1005, "1", "-1", false, 1, -1},
        {"a mode that is no number", 1005, kNotANumber, "5", false, 0, 0},
        {"no such subclient", kMissingId, nullptr, nullptr, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared on each round, so the settings a case leaves out really are unstored.
        sql("DELETE FROM APP_SubClientProp");
        if (c.mode)
            subclientProp(c.subclient, ap::kDB2BackupMode, c.mode);
        if (c.type)
            subclientProp(c.subclient, ap::kDB2BackupType, c.type);
        // Both start at 99, and every case expects something else, so each path writes both
        // outputs, 0 where nothing was read.
        int mode = 99, type = 99;
        EXPECT_EQ(c.result, m_app.fillDB2BackupAttributes(mode, type, c.subclient));
        EXPECT_EQ(c.expectedMode, mode);
        EXPECT_EQ(c.expectedType, type);
    }
}

TEST_P(DatabaseAgentProps, DB2ValuesAndInstanceSettings)
{
    subclientProp(1005, ap::kDB2BackupData, "3");
    subclientProp(1005, ap::kDB2BackupArchiveLog, "4");
    int value = -1;
    EXPECT_TRUE(m_app.getDB2BackupDataValue(value, 1005));
    EXPECT_EQ(3, value);
    EXPECT_TRUE(m_app.getDB2ArchiveLogValue(value, 1005));
    EXPECT_EQ(4, value);
    // Reset to -1 to show that the failing reads leave the value alone.
    value = -1;
    EXPECT_FALSE(m_app.getDB2BackupDataValue(value, kMissingId));
    EXPECT_FALSE(m_app.getDB2ArchiveLogValue(value, kMissingId));
    EXPECT_EQ(-1, value);

    instanceProp(100, ap::kDB2CommandLineSP, "77");
    // Instance 101's policy is not a number; that read fails and, like the missing instance,
    // leaves policy at 5.
    instanceProp(101, ap::kDB2CommandLineSP, kNotANumber);
    unsigned long policy = 5;
    EXPECT_TRUE(m_app.getDB2CommandLinePolicy(100, policy));
    EXPECT_EQ(77u, policy);
    policy = 5;
    EXPECT_FALSE(m_app.getDB2CommandLinePolicy(101, policy));
    EXPECT_FALSE(m_app.getDB2CommandLinePolicy(kMissingId, policy));
    EXPECT_EQ(5u, policy);
}

// The instance's pureScale flag reaches the caller.
TEST_P(DatabaseAgentProps, DB2PureScaleFlagReachesTheCaller)
{
    instanceProp(100, ap::kDB2PureScale, "1");
    instanceProp(101, ap::kDB2PureScale, "0");
    bool pureScale = false;
    EXPECT_TRUE(m_app.isDB2PureScale(100, pureScale));
    EXPECT_TRUE(pureScale);
    EXPECT_TRUE(m_app.isDB2PureScale(101, pureScale));
    EXPECT_FALSE(pureScale);
    // Preset true: a missing instance fails and leaves the flag unchanged.
    pureScale = true;
    EXPECT_FALSE(m_app.isDB2PureScale(kMissingId, pureScale));
    EXPECT_TRUE(pureScale);
}

TEST_P(DatabaseAgentProps, TableBrowseOfDB2AndOracle)
{
    subclientProp(1005, ap::kEnableTableBrowse, "1");
    EXPECT_TRUE(m_app.isDB2TableBrowse(8, 1005, 0, nullptr));
    EXPECT_TRUE(m_app.isOracleEnableTableBrowse(8, 1005, nullptr));
    // Subclient 1002 has no setting yet, so the answer is false.
    EXPECT_FALSE(m_app.isDB2TableBrowse(8, 1002, 0, nullptr));
    {
        // Read inside the caller's transaction, which the read leaves open.
        DBtran tran(false);
        ASSERT_EQ(0, tran.startTran());
        // The property is written after startTran, and the read passed &tran sees it.
        subclientProp(1002, ap::kEnableTableBrowse, "1");
        EXPECT_TRUE(m_app.isDB2TableBrowse(8, 1002, 0, &tran));
        EXPECT_EQ(0, tran.commitTran(false));
    }

    EvLogCapture capture;
    EXPECT_FALSE(m_app.isDB2TableBrowse(8, kMissingId, 0, nullptr));
    EXPECT_FALSE(m_app.isOracleEnableTableBrowse(8, kMissingId, nullptr));
    // Both failing reads log, each in its own format.
    EXPECT_TRUE(logged(capture,
                       "JMAppMgr::isDB2TableBrowse() failed to check if table level browser is enabled for subclient [9999]"))
        << allLines(capture);
    EXPECT_TRUE(logged(capture, "isOracleEnableTableBrowse [9999] ret=" + std::to_string(KM_PROP_NOT_FOUND) + "."))
        << allLines(capture);
}

TEST_P(DatabaseAgentProps, OracleModesAndSAPOffline)
{
    struct Case {
        const char* mode;
        bool read;
        int expected;
        bool offline;
    } const cases[] = {
        {"0", true, 0, false}, {"1", true, 1, false}, {"2", true, 2, true}, {"3", true, 3, false},
        {kNotANumber, false, 0, false},
    };
    // Each value is stored over the last, and the current one answers; only mode 2 makes SAP
    // offline.
    for (const Case& c : cases) {
        subclientProp(1005, ap::kOracleBackupMode, c.mode);
        int mode = -7;
        // Unreadable text makes the read fail and writes 0 into mode.
        EXPECT_EQ(c.read, m_app.getOracleBackupMode(9, 1005, mode)) << c.mode;
        EXPECT_EQ(c.expected, mode) << c.mode;
        EXPECT_EQ(c.offline, m_app.isSAPOfflineMode(9, 1005)) << c.mode;
    }
    EvLogCapture capture;
    EXPECT_FALSE(m_app.isSAPOfflineMode(9, kMissingId));
    EXPECT_TRUE(logged(capture, "Failed to get  mode for subclient [9999]")) << allLines(capture);

    // The online-full check is true only for the subclient that has the flag.
    subclientProp(1005, ap::kOracleOnlineFull, "1");
    EXPECT_TRUE(m_app.isSelectiveOnlineFullSubclient(9, 1005));
    EXPECT_FALSE(m_app.isSelectiveOnlineFullSubclient(9, 1002));
    EXPECT_FALSE(m_app.isSelectiveOnlineFullSubclient(9, kMissingId));
    EXPECT_TRUE(logged(capture, "Failed to get online full flag for subclient [9999]")) << allLines(capture);
}

TEST_P(DatabaseAgentProps, OracleSubclientTypeFromItsText)
{
    struct Case {
        const char* text;  // null: not stored
        int rc;
        int type;
    } const cases[] = {
        {"3", 0, 3}, {"", 0, 0}, {nullptr, 0, 0}, {"12abc", 0, 12}, {kNotANumber, KM_PROP_BAD_VALUE, 55},
    };
    // The leading digits give the type: "12abc" reads 12 and empty text reads 0. Text with no
    // digits returns KM_PROP_BAD_VALUE and leaves the type alone.
    for (const Case& c : cases) {
        sql("DELETE FROM APP_SubClientProp");
        if (c.text)
            subclientProp(1005, ap::kOracleSubclientType, c.text);
        // Preset to 55 so cases that leave the type untouched can be seen.
        App::DbSubclientType type = static_cast<App::DbSubclientType>(55);
        EXPECT_EQ(c.rc, m_app.getOracleSubclientType(9, 1005, type, nullptr)) << (c.text ? c.text : "none");
        EXPECT_EQ(c.type, static_cast<int>(type)) << (c.text ? c.text : "none");
    }
    EvLogCapture capture;
    App::DbSubclientType type = static_cast<App::DbSubclientType>(55);
    EXPECT_EQ(KM_PROP_NOT_FOUND, m_app.getOracleSubclientType(9, kMissingId, type, nullptr));
    // A missing subclient also leaves the type at 55.
    EXPECT_EQ(55, static_cast<int>(type));
    EXPECT_TRUE(logged(capture, "Failed to get Oracle type for subclient [9999]")) << allLines(capture);
}

TEST_P(DatabaseAgentProps, OracleUtilTypeAndRmanForLogs)
{
    struct Case {
        const char* device;
        int util;
        bool nonRman;
    } const cases[] = {{"0", 0, false}, {"1", 1, true}, {"4", 4, true}, {"-1", -1, false}};
    // getUtilType returns the stored device number. The SAP non-RMAN answer is true for 1 and 4
    // here and false for 0 and -1.
    for (const Case& c : cases) {
        subclientProp(1005, ap::kOracleBackupDevice, c.device);
        EXPECT_EQ(c.util, m_app.getUtilType(9, 1005)) << c.device;
        EXPECT_EQ(c.nonRman, m_app.isSAPNonRmanUtilType(9, 1005)) << c.device;
    }
    subclientProp(1005, ap::kUseRmanForLogBackup, "1");
    EXPECT_TRUE(m_app.useRmanForLogBackup(9, 1005, nullptr));
    EXPECT_FALSE(m_app.useRmanForLogBackup(9, 1002, nullptr));

    EvLogCapture capture;
    // A failure returns -1, the same as a stored -1.
    EXPECT_EQ(-1, m_app.getUtilType(9, kMissingId));
    EXPECT_FALSE(m_app.isSAPNonRmanUtilType(9, kMissingId));
    EXPECT_FALSE(m_app.useRmanForLogBackup(9, kMissingId, nullptr));
    const std::string code = std::to_string(KM_PROP_NOT_FOUND);
    EXPECT_TRUE(logged(capture, "Failed to get backup deviceType for subclient [9999] with ErrorCode[" + code + "]"))
        << allLines(capture);
    EXPECT_TRUE(
        logged(capture, "Failed to get useRmanForLogBackup option for subclient [9999] with ErrorCode[" + code + "]"))
        << allLines(capture);
}

TEST_P(DatabaseAgentProps, SQLServerSubclientSettings)
{
    struct Case {
        const char* word;  // null: not stored
        bool convert;
    } const cases[] = {
        {"1", true}, {"3", true}, {"2", false}, {nullptr, false},
        {kNotANumber, true},  // unreadable: the word keeps its starting value 1
    };
    for (const Case& c : cases) {
        sql("DELETE FROM APP_SubClientProp");
        if (c.word)
            subclientProp(1002, ap::kMsSqlBackupConversion, c.word);
        // Starts opposite to the expected value, so every case shows the output is written.
        bool convert = !c.convert;
        // The subclient is named by the text "2:1002"; every case returns true, the unreadable one
        // included.
        EXPECT_TRUE(m_app.GetConvertMsSqlBkpToFullProperty("2:1002", convert)) << (c.word ? c.word : "none");
        EXPECT_EQ(c.convert, convert) << (c.word ? c.word : "none");
    }
    bool convert = false;
    EXPECT_FALSE(m_app.GetConvertMsSqlBkpToFullProperty("2:9999", convert));
    EXPECT_FALSE(m_app.GetConvertMsSqlBkpToFullProperty("2:1003", convert));  // uninstalled

    subclientProp(1001, ap::kMsSqlSubclientType, "2");
    subclientProp(1002, ap::kMsSqlSubclientType, "1");
    bool fileGroup = false;
    // Subclient type 2 sets the flag true.
    EXPECT_TRUE(m_app.isFileGroupSubclient("2:1001", fileGroup));
    EXPECT_TRUE(fileGroup);
    EXPECT_TRUE(m_app.isFileGroupSubclient("2:1002", fileGroup));
    EXPECT_TRUE(fileGroup) << "a type-1 subclient leaves the caller's flag as it was";
    // Reset to false: type 1 leaves it false, so only type 2 ever sets the flag.
    fileGroup = false;
    EXPECT_TRUE(m_app.isFileGroupSubclient("2:1002", fileGroup));
    EXPECT_FALSE(fileGroup);
    EXPECT_FALSE(m_app.isFileGroupSubclient("2:9999", fileGroup));
}

TEST_P(DatabaseAgentProps, SQLServerInstanceSettings)
{
    instanceProp(100, ap::kMsSqlUseSnapshotWriter, "1");
    instanceProp(100, ap::kMsSqlUseVSS, "0");
    instanceProp(101, ap::kMsSqlUseVSS, "1");
    bool on = false;
    // Instance 100 has the snapshot-writer setting on and VSS off. isVSSBackupEnabled follows the
    // first and isVSSBackupSet the second, as instance 101 confirms the other way round.
    EXPECT_TRUE(m_app.isVSSBackupEnabled(100, on));
    EXPECT_TRUE(on);
    EXPECT_TRUE(m_app.isVSSBackupEnabled(101, on));
    EXPECT_FALSE(on);
    EXPECT_TRUE(m_app.isVSSBackupSet(100, on));
    EXPECT_FALSE(on);
    EXPECT_TRUE(m_app.isVSSBackupSet(101, on));
    EXPECT_TRUE(on);
    EXPECT_FALSE(m_app.isVSSBackupEnabled(kMissingId, on));
    EXPECT_FALSE(m_app.isVSSBackupSet(kMissingId, on));

    struct Case {
        const char* version;
        bool is2000;
    } const cases[] = {{"8.00.2039", true}, {"10.50", false}, {"", false}, {"80", true}};
    // "8.00.2039" and "80", both beginning with 8, count as 2000; "10.50" and empty text do not.
    for (const Case& c : cases) {
        instanceProp(100, ap::kMsSqlVersion, c.version);
        // Preset opposite to the expected value so each case shows it is written.
        bool is2000 = !c.is2000;
        EXPECT_TRUE(m_app.isMSSQL2000(100, is2000)) << c.version;
        EXPECT_EQ(c.is2000, is2000) << c.version;
    }
    bool is2000 = true;
    EXPECT_FALSE(m_app.isMSSQL2000(kMissingId, is2000));
    // A missing instance fails and clears the flag.
    EXPECT_FALSE(is2000);
}

TEST_P(DatabaseAgentProps, SQLServerMajorVersionFromTheInstanceProperty)
{
    struct Case {
        const char* value;
        int major;
    } const cases[] = {{"15.0.2000.5", 15}, {"8.00.2039", 8}, {"no number", 0}};
    // The major version is the leading number: "15.0.2000.5" gives 15, and text with no number
    // gives 0.
    for (const Case& c : cases) {
        instanceProp(100, ap::kMsSqlVersion, c.value);
        EvLogCapture capture;
        EXPECT_EQ(c.major, m_app.getMSSQLInstanceMajorVersion(12, 100)) << c.value;
        const EvLogRecord* line = findLine(
            capture, "getMSSQLInstanceMajorVersion for MSSQL instance [100] is [" + std::to_string(c.major) + "].");
        ASSERT_NE(nullptr, line) << allLines(capture);
        // The result line is logged at level 4 with the job id passed in.
        EXPECT_EQ(4, line->level);
        EXPECT_EQ(12, line->jobId);
    }
    // The earlier values stay as history; the current one answers.
    EXPECT_EQ(0, m_app.getMSSQLInstanceMajorVersion(12, 100));
    instanceProp(100, ap::kMsSqlVersion, "16.0.1000.6");
    EXPECT_EQ(16, m_app.getMSSQLInstanceMajorVersion(12, 100));

    EvLogCapture capture;
    EXPECT_EQ(0, m_app.getMSSQLInstanceMajorVersion(12, 101));  // no property row
    // Instance 101 has no row, so the line names APP_InstanceProp and carries errorText(100).
    const EvLogRecord* line = findLine(capture,
                                       "getMSSQLInstanceMajorVersion: Database error encountered when opening table "
                                       "[APP_InstanceProp], Error = [" + errorText(100) + "].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("AppManager", line->tag);

    // A row whose value is NULL also returns 0, but with a level-2 "is missing" line instead.
    sql("INSERT INTO APP_InstanceProp (componentNameId, attrName, attrType, attrVal, created, modified, zbpId) "
        "VALUES (101, 'MSSQL Version', 7, NULL, 1, 0, 0)");
    capture.clear();
    EXPECT_EQ(0, m_app.getMSSQLInstanceMajorVersion(12, 101));
    line = findLine(capture, "getMSSQLInstanceMajorVersion for MSSQL instance [101] is missing. Returning 0");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ(2, line->level);
}

TEST_P(DatabaseAgentProps, SQLAlwaysOnClients)
{
    // Written directly on client owner 11; client 10 has no setting and reads false.
    prop(PropOwner::Client, 11, ap::kMSSQLAGClient, "1");
    EXPECT_TRUE(m_app.isSQLAlwaysON(3, 11, nullptr));
    EXPECT_FALSE(m_app.isSQLAlwaysON(3, 10, nullptr));
    EvLogCapture capture;
    EXPECT_FALSE(m_app.isSQLAlwaysON(3, 9999, nullptr));
    EXPECT_TRUE(logged(capture, "Error : Failed to check if client [9999] is an SQL Always ON.")) << allLines(capture);
}

TEST_P(DatabaseAgentProps, InformixEDCAndLotusNotesValues)
{
    subclientProp(1005, ap::kInformixIncrementalLevel, "2");
    instanceProp(100, ap::kEDCInstanceType, "3");
    subclientProp(1005, ap::kLotusNotesBackupOptions, "4096");
    EXPECT_EQ(2, m_app.getInformixSubBackupLevel(1, 1005, 0));
    // A missing subclient reads 0, the same as a stored 0; the EDC instance type does the same
    // below.
    EXPECT_EQ(0, m_app.getInformixSubBackupLevel(1, kMissingId, 0));
    EXPECT_EQ(3, m_app.getEDCInstanceType(1, 100));
    EXPECT_EQ(0, m_app.getEDCInstanceType(1, kMissingId));

    unsigned long options = 1;
    // Options are read as stored (4096) whatever app type is passed.
    EXPECT_TRUE(m_app.getLNLKSubclientBackupOptions(static_cast<KMAppType>(0), 1, 1005, options));
    EXPECT_EQ(4096u, options);
    options = 1;
    EvLogCapture capture;
    EXPECT_FALSE(m_app.getLNLKSubclientBackupOptions(static_cast<KMAppType>(0), 1, kMissingId, options));
    // The failure leaves the options at 1 and logs the subclient id.
    EXPECT_EQ(1u, options);
    EXPECT_TRUE(logged(capture, "Failed to get getLNLKSubclientBackupOptions [9999].")) << allLines(capture);
}

TEST_P(DatabaseAgentProps, PostgreSQLFileSystemFlags)
{
    subclientProp(1002, ap::kPostgreSqlFSSubclient, "1");
    backupSetProp(201, ap::kPostgreSqlDefaultFS, "1");
    bool isFS = false;
    EXPECT_TRUE(m_app.isPostGreSqlFSSubclient(1, 2, 1002, isFS));
    EXPECT_TRUE(isFS);
    // Subclient 1001 has no setting, so isFS is written false.
    EXPECT_TRUE(m_app.isPostGreSqlFSSubclient(1, 2, 1001, isFS));
    EXPECT_FALSE(isFS);
    // Preset true: a missing and an uninstalled subclient both fail and leave it unchanged.
    isFS = true;
    EXPECT_FALSE(m_app.isPostGreSqlFSSubclient(1, 2, kMissingId, isFS));
    EXPECT_FALSE(m_app.isPostGreSqlFSSubclient(1, 2, 1003, isFS));  // uninstalled
    EXPECT_TRUE(isFS);

    bool isDefault = false;
    EXPECT_TRUE(m_app.isPostGreSqlFSBackupset(1, 201, isDefault));
    EXPECT_TRUE(isDefault);
    isDefault = true;
    EXPECT_FALSE(m_app.isPostGreSqlFSBackupset(1, kMissingId, isDefault));
    EXPECT_FALSE(isDefault) << "cleared before the read";
}

TEST_P(DatabaseAgentProps, SybaseDumpBasedBackupAndItsThreeFailures)
{
    subclientProp(1002, ap::kSybaseDumpBasedBackup, "1");
    subclientProp(1001, ap::kSybaseDumpBasedBackup, kNotANumber);
    bool enabled = false;
    EXPECT_TRUE(m_app.isSybaseDumpBasedBackupEnabled(6, 2, 1002, enabled, nullptr));
    EXPECT_TRUE(enabled);
    // Each failure stops at its own step: the application id of the missing subclient, the config
    // of uninstalled 1003, then the unreadable setting of 1001.
    struct Case {
        unsigned long appId;
        const char* line;
    } const cases[] = {
        {kMissingId, "JMAppMgr::isSybaseDumpBasedBackupEnabled() Failed to get application id for subclient [9999]"},
        {1003, "JMAppMgr::isSybaseDumpBasedBackupEnabled() Failed to get subclient conf [1003]"},
        {1001, "JMAppMgr::isSybaseDumpBasedBackupEnabled() Failed to check if dump based backup is enabled ofr "
               "subclient [1001]"},
    };
    for (const Case& c : cases) {
        EvLogCapture capture;
        enabled = false;
        EXPECT_FALSE(m_app.isSybaseDumpBasedBackupEnabled(6, 2, c.appId, enabled, nullptr)) << c.appId;
        const EvLogRecord* line = findLine(capture, c.line);
        ASSERT_NE(nullptr, line) << allLines(capture);
        // Every failure line carries job 6 and the AppManager tag.
        EXPECT_EQ(6, line->jobId);
        EXPECT_EQ("AppManager", line->tag);
    }
}

// Client 12's agent 62, instance 101: log subclient 2001, siblings 2002 and
// 2003 (the default subclient, status 0x8), and 2004 (status 0x10), which
// the list leaves out.
class LotusNotesLogAdmission : public DatabaseAgentProps {
protected:
    void SetUp() override
    {
        DatabaseAgentProps::SetUp();
        addSubclient(2001, 12, 62, 101, 202, "logs", 0);
        addSubclient(2002, 12, 62, 101, 202, "db1", 0);
        addSubclient(2003, 12, 62, 101, 202, "default", 0x8);
        addSubclient(2004, 12, 62, 101, 202, "hidden", 0x10);
        // setNumerics gives the record client 12, instance 101, subclient 2001 and set 202, which
        // the admission check reads.
        m_record.init("", "oldbox", static_cast<KMAppType>(62), "inst2", "logs", "otherSet");
        m_record.setNumerics(12, 101, 2001, 202);
    }
    static void fullRefTime(unsigned long subclient, const char* time)
    {
        // The property name is kBackupRefTime with 1 appended.
        subclientProp(subclient, (std::string(kmobj::prop::kBackupRefTime) + "1").c_str(), time);
    }
    static bool pending()
    {
        std::string value;
        // True only when subclient 2001's pending mark reads back as exactly "1".
        return kmobj::getProp(PropOwner::Subclient, 2001, ap::kUpgradeCheckPending, value, nullptr) == 0 &&
               value == "1";
    }
    KMApplication m_record;
};
INSTANTIATE_TEST_SUITE_P(Modes, LotusNotesLogAdmission, ::testing::Values(1, 0), modeName);

TEST_P(LotusNotesLogAdmission, NothingPendingRunsAtOnce)
{
    EXPECT_TRUE(m_app.canLNDBTransactionLogJobRun(70, m_record));  // no sibling has a full, yet no check runs
    // With no mark stored, none is created.
    EXPECT_FALSE(pending());
}

TEST_P(LotusNotesLogAdmission, SiblingsDecideWhileTheCheckIsPending)
{
    struct Case {
        const char* what;
        const char* ref2002;  // full reference times; null: never set
        const char* ref2003;
        int status2003;
        bool backup2003;  // the default subclient had a successful backup
        bool runs;
        const char* line;
    } const cases[] = {
        {"every sibling has a full", "1700000000", "1700000100", 0x8, false, true, nullptr},
        {"a sibling without a full", nullptr, "1700000100", 0x8, false, false,
         "Database subclient [2002] has no FULL job run. Transaction log backup cannot run."},
        {"a default subclient never backed up does not block", "1700000000", nullptr, 0x8, false, true, nullptr},
        {"the same sibling without bit 0x8 blocks", "1700000000", nullptr, 0, false, false,
         "Database subclient [2003] has no FULL job run. Transaction log backup cannot run."},
        {"a default subclient once backed up blocks", "1700000000", nullptr, 0x8, true, false,
         "Database subclient [2003] has no FULL job run. Transaction log backup cannot run."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Properties, backup stats and job stats are cleared, so each case starts with no mark, no
        // reference times and no backups.
        sql("DELETE FROM APP_SubClientProp");
        sql("DELETE FROM JMBkpStats");
        sql("DELETE FROM JMJobStats");
        // The default bit 0x8 on 2003 is set per case, which decides whether its missing full is
        // excused.
        sql("UPDATE APP_Application SET subclientStatus = " + std::to_string(c.status2003) + " WHERE id = 2003");
        subclientProp(2001, ap::kUpgradeCheckPending, "1");
        if (c.ref2002)
            fullRefTime(2002, c.ref2002);
        if (c.ref2003)
            fullRefTime(2003, c.ref2003);
        if (c.backup2003) {
            // A completed backup of 2003 makes a default subclient count as once backed up.
            CompletedBackup b = backup(501, 1600000000, 1600000100);
            b.appId = 2003;
            ASSERT_EQ(0, b.insert());
        }
        EvLogCapture capture;
        EXPECT_EQ(c.runs, m_app.canLNDBTransactionLogJobRun(70, m_record));
        EXPECT_EQ(!c.runs, pending()) << "the mark stays until every sibling passed";
        if (c.line) {
            const EvLogRecord* line = findLine(capture, c.line);
            ASSERT_NE(nullptr, line) << allLines(capture);
            // The blocking line carries the job id passed in (70).
            EXPECT_EQ(70, line->jobId);
        }
    }
}

TEST_P(LotusNotesLogAdmission, FailuresAnswerNoAndKeepTheMark)
{
    subclientProp(2001, ap::kUpgradeCheckPending, "1");
    // An unreadable reference time on 2002 makes the check fail with the bad-value code and keeps
    // the mark.
    fullRefTime(2002, kNotANumber);
    EvLogCapture capture;
    EXPECT_FALSE(m_app.canLNDBTransactionLogJobRun(70, m_record));
    EXPECT_TRUE(logged(capture, "Error : Failed to get reference time for subclient [2002]. Error [" +
                                    std::to_string(KM_PROP_BAD_VALUE) + "]."))
        << allLines(capture);
    EXPECT_TRUE(pending());

    // A copy of the record whose subclient is 9999: its pending mark cannot be read, so the check
    // fails before any sibling is looked at.
    KMApplication missing = m_record;
    missing.setNumerics(12, 101, static_cast<int>(kMissingId), 202);
    capture.clear();
    EXPECT_FALSE(m_app.canLNDBTransactionLogJobRun(70, missing));
    EXPECT_TRUE(logged(capture, "Error : Failed to check if upgrade check is pending for transaction log subclient "
                                "[9999]. Error [" + std::to_string(KM_PROP_NOT_FOUND) + "]."))
        << allLines(capture);
}

}  // namespace
