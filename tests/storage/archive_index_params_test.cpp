// The archive-index parameters of a backup job and of a catalog job, index
// carry-forward and the index-copy question.
#include "IndexingFixture.h"

#include <vector>

namespace {

using namespace storagefx;
using namespace indexingfx;
using Texts = std::vector<std::string>;

class ArchiveIndexParams : public IndexingTest {
protected:
    void SetUp() override
    {
        IndexingTest::SetUp();
        exec("UPDATE APP_Application SET backupSet = 1 WHERE id BETWEEN 1001 AND 1006");
    }
    // A live backup job of subclient 1001.
    void liveJob(int jobId, int opType, long long actedOn = 0)
    {
        exec("INSERT INTO JMJobStats (jobId, zorbitId, opType) VALUES (" + std::to_string(jobId) + ", 2, " +
             std::to_string(opType) + ")");
        exec("INSERT INTO JMJobInfo (jobId, zorbitId, opType, jobStartTime, currentPhase, runAttempts) VALUES (" +
             std::to_string(jobId) + ", 2, " + std::to_string(opType) + ", 5000, 3, 1)");
        exec("INSERT INTO JMBkpJobInfo (jobId, zorbitId, jobIdActedOn) VALUES (" + std::to_string(jobId) + ", 2, " +
             std::to_string(actedOn) + ")");
    }
    void completedJob(int jobId, int opType, long long start, long long end)
    {
        exec("INSERT INTO JMJobStats (jobId, zorbitId, opType) VALUES (" + std::to_string(jobId) + ", 2, " +
             std::to_string(opType) + ")");
        exec("INSERT INTO JMBkpStats (jobId, zorbitId, appId, opType, status, servStartDate, servEndDate, "
             "jobIdActedOn, failureReason) VALUES (" + std::to_string(jobId) + ", 2, 1001, " + std::to_string(opType) +
             ", 1, " + std::to_string(start) + ", " + std::to_string(end) + ", 0, '')");
    }
    static long long field(const JobManager::ArchiveIndexParam& p, int id) { return p.getint64(id); }
    static std::vector<std::string> infoServers(const JobManager::ArchiveIndexParam& p)
    {
        std::vector<std::string> out;
        for (const WXMessageBase& m : p.getlistobject(19, 31))
            out.push_back(m.getstring(1, 1));
        return out;
    }
    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, ArchiveIndexParams, ::testing::Values(1, 0), modeName);

TEST_P(ArchiveIndexParams, BackupJobGetsEveryFieldAndASecondCallAppendsTheInfos)
{
    liveJob(1000, 4);
    ASSERT_TRUE(db.insertJobOptions(2, 1000, 82, "index option", 3, nullptr, false));
    setSubclientSetting(1001, "Indexing Version Number", "7");
    JobManager::ArchiveIndexParam param;
    ASSERT_TRUE(db.GetArchiveIndexParamXMLForJob(1000, 1001, param, 2));
    EXPECT_EQ(2, field(param, 1));
    EXPECT_EQ(1000, field(param, 2));
    EXPECT_EQ(5000, field(param, 6));
    EXPECT_EQ("1000:3:1", param.getstring(7, 7));
    EXPECT_EQ(kSetGuid, param.getstring(8, 11));
    EXPECT_EQ((Texts{"idx-a.corp*8400*8401", "idx-b.corp*8500*8501", "idx-a.corp*8400*8401", "idx-a"}),
              param.getliststring(9, 15));
    EXPECT_EQ(kSubclientGuid, param.getstring(14, 23));
    EXPECT_EQ(20, field(param, 15));
    EXPECT_EQ(33, field(param, 16));
    EXPECT_EQ((Texts{"idx-a", "idx-b"}), infoServers(param));
    EXPECT_EQ(7, field(param, 21));  // the indexing service's number
    EXPECT_EQ(1, field(param, 28));
    EXPECT_FALSE(param.isSet(33));
    EXPECT_FALSE(param.isSet(3));
    EXPECT_TRUE(param.isSet(11));

    ASSERT_TRUE(db.GetArchiveIndexParamXMLForJob(1000, 1001, param, 2));
    EXPECT_EQ(4u, param.getliststring(9, 15).size());
    EXPECT_EQ((Texts{"idx-a", "idx-b", "idx-a", "idx-b"}), infoServers(param));
}

TEST_P(ArchiveIndexParams, SnapshotTypesSetTheirOwnFields)
{
    exec("UPDATE archGroup SET defaultSnapCopy = 14 WHERE id = 3");
    exec("UPDATE archGroupCopy SET flags = 1 WHERE id = 14");
    exec("UPDATE JMBkpJobInfo SET dataPolicy = 3");
    liveJob(1000, 59);
    exec("UPDATE JMBkpJobInfo SET dataPolicy = 3 WHERE jobId = 1000");
    JobManager::ArchiveIndexParam snap;
    ASSERT_TRUE(db.GetArchiveIndexParamXMLForJob(1000, 1001, snap, 2));
    EXPECT_EQ(1, field(snap, 33));
    EXPECT_FALSE(snap.isSet(3));

    completedJob(990, 59, 4000, 4500);
    liveJob(1001, 60, 990);
    JobManager::ArchiveIndexParam moved;
    ASSERT_TRUE(db.GetArchiveIndexParamXMLForJob(1001, 1001, moved, 2));
    EXPECT_EQ(990, field(moved, 3));
    EXPECT_EQ(4000, field(moved, 4));
    EXPECT_EQ(4500, field(moved, 5));
    EXPECT_FALSE(moved.isSet(33));
    EXPECT_EQ(0, field(moved, 28));

    // The job it acted on has no completed row.
    liveJob(1002, 60, 991);
    EvLogCapture capture;
    EXPECT_FALSE(db.GetArchiveIndexParamXMLForJob(1002, 1001, moved, 2));
    EXPECT_TRUE(logged(capture, "Failed to get start and end time of moved snap job [991], zorbit [2]")) << allLines(capture);
}

TEST_P(ArchiveIndexParams, PerSubclientIndexDatabasesAreKeyedBySubclientGuid)
{
    exec("INSERT INTO APP_BackupSetProp (componentNameId, attrName, attrType, attrVal, modified) VALUES "
         "(1, 'Index Database Per Subclient', 1, '1', 0)");
    exec(std::string("INSERT INTO IdxDbInfo (dbKey, serverName, engineType) VALUES ('") + kSubclientGuid + "', 'idx-b', 1)");
    liveJob(1000, 4);
    JobManager::ArchiveIndexParam param;
    ASSERT_TRUE(db.GetArchiveIndexParamXMLForJob(1000, 1001, param, 2));
    EXPECT_EQ(Texts{"idx-b"}, infoServers(param));
    EXPECT_EQ("idx-b", param.getliststring(9, 15).back());
}

TEST_P(ArchiveIndexParams, FailingStepsKeepTheFieldsSetBefore)
{
    EvLogCapture capture;
    JobManager::ArchiveIndexParam param;
    EXPECT_FALSE(db.GetArchiveIndexParamXMLForJob(1000, 1001, param, 2));  // no such job
    EXPECT_TRUE(logged(capture, "Failed to get job type")) << allLines(capture);
    EXPECT_FALSE(param.isSet(2));

    // No index-cache record: false without a line, fields up to the GUIDs set.
    liveJob(1000, 4);
    exec("DELETE FROM IdxDbInfo");
    capture.clear();
    EXPECT_FALSE(db.GetArchiveIndexParamXMLForJob(1000, 1001, param, 2));
    EXPECT_TRUE(capture.empty()) << allLines(capture);
    for (const int f : {1, 2, 6, 7, 8, 14, 15, 16})
        EXPECT_TRUE(param.isSet(f)) << f;
    EXPECT_TRUE(param.getliststring(9, 15).empty());
    EXPECT_FALSE(param.isSet(19));

    // A failing indexing-version question is the last step.
    exec(std::string("INSERT INTO IdxDbInfo (dbKey, serverName, engineType) VALUES ('") + kSetGuid + "', 'idx-a', 1)");
    I2::Utils::IdxDbInfoCache::Instance()->Clear();
    exec("DELETE FROM KMDBProcedure WHERE name = 'DM2GetIndexingVersion'");
    EXPECT_FALSE(db.GetArchiveIndexParamXMLForJob(1000, 1001, param, 2));
    EXPECT_TRUE(logged(capture, "ShouldUseIndexingV2 failed ret [-1]")) << allLines(capture);
    EXPECT_TRUE(param.isSet(19));
    EXPECT_FALSE(param.isSet(21));

    // A backup set without a GUID row.
    exec("DELETE FROM APP_BackupSetName");
    EXPECT_FALSE(db.GetArchiveIndexParamXMLForJob(1000, 1001, param, 2));
    EXPECT_TRUE(logged(capture, "Failed to get backup set GUID for backup set []")) << allLines(capture);
}

TEST_P(ArchiveIndexParams, CatalogJobIndexesTheVirtualMachineBackup)
{
    completedJob(1100, 4, 7000, 7100);
    liveJob(1200, 4);
    ASSERT_TRUE(db.insertJobOptions(2, 1200, 82, "index option", 1, nullptr, false));
    JobManager::ArchiveIndexParam param;
    ASSERT_TRUE(db.GetArchiveIndexParamXMLForCatalogJob(1100, 1200, 1001, param, 2));
    EXPECT_EQ(1200, field(param, 2));
    EXPECT_EQ(7000, field(param, 6));
    EXPECT_EQ("1200:3:1", param.getstring(7, 7));
    EXPECT_EQ((Texts{"idx-a.corp*8400*8401", "idx-a"}), param.getliststring(9, 15));
    EXPECT_EQ(1, field(param, 28));

    EvLogCapture capture;
    EXPECT_FALSE(db.GetArchiveIndexParamXMLForCatalogJob(1101, 1200, 1001, param, 2));
    ASSERT_FALSE(capture.empty());
    EXPECT_EQ(1200, capture.records().back().jobId);
    EXPECT_TRUE(logged(capture, "Failed to get job type for VM job id [1101]")) << allLines(capture);

    // The cache cannot read its rows while the servers can still be listed.
    exec("ALTER TABLE IdxDbInfo DROP COLUMN dbPath");
    I2::Utils::IdxDbInfoCache::Instance()->Clear();
    capture.clear();
    EXPECT_FALSE(db.GetArchiveIndexParamXMLForCatalogJob(1100, 1200, 1001, param, 2));
    EXPECT_TRUE(anyLineHas(capture, "I2::Utils::IdxDbInfoCache::Instance()->FetchOrSetIdxSrvrForDb() call has failed. "
                                    "Error details ["))
        << allLines(capture);
}

TEST_P(ArchiveIndexParams, CarryForwardAndIndexCopy)
{
    ASSERT_EQ(0, addMasterRow(1300));
    ASSERT_EQ(0, addMasterRow(1301));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1300, 41, 0, 2, nullptr, nullptr, 2));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1301, 41, 0, 0, nullptr, nullptr, 2));
    EXPECT_TRUE(db.isIndexCarryForward(1300, 2));
    EXPECT_FALSE(db.isIndexCarryForward(1301, 2));
    EXPECT_FALSE(db.isIndexCarryForward(1302, 2));

    setSubclientSetting(1001, "Run As Index Copy Job", "1");
    bool copy = false;
    EXPECT_EQ(0, db.shouldRunAsIndexCopyJob(1300, 2, 1001, copy));
    EXPECT_TRUE(copy);
    EXPECT_EQ(0, db.shouldRunAsIndexCopyJob(1300, 2, 1002, copy));
    EXPECT_FALSE(copy);
    copy = true;
    EXPECT_EQ(0, db.shouldRunAsIndexCopyJob(1300, 2, 9999, copy));  // no row
    EXPECT_FALSE(copy);
    exec("DROP TABLE APP_SubClientProp");
    EvLogCapture capture;
    EXPECT_NE(0, db.shouldRunAsIndexCopyJob(1300, 2, 1001, copy));
    EXPECT_TRUE(anyLineHas(capture, "Error: Failed to get should run as index copy job for zorbitId [2] appId [1001], Error ["))
        << allLines(capture);
}

}  // namespace
