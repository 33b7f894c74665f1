// The application size of a job's chunks and the media agent of a library.
#include "StoragePolicyFixture.h"

#include "support/BusyWriter.h"

#include <string>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace chunk_sizes_and_library_media_agents {

using namespace storagefx;

constexpr long long kJob = 7001;

class ChunksAndLibraries : public StoragePolicyTest {
protected:
    void SetUp() override
    {
        StoragePolicyTest::SetUp();
        exec("INSERT INTO archChunk (id, jobId, archFileId, copyId, appSize) VALUES (501, 7001, 61, 12, 0), "
             "(502, 7001, 61, 12, 0)");
        exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (50, 'ma-one', 'ma1.corp'), "
             "(51, 'ma-two', 'ma2.corp')");
        // library 3: master pools 30 and 31; drive pools 300 (ma-two) and 301 (ma-one) in pool 30, 310 (ma-one) in 31
        exec("INSERT INTO MMLibrary (LibraryId, AliasName) VALUES (3, 'disk-lib'), (4, 'empty-lib')");
        exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId, MasterPoolName) VALUES (30, 3, 'mp30'), "
             "(31, 3, 'mp31'), (40, 4, 'mp40')");
        exec("INSERT INTO MMDrivePool (DrivePoolId, DrivePoolType, DrivePoolName, MasterPoolId, ClientId) VALUES "
             "(300, 0, 'dp300', 30, 51), (301, 0, 'dp301', 30, 50), (310, 0, 'dp310', 31, 50)");
    }
    static int appSize(int chunk) { return countRows("archChunk", "id = " + std::to_string(chunk) + " AND appSize > 0"); }
    JMAppMgr app;
};
INSTANTIATE_TEST_SUITE_P(Modes, ChunksAndLibraries, ::testing::Values(1, 0), modeName);

TEST_P(ChunksAndLibraries, ChunkSizeIsRecordedForTheNamedChunk)
{
    // The job id's low 32 bits and the long's low 32 bits name the chunk.
    const long long jobWithHighBits = (5LL << 32) + kJob;
    const long chunkWithHighBits = (7L << 32) + 501;
    EXPECT_TRUE(app.setChunkAppSize(jobWithHighBits, 61, 12, chunkWithHighBits, 9000000000LL));
    EXPECT_EQ(1, countRows("archChunk", "id = 501 AND appSize = 9000000000"));
    EXPECT_EQ(0, appSize(502));
    // A chunk the job did not write changes nothing, and the row still comes.
    EXPECT_TRUE(app.setChunkAppSize(kJob, 62, 12, 502, 5));
    EXPECT_EQ(0, appSize(502));
}

TEST_P(ChunksAndLibraries, ChunkSizeInsideTheCallersTransactionGoesWithIt)
{
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        EXPECT_TRUE(app.setChunkAppSize(kJob, 61, 12, 502, 44, &tran));
        EXPECT_EQ(0, tran.rollbackTran());
    }
    EXPECT_EQ(0, appSize(502));
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        EXPECT_TRUE(app.setChunkAppSize(kJob, 61, 12, 502, 44, &tran));
        EXPECT_EQ(0, tran.commitTran(false));
    }
    EXPECT_EQ(1, countRows("archChunk", "id = 502 AND appSize = 44"));
}

TEST_P(ChunksAndLibraries, ChunkSizeFailuresAreLogged)
{
    kmdb::setWriterTimeoutMs(150);
    BusyWriter busy("", "");
    ASSERT_EQ(0, busy.startCode());
    EvLogCapture log;
    EXPECT_FALSE(app.setChunkAppSize(kJob, 61, 12, 501, 10));
    busy.release();
    kmdb::setWriterTimeoutMs(5000);
    const EvLogRecord* line = nullptr;
    for (const EvLogRecord& r : log.records())
        if (r.text.rfind("Failed to Update the AppSize for Chunks. DB error [1025-", 0) == 0)
            line = &r;
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ("AppManager", line->tag);
    EXPECT_EQ(kJob, line->jobId);
    EXPECT_NE(std::string::npos, line->text.find("] returned when opening proc [ArchChunkAppSizeCalc]."));
    EXPECT_EQ(0, appSize(501));

    exec("DROP TABLE archChunk");
    log.clear();
    EXPECT_FALSE(app.setChunkAppSize(kJob, 61, 12, 501, 10));
    EXPECT_TRUE(anyLineHas(log, "Failed to Update the AppSize for Chunks. DB error [")) << allLines(log);
}

TEST_P(ChunksAndLibraries, FirstMediaAgentOfALibrary)
{
    std::string name = "unchanged";
    EXPECT_TRUE(app.GetMediaAgentForLibrary(3, name));
    EXPECT_EQ("ma-two", name);  // master pool 30, drive pool 300
    name = "unchanged";
    EvLogCapture log;
    EXPECT_FALSE(app.GetMediaAgentForLibrary(4, name));  // a pool without drive pools
    EXPECT_FALSE(app.GetMediaAgentForLibrary(9, name));  // no such library
    EXPECT_EQ("unchanged", name);
    exec("DROP TABLE MMDrivePool");
    EXPECT_FALSE(app.GetMediaAgentForLibrary(3, name));
    EXPECT_EQ("unchanged", name);
    EXPECT_TRUE(log.empty()) << allLines(log);
}

}  // namespace chunk_sizes_and_library_media_agents
}  // namespace
