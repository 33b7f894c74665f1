// The configuration facade's side of virtual-server jobs: the parent of a
// per-VM job, how an application-aware child started, and the settings of
// virtual-server subclients and discovered clients.
#include "VSAJobsSupport.h"

#include "platform/settings/KMGlobalParam.h"

using testlog::allLines;
using testlog::findLine;

namespace {

// Fixture with no members of its own; as a TEST_P suite, DB_MODES supplies the parameter values
// each test below runs under.
class VSAParentLinks : public VSAJobsTest {};
DB_MODES(VSAParentLinks);

TEST_P(VSAParentLinks, APerVMJobLeadsToItsParentApplicationAndJob)
{
    // A second type-7 parent: the first link the cursor returns wins.
    vsa::liveJob(200, 4);
    // Job 200 becomes a second type-7 parent of child A, through the file-system subclient; the
    // expectations still name the virtual-server subclient and kParent, so the first link returned
    // is the one used.
    vsa::link(200, vsa::kChildA, 7, vsa::kFsSc);
    KMApplication parentApp;
    long long parentJob = 0;
    // The parent-job pointer is optional: the call for child C passes none and must still succeed.
    EXPECT_TRUE(app.getParentAppIdAndParentJobIdFromVMJob(1, vsa::kChildA, parentApp, &parentJob));
    EXPECT_EQ(vsa::kVsaSc, parentApp.getSubclientId());
    EXPECT_EQ(vsa::kProxy, parentApp.getClientId());
    EXPECT_EQ(vsa::kParent, parentJob);
    KMApplication again;
    EXPECT_TRUE(app.getParentAppIdAndParentJobIdFromVMJob(1, vsa::kChildC, again)) << "no parent-job pointer";
}

TEST_P(VSAParentLinks, AChildWithoutAParentOrAnUnknownParentApplicationFails)
{
    EvLogCapture log;
    KMApplication parentApp;
    long long parentJob = -3;
    // A job with no link fails; the job out-parameter keeps its preset -3, and a Database-tagged
    // line carries the caller's job id 1.
    EXPECT_FALSE(app.getParentAppIdAndParentJobIdFromVMJob(1, 999, parentApp, &parentJob));
    EXPECT_EQ(-3, parentJob);
    const EvLogRecord* line = findLine(log, "Failed to get ParentappId for vmJobID[999].");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ("Database  ", line->tag);
    EXPECT_EQ(1, line->jobId);

    vsa::master(210);
    vsa::master(211);
    // Job 211 does have a parent link, but through application 9999, for which no application
    // object can be prepared. The call fails after finding the link and still leaves parentJob at
    // -3.
    vsa::link(210, 211, 7, 9999);
    EXPECT_FALSE(app.getParentAppIdAndParentJobIdFromVMJob(1, 211, parentApp, &parentJob));
    EXPECT_EQ(-3, parentJob);
    EXPECT_NE(nullptr, findLine(log, "Failed to prepare application object for parentappId [9999].")) << allLines(log);
}

TEST_P(VSAParentLinks, ApplicationAwareIsTheSubclientsVssMetadataSetting)
{
    // Each case sets the subclient's "Collect VSS Metadata" property or leaves it unset, then
    // checks the answer and the log. Only "1" is true; "0" and no value are false with no log; the
    // non-numeric "yes" and the unknown subclient 8888 are false with one AppManager line, each
    // with its own error code.
    const struct {
        const char* value;  // null: not set
        int subclient;
        bool expected;
        const char* line;
    } cases[] = {
        {"1", vsa::kVsaSc, true, nullptr},
        {"0", vsa::kVsaSc, false, nullptr},
        {nullptr, vsa::kVsaSc, false, nullptr},
        {"yes", vsa::kVsaSc, false, "Failed to check if it is VSA App Aware. ErrorCode [524290]."},
        {nullptr, 8888, false, "Failed to check if it is VSA App Aware. ErrorCode [524289]."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value ? c.value : "unset") + "/" + vsa::n(c.subclient));
        // Clears every subclient property so each case starts with no value.
        cfg::sql("DELETE FROM APP_SubClientProp");
        if (c.value)
            cfg::setSubclientProp(c.subclient, "Collect VSS Metadata", c.value);
        EvLogCapture log;
        EXPECT_EQ(c.expected, app.isVSAAppAware(4, c.subclient));
        if (c.line) {
            ASSERT_EQ(1u, log.size()) << allLines(log);
            EXPECT_EQ(c.line, log.records()[0].text);
            EXPECT_EQ("AppManager", log.records()[0].tag);
        } else {
            EXPECT_TRUE(log.empty()) << allLines(log);
        }
    }
}

TEST_P(VSAParentLinks, AnApplicationAwareChildReportsHowItStartedItself)
{
    // The value comes from the child's own completed row (2), not from the parent's (3).
    KMInitiatedFrom from = static_cast<KMInitiatedFrom>(0);
    EXPECT_TRUE(app.getParentInfoForVSAAppAware(1, vsa::kAppAwareChild, from));
    EXPECT_EQ(2, from) << "the child's completed row, not the parent's 3";

    EvLogCapture log;
    // A failed lookup must leave `from` at its preset -1 and log a level-2 line naming child 103.
    from = static_cast<KMInitiatedFrom>(-1);
    EXPECT_FALSE(app.getParentInfoForVSAAppAware(1, vsa::kChildC, from)) << "no application-aware link";
    EXPECT_EQ(-1, from);
    const EvLogRecord* line = findLine(log, "Failed to get the VSA parent JobId for the child JobId [103]");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(2, line->level);

    // Linked, but not completed yet.
    vsa::master(111);
    // Job 111 is linked to parent 100 but has no completed row, so the lookup gets past the link
    // and fails on the child's job information.
    cfg::sql("INSERT INTO JMVSAAppJobLink (parentJobId, childJobId, zorbitId) VALUES (100, 111, 2)");
    EXPECT_FALSE(app.getParentInfoForVSAAppAware(1, 111, from));
    EXPECT_NE(nullptr, findLine(log, "Failed to get the JobId information for the JobId [111]")) << allLines(log);
}

TEST_P(VSAParentLinks, DiscoveredClientsAndTheirSubclientAreClientProperties)
{
    // "1" reads as a discovered client. A missing property is false with no log, while the
    // non-numeric "maybe" is false and logged for client 62.
    cfg::setClientProp(vsa::kVmA, "VSA Discovered Client", "1");
    cfg::setClientProp(vsa::kVmA, "VSA Discovered Subclient Id", "5000");
    cfg::setClientProp(vsa::kVmB, "VSA Discovered Client", "maybe");
    EvLogCapture log;
    EXPECT_TRUE(app.isVSADiscoveredClient(1, vsa::kVmA));
    EXPECT_FALSE(app.isVSADiscoveredClient(1, vsa::kVmC));
    EXPECT_TRUE(log.empty()) << allLines(log);
    EXPECT_FALSE(app.isVSADiscoveredClient(1, vsa::kVmB));
    EXPECT_NE(nullptr, findLine(log, "JMAppMgr::isVSADiscoveredClient(), Could not determine if virtual discovered "
                                     "client for client [62]"))
        << allLines(log);

    // The preset 77 shows whether the output was written: for kVmC, which has no subclient
    // property, the call still returns true, leaves 77 and logs a line.
    unsigned long subclient = 77;
    EXPECT_TRUE(app.getVSADiscoveredSubclientId(1, vsa::kVmA, subclient));
    EXPECT_EQ(5000u, subclient);
    subclient = 77;
    EXPECT_TRUE(app.getVSADiscoveredSubclientId(1, vsa::kVmC, subclient)) << "true whatever happened";
    EXPECT_EQ(77u, subclient);
    EXPECT_NE(nullptr, findLine(log, "JMAppMgr::getVSADiscoveredSubclientId(), Could not get VSA discovered subclient "
                                     "property for client [63]"))
        << allLines(log);
}

}  // namespace
