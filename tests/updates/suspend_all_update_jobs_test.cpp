// The suspend-all switch of update jobs, a global setting that outlives the
// process, through the configuration facade.
#include "UpdatesFixtures.h"
#include "support/BusyWriter.h"
#include "support/DbFixture.h"
#include "support/LogLines.h"

#include "jobmanager/JMAppMgr.h"
#include "platform/log/EvLogCapture.h"
#include "platform/settings/KMGlobalParam.h"

namespace {

using SuspendAllSwitch = DbModeTest;
// Checks the global SuspendallUpdateJobs parameter through JMAppMgr, once for each database mode
// the suite is instantiated with. The first test writes values and reads them back. It shows that
// any non-zero value reads as set, and that a stored value that is not a number reads as not set.
// The second test makes the write fail behind a busy writer and checks the single error line it
// logs. The third shows that the switch is one global value and is not held by each object.
INSTANTIATE_TEST_SUITE_P(Modes, SuspendAllSwitch, ::testing::Values(1, 0), modeName);

TEST_P(SuspendAllSwitch, ReadsWhatWasWrittenAndMissingIsNotSet)
{
    JMAppMgr appMgr;
    // A fresh database holds no such parameter, so the read starts at false.
    EXPECT_FALSE(appMgr.isSuspendAllUpdateJobs());
    EXPECT_TRUE(appMgr.setSuspendAllUpdateJobs(1));
    EXPECT_TRUE(appMgr.isSuspendAllUpdateJobs());
    // A value of -3 still reads as set, because the read tests for non-zero rather than for 1.
    EXPECT_TRUE(appMgr.setSuspendAllUpdateJobs(-3));
    EXPECT_TRUE(appMgr.isSuspendAllUpdateJobs());
    EXPECT_TRUE(appMgr.setSuspendAllUpdateJobs(0));
    EXPECT_FALSE(appMgr.isSuspendAllUpdateJobs());
    int stored = -1;
    // Reads the raw parameter behind the facade, to show that 0 is stored rather than the key
    // being removed.
    ASSERT_EQ(0, KMGlobalParam().get("SuspendallUpdateJobs", stored));
    EXPECT_EQ(0, stored);
    // A value that is no number reads as not set.
    ASSERT_EQ(0, KMGlobalParam().set("SuspendallUpdateJobs", std::string("yes")));
    EXPECT_FALSE(appMgr.isSuspendAllUpdateJobs());
}

TEST_P(SuspendAllSwitch, AFailedWriteIsLoggedAsAnError)
{
    // A short writer timeout makes the write give up quickly while BusyWriter holds the database.
    kmdb::setWriterTimeoutMs(150);
    EvLogCapture log;
    {
        // BusyWriter holds the writer for this scope, so the write inside it fails and returns
        // false.
        BusyWriter busy("", "");
        ASSERT_EQ(0, busy.startCode());
        EXPECT_FALSE(JMAppMgr().setSuspendAllUpdateJobs(1));
    }
    // Exactly one log line is expected, and it carries both the value and the property name.
    ASSERT_EQ(1u, log.size()) << testlog::allLines(log);
    EXPECT_EQ("Failed to set value [1] for property SuspendallUpdateJobs", log.records()[0].text);
    EXPECT_EQ(EvDebug::kErrorLevel, log.records()[0].level);
    // After the busy writer is gone, the read finds nothing, so the failed write left no value
    // behind.
    EXPECT_FALSE(JMAppMgr().isSuspendAllUpdateJobs());
}

using upd::InstallChecks;

// Both binding modes: the suite is instantiated in client_install_checks_test.cpp.
TEST_P(InstallChecks, TheSuspendAllSwitchReadsZeroWhenMissing)
{
    EXPECT_FALSE(app.isSuspendAllUpdateJobs());
    EXPECT_TRUE(app.setSuspendAllUpdateJobs(1));
    // A new JMAppMgr sees the value that was set through app.
    EXPECT_TRUE(JMAppMgr().isSuspendAllUpdateJobs()) << "a global setting, not the object's";
    EXPECT_TRUE(app.setSuspendAllUpdateJobs(0));
    EXPECT_FALSE(app.isSuspendAllUpdateJobs());
}

}  // namespace
