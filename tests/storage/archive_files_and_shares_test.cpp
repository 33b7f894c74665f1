// Archive files of a cycle and of a job, spool copies, source volumes of an
// administrative job, forever shares and the chunk population interval.
#include "IndexingFixture.h"

#include <list>
#include <vector>

namespace {

using namespace storagefx;

// Fixture for the archive-file, spool, volume and share queries of KMManageDBForJM: its helpers
// write job and archive-file rows under zorbit 2 on top of the storage-policy configuration.
class ArchiveFiles : public IndexingTest {
protected:
    // Writes one finished job into both JMJobStats and JMBkpStats under the same id and operation
    // type. The cycle lands in fullCycleNum and the end time in servEndDate, so the newest job is
    // the one with the largest end. The data policy defaults to 0.
    void completed(int jobId, int appId, int status, int opType, int cycle, long long end, int policy = 0)
    {
        exec("INSERT INTO JMJobStats (jobId, zorbitId, opType) VALUES (" + std::to_string(jobId) + ", 2, " +
             std::to_string(opType) + ")");
        exec("INSERT INTO JMBkpStats (jobId, zorbitId, appId, status, opType, fullCycleNum, servEndDate, "
             "dataArchGrpId, failureReason) VALUES (" + std::to_string(jobId) + ", 2, " + std::to_string(appId) + ", " +
             std::to_string(status) + ", " + std::to_string(opType) + ", " + std::to_string(cycle) + ", " +
             std::to_string(end) + ", " + std::to_string(policy) + ", '')");
    }
    // An archive file of policy 3 named 'f'; `valid` goes to isValid, so 0 writes a file the cycle
    // query must pass over.
    void afile(int id, int appId, int jobId, int valid)
    {
        exec("INSERT INTO archFile (id, name, zorbitId, archGroupId, appId, jobId, isValid) VALUES (" +
             std::to_string(id) + ", 'f', 2, 3, " + std::to_string(appId) + ", " + std::to_string(jobId) + ", " +
             std::to_string(valid) + ")");
    }
    // One object under test per test; every query below runs through it against the test's
    // database.
    KMManageDBForJM db;
};
// Every test runs twice, once with parameter 1 and once with 0, and modeName gives each run its
// name.
INSTANTIATE_TEST_SUITE_P(Modes, ArchiveFiles, ::testing::Values(1, 0), modeName);

TEST_P(ArchiveFiles, ValidArchiveFileInTheCurrentCycle)
{
    // Subclient 1001's newest job with status 1, 3 or 14 and an operation type other than 60 is
    // 501, so its cycle is 7 and file 1 of job 501 makes it valid.
    completed(501, 1001, 1, 4, 7, 100);
    completed(502, 1001, 2, 4, 8, 200);   // failed: not the newest successful one
    completed(503, 1001, 1, 60, 9, 300);  // operation type 60 does not count
    afile(1, 1001, 501, 1);
    // 1002's newest cycle is 0, which the call reports as rc 0 with valid false. 1003 has no job
    // at all, which gives rc 100 but leaves valid true.
    completed(511, 1002, 1, 4, 0, 100);   // cycle 0
    completed(521, 1004, 3, 4, 5, 100);   // no valid file in cycle 5
    afile(2, 1004, 521, 0);
    struct Case {
        unsigned long app;
        int rc;
        bool valid;
    };
    const Case cases[] = {{1001, 0, true}, {1002, 0, false}, {1003, 100, true}, {1004, 100, false}};
    EvLogCapture capture;
    for (const Case& c : cases) {
        // Starts with the opposite answer, so a call that never wrote `valid` fails the next
        // check.
        bool valid = !c.valid;
        EXPECT_EQ(c.rc, db.IsAFileValidInCurrentCycle(9, c.app, 2, valid)) << c.app;
        EXPECT_EQ(c.valid, valid) << c.app;
    }
    // Of the four calls only 1004's, whose cycle 5 holds only an invalid file, writes a line.
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("KMManageDBForJM::IsAFileValidInCurrentCycle(), No valid afiles in current cycle.", capture.records()[0].text);

    // With archFile gone the call stops at the file read. It returns a code that is neither 0 nor
    // 100 and sets valid to true.
    exec("DROP TABLE archFile");
    bool valid = false;
    const int rc = db.IsAFileValidInCurrentCycle(9, 1001, 2, valid);
    EXPECT_NE(0, rc);
    EXPECT_NE(100, rc);
    EXPECT_TRUE(valid);
    EXPECT_TRUE(anyLineHas(capture, "KMManageDBForJM::IsAFileValidInCurrentCycle(), Failed on getOneRow call, Error ["))
        << allLines(capture);
}

TEST_P(ArchiveFiles, CycleQueriesUseIndexes)
{
    // These are the statement texts of the cycle query; each plan is taken as the adapter turns
    // the text, the NOLOCK hint included.
    const auto last = queryPlan(m_folder, "JMBkpStats",
                                "appId = 1001 AND zorbitId = 2 and status in (1,3,14)  and opType <> 60  ORDER BY "
                                "servEndDate DESC");
    EXPECT_FALSE(scansWhole(last)) << joined(last);
    const auto files = queryPlan(m_folder, "archFile",
                                 "appId = 1001 AND ZorbitId = 2 AND isValid = 1 AND jobid in (Select jobid from "
                                 "JMbkpstats WITH (NOLOCK) Where fullCycleNum = 7 )");
    EXPECT_FALSE(scansWhole(files)) << joined(files);
}

// The valid-file test of a cycle tests the application's files one by one
// against their own backup, so it stops at the first match: it never builds
// the list of every backup of the cycle, whose size grows with the history.
TEST_P(ArchiveFiles, TheCycleTestStopsAtTheFirstValidFile)
{
    // The correlated EXISTS form; the plan must neither build an IN list nor sort into a temporary
    // tree.
    const auto files = queryPlan(m_folder, "archFile",
                                 "appId = 1001 AND ZorbitId = 2 AND isValid = 1 AND EXISTS (SELECT 1 FROM JMbkpstats "
                                 "WITH (NOLOCK) WHERE JMbkpstats.jobid = archFile.jobid AND fullCycleNum = 7 )");
    EXPECT_FALSE(scansWhole(files)) << joined(files);
    for (const std::string& line : files) {
        EXPECT_EQ(std::string::npos, line.find("LIST SUBQUERY")) << joined(files);
        EXPECT_EQ(std::string::npos, line.find("TEMP B-TREE")) << joined(files);
    }
    // Many backups of the cycle, of other applications: the answer is the
    // application's own.
    for (int job = 800; job < 900; ++job) {
        // 100 jobs of cycle 3 spread over applications 2000 to 2006 (job % 7; job 800 goes to
        // 2002), each with a valid file.
        completed(job, 2000 + job % 7, 1, 4, 3, 100 + job);
        afile(job, 2000 + job % 7, job, 1);
    }
    // 1001's own job of cycle 3 ends at 5000, later than all the others, so it is the newest;
    // without a file of its own the answer is 100 and false.
    completed(950, 1001, 1, 4, 3, 5000);
    bool valid = true;
    EXPECT_EQ(100, db.IsAFileValidInCurrentCycle(9, 1001, 2, valid));
    EXPECT_FALSE(valid) << "a file of the cycle, but of another application";
    afile(951, 1001, 950, 1);
    EXPECT_EQ(0, db.IsAFileValidInCurrentCycle(9, 1001, 2, valid));
    EXPECT_TRUE(valid);
}

// Files 1 and 2 belong to job 600 and file 3 to job 590, the job that 600 acted on.
TEST_P(ArchiveFiles, ValidFilesAndMediaAgentsOfAJob)
{
    afile(1, 1001, 600, 1);
    afile(2, 1001, 600, 0);
    afile(3, 1001, 590, 1);
    exec("INSERT INTO JMJobStats (jobId, zorbitId) VALUES (600, 2)");
    exec("INSERT INTO JMJobInfo (jobId, zorbitId, opType) VALUES (600, 2, 60)");
    exec("INSERT INTO JMBkpJobInfo (jobId, zorbitId, jobIdActedOn) VALUES (600, 2, 590)");
    // Client 31 appears twice in the resource history; list 2 below holds it once.
    exec("INSERT INTO JMJobResourceHistory (jobId, zorbitId, ClientId) VALUES (600, 2, 31), (600, 2, 32), (600, 2, 31)");
    // List 1 carries the valid file ids and list 2 the media-agent client ids.
    JobManager::ValidAFsAndMasForJob message;
    EXPECT_TRUE(db.getValidAfsAndMasForJob(600, 2, op(4), message));
    EXPECT_EQ(std::vector<long long>{1}, message.getInt64List(1));
    EXPECT_EQ((std::vector<long long>{31, 32}), message.getInt64List(2));
    JobManager::ValidAFsAndMasForJob moved;
    // JMJobInfo says 60 in both calls, yet only the op argument switches the files to those of job
    // 590 (file 3).
    EXPECT_TRUE(db.getValidAfsAndMasForJob(600, 2, op(60), moved));
    EXPECT_EQ(std::vector<long long>{3}, moved.getInt64List(1));

    exec("DROP TABLE archFile");
    EXPECT_FALSE(db.getValidAfsAndMasForJob(600, 2, op(4), message));
}

TEST_P(ArchiveFiles, SpoolCopyOfASnapshotJob)
{
    // Policy 3's snapshot copy 14: flags 1 (spool); a mirror of it for policy 4's copy 41.
    exec("UPDATE archGroup SET defaultSnapCopy = 14 WHERE id = 3");
    exec("UPDATE archGroup SET defaultSnapCopy = 41 WHERE id = 4");
    // Flag 1 on both snapshot copies; copy 41 also has an active mirror, 42, and job 701 on policy
    // 4 answers false.
    exec("UPDATE archGroupCopy SET flags = 1 WHERE id IN (14, 41)");
    exec("INSERT INTO archGroupCopy (id, archGroupId, name, sourceCopyId, isMirrorCopy, isActive) VALUES "
         "(42, 4, 'mirror', 41, 1, 1)");
    completed(700, 1001, 1, 59, 1, 100, 3);
    completed(701, 1001, 1, 59, 1, 100, 4);
    completed(702, 1001, 1, 59, 1, 100, 5);  // policy without a snapshot copy
    EvLogCapture capture;
    EXPECT_TRUE(db.IsSpoolCopySnapJob(700, 2));
    EXPECT_FALSE(db.IsSpoolCopySnapJob(701, 2));
    EXPECT_FALSE(db.IsSpoolCopySnapJob(702, 2));
    EXPECT_TRUE(logged(capture, "Is spool copy returning [true].")) << allLines(capture);

    // The last row decides.
    exec("UPDATE KMDBProcedure SET body = 'SELECT 1, 0 UNION ALL SELECT 0, 0' WHERE name = 'JMCheckSpoolCopyJob'");
    EXPECT_FALSE(db.IsSpoolCopySnapJob(700, 2));
    exec("UPDATE KMDBProcedure SET body = 'SELECT 0, 1 UNION ALL SELECT 3, 0' WHERE name = 'JMCheckSpoolCopyJob'");
    EXPECT_TRUE(db.IsSpoolCopySnapJob(700, 2));
    // A body that cannot run gives false and an error line rather than an answer.
    exec("UPDATE KMDBProcedure SET body = 'SELECT x FROM NoSuchTable' WHERE name = 'JMCheckSpoolCopyJob'");
    EXPECT_FALSE(db.IsSpoolCopySnapJob(700, 2));
    EXPECT_TRUE(anyLineHas(capture, "Error: Failed to check if it is spool copy. JMCheckSpoolCopyJob returned error ["))
        << allLines(capture);
}

TEST_P(ArchiveFiles, SourceVolumesAreRecordedOnceWhateverTheZorbit)
{
    ASSERT_EQ(0, addMasterRow(800));
    std::list<int> empty;
    // An empty list writes nothing and returns false.
    EXPECT_FALSE(db.saveSourceVolumesReadByAdminJob(800, empty, 2));
    for (const unsigned long zorbit : {0UL, 2UL, 5UL}) {
        std::list<int> ids = {11, 12, 12};
        EXPECT_TRUE(db.saveSourceVolumesReadByAdminJob(800, ids, zorbit));
        // On each call the list is trimmed to the ids the call inserted. Zorbit 0 finds nothing
        // recorded and inserts 11, 12 and 12, while the calls with zorbits 2 and 5 find all of
        // them and empty the list.
        if (zorbit == 0)
            EXPECT_EQ((std::list<int>{11, 12, 12}), ids);  // none yet: 12 is inserted twice
        else
            EXPECT_TRUE(ids.empty()) << zorbit;
    }
    // All three rows are under zorbit 2 although the first call passed 0.
    EXPECT_EQ(3, countRows("JMMisc", "jobId = 800 AND itemType = 13 AND zorbitId = 2"));
    std::list<int> more = {11, 13};
    EXPECT_TRUE(db.saveSourceVolumesReadByAdminJob(800, more, 2));
    EXPECT_EQ(std::list<int>{13}, more);
    // Only 13 was new; its row has empty data and selfRefId 0.
    EXPECT_EQ(1, countRows("JMMisc", "jobId = 800 AND intData = 13 AND data = '' AND selfRefId = 0"));

    // With JMMisc gone the insert of volume 14 fails, and the line names that volume.
    exec("DROP TABLE JMMisc");
    EvLogCapture capture;
    std::list<int> ids = {14};
    EXPECT_FALSE(db.saveSourceVolumesReadByAdminJob(800, ids, 2));
    EXPECT_TRUE(anyLineHas(capture, "KMManageDBForJM::saveSourceVolumesReadByAdminJob() failed for volumeId [14]. Error ["))
        << allLines(capture);
}

TEST_P(ArchiveFiles, ForeverSharesOfASubclientOrBackupSet)
{
    // Row 1 (subclient 1001, status 0) and row 2 (backup set 1, status 4) qualify. Row 3's status
    // 8 and row 4's foreverShare 0 keep them out.
    exec("INSERT INTO APP_HEXFSExportProps (id, subclientId, backupsetId, hexfsServerId, foreverShare, status) VALUES "
         "(1, 1001, 0, 31, 1, 0), (2, 0, 1, 32, 1, 4), (3, 1001, 0, 33, 1, 8), (4, 1001, 0, 34, 0, 0), "
         "(5, 1002, 0, 35, 1, 0), (6, 1002, 0, 36, 1, 12)");
    // Both outputs start with a stray 9 that the call replaces rather than appends to.
    std::vector<int> clients = {9};
    std::vector<unsigned int> shares = {9};
    EXPECT_TRUE(db.getHEXFSForeverShareClientId(7, 1001, 1, clients, shares));
    EXPECT_EQ((std::vector<int>{31, 32}), clients);
    EXPECT_EQ((std::vector<unsigned int>{1, 2}), shares);

    // Refresh asked for listed forever shares only; other bits kept.
    EXPECT_TRUE(db.SetHEXFSRefreshExportflag(7, "1, 3,4"));
    // The refresh bit 4 is ORed into the listed forever shares: row 1 goes from 0 to 4 and row 3
    // from 8 to 12. Row 4, not a forever share, stays 0. Spaces after commas are accepted.
    EXPECT_EQ(1, countRows("APP_HEXFSExportProps", "id = 1 AND status = 4"));
    EXPECT_EQ(1, countRows("APP_HEXFSExportProps", "id = 3 AND status = 12"));
    EXPECT_EQ(1, countRows("APP_HEXFSExportProps", "id = 4 AND status = 0"));

    // Anything but share ids is refused before it reaches the statement.
    EvLogCapture capture;
    // Texts other than a plain comma-separated id list are refused: empty items, a sign, an
    // exponent or statement text.
    for (const char* hostile : {"1) OR (1=1", "1; DELETE FROM APP_HEXFSExportProps", "", "1,,2", "-1", "1e3"}) {
        EXPECT_FALSE(db.SetHEXFSRefreshExportflag(7, hostile)) << hostile;
    }
    // No refused text changed a row or removed one.
    EXPECT_EQ(6, countRows("APP_HEXFSExportProps"));
    EXPECT_EQ(1, countRows("APP_HEXFSExportProps", "id = 5 AND status = 0"));
    EXPECT_TRUE(anyLineHas(capture, "Error: Failed to Set HEXFS forever share refresh status for share ID list [1) OR (1=1]. "
                                    "ErrorCode [1004]"))
        << allLines(capture);

    exec("DROP TABLE APP_HEXFSExportProps");
    capture.clear();
    // On failure the client output is emptied, not left holding the earlier {31, 32}.
    EXPECT_FALSE(db.getHEXFSForeverShareClientId(7, 1001, 1, clients, shares));
    EXPECT_TRUE(clients.empty());
    EXPECT_TRUE(anyLineHas(capture, "Error: Failed to get HEXFS forever Share client ID. ErrorCode [")) << allLines(capture);
    EXPECT_FALSE(db.SetHEXFSRefreshExportflag(7, "1"));
    EXPECT_TRUE(anyLineHas(capture, "Error: Failed to Set HEXFS forever share refresh status for share ID list [1]. ErrorCode ["))
        << allLines(capture);
}

TEST_P(ArchiveFiles, ForeverSharesOfAnAuxiliaryCopyJob)
{
    // Job 900 is an admin job of type 13 on policy 5, whose data subclients are 1001 and 1002.
    // Rows 1 (status 0) and 4 (status 1) qualify, row 2 drops out on status 8, and row 3's
    // subclient 1005 is on policy 3.
    exec("INSERT INTO APP_HEXFSExportProps (id, subclientId, hexfsServerId, foreverShare, status) VALUES "
         "(1, 1001, 31, 1, 0), (2, 1002, 32, 1, 8), (3, 1005, 33, 1, 0), (4, 1002, 34, 1, 1)");
    exec("INSERT INTO JMJobStats (jobId, zorbitId) VALUES (900, 2)");
    exec("INSERT INTO JMJobInfo (jobId, zorbitId, opType) VALUES (900, 2, 13)");
    exec("INSERT INTO JMAdminJobInfoTable (jobId, zorbitId, opType, archGrpID) VALUES (900, 2, 13, 5)");
    EvLogCapture capture;
    std::vector<long long> clients = {9}, shares = {9};
    EXPECT_TRUE(db.getHEXFSForeverShareClientIdListForAuxCopy(900, 2, clients, shares));
    EXPECT_EQ((std::vector<long long>{31, 34}), clients);
    EXPECT_EQ((std::vector<long long>{1, 4}), shares);
    EXPECT_TRUE(logged(capture, "Getting HEXFS forever share client ID list for aux copy job zorbitId [2] jobId [900] ."));

    exec("DROP TABLE APP_HEXFSExportProps");
    // The failing read also empties the client list.
    EXPECT_FALSE(db.getHEXFSForeverShareClientIdListForAuxCopy(900, 2, clients, shares));
    EXPECT_TRUE(clients.empty());
    EXPECT_TRUE(anyLineHas(capture, "Error: Failed to get HEXFS forever share client ID list for aux copy job zorbitId "
                                    "[2] jobId [900], Error ["))
        << allLines(capture);
}

TEST_P(ArchiveFiles, ChunkPopulationIntervalDefaultsTo45)
{
    EvLogCapture capture;
    // Without an MMConfigs row the read returns 100, and the value falls back to 45 minutes with a
    // line saying so.
    EXPECT_EQ(45, db.getAuxCopyChunkPopulateIntervalInMins());
    EXPECT_TRUE(logged(capture, "Unable to get MM config [MMS2_CONFIG_AUXCOPY_CHUNK_POPULATE_INTERVAL_MINS], return "
                                "code [100]. Defaulting to [45] minutes."))
        << allLines(capture);
    exec("INSERT INTO MMConfigs (name, nValue) VALUES ('MMS2_CONFIG_AUXCOPY_CHUNK_POPULATE_INTERVAL_MINS', 20)");
    EXPECT_EQ(20, db.getAuxCopyChunkPopulateIntervalInMins());
}

}  // namespace
