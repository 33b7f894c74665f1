// The job-option filters: which filters a job gets, and what the backup,
// administrative and default filters take out of its options; options that
// arrive as text (a text that is not a job option message is refused with a
// reason and the message keeps what it held); separate filterers running at
// once, each on its own thread and message; and the member names the filters
// clear by, known to the message library for the messages that hold them,
// and only for those.
#include "FilterFixture.h"
#include "platform/msg/Messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <type_traits>
#include <typeinfo>

namespace {

using namespace jof;

// A compile-time check; the factory results in the selection test are deleted through
// unique_ptr<JobOptionsFilter>.
static_assert(std::has_virtual_destructor<JobOptionsFilter>::value,
              "the filterer deletes its filters through the base");

enum class Kind { Default, Backup, Admin, SharePoint };

// Compares exact dynamic types; f must not be null, since typeid on a dereferenced null pointer
// throws std::bad_typeid.
Kind kindOf(const JobOptionsFilter* f)
{
    if (typeid(*f) == typeid(BackupJobOptionsFilter))
        return Kind::Backup;
    if (typeid(*f) == typeid(AdminJobOptionsFilter))
        return Kind::Admin;
    if (typeid(*f) == typeid(MSSharepointDocV2JobOptionsFilter))
        return Kind::SharePoint;
    // Any other type must be the default filter; a mismatch fails the test but still returns
    // Default.
    EXPECT_EQ(typeid(*f), typeid(DefaultJobOptionsFilter));
    return Kind::Default;
}

// The expected Kind for filter 0, chosen by operation type, and for filter 1, chosen by app type.
struct SelectionCase {
    int opType;
    int appType;
    Kind first;
    Kind second;
};

// Backup-like operations (kBackupOp, kSynthFullOp, 133) get the backup filter, restores and 105
// the default filter, and the administrative types and 0 the admin filter. App 78 alone gets
// SharePoint second.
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
        SCOPED_TRACE("opType " + std::to_string(c.opType) + " appType " + std::to_string(c.appType));
        JobOptionsFilterer filterer(7, c.opType, c.appType);
        // ASSERT stops the test before [0] or [1] could be read past the end.
        ASSERT_EQ(2u, filterer.getFilters().size());
        EXPECT_EQ(c.first, kindOf(filterer.getFilters()[0]));
        EXPECT_EQ(c.second, kindOf(filterer.getFilters()[1]));

        // The factories must give the same kinds as positions 0 and 1 of the filterer.
        std::unique_ptr<JobOptionsFilter> byJob(JobTypeJobOptionsFilterFactory::GetJobOptionsFilter(7, c.opType, c.appType));
        std::unique_ptr<JobOptionsFilter> byApp(AppTypeJobOptionsFilterFactory::GetJobOptionsFilter(7, c.opType, c.appType));
        EXPECT_EQ(c.first, kindOf(byJob.get()));
        EXPECT_EQ(c.second, kindOf(byApp.get()));
    }
}

// ---- the rules, run through the filterer on the embedded database ----

struct RuleCase {
    const char* what;
    int opType;
    int appType;
    // Nonzero values, including -1, count as on for unlisted agents; 0 is kept.
    long long followMountPoints;
    long long granularRecovery;
    std::vector<std::string> removed;
    std::vector<std::string> lines;  // level-3 lines of tag FilteredJobOptions, in order
};

// The expected set is the present names minus removed; reset lines must match in order, at level 3
// with job 41.
TEST_P(JobOptionFilterTest, BackupAdministrativeAndRestoreRules)
{
    const std::string runInc = "Run Incremental backup reset", incLevel = "Incremental Level reset",
                      mount = "Follow mount points reset", granular = "Granular recovery for backup copy reset";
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
        TMMsg::JobOption options = fullOptions(c.followMountPoints, c.granularRecovery);
        const std::set<std::string> before = present(options);
        std::set<std::string> expected = before;
        for (const std::string& name : c.removed)
            expected.erase(name);

        // The capture starts before construction, so it sees every line; only the
        // FilteredJobOptions tag is compared.
        EvLogCapture capture;
        JobOptionsFilterer filterer(41, c.opType, c.appType);
        EXPECT_EQ(0, filterer.filterXml(&options));
        EXPECT_EQ(join(expected), join(present(options)));
        EXPECT_EQ(c.lines, textsWithTag(capture, "FilteredJobOptions")) << allLines(capture);
        for (const EvLogRecord& r : capture.records())
            if (r.tag == "FilteredJobOptions") {
                EXPECT_EQ(3, r.level);
                EXPECT_EQ(41, r.jobId);
            }
    }
}

// With granular recovery at 0, only the mount-point agent list decides which types keep
// followMountPoints.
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

// The synthetic-full rule comes from the database group. App 33 loses the incremental members only
// after it joins kSynthFullNotSupportedGroup, and membership of the next group number leaves app 1
// untouched.
TEST_P(JobOptionFilterTest, AgentTypesOfTheGroupWithoutSyntheticFullLoseIncrementals)
{
    TMMsg::JobOption options = fullOptions(0, 0);
    EXPECT_EQ(0, JobOptionsFilterer(1, kBackupOp, 33).filterXml(&options));
    EXPECT_EQ(join(present(fullOptions(0, 0))), join(present(options))) << "not in the group yet";

    addToGroup(kSynthFullNotSupportedGroup, 33);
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

// The cleared members are absent after a serialize and unserialize round trip, and the read
// message equals the filtered one.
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

// Filtering never creates backup options or a sub-object, and a member 6 that holds an integer
// keeps its value.
TEST_P(JobOptionFilterTest, AFilterNeverAddsToTheMessage)
{
    // Without backup options, or without their sub-object, nothing is reached or made.
    TMMsg::JobOption bare;
    bare.setString(kOtherOption, "only this");
    const TMMsg::JobOption bareCopy = bare;
    EXPECT_EQ(0, JobOptionsFilterer(1, kBackupOp, 3).filterXml(&bare));
    EXPECT_EQ(bareCopy, bare);

    TMMsg::JobOption noSub = fullOptions();
    noSub.findMessage(kBackupOptions)->remove(kSubObject);
    EXPECT_EQ(0, JobOptionsFilterer(1, kBackupOp, 33).filterXml(&noSub));
    EXPECT_FALSE(noSub.findMessage(kBackupOptions)->has(kSubObject));

    // A member 6 that holds no object is left alone.
    TMMsg::JobOption odd = fullOptions();
    odd.findMessage(kBackupOptions)->setInt(kSubObject, 9);
    EXPECT_EQ(0, JobOptionsFilterer(1, kBackupOp, 33).filterXml(&odd));
    EXPECT_EQ(9, odd.findMessage(kBackupOptions)->getInt(kSubObject));
}

// The nested message has its own constructor arguments; its members are still cleared, because the
// filter finds them by id.
TEST_P(JobOptionFilterTest, BackupOptionsOfOtherNumbersAreStillCleared)
{
    // A host that nests the backup options with numbers of its own: the
    // members are found by id, so they go by id too.
    TMMsg::JobOption options;
    WXMessageBase backup(12, 999);
    backup.setBool(kRunIncrementalBackup, true);
    backup.setInt(kIncLevel, 1);
    options.setMessage(kBackupOptions, backup);
    EXPECT_EQ(0, JobOptionsFilterer(1, kBackupOp, 3).filterXml(&options));
    EXPECT_FALSE(options.findMessage(kBackupOptions)->has(kRunIncrementalBackup));
    EXPECT_FALSE(options.findMessage(kBackupOptions)->has(kIncLevel));
}

// Expected order: two identical [0] lines, then [1] showing the backup filter's output, then the
// after line, all at level 7.
TEST_P(JobOptionFilterTest, FilterXmlLogsTheMessageBeforeEachFilterAndAfter)
{
    TMMsg::JobOption options = fullOptions();
    std::string before, after;
    options.serialize(before, false);
    EvLogCapture capture;
    EXPECT_EQ(0, JobOptionsFilterer(8, kBackupOp, 3).filterXml(&options));
    options.serialize(after, false);
    // App 3 must change the message, or the before and after lines could not be told apart.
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

// A null message gives 0 and a single error line, and each filter also returns 0 for null.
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

// A second pass with the same filterer changes nothing and logs no reset line.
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

INSTANTIATE_TEST_SUITE_P(Modes, JobOptionFilterTest, ::testing::Values(1, 0), modeName);

// A separate suite for options that arrive as text, with the same fixture and modes.
class OptionTextTest : public JobOptionFilterTest {};

// Five bad texts: empty, valid text cut in half, not XML, XML that is not a message, and the
// serialised form of a different message. Each gives its own code, a non-empty reason, and an
// unchanged message. Filtering then works on what the message already held.
TEST_P(OptionTextTest, MalformedTextIsRefusedAndNothingIsLost)
{
    std::string good;
    ASSERT_EQ(0, fullOptions().serialize(good, false));
    std::string otherMessage;
    ASSERT_EQ(0, WXMessageBase(12, 111).serialize(otherMessage, false));
    // A local struct keeps each text with its expected unserialize result.
    const struct {
        const char* what;
        std::string text;
        int result;
    } cases[] = {
        {"empty", "", WXMSG_ERR_MALFORMED},
        {"cut short", good.substr(0, good.size() / 2), WXMSG_ERR_MALFORMED},
        {"not XML", "runIncrementalBackup=1", WXMSG_ERR_MALFORMED},
        {"XML of something else", "<options><runIncrementalBackup/></options>", WXMSG_ERR_NOT_A_MESSAGE},
        {"another message", otherMessage, WXMSG_ERR_WRONG_MESSAGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMMsg::JobOption options = fullOptions();
        const TMMsg::JobOption before = options;
        std::string error;
        // The error string is passed in so the reason can be checked as well as the code.
        EXPECT_EQ(c.result, options.unserialize(c.text, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(before, options) << "the message keeps what it held";
        // Filtering goes on from what the message held.
        EXPECT_EQ(0, JobOptionsFilterer(1, kBackupOp, 3).filterXml(&options));
        EXPECT_EQ(join(allBut({"runIncrementalBackup", "incLevel", "followMountPoints", "granularrecovery"})),
                  join(present(options)));
    }
}

// Text written from a full message and read into an empty one is filtered like the original. The
// administrative filter leaves a single name, joined as "other".
TEST_P(OptionTextTest, TextReadBackIsFilteredLikeTheMessage)
{
    std::string text;
    ASSERT_EQ(0, fullOptions().serialize(text, false));
    TMMsg::JobOption options;
    ASSERT_EQ(0, options.unserialize(text));
    EXPECT_EQ(0, JobOptionsFilterer(1, kAdminRemovesBackupOptionsOp, 33).filterXml(&options));
    EXPECT_EQ("other", join(present(options)));
}

INSTANTIATE_TEST_SUITE_P(Modes, OptionTextTest, ::testing::Values(1, 0), modeName);

// A separate suite for filterers used at the same time, each on its own thread.
class ParallelFiltersTest : public JobOptionFilterTest {};

// A single-threaded pass first records each job's result and remaining names. Then 6 threads each
// run 15 rounds, every round with a fresh message and filterer, and count any difference. The jobs
// cover SharePoint with the database flag, the synthetic-full group (app 125), a restore, the
// administrative removal, and a failing lookup.
TEST_P(ParallelFiltersTest, FilterersOnSeveralThreadsGiveTheSingleThreadedResults)
{
    addToGroup(kSynthFullNotSupportedGroup, 125);
    addRunningBackup(5001, cfg::kFarmSc);
    cfg::setBackupSetProp(cfg::kFarmSet, "SharePoint Database Backup Set", "1");

    struct Job {
        int jobId, opType, appType;
    };
    const Job jobs[] = {
        {5001, kBackupOp, 78}, {11, kBackupOp, 125}, {12, kBackupOp, 1}, {13, kRestoreOp, 78},
        {14, kAdminRemovesBackupOptionsOp, 33}, {5999, kBackupOp, 78},
    };
    // Six jobs; the count is taken from the array so the table can grow.
    constexpr size_t kJobs = sizeof jobs / sizeof jobs[0];
    std::set<std::string> expected[kJobs];
    int expectedResult[kJobs];
    for (size_t j = 0; j < kJobs; ++j) {
        TMMsg::JobOption options = fullOptions();
        expectedResult[j] = JobOptionsFilterer(jobs[j].jobId, jobs[j].opType, jobs[j].appType).filterXml(&options);
        expected[j] = present(options);
    }
    // Makes sure the failure path, result 1, is part of the parallel mix.
    ASSERT_EQ(1, expectedResult[5]) << "job 5999 has no application";

    constexpr int kThreads = 6, kRounds = 15;
    // Atomic because all threads increment it; differences are counted in the threads and checked
    // once after joining.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Each thread cycles through every job from its own starting point; for example,
                // thread 2 in round 5 takes (2+5)%6 = 1, job {11, kBackupOp, 125}.
                const size_t j = static_cast<size_t>(t + round) % kJobs;
                TMMsg::JobOption options = fullOptions();
                JobOptionsFilterer filterer(jobs[j].jobId, jobs[j].opType, jobs[j].appType);
                if (filterer.filterXml(&options) != expectedResult[j] || present(options) != expected[j])
                    ++mismatches;
            }
        });
    // All threads must finish before mismatches is read.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, mismatches.load());
}

INSTANTIATE_TEST_SUITE_P(Modes, ParallelFiltersTest, ::testing::Values(1, 0), modeName);

// Each name is known only to its own message (111 or 325) with the given member id. Clearing with
// false removes only that member (99 stays), true leaves it set, and clearing twice still returns
// OK. In the other message, and in JobOption, the name is refused with WXMSG_ERR_BAD_FIELD and
// nothing is cleared.
TEST(JobOptionMemberNames, ClearedByNameOnlyInTheirOwnMessage)
{
    const struct {
        int messageNumber;
        const char* name;
        int memberId;
    } names[] = {
        {111, "runIncrementalBackup", 16}, {111, "incLevel", 17},          {111, "doNotTruncateLog", 32},
        {111, "sybaseSkipFullafterLogBkp", 37}, {111, "truncateLogsOnSource", 47},
        {325, "followMountPoints", 5},     {325, "verifySynthFull", 9},     {325, "ignorErrorInSynthFull", 10},
        {325, "enforceTransactionLogUsage", 18}, {325, "granularrecovery", 34},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        WXMessageBase owner(12, n.messageNumber);
        owner.setInt(n.memberId, 1);
        // A second member, to prove that clearing by name touches only the named one.
        owner.setInt(99, 1);
        EXPECT_EQ(WXMSG_OK, owner.setMemberTestBit(n.name, true));
        EXPECT_TRUE(owner.isSet(n.memberId)) << "true leaves it set";
        EXPECT_EQ(WXMSG_OK, owner.setMemberTestBit(n.name, false));
        EXPECT_FALSE(owner.isSet(n.memberId));
        EXPECT_TRUE(owner.isSet(99));
        EXPECT_EQ(WXMSG_OK, owner.setMemberTestBit(n.name, false)) << "clearing twice is harmless";

        // Picks whichever of the two message numbers this name does not belong to.
        WXMessageBase other(12, n.messageNumber == 111 ? 325 : 111);
        other.setInt(n.memberId, 1);
        // The member id holds a value here, but the lookup by name still fails, so clearing never
        // falls back to the id.
        EXPECT_EQ(WXMSG_ERR_BAD_FIELD, other.setMemberTestBit(n.name, false));
        EXPECT_TRUE(other.isSet(n.memberId)) << "another message's member stays";
    }
    TMMsg::JobOption options;
    options.setInt(16, 1);
    EXPECT_EQ(WXMSG_ERR_BAD_FIELD, options.setMemberTestBit("runIncrementalBackup", false));
    // Differs only in the case of its first letter; the lookup matches names exactly.
    EXPECT_EQ(WXMSG_ERR_BAD_FIELD, options.setMemberTestBit("RunIncrementalBackup", false));
    // A null name gives the same error code instead of clearing anything.
    EXPECT_EQ(WXMSG_ERR_BAD_FIELD, options.setMemberTestBit(nullptr, false));
    EXPECT_TRUE(options.isSet(16));
}

}  // namespace
