// Storage policies and copies read by id, the deduplication store of a copy,
// the deduplication-database settings of a subclient and the media agents of
// a Flurry job.
#include "StoragePolicyFixture.h"

#include "objmodel/AgentSettingNames.h"
#include "objmodel/ConfigProps.h"
#include "platform/db/DBtable.h"
#include "platform/event/EvEvent.h"

#include <cstddef>
#include <new>

namespace {

// Fails this thread's nothrow array allocations while set: a real failed
// allocation, as the allocator reports it.
thread_local bool t_failArrays = false;

}  // namespace

// Replaces the nothrow array new for the whole program. Only a thread that set t_failArrays gets
// nullptr; every other call goes to the throwing form, with any exception turned into nullptr as
// the nothrow contract requires.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (t_failArrays)
        return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using namespace storagefx;

// Lookups through JMAppMgr against the fixture's policies and copies, with helpers that write
// subclient settings and replace the flurry procedure.
class StoragePolicyLookups : public StoragePolicyTest {
protected:
    void setSubclientSetting(int subclientId, const char* name, long long value)
    {
        // Passing nullptr writes the setting outside any transaction.
        ASSERT_EQ(0, kmobj::setProp(kmobj::PropOwner::Subclient, subclientId, name, value, nullptr));
    }
    void flurryBody(const std::string& body)
    {
        // INSERT OR REPLACE swaps the body in place on each call; the body sits inside single
        // quotes, so it must contain none.
        exec("INSERT OR REPLACE INTO KMDBProcedure (name, params, body, kind) VALUES ('JMSetFlurryMAs', "
             "'@jobId, @value', '" + body + "', 'tsql')");
    }
    JMAppMgr app;
};
INSTANTIATE_TEST_SUITE_P(Modes, StoragePolicyLookups, ::testing::Values(1, 0), modeName);

TEST_P(StoragePolicyLookups, NamesAndStreamsOfPoliciesAndCopies)
{
    EvLogCapture capture;
    char* name = nullptr;
    // The char** form hands back a buffer from new[] that the caller frees with delete[].
    ASSERT_TRUE(app.getDataTargArchGrpName(0, 3, &name));
    EXPECT_STREQ("Gold", name);
    delete[] name;
    std::string text = "old";
    // The string form overwrites the caller's text.
    EXPECT_TRUE(app.getDataTargArchGrpName(0, 5, text));
    EXPECT_EQ("Silver", text);
    int streams = 0;
    EXPECT_TRUE(app.getDataTargArchGrpNumStreams(0, 3, streams));
    EXPECT_EQ(4, streams);
    name = nullptr;
    ASSERT_TRUE(app.getDataTargArchGrpCopyName(0, 12, &name));
    EXPECT_STREQ("Primary", name);
    delete[] name;

    // Missing rows: false, outputs untouched (streams reads 1), nothing logged.
    name = nullptr;
    EXPECT_FALSE(app.getDataTargArchGrpName(0, 99, &name));
    EXPECT_EQ(nullptr, name);
    EXPECT_FALSE(app.getDataTargArchGrpName(0, 99, text));
    EXPECT_EQ("Silver", text);
    EXPECT_FALSE(app.getDataTargArchGrpNumStreams(0, 99, streams));
    EXPECT_EQ(1, streams);
    EXPECT_FALSE(app.getDataTargArchGrpCopyName(0, 99, &name));
    EXPECT_EQ(nullptr, name);
    EXPECT_TRUE(capture.empty()) << allLines(capture);
}

TEST_P(StoragePolicyLookups, UnreadablePolicyAndCopyTablesAreLoggedPerMethod)
{
    exec("DROP TABLE archGroup");
    exec("DROP TABLE archGroupCopy");
    EvLogCapture capture;
    char* name = nullptr;
    std::string text;
    int streams = 9;
    EXPECT_FALSE(app.getDataTargArchGrpName(0, 3, &name));
    EXPECT_FALSE(app.getDataTargArchGrpName(0, 3, text));
    EXPECT_FALSE(app.getDataTargArchGrpNumStreams(0, 3, streams));
    // A failed read sets the stream count to 1, not the 9 it came in with.
    EXPECT_EQ(1, streams);
    EXPECT_FALSE(app.getDataTargArchGrpCopyName(0, 12, &name));
    EXPECT_EQ(nullptr, name);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"JMAppMgr::getDataTargArchGrpName()", "[ArchGroup]"},
        {"JMAppMgr::getDataTargArchGrpName()", "[ArchGroup]"},
        {"JMAppMgr::getDataTargArchGrpNumStreams()", "[ArchGroup]"},
        {"JMAppMgr::getDataTargArchGrpCopyName()", "[ArchGroupCopy]"}};
    // There is one line per failed call, in call order, each tagged with its own method and naming
    // its table.
    ASSERT_EQ(expected.size(), capture.size()) << allLines(capture);
    for (size_t i = 0; i < expected.size(); ++i) {
        const EvLogRecord& r = capture.records()[i];
        EXPECT_EQ(expected[i].first, r.tag);
        EXPECT_EQ(0, r.jobId);
        EXPECT_EQ(0u, r.text.rfind("Database error encountered opening cursor for table " + expected[i].second +
                                       ", Error = [",
                                   0))
            << r.text;
    }
}

TEST_P(StoragePolicyLookups, FailedAllocationOfANameRaisesTheCriticalEvent)
{
    EvEventRecorder::clear();
    char* name = nullptr;
    // Set only around the two lookups and cleared before any assertion runs.
    t_failArrays = true;
    const bool policy = app.getDataTargArchGrpName(0, 3, &name);
    const bool copy = app.getDataTargArchGrpCopyName(0, 12, &name);
    t_failArrays = false;
    EXPECT_FALSE(policy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(nullptr, name);
    int critical = 0;
    for (const EvRecordedEvent& e : EvEventRecorder::events())
        if (e.severity == EvSeverity::Critical && e.id == 0x13000001)
            ++critical;
    // Each failed name allocation raises one critical event, so the two lookups give two, and each
    // answers false with name left null.
    EXPECT_EQ(2, critical);
}

TEST_P(StoragePolicyLookups, StoreOfACopyNeedsBothLinkFlags)
{
    EvLogCapture capture;
    struct Case {
        int copy;
        bool found;
        int store;
    };
    // Copy 13 links to 901 (flag 2 only) and 902 (flag 4 only) before 903 (both).
    const Case cases[] = {{12, true, 900}, {41, true, 900}, {13, true, 903}, {14, false, -1}};
    for (const Case& c : cases) {
        // store starts at -1, so the miss for copy 14 shows an untouched output.
        int store = -1;
        EXPECT_EQ(c.found, app.getSIDBStoreIDForCopy(c.copy, store)) << c.copy;
        EXPECT_EQ(c.store, store) << c.copy;
    }
    // Only the miss is logged.
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("getSIDBStoreIDForCopy", capture.records()[0].tag);
    EXPECT_EQ(0u, capture.records()[0].text.rfind("Failed to get SIDBStoreID for CopyId [14] : [", 0));
}

TEST_P(StoragePolicyLookups, DeduplicationDatabaseBackupSettings)
{
    // 1001 has both settings, with copy 12 as the secondary; 1002 has only a copy of 0; 1006 has
    // only the flag, but it is uninstalled.
    setSubclientSetting(1001, kmobj::agentsetting::kDDBBackup, 1);
    setSubclientSetting(1001, kmobj::agentsetting::kDDBBackupCopy, 12);
    setSubclientSetting(1002, kmobj::agentsetting::kDDBBackupCopy, 0);
    setSubclientSetting(1006, kmobj::agentsetting::kDDBBackup, 1);  // uninstalled: no configuration
    struct Case {
        unsigned long subclient;
        bool ddb;
        bool secondary;
    };
    // A copy of 0 does not count as a backup to a secondary, and an uninstalled or unknown
    // subclient answers false on both checks.
    const Case cases[] = {{1001, true, true}, {1002, false, false}, {1006, false, false}, {9999, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.ddb, app.isDDBSubClient(2, c.subclient, nullptr)) << c.subclient;
        EXPECT_EQ(c.secondary, app.isDDBBackupToSecondary(2, c.subclient, nullptr)) << c.subclient;
    }
    // Inside a caller's transaction, its own uncommitted settings count.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, kmobj::setProp(kmobj::PropOwner::Subclient, 1002, kmobj::agentsetting::kDDBBackup, 1LL, &tran));
    // The caller's uncommitted flag makes 1002 a DDB subclient inside the transaction; after the
    // rollback it is not one.
    EXPECT_TRUE(app.isDDBSubClient(2, 1002, &tran));
    tran.rollbackTran();
    EXPECT_FALSE(app.isDDBSubClient(2, 1002, nullptr));
}

TEST_P(StoragePolicyLookups, UnreadableSettingsAreLoggedWithTheirCode)
{
    exec("DROP TABLE APP_SubClientProp");
    EvLogCapture capture;
    // Each check fails with false and logs its helper's name with the database code.
    EXPECT_FALSE(app.isDDBSubClient(2, 1001, nullptr));
    EXPECT_FALSE(app.isDDBBackupToSecondary(2, 1001, nullptr));
    EXPECT_TRUE(logged(capture, "getDDBbackupFlag failed for subclient 1001 ret = 1001.")) << allLines(capture);
    EXPECT_TRUE(logged(capture, "getDDBBackupCopy failed for subclient 1001 ret = 1001.")) << allLines(capture);
}

TEST_P(StoragePolicyLookups, FlurryMediaAgentsProcedure)
{
    // A stand-in body: a row for positive values, none otherwise.
    flurryBody("SELECT 0 AS errorCode WHERE @value > 0");
    EvLogCapture capture;
    // A returned row and no row both count as success, and a job id past 32 bits is accepted.
    EXPECT_TRUE(app.saveOptionsForFlurryJob(3000000000LL, 1));
    EXPECT_TRUE(app.saveOptionsForFlurryJob(7001, 0));  // no row
    EXPECT_TRUE(capture.empty()) << allLines(capture);

    flurryBody("SELECT x FROM NoSuchTable");
    // Only a procedure error is a failure: false, and one line naming the procedure.
    EXPECT_FALSE(app.saveOptionsForFlurryJob(7001, 1));
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("saveOptionsForFlurryJob", capture.records()[0].tag);
    EXPECT_EQ(0u, capture.records()[0].text.rfind(
                      "Database error encountered when opening proc [JMSetFlurryMAs], Error = [", 0));
}

TEST_P(StoragePolicyLookups, MediaPasswordsNeverReachALogLine)
{
    EvLogCapture capture;
    // Without the store table the store lookups fail, so their failure logging runs too.
    exec("DROP TABLE archCopySIDBStore");
    std::list<KmEntities::StoragePolicyEntity> policies;
    std::list<unsigned long> flags;
    // The policy list and GACP names still come back, and the returned policies' string fields are
    // checked below.
    EXPECT_TRUE(app.getSubclientStoragePolicy(1, 1001, policies, flags, false));
    std::string names;
    EXPECT_TRUE(KMManageDBForJM().getGACPnameforauxjob(names, 3, 12));
    int store = 0;
    EXPECT_FALSE(app.getSIDBStoreIDForCopy(12, store));
    unsigned long policy = 0;
    EXPECT_FALSE(KMManageDBForJM().getSPCopyInfoFromStoreId(900, policy));
    // No string field of any returned policy may contain kSecret.
    for (const auto& p : policies)
        for (int field : p.fieldIds())
            EXPECT_EQ(std::string::npos, p.getstring(field, 0).find(kSecret));
    EXPECT_FALSE(anyLineHas(capture, kSecret)) << allLines(capture);
}

}  // namespace
