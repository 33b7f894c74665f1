// The stream counts allocated to a job, kept in its administrative row.
#include "support/LookupsSupport.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"

class AdminStreamCounts : public LookupsTest {};
DB_MODES(AdminStreamCounts);

TEST_P(AdminStreamCounts, AdministrativeStreamCounts)
{
    ASSERT_EQ(0, addLive<JMAdminJobInfoTable>(1, [](JMAdminJobInfoTable_t&) {}));
    EXPECT_TRUE(db.updateAdminStreams(1, 4, 3, kLocal));
    EXPECT_FALSE(db.updateAdminStreams(2, 4, 3, kLocal)) << "no row is a failure here";
    EXPECT_FALSE(db.updateAdminStreams(1, 4, 3, 0));
    JMAdminJobInfoTable t(nullptr);
    t.setWhere("jobId = 1");
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
    EXPECT_EQ(4, t.getDataPtr()->noOfStreams);
    EXPECT_EQ(3, t.getDataPtr()->noOfStreamsAllocated);
}
