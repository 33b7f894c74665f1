// Which Documentum backup phases a subclient's selections let a job skip,
// and the instance settings a Documentum job reads.
#include "FilerFixture.h"

#include <map>

namespace {

namespace ex = kmobj::exprop;

constexpr int kHost = 10, kDbHost = 11;
constexpr int kInstance = 500, kSubclient = 3001, kOtherInstance = 501;
constexpr int kDocumentumAgent = 127;

// Fixture for the Documentum phase checks. SetUp registers two clients and one Documentum
// subclient on instance kInstance. canSkip pins the subclient to kSubclient, the job id to 77 (it
// comes back as the jobId of log records) and passes no transaction.
class DocumentumPhases : public FilerTest {
protected:
    void SetUp() override
    {
        FilerTest::SetUp();
        addClient(kHost, "dctm-host");
        addClient(kDbHost, "dctm-db");
        addSubclient(kSubclient, kHost, kDocumentumAgent, kInstance);
    }
    // Takes a plain int and casts it to KMDocumentumBkpPhases so that the case table can list
    // phases as numbers; true means the phase is skipped.
    bool canSkip(int phase)
    {
        return mgr.canSkipCurrentDocumentumPhase(static_cast<KMDocumentumBkpPhases>(phase), kSubclient, 77, 0,
                                                 nullptr);
    }
};
DB_MODES(DocumentumPhases);

// The settings of one case: property name to value; "FTI:" and "SA:" give
// content paths (a leading '#' stores the row as a number, which the content
// read refuses).
struct PhaseCase {
    // Label passed to SCOPED_TRACE, so a failing expectation names its case.
    const char* what;
    int phase;
    // Subclient properties keyed by exprop name; the values are strings, so non-numeric text such
    // as "x" or "yes" exercises the failed-read paths.
    std::map<std::string, std::string> settings;
    // Each entry becomes its own kDctmFTIContent row; an empty entry still writes a row, and the
    // phase 3 case with {""} shows such a row counts as no content.
    std::vector<std::string> ftiContent;
    std::vector<std::string> saContent;
    // Written as the instance's kDctmDbType when not null; "2" is the value the cases treat as
    // SQL.
    const char* dbType;  // null: not recorded
    bool skipped;
};

// Rules the table pins down: phases 0, 1 and 14 always run. Phases 2 and 13 are skipped only when
// neither SA nor FTI is selected. Phase 3 needs FTI plus FTI content, 4 needs DB plus a pre
// process, 7 needs DB plus a post process. Phase 5 needs DB unless the type is "2", and phase 6
// needs archive log, SP file or control file unless the type is "2". Phases 8 and 11 need SA plus
// the matching SA process, 9 and 10 need SA plus SA content. Phase 12 runs when FTI or SA has its
// own content.
TEST_P(DocumentumPhases, EachPhaseFollowsItsRule)
{
    // Empty settings for the cases that select nothing.
    const std::map<std::string, std::string> none;
    const PhaseCase cases[] = {
        {"phase 0 always runs", 0, none, {}, {}, nullptr, false},
        {"phase 1 always runs", 1, none, {}, {}, nullptr, false},
        {"phase 14 always runs", 14, none, {}, {}, nullptr, false},
        {"2: FTI without SA runs", 2, {{ex::kDctmBackupFTI, "1"}}, {}, {}, nullptr, false},
        {"2: SA runs", 2, {{ex::kDctmBackupSA, "1"}}, {}, {}, nullptr, false},
        {"2: neither is skipped", 2, {{ex::kDctmBackupSA, "0"}, {ex::kDctmBackupFTI, "0"}}, {}, {}, nullptr, true},
        {"2: a failed SA read falls to FTI", 2, {{ex::kDctmBackupSA, "x"}, {ex::kDctmBackupFTI, "1"}}, {}, {}, nullptr,
         false},
        {"13: as phase 2", 13, none, {}, {}, nullptr, true},
        {"3: FTI with content runs", 3, {{ex::kDctmBackupFTI, "1"}}, {"/fti"}, {}, nullptr, false},
        {"3: FTI without content is skipped", 3, {{ex::kDctmBackupFTI, "1"}}, {}, {"/sa"}, nullptr, true},
        {"3: content without FTI is skipped", 3, {{ex::kDctmBackupFTI, "0"}}, {"/fti"}, {}, nullptr, true},
        {"3: an empty entry is no content", 3, {{ex::kDctmBackupFTI, "1"}}, {""}, {}, nullptr, true},
        {"4: DB with a pre process runs", 4, {{ex::kDctmBackupDB, "1"}, {ex::kDctmPreDbProcess, "pre.sh"}}, {}, {},
         nullptr, false},
        {"4: DB without a pre process is skipped", 4, {{ex::kDctmBackupDB, "1"}}, {}, {}, nullptr, true},
        {"4: a pre process without DB is skipped", 4, {{ex::kDctmPreDbProcess, "pre.sh"}}, {}, {}, nullptr, true},
        {"5: SQL database is skipped", 5, {{ex::kDctmBackupDB, "1"}}, {}, {}, "2", true},
        {"5: other database with DB runs", 5, {{ex::kDctmBackupDB, "1"}}, {}, {}, "1", false},
        {"5: unreadable type counts as not SQL", 5, {{ex::kDctmBackupDB, "1"}}, {}, {}, nullptr, false},
        {"5: DB not selected is skipped", 5, none, {}, {}, "1", true},
        {"6: SP file alone runs", 6, {{ex::kDctmBackupArchiveLog, "0"}, {ex::kDctmSpFileBackup, "1"}}, {}, {}, "1",
         false},
        {"6: control file alone runs", 6, {{ex::kDctmControlFileBackup, "1"}}, {}, {}, "1", false},
        {"6: none of the three is skipped", 6, none, {}, {}, "1", true},
        {"6: SQL database is skipped", 6, {{ex::kDctmBackupArchiveLog, "1"}}, {}, {}, "2", true},
        {"7: DB with a post process runs", 7, {{ex::kDctmBackupDB, "1"}, {ex::kDctmPostDbProcess, "post.sh"}}, {}, {},
         nullptr, false},
        {"7: the pre process does not count", 7, {{ex::kDctmBackupDB, "1"}, {ex::kDctmPreDbProcess, "pre.sh"}}, {}, {},
         nullptr, true},
        {"8: SA with a pre SA process runs", 8, {{ex::kDctmBackupSA, "1"}, {ex::kDctmPreSAProcess, "a"}}, {}, {},
         nullptr, false},
        {"8: SA without it is skipped", 8, {{ex::kDctmBackupSA, "1"}}, {}, {}, nullptr, true},
        {"9: SA with content runs", 9, {{ex::kDctmBackupSA, "1"}}, {}, {"/sa"}, nullptr, false},
        {"10: SA without content is skipped", 10, {{ex::kDctmBackupSA, "1"}}, {"/fti"}, {}, nullptr, true},
        {"9: a failed SA read is skipped", 9, {{ex::kDctmBackupSA, "yes"}}, {}, {"/sa"}, nullptr, true},
        {"9: a failed content read with no content is skipped", 9, {{ex::kDctmBackupSA, "1"}}, {}, {"#1"}, nullptr,
         true},
        {"9: a failed content read keeps the content before it", 9, {{ex::kDctmBackupSA, "1"}}, {}, {"/sa", "#1"},
         nullptr, false},
        {"11: SA with a post SA process runs", 11, {{ex::kDctmBackupSA, "1"}, {ex::kDctmPostSAProcess, "b"}}, {}, {},
         nullptr, false},
        {"11: no SA is skipped", 11, {{ex::kDctmPostSAProcess, "b"}}, {}, {}, nullptr, true},
        {"12: FTI with content runs", 12, {{ex::kDctmBackupFTI, "1"}}, {"/fti"}, {}, nullptr, false},
        {"12: FTI without content falls to SA with content", 12, {{ex::kDctmBackupFTI, "1"}, {ex::kDctmBackupSA, "1"}},
         {}, {"/sa"}, nullptr, false},
        {"12: neither with content is skipped", 12, {{ex::kDctmBackupFTI, "1"}, {ex::kDctmBackupSA, "1"}}, {}, {},
         nullptr, true},
    };
    // Both property tables are emptied on every pass so that no row from an earlier case leaks
    // into the next; clearing APP_InstanceProp is what makes a null dbType mean no recorded type.
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.what);
        sql("DELETE FROM APP_SubClientProp");
        sql("DELETE FROM APP_InstanceProp");
        for (const auto& s : c.settings)
            subclientProp(kSubclient, s.first, s.second);
        // A leading '#' is dropped and the row is written with type 1 instead of 7. For example
        // "#1" stores "1" with type 1, and the content read fails on it. In {"/sa", "#1"} the
        // "/sa" row written first still counts, so phase 9 runs.
        for (const std::string& p : c.ftiContent)
            subclientProp(kSubclient, ex::kDctmFTIContent, p[0] == '#' ? p.substr(1) : p, p[0] == '#' ? 1 : 7);
        for (const std::string& p : c.saContent)
            subclientProp(kSubclient, ex::kDctmSAContent, p[0] == '#' ? p.substr(1) : p, p[0] == '#' ? 1 : 7);
        // The instance row is written only for a non-null dbType, so the null cases reach the path
        // where the type read fails (counted as not SQL for phase 5).
        if (c.dbType)
            instanceProp(kInstance, ex::kDctmDbType, c.dbType);
        EXPECT_EQ(c.skipped, canSkip(c.phase));
    }
}

// With type "2" phase 5 is decided from the type alone. The DB selection holds a non-numeric value
// that would add an error line if read, so the exact five-line log proves the read never happens.
TEST_P(DocumentumPhases, SqlDatabaseSkipsPhaseFiveWithoutReadingTheSelection)
{
    instanceProp(kInstance, ex::kDctmDbType, "2");
    subclientProp(kSubclient, ex::kDctmBackupDB, "unreadable");  // would log an error if read
    EvLogCapture log;
    EXPECT_TRUE(canSkip(5));
    EXPECT_EQ((std::vector<std::string>{
                  "Checking if phase no [5] can be skipped for documentum subclientID [3001]",
                  "Checking DB backup phase for instance [500]",
                  "Checking DB type for instance [500] is [2]",
                  "Phase no [5] skipped for documentum subclientID [3001] with DBType SQL",
                  "Phase no [5] skipped for documentum subclientID [3001]",
              }),
              texts(log));
    // Record 0 carries level 2 and the job id 77 passed by canSkip. Record 2 is tagged by
    // getDocumentumDataBaseType, which shows that phase 5 calls it.
    EXPECT_EQ(2, log.records()[0].level);
    EXPECT_EQ(77, log.records()[0].jobId);
    EXPECT_EQ("canSkipCurrentDocumentumPhase", log.records()[0].tag);
    EXPECT_EQ("getDocumentumDataBaseType", log.records()[2].tag);
}

// A type other than "2" with DB selected lets phase 5 run. The type-check line then includes the
// type, and neither skip line appears.
TEST_P(DocumentumPhases, PhaseFiveOnOtherDatabasesLogsTheTypeChecked)
{
    instanceProp(kInstance, ex::kDctmDbType, "1");
    subclientProp(kSubclient, ex::kDctmBackupDB, "1");
    EvLogCapture log;
    EXPECT_FALSE(canSkip(5));
    EXPECT_TRUE(logged(log, "Checking DB backup phase for instance [500] for DB type [1]"));
    EXPECT_FALSE(logged(log, "Phase no [5] skipped for documentum subclientID [3001]"));
}

// Each selection set to "?" makes its read fail. The phase is then skipped, and an error line with
// kErrorLevel and the canSkipCurrentDocumentumPhase tag names the failed read; the texts must
// match exactly, trailing spaces included.
TEST_P(DocumentumPhases, FailedReadsLogTheirErrorLines)
{
    struct Case {
        int phase;
        std::map<std::string, std::string> settings;
        const char* error;
    };
    const Case cases[] = {
        {3, {{ex::kDctmBackupFTI, "?"}},
         "Error. Failed to check if FTI Backup is selected for Documentum Bkp subclient[3001]. Skipping FTI.."},
        {4, {{ex::kDctmBackupDB, "?"}},
         "Error. Failed to check if DBBackup is selected for Documentum Bkp subclient[3001]. Skipping FTI.."},
        {6, {{ex::kDctmBackupArchiveLog, "?"}},
         "Error. Failed to check if ArchiveLog Backup is selected for Documentum Bkp subclient[3001]. "},
        {6, {{ex::kDctmControlFileBackup, "?"}},
         "Error. Failed to check if Control File Backup is selected for Documentum Bkp subclient[3001]. "},
        {6, {{ex::kDctmSpFileBackup, "?"}},
         "Error. Failed to check if SP File Backup is selected for Documentum Bkp subclient[3001]. Skipping Log file "
         "backup.. "},
        {8, {{ex::kDctmBackupSA, "?"}},
         "Error. Failed to check if SA Backup is selected for Documentum Bkp subclient[3001]. Skipping FTI.."},
    };
    // Type "1" is written once, outside the loop, which clears only subclient rows. It keeps the
    // SQL check of phase 6 from skipping before the selection under test is read.
    instanceProp(kInstance, ex::kDctmDbType, "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        sql("DELETE FROM APP_SubClientProp");
        for (const auto& s : c.settings)
            subclientProp(kSubclient, s.first, s.second);
        // A fresh capture per case, so line() searches only this case's records.
        EvLogCapture log;
        EXPECT_TRUE(canSkip(c.phase));
        const EvLogRecord* error = line(log, c.error);
        ASSERT_NE(nullptr, error);
        EXPECT_EQ(EvDebug::kErrorLevel, error->level);
        EXPECT_EQ("canSkipCurrentDocumentumPhase", error->tag);
    }
}

// The only SA content row is stored as a number, so the content read fails. The error is logged,
// and with no content left phase 9 is skipped.
TEST_P(DocumentumPhases, FailedContentReadIsLoggedAndTheContentDecides)
{
    subclientProp(kSubclient, ex::kDctmBackupSA, "1");
    subclientProp(kSubclient, ex::kDctmSAContent, "1", 1);
    EvLogCapture log;
    EXPECT_TRUE(canSkip(9));
    EXPECT_TRUE(logged(log, "Error. Failed to check SA subclient content for Documentum  subclient[3001]"));
    EXPECT_TRUE(logged(log, "Phase no [9] skipped for documentum subclientID [3001]"));
}

// Subclient 9999 was never added and 3002 is added with flag 0x4. For both, every phase listed
// returns false (run) and nothing is logged, so a subclient that cannot be resolved never causes a
// skip.
TEST_P(DocumentumPhases, SubclientThatCannotBeResolvedRunsEveryPhaseSilently)
{
    addSubclient(3002, kHost, kDocumentumAgent, kInstance, 0, 0x4);  // uninstalled: no configuration
    for (int phase : {2, 5, 9, 12}) {
        EvLogCapture log;
        EXPECT_FALSE(mgr.canSkipCurrentDocumentumPhase(static_cast<KMDocumentumBkpPhases>(phase), 9999, 1, 0, nullptr));
        EXPECT_FALSE(mgr.canSkipCurrentDocumentumPhase(static_cast<KMDocumentumBkpPhases>(phase), 3002, 1, 0, nullptr));
        EXPECT_TRUE(log.empty());
    }
}

// The caller's transaction is passed through. Phase 10 with SA and content runs, and the
// transaction must still commit with 0 afterwards.
TEST_P(DocumentumPhases, ReadsUseTheCallersTransaction)
{
    DBtran tran(false);
    ASSERT_EQ(0, tran.startTran());
    subclientProp(kSubclient, ex::kDctmBackupSA, "1");
    subclientProp(kSubclient, ex::kDctmSAContent, "/sa");
    EXPECT_FALSE(mgr.canSkipCurrentDocumentumPhase(static_cast<KMDocumentumBkpPhases>(10), kSubclient, 1, 0, &tran));
    EXPECT_EQ(0, tran.commitTran(false));
}

// Returns -1 both when the instance has no type row (kInstance) and when the stored value is not
// numeric ("oracle"). The two calls leave exactly two records, the first being the error. A
// numeric value is returned as is and logged with the job id given as the second argument, here 5.
TEST_P(DocumentumPhases, DatabaseTypeIsMinusOneWhenUnreadable)
{
    instanceProp(kOtherInstance, ex::kDctmDbType, "oracle");
    EvLogCapture log;
    EXPECT_EQ(-1, mgr.getDocumentumDataBaseType(kInstance, 5, nullptr));
    EXPECT_EQ(-1, mgr.getDocumentumDataBaseType(kOtherInstance, 5, nullptr));
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ("Error. Failed to get Database type for Documentum", log.records()[0].text);
    EXPECT_EQ("getDocumentumDataBaseType", log.records()[0].tag);

    instanceProp(kInstance, ex::kDctmDbType, "3");
    EXPECT_EQ(3, mgr.getDocumentumDataBaseType(kInstance, 5, nullptr));
    EXPECT_EQ("Checking DB type for instance [500] is [3]", log.records().back().text);
    EXPECT_EQ(5, log.records().back().jobId);
}

// The DB client id is read from the instance property, then resolved to a host name. The presets
// "old" and -5 show that both out-parameters are overwritten on success.
TEST_P(DocumentumPhases, DatabaseClientGivesTheHostName)
{
    instanceProp(kInstance, ex::kDctmDbClientId, std::to_string(kDbHost));
    std::string name = "old";
    int clientId = -5;
    EXPECT_TRUE(mgr.getDocumentumDBClient(kInstance, 1, name, clientId, nullptr));
    EXPECT_EQ("dctm-db.corp", name);
    EXPECT_EQ(kDbHost, clientId);
}

// With no property, the call returns false, sets clientId to 0, leaves the name untouched and logs
// one line. With id 4242, clientId is set to 4242 before the name lookup fails, and the failure
// line names that id.
TEST_P(DocumentumPhases, DatabaseClientFailuresSayWhichReadFailed)
{
    std::string name = "old";
    int clientId = -5;
    {
        EvLogCapture log;
        EXPECT_FALSE(mgr.getDocumentumDBClient(kInstance, 1, name, clientId, nullptr));
        EXPECT_EQ(0, clientId);
        EXPECT_EQ("old", name);
        EXPECT_EQ(std::vector<std::string>{"Failed to get DB client for Documentum Instance [500]."}, texts(log));
    }
    instanceProp(kInstance, ex::kDctmDbClientId, "4242");  // no such client
    EvLogCapture log;
    EXPECT_FALSE(mgr.getDocumentumDBClient(kInstance, 1, name, clientId, nullptr));
    EXPECT_EQ(4242, clientId);
    EXPECT_EQ(std::vector<std::string>{"Failed to get clientName for ID [4242]."}, texts(log));
    EXPECT_EQ("getDocumentumDBClient", log.records()[0].tag);
}

// setBkpAttributeForDocumentum only ORs in bit 50 when ArchiveLog is "1". For example 0x5 becomes
// 0x4000000000005. "0" or no row leaves the value as it was and returns true, and it never clears
// a bit already set. A non-numeric value or an unknown subclient returns false and leaves the
// attributes unchanged.
TEST_P(DocumentumPhases, ArchiveLogAttributeOnlyTurnsItsBitOn)
{
    // 1 << 50.
    const long long kBit50 = 0x4000000000000LL;
    struct Case {
        const char* archiveLog;  // null: never set
        long long before;
        bool result;
        long long after;
    };
    const Case cases[] = {
        {"1", 0x5, true, 0x5 | kBit50},
        {"1", kBit50 | 0x8, true, kBit50 | 0x8},
        {"0", kBit50 | 0x1, true, kBit50 | 0x1},  // nothing is cleared
        {nullptr, 0x2, true, 0x2},
        {"maybe", 0x3, false, 0x3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archiveLog ? c.archiveLog : "never set");
        sql("DELETE FROM APP_SubClientProp");
        if (c.archiveLog)
            subclientProp(kSubclient, ex::kDctmBackupArchiveLog, c.archiveLog);
        long long attributes = c.before;
        EvLogCapture log;
        EXPECT_EQ(c.result, mgr.setBkpAttributeForDocumentum(kSubclient, attributes, nullptr));
        EXPECT_EQ(c.after, attributes);
        if (!c.result) {
            EXPECT_EQ(std::vector<std::string>{"Error. Failed to check if ArchiveLog Backup is selected for Documentum "
                                               "Bkp subclient[3001]. "},
                      texts(log));
        }
    }
    long long attributes = 0x7;
    EXPECT_FALSE(mgr.setBkpAttributeForDocumentum(9999, attributes, nullptr));
    EXPECT_EQ(0x7, attributes);
}

}  // namespace
