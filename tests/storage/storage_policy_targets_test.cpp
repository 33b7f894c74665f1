// The storage policies a subclient's jobs write to: the per-job cache first,
// then the configuration; a subclient's own policies and the subclients of a
// policy.
#include "StoragePolicyFixture.h"

#include "platform/records/ArchiveGroupKinds.h"

#include <list>
#include <vector>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace storage_policy_targets {

using namespace storagefx;

// The job whose master row SetUp adds and under which cache() stores policies.
constexpr long long kJob = 9001;

class StoragePolicyTargets : public StoragePolicyTest {
protected:
    void SetUp() override
    {
        StoragePolicyTest::SetUp();
        ASSERT_EQ(0, addMasterRow(static_cast<int>(kJob)));
    }
    // Stores a cached policy for kJob under the operation type, level and kind given, and fails
    // the test if the save fails.
    void cache(int opType, int lvl, int kind, int policy)
    {
        ASSERT_TRUE(KMManageDBForJM().saveArchGroupIdForJob(kJob, op(opType), level(lvl), kind, policy));
    }
    JMAppMgr app;
};
INSTANTIATE_TEST_SUITE_P(Modes, StoragePolicyTargets, ::testing::Values(1, 0), modeName);

TEST_P(StoragePolicyTargets, DataPolicyFromTheConfigurationLeavesFromCacheAlone)
{
    struct Case {
        int subclient;
        bool found;
        unsigned long policy;
    };
    // 1003 has no policy; 1004 only a log policy, which takes its data.
    const Case cases[] = {{1001, true, 5}, {1002, true, 5}, {1003, false, 0}, {1004, true, 7}, {9999, false, 0}};
    for (const Case& c : cases) {
        // The configuration path leaves fromCache as it was, so both starting values are tried.
        for (const bool before : {false, true}) {
            unsigned long policy = 0;
            bool fromCache = before;
            // The application number is passed as text here, and as the pair 2 and subclient id in
            // the overload below; both must agree.
            EXPECT_EQ(c.found, app.getDataTargArchGrpID(kJob, appNumber(c.subclient).c_str(), &policy, op(4),
                                                        level(1), fromCache))
                << c.subclient;
            EXPECT_EQ(c.policy, policy) << c.subclient;
            EXPECT_EQ(before, fromCache) << c.subclient;
            policy = 0;
            EXPECT_EQ(c.found, app.getDataTargArchGrpID(kJob, 2, c.subclient, &policy, op(4), level(1), fromCache));
            EXPECT_EQ(c.policy, policy) << c.subclient;
        }
    }
    unsigned long policy = 0;
    bool fromCache = false;
    // Text that is not a number finds no subclient, so the call returns false.
    EXPECT_FALSE(app.getDataTargArchGrpID(kJob, "not a number", &policy, op(4), level(1), fromCache));
}

TEST_P(StoragePolicyTargets, CachedPolicyWinsOverAChangedConfiguration)
{
    // The cached 7 is stored before the configuration changes to 4; lookups at the cached level
    // must still give 7 and set fromCache.
    cache(4, 1, KM_DATA_ARCHIVE_GROUP, 7);
    setDataPolicy(1001, 4);
    unsigned long policy = 0;
    bool fromCache = false;
    EXPECT_TRUE(app.getDataTargArchGrpID(kJob, appNumber(1001).c_str(), &policy, op(4), level(1), fromCache));
    EXPECT_EQ(7u, policy);
    EXPECT_TRUE(fromCache);
    fromCache = false;
    EXPECT_TRUE(app.getDataTargArchGrpID(kJob, 2, 1001, &policy, op(4), level(1), fromCache));
    EXPECT_EQ(7u, policy);
    EXPECT_TRUE(fromCache);
    // Another level is not cached: the configuration as it now stands.
    fromCache = false;
    // Only level 1 was cached, so level 2 reads the configuration as it now stands and gives 4
    // without setting fromCache.
    EXPECT_TRUE(app.getDataTargArchGrpID(kJob, appNumber(1001).c_str(), &policy, op(4), level(2), fromCache));
    EXPECT_EQ(4u, policy);
    EXPECT_FALSE(fromCache);
}

TEST_P(StoragePolicyTargets, AgentType603AsksAsAFullBackupOnlyByApplicationNumber)
{
    cache(4, 1, KM_DATA_ARCHIVE_GROUP, 9);
    cache(4, 1, KM_INDEX_ARCHIVE_GROUP, 10);
    unsigned long policy = 0;
    bool fromCache = false;
    // Subclient 1005 is asked at operation 59 and level 2, yet the text form finds the data policy
    // 9 cached at operation 4, level 1.
    EXPECT_TRUE(app.getDataTargArchGrpID(kJob, appNumber(1005).c_str(), &policy, op(59), level(2), fromCache));
    EXPECT_EQ(9u, policy);
    EXPECT_TRUE(fromCache);

    // No substitution by ids, nor for the index policy: the configuration's 3.
    fromCache = false;
    // The id form makes no such substitution, so it misses the cache and gives the configured 3.
    EXPECT_TRUE(app.getDataTargArchGrpID(kJob, 2, 1005, &policy, op(59), level(2), fromCache));
    EXPECT_EQ(3u, policy);
    EXPECT_FALSE(fromCache);
    // The index lookup also skips the substitution, so the cached 10 is ignored and the result is
    // the configured 3.
    EXPECT_TRUE(app.getIndexTargArchGrpID(kJob, appNumber(1005).c_str(), &policy, op(59), level(2), fromCache));
    EXPECT_EQ(3u, policy);
    EXPECT_FALSE(fromCache);
}

TEST_P(StoragePolicyTargets, BothTargetsTellWhetherTheIndexPolicyWasCached)
{
    struct Case {
        int dataCached;   // 0: none
        int indexCached;  // 0: none
        unsigned long data;
        unsigned long index;
        bool fromCache;
    };
    // fromCache follows only the index policy: {7, 0} gives data 7 from the cache but fromCache
    // false, while {0, 10} gives data 5 from the configuration with fromCache true.
    const Case cases[] = {
        {0, 0, 5, 5, false}, {7, 0, 7, 5, false}, {0, 10, 5, 10, true}, {7, 10, 7, 10, true}};
    for (const Case& c : cases) {
        // Clears the job's cache so that no row from an earlier case leaks into this one.
        ASSERT_TRUE(KMManageDBForJM().cleanupStoragePolicyCache(kJob));
        if (c.dataCached)
            cache(4, 1, KM_DATA_ARCHIVE_GROUP, c.dataCached);
        if (c.indexCached)
            cache(4, 1, KM_INDEX_ARCHIVE_GROUP, c.indexCached);
        for (const bool before : {false, true}) {
            unsigned long data = 0, index = 0;
            // Starting with true shows that getTargetArchGrpIDs resets the flag, unlike the
            // single-target calls.
            bool fromCache = before;
            EXPECT_TRUE(app.getTargetArchGrpIDs(kJob, appNumber(1001).c_str(), &data, &index, op(4), level(1),
                                                fromCache));
            EXPECT_EQ(c.data, data) << c.dataCached << "/" << c.indexCached;
            EXPECT_EQ(c.index, index) << c.dataCached << "/" << c.indexCached;
            EXPECT_EQ(c.fromCache, fromCache) << c.dataCached << "/" << c.indexCached;
        }
    }
    // A subclient without policies stops at the data policy.
    ASSERT_TRUE(KMManageDBForJM().cleanupStoragePolicyCache(kJob));
    // index starts at 77 and must stay 77, because the call returns false once the data policy is
    // missing and never reaches the index.
    unsigned long data = 0, index = 77;
    bool fromCache = false;
    EXPECT_FALSE(app.getTargetArchGrpIDs(kJob, appNumber(1003).c_str(), &data, &index, op(4), level(1), fromCache));
    EXPECT_EQ(77u, index);
}

TEST_P(StoragePolicyTargets, UnreadableCacheFallsBackToTheConfigurationAndIsLogged)
{
    // With the cache table gone, the cache read fails and the line naming property
    // CachedStoragePolicyFor:4:1:2 is logged; the call then falls back to the configured 5.
    exec("DROP TABLE JMJobOptions");
    EvLogCapture capture;
    unsigned long policy = 0;
    bool fromCache = false;
    EXPECT_TRUE(app.getIndexTargArchGrpID(kJob, appNumber(1001).c_str(), &policy, op(4), level(1), fromCache));
    EXPECT_EQ(5u, policy);
    EXPECT_FALSE(fromCache);
    EXPECT_TRUE(anyLineHas(capture, "Failed to read from table [JMJobOptions] to check if cached storage policy "
                                    "property [CachedStoragePolicyFor:4:1:2]"))
        << allLines(capture);

    // Without the configuration the subclient cannot be loaded: false, silent.
    exec("DROP TABLE APP_Application");
    capture.clear();
    EXPECT_FALSE(app.getDataTargArchGrpID(kJob, appNumber(1001).c_str(), &policy, op(4), level(1), fromCache));
    EXPECT_TRUE(capture.empty()) << allLines(capture);
}

TEST_P(StoragePolicyTargets, SubclientPoliciesComeInAscendingIdWithTheirFlags)
{
    struct Case {
        int subclient;
        std::vector<long long> ids;
        std::vector<std::string> names;
        std::vector<unsigned long> flags;
    };
    // Each case lists the expected policy ids, names and flags in matching order; ids rise, so
    // subclient 1001 gets log policy 3 before data policy 5.
    const Case cases[] = {
        {1002, {5}, {"Silver"}, {16384}},                 // data and log both 5
        {1001, {3, 5}, {"Gold", "Silver"}, {256, 16384}},  // log 3 before data 5
        {1003, {}, {}, {}},                                // no policies
        {1004, {7}, {"Logs"}, {0}},                        // only a log policy
    };
    for (const Case& c : cases) {
        // Both lists start with stale entries so that the call is seen to clear them before it
        // fills them.
        std::list<KmEntities::StoragePolicyEntity> policies(2);
        std::list<unsigned long> flags = {1, 2, 3};
        EXPECT_TRUE(app.getSubclientStoragePolicy(kJob, c.subclient, policies, flags, true)) << c.subclient;
        std::vector<long long> ids;
        std::vector<std::string> names;
        for (const auto& p : policies) {
            // Column 0 of the entity holds the policy id and column 1 its name.
            ids.push_back(p.getint64(0));
            names.push_back(p.getstring(1, 0));
        }
        EXPECT_EQ(c.ids, ids) << c.subclient;
        EXPECT_EQ(c.names, names) << c.subclient;
        EXPECT_EQ(c.flags, std::vector<unsigned long>(flags.begin(), flags.end())) << c.subclient;
    }
}

TEST_P(StoragePolicyTargets, SubclientPolicyFailuresAreLoggedNamingTheTable)
{
    EvLogCapture capture;
    std::list<KmEntities::StoragePolicyEntity> policies(1);
    std::list<unsigned long> flags = {1};
    // Unknown subclient 9999: the call returns false, empties both lists and logs exactly one line
    // naming APP_Application, with this tag and the job id.
    EXPECT_FALSE(app.getSubclientStoragePolicy(kJob, 9999, policies, flags, false));
    EXPECT_TRUE(policies.empty());
    EXPECT_TRUE(flags.empty());
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("JMAppMgr::getSubclientStoragePolicy()", capture.records()[0].tag);
    EXPECT_EQ(kJob, capture.records()[0].jobId);
    EXPECT_EQ(0u, capture.records()[0].text.rfind(
                      "Database error encountered when getting row from table [APP_Application], Error = [", 0));

    // With archGroup gone the policy read fails; the logged line names the table ArchGroup.
    exec("DROP TABLE archGroup");
    capture.clear();
    EXPECT_FALSE(app.getSubclientStoragePolicy(kJob, 1001, policies, flags, false));
    EXPECT_TRUE(anyLineHas(capture, "Database error encountered when getting row from table [ArchGroup], Error = ["))
        << allLines(capture);
}

TEST_P(StoragePolicyTargets, LogPolicyOfASubclient)
{
    EvLogCapture capture;
    int log = -1;
    // Subclient 1001's log policy is 3; an unknown subclient returns false and leaves the output
    // at -1.
    EXPECT_TRUE(app.getLogArchGroupId(1001, log));
    EXPECT_EQ(3, log);
    log = -1;
    EXPECT_FALSE(app.getLogArchGroupId(9999, log));
    EXPECT_EQ(-1, log);
    exec("DROP TABLE APP_Application");
    // A missing table gives false as well, and none of these cases logs anything.
    EXPECT_FALSE(app.getLogArchGroupId(1001, log));
    EXPECT_TRUE(capture.empty()) << allLines(capture);
}

TEST_P(StoragePolicyTargets, SubclientsOfAPolicyAreAppended)
{
    std::list<unsigned long> ids = {42};
    // Subclients are appended after the existing 42; a second call appends them again without
    // removing duplicates, giving 5 entries.
    EXPECT_TRUE(app.getSubClientListForArchGroup(5, &ids));
    EXPECT_EQ((std::list<unsigned long>{42, 1001, 1002}), ids);
    EXPECT_TRUE(app.getSubClientListForArchGroup(5, &ids));
    EXPECT_EQ(5u, ids.size());
    ids.clear();
    EXPECT_TRUE(app.getSubClientListForArchGroup(3, &ids));
    EXPECT_EQ((std::list<unsigned long>{1001, 1005, 1006}), ids);
    ids = {42};
    // Policy 1 has no subclients: the call still returns true and leaves the list as it was.
    EXPECT_TRUE(app.getSubClientListForArchGroup(1, &ids));
    EXPECT_EQ(std::list<unsigned long>{42}, ids);

    exec("DROP TABLE APP_Application");
    EvLogCapture capture;
    // With the application table gone the call returns false and logs one line tagged
    // getSubClientListForArchGroup that names policy 5.
    EXPECT_FALSE(app.getSubClientListForArchGroup(5, &ids));
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("getSubClientListForArchGroup", capture.records()[0].tag);
    EXPECT_EQ(0u, capture.records()[0].text.rfind("Error: DB error [1001] when retrieving subclients for storage "
                                                  "policy [5]. ErrorString[",
                                                  0))
        << capture.records()[0].text;
}

}  // namespace storage_policy_targets
}  // namespace
