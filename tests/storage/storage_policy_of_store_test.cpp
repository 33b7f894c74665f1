// The storage policy that uses a deduplication store, and the copy name
// reader of the copy table.
#include "StoragePolicyFixture.h"

#include "Db/Tbl/archGroupCopy.h"

#include <cstring>

namespace {

using namespace storagefx;

class StoragePolicyTables : public StoragePolicyTest {};
// Runs every test in this suite twice, once with mode value 1 and once with 0, each named by
// modeName.
INSTANTIATE_TEST_SUITE_P(Modes, StoragePolicyTables, ::testing::Values(1, 0), modeName);

TEST_P(StoragePolicyTables, StoreUsedByTwoCopiesGivesThePolicyOfTheLowerCopy)
{
    KMManageDBForJM db;
    EvLogCapture capture;
    struct Case {
        unsigned long store;
        bool found;
        unsigned long policy;
    };
    // Stores 900 and 903 both give policy 3, and store 904 gives policy 5; the unknown store 999
    // reports false and resets the output to 0.
    const Case cases[] = {{900, true, 3}, {904, true, 5}, {903, true, 3}, {999, false, 0}};
    for (const Case& c : cases) {
        // Starting from 77 shows that every call writes the output, even when it returns false.
        unsigned long policy = 77;
        EXPECT_EQ(c.found, db.getSPCopyInfoFromStoreId(c.store, policy)) << c.store;
        EXPECT_EQ(c.policy, policy) << c.store;
    }
    EXPECT_TRUE(capture.empty()) << allLines(capture);
}

TEST_P(StoragePolicyTables, UnreadableTablesGiveFalseWithNoPolicyAndNoLogLine)
{
    // Without this table the lookup fails outright: it returns false, zeroes the policy and logs
    // nothing.
    exec("DROP TABLE archCopySIDBStore");
    KMManageDBForJM db;
    EvLogCapture capture;
    unsigned long policy = 77;
    EXPECT_FALSE(db.getSPCopyInfoFromStoreId(900, policy));
    EXPECT_EQ(0u, policy);
    EXPECT_TRUE(capture.empty()) << allLines(capture);
}

TEST_P(StoragePolicyTables, CopyNameReadInsideATransactionSeesItsUncommittedRow)
{
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    ArchGroupCopy copy(&tran);
    copy.getDataPtr()->archGroupId = 3;
    std::strcpy(copy.getDataPtr()->name, "Fresh");
    ASSERT_EQ(0, copy.rowInsert(true));
    const int id = copy.getDataPtr()->id;
    // The buffer starts as "old" so that each call is seen to overwrite it.
    char name[257] = "old";
    int rc = -1;
    // Passing the open transaction lets the read see the row inserted above but not yet committed.
    EXPECT_STREQ("Fresh", getArchGroupCopyName(id, name, &rc, &tran));
    EXPECT_EQ(0, rc);
    tran.rollbackTran();
    // After the rollback, a read outside any transaction finds no row: it gives an empty name and
    // rc 100.
    EXPECT_STREQ("", getArchGroupCopyName(id, name, &rc, nullptr));
    EXPECT_EQ(100, rc);
}

}  // namespace
