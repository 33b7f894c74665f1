// Which filters a job gets, and what the backup, administrative and default
// filters take out of its options.
#include "FilterFixture.h"

#include <memory>
#include <type_traits>
#include <typeinfo>

namespace {

using namespace jof;

// Checked at compile time, so a base without a virtual destructor breaks the build instead of
// leaking silently; the selection test below also deletes factory results through
// unique_ptr<JobOptionsFilter>.
static_assert(std::has_virtual_destructor<JobOptionsFilter>::value,
              "the filterer deletes its filters through the base");

// One value per concrete filter class the tests expect, so a case table can state the expected
// pair of filters without holding type_info objects.
enum class Kind { Default, Backup, Admin, SharePoint };

// Matches the exact dynamic type, so a subclass of one of these classes would not count as its
// base. f must not be null, because typeid on a dereferenced null pointer throws std::bad_typeid.
Kind kindOf(const JobOptionsFilter* f)
{
    if (typeid(*f) == typeid(BackupJobOptionsFilter))
        return Kind::Backup;
    if (typeid(*f) == typeid(AdminJobOptionsFilter))
        return Kind::Admin;
    if (typeid(*f) == typeid(MSSharepointDocV2JobOptionsFilter))
        return Kind::SharePoint;
    // Anything that is not one of the first three types must be the default filter. A mismatch
    // records a failure here, but the function still returns Default.
    EXPECT_EQ(typeid(*f), typeid(DefaultJobOptionsFilter));
    return Kind::Default;
}

// The filterer holds two filters. The first is chosen by operation type and the second by agent
// (app) type; first and second give the expected Kind at index 0 and index 1.
struct SelectionCase {
    int opType;
    int appType;
    Kind first;
    Kind second;
};

// Per the table, kBackupOp, kSynthFullOp and 133 get the backup filter first. Restores and 105 get
// the default filter, and the administrative types and 0 get the admin filter. Only app type 78
// gets the SharePoint filter second, whatever the operation; for example {kRestoreOp, 78} gives
// Default then SharePoint.
TEST(JobOptionsFiltererSelection, FiltersByCategoryThenAppType)
{
    const SelectionCase cases[] = {
        {kBackupOp, 33, Kind::Backup, Kind::Default},
        {kSynthFullOp, 33, Kind::Backup, Kind::Default},
        {133, 1, Kind::Backup, Kind::Default},
        {kBackupOp, 78, Kind::Backup, Kind::SharePoint},
        {kRestoreOp, 33, Kind::Default, Kind::Default},
        {105, 3, Kind::Default, Kind::Default},
        {kRestoreOp, 78, Kind::Default, Kind::SharePoint},
        {kAdminRemovesBackupOptionsOp, 33, Kind::Admin, Kind::Default},
        {kOtherAdminOp, 78, Kind::Admin, Kind::SharePoint},
        {0, 0, Kind::Admin, Kind::Default},
    };
    for (const SelectionCase& c : cases) {
        // Many cases share one test body, so each failure is labelled with the operation and app
        // type that caused it.
        SCOPED_TRACE("opType " + std::to_string(c.opType) + " appType " + std::to_string(c.appType));
        // The job id is fixed at 7 for every case, so only opType and appType vary the selection.
        JobOptionsFilterer filterer(7, c.opType, c.appType);
        // ASSERT ends the test on a wrong count, so indexing [0] and [1] below never reads past
        // the end.
        ASSERT_EQ(2u, filterer.getFilters().size());
        EXPECT_EQ(c.first, kindOf(filterer.getFilters()[0]));
        EXPECT_EQ(c.second, kindOf(filterer.getFilters()[1]));

        // Each factory is called on its own and must agree with the filterer's positions: the
        // job-type factory gives filter 0 and the app-type factory gives filter 1. The test owns
        // and deletes what they return.
        std::unique_ptr<JobOptionsFilter> byJob(JobTypeJobOptionsFilterFactory::GetJobOptionsFilter(7, c.opType, c.appType));
        std::unique_ptr<JobOptionsFilter> byApp(AppTypeJobOptionsFilterFactory::GetJobOptionsFilter(7, c.opType, c.appType));
        EXPECT_EQ(c.first, kindOf(byJob.get()));
        EXPECT_EQ(c.second, kindOf(byApp.get()));
    }
}

// ---- the rules, run through the filterer on the embedded database ----

struct RuleCase {
    // Label passed to SCOPED_TRACE for the case.
    const char* what;
    int opType;
    int appType;
    // Value given to fullOptions for the mount-points member. The table keeps it at 0 and removes
    // it at 1 or -1 for unlisted agents, so the rule tests for nonzero, not for positive.
    long long followMountPoints;
    long long granularRecovery;
    // Member names expected to be gone afterwards; they are compared as a set against present().
    std::vector<std::string> removed;
    std::vector<std::string> lines;  // level-3 lines of tag FilteredJobOptions, in order
};

// Each case starts from a full message, works out the expected set as the names present minus
// removed, then filters with job 41. The reset lines must match in order, at level 3 and with job
// id 41. For example, app type 1 with both switches on loses only granularrecovery, and app type
// 106 keeps granular recovery at 7.
TEST_P(JobOptionFilterTest, BackupAdministrativeAndRestoreRules)
{
    const std::string runInc = "Run Incremental backup reset", incLevel = "Incremental Level reset",
                      mount = "Follow mount points reset", granular = "Granular recovery for backup copy reset";
    // The administrative case removes backupOptions together with every member under it and writes
    // no FilteredJobOptions line. Restores and other administrative jobs change nothing.
    const RuleCase cases[] = {
        {"app type 3 has no synthetic full", kBackupOp, 3, 1, 1,
         {"runIncrementalBackup", "incLevel", "followMountPoints", "granularrecovery"}, {runInc, incLevel, mount, granular}},
        {"app type 105 has no synthetic full", kSynthFullOp, 105, 1, 1,
         {"runIncrementalBackup", "incLevel", "followMountPoints", "granularrecovery"}, {runInc, incLevel, mount, granular}},
        {"app type 1 keeps incrementals and mount points", kBackupOp, 1, 1, 1, {"granularrecovery"}, {granular}},
        {"every listed app type keeps mount points", kBackupOp, 93, 5, 0, {}, {}},
        {"unlisted app type, mount points off", kBackupOp, 35, 0, 0, {}, {}},
        {"unlisted app type, mount points on", kBackupOp, 35, -1, 0, {"followMountPoints"}, {mount}},
        {"app type 106 keeps granular recovery", kBackupOp, 106, 0, 7, {}, {}},
        {"granular recovery off stays", kBackupOp, 1, 0, 0, {}, {}},
        {"restore, no synthetic full app type", kRestoreOp, 3, 1, 1, {}, {}},
        {"restore of SharePoint", kRestoreOp, 78, 1, 1, {}, {}},
        {"administrative 80 drops the backup options", kAdminRemovesBackupOptionsOp, 33, 1, 1,
         {"backupOptions", "runIncrementalBackup", "incLevel", "doNotTruncateLog", "sybaseSkipFullafterLogBkp",
          "truncateLogsOnSource", "subObject", "followMountPoints", "granularrecovery", "verifySynthFull",
          "ignorErrorInSynthFull", "enforceTransactionLogUsage"},
         {}},
        {"other administrative jobs", kOtherAdminOp, 3, 1, 1, {}, {}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The two switches vary per case; the other members come from fullOptions as it builds
        // them.
        TMMsg::JobOption options = fullOptions(c.followMountPoints, c.granularRecovery);
        const std::set<std::string> before = present(options);
        std::set<std::string> expected = before;
        for (const std::string& name : c.removed)
            expected.erase(name);

        // The capture starts before the filterer is built, so it holds lines from construction and
        // from filtering; only the tag FilteredJobOptions is compared.
        EvLogCapture capture;
        JobOptionsFilterer filterer(41, c.opType, c.appType);
        EXPECT_EQ(0, filterer.filterXml(&options));
        // Joining turns both sets into strings, so a failure prints the whole expected and actual
        // lists.
        EXPECT_EQ(join(expected), join(present(options)));
        // On failure every captured line is printed, to show what the filters did log.
        EXPECT_EQ(c.lines, textsWithTag(capture, "FilteredJobOptions")) << allLines(capture);
        for (const EvLogRecord& r : capture.records())
            if (r.tag == "FilteredJobOptions") {
                EXPECT_EQ(3, r.level);
                EXPECT_EQ(41, r.jobId);
            }
    }
}

// Only followMountPoints is on (granular recovery is 0), so this checks the mount-point agent list
// alone: each listed type keeps the member and each unlisted one loses it.
TEST_P(JobOptionFilterTest, OnlyTheListedAgentTypesKeepFollowMountPoints)
{
    const int listed[] = {1, 11, 17, 18, 19, 20, 21, 29, 33, 34, 36, 38, 42, 43, 63, 64, 74, 93};
    const int unlisted[] = {0, 2, 3, 22, 35, 79, 106, 125};
    for (int appType : listed) {
        TMMsg::JobOption options = fullOptions(1, 0);
        EXPECT_EQ(0, JobOptionsFilterer(1, kBackupOp, appType).filterXml(&options));
        EXPECT_EQ(1u, present(options).count("followMountPoints")) << "app type " << appType;
    }
    for (int appType : unlisted) {
        TMMsg::JobOption options = fullOptions(1, 0);
        EXPECT_EQ(0, JobOptionsFilterer(1, kBackupOp, appType).filterXml(&options));
        EXPECT_EQ(0u, present(options).count("followMountPoints")) << "app type " << appType;
    }
}

// Whether synthetic full is supported is read from a database group, not a fixed list. App 33
// keeps runIncrementalBackup and incLevel until it joins kSynthFullNotSupportedGroup. The same
// message is filtered a second time, and it is still the full set after the first run.
TEST_P(JobOptionFilterTest, AgentTypesOfTheGroupWithoutSyntheticFullLoseIncrementals)
{
    TMMsg::JobOption options = fullOptions(0, 0);
    EXPECT_EQ(0, JobOptionsFilterer(1, kBackupOp, 33).filterXml(&options));
    EXPECT_EQ(join(present(fullOptions(0, 0))), join(present(options))) << "not in the group yet";

    addToGroup(kSynthFullNotSupportedGroup, 33);
    // Group numbers are matched exactly, so membership of the next group number leaves app 1
    // untouched, as the last check shows.
    addToGroup(kSynthFullNotSupportedGroup + 1, 1);  // another group's member changes nothing
    EXPECT_EQ(0, JobOptionsFilterer(1, kBackupOp, 33).filterXml(&options));
    std::set<std::string> expected = present(fullOptions(0, 0));
    expected.erase("runIncrementalBackup");
    expected.erase("incLevel");
    EXPECT_EQ(join(expected), join(present(options)));

    TMMsg::JobOption other = fullOptions(0, 0);
    EXPECT_EQ(0, JobOptionsFilterer(1, kBackupOp, 1).filterXml(&other));
    EXPECT_EQ(join(present(fullOptions(0, 0))), join(present(other)));
}

// After a serialize and unserialize round trip, the four cleared members stay absent, the
// untouched text option survives, and the read message equals the filtered one. A cleared member
// is therefore gone from the serialised form, not just set to false.
TEST_P(JobOptionFilterTest, ClearedMembersAreNotSerialised)
{
    TMMsg::JobOption options = fullOptions();
    ASSERT_EQ(0, JobOptionsFilterer(1, kBackupOp, 3).filterXml(&options));
    std::string text;
    ASSERT_EQ(0, options.serialize(text, false));
    TMMsg::JobOption read;
    ASSERT_EQ(0, read.unserialize(text));
    EXPECT_EQ(join(allBut({"runIncrementalBackup", "incLevel", "followMountPoints", "granularrecovery"})),
              join(present(read)));
    EXPECT_EQ("keep me", read.getString(kOtherOption));
    EXPECT_EQ(options, read);
}

TEST_P(JobOptionFilterTest, AFilterNeverAddsToTheMessage)
{
    // Without backup options, or without their sub-object, nothing is reached or made.
    TMMsg::JobOption bare;
    bare.setString(kOtherOption, "only this");
    // A copy of the whole message, so any added member or sub-message would make the comparison
    // fail.
    const TMMsg::JobOption bareCopy = bare;
    EXPECT_EQ(0, JobOptionsFilterer(1, kBackupOp, 3).filterXml(&bare));
    EXPECT_EQ(bareCopy, bare);

    TMMsg::JobOption noSub = fullOptions();
    noSub.findMessage(kBackupOptions)->remove(kSubObject);
    EXPECT_EQ(0, JobOptionsFilterer(1, kBackupOp, 33).filterXml(&noSub));
    // A missing sub-object is not created while its members are being cleared.
    EXPECT_FALSE(noSub.findMessage(kBackupOptions)->has(kSubObject));

    // A member 6 that holds no object is left alone.
    TMMsg::JobOption odd = fullOptions();
    // Member 6 now holds an integer, so the filter must not treat it as a nested message; the
    // value 9 must come through.
    odd.findMessage(kBackupOptions)->setInt(kSubObject, 9);
    EXPECT_EQ(0, JobOptionsFilterer(1, kBackupOp, 33).filterXml(&odd));
    EXPECT_EQ(9, odd.findMessage(kBackupOptions)->getInt(kSubObject));
}

TEST_P(JobOptionFilterTest, BackupOptionsOfOtherNumbersAreStillCleared)
{
    // A host that nests the backup options with numbers of its own: the
    // members are found by id, so they go by id too.
    TMMsg::JobOption options;
    WXMessageBase backup(12, 999);
    backup.setBool(kRunIncrementalBackup, true);
    backup.setInt(kIncLevel, 1);
    options.setMessage(kBackupOptions, backup);
    // App type 3 with a backup is a case that clears both members in the rule table.
    EXPECT_EQ(0, JobOptionsFilterer(1, kBackupOp, 3).filterXml(&options));
    EXPECT_FALSE(options.findMessage(kBackupOptions)->has(kRunIncrementalBackup));
    EXPECT_FALSE(options.findMessage(kBackupOptions)->has(kIncLevel));
}

// filterXml logs the serialised message before each filter as "[i] ..." and once more at the end,
// all at level 7. The expected sequence is two identical [0] lines, then [1] with the backup
// filter's output, then the after line.
TEST_P(JobOptionFilterTest, FilterXmlLogsTheMessageBeforeEachFilterAndAfter)
{
    TMMsg::JobOption options = fullOptions();
    std::string before, after;
    options.serialize(before, false);
    EvLogCapture capture;
    EXPECT_EQ(0, JobOptionsFilterer(8, kBackupOp, 3).filterXml(&options));
    options.serialize(after, false);
    // App 3 must change the message; if before equalled after, the ordering checks below could not
    // tell the lines apart.
    ASSERT_NE(before, after);

    std::vector<EvLogRecord> lines;
    for (const EvLogRecord& r : capture.records())
        if (r.tag == "filterXml")
            lines.push_back(r);
    ASSERT_EQ(4u, lines.size()) << allLines(capture);
    EXPECT_EQ("[0] Xml before filtering : [" + before + "]", lines[0].text);
    EXPECT_EQ("[0] Xml before filtering : [" + before + "]", lines[1].text);
    // The backup filter ran between these two; the default one changed nothing.
    EXPECT_EQ("[1] Xml before filtering : [" + after + "]", lines[2].text);
    EXPECT_EQ("Xml after filtering : [" + after + "]", lines[3].text);
    for (const EvLogRecord& r : lines)
        EXPECT_EQ(7, r.level);
}

// App 78 brings in the SharePoint filter as well. A null message still gives 0 and exactly one
// error line, and no filter is reached. Each filter also accepts null directly and returns 0.
TEST_P(JobOptionFilterTest, NullMessageIsNotFiltered)
{
    EvLogCapture capture;
    JobOptionsFilterer filterer(8, kBackupOp, 78);
    EXPECT_EQ(0, filterer.filterXml(nullptr));
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ(" jobOption is NULL. So not filtering.", capture.records()[0].text);
    EXPECT_EQ("filterXml", capture.records()[0].tag);
    EXPECT_EQ(EvDebug::kErrorLevel, capture.records()[0].level);
    for (JobOptionsFilter* f : filterer.getFilters())
        EXPECT_EQ(0, f->FilteredJobOptions(nullptr));
}

// The same filterer runs twice. The second pass finds nothing to clear and logs no reset line, so
// no state in the filterer alters later runs.
TEST_P(JobOptionFilterTest, RepeatedFilteringAppliesTheSameRules)
{
    TMMsg::JobOption options = fullOptions();
    JobOptionsFilterer filterer(3, kBackupOp, 3);
    EXPECT_EQ(0, filterer.filterXml(&options));
    const TMMsg::JobOption once = options;
    EvLogCapture capture;
    EXPECT_EQ(0, filterer.filterXml(&options));
    EXPECT_EQ(once, options);
    EXPECT_TRUE(textsWithTag(capture, "FilteredJobOptions").empty()) << "nothing left to reset";
}

// Each test in the suite runs once with parameter 1 and once with 0; modeName gives the instances
// their names.
INSTANTIATE_TEST_SUITE_P(Modes, JobOptionFilterTest, ::testing::Values(1, 0), modeName);

}  // namespace
