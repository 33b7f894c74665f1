// How many streams a job of each kind of agent may use: the configured
// counts of subclients, instances and SQL databases, and the fallbacks.
#include "AgentStreamsFixture.h"

#include "objmodel/StreamSettingNames.h"

#include <string>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace agent_stream_counts {

namespace ss = kmobj::streamsetting;

// This id is used for subclients and instances that the tests expect no lookup to find.
constexpr unsigned long kNoSuchId = 9999;
constexpr long long kJob = 55;
// This is the error code expected in the RBS failure line, written in decimal by std::to_string.
constexpr int kNotFound = 0x80001;

class AgentStreamCounts : public AgentStreamsTest {
protected:
    static void subclientSetting(int subclientId, const char* name, const std::string& value)
    {
        setSubclientProp(subclientId, name, value);
    }
};
DB_MODES(AgentStreamCounts);

// ---- the subclient's most streams ----

struct SubclientReader {
    const char* name;
    const char* setting;
    // Both subclient readers share this signature: job, zorbit and app id in, the stream count
    // out, and an optional pointer for the configured value. A table can therefore drive both
    // through one member pointer.
    bool (JMAppMgr::*read)(long long, unsigned long, unsigned long, int&, int*);
    // This is a printf format whose %d takes the app id. The zorbit is fixed at 2 in the text.
    const char* failure;
};

const SubclientReader kSubclientReaders[] = {
    {"streams", ss::kMaxStreams, &JMAppMgr::getNumberOfStreamsForSubclient,
     "Failed to fetch number of streams for zorbitid [2] and appid [%d]"},
    {"snap tape streams", ss::kMaxStreamsForSnapBackup, &JMAppMgr::getNumberOfSnapTapeStreamsForSubclient,
     "Failed to fetch number of snap tape streams for zorbitid [2] and appid [%d]"},
};

std::string failureLine(const SubclientReader& r, int appId)
{
    char text[256];
    // snprintf cuts off at 256 bytes, which is more than the shown formats need once an id is
    // filled in.
    std::snprintf(text, sizeof text, r.failure, appId);
    return text;
}

// A setting of 6 reads back as 6 both ways. A setting of 0 gives 4 streams while the configured
// value is still reported as 0. A null configured pointer is accepted.
TEST_P(AgentStreamCounts, TheSubclientsCountWithZeroMeaningFour)
{
    for (const SubclientReader& r : kSubclientReaders) {
        SCOPED_TRACE(r.name);
        subclientSetting(kDocsSc, r.setting, "6");
        subclientSetting(kDefaultSc, r.setting, "0");
        int streams = -1, configured = -1;
        EXPECT_TRUE((mgr.*r.read)(kJob, kLocalZorbit, kDocsSc, streams, &configured));
        EXPECT_EQ(6, streams);
        EXPECT_EQ(6, configured);
        EXPECT_TRUE((mgr.*r.read)(kJob, kLocalZorbit, kDefaultSc, streams, &configured));
        EXPECT_EQ(4, streams);
        EXPECT_EQ(0, configured) << "the configured value is reported as read";
        EXPECT_TRUE((mgr.*r.read)(kJob, kLocalZorbit, kDefaultSc, streams, nullptr));
        EXPECT_EQ(4, streams);
        // Clearing all subclient settings lets the next reader start from none.
        sql("DELETE FROM APP_SubClientProp");
    }
}

TEST_P(AgentStreamCounts, TheSubclientReadersLogWhatTheyCannotRead)
{
    for (const SubclientReader& r : kSubclientReaders) {
        SCOPED_TRACE(r.name);
        // A subclient without the setting, one without configuration
        // (uninstalled) and one that does not exist.
        addSubclient(6000, kServer, kFsAgent, 0, kDefaultSet, "uninstalled", 0x4);
        subclientSetting(6000, r.setting, "6");
        for (int appId : {kDocsSc, 6000, static_cast<int>(kNoSuchId)}) {
            int streams = -1, configured = -1;
            EvLogCapture capture;
            // Each failure returns false, leaves both outputs at -1 and logs one line naming the
            // app id. That line is tagged AppManager and carries the job id.
            EXPECT_FALSE((mgr.*r.read)(kJob, kLocalZorbit, appId, streams, &configured)) << appId;
            EXPECT_EQ(-1, streams);
            EXPECT_EQ(-1, configured);
            ASSERT_EQ(1u, capture.size()) << allLines(capture);
            EXPECT_EQ(failureLine(r, appId), capture.records()[0].text);
            EXPECT_EQ("AppManager", capture.records()[0].tag);
            EXPECT_EQ(kJob, capture.records()[0].jobId);
        }
        // Subclient 6000 is removed so that the next reader's loop can add it again.
        sql("DELETE FROM APP_Application WHERE id = 6000");
        sql("DELETE FROM APP_SubClientProp");
    }
}

// ---- Oracle, DB2, MS SQL, PostgreSQL ----

TEST_P(AgentStreamCounts, OracleAndDB2AnswerTheirCountOrZero)
{
    // For Oracle the data count 3 is returned as set. A log count of 0 stays 0. An unconfigured or
    // missing subclient also gives 0.
    subclientSetting(kOra1Sc, ss::kOracleDataStreams, "3");
    subclientSetting(kOra1Sc, ss::kOracleLogStreams, "0");
    EXPECT_EQ(3, mgr.getOracleBackupStreams(kOra1Sc, true));
    EXPECT_EQ(0, mgr.getOracleBackupStreams(kOra1Sc, false)) << "0 stays 0";
    EXPECT_EQ(0, mgr.getOracleBackupStreams(kOraX1Sc, true)) << "not configured";
    EXPECT_EQ(0, mgr.getOracleBackupStreams(kNoSuchId, false));

    subclientSetting(kOraX1Sc, ss::kDB2DataStreams, "5");
    subclientSetting(kOraX1Sc, ss::kDB2LogStreams, "7");
    EXPECT_EQ(5, mgr.getDB2BackupStreams(kOraX1Sc, true));
    EXPECT_EQ(0, mgr.getDB2BackupStreams(kOra1Sc, true));
    // The DB2 log count is 1 even though 7 is configured, and it is also 1 for a missing
    // subclient. The data count is 0 when no setting exists.
    EXPECT_EQ(1, mgr.getDB2BackupStreams(kOraX1Sc, false)) << "log streams are always 1";
    EXPECT_EQ(1, mgr.getDB2BackupStreams(kNoSuchId, false));
}

// For MS SQL and PostgreSQL the fallback is 1: with no setting, with a missing subclient, or when
// the value is not a number such as "many". A configured 0 still reads as 0.
TEST_P(AgentStreamCounts, MsSqlAndPostgreSqlStartAtOne)
{
    struct Reader {
        const char* name;
        int (JMAppMgr::*read)(unsigned long, bool);
        const char* data;
        const char* log;
    } readers[] = {
        {"MS SQL", &JMAppMgr::getMSSQLBackupStreams, ss::kMsSqlDataStreams, ss::kMsSqlLogStreams},
        {"PostgreSQL", &JMAppMgr::getPostGresBackupStreams, ss::kPostgreSqlDataStreams, ss::kPostgreSqlLogStreams},
    };
    // The same PostgreSQL subclient is used for both readers, and the settings are cleared at the
    // end of each pass.
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        subclientSetting(kPgSc, r.data, "8");
        subclientSetting(kPgSc, r.log, "0");
        EXPECT_EQ(8, (mgr.*r.read)(kPgSc, true));
        EXPECT_EQ(0, (mgr.*r.read)(kPgSc, false)) << "a configured 0 is what the getter leaves";
        EXPECT_EQ(1, (mgr.*r.read)(kMySqlSc, true)) << "no stream setting";
        EXPECT_EQ(1, (mgr.*r.read)(kNoSuchId, false));
        subclientSetting(kMySqlSc, r.data, "many");
        EXPECT_EQ(1, (mgr.*r.read)(kMySqlSc, true)) << "an unreadable setting";
        sql("DELETE FROM APP_SubClientProp");
    }
}

// ---- Informix ----

struct InformixCase {
    const char* what;
    const char* version;  // null: not recorded
    const char* mode;     // null: not recorded
    const char* maxBar;   // null: not recorded
    int expected;
};

TEST_P(AgentStreamCounts, InformixDataStreamsByModeAndVersion)
{
    // Under mode 1 the maximum is used only above version 11.10, as in 11.50 and 12.10. Otherwise,
    // or when the maximum is missing, it stays 1. Modes 4 and 5 give 1. Modes 0, 2, 3, 6 and -1
    // use the recorded maximum, or 0 when it is missing. A subclient with no mode gives 0.
    const InformixCase cases[] = {
        {"mode 1 at 11.10 does not ask", "11.10.FC1", "1", "8", 1},
        {"mode 1 above 11.1 asks", "11.50.FC9", "1", "8", 8},
        {"mode 1 at 12.10 asks", "12.10.FC2", "1", "8", 8},
        {"mode 1 keeps 1 when the maximum cannot be read", "11.50.FC9", "1", nullptr, 1},
        {"mode 1 with a four-character version parses nothing", "11.5", "1", "8", 1},
        {"mode 1 without a version", nullptr, "1", "8", 1},
        {"mode 4", "11.50.FC9", "4", "8", 1},
        {"mode 5", "10.00", "5", nullptr, 1},
        {"mode 2 asks", "11.10.FC1", "2", "6", 6},
        {"mode 2 without a maximum", "11.10.FC1", "2", nullptr, 0},
        {"mode 0 asks", nullptr, "0", "3", 3},
        {"mode 3 asks", nullptr, "3", "3", 3},
        {"mode 6 asks", nullptr, "6", "2", 2},
        {"mode -1 asks", nullptr, "-1", "2", 2},
        {"no mode", "11.50.FC9", nullptr, "8", 0},
    };
    // Each case gets a new instance and subclient, starting at 701 and 7001, so no setting from an
    // earlier case carries over.
    int instance = 700, subclient = 7000;
    for (const InformixCase& c : cases) {
        SCOPED_TRACE(c.what);
        ++instance;
        ++subclient;
        addInstance(instance, "ifx" + std::to_string(instance));
        addSubclient(subclient, kServer, 62, instance, kDefaultSet, "ifx" + std::to_string(subclient));
        if (c.version)
            setInstanceProp(instance, ss::kInformixVersion, c.version);
        if (c.maxBar)
            setInstanceProp(instance, ss::kInformixMaxBarStreams, c.maxBar);
        if (c.mode)
            subclientSetting(subclient, ss::kInformixBackupMode, c.mode);
        EXPECT_EQ(c.expected, mgr.getInformixBackupStreams(instance, subclient, true));
        // The log-stream answer is 1 for every case, whatever the mode, version or maximum.
        EXPECT_EQ(1, mgr.getInformixBackupStreams(instance, subclient, false)) << "log streams";
    }
}

TEST_P(AgentStreamCounts, InformixLogsTheVersionAndAMissingInstance)
{
    addInstance(701, "ifx");
    setInstanceProp(701, ss::kInformixVersion, "11.50.FC9");
    {
        EvLogCapture capture;
        EXPECT_EQ(1, mgr.getInformixBackupStreams(701, kNoSuchId, false));
        ASSERT_EQ(1u, capture.size()) << allLines(capture);
        // The version text "11.50.FC9" is parsed to 11.5 and printed with six decimals. The line
        // has level 5 and job id 0.
        EXPECT_EQ("getInformixVersion version [11.50.FC9], after parsing versionId[11.500000]",
                  capture.records()[0].text);
        EXPECT_EQ("AppManager", capture.records()[0].tag);
        EXPECT_EQ(5, capture.records()[0].level);
        EXPECT_EQ(0, capture.records()[0].jobId);
    }
    EvLogCapture capture;
    // A missing instance logs two lines: the failed lookup, then an empty version parsed as
    // 0.000000. The log-stream answer is 1 even so.
    EXPECT_EQ(1, mgr.getInformixBackupStreams(kNoSuchId, kNoSuchId, false)) << "log streams even so";
    ASSERT_EQ(2u, capture.size()) << allLines(capture);
    EXPECT_EQ("failed to lookup instance 9999", capture.records()[0].text);
    EXPECT_EQ("getInformixBackupStreams", capture.records()[0].tag);
    EXPECT_EQ("getInformixVersion version [], after parsing versionId[0.000000]", capture.records()[1].text);
}

// ---- Exchange, SQL databases, RBS ----

TEST_P(AgentStreamCounts, ExchangeStreamsNeedTheSubclientAndItsCount)
{
    subclientSetting(kDocsSc, ss::kExchangeStreams, "3");
    int streams = -1;
    // The Exchange count is read from the kExchangeStreams setting of the subclient.
    EXPECT_TRUE(mgr.getNumStreamsForRapidrune(kDocsSc, streams));
    EXPECT_EQ(3, streams);
    streams = -1;
    EXPECT_FALSE(mgr.getNumStreamsForRapidrune(kDefaultSc, streams)) << "no count";
    // A setting stored under an id with no subclient is not enough. The read fails, leaves streams
    // at -1 and logs nothing.
    subclientSetting(kNoSuchId, ss::kExchangeStreams, "3");
    EvLogCapture capture;
    EXPECT_FALSE(mgr.getNumStreamsForRapidrune(kNoSuchId, streams)) << "a count of no subclient";
    EXPECT_EQ(-1, streams);
    EXPECT_TRUE(capture.empty());
}

TEST_P(AgentStreamCounts, SqlLogStreamsOfADatabase)
{
    // The log-stream count comes from the logStreams column of the database's row.
    sql("INSERT INTO APP_SQLDatabase (id, instanceId, name, logStreams) VALUES (41, 304, 'sales', 3)");
    int count = -1;
    EXPECT_TRUE(mgr.getSQLLogsStreamCount(41, count));
    EXPECT_EQ(3, count);
    count = -1;
    EXPECT_FALSE(mgr.getSQLLogsStreamCount(42, count));
    EXPECT_EQ(-1, count);
    // With the table gone the read fails as it does for a missing id, and count stays at -1.
    exec("DROP TABLE APP_SQLDatabase");
    EXPECT_FALSE(mgr.getSQLLogsStreamCount(41, count));
    EXPECT_EQ(-1, count);
}

TEST_P(AgentStreamCounts, RbsStreamsLogAFailedGetterInBraces)
{
    // The RBS count is read from the MS SQL data-stream setting of the subclient.
    subclientSetting(kDocsSc, ss::kMsSqlDataStreams, "2");
    int streams = -1;
    EXPECT_TRUE(mgr.getNumStreamsForRBS(kDocsSc, streams));
    EXPECT_EQ(2, streams);
    {
        EvLogCapture capture;
        EXPECT_FALSE(mgr.getNumStreamsForRBS(kNoSuchId, streams));
        EXPECT_TRUE(capture.empty()) << "a failed lookup is not logged";
    }
    EvLogCapture capture;
    // An existing subclient without the setting fails and logs the error code in braces. A missing
    // subclient fails without any log line.
    EXPECT_FALSE(mgr.getNumStreamsForRBS(kDefaultSc, streams));
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("Failed to get Number Of Streams for RBS. Error {" + std::to_string(kNotFound) + "}",
              capture.records()[0].text);
    EXPECT_EQ("getNumStreamsForRBS", capture.records()[0].tag);
}

}  // namespace agent_stream_counts
}  // namespace
