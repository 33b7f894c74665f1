// Links between parent and child jobs: recorded, read by parent and by child,
// their child's status, deleted, and added from several threads at once.
#include "support/DependencyTestSupport.h"

#include "Db/Tbl/JMJobDataLink.h"

#include <atomic>
#include <thread>

// Each test starts from the four links made in SetUp, among jobs that have master rows.
class DataLinks : public DependencyTest {
protected:
    void SetUp() override
    {
        DependencyTest::SetUp();
        // Master rows come first, because ALinkToAJobWithoutAMasterRowIsRefused shows that a link
        // naming a job without one fails to insert.
        for (int job : {100, 101, 102, 103, 200})
            ASSERT_EQ(0, addMasterRow(job));
        // Parent 100: child 101 a virtual machine's (7), 102 another kind;
        // 200 is a second parent of 101; 101 is itself parent of 103.
        ASSERT_TRUE(dep.addDataLink(100, 101, 1000, 1001, link(7), 1));
        // The arguments run parent job, child job, parent appid, child appid, link type and child
        // status, as ARecordedLinkHoldsEveryValue reads them back from this row.
        ASSERT_TRUE(dep.addDataLink(100, 102, 1000, 1002, link(3), 1));
        ASSERT_TRUE(dep.addDataLink(200, 101, 2000, 1001, link(7), 1));
        ASSERT_TRUE(dep.addDataLink(101, 103, 1001, 1003, link(7), 1));
    }

    // Lets the cases use plain numbers for link types; type 0 matches links of every type, as the
    // {100, 0, {101, 102}} case shows.
    static KMJobDataLinkType link(int type) { return static_cast<KMJobDataLinkType>(type); }

    static std::vector<long long> children(long long parent, int type)
    {
        // The -1 seed sits ahead of the results, which getAllDataLinks appends; it is dropped
        // below so that only the appended ids are compared.
        std::vector<long long> out{-1};
        EXPECT_TRUE(JMJobDependency().getAllDataLinks(parent, link(type), &out));
        out.erase(out.begin());
        // Sorted so that the comparisons do not depend on the order in which rows come back.
        std::sort(out.begin(), out.end());
        return out;
    }
};
DB_MODES(DataLinks);

TEST_P(DataLinks, ARecordedLinkHoldsEveryValue)
{
    // Reads the table row directly, without JMJobDependency, to see what addDataLink stored.
    JMJobDataLink t(nullptr);
    t.setWhere("parentJobId = 100 AND childJobId = 102");
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
    const JMJobDataLink_t& r = *t.getDataPtr();
    // No zorbit is passed to addDataLink, yet the row carries the local one.
    EXPECT_EQ(kLocalZorbit, r.zorbitId);
    EXPECT_EQ(1000, r.parentAppid);
    EXPECT_EQ(1002, r.childAppid);
    EXPECT_EQ(3, r.linkType);
    EXPECT_EQ(1, r.childJobStatus);
}

TEST_P(DataLinks, ChildrenOfAParentByType)
{
    struct Case {
        long long parent;
        int type;
        std::vector<long long> children;
    } cases[] = {
        {100, 0, {101, 102}}, {100, 7, {101}}, {100, 3, {102}}, {100, 5, {}}, {200, 0, {101}}, {102, 0, {}},
        {(1LL << 32) + 100, 7, {101}},
    };
    // Type 5 and parent 102 have no links, so both give empty lists. Parent 4294967396, which is
    // (1 << 32) + 100, finds 100's child, so only the low 32 bits of the parent id are matched.
    for (const Case& c : cases)
        EXPECT_EQ(c.children, children(c.parent, c.type)) << c.parent << " type " << c.type;
    // A null output still returns true.
    EXPECT_TRUE(dep.getAllDataLinks(100, link(0), nullptr));
}

TEST_P(DataLinks, TheParentOfAChild)
{
    struct Case {
        long long child;
        int type;
        bool exists;
        long long parent;
    } cases[] = {{101, 0, true, 100}, {101, 7, true, 100}, {102, 3, true, 100}, {102, 7, false, -1}, {104, 0, false, -1}};
    // Job 101 has two parents, 100 and 200, yet 100 is the one reported. When no link matches,
    // false comes back and parent keeps its -1.
    for (const Case& c : cases) {
        long long parent = -1;
        EXPECT_EQ(c.exists, dep.isDataLinkExists(c.child, link(c.type), &parent)) << c.child;
        EXPECT_EQ(c.parent, parent) << c.child;
        // Without a place for the parent the answer is the same.
        EXPECT_EQ(c.exists, dep.isDataLinkExists(c.child, link(c.type), nullptr)) << c.child;
    }
}

TEST_P(DataLinks, EveryParentOfAChildAndItsApplication)
{
    std::vector<long long> parents{-1};
    std::vector<int> apps{-1};
    EXPECT_TRUE(dep.getParentDataLinkForChildJob(101, 0, link(0), &parents, &apps));
    // Unlike children(), nothing is sorted here: the parents follow the -1 seed in the order 100
    // then 200, and the apps line up with them.
    EXPECT_EQ((std::vector<long long>{-1, 100, 200}), parents);
    EXPECT_EQ((std::vector<int>{-1, 1000, 2000}), apps);

    // Another zorbit's links are read only when it is named.
    ASSERT_EQ(0, addMasterRow(101, 3));
    ASSERT_EQ(0, addMasterRow(300, 3));
    // The raw row is zorbit 3, parent 300, child 101, appids 3000 and 1001, type 7 and status 1.
    exec("INSERT INTO JMJobDataLink VALUES (3, 300, 101, 3000, 1001, 7, 1)");
    // Results are appended, so the vector is emptied before each call.
    parents.clear();
    EXPECT_TRUE(dep.getParentDataLinkForChildJob(101, 3, link(7), &parents, nullptr));
    EXPECT_EQ(std::vector<long long>{300}, parents);
    parents.clear();
    // No link of type 3 has child 101, so nothing is appended.
    EXPECT_TRUE(dep.getParentDataLinkForChildJob(101, 0, link(3), &parents, nullptr));
    EXPECT_TRUE(parents.empty());
}

TEST_P(DataLinks, AChildsStatusInAllItsLinks)
{
    EXPECT_TRUE(dep.updateChildJobStatus(101, static_cast<KMJobStatus>(4)));
    // Job 101 is the child in two links, from 100 and from 200, and both take status 4; the links
    // to 102 and 103 keep status 1.
    EXPECT_EQ(2, countRows("JMJobDataLink", "childJobId = 101 AND childJobStatus = 4"));
    EXPECT_EQ(2, countRows("JMJobDataLink", "childJobStatus = 1"));
    // A job that is nobody's child still gives true.
    EXPECT_TRUE(dep.updateChildJobStatus(104, static_cast<KMJobStatus>(4)));

    refuse("JMJobDataLink", "UPDATE");
    EvLogCapture capture;
    // With updates refused, the call fails and logs once, against the child's job id.
    EXPECT_FALSE(dep.updateChildJobStatus(101, static_cast<KMJobStatus>(5)));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(101, capture.records()[0].jobId);
    EXPECT_THAT(capture.records()[0].text,
                ::testing::StartsWith("Failed to update job info in table [JMJobDataLink], for field [childJobStatus] "
                                      "with error [103], ["));
}

TEST_P(DataLinks, DeletingAJobsLinksTakesBothSides)
{
    // Job 101 is the parent in one link and the child in two; all three links go, leaving only 100
    // to 102.
    dep.deleteAllDataLinks(101);
    EXPECT_EQ(1, countRows("JMJobDataLink"));
    EXPECT_EQ(std::vector<long long>{102}, children(100, 0));
    dep.deleteAllDataLinks(104);  // none: nothing to report
    EXPECT_EQ(1, countRows("JMJobDataLink"));

    // Both deletes run and report, whatever the first gave.
    ASSERT_TRUE(dep.addDataLink(102, 103, 1002, 1003, link(7), 1));
    refuse("JMJobDataLink", "DELETE");
    EvLogCapture capture;
    dep.deleteAllDataLinks(102);
    EXPECT_EQ(2u, capture.size());
    EXPECT_TRUE(loggedContaining(capture, "JMJobDependency::deleteAllDataLinks(), Failed to delete rows from the table "
                                "[JMJobDataLink] ErrorCode=[103], Error ["));
    // Neither link went.
    EXPECT_EQ(2, countRows("JMJobDataLink"));
}

TEST_P(DataLinks, ALinkToAJobWithoutAMasterRowIsRefused)
{
    EvLogCapture capture;
    // Job 555 has no master row, so the insert fails; the log is filed against the child and names
    // the parent.
    EXPECT_FALSE(dep.addDataLink(100, 555, 1000, 1555, link(7), 1));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(555, capture.records()[0].jobId);
    EXPECT_THAT(capture.records()[0].text,
                ::testing::MatchesRegex("Failed to insert a database row in table \\[JMJobDataLink\\], Error \\[.*\\]\\. "
                                        "Parent Job ID \\[100\\]"));
}

TEST_P(DataLinks, LinksAddedFromSeveralThreadsAllLand)
{
    constexpr int kThreads = 4;
    constexpr int kLinks = 15;
    // Every child gets its master row first, for the same reason as in SetUp.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLinks; ++i)
            ASSERT_EQ(0, addMasterRow(1000 + t * 100 + i));
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &failed] {
            // Each thread uses its own JMJobDependency. Failures are counted in the atomic and
            // checked after the joins.
            JMJobDependency d;
            for (int i = 0; i < kLinks; ++i) {
                if (!d.addDataLink(100, 1000 + t * 100 + i, 1000, 1, static_cast<KMJobDataLinkType>(7), 1))
                    ++failed;
                // These reads interleave with the other threads' inserts; only their success is
                // checked.
                std::vector<long long> seen;
                if (!d.getAllDataLinks(100, static_cast<KMJobDataLinkType>(7), &seen))
                    ++failed;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, failed.load());
    // 15 links from each of 4 threads makes 60, plus SetUp's type-7 link from 100 to 101, for 61.
    EXPECT_EQ(1 + kThreads * kLinks, countRows("JMJobDataLink", "parentJobId = 100 AND linkType = 7"));
}
