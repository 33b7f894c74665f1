// Download rows of software-update jobs: stored, their status updated, read
// back.
#include "UpdatesSupport.h"

#include "Db/Tbl/JMFerlinDownloadStatus.h"
#include "platform/db/FaultSeam.h"

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace ferlin_downloads {

using namespace upd;

// Added by SetUp before each test.
constexpr int kJob = 80;
using DL = KMFerlinDownloadStatus;

class Downloads : public UpdatesTest {
protected:
    void SetUp() override
    {
        UpdatesTest::SetUp();
        addJob(kJob);
    }
    // Reads kJob's rows through the call under test; a null file name applies no file filter, and
    // zorbit 0 reads the local zorbit.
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
    // The shorter overload stores download type 0 and an empty file name; zorbit 0 is stored as it
    // is.
    EXPECT_TRUE(db.addNewFerlinPatch(kJob, 0, 3, "11.80", true, 4, DL(1), 2, nullptr));
    // The quote in the file name must be stored intact.
    EXPECT_TRUE(db.addNewFerlinPatch(kJob, kLocalZorbit, 3, "11.80", false, 5, DL(2), 0, 7, "patch'5.zip", nullptr));
    // The version is longer than its column, and the row keeps its first 10 characters.
    EXPECT_TRUE(db.addNewFerlinPatch(kJob, kLocalZorbit, 3, "11.80.12345678", false, 6, DL(2), 0, 7, nullptr, nullptr));
    // Zorbit 0 on read returns the two local-zorbit rows, not the row stored under zorbit 0.
    std::vector<JMFerlinDownloadStatus_t> zero = read(nullptr, 0);
    EXPECT_EQ(2u, zero.size()) << "zorbit 0 reads the local zorbit";
    JMFerlinDownloadStatus t(nullptr);
    t.setWhere("zorbitId = 0");
    // The zorbit-0 row is fetched straight from the table to check its columns.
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
    // The unique index makes the second identical insert a duplicate.
    exec("CREATE UNIQUE INDEX one_patch ON JMFerlinDownloadStatus (jobId, zorbitId, OSType, updateNumber)");
    ASSERT_TRUE(db.addNewFerlinPatch(kJob, kLocalZorbit, 3, "11.80", false, 4, DL(1), 0, nullptr));
    EvLogCapture capture;
    EXPECT_FALSE(db.addNewFerlinPatch(kJob, kLocalZorbit, 3, "11.80", false, 4, DL(1), 0, nullptr));
    // A duplicate is refused without any log line.
    EXPECT_TRUE(capture.empty()) << allLines(capture);
    // Any other refusal is logged; update number 9 avoids the index, so only the refusal fails the
    // insert.
    refuse("JMFerlinDownloadStatus", "INSERT");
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
    // Two identical 11.80 rows, plus quotes in one version and one file name, all starting at
    // status 0.
    for (const Row& r : {Row{"11.80", 4, "a.zip"}, Row{"11.80", 4, "a.zip"}, Row{"11.85", 4, "b.zip"},
                         Row{"12.0", 4, "c.zip"}, Row{"O'11", 4, "d'.zip"}})
        ASSERT_TRUE(db.addNewFerlinPatch(kJob, kLocalZorbit, 3, r.version, false, r.update, DL(0), 1, 0, r.file,
                                         nullptr));
    // Maps each version to the statuses of its rows.
    auto statuses = [&] {
        std::map<std::string, std::vector<int>> out;
        for (const JMFerlinDownloadStatus_t& r : read())
            out[r.FVersion].push_back(r.status);
        return out;
    };
    // Zorbit 0 again matches the local-zorbit rows.
    EXPECT_TRUE(db.updateFerlinDownloadStatus(kJob, 0, 3, "11.80", false, 4, DL(5), 1, nullptr));
    EXPECT_EQ((std::vector<int>{5, 5}), statuses()["11.80"]) << "every matching row, duplicates too";
    // The version is a LIKE pattern: "11.8%" also matches 11.80, but only 11.85 is checked here,
    // and 12.0 stays 0.
    EXPECT_TRUE(db.updateFerlinDownloadStatus(kJob, 0, 3, "11.8%", false, 4, DL(6), 1, nullptr));
    EXPECT_EQ((std::vector<int>{6}), statuses()["11.85"]) << "a trailing % matches what starts so";
    EXPECT_EQ(0, statuses()["12.0"][0]);
    // "_" matches one character, so "1_.0" matches 12.0; the file name "c%" is a pattern as well.
    EXPECT_TRUE(db.updateFerlinDownloadStatus(kJob, 0, 3, "1_.0", false, 4, DL(7), 1, "c%", nullptr));
    EXPECT_EQ(7, statuses()["12.0"][0]);
    // Quotes in both patterns are matched literally.
    EXPECT_TRUE(db.updateFerlinDownloadStatus(kJob, 0, 3, "O'11", false, 4, DL(8), 1, "d'.zip", nullptr));
    EXPECT_EQ(8, statuses()["O'11"][0]);

    EvLogCapture capture;
    // When no row matches, by the service-pack flag or by the file name, the call is false and
    // logs nothing.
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
    ASSERT_TRUE(db.addNewFerlinPatch(kJob, kLocalZorbit, 3, "11.80", false, 4, DL(0), 1, 0, "a.zip", nullptr));
    const struct {
        int code;
        bool line;
    } cases[] = {{DB_NO_DATA, false}, {DB_DUP_PRIMARY, false}, {DB_DUP_UNIQUE, false}, {DB_CONSTRAINT, true},
                 {DB_STORAGE, true}};
    for (const auto& c : cases) {
        for (const char* file : {static_cast<const char*>(nullptr), "a.zip"}) {
            SCOPED_TRACE(std::to_string(c.code) + (file ? " with a file" : " without a file"));
            // Each fault is armed for one update and consumed by it, as checked below.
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
            // No fault leaves the status changed.
            EXPECT_EQ(0, read()[0].status) << "nothing changed";
        }
    }
    // With no fault left armed, the same update succeeds.
    EXPECT_TRUE(db.updateFerlinDownloadStatus(kJob, 0, 3, "11.80", false, 4, DL(5), 1, nullptr));
    EXPECT_EQ(5, read()[0].status);
}

TEST_P(Downloads, TheReadAppendsAndIsTrueWhenTheVectorHoldsRows)
{
    std::vector<JMFerlinDownloadStatus_t> rows;
    // False when nothing is read and the vector is empty.
    EXPECT_FALSE(db.getFerlinDownloadStatus(kJob, 0, nullptr, rows, nullptr)) << "none and empty";
    ASSERT_TRUE(db.addNewFerlinPatch(kJob, kLocalZorbit, 3, "1", false, 1, DL(0), 0, 0, "x.msu", nullptr));
    ASSERT_TRUE(db.addNewFerlinPatch(kJob, kLocalZorbit, 3, "1", false, 2, DL(0), 0, 0, "y.msu", nullptr));
    // The file-name pattern selects x.msu only.
    EXPECT_TRUE(db.getFerlinDownloadStatus(kJob, 0, "x%", rows, nullptr));
    ASSERT_EQ(1u, rows.size());
    // The result is true when the vector holds rows after the read, even though this read added
    // none.
    EXPECT_TRUE(db.getFerlinDownloadStatus(kJob, 0, "nothing", rows, nullptr)) << "the vector already held a row";
    // Appends both rows, giving 3.
    EXPECT_TRUE(db.getFerlinDownloadStatus(kJob, 0, nullptr, rows, nullptr));
    EXPECT_EQ(3u, rows.size());

    // A fetch that fails after the first row: false at once, that row stays.
    kmdb::injectFault(kmdb::FaultKind::Read, "JMFerlinDownloadStatus", DB_STORAGE, 1, 2);
    EvLogCapture capture;
    // The row fetched before the failure is still appended, so 3 become 4.
    EXPECT_FALSE(db.getFerlinDownloadStatus(kJob, 0, nullptr, rows, nullptr));
    EXPECT_EQ(4u, rows.size());
    EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, "JMFerlinDownloadStatus"));
    const EvLogRecord* line =
        findLine(capture, "Database error encountered when fetching from table [JMFerlinDownloadStatus], Error = [" +
                              DBtable::getErrorStr(DB_STORAGE) + "].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    // The line carries the method's tag and job id 0.
    EXPECT_EQ("KMManageDBForJM::getFerlinDownloadStatus()", line->tag);
    EXPECT_EQ(0, line->jobId);
}

}  // namespace ferlin_downloads
}  // namespace
