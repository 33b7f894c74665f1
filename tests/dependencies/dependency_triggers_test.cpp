// A job waiting on an offline client through the facade: the client's
// trigger, its readiness record and its power request.
#include "JobDependencySupport.h"

#include "objmodel/ConfigProps.h"

// Both binding modes: the suite is instantiated in jm_job_dependency_waits_test.cpp.
TEST_P(Waits, AnOfflineClientDependencyRecordsTheClientAndItsPowerRequest)
{
    ASSERT_EQ(0, addClient(7, "laptop"));
    ASSERT_EQ(0, addClient(8, "desktop"));
    EXPECT_TRUE(db.addOfflineClientDependency(10, 7, 1, true));
    EXPECT_TRUE(db.addOfflineClientDependency(11, 8, 1, false));
    EXPECT_EQ(1, countRows("JMDependencyTriggerTable", "clientId = 7 AND triggerCode = 32 AND jobId = 0"));
    EXPECT_EQ(1, countRows("JMDependencyTable", "jobId = 10"));
    bool offline = false;
    ASSERT_TRUE(db.isClientOffline(10, 7, offline));
    EXPECT_TRUE(offline);
    long long pending = 0;
    EXPECT_EQ(0, kmobj::getProp(kmobj::PropOwner::Client, 7, "Power Request Pending", pending, nullptr));
    EXPECT_EQ(1, pending);
    EXPECT_NE(0, kmobj::getProp(kmobj::PropOwner::Client, 8, "Power Request Pending", pending, nullptr));

    // The caller's flag goes to the readiness record as it is.
    EXPECT_TRUE(db.addOfflineClientDependency(12, 8, 0, false));
    ASSERT_TRUE(db.isClientOffline(12, 8, offline));
    EXPECT_FALSE(offline);
}
