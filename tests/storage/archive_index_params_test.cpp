// The archive-index parameters of a backup job and of a catalog job, index
// carry-forward and the index-copy question.
#include "IndexingFixture.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using namespace storagefx;
using namespace indexingfx;
using Texts = std::vector<std::string>;

// Fixture for the two archive-index parameter fillers: helpers write a live job, with its start
// time, phase and attempt, or a completed backup of subclient 1001.
class ArchiveIndexParams : public IndexingTest {
protected:
    void SetUp() override
    {
        IndexingTest::SetUp();
        // All fixture subclients in backup set 1, the set the index-server lines below name.
        exec("UPDATE APP_Application SET backupSet = 1 WHERE id BETWEEN 1001 AND 1006");
    }
    // A live backup job of subclient 1001.
    void liveJob(int jobId, int opType, long long actedOn = 0)
    {
        // The start time 5000, phase 3 and attempt 1 written here are what fields 6 and 7
        // ("job:3:1") are built from.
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
        // Status 1 with servStartDate and servEndDate: the times a type-60 job acting on this one,
        // or a catalog job of it, reads back.
        exec("INSERT INTO JMBkpStats (jobId, zorbitId, appId, opType, status, servStartDate, servEndDate, "
             "jobIdActedOn, failureReason) VALUES (" + std::to_string(jobId) + ", 2, 1001, " + std::to_string(opType) +
             ", 1, " + std::to_string(start) + ", " + std::to_string(end) + ", 0, '')");
    }
    static long long field(const JobManager::ArchiveIndexParam& p, int id) { return p.getint64(id); }
    // The first string of each object in list 19/31, one per index server of the infos.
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
    // Field 1 is the zorbit, 2 the job and 6 its start time. Fields 15 and 16 are subclient 1001's
    // client 20 and application type 33.
    EXPECT_EQ(2, field(param, 1));
    EXPECT_EQ(1000, field(param, 2));
    EXPECT_EQ(5000, field(param, 6));
    EXPECT_EQ("1000:3:1", param.getstring(7, 7));
    EXPECT_EQ(kSetGuid, param.getstring(8, 11));
    // The two server entries repeat once and end with the cache's own answer, idx-a, for four
    // entries in all.
    EXPECT_EQ((Texts{"idx-a.corp*8400*8401", "idx-b.corp*8500*8501", "idx-a.corp*8400*8401", "idx-a"}),
              param.getliststring(9, 15));
    EXPECT_EQ(kSubclientGuid, param.getstring(14, 23));
    EXPECT_EQ(20, field(param, 15));
    EXPECT_EQ(33, field(param, 16));
    EXPECT_EQ((Texts{"idx-a", "idx-b"}), infoServers(param));
    EXPECT_EQ(7, field(param, 21));  // the indexing service's number
    EXPECT_EQ(1, field(param, 28));
    // A type-4 job that acted on no other job leaves fields 3 and 33 unset.
    EXPECT_FALSE(param.isSet(33));
    EXPECT_FALSE(param.isSet(3));
    EXPECT_TRUE(param.isSet(11));

    // A second fill into the same object replaces the 9/15 list, still four entries, but appends
    // to the info list, which doubles to four.
    ASSERT_TRUE(db.GetArchiveIndexParamXMLForJob(1000, 1001, param, 2));
    EXPECT_EQ(4u, param.getliststring(9, 15).size());
    EXPECT_EQ((Texts{"idx-a", "idx-b", "idx-a", "idx-b"}), infoServers(param));
}

TEST_P(ArchiveIndexParams, SnapshotTypesSetTheirOwnFields)
{
    exec("UPDATE archGroup SET defaultSnapCopy = 14 WHERE id = 3");
    exec("UPDATE archGroupCopy SET flags = 1 WHERE id = 14");
    // Touches only rows already present, so liveJob's row for 1000 gets its policy from the update
    // after it.
    exec("UPDATE JMBkpJobInfo SET dataPolicy = 3");
    liveJob(1000, 59);
    exec("UPDATE JMBkpJobInfo SET dataPolicy = 3 WHERE jobId = 1000");
    JobManager::ArchiveIndexParam snap;
    ASSERT_TRUE(db.GetArchiveIndexParamXMLForJob(1000, 1001, snap, 2));
    // Field 33 is set to 1 for the type-59 job on policy 3, whose snapshot copy 14 is flagged 1.
    EXPECT_EQ(1, field(snap, 33));
    EXPECT_FALSE(snap.isSet(3));

    completedJob(990, 59, 4000, 4500);
    liveJob(1001, 60, 990);
    JobManager::ArchiveIndexParam moved;
    ASSERT_TRUE(db.GetArchiveIndexParamXMLForJob(1001, 1001, moved, 2));
    // A type-60 job takes field 3 from the job it acted on and fields 4 and 5 from that job's
    // start and end (4000 and 4500).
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
    // The per-subclient property on set 1 makes the subclient GUID the key for the cache lookup.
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
    // Job 1000 does not exist yet, so the first step fails before field 2 is set.
    EXPECT_FALSE(db.GetArchiveIndexParamXMLForJob(1000, 1001, param, 2));  // no such job
    EXPECT_TRUE(logged(capture, "Failed to get job type")) << allLines(capture);
    EXPECT_FALSE(param.isSet(2));

    // No index-cache record: false without a line, fields up to the GUIDs set.
    liveJob(1000, 4);
    // With no cache record the fill fails silently after the name fields, and the 9/15 list is
    // present but empty.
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
    // The cache is emptied so that its answer comes from the rows now in IdxDbInfo.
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
    // The VM backup 1100 is completed and the catalog job 1200 is live: field 6 takes 1100's
    // servStartDate (7000), while fields 2 and 7 take the catalog job.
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
    // VM job 1101 does not exist. The line is still logged under the catalog job 1200.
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

// Each failing step of both fillers: false, the step's line naming the job
// the log lines name, and exactly the fields of the steps before it set.
TEST_P(ArchiveIndexParams, EachFailingStepKeepsExactlyTheFieldsSetBeforeIt)
{
    using kmdb::FaultKind;
    liveJob(1000, 4);
    liveJob(1059, 59);
    completedJob(990, 59, 4000, 4500);
    liveJob(1060, 60, 990);
    liveJob(1062, 60, 991);  // 991 has no completed row
    exec("INSERT INTO JMJobStats (jobId, zorbitId, opType) VALUES (1061, 2, 60)");  // live, no backup row
    exec("INSERT INTO JMJobInfo (jobId, zorbitId, opType, jobStartTime, currentPhase, runAttempts) VALUES "
         "(1061, 2, 60, 5000, 3, 1)");
    completedJob(1100, 4, 7000, 7100);
    completedJob(1160, 60, 7000, 7100);
    completedJob(1161, 60, 7000, 7100);
    exec("UPDATE JMBkpStats SET jobIdActedOn = 990 WHERE jobId = 1160");
    exec("UPDATE JMBkpStats SET jobIdActedOn = 991 WHERE jobId = 1161");
    liveJob(1200, 4);

    // The read after `skip` statements of that kind and object fails: a row
    // read with getOneRow is two (open, fetch).
    const auto fault = [](FaultKind kind, const char* object, int skip = 0) {
        // Arms one failure for statements on that object in DB_STORAGE after `skip` matching ones
        // have passed.
        return [kind, object, skip] { kmdb::injectFault(kind, object, DB_STORAGE, 1, skip); };
    };
    // Servers listed, but no cache record under the subclient's key.
    const auto perSubclient = [this] {
        exec("INSERT INTO APP_BackupSetProp (componentNameId, attrName, attrType, attrVal, modified) VALUES "
             "(1, 'Index Database Per Subclient', 1, '1', 0)");
    };
    // Undoes perSubclient so the next case keys the cache by the backup set again.
    const auto notPerSubclient = [this] { exec("DELETE FROM APP_BackupSetProp"); };
    // Renames the column rather than dropping it so cacheCanRead can restore it; the cache is
    // emptied so it rereads the table.
    const auto cacheCannotRead = [this] {
        exec("ALTER TABLE IdxDbInfo RENAME COLUMN dbPath TO away");
        I2::Utils::IdxDbInfoCache::Instance()->Clear();
    };
    const auto cacheCanRead = [this] { exec("ALTER TABLE IdxDbInfo RENAME COLUMN away TO dbPath"); };
    const std::function<void()> nothing = [] {};

    // Fields set once a step is done.
    using Fields = std::vector<int>;
    const Fields files = {11};  // the sub-message is taken before its step runs
    // Reading the job type, start time, token, servers and valid files comes before any of fields
    // 1, 2, 6 and 9 is set. That is why a failing token leaves nothing set while field 7 waits for
    // the name step.
    const Fields listed = {11, 1, 2, 6, 9};
    const Fields guids = {11, 1, 2, 6, 9, 14};
    // After the subclient GUID (14) come the set GUID (8), token (7), client (15) and application
    // type (16).
    const Fields named = {11, 1, 2, 6, 9, 14, 8, 7, 15, 16};
    const auto with = [](Fields f, std::initializer_list<int> more) {
        f.insert(f.end(), more);
        return f;
    };
    struct Case {
        const char* step;
        bool catalog;
        long long job;  // the backup job, or the catalog's virtual-machine job
        std::function<void()> arm, undo;
        const char* line;  // null: no line; one ending in "[" is how the line starts
        Fields set;
        size_t servers;    // entries in 9/15 when it is set
    };
    // The server count grows by one at the cache step: the backup job has 3 entries before it and
    // 4 after, the catalog job 1 and 2. Skip 2 means the second getOneRow on that table, so the
    // backup job's token fails on its second JMJobInfo read. The catalog job reads its start time
    // from JMBkpStats, so its first JMJobInfo read is the token.
    const Case cases[] = {
        {"job type", false, 1000, fault(FaultKind::Read, "JMJobStats"), nothing, "Failed to get job type", {}, 0},
        {"start time", false, 1000, fault(FaultKind::Read, "JMJobInfo"), nothing, "Failed to get job start time", {}, 0},
        {"token", false, 1000, fault(FaultKind::Read, "JMJobInfo", 2), nothing, "Failed to get current Token", {}, 0},
        {"index servers", false, 1000, fault(FaultKind::Procedure, "JMGetIdxSrvrForBset"), nothing,
         "Failed to get Idx Servers for backup set [1]", {}, 0},
        {"valid files", false, 1000, fault(FaultKind::Procedure, "archGetValidAfilesForBkpJob"), nothing,
         "Failed to get valid archive files and media agents", files, 0},
        {"backup-set GUID", false, 1059, fault(FaultKind::Read, "APP_BackupSetName"), nothing,
         "Failed to get backup set GUID for backup set []", with(guids, {33}), 3},
        {"empty cache answer", false, 1059, perSubclient, notPerSubclient, nullptr, with(named, {33}), 3},
        {"live row of a type-60 job", false, 1061, nothing, nothing,
         "Failed to get running job info for job [1061], zorbit [2]", named, 3},
        {"moved snap job's times", false, 1062, nothing, nothing,
         "Failed to get start and end time of moved snap job [991], zorbit [2]", with(named, {3}), 3},
        {"indexing version", false, 1060, fault(FaultKind::Procedure, "DM2GetIndexingVersion"), nothing,
         "ShouldUseIndexingV2 failed ret [-1]", with(named, {3, 4, 5, 19}), 4},

        {"job type", true, 1100, fault(FaultKind::Read, "JMJobStats"), nothing,
         "Failed to get job type for VM job id [1100]", {}, 0},
        {"start time", true, 1100, fault(FaultKind::Read, "JMBkpStats"), nothing,
         "Failed to get job start time for VM backup job id [1100]", {}, 0},
        {"token", true, 1100, fault(FaultKind::Read, "JMJobInfo"), nothing, "Failed to get current Token", {}, 0},
        {"index servers", true, 1100, fault(FaultKind::Procedure, "JMGetIdxSrvrForBset"), nothing,
         "Failed to get Idx Servers for backup set [1]", {}, 0},
        {"valid files", true, 1100, fault(FaultKind::Procedure, "archGetValidAfilesForBkpJob"), nothing,
         "Failed to get valid archive files and media agents from VM backup job id [1100]", files, 0},
        {"backup-set GUID", true, 1100, fault(FaultKind::Read, "APP_BackupSetName"), nothing,
         "Failed to get backup set GUID for backup set []", guids, 1},
        {"empty cache answer", true, 1100, perSubclient, notPerSubclient, nullptr, named, 1},
        {"cache error", true, 1100, cacheCannotRead, cacheCanRead,
         "I2::Utils::IdxDbInfoCache::Instance()->FetchOrSetIdxSrvrForDb() call has failed. Error details [", named, 1},
        {"completed row of a type-60 job", true, 1160, fault(FaultKind::Read, "JMBkpStats", 2), nothing,
         "Failed to get running job info for job [1160], zorbit [2]", named, 1},
        {"moved snap job's times", true, 1161, nothing, nothing,
         "Failed to get start and end time of moved snap job [991], zorbit [2]", with(named, {3}), 1},
        {"indexing version", true, 1160, fault(FaultKind::Procedure, "DM2GetIndexingVersion"), nothing,
         "ShouldUseIndexingV2 failed ret [-1]", with(named, {3, 4, 5, 19}), 2},
    };
    // Every field any case sets; each case must set exactly its own list among them.
    const int allFields[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 14, 15, 16, 19, 21, 28, 33};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.catalog ? "catalog job: " : "backup job: ") + c.step);
        JobManager::ArchiveIndexParam param;
        EvLogCapture capture;
        // Armed just before the call and undone right after, and clearFaults drops any fault left
        // unused, so nothing carries into the next case.
        c.arm();
        EXPECT_FALSE(c.catalog ? db.GetArchiveIndexParamXMLForCatalogJob(c.job, 1200, 1001, param, 2)
                               : db.GetArchiveIndexParamXMLForJob(c.job, 1001, param, 2));
        c.undo();
        kmdb::clearFaults();
        if (c.line == nullptr) {
            // A silent failure may write trace lines, at level 5, and nothing above them.
            for (const EvLogRecord& r : capture.records())
                EXPECT_EQ(5, r.level) << "only trace lines: " << allLines(capture);
        } else {
            ASSERT_FALSE(capture.empty());
            const std::string line = c.line;
            const std::string& last = capture.records().back().text;
            // A pattern ending in '[' need only start the last line, since the error details after
            // it vary.
            if (line.back() == '[')
                EXPECT_EQ(0u, last.rfind(line, 0)) << allLines(capture);
            else
                EXPECT_EQ(line, last) << allLines(capture);
            // Catalog lines are logged under the catalog job 1200, whatever VM job failed.
            EXPECT_EQ(c.catalog ? 1200 : c.job, capture.records().back().jobId);
            EXPECT_EQ("Database  ", capture.records().back().tag);
        }
        for (const int f : allFields) {
            const bool expected = std::find(c.set.begin(), c.set.end(), f) != c.set.end();
            EXPECT_EQ(expected, param.isSet(f)) << "field " << f;
        }
        // The server count is checked only when the list was set at all.
        if (param.isSet(9)) {
            EXPECT_EQ(c.servers, param.getliststring(9, 15).size());
        }
    }
}

TEST_P(ArchiveIndexParams, CarryForwardAndIndexCopy)
{
    ASSERT_EQ(0, addMasterRow(1300));
    ASSERT_EQ(0, addMasterRow(1301));
    // The two JMMisc rows of item type 41 differ only in the fourth argument: 2 reads as
    // carry-forward and 0 does not. Job 1302 has no row and reads false.
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1300, 41, 0, 2, nullptr, nullptr, 2));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1301, 41, 0, 0, nullptr, nullptr, 2));
    EXPECT_TRUE(db.isIndexCarryForward(1300, 2));
    EXPECT_FALSE(db.isIndexCarryForward(1301, 2));
    EXPECT_FALSE(db.isIndexCarryForward(1302, 2));

    setSubclientSetting(1001, "Run As Index Copy Job", "1");
    bool copy = false;
    // Only 1001 has the setting; 1002 answers false with rc 0.
    EXPECT_EQ(0, db.shouldRunAsIndexCopyJob(1300, 2, 1001, copy));
    EXPECT_TRUE(copy);
    EXPECT_EQ(0, db.shouldRunAsIndexCopyJob(1300, 2, 1002, copy));
    EXPECT_FALSE(copy);
    copy = true;
    // A subclient without a row resets copy to false and still returns 0.
    EXPECT_EQ(0, db.shouldRunAsIndexCopyJob(1300, 2, 9999, copy));  // no row
    EXPECT_FALSE(copy);
    exec("DROP TABLE APP_SubClientProp");
    EvLogCapture capture;
    // With the property table gone the call returns a nonzero code and logs the zorbit and
    // application.
    EXPECT_NE(0, db.shouldRunAsIndexCopyJob(1300, 2, 1001, copy));
    EXPECT_TRUE(anyLineHas(capture, "Error: Failed to get should run as index copy job for zorbitId [2] appId [1001], Error ["))
        << allLines(capture);
}

}  // namespace
