// Default values of the platform records, dates, the SQL agent's streams and
// the message decoder's set-up.
#include "objmodel/KMDate.h"
#include "objmodel/KMSQLDatabase.h"
#include "platform/records/MediaRecords.h"
#include "platform/records/ObjectRecords.h"
#include "objmodel/ReplicationRecords.h"
#include "objmodel/VSAJobLink.h"
#include "objmodel/XMLDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>

namespace {

TEST(Records, VSAJobLinkInfoStartsAsTheLocalZorbitWithoutParent)
{
    // A new link record has zorbitId 2 and every other field 0. This is why the no-link lookup in
    // the adapter tests still reads zorbit 2.
    VSAJobLinkInfo info;
    EXPECT_EQ(0, info.parentJobId);
    EXPECT_EQ(0, info.childJobId);
    EXPECT_EQ(2, info.zorbitId);
    EXPECT_EQ(0, info.parentAppId);
    EXPECT_EQ(0, info.childAppId);
    EXPECT_EQ(0, info.flags);
}

TEST(Records, ReplicationRecords)
{
    // Policy identifier and kind fields default to -1, flags to false, and the remaining values to
    // 0.
    ReplicationPolicyV3Record_t policy;
    EXPECT_EQ(-1, policy.policyId);
    EXPECT_EQ("", policy.policyName);
    EXPECT_EQ(-1, policy.attribute);
    EXPECT_FALSE(policy.multipleDestination);
    EXPECT_EQ(-1, policy.snapEngineId);
    EXPECT_EQ(-1, policy.copyManagerType);
    EXPECT_EQ(-1, policy.value5);
    EXPECT_FALSE(policy.flag2);
    EXPECT_EQ(0, policy.value6);
    EXPECT_EQ(0, policy.value7);
    EXPECT_EQ(0, policy.value8);

    // The query result carries an empty error string and a policy with the same defaults.
    QueryReplicationPolicyV3ByIdRet_t ret;
    EXPECT_EQ("", ret.errorString);
    EXPECT_EQ(-1, ret.policy.policyId);

    // The snap engine record starts with engineId -1, all four flags false, empty texts, and zero
    // for its type and value3. The args and result records default engineId to -1 too.
    SnapEngineInfo42Record_t engine;
    EXPECT_EQ(-1, engine.engineId);
    EXPECT_FALSE(engine.flag1 || engine.flag2 || engine.flag3 || engine.flag4);
    EXPECT_EQ("", engine.engineName + engine.text2 + engine.text7);
    EXPECT_EQ(0, engine.engineType);
    EXPECT_EQ(0, engine.value3);
    EXPECT_EQ(-1, QuerySnapEngineInfo42Args_t().engineId);
    EXPECT_EQ(-1, QuerySnapEngineInfo42Ret_t().engineInfo.engineId);

    // Each job-based request starts with job 0, and each result with empty error text.
    EXPECT_EQ(0, UnlockVolumesByJobIdArgs_t().jobId);
    EXPECT_EQ(0, FreeWRVolumesByJobIdArgs_t().jobId);
    EXPECT_EQ(0, UnmountSnapshotsByJobIdArgs_t().jobId);
    EXPECT_EQ("", UnlockVolumesByJobIdRet_t().errorString);
    EXPECT_EQ("", FreeWRVolumesByJobIdRet_t().errorString);
    EXPECT_EQ("", UnmountSnapshotsByJobIdRet_t().errorString);
}

// Each record is built on memory that held garbage: every default must be
// written by the constructor.
TEST(Records, MediaRecordsStartZeroAndEmpty)
{
    // A single static buffer large enough for all three records is reused. Filling it with 0xAB
    // before each placement new exposes any field the constructor does not write.
    alignas(IdxSIDBStore_t) static unsigned char buffer[sizeof(IdxSIDBStore_t) + sizeof(MMMountPath_t) +
                                                      sizeof(MMNDMPHostInfo_t)];
    {
        std::fill_n(buffer, sizeof buffer, 0xAB);
        auto* ndmp = new (buffer) MMNDMPHostInfo_t();
        EXPECT_EQ(0, ndmp->value1);
        EXPECT_STREQ("", ndmp->text1);
        EXPECT_STREQ("", ndmp->text2);
        EXPECT_EQ(0, ndmp->value2);
        EXPECT_STREQ("", ndmp->text3);
        EXPECT_EQ(0, ndmp->filerType);
        EXPECT_EQ(0, ndmp->value3 | ndmp->value4 | ndmp->value5 | ndmp->value6);
        EXPECT_STREQ("", ndmp->text4);
        // The text field sizes are part of the record layout and are checked here exactly.
        EXPECT_EQ(1025u, sizeof ndmp->text1);
        EXPECT_EQ(2049u, sizeof ndmp->text2);
        EXPECT_EQ(33u, sizeof ndmp->text4);
        // An object made with placement new must have its destructor called by hand, and the
        // buffer is not freed.
        ndmp->~MMNDMPHostInfo_t();
    }
    {
        std::fill_n(buffer, sizeof buffer, 0xAB);
        auto* mount = new (buffer) MMMountPath_t();
        EXPECT_EQ(0, mount->mountPathId);
        EXPECT_STREQ("", mount->mountPath);
        EXPECT_EQ(4097u, sizeof mount->mountPath);
        EXPECT_STREQ("", mount->text1);
        EXPECT_STREQ("", mount->text2);
        EXPECT_EQ(0, mount->value1);
        EXPECT_TRUE(std::all_of(std::begin(mount->values2), std::end(mount->values2), [](int v) { return v == 0; }));
        EXPECT_EQ(0, mount->value3);
        EXPECT_TRUE(std::all_of(std::begin(mount->values4), std::end(mount->values4), [](int v) { return v == 0; }));
        mount->~MMMountPath_t();
    }
    {
        std::fill_n(buffer, sizeof buffer, 0xAB);
        auto* store = new (buffer) IdxSIDBStore_t();
        EXPECT_EQ(0, store->storeId);
        EXPECT_STREQ("", store->storeName);
        EXPECT_STREQ("", store->text2);
        EXPECT_STREQ("", store->text3);
        auto zero = [](const auto& a) { return std::all_of(std::begin(a), std::end(a), [](auto v) { return v == 0; }); };
        EXPECT_TRUE(zero(store->values2) && zero(store->values3) && zero(store->values4) && zero(store->values5));
        EXPECT_TRUE(zero(store->values6) && zero(store->values7) && zero(store->values8) && zero(store->values9));
        EXPECT_EQ(0, store->value10 + store->flags + store->value12 + store->value13 + store->value14);
        store->~IdxSIDBStore_t();
    }
}

TEST(Records, SessionTokenContentsAreZeroFilled)
{
    alignas(_FSDKTokenFileContents) unsigned char buffer[sizeof(_FSDKTokenFileContents)];
    std::fill_n(buffer, sizeof buffer, 0xAB);
    // After construction the whole buffer must be zero, including any bytes between fields. Every
    // field is checked, not only the named ones.
    auto* token = new (buffer) _FSDKTokenFileContents();
    EXPECT_EQ(256u, sizeof token->field1);
    EXPECT_EQ(256u, sizeof token->field2);
    EXPECT_EQ(128u, sizeof token->sessionGuid);
    EXPECT_EQ(1024u, sizeof token->field4);
    EXPECT_TRUE(std::all_of(buffer, buffer + sizeof buffer, [](unsigned char c) { return c == 0; }));
    token->~_FSDKTokenFileContents();
}

TEST(Records, DatesAndReferenceTimes)
{
    EXPECT_EQ(0, KMDate().toUnixTime());
    EXPECT_EQ(1700000000, KMDate(1700000000).toUnixTime());

    // Built to receive a read: no time, the reference kind kept.
    BackupRefTime empty(0);
    EXPECT_EQ(0, empty.toUnixTime());
    EXPECT_EQ(0, empty.getRefTimeType());
    BackupRefTime full(1);
    EXPECT_EQ(1, full.getRefTimeType());
    EXPECT_EQ(0, full.toUnixTime());

    BackupRefTime set(3, KMDate(1699999999));
    EXPECT_EQ(3, set.getRefTimeType());
    EXPECT_EQ(1699999999, set.toUnixTime());

    // A reference time is a date, and goes whole through a date pointer.
    std::unique_ptr<KMDate> asDate = std::make_unique<BackupRefTime>(-7, KMDate(5));
    EXPECT_EQ(5, asDate->toUnixTime());
    EXPECT_EQ(-7, static_cast<BackupRefTime&>(*asDate).getRefTimeType());
}

TEST(Records, SqlDatabaseStreamsAndDecoder)
{
    KMSQLDatabase db;
    ASSERT_NE(nullptr, db.getStreams());
    EXPECT_EQ(0u, db.getStreams()->logStreams());
    // 1 << 40 needs more than 32 bits. Reading it back through a second getStreams call shows the
    // value is kept whole and held by the database itself.
    db.getStreams()->setLogStreams(1ULL << 40);
    // A later call reads back what was set: the database's own settings, not a copy.
    const KMSQLStreams& streams = *db.getStreams();
    EXPECT_EQ(1ULL << 40, streams.logStreams());

    // initialize may be called again after a first success and must return 0 both times.
    EXPECT_EQ(0, XMLDecoder::initialize());
    EXPECT_EQ(0, XMLDecoder::initialize());
}

} // namespace
