// The options of file-replication sets (DDR and no-snapshot status,
// recovery points, catalogue data) and the DDR replication set of a snapshot
// subclient: its destination host and its configuration.
#include "ReplicationFixture.h"

#include "support/BusyWriter.h"

#include "jobmanager/JMAppMgr.h"
#include "objmodel/Adapters.h"
#include "platform/db/DBResult.h"
#include "platform/db/Database.h"
#include "platform/db/FaultSeam.h"
#include "platform/event/EvEvent.h"
#include "platform/settings/KMGlobalParam.h"

#include <string>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace replication_set_options {

using namespace replfx;

// Job id passed to getDestHostIdConfiguation and configRepsetForDDRSnapSubclient; the log checks
// expect it back as each captured record's jobId.
constexpr long long kJob = 99;

// Replication set 700 with its pair 15 (client 53); subclient 16 is a file
// system subclient of set 600. Snapshot subclient 3001 (set 600) is tied to
// DDR set 710 whose destination is 53; 3002 to set 711 without a valid
// engine association; 3003 to nothing.
class ReplicationSetOptions : public ReplicationTest {
protected:
    // Adds the four backup sets before the subclients that name them, then writes the DDR
    // properties through seedSettings, so every test starts with 3001 fully tied to set 710, 3002
    // tied to 711 without an engine association, and 3003 untied.
    void SetUp() override
    {
        ReplicationTest::SetUp();
        for (int set : {600, 700, 710, 711})
            addSet(set);
        cfg::addSubclient(15, kDest, kFileReplicationAgent, kDefaultInstance, 700, "pair");
        cfg::addSubclient(16, kSrc, 33, kDefaultInstance, 600, "fs");
        cfg::addSubclient(3001, kSrc, 33, kDefaultInstance, 600, "snap1");
        cfg::addSubclient(3002, kSrc, 33, kDefaultInstance, 600, "snap2");
        cfg::addSubclient(3003, kSrc, 33, kDefaultInstance, 600, "snap3");
        seedSettings();
    }
    // Empties both property tables before writing, so it also serves as a reset:
    // DestinationHostOfTheDDRSet calls it before each case to undo the previous case's UPDATE. It
    // writes no option flags, so set 700 has none until a test calls flags.
    void seedSettings()
    {
        exec("DELETE FROM APP_SubClientProp");
        exec("DELETE FROM APP_BackupSetProp");
        subclientSetting(3001, setting::kDDRRepSet, "710");
        subclientSetting(3002, setting::kDDRRepSet, "711");
        setSetting(710, setting::kFLRDestinationHost, str(kDest));
        setSetting(710, setting::kDDRSnapEngineAssociation, "1");
        setSetting(711, setting::kFLRDestinationHost, str(kDest));
    }
    // Deletes the set's existing option-flags row first, so a repeated call replaces the value
    // instead of adding a second row; the word is stored in decimal, e.g. 0x92040 is written as
    // "598080".
    void flags(int set, unsigned long value)
    {
        exec("DELETE FROM APP_BackupSetProp WHERE componentNameId = " + str(set) +
             " AND attrName = " + cfg::q(setting::kFLROptionFlags));
        setSetting(set, setting::kFLROptionFlags, str(static_cast<long long>(value)));
    }
    JMAppMgr app;
};
// Every test here runs twice, with parameter 1 and with 0; modeName gives each run its name.
INSTANTIATE_TEST_SUITE_P(Modes, ReplicationSetOptions, ::testing::Values(1, 0), modeName);

// Reads one option word through every accessor: bit 0x10000 alone gives DDR status 1, together
// with 0x2000 it gives 2, and 0x2000 alone gives 0; 0x80000 sets no-snapshot and 0x40 allows
// recovery points. The last row, 0x92040 = 0x80000|0x10000|0x2000|0x40, shows the bits are read
// independently.
TEST_P(ReplicationSetOptions, OptionBitsInEveryForm)
{
    struct Case {
        unsigned long flags;
        int ddr;            // the application-number forms
        // -7 here means the backup-set form wrote nothing: with no DDR bit it leaves the status as
        // it was, while the application forms write 0.
        int ddrBySet;       // the backup-set form, status preset to -7
        int noSnapshot;
        bool recoveryPoints;
    };
    const Case cases[] = {
        {0x0, 0, -7, 0, false},
        {0x10000, 1, 1, 0, false},
        {0x2000, 0, -7, 0, false},
        {0x12000, 2, 2, 0, false},
        {0x80000, 0, -7, 1, false},
        {0x40, 0, -7, 0, true},
        {0x80040, 0, -7, 1, true},
        {0x92040, 2, 2, 1, true},
    };
    // Each case rewrites set 700's flags and reads them through its pair subclient 15, as the
    // string "2:15", as the numbers 2 and 15, and by the set id itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        flags(700, c.flags);
        // Resetting to -7 before every call makes a status the call did not write visible.
        int status = -7;
        EXPECT_TRUE(app.GetDDRPropertyStatus("2:15", status));
        EXPECT_EQ(c.ddr, status);
        status = -7;
        EXPECT_TRUE(app.GetDDRPropertyStatus(2, 15, status));
        EXPECT_EQ(c.ddr, status);
        status = -7;
        EXPECT_TRUE(app.GetDDRPropertyStatus(700, status));
        EXPECT_EQ(c.ddrBySet, status);
        status = -7;
        EXPECT_TRUE(app.GetNoSnapShotPropertyStatus("2:15", status));
        EXPECT_EQ(c.noSnapshot, status);
        EXPECT_EQ(c.recoveryPoints, app.isRecoveryPointAllowed(700));
    }
}

// Set 600 carries every option bit, yet subclient 16 belongs to another agent type, so the
// application forms fail. On failure they zero the status; the backup-set form below leaves it
// alone.
TEST_P(ReplicationSetOptions, StatusFailures)
{
    flags(600, 0x92040);
    int status = -7;
    EXPECT_FALSE(app.GetDDRPropertyStatus("2:16", status)) << "a subclient of another agent type";
    EXPECT_EQ(0, status);
    status = -7;
    EXPECT_FALSE(app.GetNoSnapShotPropertyStatus("2:16", status));
    EXPECT_EQ(0, status);
    status = -7;
    EXPECT_FALSE(app.GetDDRPropertyStatus("2:9999", status)) << "no such application";
    EXPECT_EQ(0, status);
    status = -7;
    // A string that does not parse as an application id fails the same way as an unknown one and
    // also zeroes the status.
    EXPECT_FALSE(app.GetDDRPropertyStatus("not a number", status));
    EXPECT_EQ(0, status);
    status = -7;
    EXPECT_FALSE(app.GetDDRPropertyStatus(2, 9999, status));
    EXPECT_EQ(0, status);

    // The backup-set form leaves the status alone when it cannot read.
    status = -7;
    EXPECT_FALSE(app.GetDDRPropertyStatus(999, status)) << "no such backup set";
    EXPECT_EQ(-7, status);
    // A non-numeric flags value makes the backup-set form and the recovery-point check fail,
    // exactly as a missing set does.
    setSetting(711, setting::kFLROptionFlags, "lots");
    EXPECT_FALSE(app.GetDDRPropertyStatus(711, status)) << "flags that are no number";
    EXPECT_EQ(-7, status);
    EXPECT_FALSE(app.isRecoveryPointAllowed(711));
    EXPECT_FALSE(app.isRecoveryPointAllowed(999));

    // A replication set that never had flags: read, none set.
    status = -7;
    EXPECT_TRUE(app.GetDDRPropertyStatus("2:15", status));
    EXPECT_EQ(0, status);
}

// Only the stored value "1" counts as true; "0", a non-number, a value never written and an
// unknown set all give false.
TEST_P(ReplicationSetOptions, CatalogueDataForFullSystemRestore)
{
    setSetting(700, setting::kFLRCatalogDataFullSysRestore, "1");
    setSetting(710, setting::kFLRCatalogDataFullSysRestore, "0");
    setSetting(711, setting::kFLRCatalogDataFullSysRestore, "maybe");
    EXPECT_TRUE(app.isCatalogueDataForFullSystemRestore(700));
    EXPECT_FALSE(app.isCatalogueDataForFullSystemRestore(710));
    EXPECT_FALSE(app.isCatalogueDataForFullSystemRestore(711));
    EXPECT_FALSE(app.isCatalogueDataForFullSystemRestore(600)) << "never set";
    EXPECT_FALSE(app.isCatalogueDataForFullSystemRestore(999));
}

// Subclient 3001 leads to DDR set 710, whose destination host kDest resolves to both a name and an
// id; the cases below break one link of that chain at a time.
TEST_P(ReplicationSetOptions, DestinationHostOfTheDDRSet)
{
    std::string host;
    unsigned long hostId = 0;
    // Opened before the first call and cleared for each case, so every case sees only its own log
    // lines.
    EvLogCapture capture;
    EXPECT_TRUE(app.getDestHostIdConfiguation(kJob, 3001, host, hostId, nullptr));
    EXPECT_EQ("dest.corp", host);
    EXPECT_EQ(static_cast<unsigned long>(kDest), hostId);

    struct Case {
        const char* what;
        unsigned long subclient;
        const char* prepare;  // SQL run first, or null
        std::string line;     // the one line logged, or empty
    };
    const std::string hostName = cfg::q(setting::kFLRDestinationHost);
    const Case cases[] = {
        {"no DDR set", 3003, nullptr, ""},
        {"no such subclient", 9999, nullptr, "Unable to getDestHostIdConfiguation subclientId [9999]."},
        {"engine association not valid", 3002, nullptr, ""},
        {"DDR set unreadable", 3001,
         "UPDATE APP_SubClientProp SET attrVal = 'x' WHERE componentNameId = 3001", "Unable to getDestHostIdConfiguation subclientId [3001]."},
        {"host unreadable", 3001, "UPDATE APP_BackupSetProp SET attrVal = 'x' WHERE componentNameId = 710 AND attrName = ",
         "Unable to getDestHostIdConfiguation repSetId [710]."},
        {"host 0", 3001, "UPDATE APP_BackupSetProp SET attrVal = '0' WHERE componentNameId = 710 AND attrName = ", ""},
        {"host names no client", 3001,
         "UPDATE APP_BackupSetProp SET attrVal = '98' WHERE componentNameId = 710 AND attrName = ",
         "getDestHostIdConfiguation [710] hostId [98] does not resolve."},
        {"host without a host name", 3001,
         "UPDATE APP_BackupSetProp SET attrVal = '52' WHERE componentNameId = 710 AND attrName = ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the seeded properties, undoing the previous case's UPDATE, so each case breaks
        // only its own link.
        seedSettings();
        if (c.prepare) {
            std::string sql = c.prepare;
            // Completing "attrName = " with the host attribute limits the UPDATE to set 710's host
            // row and leaves its engine-association row valid.
            if (sql.back() == ' ')
                sql += hostName;
            exec(sql);
        }
        // Sentinel: any failing call that wrote hostId would change this 7.
        hostId = 7;
        capture.clear();
        EXPECT_FALSE(app.getDestHostIdConfiguation(kJob, c.subclient, host, hostId, nullptr));
        EXPECT_EQ(7u, hostId) << "written only on success";
        // Failures with no log line: no DDR set, an invalid engine association, host 0, and a host
        // that has no host name.
        if (c.line.empty()) {
            EXPECT_TRUE(capture.empty()) << allLines(capture);
            continue;
        }
        // A logged failure produces exactly one record, at level 2, tagged AppManager and carrying
        // the job id.
        ASSERT_EQ(1u, capture.size()) << allLines(capture);
        EXPECT_EQ(c.line, capture.records()[0].text);
        EXPECT_EQ(2, capture.records()[0].level);
        EXPECT_EQ("AppManager", capture.records()[0].tag);
        EXPECT_EQ(kJob, capture.records()[0].jobId);
    }
}

// Set 711 starts with only 0x40 and no engine association, so the destination lookup fails first.
// Configuring adds the DDR bit (status 1) and the association, after which the same lookup
// succeeds and bit 0x40 is still there.
TEST_P(ReplicationSetOptions, ConfiguringTheDDRSetMarksItAndItsEngineAssociation)
{
    flags(711, 0x40);
    EvMessageContainer message;
    message.SetMessageID(5, true);
    std::string host;
    unsigned long hostId = 0;
    EXPECT_FALSE(app.getDestHostIdConfiguation(kJob, 3002, host, hostId, nullptr));
    EXPECT_TRUE(app.configRepsetForDDRSnapSubclient(3002, message, kJob, nullptr));
    EXPECT_EQ(5, message.GetMessageID()) << "untouched on success";
    EXPECT_TRUE(app.getDestHostIdConfiguation(kJob, 3002, host, hostId, nullptr));
    EXPECT_EQ(static_cast<unsigned long>(kDest), hostId);
    int status = -1;
    EXPECT_TRUE(app.GetDDRPropertyStatus(711, status));
    EXPECT_EQ(1, status);
    EXPECT_TRUE(app.isRecoveryPointAllowed(711)) << "the other option bits stay";
}

// Both marks are written on the caller's transaction, so rolling it back removes them together:
// the association stays invalid and set 711 has no DDR bit. Its backup-set read then succeeds but
// leaves the -1 untouched.
TEST_P(ReplicationSetOptions, ConfiguringOnTheCallersTransactionGoesWithIt)
{
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    EvMessageContainer message;
    EXPECT_TRUE(app.configRepsetForDDRSnapSubclient(3002, message, kJob, &tran));
    tran.rollbackTran();
    std::string host;
    unsigned long hostId = 0;
    EXPECT_FALSE(app.getDestHostIdConfiguation(kJob, 3002, host, hostId, nullptr));
    int status = -1;
    EXPECT_TRUE(app.GetDDRPropertyStatus(711, status));
    EXPECT_EQ(-1, status) << "no DDR bit";
}

TEST_P(ReplicationSetOptions, ConfigurationFailuresComeBackInTheMessage)
{
    subclientSetting(16, setting::kDDRRepSet, "999");
    struct Case {
        int subclient;
        int messageId;
    };
    const Case cases[] = {
        {3003, SubclientHelper::kDDRNoRepsetMessage},     // no DDR set
        {16, SubclientHelper::kDDRNoRepsetMessage},       // a set that does not exist
        {9999, SubclientHelper::kDDRNoSubclientMessage},  // no such subclient
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subclient);
        EvMessageContainer message;
        EvLogCapture capture;
        EXPECT_FALSE(app.configRepsetForDDRSnapSubclient(c.subclient, message, kJob, nullptr));
        EXPECT_EQ(c.messageId, message.GetMessageID());
        ASSERT_EQ(1, message.GetArguments()->NoOfArgs());
        EXPECT_EQ(str(c.subclient), message.GetArguments()->First()->GetText());
        ASSERT_EQ(1u, capture.size()) << allLines(capture);
        EXPECT_EQ("Failed to configure DDR Repset for subclient " + str(c.subclient), capture.records()[0].text);
        EXPECT_EQ("AppManager", capture.records()[0].tag);
        EXPECT_EQ(kJob, capture.records()[0].jobId);
    }
    EXPECT_EQ(0, countRows("APP_BackupSetProp", "componentNameId = 999"));
}

// Each failure must leave set 711 exactly as flags(711, 0x40) left it: no DDR bit, bit 0x40 still
// present, and no valid association.
TEST_P(ReplicationSetOptions, FailedConfigurationWritesNeitherMark)
{
    flags(711, 0x40);
    auto failsWithTheWriteMessage = [&](const char* what) {
        SCOPED_TRACE(what);
        EvMessageContainer message;
        EvLogCapture capture;
        EXPECT_FALSE(app.configRepsetForDDRSnapSubclient(3002, message, kJob, nullptr));
        EXPECT_EQ(SubclientHelper::kDDRConfigFailedMessage, message.GetMessageID());
        ASSERT_EQ(1, message.GetArguments()->NoOfArgs());
        EXPECT_EQ("3002", std::string(message.GetArguments()->First()->GetText()));
        EXPECT_TRUE(logged(capture, "Failed to configure DDR Repset for subclient 3002")) << allLines(capture);
        int status = -1;
        EXPECT_TRUE(app.GetDDRPropertyStatus(711, status));
        EXPECT_EQ(-1, status) << "no DDR bit";
        EXPECT_TRUE(app.isRecoveryPointAllowed(711));
        std::string host;
        unsigned long hostId = 0;
        EXPECT_FALSE(app.getDestHostIdConfiguation(kJob, 3002, host, hostId, nullptr)) << "association not valid";
    };

    // The second mark (the second insert) fails: the first goes back with it.
    kmdb::injectFault(kmdb::FaultKind::Insert, "APP_BackupSetProp", DB_STORAGE, 1, 1);
    failsWithTheWriteMessage("the association cannot be written");
    // No insert fault is still armed after the call, so the one that was injected was used up by
    // the configuration.
    EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Insert, "APP_BackupSetProp"));

    // Another writer holds the database past the writer time-out.
    kmdb::setWriterTimeoutMs(100);
    {
        // The writer holds the database only inside this block, so only the call made inside the
        // block meets it.
        BusyWriter writer("", "");
        ASSERT_EQ(0, writer.startCode());
        failsWithTheWriteMessage("a busy writer");
    }
    kmdb::setWriterTimeoutMs(5000);

    // A stored option word that is no number.
    flags(711, 0x40);
    exec("UPDATE APP_BackupSetProp SET attrVal = 'lots' WHERE componentNameId = 711 AND attrName = " +
         cfg::q(setting::kFLROptionFlags));
    EvMessageContainer message;
    EXPECT_FALSE(app.configRepsetForDDRSnapSubclient(3002, message, kJob, nullptr));
    EXPECT_EQ(SubclientHelper::kDDRConfigFailedMessage, message.GetMessageID());
    // With an unreadable option word the call fails before it stores any engine-association row.
    EXPECT_EQ(0, countRows("APP_BackupSetProp", "componentNameId = 711 AND attrName = " +
                                                    cfg::q(setting::kDDRSnapEngineAssociation)));
}

}  // namespace replication_set_options
}  // namespace
