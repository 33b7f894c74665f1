// The SharePoint documents filter: what a backup of agent type 78 loses,
// by the kind of its backup set, and its failures.
#include "FilterFixture.h"

namespace {

using namespace jof;

// A separate suite name that reuses the fixture and its two modes.
class SharePointFilterTest : public JobOptionFilterTest {};

// Job id that addRunningBackup ties to subclient cfg::kFarmSc, whose backup set is cfg::kFarmSet.
constexpr int kFarmJob = 5001;
// Backup-set property names the SharePoint filter reads. The cases show that "1" means yes, "0"
// means no, and any other text is an unreadable value.
const char* const kSPDatabase = "SharePoint Database Backup Set";
const char* const kSPSiteCollection = "SharePoint Site Collection Backup Set";

// What the backup filter already takes from a type-78 backup with both
// value-tested members on (78 is not a mount-point agent).
const std::vector<std::string> kByBackupFilter = {"followMountPoints", "granularrecovery"};
// Removed from every type-78 backup whose backup set the filter can resolve.
const std::vector<std::string> kLogSwitches = {"doNotTruncateLog", "sybaseSkipFullafterLogBkp", "truncateLogsOnSource",
                                               "enforceTransactionLogUsage"};
// Removed only when the database or site-collection property reads as yes.
const std::vector<std::string> kSynthSwitches = {"runIncrementalBackup", "incLevel", "ignorErrorInSynthFull",
                                                 "verifySynthFull"};

// a is taken by value, so the copy is extended and the constant vectors above stay unchanged.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct SetKindCase {
    const char* what;
    const char* database;        // property values; null: no property
    const char* siteCollection;
    // Whether kSynthSwitches also go in this case.
    bool synthSwitchesGo;
    // Error-level lines expected under the tag BackupFilteredJobOptions.
    std::vector<std::string> errors;
};

// Each case rewrites kFarmSet's properties and runs a type-78 backup. The log switches always go,
// and the synthetic switches go when either kind reads "1". Unreadable flags are logged as errors
// but filterXml still returns 0. "yes" for database counts as no, while "maybe" for the site after
// database "1" still removes the synthetic switches.
TEST_P(SharePointFilterTest, SharePointBackupLosesLogSwitchesAndForDatabasesSyntheticSwitches)
{
    const std::vector<std::string> logLines = {"Do not truncate log", "sybaseSkipFullafterLogBkp is removed for Sharepoint OVU.",
                                               "truncateLogsOnSource is removed for Sharepoint OVU.",
                                               "enforceTransactionLogUsage is removed for Sharepoint OVU."};
    const std::vector<std::string> synthLines = {"Run Incremental backup reset", "Incremental Level reset",
                                                 "ignorErrorInSynthFull is reset.", "verifySynthFull is reset."};
    const SetKindCase cases[] = {
        {"neither kind", nullptr, nullptr, false, {}},
        {"both switched off", "0", "0", false, {}},
        {"database set", "1", nullptr, true, {}},
        {"site collection", nullptr, "1", true, {}},
        {"both", "1", "1", true, {}},
        {"unreadable database flag counts as no", "yes", nullptr, false,
         {"Error in checking whether its a sharepoint DB subclient"}},
        {"unreadable site flag, database set", "1", "maybe", true,
         {"Error in checking whether its a sharepoint Site backupset"}},
    };
    // The job row is added once and kept; only the properties change between cases.
    addRunningBackup(kFarmJob, cfg::kFarmSc);
    for (const SetKindCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Deletes both properties so that a null field in the case really means the property is
        // absent.
        cfg::sql("DELETE FROM APP_BackupSetProp WHERE componentNameId = " + std::to_string(cfg::kFarmSet));
        if (c.database)
            cfg::setBackupSetProp(cfg::kFarmSet, kSPDatabase, c.database);
        if (c.siteCollection)
            cfg::setBackupSetProp(cfg::kFarmSet, kSPSiteCollection, c.siteCollection);

        TMMsg::JobOption options = fullOptions();
        EvLogCapture capture;
        EXPECT_EQ(0, JobOptionsFilterer(kFarmJob, kBackupOp, 78).filterXml(&options));
        std::vector<std::string> removed = concat(kByBackupFilter, kLogSwitches);
        if (c.synthSwitchesGo)
            removed = concat(removed, kSynthSwitches);
        EXPECT_EQ(join(allBut(removed)), join(present(options)));

        std::vector<std::string> lines;
        std::vector<std::string> errors;
        for (const EvLogRecord& r : capture.records()) {
            if (r.tag != "BackupFilteredJobOptions")
                continue;
            // Lines are split by level: errors are collected for c.errors, and every other line
            // must be level 3.
            if (r.level == EvDebug::kErrorLevel) {
                errors.push_back(r.text);
            } else {
                EXPECT_EQ(3, r.level);
                lines.push_back(r.text);
            }
        }
        // The synthetic lines come before the log lines whenever both are written.
        EXPECT_EQ(c.synthSwitchesGo ? concat(synthLines, logLines) : logLines, lines);
        EXPECT_EQ(c.errors, errors);
    }
}

TEST_P(SharePointFilterTest, SharePointRulesTestPresenceOnly)
{
    // Members set to 0 or false still go, unlike the backup filter's value tests.
    addRunningBackup(kFarmJob, cfg::kFarmSc);
    cfg::setBackupSetProp(cfg::kFarmSet, kSPDatabase, "1");
    // Both switches are 0, so the backup filter removes nothing by value, and the expected set is
    // just the log and synthetic switches.
    TMMsg::JobOption options = fullOptions(0, 0);
    WXMessageBase* backup = options.findMessage(kBackupOptions);
    backup->setBool(kDoNotTruncateLog, false);
    backup->setInt(kIncLevel, 0);
    backup->findMessage(kSubObject)->setBool(kVerifySynthFull, false);
    EXPECT_EQ(0, JobOptionsFilterer(kFarmJob, kBackupOp, 78).filterXml(&options));
    EXPECT_EQ(join(allBut(concat(kLogSwitches, kSynthSwitches))), join(present(options)));
}

TEST_P(SharePointFilterTest, SharePointBackupOfACompletedJobFindsItsApplication)
{
    // The running row is gone: the completed backup's row names the subclient.
    cfg::sql("INSERT INTO JMJobStats (jobId, zorbitId, opType) VALUES (5002, 2, 4)");
    cfg::sql("INSERT INTO JMBkpStats (jobId, zorbitId, appId, opType, status) VALUES (5002, 2, 2006, 4, 1)");
    cfg::setBackupSetProp(cfg::kFarmSet, kSPSiteCollection, "1");
    TMMsg::JobOption options = fullOptions();
    EXPECT_EQ(0, JobOptionsFilterer(5002, kBackupOp, 78).filterXml(&options));
    EXPECT_EQ(join(allBut(concat(concat(kByBackupFilter, kLogSwitches), kSynthSwitches))), join(present(options)));
}

// On either failure, filterXml returns the filter's 1 and the backup filter's removals stay. The
// SharePoint filter removes nothing, not even the log switches, and writes one error line;
// filterXml then logs the failing index and code.
TEST_P(SharePointFilterTest, SharePointFailuresReturnOneAndLeaveTheBackupFiltersWork)
{
    struct Case {
        const char* what;
        int jobId;
        const char* error;
    };
    // Job 5003 runs for a subclient that has no configuration row.
    addRunningBackup(5003, 9999);
    const Case cases[] = {
        {"no backup row for the job", 5999, "Error in retrieving backupset job info"},
        {"no application row", 5003, "backupset ptr is null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMMsg::JobOption options = fullOptions();
        EvLogCapture capture;
        // Job 5999 has no backup row at all, while job 5003 has a row whose subclient 9999 has no
        // configuration row.
        EXPECT_EQ(1, JobOptionsFilterer(c.jobId, kBackupOp, 78).filterXml(&options));
        EXPECT_EQ(join(allBut(kByBackupFilter)), join(present(options)));
        EXPECT_EQ(std::vector<std::string>{c.error}, textsWithTag(capture, "BackupFilteredJobOptions"));
        bool reported = false;
        for (const EvLogRecord& r : capture.records())
            if (r.tag == "filterXml" && r.level == EvDebug::kErrorLevel) {
                EXPECT_EQ(" i = 1. Error [1] in filtering job options", r.text);
                reported = true;
            }
        EXPECT_TRUE(reported) << allLines(capture);
    }
}

// The filter is built directly, and no job rows exist for 6000. For restore and other
// administrative operations it returns 0, leaves the message unchanged and logs nothing.
TEST_P(SharePointFilterTest, SharePointFilterActsOnlyForBackups)
{
    // No job rows at all: a restore or administrative job never reads them.
    const int opTypes[] = {kRestoreOp, kOtherAdminOp};
    for (int opType : opTypes) {
        TMMsg::JobOption options = fullOptions();
        const TMMsg::JobOption copy = options;
        MSSharepointDocV2JobOptionsFilter filter(6000, opType, 78);
        EvLogCapture capture;
        EXPECT_EQ(0, filter.FilteredJobOptions(&options)) << opType;
        EXPECT_EQ(copy, options);
        EXPECT_TRUE(capture.empty()) << allLines(capture);
    }
}

// Runs the SharePoint suite in both modes, as the other suites do.
INSTANTIATE_TEST_SUITE_P(Modes, SharePointFilterTest, ::testing::Values(1, 0), modeName);

}  // namespace
