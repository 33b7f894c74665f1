// DR backups of the central database: the job's status on its dump, phase
// attempts, DR jobs past a phase, the media a job wrote and the metadata
// state of its dump.
#include "UpdatesFixtures.h"

#include "platform/db/FaultSeam.h"

namespace {

using namespace upd;

// Instantiates the DRBackups suite for each database mode; dr_incr_possible_test.cpp adds a test
// to this same suite and has no instantiation of its own.
DB_MODES(DRBackups);

TEST_P(DRBackups, TheJobsStatusIsRecordedOnItsDump)
{
    // One full-dump row for the DR job; the counts below find it as jobId 300, so the status
    // update has to reach this row.
    addFullDump(kDRJob, 0);
    EvLogCapture capture;
    // Status 3 on the local zorbit succeeds, and its success line is logged at level 3.
    EXPECT_TRUE(db.UpdateDRBackupStatus(kLocalZorbit, kDRJob, static_cast<KMJobStatus>(3), nullptr));
    EXPECT_EQ(1, countRows("NBDRFull", "jobId = 300 AND jobStatus = 3"));
    const EvLogRecord* line = findLine(capture, "Successfully updated DR backup status as [3]");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ(3, line->level);

    capture.clear();
    // Zorbit 0 is used as given, so no dump row matches and the call fails with error [1] in its
    // line.
    EXPECT_FALSE(db.UpdateDRBackupStatus(0, kDRJob, static_cast<KMJobStatus>(1), nullptr)) << "zorbit 0 as given";
    EXPECT_NE(nullptr, findLine(capture, "KMManageDBForJM::UpdateDRBackupStatus() Failed to update DR backup "
                                         "status[1] with error [1]."))
        << allLines(capture);
    // The procedure's read fails: its code and text, and the dump unchanged.
    capture.clear();
    // The injected procedure failure puts DB_STORAGE's code, 1002, and its text into the line.
    kmdb::injectFault(kmdb::FaultKind::Procedure, "JMUpdateDRBackupStatus", DB_STORAGE);
    EXPECT_FALSE(db.UpdateDRBackupStatus(kLocalZorbit, kDRJob, static_cast<KMJobStatus>(1), nullptr));
    EXPECT_NE(nullptr, findLine(capture, "Error: Failed to update DR backup status[1] with error. ErrorCode [1002] "
                                         "ErrorString [" + DBtable::getErrorStr(DB_STORAGE) + "]."))
        << allLines(capture);
    // Neither failed call touched the row: it still holds status 3 from the first call.
    EXPECT_EQ(1, countRows("NBDRFull", "jobId = 300 AND jobStatus = 3"));
}

TEST_P(DRBackups, ThePhaseAttemptStatusIsTheLatestOrTheOneAsked)
{
    // The same job id exists under two zorbits, so the lookups below see rows of both.
    addJob(kDRJob, kLocalZorbit, 11);
    addJob(kDRJob, 7, 11);
    // addAttempt takes the job, attempt number, phase, status and, optionally, zorbit: phase 1
    // gets attempt 1 with status 3 and attempt 2 with status 1.
    addAttempt(kDRJob, 1, 1, 3);
    addAttempt(kDRJob, 2, 1, 1);
    addAttempt(kDRJob, 1, 2, 14);
    addAttempt(kDRJob, 1, 3, 5, 7);  // another zorbit's attempt of the same job id
    // Attempt 0 asks for the latest attempt: phase 1's highest is attempt 2, so {1, 0} yields
    // status 1. Attempt 3 of phase 1 and any attempt of phase 4 are missing. Zorbit 0 in the call
    // still finds phase 3's attempt stored under zorbit 7.
    const struct {
        int phase, attempt;
        bool found;
        int status;
    } cases[] = {{1, 0, true, 1}, {1, 1, true, 3}, {1, 2, true, 1}, {2, 0, true, 14}, {1, 3, false, 0},
                 {4, 0, false, 0}, {3, 0, true, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.phase) + "/" + std::to_string(c.attempt));
        // Preset to -1 so a miss shows the output left unwritten.
        KMJobStatus status = static_cast<KMJobStatus>(-1);
        EvLogCapture capture;
        EXPECT_EQ(c.found, db.getAdminJobPhaseAttemptInfoStatus(0, kDRJob, c.phase, status, c.attempt, nullptr));
        EXPECT_EQ(c.found ? c.status : -1, static_cast<int>(status));
        // A miss is logged with code 100, DB_NO_DATA, and its text.
        const std::string line =
            c.found ? "Phase status for phase [" + std::to_string(c.phase) + "] and attempt [" +
                          std::to_string(c.attempt) + "] is [" + std::to_string(c.status) + "]."
                    : "Error: Failed to phase status for phase [" + std::to_string(c.phase) + "] and attempt [" +
                          std::to_string(c.attempt) + "]. ErrorCode [100] ErrorString [" +
                          DBtable::getErrorStr(DB_NO_DATA) + "].";
        EXPECT_NE(nullptr, findLine(capture, line)) << allLines(capture);
    }
}

TEST_P(DRBackups, DRJobsPastAPhaseWithAFinishedAttemptOfIt)
{
    // Each row is tried against the call's limits below: start time under 300, current phase past
    // 2, and a finished attempt of phase 2.
    const struct {
        int job, opType, start, phase, attemptStatus;
    } jobs[] = {
        {301, 11, 100, 3, 1},   // listed
        {302, 11, 100, 2, 1},   // still in the phase
        {303, 11, 100, 3, 5},   // its attempt of the phase failed
        {304, 11, 500, 3, 1},   // started after the limit
        {305, 4, 100, 3, 1},    // not a DR backup
        {306, 11, 100, 4, 14},  // listed
    };
    for (const auto& j : jobs) {
        addJob(j.job, kLocalZorbit, j.opType);
        // Start time and current phase are set after insertion because addJob takes neither.
        sql("UPDATE JMJobInfo SET jobStartTime = " + std::to_string(j.start) + ", currentPhase = " +
            std::to_string(j.phase) + " WHERE jobId = " + std::to_string(j.job));
        // Attempt 1 of phase 2 for every job; only statuses 1, 3 and 14 count as finished, so
        // 303's status 5 excludes it.
        addAttempt(j.job, 1, 2, j.attemptStatus);
    }
    // The global log level is saved here and restored at the end so later tests run at the same
    // level.
    const int level = EvDebug::getLogLevel();
    for (int logLevel : {5, 2}) {
        SCOPED_TRACE(logLevel);
        EvDebug::setLogLevel(logLevel);
        // The vector starts with 9: the call appends and must keep what the vector already held.
        std::vector<long long> ids = {9};
        EvLogCapture capture;
        EXPECT_TRUE(db.getTXDRBackupWithPhaseCompleted(1, 0, 2, 300, ids, nullptr));
        // Row order is not fixed, so only the appended part is sorted before comparing.
        std::sort(ids.begin() + 1, ids.end());
        EXPECT_EQ((std::vector<long long>{9, 301, 306}), ids);
        // At level 5 the line lists both ids, each followed by a comma, in either order; at level
        // 2 the empty list or the order 306, 301 is accepted.
        const std::string text = logLevel > 2 ? "301,306," : "";
        bool logged = false;
        for (const EvLogRecord& r : capture.records())
            logged |= r.text == "DR backup jobs in File System phase are [" + text + "]" ||
                      r.text == "DR backup jobs in File System phase are [306,301,]";
        EXPECT_TRUE(logged) << allLines(capture);
    }
    EvDebug::setLogLevel(level);
}

// The condition text as written: 8 tabs after the phase, 17 after the
// attempt table's name.
TEST_P(DRBackups, TheDRJobConditionKeepsItsTabRuns)
{
    // The three %d slots take, in order, the start-time limit, the phase compared with
    // currentPhase and the attempt's phase; with the call's arguments above that is 300, 2 and 2.
    EXPECT_EQ("jobStartTime < %d AND opType = 11 AND currentPhase > %d " + std::string(8, '\t') +
                  "AND EXISTS(SELECT 1 FROM JMAdminJobAttemptInfoTable " + std::string(17, '\t') +
                  "WHERE jobId = JMJobInfo.jobId AND zorbitId = JMJobInfo.zorbitId AND phaseNum = %d AND status "
                  "IN(1, 3, 14)) ",
              std::string(drbackups::kPhaseCompletedWhere));
}

// A read that fails after a row: false, with its line, and the id read
// before the failure stays.
TEST_P(DRBackups, DRJobsReadUpToAFailure)
{
    // Both jobs qualify, so one id is read before the fault and the other is never reached.
    for (int job : {301, 302}) {
        addJob(job, kLocalZorbit, 11);
        sql("UPDATE JMJobInfo SET jobStartTime = 100, currentPhase = 3 WHERE jobId = " + std::to_string(job));
        addAttempt(job, 1, 2, 1);
    }
    // The failing call consumes the fault, which the zero armed count checks.
    kmdb::injectFault(kmdb::FaultKind::Read, "JMJobInfo", DB_STORAGE, 1, 2);  // its open and first fetch run
    std::vector<long long> ids = {9};
    EvLogCapture capture;
    EXPECT_FALSE(db.getTXDRBackupWithPhaseCompleted(1, 0, 2, 300, ids, nullptr));
    EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, "JMJobInfo"));
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ(9, ids[0]);
    // Which job comes first depends on row order, so either id is accepted.
    EXPECT_TRUE(ids[1] == 301 || ids[1] == 302) << ids[1];
    EXPECT_NE(nullptr, findLine(capture, "Error : Failed to read JMJobInfo to get active DR backup jobs with phase [2] "
                                         "completed. Error [1002 - " + DBtable::getErrorStr(DB_STORAGE) + "]."))
        << allLines(capture);
}

TEST_P(DRBackups, TheMediaTextAndListOfAJob)
{
    // Mount path 2 has an empty name, so its path '/mnt/b' is listed in its place.
    sql("INSERT INTO MMMountPath (MountPathId, MountPathName, MountPath) VALUES (1, 'Disk Library A', '/mnt/a'), "
        "(2, '', '/mnt/b')");
    // Volume 72 gets no mount path; the last case relies on that.
    sql("INSERT INTO MMVolumeMountPath (VolumeId, MountPathId) VALUES (70, 1), (71, 2)");
    // Duplicate barcodes appear once in the text, and a barcode already found inside the text is
    // not added, so "AB" then "B" gives text "AB" while the list keeps both. Disk volumes, type
    // 10001, put mount path names rather than barcodes in the list, and are left out entirely when
    // skipDisk is set.
    const struct {
        const char* what;
        std::vector<std::tuple<int, std::string, int>> volumes;  // volume, barcode, media type
        std::string textBefore;
        bool skipDisk;
        std::string text;
        std::vector<std::string> list;
        bool mountPathMissing;
    } cases[] = {
        {"repeats once", {{1, "A", 1}, {2, "A", 1}, {3, "B", 1}}, "", false, "A,B", {"A", "B"}, false},
        {"after the caller's text", {{1, "A", 1}, {3, "B", 1}}, "T", false, "T,A,B", {"A", "B"}, false},
        {"a barcode inside one listed", {{1, "AB", 1}, {2, "B", 1}}, "", false, "AB", {"AB", "B"}, false},
        {"disk volumes skipped", {{70, "D1", 10001}, {71, "D2", 10001}}, "", true, "", {}, false},
        {"disk volumes by mount path", {{70, "D1", 10001}, {71, "D2", 10001}, {72, "D3", 10001}}, "", false,
         "D1,D2,D3", {"Disk Library A", "/mnt/b"}, true},
    };
    // Each case gets a fresh job id from 401 so volumes don't mix; job 401 keeps volumes A, A and
    // B for the fault loop below.
    int job = 400;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++job;
        for (const auto& [volume, barCode, type] : c.volumes)
            addVolume(job, volume, barCode, type);
        std::string text = c.textBefore;
        std::vector<std::string> list;
        EvLogCapture capture;
        // Barcodes are appended to the caller's string, joined by commas.
        db.getMediasForTXDRJOb(job, text, c.skipDisk, &list, nullptr);
        EXPECT_EQ(c.text, text);
        EXPECT_EQ(c.list, list);
        // Only volume 72, lacking a mount path, logs this line; its barcode D3 still reaches the
        // text.
        EXPECT_EQ(c.mountPathMissing,
                  findLine(capture, "Could not fetch mountPath Information for voluneId[72], continue ...") != nullptr)
            << allLines(capture);
        // A null list pointer must give the same text.
        std::string onlyText = c.textBefore;
        db.getMediasForTXDRJOb(job, onlyText, c.skipDisk, nullptr, nullptr);
        EXPECT_EQ(c.text, onlyText) << "without a list";
    }

    // A read that fails, at its start or after a row, changes neither.
    for (int rowsRead : {0, 1}) {
        SCOPED_TRACE(rowsRead);
        std::string text = "kept";
        std::vector<std::string> list = {"x"};
        // rowsRead 0 fails the procedure itself; 1 fails the read after one row.
        if (rowsRead == 0)
            kmdb::injectFault(kmdb::FaultKind::Procedure, "archVolumeByJob", DB_STORAGE);
        else
            kmdb::injectFault(kmdb::FaultKind::Read, "archVolumeByJob", DB_STORAGE, 1, rowsRead);
        EvLogCapture capture;
        db.getMediasForTXDRJOb(401, text, false, &list, nullptr);
        // Nothing read before the failure reaches either output.
        EXPECT_EQ("kept", text);
        EXPECT_EQ(std::vector<std::string>{"x"}, list);
        // Whichever kind of fault was armed, the call consumed it.
        EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, "archVolumeByJob") +
                         kmdb::armedFaults(kmdb::FaultKind::Procedure, "archVolumeByJob"));
        EXPECT_NE(nullptr, findLine(capture, "Error retrieving chunk records for job [401]: [" +
                                                 DBtable::getErrorStr(DB_STORAGE) + "]"))
            << allLines(capture);
    }
}

TEST_P(DRBackups, TheMetadataStateOfTheDumpOfTheLevel)
{
    // The job has a full dump with state 0x1A and a differential with 0x2B; the next job has only
    // a full dump with state 7.
    addFullDump(kDRJob, 0x1A);
    addDiffDump(kDRJob, 0x2B);
    addFullDump(kDRJob + 1, 7);
    // Level 4 reads the differential table, levels 1 and 2 the full one. The job with only a full
    // dump is not found at level 4, so there is no fallback to NBDRFull. The table field is the
    // one the failure line names.
    const struct {
        int job, level;
        bool found;
        int state;
        const char* table;
    } cases[] = {{kDRJob, 4, true, 0x2B, ""},      {kDRJob, 1, true, 0x1A, ""},   {kDRJob, 2, true, 0x1A, ""},
                 {kDRJob + 1, 4, false, 0, "NBDRDiff"}, {kDRJob + 2, 1, false, 0, "NBDRFull"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.job) + "/" + std::to_string(c.level));
        int state = -1;
        EvLogCapture capture;
        EXPECT_EQ(c.found, db.getDRBackupMetaDataState(c.job, static_cast<KMBkpLevel>(c.level), state));
        EXPECT_EQ(c.found ? c.state : -1, state);
        char hex[64];
        // The state is logged in uppercase hex, so 0x2B appears as [2B].
        std::snprintf(hex, sizeof hex, "DR state of DR backup jobs is [%X]", c.state);
        const std::string line = c.found ? std::string(hex)
                                         : "Error : Failed to read " + std::string(c.table) +
                                               " to get meta data state. Error [100 - " +
                                               DBtable::getErrorStr(DB_NO_DATA) + "].";
        EXPECT_NE(nullptr, findLine(capture, line)) << allLines(capture);
    }
}

}  // namespace
