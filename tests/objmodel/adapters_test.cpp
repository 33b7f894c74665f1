// Query adapters: the shared base, the lookups' starting state, the stored
// procedure adapter through the base, and the VSA job link read.
#include "support/DbFixture.h"
#include "objmodel/Adapters.h"
#include "objmodel/InstallManager.h"

#include <memory>
#include <string>

namespace {

// Each adapter kind is reached only through AdaptersBase. Each must return itself as its adapters
// interface and start with empty error text. When asked for active application info it must fail
// with a nonzero code, leave every output as it was, and set an error string.
TEST(Adapters, TheBaseAnswersWhatNoAdapterServes)
{
    std::unique_ptr<AdaptersBase> adapters[] = {
        std::make_unique<OperationWindowRule>(), std::make_unique<ClientFromInstanceId>(),
        std::make_unique<App_ExecuteSP>(), std::make_unique<ContentIndexEngine>(4),
        std::make_unique<App_JMVSAAppJobLink>(),
    };
    for (std::unique_ptr<AdaptersBase>& a : adapters) {
        EXPECT_EQ(a.get(), a->getAdaptersInterface());
        EXPECT_EQ("", a->getErrorString());
        // The outputs start at sentinel values (77, "a", "b"). The checks after the failed call
        // can then show that nothing was written to them.
        unsigned long appId = 77;
        std::string t1 = "a", t2 = "b";
        EXPECT_NE(0, a->getActiveApplicationInfo(1, "name", appId, t1, t2, nullptr));
        EXPECT_EQ(77u, appId);
        EXPECT_EQ("a", t1);
        EXPECT_EQ("b", t2);
        EXPECT_NE("", a->getErrorString());
    }
}

TEST(Adapters, ComponentLookupsStartCleared)
{
    ComponentLookup lookup;
    EXPECT_FALSE(lookup.flag());
    EXPECT_EQ(0u, lookup.value());

    // 4000000001 is above the signed 32-bit maximum of 2147483647. Reading it back whole shows the
    // cloud id is not narrowed on its way through the constructor.
    ContentIndexEngine engine(4000000001UL);
    EXPECT_EQ(4000000001ULL, engine.getCloudId());
    EXPECT_FALSE(engine.flag());
    EXPECT_EQ(0u, engine.value());

    // The operating system simulator is built with a null argument and used through the install
    // manager interface. Even so, it must report empty error text.
    std::unique_ptr<KmInstallManagerDBInterface> os = std::make_unique<KMSimOperatingSystem>(nullptr);
    EXPECT_EQ("", os->getErrorString());
}

// Each database test gets zorbits 2 and 3 and six job stats rows. Job 101 appears in both zorbits,
// so a parent lookup for 101 must be told which zorbit it means.
class AdaptersOnDb : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        exec("INSERT INTO APP_Zorbit (id, number) VALUES (2, 1)");
        exec("INSERT INTO APP_Zorbit (id, number) VALUES (3, 1)");
        for (const char* job : {"(100, 2)", "(101, 2)", "(102, 2)", "(103, 2)", "(101, 3)", "(200, 3)"})
            exec(std::string("INSERT INTO JMJobStats (jobId, zorbitId) VALUES ") + job);
    }
};

// The stored procedure call fails here. The failure text must reach the shared base, read through
// the AdaptersBase reference, and must name the procedure id. The response string must keep its
// earlier value.
TEST_P(AdaptersOnDb, ExecuteSPFailureTextReachesTheBase)
{
    App_ExecuteSP sp;
    AdaptersBase& base = sp;
    std::string response = "unchanged";
    EXPECT_NE(0, sp.executeStoredProcedure(424242, "<Req/>", response, nullptr));
    EXPECT_NE(std::string::npos, base.getErrorString().find("424242"));
    EXPECT_EQ("unchanged", response);
}

TEST_P(AdaptersOnDb, ParentOfAChildJob)
{
    // Child 101 gets one parent link in zorbit 2 and another in zorbit 3. Their parent and
    // application ids differ, so each answer shows which row it came from.
    exec("INSERT INTO JMVSAAppJobLink (parentJobId, childJobId, zorbitId, parentAppId, childAppId, flags, workFlowJobId)"
         " VALUES (100, 101, 2, 15, 16, 4, 0)");
    exec("INSERT INTO JMVSAAppJobLink (parentJobId, childJobId, zorbitId, parentAppId, childAppId, flags, workFlowJobId)"
         " VALUES (200, 101, 3, 25, 26, 0, 0)");

    App_JMVSAAppJobLink link;
    VSAJobLinkInfo info;
    // A child application argument of 0 applies no filter, so the zorbit 2 row is returned with
    // all of its fields.
    ASSERT_EQ(0, link.getParentJobInfoForGivenChildJob(101, 0, info, 2, nullptr)) << link.getErrorString();
    EXPECT_EQ(100, info.parentJobId);
    EXPECT_EQ(101, info.childJobId);
    EXPECT_EQ(2, info.zorbitId);
    EXPECT_EQ(15, info.parentAppId);
    EXPECT_EQ(16, info.childAppId);
    EXPECT_EQ(4, info.flags);

    // The same child job in another zorbit is another link.
    ASSERT_EQ(0, link.getParentJobInfoForGivenChildJob(101, 0, info, 3, nullptr));
    EXPECT_EQ(200, info.parentJobId);
    EXPECT_EQ(25, info.parentAppId);

    // A child application filter that does not match: no parent.
    ASSERT_EQ(0, link.getParentJobInfoForGivenChildJob(101, 99, info, 2, nullptr));
    // A failed filter still returns 0, with parentJobId reset to 0 rather than left at the earlier
    // 100.
    EXPECT_EQ(0, info.parentJobId);
    ASSERT_EQ(0, link.getParentJobInfoForGivenChildJob(101, 16, info, 2, nullptr));
    EXPECT_EQ(100, info.parentJobId);

    // A job without a link leaves nothing of an earlier answer behind.
    ASSERT_EQ(0, link.getParentJobInfoForGivenChildJob(102, 0, info, 2, nullptr));
    EXPECT_EQ(0, info.parentJobId);
    EXPECT_EQ(0, info.parentAppId);
    EXPECT_EQ(2, info.zorbitId);
}

TEST_P(AdaptersOnDb, ParentReadInsideTheCallersTransaction)
{
    // The link row is inserted inside tran. Passing &tran lets the read see the uncommitted row.
    // After rollback, a read with no transaction must find nothing.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    exec("INSERT INTO JMVSAAppJobLink (parentJobId, childJobId, zorbitId, parentAppId, childAppId, flags, workFlowJobId)"
         " VALUES (102, 103, 2, 7, 8, 0, 0)");
    App_JMVSAAppJobLink link;
    VSAJobLinkInfo info;
    ASSERT_EQ(0, link.getParentJobInfoForGivenChildJob(103, 0, info, 2, &tran));
    EXPECT_EQ(102, info.parentJobId);
    ASSERT_EQ(0, tran.rollbackTran());
    ASSERT_EQ(0, link.getParentJobInfoForGivenChildJob(103, 0, info, 2, nullptr));
    EXPECT_EQ(0, info.parentJobId);
}

TEST_P(AdaptersOnDb, ADatabaseErrorLeavesTheRecordAsItWas)
{
    // Dropping the table forces a database error. The code must be neither 0 nor 100, the no-row
    // code, and the preset 55 must survive in the record.
    exec("DROP TABLE JMVSAAppJobLink");
    App_JMVSAAppJobLink link;
    VSAJobLinkInfo info;
    info.parentJobId = 55;
    const int rc = link.getParentJobInfoForGivenChildJob(101, 0, info, 2, nullptr);
    EXPECT_NE(0, rc);
    EXPECT_NE(100, rc);
    EXPECT_EQ(55, info.parentJobId);
    EXPECT_NE("", link.getErrorString());
}

// Every test in this suite runs twice, with mode 1 and mode 0, and modeName labels each run.
INSTANTIATE_TEST_SUITE_P(Modes, AdaptersOnDb, ::testing::Values(1, 0), modeName);

} // namespace
