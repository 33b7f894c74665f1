// Deduplication stores of jobs and media agents, the pruning flag, the
// simplified DV2 switch and the media-inventory clean-up of a job.
#include "BlockLevelFixture.h"

#include "Db/Tbl/JMJobStats.h"
#include "Db/Tbl/JMMisc.h"
#include "platform/msg/Messages.h"
#include "support/BusyWriter.h"

#include <string>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace deduplication_stores {

using namespace storagefx;

// Job id shared by the tests; neighbours kJob + 1 and kJob + 2 are added where a test needs more
// jobs, and kJob itself has no job row in the first test.
constexpr long long kJob = 8801;
// The bit of IdxSIDBStore.flags that the pruning calls test, set and clear; the other bits of a
// store's flags must come through those calls unchanged.
constexpr int kPruning = 0x20000000;
// A serialized default backup-job details document, stored as a job's xmlJobInfo so that
// updateLastSnapTimeForDDBStores can parse it; the same text is expected back inside the log line
// of a successful call.
const std::string kDetails = JobManager::BkpJobDetailsXml().serialize();

class DedupStores : public BlockLevelTest {
protected:
    void SetUp() override
    {
        BlockLevelTest::SetUp();
        // Store 900 starts with the pruning bit plus 0x5 (0x20000005); store 901 starts at 6,
        // which lacks the pruning bit, so the pruning tests can tell a set bit from a clear one.
        exec("INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBStoreName, flags) VALUES (900, 'store-a', " +
             std::to_string(kPruning | 0x5) + "), (901, 'store-b', 6)");
    }
    // Inserts one JMJobStats row; a null xml leaves xmlJobInfo unset, which is the "Invalid XML
    // blob." case below. The ASSERT only returns from this helper, so the calling test carries on.
    void addJob(long long jobId, const char* xml, int zorbitId = kLocalZorbit)
    {
        JMJobStats t(nullptr);
        t.getDataPtr()->jobId = static_cast<int>(jobId);
        t.getDataPtr()->zorbitId = zorbitId;
        if (xml)
            kmdb::copy(t.getDataPtr()->xmlJobInfo, const_cast<char*>(xml));
        ASSERT_EQ(0, t.rowInsert(true));
    }
    // Links a job to a deduplication store through a JMMisc row of itemType 25 whose intData holds
    // the store id; updateLastSnapTimeForDDBStores finds a job's stores from these rows, and
    // updateSIDBStoreInfo writes the same kind of row.
    void addStoreItem(long long jobId, int storeId, int zorbitId = kLocalZorbit)
    {
        exec("INSERT INTO JMMisc (jobId, selfRefId, itemType, attribute, intData, data, zorbitId) VALUES (" +
             std::to_string(jobId) + ", 0, 25, 0, " + std::to_string(storeId) + ", 'store', " +
             std::to_string(zorbitId) + ")");
    }
    static int stores(const std::string& condition) { return countRows("IdxSIDBStore", condition); }
    KMManageDBForJM db;
};
// Every test runs twice, with parameter 1 and 0, and each run starts from its own fixture set-up.
INSTANTIATE_TEST_SUITE_P(Modes, DedupStores, ::testing::Values(1, 0), modeName);

// Each case fails before any store is touched: no job row, a job row without details, and details
// that do not parse. All return -1, leave the flag false, and log under the function's tag with
// the job id.
TEST_P(DedupStores, LastSnapTimeNeedsTheJobsDetails)
{
    addJob(kJob + 1, nullptr);
    addJob(kJob + 2, "not xml");
    struct Case {
        long long job;
        const char* line;
    };
    const Case cases[] = {
        {kJob, "getXmlBlobForJob failed"},  // no such job
        {kJob + 1, "Invalid XML blob."},
        {kJob + 2, "Unable to unserialize xml[not xml]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        bool flag = false;
        EvLogCapture log;
        // The flag is reset to false per case, so a case that set it would show here.
        EXPECT_EQ(-1, db.updateLastSnapTimeForDDBStores(0, c.job, flag));
        EXPECT_FALSE(flag);
        const EvLogRecord* line = findLine(log, c.line);
        ASSERT_NE(nullptr, line) << allLines(log);
        EXPECT_EQ("updateLastSnapTimeForDDBStores", line->tag);
        EXPECT_EQ(c.job, line->jobId);
    }
}

// Only the stores linked to the job through JMMisc get lastSnapTime and lastSnapJobId; store 901
// stays at 0.
TEST_P(DedupStores, LastSnapTimeIsRecordedOnTheJobsStoresOrNotAtAll)
{
    addJob(kJob, kDetails.c_str());
    addStoreItem(kJob, 900);
    bool flag = false;
    EvLogCapture log;
    EXPECT_EQ(0, db.updateLastSnapTimeForDDBStores(0, kJob, flag));
    EXPECT_FALSE(flag);
    EXPECT_EQ(1, stores("SIDBStoreId = 900 AND lastSnapTime > 0 AND lastSnapJobId = " + std::to_string(kJob)));
    EXPECT_EQ(1, stores("SIDBStoreId = 901 AND lastSnapTime = 0"));
    const EvLogRecord* call = findLine(
        log, "Calling KMMMDBIdxSIDBStoreInfo::setLastSnapTimeForStores(). sXMLBlob [" + kDetails + "]");
    ASSERT_NE(nullptr, call) << allLines(log);
    // The call line with the full details blob is logged at level 3.
    EXPECT_EQ(3, call->level);

    // A job whose second store is gone: 846, flag set, nothing written.
    addJob(kJob + 1, kDetails.c_str());
    addStoreItem(kJob + 1, 901);
    addStoreItem(kJob + 1, 999);
    log.clear();
    // Store 999 does not exist: the call returns 846 and sets the flag, and store 901, the job's
    // other store, is still unwritten, so no store is written when one is missing.
    EXPECT_EQ(846, db.updateLastSnapTimeForDDBStores(2, kJob + 1, flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(1, stores("SIDBStoreId = 901 AND lastSnapTime = 0"));
    EXPECT_TRUE(logged(log, "KMMMDBIdxSIDBStoreInfo::setLastSnapTimeForStores() failed with  ErrorCode [846] retCode "
                            "[846]"))
        << allLines(log);
    // The flag is never cleared, and a job without stores records nothing.
    addJob(kJob + 2, kDetails.c_str());
    // Job kJob + 2 has no store rows, so it returns 0 with nothing written, and the flag stays
    // true from the previous call.
    EXPECT_EQ(0, db.updateLastSnapTimeForDDBStores(0, kJob + 2, flag));
    EXPECT_TRUE(flag);
}

// A refused UPDATE yields 103, which is returned and logged; only 846 sets the flag, so it stays
// false here.
TEST_P(DedupStores, LastSnapTimeFailureOtherThan846LeavesTheFlag)
{
    addJob(kJob, kDetails.c_str());
    addStoreItem(kJob, 900);
    refuse("IdxSIDBStore", "UPDATE");
    bool flag = false;
    EvLogCapture log;
    const int rc = db.updateLastSnapTimeForDDBStores(0, kJob, flag);
    EXPECT_EQ(103, rc);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(logged(log, "KMMMDBIdxSIDBStoreInfo::setLastSnapTimeForStores() failed with  ErrorCode [103] retCode "
                            "[103]"))
        << allLines(log);
}

// Substore 1 on client 50 was backed up at 4000, before store 900's lastSnapTime of 5000, so 50
// needs a DDB backup. Client 51's substore 2 equals the snap time, and its substore 3 belongs to
// 901, whose lastSnapTime is 0. Client 52 hosts no substore.
TEST_P(DedupStores, MediaAgentNeedsADDBBackupWhileASubStoreIsBehindItsStore)
{
    exec("UPDATE IdxSIDBStore SET lastSnapTime = 5000 WHERE SIDBStoreId = 900");
    exec("INSERT INTO IdxSIDBSubStore (SubStoreId, SIDBStoreId, ClientId, lastDDBBackupTime) VALUES "
         "(1, 900, 50, 4000), (2, 900, 51, 5000), (3, 901, 51, 0)");
    EvLogCapture log;
    EXPECT_TRUE(db.doesMANeedDDBBackup(50, nullptr, kJob));
    EXPECT_FALSE(db.doesMANeedDDBBackup(51, nullptr, kJob));  // up to date, and a store never snapped
    EXPECT_FALSE(db.doesMANeedDDBBackup(52, nullptr, kJob));  // hosts nothing
    const EvLogRecord* line =
        findLine(log, "Calling IDXSIDBSubStoreDB::getSIDBSubStoresToBackupOnMA() with nMAClientID [50]");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ("doesMANeedDDBBackup", line->tag);
    // The lookup is logged at level 5 under the function's tag.
    EXPECT_EQ(5, line->level);

    // With the substore table gone the lookup fails, and the answer is true even for client 51,
    // which was up to date.
    exec("DROP TABLE IdxSIDBSubStore");
    log.clear();
    EXPECT_TRUE(db.doesMANeedDDBBackup(51, nullptr, kJob));
    EXPECT_TRUE(anyLineHas(log, "IDXSIDBSubStoreDB::getSIDBSubStoresToBackupOnMA() failed with  ErrorCode ["))
        << allLines(log);
}

// updateSIDBStoreInfo keeps one JMMisc row per job: the second call overwrites the first call's
// store id and text instead of adding a row. The row keeps attribute 0 and takes the zorbit id of
// the last argument, 2.
TEST_P(DedupStores, StoreOfAJobIsOneItemWrittenTwice)
{
    addJob(kJob, nullptr);
    EXPECT_TRUE(db.updateSIDBStoreInfo(kJob, 900, "first", nullptr, 2));
    // A quote in the caller's text stays text.
    EXPECT_TRUE(db.updateSIDBStoreInfo(kJob, 901, "it's'; DELETE FROM JMMisc; --", nullptr, 2));
    JMMisc item(nullptr);
    item.setWhere("jobId = %d AND itemType = 25", static_cast<int>(kJob));
    int state = 0;
    int rows = 0;
    while (getNextRow(&item, &state, -1, 0) == 0) {
        ++rows;
        EXPECT_EQ(901, item.getDataPtr()->intData);
        EXPECT_STREQ("it's'; DELETE FROM JMMisc; --", item.getDataPtr()->data);
        EXPECT_EQ(0, item.getDataPtr()->attribute);
        EXPECT_EQ(2, item.getDataPtr()->zorbitId);
    }
    item.closeCursor();
    // One row proves the second call updated the first call's row, and that the quoted text was
    // stored, not run.
    EXPECT_EQ(1, rows);

    // Inside the caller's transaction, undone with it.
    {
        // Passing the caller's DBtran makes the write part of that transaction, so the rollback
        // restores store 901.
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        EXPECT_TRUE(db.updateSIDBStoreInfo(kJob, 900, "again", &tran, 2));
        tran.rollbackTran();
    }
    EXPECT_EQ(1, countRows("JMMisc", "itemType = 25 AND intData = 901"));

    EvLogCapture log;
    refuse("JMMisc", "UPDATE");
    // A refused UPDATE logs the update failure; after the table is dropped the log names the
    // lookup instead, so the function reads the row before writing it.
    EXPECT_FALSE(db.updateSIDBStoreInfo(kJob, 900, "x", nullptr, 2));
    EXPECT_TRUE(anyLineHas(log, "Failed to update a database row for SIDB Store in table [JMMisc], Error ["))
        << allLines(log);
    exec("DROP TRIGGER refuse_UPDATE_JMMisc");
    exec("DROP TABLE JMMisc");
    EXPECT_FALSE(db.updateSIDBStoreInfo(kJob, 900, "x", nullptr, 2));
    EXPECT_TRUE(anyLineHas(log, "Failed to lookup database row for SIDB Store in table [JMMisc], Error ["))
        << allLines(log);
}

// disablePruningFlagForSIDBStoreIfSet returns true only when it cleared a set bit: 0x20000005
// becomes 5, and the second call finds the bit clear and returns false.
// enablePruningFlagForSIDBStore returns true whenever it writes, set bit or not.
TEST_P(DedupStores, PruningFlagIsClearedOnlyWhenSetAndOtherBitsStay)
{
    EvLogCapture log;
    // 901 has the bit clear: nothing written, nothing logged.
    EXPECT_FALSE(db.disablePruningFlagForSIDBStoreIfSet(kJob, 901));
    EXPECT_EQ(1, stores("SIDBStoreId = 901 AND flags = 6"));
    EXPECT_TRUE(log.empty()) << allLines(log);
    EXPECT_TRUE(db.disablePruningFlagForSIDBStoreIfSet(kJob, 900));
    EXPECT_EQ(1, stores("SIDBStoreId = 900 AND flags = 5"));
    EXPECT_FALSE(db.disablePruningFlagForSIDBStoreIfSet(kJob, 900));
    EXPECT_TRUE(db.enablePruningFlagForSIDBStore(kJob, 900));
    EXPECT_EQ(1, stores("SIDBStoreId = 900 AND flags = " + std::to_string(kPruning | 5)));
    // Already set: written again, true.
    EXPECT_TRUE(db.enablePruningFlagForSIDBStore(kJob, 900));
    EXPECT_EQ(1, stores("SIDBStoreId = 900 AND flags = " + std::to_string(kPruning | 5)));
    // The highest bit is kept as it is.
    exec("UPDATE IdxSIDBStore SET flags = -1 WHERE SIDBStoreId = 901");
    EXPECT_TRUE(db.disablePruningFlagForSIDBStoreIfSet(kJob, 901));
    // Flags of -1 have every bit set; clearing only 0x20000000 gives 0xDFFFFFFF, so the sign bit
    // and all other bits survive.
    EXPECT_EQ(1, stores("SIDBStoreId = 901 AND flags = " + std::to_string(static_cast<int>(0xDFFFFFFFu))));
}

// Store id 0 is rejected by both calls before any table read, each with the same line under the
// "Database  " tag and job id 0 rather than the caller's job.
TEST_P(DedupStores, PruningFlagFailures)
{
    EvLogCapture log;
    exec("DROP TABLE IdxSIDBSubStore");  // unrelated: the store id is refused first
    EXPECT_FALSE(db.disablePruningFlagForSIDBStoreIfSet(kJob, 0));
    EXPECT_FALSE(db.enablePruningFlagForSIDBStore(kJob, 0));
    int refused = 0;
    for (const EvLogRecord& r : log.records())
        if (r.text == "Invalid SIDBStoreId passed to get pruning flag.") {
            ++refused;
            EXPECT_EQ("Database  ", r.tag);
            EXPECT_EQ(0, r.jobId);
        }
    EXPECT_EQ(2, refused) << allLines(log);

    log.clear();
    // A missing store fails the read with code 100, logged under the function's tag with the
    // caller's job id.
    EXPECT_FALSE(db.enablePruningFlagForSIDBStore(kJob, 777));  // no such store
    const EvLogRecord* line = findLine(log, "IDXSIDBStoreDB::getInfo() failed with  ErrorCode [100]");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ("enablePruningFlagForSIDBStore", line->tag);
    EXPECT_EQ(kJob, line->jobId);

    refuse("IdxSIDBStore", "UPDATE");
    log.clear();
    // With updates refused, clearing fails with 103 and the flags keep the pruning bit.
    EXPECT_FALSE(db.disablePruningFlagForSIDBStoreIfSet(kJob, 900));
    line = findLine(log, "IDXSIDBStoreDB::setFlagsForSIDBStore() failed with  ErrorCode [103]");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ("disablePruningFlagForSIDBStoreIfSet", line->tag);
    EXPECT_EQ(1, stores("SIDBStoreId = 900 AND flags = " + std::to_string(kPruning | 5)));
}

// isDV2SimplifiedEnabled is true for the value 1 and false for any other value read; a missing row
// or a failed read counts as 1 and logs the code, 100 for a missing row or the injected code.
TEST_P(DedupStores, SimplifiedDV2IsOnlyOneAndUnreadableCountsAsOne)
{
    struct Case {
        const char* value;  // null: no row
        int readFails;      // the code the read fails with, or 0
        bool enabled;
    };
    const Case cases[] = {{nullptr, 0, true}, {"1", 0, true}, {"2", 0, false}, {"0", 0, false}, {"2", DB_STORAGE, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value ? c.value : "none") + (c.readFails ? ", unreadable" : ""));
        // The table is emptied per case so that the previous case's row cannot be read.
        exec("DELETE FROM MMConfigs");
        if (c.value)
            exec(std::string("INSERT INTO MMConfigs (name, nValue) VALUES ('MMS2_RUN_DV2_SIMPLIFIED', ") + c.value + ")");
        if (c.readFails)
            kmdb::injectFault(kmdb::FaultKind::Read, "MMConfigs", c.readFails);
        EvLogCapture log;
        EXPECT_EQ(c.enabled, db.isDV2SimplifiedEnabled());
        // A value that was read logs nothing, whatever it is.
        if (c.value && !c.readFails) {
            EXPECT_TRUE(log.empty()) << allLines(log);
        } else {
            const EvLogRecord* line =
                findLine(log, "Unable to get MM config [MMS2_RUN_DV2_SIMPLIFIED], return code [" +
                                  std::to_string(c.readFails ? c.readFails : 100) + "]. Defaulting to [1].");
            ASSERT_NE(nullptr, line) << allLines(log);
            EXPECT_EQ("Database  ", line->tag);
        }
    }
}

// deleteSearchInventoryJob splits the job id into a high and a low half and deletes rows matching
// both, whatever their SearchStatus. 3 * 2147483648 + 17 removes media 1 and 2 but not media 3,
// whose high half is 0; job 17 then removes media 3.
TEST_P(DedupStores, InventoryParametersOfASourceJobGoByItsHalves)
{
    const long long bigJob = 3LL * 2147483648LL + 17;  // high 3, low 17
    exec("INSERT INTO MMInventoryParams (MediaId, DrivePoolId, SlotId, VolumeId, LibraryId, OrigJobId_h, OrigJobId_l, "
         "SearchStatus) VALUES (1, 0, 0, 0, 0, 3, 17, 0), (2, 0, 0, 0, 0, 3, 17, 1), (3, 0, 0, 0, 0, 0, 17, 0), "
         "(4, 0, 0, 0, 0, 0, 55, 0)");
    EXPECT_TRUE(db.deleteSearchInventoryJob(bigJob));
    EXPECT_EQ(0, countRows("MMInventoryParams", "OrigJobId_h = 3"));
    EXPECT_EQ(2, countRows("MMInventoryParams"));
    EXPECT_TRUE(db.deleteSearchInventoryJob(17));
    EXPECT_EQ(1, countRows("MMInventoryParams"));
    // None left for the job: still true.
    EXPECT_TRUE(db.deleteSearchInventoryJob(17));

    // A busy writer: the delete runs once and fails.
    kmdb::setWriterTimeoutMs(150);
    BusyWriter busy("", "");
    ASSERT_EQ(0, busy.startCode());
    EvLogCapture log;
    EXPECT_FALSE(db.deleteSearchInventoryJob(55));
    busy.release();
    kmdb::setWriterTimeoutMs(5000);
    const EvLogRecord* line = findLine(log, "Failed to delete rows from MMS2InventoryParams table for source job id");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ("JobSvr Obj", line->tag);
    EXPECT_EQ(55, line->jobId);
    // The failed delete leaves media 4 in place and logs under the "JobSvr Obj" tag with job id
    // 55.
    EXPECT_EQ(1, countRows("MMInventoryParams"));
}

}  // namespace deduplication_stores
}  // namespace
