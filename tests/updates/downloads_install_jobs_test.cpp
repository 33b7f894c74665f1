// Download rows of software-update jobs, installed updates, the download
// counter of a patch job, running install jobs, the copy-software option, the
// remote cache client and the file-system package of an install job.
#include "UpdatesSupport.h"

#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMFerlinDownloadStatus.h"
#include "Db/Tbl/JMMisc.h"
#include "platform/db/FaultSeam.h"
#include "platform/msg/Messages.h"
#include "platform/task/EvTask.h"

namespace {

using namespace upd;

constexpr int kJob = 80;
using DL = KMFerlinDownloadStatus;

// Every test starts with job 80's master row and live row (opType 35, state 1, the addJob
// defaults). This is why job 80 appears among the running install jobs further down.
class Downloads : public UpdatesTest {
protected:
    void SetUp() override
    {
        UpdatesTest::SetUp();
        addJob(kJob);
    }
    // The result of getFerlinDownloadStatus is ignored; only the rows are returned. A null file
    // name reads every file, and zorbit 0 reads the local zorbit's rows.
    std::vector<JMFerlinDownloadStatus_t> read(const char* fileName = nullptr, unsigned long zorbit = 0)
    {
        std::vector<JMFerlinDownloadStatus_t> rows;
        db.getFerlinDownloadStatus(kJob, zorbit, fileName, rows, nullptr);
        return rows;
    }
};
DB_MODES(Downloads);

TEST_P(Downloads, APatchRowIsStoredAsGiven)
{
    // The overload without a file name: true becomes isSrvPack 1, the trailing 2 becomes
    // SpMinorVersion, downloadType is stored as 0 and the file name as "". This row keeps zorbitId
    // 0.
    EXPECT_TRUE(db.addNewFerlinPatch(kJob, 0, 3, "11.80", true, 4, DL(1), 2, nullptr));
    // The longer overload stores downloadType 7 and a file name containing a quote exactly as
    // given.
    EXPECT_TRUE(db.addNewFerlinPatch(kJob, kLocalZorbit, 3, "11.80", false, 5, DL(2), 0, 7, "patch'5.zip", nullptr));
    // A 14-character version is cut to its first 10 characters, "11.80.1234".
    EXPECT_TRUE(db.addNewFerlinPatch(kJob, kLocalZorbit, 3, "11.80.12345678", false, 6, DL(2), 0, 7, nullptr, nullptr));
    // Of the three rows, only the two written with kLocalZorbit come back; the row stored with
    // zorbitId 0 does not.
    std::vector<JMFerlinDownloadStatus_t> zero = read(nullptr, 0);
    EXPECT_EQ(2u, zero.size()) << "zorbit 0 reads the local zorbit";
    JMFerlinDownloadStatus t(nullptr);
    t.setWhere("zorbitId = 0");
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0)) << "zorbit 0 is stored as given";
    const JMFerlinDownloadStatus_t& r = *t.getDataPtr();
    EXPECT_EQ(3, r.OSType);
    EXPECT_STREQ("11.80", r.FVersion);
    EXPECT_EQ(1, r.isSrvPack);
    EXPECT_EQ(4, r.updateNumber);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(2, r.SpMinorVersion);
    EXPECT_EQ(0, r.downloadType);
    EXPECT_STREQ("", r.filename);
    // The two rows read back are update 5 (file and type checked) and update 6 (truncated version
    // checked).
    for (const JMFerlinDownloadStatus_t& row : zero) {
        if (row.updateNumber == 5) {
            EXPECT_STREQ("patch'5.zip", row.filename);
            EXPECT_EQ(7, row.downloadType);
        } else {
            EXPECT_STREQ("11.80.1234", row.FVersion) << "the row keeps 10 characters";
        }
    }
}

TEST_P(Downloads, ADuplicateTheDatabaseRefusesIsFalseWithoutALine)
{
    // With this index, writing update 4 a second time for the same job, zorbit and OS type breaks
    // a unique key.
    exec("CREATE UNIQUE INDEX one_patch ON JMFerlinDownloadStatus (jobId, zorbitId, OSType, updateNumber)");
    ASSERT_TRUE(db.addNewFerlinPatch(kJob, kLocalZorbit, 3, "11.80", false, 4, DL(1), 0, nullptr));
    EvLogCapture capture;
    // The refused duplicate gives false and writes no log line.
    EXPECT_FALSE(db.addNewFerlinPatch(kJob, kLocalZorbit, 3, "11.80", false, 4, DL(1), 0, nullptr));
    EXPECT_TRUE(capture.empty()) << allLines(capture);
    refuse("JMFerlinDownloadStatus", "INSERT");
    // Update number 9 does not clash with the index, so the refusal of the INSERT itself is what
    // fails here, and that failure is logged.
    EXPECT_FALSE(db.addNewFerlinPatch(kJob, kLocalZorbit, 3, "11.80", false, 9, DL(1), 0, nullptr));
    EXPECT_NE(nullptr, findLine(capture, "Failed to insert a row in the JMFerlinDownloadStatus table. Error [The statement conflicted with a constraint: injected failure]."))
        << allLines(capture);
}

TEST_P(Downloads, TheStatusUpdateMatchesVersionAndFileNameAsPatterns)
{
    struct Row {
        const char* version;
        int update;
        const char* file;
    };
    // No unique index exists in this test, so the two identical 11.80 rows are both stored.
    for (const Row& r : {Row{"11.80", 4, "a.zip"}, Row{"11.80", 4, "a.zip"}, Row{"11.85", 4, "b.zip"},
                         Row{"12.0", 4, "c.zip"}, Row{"O'11", 4, "d'.zip"}})
        ASSERT_TRUE(db.addNewFerlinPatch(kJob, kLocalZorbit, 3, r.version, false, r.update, DL(0), 1, 0, r.file,
                                         nullptr));
    // Statuses are read again on each call and grouped by version, so every check sees the table
    // as it is at that moment.
    auto statuses = [&] {
        std::map<std::string, std::vector<int>> out;
        for (const JMFerlinDownloadStatus_t& r : read())
            out[r.FVersion].push_back(r.status);
        return out;
    };
    // Zorbit 0 in the update matches the rows written for kLocalZorbit, and both duplicate rows
    // change.
    EXPECT_TRUE(db.updateFerlinDownloadStatus(kJob, 0, 3, "11.80", false, 4, DL(5), 1, nullptr));
    EXPECT_EQ((std::vector<int>{5, 5}), statuses()["11.80"]) << "every matching row, duplicates too";
    // "11.8%" matches 11.80 as well as 11.85, so the 11.80 rows become 6 too; only 11.85 is
    // checked here.
    EXPECT_TRUE(db.updateFerlinDownloadStatus(kJob, 0, 3, "11.8%", false, 4, DL(6), 1, nullptr));
    EXPECT_EQ((std::vector<int>{6}), statuses()["11.85"]) << "a trailing % matches what starts so";
    EXPECT_EQ(0, statuses()["12.0"][0]);
    // "_" stands for one character, so "1_.0" matches 12.0, and the file pattern "c%" matches
    // c.zip.
    EXPECT_TRUE(db.updateFerlinDownloadStatus(kJob, 0, 3, "1_.0", false, 4, DL(7), 1, "c%", nullptr));
    EXPECT_EQ(7, statuses()["12.0"][0]);
    // Quotes in the version and in the file name are matched as literal text.
    EXPECT_TRUE(db.updateFerlinDownloadStatus(kJob, 0, 3, "O'11", false, 4, DL(8), 1, "d'.zip", nullptr));
    EXPECT_EQ(8, statuses()["O'11"][0]);

    EvLogCapture capture;
    // With isSrvPack true no row matches, and likewise with the wrong file name. Both calls return
    // false and neither writes a log line.
    EXPECT_FALSE(db.updateFerlinDownloadStatus(kJob, 0, 3, "11.80", true, 4, DL(9), 1, nullptr)) << "no such row";
    EXPECT_FALSE(db.updateFerlinDownloadStatus(kJob, 0, 3, "11.80", false, 4, DL(9), 1, "z.zip", nullptr));
    EXPECT_TRUE(capture.empty()) << allLines(capture);
    refuse("JMFerlinDownloadStatus", "UPDATE");
    EXPECT_FALSE(db.updateFerlinDownloadStatus(kJob, 0, 3, "11.80", false, 4, DL(9), 1, nullptr));
    EXPECT_NE(nullptr, findLine(capture, "Failed to update rows in JMFerlinDownloadStatus table. Error [The statement conflicted with a constraint: injected failure]."))
        << allLines(capture);
}

// The update's codes: 100 (no row), 101 and 102 are false without a line;
// any other code is false with its line. Both forms, with and without a file.
TEST_P(Downloads, TheStatusUpdateIsSilentlyFalseOnNoRowAndDuplicates)
{
    // A single row with a file name, so both overloads can find it.
    ASSERT_TRUE(db.addNewFerlinPatch(kJob, kLocalZorbit, 3, "11.80", false, 4, DL(0), 1, 0, "a.zip", nullptr));
    const struct {
        int code;
        bool line;
    } cases[] = {{DB_NO_DATA, false}, {DB_DUP_PRIMARY, false}, {DB_DUP_UNIQUE, false}, {DB_CONSTRAINT, true},
                 {DB_STORAGE, true}};
    for (const auto& c : cases) {
        for (const char* file : {static_cast<const char*>(nullptr), "a.zip"}) {
            SCOPED_TRACE(std::to_string(c.code) + (file ? " with a file" : " without a file"));
            // The fault is armed again for each call, and the zero-armed check afterwards shows
            // that each call used it up.
            kmdb::injectFault(kmdb::FaultKind::Update, "JMFerlinDownloadStatus", c.code);
            EvLogCapture capture;
            const bool done = file ? db.updateFerlinDownloadStatus(kJob, 0, 3, "11.80", false, 4, DL(5), 1, file, nullptr)
                                   : db.updateFerlinDownloadStatus(kJob, 0, 3, "11.80", false, 4, DL(5), 1, nullptr);
            EXPECT_FALSE(done);
            EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Update, "JMFerlinDownloadStatus"));
            if (c.line) {
                EXPECT_NE(nullptr, findLine(capture, "Failed to update rows in JMFerlinDownloadStatus table. Error [" +
                                                         DBtable::getErrorStr(c.code) + "]."))
                    << allLines(capture);
            } else {
                EXPECT_TRUE(capture.empty()) << allLines(capture);
            }
            // The status is still 0 after every failed update, so no failure wrote anything.
            EXPECT_EQ(0, read()[0].status) << "nothing changed";
        }
    }
    // Once no fault is armed, the same update succeeds, which shows that the row matched all
    // along.
    EXPECT_TRUE(db.updateFerlinDownloadStatus(kJob, 0, 3, "11.80", false, 4, DL(5), 1, nullptr));
    EXPECT_EQ(5, read()[0].status);
}

TEST_P(Downloads, TheReadAppendsAndIsTrueWhenTheVectorHoldsRows)
{
    std::vector<JMFerlinDownloadStatus_t> rows;
    // Nothing stored and an empty vector give false.
    EXPECT_FALSE(db.getFerlinDownloadStatus(kJob, 0, nullptr, rows, nullptr)) << "none and empty";
    ASSERT_TRUE(db.addNewFerlinPatch(kJob, kLocalZorbit, 3, "1", false, 1, DL(0), 0, 0, "x.msu", nullptr));
    ASSERT_TRUE(db.addNewFerlinPatch(kJob, kLocalZorbit, 3, "1", false, 2, DL(0), 0, 0, "y.msu", nullptr));
    // "x%" picks only x.msu. The vector was empty, so it now holds that one row.
    EXPECT_TRUE(db.getFerlinDownloadStatus(kJob, 0, "x%", rows, nullptr));
    ASSERT_EQ(1u, rows.size());
    // No file matches "nothing", yet the result is true because the vector already held one row;
    // the result follows the vector's size.
    EXPECT_TRUE(db.getFerlinDownloadStatus(kJob, 0, "nothing", rows, nullptr)) << "the vector already held a row";
    EXPECT_TRUE(db.getFerlinDownloadStatus(kJob, 0, nullptr, rows, nullptr));
    // Reading all files appends both rows: 1 + 2 = 3.
    EXPECT_EQ(3u, rows.size());

    // A fetch that fails after the first row: false at once, that row stays.
    kmdb::injectFault(kmdb::FaultKind::Read, "JMFerlinDownloadStatus", DB_STORAGE, 1, 2);
    EvLogCapture capture;
    EXPECT_FALSE(db.getFerlinDownloadStatus(kJob, 0, nullptr, rows, nullptr));
    // The row fetched before the failure is appended, so 3 + 1 = 4.
    EXPECT_EQ(4u, rows.size());
    EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, "JMFerlinDownloadStatus"));
    const EvLogRecord* line =
        findLine(capture, "Database error encountered when fetching from table [JMFerlinDownloadStatus], Error = [" +
                              DBtable::getErrorStr(DB_STORAGE) + "].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    // The line is tagged with the method name and carries jobId 0, not the job that was read.
    EXPECT_EQ("KMManageDBForJM::getFerlinDownloadStatus()", line->tag);
    EXPECT_EQ(0, line->jobId);
}

TEST_P(Downloads, InstalledUpdatesAreSetAndTheJobIsStampedEvenWithoutARow)
{
    addStatusRow(kJob, 11, "alpha");
    // The text is stored exactly as given, commas and quotes included.
    EXPECT_TRUE(db.updateFerlinUpdateInstalledUpdates(kJob, 11, 0, "KB1, 'KB2'", nullptr));
    EXPECT_EQ("KB1, 'KB2'", statusRow(kJob, 11).installedUpdates);
    // A null list stores an empty string, not NULL, so the reader gets "" rather than "(null)".
    EXPECT_TRUE(db.updateFerlinUpdateInstalledUpdates(kJob, 11, kLocalZorbit, nullptr, nullptr));
    EXPECT_EQ("", statusRow(kJob, 11).installedUpdates);
    // All stamps are reset to 0 so the next call can be seen to stamp the job.
    sql("UPDATE JMJobInfo SET lastStateChangeTime = 0");
    // Client 99 has no status row. The call is still true and sets the job's lastStateChangeTime
    // above 0.
    EXPECT_TRUE(db.updateFerlinUpdateInstalledUpdates(kJob, 99, 0, "KB3", nullptr)) << "no client row matched";
    EXPECT_GT(lastStateChange(kJob), 0);
    // Job 81 has no live row, so the call returns false.
    EXPECT_FALSE(db.updateFerlinUpdateInstalledUpdates(kJob + 1, 11, 0, "KB3", nullptr)) << "no live job to stamp";

    refuse("JMFerlinUpdateStatus", "UPDATE");
    EvLogCapture capture;
    EXPECT_FALSE(db.updateFerlinUpdateInstalledUpdates(kJob, 11, 0, "KB4", nullptr));
    EXPECT_NE(nullptr, findLine(capture, "Failed to update row in JMFerlinUpdateStatus table. Error [The statement conflicted with a constraint: injected failure]."))
        << allLines(capture);
}

TEST_P(Downloads, TheFilesDownloadedComeFromTheAdminRow)
{
    JMAdminJobInfoTable admin(nullptr);
    admin.getDataPtr()->jobId = kJob;
    admin.getDataPtr()->zorbitId = kLocalZorbit;
    // The count is larger than 32 bits, so the check shows the full 64-bit value comes back.
    admin.getDataPtr()->ObjectsDone = 5000000000LL;
    ASSERT_EQ(0, admin.rowInsert(true));
    long long count = -1;
    EXPECT_TRUE(db.getFilesDownloadedForPatchUpdate(kJob, count));
    EXPECT_EQ(5000000000LL, count);
    EvLogCapture capture;
    count = -1;
    // Job 85 has no admin row: false, the count is set to 0, and the line names job 85.
    EXPECT_FALSE(db.getFilesDownloadedForPatchUpdate(kJob + 5, count));
    EXPECT_EQ(0, count);
    EXPECT_NE(nullptr, findLine(capture, "KMManageDBForJM::getFilesDownloadedForPatchUpdate(), Failed to retrieve row "
                                         "from [JMAdminJobInfoTable] for jobID = [85]. Record not found"))
        << allLines(capture);
}

TEST_P(Downloads, RunningInstallJobsPerOperation)
{
    // Only opType 35, 36, 67 and 68 are picked up, in the states listed. Jobs 108 (opType 4) and
    // 109 (opType 11) never appear.
    const struct {
        int job, opType, state;
    } jobs[] = {{101, 35, 1}, {102, 36, 6}, {103, 67, 7}, {104, 68, 8}, {105, 35, 13}, {106, 36, 18},
                {107, 67, 5}, {108, 4, 1},  {109, 11, 1}};
    for (const auto& j : jobs)
        addJob(j.job, kLocalZorbit, j.opType, j.state);
    const struct {
        int operation;
        bool result;
        std::vector<long long> ids;
    } cases[] = {
        {1, true, {80, 101, 107}}, {2, true, {80, 101, 107}}, {3, true, {80, 101, 102, 103, 104, 105, 106, 107}},
        {0, false, {}},            {4, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        // The vector starts as {1} to show that ids are appended and nothing is replaced.
        std::vector<long long> ids = {1};
        EvLogCapture capture;
        EXPECT_EQ(c.result, db.getRunningInstallJobs(ids, static_cast<KMJobCntlOp>(c.operation), nullptr));
        std::vector<long long> want = {1};
        want.insert(want.end(), c.ids.begin(), c.ids.end());
        // Only the appended part is sorted, since the order of rows is not fixed.
        std::sort(ids.begin() + 1, ids.end());
        EXPECT_EQ(want, ids);
        const EvLogRecord* line =
            findLine(capture, "Operation Type should be STOP or WAKEUP for Installed Updates Jobs");
        // The STOP or WAKEUP line is written exactly when the call returns false.
        EXPECT_EQ(!c.result, line != nullptr) << allLines(capture);
        if (line) {
            EXPECT_EQ("JMManageDB::getRunningInstallJobs()", line->tag);
        }
    }

    // A read that fails after two rows keeps what the vector held and those
    // two ids.
    kmdb::injectFault(kmdb::FaultKind::Read, "JMJobInfo", DB_STORAGE, 1, 3);
    std::vector<long long> ids = {1};
    EvLogCapture capture;
    EXPECT_FALSE(db.getRunningInstallJobs(ids, static_cast<KMJobCntlOp>(3), nullptr));
    // The initial 1 plus the two ids read before the failure.
    EXPECT_EQ(3u, ids.size());
    EXPECT_EQ(1, ids[0]);
    EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, "JMJobInfo"));
    const EvLogRecord* line = findLine(capture, "Database error encountered when opening table [JMJobInfo], Error = [" +
                                                    DBtable::getErrorStr(DB_STORAGE) + "].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("JMManageDB::getRunningInstallJobs()", line->tag);
}

TEST_P(Downloads, TheCopySoftwareOptionAndTheRemoteCacheClient)
{
    EvTask::clearStoredOptions();
    // The same option is stored with value 1 for job 80 and 0 for job 81. Both are read without a
    // log line.
    EvTask::setStoredOption(kJob, 0, 1367892680ULL, 1);
    EvTask::setStoredOption(kJob + 1, 0, 1367892680ULL, 0);
    EvLogCapture capture;
    EXPECT_TRUE(db.isCopySoftwareJob(kJob));
    EXPECT_FALSE(db.isCopySoftwareJob(kJob + 1));
    EXPECT_TRUE(capture.empty()) << allLines(capture);
    // Job 82 has no stored option, so the call gives false and writes a line tagged
    // isCopySoftwareJob.
    EXPECT_FALSE(db.isCopySoftwareJob(kJob + 2)) << "not readable";
    const EvLogRecord* line = findLine(capture, "Error. Failed to check if job [82] is copy software job");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("isCopySoftwareJob", line->tag);
    EvTask::clearStoredOptions();

    // 0x100000005 is 2^32 + 5, and intData keeps only the low 32 bits, 5.
    EXPECT_TRUE(db.insertRemoteCacheClient(kJob, kLocalZorbit, 11, 0x100000005ULL, nullptr));
    JMMisc misc(nullptr);
    misc.setWhere("jobId = %d AND itemType = 82", kJob);
    ASSERT_EQ(0, getOneRow(&misc, false, -1, 0));
    EXPECT_EQ(11, misc.getDataPtr()->attribute);
    EXPECT_EQ(5, misc.getDataPtr()->intData) << "cut to 32 bits";
    EXPECT_EQ(kLocalZorbit, misc.getDataPtr()->zorbitId);
}

// Task options of an install job, compositions given as lists of package
// ids (an empty optional: a composition without its package list).
std::string installOptions(const std::vector<std::vector<int>>& compositions, const std::vector<bool>& withList)
{
    // The messages nest like this: the options' field 3 holds the installer, the installer's field
    // 12 holds the properties, the properties' field 5 holds the package list, and each
    // composition's field 12 holds a list of PackageInformation whose field 1 is the package id.
    TMMsg::JobOption options;
    WXMessageBase installer(12, 375), properties(12, 161), packages(8, 8);
    std::vector<WXMessageBase> list;
    for (size_t i = 0; i < compositions.size(); ++i) {
        KMInstallManager::ClientsComposition composition;
        // When withList[i] is false, the composition is added with no contents and compositions[i]
        // is not read.
        if (withList[i]) {
            WXMessageBase contents(8, 71);
            std::vector<WXMessageBase> infos;
            for (int id : compositions[i]) {
                KMInstallManager::PackageInformation info;
                info.setint64(1, 1, id);
                infos.push_back(info);
            }
            contents.setlistobject(2, 2, infos);
            composition.setObjectAccessor(12, 12, contents);
        }
        list.push_back(composition);
    }
    packages.setlistobject(14, 20, list);
    properties.setObjectAccessor(5, 5, packages);
    installer.setObjectAccessor(12, 12, properties);
    options.setObjectAccessor(3, 3, installer);
    // This string is placed in the options so the test can show that the options' text never
    // reaches the log.
    options.setstring(9, 9, "password-of-the-install-account");
    return options.serialize();
}

TEST_P(Downloads, TheFileSystemPackageOfAnInstallJob)
{
    EvTask::clearStoredOptions();
    const struct {
        const char* what;
        std::string xml;  // empty: no options stored
        bool result;
        std::vector<std::string> lines;
    } cases[] = {
        {"700 then 702", installOptions({{700, 702, 551}}, {true}), true,
         {"Package [700] present in the XML is not valid FS Package",
          "FS Package [702] is present as part of this install Job XML"}},
        {"a composition without its list, then 1101", installOptions({{}, {1101}}, {false, true}), true,
         {"Client Composition information is not present as part of this install job XML",
          "FS Package [1101] is present as part of this install Job XML"}},
        {"no file-system package", installOptions({{700}, {5}}, {true, true}), false,
         {"Package [700] present in the XML is not valid FS Package",
          "Package [5] present in the XML is not valid FS Package"}},
        {"no installer properties", TMMsg::JobOption().serialize(), false,
         {"Installer properties are missing for this install job xml"}},
        {"not a message", "<not a job option", false, {}},
        {"no options", "", false, {}},
    };
    // Each case uses its own job id, 901 to 906, so options stored for one case cannot reach
    // another.
    int job = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++job;
        if (!c.xml.empty())
            EvTask::setStoredXMLOptions(job, 0, c.xml);
        // found starts as the opposite of the expected result, so the check shows the call set it.
        bool found = !c.result;
        EvLogCapture capture;
        EXPECT_EQ(c.result, db.getPackageInfoForInstallJob(job, found, nullptr, 0));
        EXPECT_EQ(c.result, found);
        std::vector<std::string> packageLines;
        for (const EvLogRecord& r : capture.records()) {
            EXPECT_EQ(std::string::npos, r.text.find("password")) << "the options' text stays out of the log";
            // Only lines about packages, compositions or the installer are collected, and they are
            // compared in order with the expected lines.
            if (r.text.find("ackage") != std::string::npos || r.text.find("Composition") != std::string::npos ||
                r.text.find("Installer") != std::string::npos)
                packageLines.push_back(r.text);
        }
        EXPECT_EQ(c.lines, packageLines);
    }
    EvTask::clearStoredOptions();
}

}  // namespace
