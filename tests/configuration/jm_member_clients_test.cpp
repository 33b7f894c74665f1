// Member clients of multi-node jobs: the rules over the list, its store as
// the job's item 27, and the SharePoint farm's list from subclient content.
#include "support/ConfigFixture.h"

#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/configuration/jmmemberclients/JMMemberClients.h"

#include <list>
#include <memory>
#include <type_traits>
#include <vector>

using namespace cfg;

// Deleting through a JMMemberClients pointer, as the farm test does, must run the derived
// destructor.
static_assert(std::has_virtual_destructor<JMMemberClients>::value, "deleted through base pointers");

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace jm_member_clients {

constexpr int kJob = 501;

// Field 1 is the client id, field 3 the status and field 4 the retry count, while field 2 is
// always 0.
JobManager::MemberClient member(long long clientId, int status, int retries = 0)
{
    JobManager::MemberClient m;
    m.setint64(1, 0, clientId, 368436005, 2438726);
    m.setint64(2, 0, 0, 368436005, 9878009);
    m.setint64(3, 0, status, 368436005, 13488114);
    m.setint64(4, 0, retries, 368436005, 10594119);
    return m;
}

// Wraps the members as field 1 of a MemberClients message. The pretty form is used to store text
// that differs from the plain form the code writes back.
std::string serialized(const std::vector<JobManager::MemberClient>& list, bool pretty = false)
{
    JobManager::MemberClients all;
    all.setlistobject(1, 0, std::vector<WXMessageBase>(list.begin(), list.end()), 365330926, 4330161);
    std::string text;
    all.serialize(text, pretty);
    return text;
}

// (client id, status) of each member, in list order.
std::vector<std::pair<long long, int>> statuses(const JobManager::MemberClients& all)
{
    std::vector<std::pair<long long, int>> out;
    for (const WXMessageBase& m : all.getlistobject(1, 0))
        out.emplace_back(m.getint64(1), static_cast<int>(m.getint64(3)));
    return out;
}

// The stored item 27 of the job, or "(none)".
std::string storedText(int jobId = kJob)
{
    KMManageDBForJM db;
    std::string text;
    return db.getOneRowFromJMMiscTable(jobId, 27, nullptr, &text, nullptr, kLocalZorbit) == 0 ? text : "(none)";
}

// The path goes into string field 8 of the SharePoint item.
std::string sharePointItem(const std::string& path)
{
    EVGui::SharePointItem item;
    item.setstring(8, 26, path, 233964484, 13379646);
    return item.serialize();
}

class MemberClientsTest : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        ASSERT_EQ(0, addMasterRow(kJob));
    }
    // Deletes before inserting, so the job keeps exactly one item-27 row.
    void store(const std::string& text)
    {
        KMManageDBForJM db;
        ASSERT_TRUE(db.deleteRowsFromJMMiscTable(kJob, 27, 0, 0, nullptr, nullptr, kLocalZorbit));
        ASSERT_EQ(0, db.insertOneRowInJMMiscTable(kJob, 27, 0, 0, text.c_str(), nullptr, kLocalZorbit));
    }
    ApplicationId app{2, static_cast<unsigned long long>(kFarmSc)};
};
INSTANTIATE_TEST_SUITE_P(Modes, MemberClientsTest, ::testing::Values(1, 0), modeName);

// An empty list counts as all done (2 with done true) and as not partial, and has no active member
// (1). Item 27 was never stored before, yet afterwards it holds the serialized empty list.
TEST_P(MemberClientsTest, EmptyListIsDoneWithoutFailuresAndHasNoActiveMember)
{
    JMMemberClients members(kJob, app);
    bool done = false, partial = true;
    EXPECT_EQ(2, members.areAllNodesDone(done));
    EXPECT_TRUE(done);
    EXPECT_EQ(2, members.isPartialSucces(partial));
    EXPECT_FALSE(partial);
    JobManager::MemberClient active;
    EXPECT_EQ(1, members.getActiveMemberClient(active, true));
    EXPECT_EQ(JobManager::MemberClients().serialize(), storedText());  // the unchanged list was stored
}

TEST_P(MemberClientsTest, MembersAreWorkedThroughOneActiveAtATime)
{
    // Statuses 3, 1 and 0 make the status-1 member, kFarmMember2, the active one.
    store(serialized({member(kFarmMember1, 3), member(kFarmMember2, 1, 2), member(kStandby, 0)}));
    JMMemberClients members(kJob, app);
    JobManager::MemberClient active;
    EvLogCapture log;
    ASSERT_EQ(2, members.getActiveMemberClient(active, false));
    EXPECT_EQ(kFarmMember2, active.getint64(1));
    const EvLogRecord* line = findLine(log, "ActiveNode: ClientName[cfg-sp2], status[1], retryCount[2]");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ("getActiveMemberClient", line->tag);
    EXPECT_EQ(5, line->level);

    // After status 4 for the active member, asking with true moves on to kStandby, the member
    // still at status 0. Partial is then true and done false.
    EXPECT_EQ(2, members.updateActiveMemberClientStatus(static_cast<JobManager::MemberStatus>(4)));
    ASSERT_EQ(2, members.getActiveMemberClient(active, true));
    EXPECT_EQ(kStandby, active.getint64(1));
    bool partial = false, done = true;
    members.isPartialSucces(partial);
    members.areAllNodesDone(done);
    EXPECT_TRUE(partial);
    EXPECT_FALSE(done);

    // Once status 3 is set, every member is 3 or 4, so the list is done. A new object loaded from
    // the database has no active member left to update, so it returns 1.
    EXPECT_EQ(2, members.updateActiveMemberClientStatus(static_cast<JobManager::MemberStatus>(3)));
    members.areAllNodesDone(done);
    EXPECT_TRUE(done);
    EXPECT_EQ((std::vector<std::pair<long long, int>>{{kFarmMember1, 3}, {kFarmMember2, 4}, {kStandby, 3}}),
              statuses(members.getMemberClients()));
    // Every change was stored: a new object sees the same list.
    JMMemberClients again(kJob, app);
    ASSERT_EQ(2, again.updateFromDB());
    EXPECT_EQ(statuses(members.getMemberClients()), statuses(again.getMemberClients()));
    EXPECT_EQ(1, again.updateActiveMemberClientStatus(static_cast<JobManager::MemberStatus>(4)));
}

TEST_P(MemberClientsTest, NothingToActivateStillRewritesTheStoredList)
{
    // Every member is finished, so there is nothing to activate (1). The stored text still changes
    // from the pretty form to the plain one.
    store(serialized({member(kFarmMember1, 3), member(kFarmMember2, 4)}, true));
    JMMemberClients members(kJob, app);
    EXPECT_EQ(1, members.setNextMemberClientAsActive());
    EXPECT_EQ(serialized({member(kFarmMember1, 3), member(kFarmMember2, 4)}), storedText());
}

TEST_P(MemberClientsTest, ResetSetsEveryMemberBackAndStores)
{
    store(serialized({member(kFarmMember1, 3, 1), member(kFarmMember2, 1, 2)}));
    JMMemberClients members(kJob, app);
    // The reset sets each status to 0 but keeps the retry counts, 1 and 2.
    ASSERT_EQ(2, members.initFromDB());
    EXPECT_EQ(2, members.resetMemberClients());
    EXPECT_EQ(serialized({member(kFarmMember1, 0, 1), member(kFarmMember2, 0, 2)}), storedText());
}

TEST_P(MemberClientsTest, LoadFailuresLeaveTheListInMemory)
{
    store(serialized({member(kFarmMember1, 1)}));
    JMMemberClients members(kJob, app);
    ASSERT_EQ(2, members.updateFromDB());
    const auto before = statuses(members.getMemberClients());

    // A missing row and unreadable text each make updateFromDB return 1, and the loaded list stays
    // as it was.
    KMManageDBForJM db;
    ASSERT_TRUE(db.deleteRowsFromJMMiscTable(kJob, 27, 0, 0, nullptr, nullptr, kLocalZorbit));
    EvLogCapture log;
    EXPECT_EQ(1, members.updateFromDB());
    store("not a message");
    EXPECT_EQ(1, members.updateFromDB());
    EXPECT_EQ(before, statuses(members.getMemberClients()));
    for (const char* text : {"Failed to get the memberInfo row from JMMisc table",
                             "Failed to unserialize the memberNodes string[not a message]"}) {
        const EvLogRecord* line = findLine(log, text);
        ASSERT_NE(nullptr, line) << allLines(log);
        EXPECT_EQ("updateFromDB", line->tag);
        EXPECT_EQ(kJob, line->jobId);
    }
}

TEST_P(MemberClientsTest, AFailedInsertKeepsTheStoredList)
{
    const std::string original = serialized({member(kFarmMember1, 1)});
    store(original);
    JMMemberClients members(kJob, app);
    ASSERT_EQ(2, members.updateFromDB());
    refuse("JMMisc", "INSERT");
    EvLogCapture log;
    // The change is made in memory; its store fails and the stored list stays.
    EXPECT_EQ(2, members.updateActiveMemberClientStatus(static_cast<JobManager::MemberStatus>(3)));
    EXPECT_EQ(original, storedText());
    EXPECT_EQ(1, members.updateInDB());
    const EvLogRecord* line = findLine(log, "Failed to insert the member info row from JMMisc table");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ("updateInDB", line->tag);
    EXPECT_EQ(original, storedText());
}

TEST_P(MemberClientsTest, AFailedDeleteStoresNothing)
{
    const std::string original = serialized({member(kFarmMember1, 1)});
    store(original);
    // With DELETE refused, updateInDB returns 1 and the stored row keeps the original text.
    refuse("JMMisc", "DELETE");
    JMMemberClients members(kJob, app);
    EvLogCapture log;
    EXPECT_EQ(1, members.updateInDB());
    EXPECT_NE(nullptr, findLine(log, "Failed to delete the member info row from JMMisc table")) << allLines(log);
    EXPECT_EQ(original, storedText());
}

class FarmMembersTest : public MemberClientsTest {
protected:
    void SetUp() override
    {
        MemberClientsTest::SetUp();
        // Only kFarm carries the farm property, so subclients of other clients are not treated as
        // farms.
        setClientProp(kFarm, "SharePoint Farm Client", "1");
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, FarmMembersTest, ::testing::Values(1, 0), modeName);

TEST_P(FarmMembersTest, FarmServersComeFromTheSubclientContentSortedOnce)
{
    addSubclientContent(kFarmSc, 21, sharePointItem("\\MB\\12\\SiteA"));
    addSubclientContent(kFarmSc, 21, sharePointItem("\\MB\\7"));
    addSubclientContent(kFarmSc, 21, sharePointItem("\\MB\\12\\SiteB"));
    addSubclientContent(kFarmSc, 5, "other content type");
    // Deleted through the base, as the host holds it.
    std::unique_ptr<JMMemberClients> members = std::make_unique<JMSPPFarmMemberClients>(kJob, app);
    ASSERT_EQ(2, members->initMemberClients());
    EXPECT_EQ((std::vector<std::pair<long long, int>>{{7, 0}, {12, 0}}), statuses(members->getMemberClients()));
    EXPECT_EQ(serialized({member(7, 0), member(12, 0)}), storedText());
}

TEST_P(FarmMembersTest, ContentThatNamesNoServerFailsTheList)
{
    struct Case {
        const char* what;
        std::vector<std::string> entries;
        std::list<int> idsBefore;
        const char* line;
    } cases[] = {
        {"no \\MB\\", {sharePointItem("\\MB\\3"), sharePointItem("\\Sites\\12")}, {3}, nullptr},
        {"not a number", {sharePointItem("\\MB\\x1")}, {}, nullptr},
        {"not a message", {"<plain/>"}, {}, "failed to get subclient files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM APP_SubclientContent");
        for (const std::string& e : c.entries)
            addSubclientContent(kFarmSc, 21, e);
        JMSPPFarmMemberClients farm(kJob, app);
        std::list<int> ids = {99};
        EvLogCapture log;
        EXPECT_FALSE(farm.GetMemberServersForSubClient(ids));
        EXPECT_EQ(c.idsBefore, ids);
        if (c.line)
            EXPECT_NE(nullptr, findLine(log, c.line)) << allLines(log);
        else
            EXPECT_TRUE(log.empty()) << allLines(log);
        log.clear();
        EXPECT_EQ(1, farm.initMemberClients());
        EXPECT_NE(nullptr, findLine(log, "GetMemberServersForSubClient() failed.")) << allLines(log);
    }
    EXPECT_EQ("(none)", storedText());
}

// A subclient of a client that is not a farm returns 0 with a level-5 line. App 9999 resolves to
// no client, returns 1, and stores nothing.
TEST_P(FarmMembersTest, OtherClientsAreNotFarms)
{
    EvLogCapture log;
    JMSPPFarmMemberClients notFarm(kJob, ApplicationId(2, kDocsSc));
    EXPECT_EQ(0, notFarm.initMemberClients());
    const EvLogRecord* line = findLine(log, "Not a SharePoint farm client.");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(5, line->level);

    log.clear();
    JMSPPFarmMemberClients missing(kJob, ApplicationId(2, 9999));
    EXPECT_EQ(1, missing.initMemberClients());
    line = findLine(log, "Failed to fetch the clientId from the appNumber");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ("initMemberClients", line->tag);
    EXPECT_EQ(kJob, line->jobId);
    EXPECT_EQ("(none)", storedText());
}

}  // namespace jm_member_clients
}  // namespace
