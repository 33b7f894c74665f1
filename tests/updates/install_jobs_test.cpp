// Install jobs of software updates: the installed updates, the download
// counter of a patch job, running install jobs, the copy-software option, the
// remote cache client and the file-system package of an install job.
#include "UpdatesSupport.h"

#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMMisc.h"
#include "platform/db/FaultSeam.h"
#include "platform/msg/Messages.h"
#include "platform/task/EvTask.h"

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace install_jobs {

using namespace upd;

constexpr int kJob = 80;

class InstallJobs : public UpdatesTest {
protected:
    void SetUp() override
    {
        UpdatesTest::SetUp();
        // Each test starts with job kJob present.
        addJob(kJob);
    }
};
DB_MODES(InstallJobs);

TEST_P(InstallJobs, InstalledUpdatesAreSetAndTheJobIsStampedEvenWithoutARow)
{
    // A status row of kJob for client 11.
    addStatusRow(kJob, 11, "alpha");
    // Zorbit 0 matches the local row, and the text is stored as given, quotes included.
    EXPECT_TRUE(db.updateFerlinUpdateInstalledUpdates(kJob, 11, 0, "KB1, 'KB2'", nullptr));
    EXPECT_EQ("KB1, 'KB2'", statusRow(kJob, 11).installedUpdates);
    // A null list clears the column to empty.
    EXPECT_TRUE(db.updateFerlinUpdateInstalledUpdates(kJob, 11, kLocalZorbit, nullptr, nullptr));
    EXPECT_EQ("", statusRow(kJob, 11).installedUpdates);
    // Zeroed so the next call's stamp can be seen.
    sql("UPDATE JMJobInfo SET lastStateChangeTime = 0");
    // The job's state-change time is stamped even when no status row matched, and the call stays
    // true.
    EXPECT_TRUE(db.updateFerlinUpdateInstalledUpdates(kJob, 99, 0, "KB3", nullptr)) << "no client row matched";
    EXPECT_GT(lastStateChange(kJob), 0);
    // kJob + 1 has no job row to stamp, and that alone makes the call false.
    EXPECT_FALSE(db.updateFerlinUpdateInstalledUpdates(kJob + 1, 11, 0, "KB3", nullptr)) << "no live job to stamp";

    refuse("JMFerlinUpdateStatus", "UPDATE");
    EvLogCapture capture;
    EXPECT_FALSE(db.updateFerlinUpdateInstalledUpdates(kJob, 11, 0, "KB4", nullptr));
    EXPECT_NE(nullptr, findLine(capture, "Failed to update row in JMFerlinUpdateStatus table. Error [The statement conflicted with a constraint: injected failure]."))
        << allLines(capture);
}

TEST_P(InstallJobs, TheFilesDownloadedComeFromTheAdminRow)
{
    JMAdminJobInfoTable admin(nullptr);
    admin.getDataPtr()->jobId = kJob;
    admin.getDataPtr()->zorbitId = kLocalZorbit;
    // A count beyond 32 bits, so it must come back whole as 64 bits.
    admin.getDataPtr()->ObjectsDone = 5000000000LL;
    ASSERT_EQ(0, admin.rowInsert(true));
    long long count = -1;
    EXPECT_TRUE(db.getFilesDownloadedForPatchUpdate(kJob, count));
    EXPECT_EQ(5000000000LL, count);
    EvLogCapture capture;
    count = -1;
    // A missing admin row gives false, sets the count to 0 and logs a line naming job 85.
    EXPECT_FALSE(db.getFilesDownloadedForPatchUpdate(kJob + 5, count));
    EXPECT_EQ(0, count);
    EXPECT_NE(nullptr, findLine(capture, "KMManageDBForJM::getFilesDownloadedForPatchUpdate(), Failed to retrieve row "
                                         "from [JMAdminJobInfoTable] for jobID = [85]. Record not found"))
        << allLines(capture);
}

TEST_P(InstallJobs, RunningInstallJobsPerOperation)
{
    // Install jobs use opTypes 35, 36, 67 and 68; 108 and 109 use other types and are never
    // listed. Job 80 from SetUp qualifies in every accepted case.
    const struct {
        int job, opType, state;
    } jobs[] = {{101, 35, 1}, {102, 36, 6}, {103, 67, 7}, {104, 68, 8}, {105, 35, 13}, {106, 36, 18},
                {107, 67, 5}, {108, 4, 1},  {109, 11, 1}};
    for (const auto& j : jobs)
        addJob(j.job, kLocalZorbit, j.opType, j.state);
    // Operations 1 and 2 list only the install jobs in state 1 or 5; operation 3 lists every
    // install job whatever its state; 0 and 4 are rejected with a line and leave the vector as it
    // was.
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
        // Starts with 1 to show that the call appends.
        std::vector<long long> ids = {1};
        EvLogCapture capture;
        EXPECT_EQ(c.result, db.getRunningInstallJobs(ids, static_cast<KMJobCntlOp>(c.operation), nullptr));
        std::vector<long long> want = {1};
        want.insert(want.end(), c.ids.begin(), c.ids.end());
        std::sort(ids.begin() + 1, ids.end());
        EXPECT_EQ(want, ids);
        const EvLogRecord* line =
            findLine(capture, "Operation Type should be STOP or WAKEUP for Installed Updates Jobs");
        EXPECT_EQ(!c.result, line != nullptr) << allLines(capture);
        if (line) {
            EXPECT_EQ("JMManageDB::getRunningInstallJobs()", line->tag);
        }
    }

    // A read that fails after two rows keeps what the vector held and those
    // two ids.
    kmdb::injectFault(kmdb::FaultKind::Read, "JMJobInfo", DB_STORAGE, 1, 3);
    // The two ids read before the failure follow the leading 1, giving three entries.
    std::vector<long long> ids = {1};
    EvLogCapture capture;
    EXPECT_FALSE(db.getRunningInstallJobs(ids, static_cast<KMJobCntlOp>(3), nullptr));
    EXPECT_EQ(3u, ids.size());
    EXPECT_EQ(1, ids[0]);
    EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, "JMJobInfo"));
    const EvLogRecord* line = findLine(capture, "Database error encountered when opening table [JMJobInfo], Error = [" +
                                                    DBtable::getErrorStr(DB_STORAGE) + "].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("JMManageDB::getRunningInstallJobs()", line->tag);
}

TEST_P(InstallJobs, TheCopySoftwareOptionAndTheRemoteCacheClient)
{
    EvTask::clearStoredOptions();
    // Stored option value 1 makes kJob a copy-software job and 0 makes kJob + 1 not one; neither
    // check logs.
    EvTask::setStoredOption(kJob, 0, 1367892680ULL, 1);
    EvTask::setStoredOption(kJob + 1, 0, 1367892680ULL, 0);
    EvLogCapture capture;
    EXPECT_TRUE(db.isCopySoftwareJob(kJob));
    EXPECT_FALSE(db.isCopySoftwareJob(kJob + 1));
    EXPECT_TRUE(capture.empty()) << allLines(capture);
    // With no option stored, the check is false and logged under its own tag.
    EXPECT_FALSE(db.isCopySoftwareJob(kJob + 2)) << "not readable";
    const EvLogRecord* line = findLine(capture, "Error. Failed to check if job [82] is copy software job");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("isCopySoftwareJob", line->tag);
    // Cleared so stored options do not leak into later tests.
    EvTask::clearStoredOptions();

    // The row lands in JMMisc with item type 82; 0x100000005 keeps only its low 32 bits, 5.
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
    // Builds a serialized job option that nests the installer, its properties and a list of client
    // compositions, each holding package entries whose first field is the id. withList needs one
    // entry per composition; a false entry leaves that composition without contents. A string
    // containing "password" is set so the test can check that the options' text never reaches the
    // log.
    TMMsg::JobOption options;
    WXMessageBase installer(12, 375), properties(12, 161), packages(8, 8);
    std::vector<WXMessageBase> list;
    for (size_t i = 0; i < compositions.size(); ++i) {
        KMInstallManager::ClientsComposition composition;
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
    options.setstring(9, 9, "password-of-the-install-account");
    return options.serialize();
}

TEST_P(InstallJobs, TheFileSystemPackageOfAnInstallJob)
{
    EvTask::clearStoredOptions();
    // Packages are checked in order and the search stops at the first file-system package: in the
    // first case 551, after 702, is never logged. 702 and 1101 are accepted, 700 and 5 are not.
    // Text that is not a job option, or no stored options, gives false with no package lines.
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
    // Each case gets its own job id from 901, so the case without options finds none stored.
    int job = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++job;
        if (!c.xml.empty())
            EvTask::setStoredXMLOptions(job, 0, c.xml);
        // Preset to the opposite so the call has to write it.
        bool found = !c.result;
        EvLogCapture capture;
        EXPECT_EQ(c.result, db.getPackageInfoForInstallJob(job, found, nullptr, 0));
        EXPECT_EQ(c.result, found);
        std::vector<std::string> packageLines;
        for (const EvLogRecord& r : capture.records()) {
            EXPECT_EQ(std::string::npos, r.text.find("password")) << "the options' text stays out of the log";
            // "ackage" catches both "Package" and "package"; only these package lines are
            // compared.
            if (r.text.find("ackage") != std::string::npos || r.text.find("Composition") != std::string::npos ||
                r.text.find("Installer") != std::string::npos)
                packageLines.push_back(r.text);
        }
        EXPECT_EQ(c.lines, packageLines);
    }
    EvTask::clearStoredOptions();
}

}  // namespace install_jobs
}  // namespace
