// Whether jobs of the local zorbit run through a media agent: the name as a
// LIKE pattern (quotes escaped), suspended jobs, storage policies, failures.
#include "RunningJobRows.h"

namespace rj {
namespace {

// Each test gets its own KMManageDBForJM, and the suite runs once for mode 1 and once for mode 0,
// so every expectation below must hold in both modes.
class MediaAgentChecks : public RunningJobsTest {
protected:
    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, MediaAgentChecks, ::testing::Values(1, 0), modeName);

TEST_P(MediaAgentChecks, BackupsAndRestoresByNameZorbitAndState)
{
    liveBackup(101, 2, 7, 1, 1000, "mediaAgentName='ma-one'");
    // State 5 is treated as suspended here: ma-suspended matches only while ignoreSuspended is
    // false.
    liveBackup(102, 2, 7, 5, 1000, "mediaAgentName='ma-suspended'");
    // Zorbit 3 rather than 2; the cases expect this name never to match, whatever the flag.
    liveBackup(103, 3, 7, 1, 1000, "mediaAgentName='ma-other-zorbit'");
    // The SQL literal doubles the quote, so the stored value is O'Brien-ma; the case asks with a
    // single quote, so the method must escape it before building its LIKE pattern.
    liveBackup(104, 2, 7, 1, 1000, "mediaAgentName='O''Brien-ma'");
    // The value carries two trailing blanks; the cases show that asking with none or one blank
    // matches, but asking with three does not.
    liveBackup(105, 2, 7, 1, 1000, "mediaAgentName='ma-trail  '");
    liveRestore(201, 2, "mediaAgent='ma-reader'");
    // Restore 202 is put in state 14, which the cases drop when ignoreSuspended is true, just like
    // backup state 5.
    liveRestore(202, 2, "mediaAgent='ma-held'", 14);

    // Each case gives the backup and restore answers expected for a name; the combined check is
    // expected to be their OR. For example, "ma-%" with the flag set matches ma-one (backup) and
    // ma-reader (restore), but not ma-held, which is in state 14.
    const struct {
        const char* name;
        bool ignoreSuspended, backup, restore;
    } cases[] = {
        {"ma-one", false, true, false},
        {"MA-ONE", false, true, false},  // names compare without case
        {"ma-suspended", false, true, false},
        {"ma-suspended", true, false, false},
        {"ma-other-zorbit", false, false, false},
        {"O'Brien-ma", false, true, false},
        {"ma-reader", true, false, true},
        {"ma-held", false, false, true},
        {"ma-held", true, false, false},
        {"ma-%", true, true, true},        // a wildcard matches as a pattern
        {"ma-on_", false, true, false},
        {"ma-on", false, false, false},    // a name is not a prefix
        {"MA-Trail", false, true, false},  // trailing blanks of the value do not keep it from matching
        {"ma-trail ", false, true, false},
        {"ma-trail   ", false, false, false},
        {"ma-[or]ne", false, true, false},
        {"' OR 1=1 --", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        // A fresh capture per case keeps a log line from one name from being charged to the next.
        EvLogCapture capture;
        EXPECT_EQ(c.backup, db.areBackupsRunningForMediaAgent(c.name, c.ignoreSuspended)) << c.name;
        EXPECT_EQ(c.restore, db.areRestoresRunningForMediaAgent(c.name, c.ignoreSuspended)) << c.name;
        // Policy 0 is passed, and no administrative rows exist in this test, so only backups and
        // restores can make the combined check true.
        EXPECT_EQ(c.backup || c.restore, db.areJobsRunningForMediaAgent(c.name, 0, c.ignoreSuspended)) << c.name;
        // Neither a match nor a miss may log anything; only failed reads write to the log.
        EXPECT_TRUE(capture.empty()) << lines(capture);
    }
}

TEST_P(MediaAgentChecks, AdministrativeJobsBySourceOrDestinationTypeAndPolicy)
{
    // Operation type 11 with both a source and a destination agent; archGrpID 20 is the policy the
    // cases narrow by.
    liveAdmin(301, 2, 11, "srcMediaAgent='src-ma'|destMediaAgent='dst-ma'|archGrpID=20");
    // Type 74 has an empty source and state 5, so it matches only by destination and only while
    // ignoreSuspended is false.
    liveAdmin(302, 2, 74, "srcMediaAgent=''|destMediaAgent='copy-ma'|archGrpID=21", 5);
    liveAdmin(303, 2, 12, "srcMediaAgent='other-type-ma'");
    // A 3000-character name checks that the name is passed whole: the same name less one character
    // must not match.
    const std::string longName(3000, 'n');
    liveAdmin(304, 2, 13, "srcMediaAgent='" + longName + "'|archGrpID=22");

    const struct {
        int opType;
        std::string name;
        unsigned long policy;
        bool ignoreSuspended, expected;
    } cases[] = {
        {11, "src-ma", 0, false, true},
        {11, "dst-ma", 0, false, true},   // the destination alone matches
        {11, "DST-MA", 0, false, true},
        {11, "dst-ma", 20, false, true},
        {11, "dst-ma", 21, false, false},
        {13, "dst-ma", 0, false, false},
        {74, "copy-ma", 21, false, true},
        {74, "copy-ma", 21, true, false},
        {12, "other-type-ma", 0, false, true},
        {13, longName, 22, false, true},   // a long name is neither cut nor overflows
        {13, longName.substr(1), 22, false, false},
    };
    // The failure message shows only the first 20 characters, so the long name does not flood the
    // output.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, db.areAdminTypeJobsRunningForMediaAgent(static_cast<KMOpType>(c.opType),
                                                                       c.name.c_str(), c.policy, c.ignoreSuspended))
            << c.opType << " " << c.name.substr(0, 20) << " " << c.policy;

    // Of the administrative types only 11, 13 and 74 count; the policy
    // narrows only them.
    EXPECT_TRUE(db.areJobsRunningForMediaAgent("copy-ma", 21, false));
    // copy-ma's only job is under policy 21, so asking for policy 20 filters it out.
    EXPECT_FALSE(db.areJobsRunningForMediaAgent("copy-ma", 20, false));
    // Type 12 matches when asked for directly, but the combined check leaves it out.
    EXPECT_FALSE(db.areJobsRunningForMediaAgent("other-type-ma", 0, false));
    EXPECT_TRUE(db.areJobsRunningForMediaAgent(longName.c_str(), 22, false));
    // Job id 101 is reused for a backup on copy-ma. Policy 99 and ignoreSuspended true would
    // exclude job 302, so only the backup can make the next check true.
    liveBackup(101, 2, 7, 1, 1000, "mediaAgentName='copy-ma'");
    EXPECT_TRUE(db.areJobsRunningForMediaAgent("copy-ma", 99, true)) << "a backup counts whatever its policy";
}

TEST_P(MediaAgentChecks, FailedReadsAreLoggedAndAnswerNo)
{
    liveBackup(101, 2, 7, 1, 1000, "mediaAgentName='ma'");
    liveRestore(201, 2, "mediaAgent='ma'");
    liveAdmin(301, 2, 11, "srcMediaAgent='ma'");
    // Renaming away each media-agent column makes the backup, restore and administrative reads all
    // fail.
    breakColumn("JMBkpJobInfo", "mediaAgentName");
    breakColumn("JMRstJobInfo", "mediaAgent");
    breakColumn("JMAdminJobInfoTable", "srcMediaAgent");
    EvLogCapture capture;
    // Although matching rows exist, a failed read counts as no job.
    EXPECT_FALSE(db.areJobsRunningForMediaAgent("ma", 0, true));
    const std::string error = "Error [1001] = The statement could not be run: no such column: ";
    for (const std::string& text :
         {"KMManageDBForJM::areBackupsRunningForMediaAgent() Get one row failed for Media Agent [ma]. " + error + "mediaAgentName",
          "KMManageDBForJM::areRestoresRunningForMediaAgent() Get one row failed for Media Agent [ma]. " + error + "mediaAgent",
          "KMManageDBForJM::areAdminTypeJobRunningForMediaAgent() Get one row failed for Media Agent [ma]. " +
              error + "srcMediaAgent"}) {
        const EvLogRecord* line = findLine(capture, text);
        ASSERT_NE(nullptr, line) << text << "\n" << lines(capture);
        // These failure lines carry an empty tag.
        EXPECT_EQ("", line->tag);
    }
    // One line each for backups and restores, plus one per administrative type queried.
    EXPECT_EQ(5u, capture.size()) << "three administrative types asked";
}

}  // namespace
}  // namespace rj
