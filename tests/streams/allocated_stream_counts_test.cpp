// The stream counts allocated to a job: of its backup row, and of its
// administrative row.
#include "ResourcesSupport.h"
#include "support/LookupsSupport.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"

using namespace resources;
using namespace streamrows;

class AdminStreamCounts : public LookupsTest {};
DB_MODES(AdminStreamCounts);

// Job 1 has an administrative row. An update for job 2, which has no row, fails, and so does one
// for zorbit 0. The row then holds 4 streams and 3 allocated.
TEST_P(AdminStreamCounts, AdministrativeStreamCounts)
{
    ASSERT_EQ(0, addLive<JMAdminJobInfoTable>(1, [](JMAdminJobInfoTable_t&) {}));
    EXPECT_TRUE(db.updateAdminStreams(1, 4, 3, kLocalZorbit));
    EXPECT_FALSE(db.updateAdminStreams(2, 4, 3, kLocalZorbit)) << "no row is a failure here";
    EXPECT_FALSE(db.updateAdminStreams(1, 4, 3, 0));
    JMAdminJobInfoTable t(nullptr);
    t.setWhere("jobId = 1");
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
    EXPECT_EQ(4, t.getDataPtr()->noOfStreams);
    EXPECT_EQ(3, t.getDataPtr()->noOfStreamsAllocated);
}

// Both binding modes: the suite is instantiated in resource_queries_test.cpp.
TEST_P(ResourceQueries, AllocatedStreamCounts)
{
    // Starting at 7 shows that the read sets allocated to 0 even when it finds no row and fails.
    int allocated = 7;
    EXPECT_FALSE(db.readBackupAllocatedStreams(7, allocated, kLocalZorbit));
    EXPECT_EQ(0, allocated) << "always set";
    EXPECT_FALSE(db.updateBackupAllocatedStreams(7, 3, kLocalZorbit)) << "no row";
    EXPECT_FALSE(db.updateAdminStreams(7, 4, 3, kLocalZorbit)) << "no row";

    // A default backup row reads as 0 allocated. After the update it reads as 3, while a read for
    // zorbit 5 fails.
    JMBkpJobInfo bkp(nullptr);
    bkp.getDataPtr()->jobId = 7;
    bkp.getDataPtr()->zorbitId = kLocalZorbit;
    ASSERT_EQ(0, bkp.rowInsert(true));
    allocated = 7;
    EXPECT_TRUE(db.readBackupAllocatedStreams(7, allocated, kLocalZorbit));
    EXPECT_EQ(0, allocated);
    EXPECT_TRUE(db.updateBackupAllocatedStreams(7, 3, kLocalZorbit));
    EXPECT_TRUE(db.readBackupAllocatedStreams(7, allocated, kLocalZorbit));
    EXPECT_EQ(3, allocated);
    EXPECT_FALSE(db.readBackupAllocatedStreams(7, allocated, 5)) << "another zorbit";

    // An administrative row for job 7 lets the update that failed above succeed and store both
    // counts.
    JMAdminJobInfoTable admin(nullptr);
    admin.getDataPtr()->jobId = 7;
    admin.getDataPtr()->zorbitId = kLocalZorbit;
    ASSERT_EQ(0, admin.rowInsert(true));
    EXPECT_TRUE(db.updateAdminStreams(7, 4, 3, kLocalZorbit));
    EXPECT_EQ(1, countRows("JMAdminJobInfoTable", "noOfStreams = 4 AND noOfStreamsAllocated = 3"));
}
