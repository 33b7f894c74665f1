// The file-system subclient a restore into a virtual machine runs under: the
// lowest default subclient of the client's file-system agent.
#include "RestoreIntoVMSupport.h"

using testlog::allLines;
using testlog::findLine;

// Both binding modes: the suite is instantiated in restore_into_vm_test.cpp.
TEST_P(RestoreIntoVM, TheRevivoSubclientIsTheLowestDefaultOfTheFileSystemAgent)
{
    int appId = 0;
    EXPECT_TRUE(app.getAppIDForRevivo(vsa::kProxy, 7, appId));
    EXPECT_EQ(vsa::kFsSc, appId);

    EvLogCapture log;
    appId = -1;
    EXPECT_FALSE(app.getAppIDForRevivo(vsa::kVmA, 7, appId)) << "no file-system agent";
    EXPECT_EQ(-1, appId);
    EXPECT_NE(nullptr, findLine(log, "Error: Failed to get FS apptype for client [61]. ErrorCode [524289]. "
                                     "ErrorString [Client [61] has no file system agent]."))
        << allLines(log);

    cfg::addSubclient(5010, vsa::kVmB, 33, 0, 0, "not-default");
    log.clear();
    EXPECT_FALSE(app.getAppIDForRevivo(vsa::kVmB, 7, appId));
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_EQ(0u, log.records()[0].text.find("Error : Failed to get default subclient for client [62] and apptype "
                                             "[33]. ErrorCode [100], ErrorString ["))
        << allLines(log);
    EXPECT_EQ(7, log.records()[0].jobId);
}
