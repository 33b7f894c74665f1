// The eight software-update status lists of a database facade object: empty
// until filled, filled per object, code 29 placed by a local setting.
#include "support/JmTestSupport.h"
#include "jobmanager/KMManageDBForJM.h"

#include <algorithm>
#include <memory>
#include <vector>

using StatusList = std::vector<JobManager::KMFerlinUpdateStatus>;

// Reads the eight private status lists of KMManageDBForJM and finds a status's category by
// searching the lists in the order 1, 2, 7, 6, 3, 5, 4, 8, so a code that stands on two lists gets
// the list searched first. The tests use it to show several things. A new object's lists are
// empty. PopulateJMStatusList fills them sorted, with each code once. Code 29 is appended to list
// 3 or list 8 according to the EventManager setting ContinueAfterDBupdateFail. A second fill
// appends everything again. Each object keeps lists of its own.
struct KMManageDBForJMInspector {
    static const StatusList& list(const KMManageDBForJM& m, int category)
    {
        switch (category) {
        case 1: return m.m_statusCategory1;
        case 2: return m.m_statusCategory2;
        case 3: return m.m_statusCategory3;
        case 4: return m.m_statusCategory4;
        case 5: return m.m_statusCategory5;
        case 6: return m.m_statusCategory6;
        case 7: return m.m_statusCategory7;
        // Any category outside 1 to 7, including 0, falls through to list 8.
        default: return m.m_statusCategory8;
        }
    }
    // The category a status gets: the first list, in the update-status
    // operations' search order, that holds it; 0 when none does.
    static int category(const KMManageDBForJM& m, int status)
    {
        // For example, code 1 stands in both list 2 and list 5; list 2 is searched first, so code
        // 1 is reported as category 2.
        for (int c : {1, 2, 7, 6, 3, 5, 4, 8}) {
            const StatusList& l = list(m, c);
            if (std::find(l.begin(), l.end(), static_cast<JobManager::KMFerlinUpdateStatus>(status)) != l.end())
                return c;
        }
        return 0;
    }
    // Counts occurrences, so a test can show a code standing on two lists or appended twice.
    static int count(const StatusList& l, int status)
    {
        return static_cast<int>(std::count(l.begin(), l.end(), static_cast<JobManager::KMFerlinUpdateStatus>(status)));
    }
};
using Inspect = KMManageDBForJMInspector;

class StatusCategories : public DbTest {};

TEST_F(StatusCategories, ANewObjectPutsEveryStatusInCategoryZero)
{
    KMManageDBForJM m;
    for (int c = 1; c <= 8; ++c)
        EXPECT_TRUE(Inspect::list(m, c).empty()) << c;
    for (int status : {1, 8, 29, 2036, 8007})
        EXPECT_EQ(0, Inspect::category(m, status)) << status;
}

TEST_F(StatusCategories, EachCategoryHoldsItsCodesInAscendingOrder)
{
    KMManageDBForJM m;
    m.PopulateJMStatusList();
    // Sizes without code 29, which comes last in the list it joins.
    const size_t sizes[] = {0, 36, 43, 156, 18, 25, 10, 4, 9};
    for (int c = 1; c <= 8; ++c) {
        StatusList l = Inspect::list(m, c);
        // No setting is written in this test, so 29 takes list 3 and sits last, after the sorted
        // codes.
        if (c == 3) {
            ASSERT_FALSE(l.empty());
            EXPECT_EQ(29, l.back());
            l.pop_back();
        }
        EXPECT_EQ(sizes[c], l.size()) << "category " << c;
        EXPECT_TRUE(std::is_sorted(l.begin(), l.end())) << "category " << c;
        EXPECT_EQ(l.end(), std::adjacent_find(l.begin(), l.end())) << "each code once, category " << c;
    }
    const struct {
        int status, category;
    } cases[] = {
        {1, 2},    {8, 1},    {2036, 7}, {0, 0},    {12, 0},   {29, 3},   {2, 4},    {6, 5},
        {36, 6},   {45, 8},   {3012, 8}, {5012, 2}, {8002, 3}, {8006, 5}, {8005, 4}, {7001, 6},
        {8003, 1}, {8007, 7}, {68, 0},   {9999, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.category, Inspect::category(m, c.status)) << c.status;
    // Code 1 is also on list 5, yet category() reports 2 for it because list 2 is searched first.
    EXPECT_EQ(1, Inspect::count(Inspect::list(m, 5), 1)) << "code 1 stands in category 5's list too";
}

TEST_F(StatusCategories, Code29FollowsTheEventManagerSetting)
{
    const struct {
        const char* value;  // null: no setting
        int category;
    } cases[] = {{nullptr, 3}, {"0", 3}, {"1", 8}, {"7", 8}, {"-1", 8}, {"yes", 3}};
    for (const auto& c : cases) {
        // The setting is removed first, so a case without a value does not see the previous case's
        // value.
        KMGlobalParam().remove(kmpiSettingName("EventManager", "ContinueAfterDBupdateFail"));
        if (c.value) {
            ASSERT_EQ(0, setLocalConfig("EventManager", "ContinueAfterDBupdateFail", c.value));
        }
        KMManageDBForJM m;
        m.PopulateJMStatusList();
        EXPECT_EQ(c.category, Inspect::category(m, 29)) << (c.value ? c.value : "none");
        EXPECT_EQ(1, Inspect::count(Inspect::list(m, 3), 29) + Inspect::count(Inspect::list(m, 8), 29))
            << "in exactly one list";
    }
}

TEST_F(StatusCategories, ASecondCallAppendsAgainAndReadsTheSettingAgain)
{
    KMManageDBForJM m;
    m.PopulateJMStatusList();
    ASSERT_EQ(0, setLocalConfig("EventManager", "ContinueAfterDBupdateFail", "1"));
    m.PopulateJMStatusList();
    // List 1's 36 codes appended twice give 72, which shows the second call does not clear the
    // lists first.
    EXPECT_EQ(72u, Inspect::list(m, 1).size());
    EXPECT_EQ(2, Inspect::count(Inspect::list(m, 1), 8));
    EXPECT_EQ(2, Inspect::count(Inspect::list(m, 2), 1));
    EXPECT_EQ(1, Inspect::count(Inspect::list(m, 3), 29)) << "first call";
    EXPECT_EQ(1, Inspect::count(Inspect::list(m, 8), 29)) << "second call";
    // Code 29 now stands on both list 3 and list 8, and the search order reports 3.
    EXPECT_EQ(3, Inspect::category(m, 29)) << "category 3 is searched before 8";
    EXPECT_EQ(2, Inspect::category(m, 1));
}

TEST_F(StatusCategories, ObjectsKeepTheirOwnLists)
{
    auto filled = std::make_unique<KMManageDBForJM>();
    KMManageDBForJM other;
    filled->PopulateJMStatusList();
    EXPECT_EQ(2, Inspect::category(*filled, 1));
    EXPECT_EQ(0, Inspect::category(other, 1));
    other.PopulateJMStatusList();
    // Destroying the filled object leaves the other object's lists intact and readable.
    filled.reset();
    EXPECT_EQ(36u, Inspect::list(other, 1).size());
    EXPECT_EQ(7, Inspect::category(other, 2036));
}
