// The endpoint sync tables and the sync-status procedure as the configuration
// facade uses them: identities, unbounded texts, explicit where texts, and a
// 64-bit job id through both binding modes.
#include "support/ConfigFixture.h"

#include "Db/Proc/AppUpdateStatusForSync.h"
#include "Db/Tbl/App_SyncCloudConfig.h"
#include "Db/Tbl/App_SyncCloudFolder.h"

#include <string>

using namespace cfg;

class EndpointSyncTablesTest : public ConfigTest {
protected:
    // Every configuration row added later points at folder 70, which belongs to kAlice and is
    // inserted here.
    void SetUp() override
    {
        ConfigTest::SetUp();
        App_SyncCloudFolder folder(nullptr);
        App_SyncCloudFolder_t& f = *folder.getDataPtr();
        f.syncWebFolderId = 70;
        f.flag = 0x10;
        f.ownerId = kAlice;
        // kmdb::copy takes a non-const char pointer, hence the cast on the string literal.
        kmdb::copy(f.syncWebFolderName, const_cast<char*>("Drive of alice"));
        ASSERT_EQ(0, folder.rowInsert(true));
    }
    // Adds a configuration row; its identity, or minus the code.
    int addConfig(int subclientId, int flag, const std::string& path)
    {
        // Returns the new identity, the negated insert code on failure, or 0 if the row cannot be
        // read back. The read-back matches on subclient and flag, so each call in a test needs a
        // distinct pair of the two.
        App_SyncCloudConfig t(nullptr);
        App_SyncCloudConfig_t& r = *t.getDataPtr();
        r.syncWebFolderId = 70;
        r.clientId = kLaptop;
        r.subclientId = subclientId;
        r.syncType = 3;
        r.flag = flag;
        kmdb::copy(r.syncPath, const_cast<char*>(path.c_str()));
        const int rc = t.rowInsert(true);
        if (rc != 0)
            return -rc;
        App_SyncCloudConfig read(nullptr);
        read.setWhere("subclientId = %d AND flag = %d", subclientId, flag);
        return getOneRow(&read, false, -1, 0) == 0 ? read.getDataPtr()->syncConfigId : 0;
    }
};
// Each test runs with parameter 1 and with 0; these are the two binding modes.
INSTANTIATE_TEST_SUITE_P(Modes, EndpointSyncTablesTest, ::testing::Values(1, 0), modeName);

TEST_P(EndpointSyncTablesTest, ConfigurationsGetTheirOwnIdentityAndKeepLongTexts)
{
    // A 5000-character path checks that syncPath is not cut to a fixed width. The second path
    // contains a quote mark, which the insert must handle as plain text.
    const std::string longPath(5000, 'p');
    const int first = addConfig(kLaptopSc, 0x1, longPath);
    const int second = addConfig(kLaptopSc, 0x40, "C:\\Users\\alice's");
    ASSERT_GT(first, 0);
    EXPECT_GT(second, first);

    App_SyncCloudConfig read(nullptr);
    read.setIsolationType(4);
    read.setWhere("syncConfigId = %d", first);
    ASSERT_EQ(0, getOneRow(&read, false, -1, 0));
    ASSERT_NE(nullptr, read.getDataPtr()->syncPath);
    EXPECT_EQ(longPath, read.getDataPtr()->syncPath);
    // A column never written reads back as a null pointer, not as an empty string.
    EXPECT_EQ(nullptr, read.getDataPtr()->configOptions);
}

TEST_P(EndpointSyncTablesTest, ClearingTheForcedSyncBitTouchesOnlyTheNamedRows)
{
    addConfig(kLaptopSc, 0x41, "a");
    addConfig(kDocsSc, 0x40, "b");
    App_SyncCloudConfig t(nullptr);
    // The where text is given explicitly and selects only rows that have bit 64 set. The update
    // expression clears that bit and keeps the others, so 0x41 becomes 1.
    t.setWhere("subclientId = %d AND clientId = %d AND syncType = 3 AND (flag & 64) = 64", kLaptopSc, kLaptop);
    ASSERT_EQ(0, t.rowUpdate("flag = flag & ~64"));
    // The where texts in these counts use literal subclient ids rather than the constants.
    EXPECT_EQ(1, countRows("App_SyncCloudConfig", "subclientId = 2005 AND flag = 1"));
    EXPECT_EQ(1, countRows("App_SyncCloudConfig", "subclientId = 2002 AND flag = 64"));
}

TEST_P(EndpointSyncTablesTest, SyncStatusCarriesA64BitJobId)
{
    addConfig(kLaptopSc, 0, "a");
    // 2^33 + 5 does not fit in 32 bits, so the count below fails if either binding mode shortens
    // the id.
    const long long jobId = (1LL << 33) + 5;
    {
        AppUpdateStatusForSync proc(nullptr);
        proc.setValues(kLaptopSc, 2, jobId);
        const int rc = getOneRow(&proc, false, -1, 0);
        // The procedure may end without a result row, which getOneRow reports as 100; that counts
        // as success.
        EXPECT_TRUE(rc == 0 || rc == 100) << rc;
    }
    EXPECT_EQ(1, countRows("App_SyncGroupStatus", "subclientId = 2005 AND status = 2 AND jobId = " +
                                                      std::to_string(jobId)));
    // A subclient in no sync group: nothing changes, and no row is no error.
    AppUpdateStatusForSync other(nullptr);
    other.setValues(kDocsSc, 2, 7);
    // For a subclient in no sync group the procedure returns no row (100) and leaves the status
    // table as it was.
    EXPECT_EQ(100, getOneRow(&other, false, -1, 0));
    EXPECT_EQ(1, countRows("App_SyncGroupStatus"));
}
