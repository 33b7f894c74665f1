// The running-backups view over the live job tables: one row per live backup,
// the same-named values of the job's JMJobInfo, JMBkpJobInfo and
// APP_Application rows, the display names, and the reads its readers make.
#include "support/DbFixture.h"
#include "Db/Cursor/JMGetRowCount.h"
#include "Db/KMDBFamily.h"
#include "Db/TXView/RunningBackups.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// View columns that carry the value of the same-named column of the job's
// JMJobInfo (J), JMBkpJobInfo (B) or APP_Application (A) row.
const char* const kFromJobInfo =
    "jobID opType userId zorbitId state displayState clientPriority opPriority appPriority combPriority currentPhase "
    "jobStartTime attemptStartTime elapsedTime jobElapsedTime startAttempts runAttempts initFrom pendingCause "
    "errorType guiAlertColorLevel percentcomplete lastUpdateFromClient lastStateChangeTime noOfGUIMonitors "
    "isScheduledAlert jobBasedAlertId timeToComplete currentContext alertName libraryList driveList failureReason "
    "currentPhaseName shortMediaAgent activeFile foreignToken jobDescription xmlJobInfo";
// jobID and zorbitId appear here and in kFromJobInfo, so the view's one column is checked against
// both source rows. This works because both rows are inserted with the same jobId and zorbitId.
const char* const kFromBkpJobInfo =
    "jobID zorbitId applicationId bkpLevel secondaryBkpLevel jobIdActedOn fromTime toTime numStreams "
    "numStreamsAllocated maxRestarts restartInterval currentPolicy filesToXfer filesXfered uncompBytes compBytes "
    "unCompBytesToXfer bkpOptions bkpattributes scanType scanFileFailures scanFolderFailures backupFileFailures "
    "backupFolderFailures oraSubLevel totalMediaUsageTime currentThroughput averageThroughput filesIndexed "
    "filesFailedToIndex filesSkippedForIndex contentIndexDBSize backupTaskId cloudId nwTransBytes totSkippedObjects "
    "bkpAttributesEx jobReferenceTime targetClientId totReadBytes totReadTime totPhysicalWriteBytes "
    "totPhysicalWriteTime totNwTransTime totSidbLookups totSidbLookupTime readCurrentThroughput readAverageThroughput "
    "writeCurrentThroughput writeAverageThroughput networkCurrentThroughput networkAverageThroughput "
    "sidbCurrentLookups sidbAverageLookups ScanTypeChangeReason mediaAgentName";
// These columns are read from the APP_Application row the view joins through applicationId; in the
// test that is the row with id 7.
const char* const kFromApplication = "clientId appTypeId instance backupSet subclientName";

// Splits on whitespace into a set, so a repeated name is checked once and the names are checked in
// sorted order rather than in list order.
std::set<std::string> words(const char* text)
{
    std::istringstream in(text);
    std::set<std::string> out;
    for (std::string w; in >> w;)
        out.insert(w);
    return out;
}

std::string lower(std::string s)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 127, which a plain
    // negative char would not be.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Linear scan of a family's column descriptors by name. A null result means the family has no such
// column, and the callers assert against that.
const KMDBColumnDesc* column(const kmdb::FamilyInfo& f, const std::string& name)
{
    for (int i = 0; i < f.columnCount; ++i)
        if (lower(f.columns[i].name) == lower(name)) // SQL names compare without case
            return &f.columns[i];
    return nullptr;
}

// A column's value as text, so that an int and a 64-bit column compare.
std::string valueText(const KMDBColumnDesc& c, const void* row)
{
    // Fields sit at the descriptor's byte offset from the start of the row buffer. The same code
    // reads a view row and a table row because each uses its own family's offsets.
    const char* field = static_cast<const char*>(row) + c.offset;
    switch (c.group) {
    case 'i': return std::to_string(*reinterpret_cast<const int*>(field));
    case 'b':
    // Both 'b' and 'x' columns are read as 64-bit, so a value above 2^31 reads the same from
    // either kind.
    case 'x': return std::to_string(*reinterpret_cast<const long long*>(field));
    // to_string prints six decimals, e.g. 1002.25 becomes "1002.250000"; both sides go through the
    // same formatting, so equal floats give equal text.
    case 'f': return std::to_string(*reinterpret_cast<const float*>(field));
    default:
        // A positive size means the text is stored inline as a NUL-terminated array; otherwise the
        // field holds a pointer to separately allocated text.
        if (c.size > 0)
            return field;
        const char* owned = *reinterpret_cast<char* const*>(field);
        // A null pointer turns into "<null>", so two nulls compare equal and a null never matches
        // an inserted text.
        return owned ? owned : "<null>";
    }
}

// Writes text into a column by its storage kind, the same two kinds valueText distinguishes.
void setText(char* field, const KMDBColumnDesc& c, const std::string& text)
{
    if (c.size > 0) {
        // Keeps room for the terminator: with size 8, "J:jobDescription" is cut to "J:jobDe".
        const std::string cut = text.substr(0, static_cast<size_t>(c.size - 1));
        std::memcpy(field, cut.c_str(), cut.size() + 1);
        return;
    }
    // The pointer field must hold null or a new[] allocation, because the old text is released
    // with delete[] before the copy replaces it.
    char*& owned = *reinterpret_cast<char**>(field);
    delete[] owned;
    owned = new char[text.size() + 1];
    std::memcpy(owned, text.c_str(), text.size() + 1);
}

// Inserts one row of a table family with every column given a value of its
// own (numbers from base and the column's position, texts from prefix and
// its name), then the fixed values.
void insertDistinctRow(const char* family, int base, const std::string& prefix,
                       const std::map<std::string, long long>& fixed)
{
    // ASSERT in a void helper only returns from the helper; the calling test keeps running, and
    // its later reads then fail.
    const kmdb::FamilyInfo* f = kmdb::findFamily(family);
    ASSERT_NE(nullptr, f) << family;
    // The family's factory builds the table object; the unique_ptr deletes it when the helper
    // returns.
    std::unique_ptr<DBtable> t(f->create(nullptr));
    char* row = static_cast<char*>(t->rowData());
    // Column i of a family inserted with base 2000 gets 2000 + i if it is an int, so every int
    // column of one row differs from the others and from those of a row inserted with base 1000.
    for (int i = 0; i < f->columnCount; ++i) {
        const KMDBColumnDesc& c = f->columns[i];
        char* field = row + c.offset;
        // Fixed values apply only to int and 64-bit columns; a float or text column named in the
        // map still gets its distinct value.
        auto it = fixed.find(c.name);
        switch (c.group) {
        case 'i': *reinterpret_cast<int*>(field) = it != fixed.end() ? static_cast<int>(it->second) : base + i; break;
        case 'b':
        case 'x':
            *reinterpret_cast<long long*>(field) = it != fixed.end() ? it->second : (1LL << 40) + base + i;
            break;
        case 'f': *reinterpret_cast<float*>(field) = static_cast<float>(base + i) + 0.25f; break;
        // 't' columns keep whatever the freshly created row holds.
        case 't': break;
        // Text becomes prefix plus column name, e.g. "B:scanTypeChangeReason", which the first
        // view test expects verbatim.
        default: setText(field, c, prefix + c.name);
        }
    }
    const int rc = t->rowInsert(true);
    ASSERT_EQ(0, rc) << family << ": " << DBtable::getErrorStr(rc);
}

} // namespace

// Brace initialisation fills the fields in declaration order, so {102, 2, 70} means job 102,
// zorbit 2, application 70, and every other field keeps its default.
struct LiveJob {
    int jobId;
    int zorbitId = 2;
    int appId = 7;
    int opType = 4;
    int state = 1;
    int startTime = 100;
    int context = 0;
};

class RunningBackupsView : public DbModeTest {
protected:
    // A backup job's master, live and backup rows.
    void addBackup(const LiveJob& j)
    {
        // The job rows go in first, so the JMBkpJobInfo row finds its JMJobStats master row
        // present.
        addJob(j);
        // Only the key and application are given; every other JMBkpJobInfo column keeps its table
        // default.
        exec("INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId) VALUES (" + std::to_string(j.jobId) + ", " +
             std::to_string(j.zorbitId) + ", " + std::to_string(j.appId) + ")");
    }
    // A live job that is not a backup.
    void addJob(const LiveJob& j)
    {
        const std::string key = std::to_string(j.jobId) + ", " + std::to_string(j.zorbitId);
        // A JMJobInfo row is refused without its JMJobStats master row, so the master row is
        // inserted first.
        exec("INSERT INTO JMJobStats (jobId, zorbitId) VALUES (" + key + ")");
        exec("INSERT INTO JMJobInfo (jobId, zorbitId, opType, state, jobStartTime, currentContext) VALUES (" + key +
             ", " + std::to_string(j.opType) + ", " + std::to_string(j.state) + ", " + std::to_string(j.startTime) +
             ", " + std::to_string(j.context) + ")");
    }
    // Reads the view's row of one job as the virtualization reader does.
    int readJob(RunningBackups& view, long jobId, int zorbitId)
    {
        view.setWhere("jobId = %ld AND zorbitId = %d", jobId, zorbitId);
        view.setIsolationType(4);
        // Returns 0 when the view has a row for the job and 100 when it has none, as the test
        // cases expect.
        return getOneRow(&view, false, -1, 0);
    }
};
// Every test in the suite runs once for mode 1 and once for mode 0.
INSTANTIATE_TEST_SUITE_P(Modes, RunningBackupsView, ::testing::Values(1, 0), modeName);

TEST_P(RunningBackupsView, ColumnsCarryTheJobsRowsAndItsNames)
{
    const int jobId = 101, appId = 7, userId = 42;
    // Ids 5, 9, 11 and 42 are the ones the application row 7 and the job's userId point at, so
    // each display name below comes from a lookup by id.
    exec("INSERT INTO APP_Client (id, name, displayName) VALUES (5, 'client five', 'Client Five')");
    exec("INSERT INTO APP_InstanceName (id, name) VALUES (9, 'instance nine')");
    exec("INSERT INTO APP_BackupSetName (id, name) VALUES (11, 'backup set eleven')");
    exec("INSERT INTO UMUsers (id, name) VALUES (42, 'alice')");
    exec("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) "
         "VALUES (7, 5, 33, 9, 11, 'default')");
    // The master row must exist before the JMJobInfo and JMBkpJobInfo rows that belong to it.
    exec("INSERT INTO JMJobStats (jobId, zorbitId) VALUES (101, 2)");
    // Only the join keys and userId are fixed. All other columns get distinct values, so a view
    // column filled from the wrong source or the wrong column shows a mismatch.
    insertDistinctRow("JMJobInfo", 1000, "J:", {{"jobId", jobId}, {"zorbitId", 2}, {"userId", userId}});
    insertDistinctRow("JMBkpJobInfo", 2000, "B:", {{"jobId", jobId}, {"zorbitId", 2}, {"applicationId", appId}});

    RunningBackups view(nullptr);
    ASSERT_EQ(0, readJob(view, jobId, 2));
    const RunningBackups_t& row = *view.getDataPtr();

    // Every marked column against the column of its source row.
    const kmdb::FamilyInfo* self = kmdb::findFamily("RunningBackups");
    // The view's own descriptor gives the offsets for reading the view row by column name, just as
    // each source family's descriptor does for its table.
    ASSERT_NE(nullptr, self);
    struct Source {
        const char* family;
        const char* columns;
        const char* where;
    };
    for (const Source& s : {Source{"JMJobInfo", kFromJobInfo, "jobId = 101 AND zorbitId = 2"},
                            Source{"JMBkpJobInfo", kFromBkpJobInfo, "jobId = 101 AND zorbitId = 2"},
                            Source{"APP_Application", kFromApplication, "id = 7"}}) {
        const kmdb::FamilyInfo* f = kmdb::findFamily(s.family);
        ASSERT_NE(nullptr, f) << s.family;
        // Each source row is read back through its family, so the expected value is what the
        // database stored, after any cut to a fixed-size text, not what the helper meant to write.
        std::unique_ptr<DBtable> source(f->create(nullptr));
        source->setWhere("%s", s.where);
        ASSERT_EQ(0, getOneRow(source.get(), false, -1, 0)) << s.family;
        for (const std::string& name : words(s.columns)) {
            const KMDBColumnDesc* viewColumn = column(*self, name);
            const KMDBColumnDesc* sourceColumn = column(*f, name);
            ASSERT_NE(nullptr, viewColumn) << name;
            ASSERT_NE(nullptr, sourceColumn) << s.family << "." << name;
            // Comparing as text lets an int source column match a 64-bit view column with the same
            // value.
            EXPECT_EQ(valueText(*sourceColumn, source->rowData()), valueText(*viewColumn, &row))
                << s.family << "." << name;
        }
    }

    // Names looked up by id, and the columns the readers rely on.
    EXPECT_STREQ("client five", row.clientName);
    EXPECT_STREQ("Client Five", row.clientDisplayName);
    EXPECT_STREQ("instance nine", row.instanceName);
    EXPECT_STREQ("backup set eleven", row.backupSetName);
    EXPECT_STREQ("alice", row.UserName);
    EXPECT_STREQ("default", row.subclientName);
    EXPECT_EQ(33, row.appTypeId);
    EXPECT_EQ(appId, row.applicationId);
    // The view's ScanTypeChangeReasonId carries the text of JMBkpJobInfo's scanTypeChangeReason
    // column, as written by insertDistinctRow.
    EXPECT_STREQ("B:scanTypeChangeReason", row.ScanTypeChangeReasonId);
}

TEST_P(RunningBackupsView, OneRowPerLiveBackupOnly)
{
    addBackup({101});
    // With no application 70, the job still gets a row; its application columns read as zero, as
    // case 102 expects.
    addBackup({102, 2, 70}); // its application row is missing
    addBackup({103, 3});     // another zorbit
    addJob({104});           // live, not a backup
    // A restore row for job 104 does not make it a backup; the view still has no row for it.
    exec("INSERT INTO JMRstJobInfo (jobId, zorbitId) VALUES (104, 2)");
    exec("INSERT INTO APP_Application (id, clientId, appTypeId) VALUES (7, 5, 33)");

    struct Case {
        long jobId;
        int zorbitId;
        int rc;
        int clientId;
    };
    // Rc 100 means no row. Job 103 is found only under zorbit 3, because the zorbit is part of the
    // key. Job 105 has no rows anywhere.
    for (const Case& c : {Case{101, 2, 0, 5}, Case{102, 2, 0, 0}, Case{103, 3, 0, 5}, Case{103, 2, 100, 0},
                          Case{104, 2, 100, 0}, Case{105, 2, 100, 0}}) {
        SCOPED_TRACE("job " + std::to_string(c.jobId) + " zorbit " + std::to_string(c.zorbitId));
        // A fresh view per case keeps one case's conditions or row from carrying into the next.
        RunningBackups view(nullptr);
        ASSERT_EQ(c.rc, readJob(view, c.jobId, c.zorbitId));
        if (c.rc == 0) {
            EXPECT_EQ(c.jobId, view.getDataPtr()->jobID);
            EXPECT_EQ(c.zorbitId, view.getDataPtr()->zorbitId);
            EXPECT_EQ(c.clientId, view.getDataPtr()->clientId);
        }
    }
}

TEST_P(RunningBackupsView, AnswersItsReadersConditions)
{
    // Backups of application 7 (operation type 4 unless said), the asking jobs
    // of application 8, and a suspended one.
    addBackup({201, 2, 7, 4, 1, 100});
    // Field order: job, zorbit, application, opType, state, startTime, context. This one has
    // context 4096 set.
    addBackup({202, 2, 7, 4, 3, 200, 4096}); // context bit 4096: not counted
    addBackup({203, 2, 7, 4, 3, 300});
    // OpType 14 with state 5 keeps this job out of the opType-4 cases and out of the state count
    // below.
    addBackup({204, 2, 7, 14, 5, 150});      // synthetic full, suspended
    addBackup({210, 2, 8, 4, 1, 250});
    addBackup({211, 2, 8, 4, 1, 400});
    addBackup({212, 2, 8, 4, 1, 50});

    // The asking job's start time comes from its own JMJobInfo row. Only backups of the same
    // application and opType that started no later than it, and have none of the given context
    // bits set, qualify.
    const char* byOpType = " applicationId = %d AND opType = %d AND jobStartTime <= (SELECT jInfo.jobStartTime FROM "
                           "JMJobInfo jInfo WHERE jInfo.jobId = %d)  \t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tAND "
                           "((currentContext & %d) = 0)";
    struct Case {
        const char* what;
        std::function<void(RunningBackups&)> where;
        const char* orderBy;
        int expectedJob; // 0: no row
    };
    // Job 210 starts at 250: 201 (100) qualifies, 202 is dropped by bit 4096 and 203 (300) started
    // later, so 201. Job 211 starts at 400: 203 is the latest earlier one. Job 212 starts at 50,
    // before every application 7 backup. Job 999 has no JMJobInfo row, so the subselect gives NULL
    // and no row compares true.
    const Case cases[] = {
        {"latest earlier start, context bit skipped", [&](RunningBackups& v) { v.setWhere(byOpType, 7, 4, 210, 4096); },
         " jobStartTime DESC ", 201},
        {"a later start is never reported", [&](RunningBackups& v) { v.setWhere(byOpType, 7, 4, 211, 4096); },
         " jobStartTime DESC ", 203},
        {"nothing started before the asking job", [&](RunningBackups& v) { v.setWhere(byOpType, 7, 4, 212, 4096); },
         " jobStartTime DESC ", 0},
        {"asking job without a live row", [&](RunningBackups& v) { v.setWhere(byOpType, 7, 4, 999, 4096); },
         " jobStartTime DESC ", 0},
        {"synthetic full of the application",
         [](RunningBackups& v) { v.setWhere(" applicationId = %d AND opType = %d", 7, 14); }, "", 204},
        {"no synthetic full of another application",
         [](RunningBackups& v) { v.setWhere(" applicationId = %d AND opType = %d", 8, 14); }, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunningBackups view(nullptr);
        c.where(view);
        // Top 1 with descending start time keeps only the latest qualifying backup.
        view.setTop(1);
        view.setOrderBy(c.orderBy);
        view.setIsolationType(4);
        const int rc = getOneRow(&view, false, -1, 0);
        // A case that expects no job must get 100 rather than 0.
        ASSERT_EQ(c.expectedJob ? 0 : 100, rc) << DBtable::getErrorStr(rc);
        if (c.expectedJob) {
            EXPECT_EQ(c.expectedJob, view.getDataPtr()->jobID);
        }
    }

    // The running and waiting backups, counted over the view.
    JMGetRowCount count(nullptr);
    count.setIsolationType(4);
    count.setValues("RunningBackups", "state IN(1,3)");
    ASSERT_EQ(0, getOneRow(&count, false, -1, 0));
    // States 1 or 3: jobs 201, 202, 203, 210, 211 and 212 make six. Job 204 (state 5) is left out,
    // and bit 4096 plays no part in this count.
    EXPECT_EQ(6, count.getDataPtr()->rowCount);
}

TEST_P(RunningBackupsView, CopiedRowsOwnTheirTexts)
{
    exec("INSERT INTO JMJobStats (jobId, zorbitId) VALUES (101, 2)");
    insertDistinctRow("JMJobInfo", 1000, "J:", {{"jobId", 101}, {"zorbitId", 2}});
    insertDistinctRow("JMBkpJobInfo", 2000, "B:", {{"jobId", 101}, {"zorbitId", 2}});
    // The job's JMJobInfo columns keep their defaults; its owned texts read back as null, as the
    // asserts below check.
    addBackup({102}); // owned texts all NULL

    RunningBackups full(nullptr), empty(nullptr);
    ASSERT_EQ(0, readJob(full, 101, 2));
    ASSERT_EQ(0, readJob(empty, 102, 2));
    const RunningBackups_t& source = *full.getDataPtr();
    ASSERT_NE(nullptr, source.libraryList);
    ASSERT_EQ(nullptr, empty.getDataPtr()->libraryList);

    RunningBackups_t copy;
    // Copy assignment into a default-constructed row: each owned text must be copied into its own
    // buffer, not share the source's pointer.
    copy = source;
    // Pointer-to-members let one loop check all eight owned text columns.
    for (char* RunningBackups_t::*member :
         {&RunningBackups_t::libraryList, &RunningBackups_t::driveList, &RunningBackups_t::currentPhaseName,
          &RunningBackups_t::mediaAgentName, &RunningBackups_t::shortMediaAgent, &RunningBackups_t::activeFile,
          &RunningBackups_t::jobDescription, &RunningBackups_t::xmlJobInfo}) {
        ASSERT_NE(nullptr, source.*member);
        ASSERT_NE(nullptr, copy.*member);
        // Equal text at a different address shows each owned text was copied, not shared.
        EXPECT_NE(source.*member, copy.*member) << "a copy shares its text";
        EXPECT_STREQ(source.*member, copy.*member);
    }
    EXPECT_STREQ(source.foreignToken, copy.foreignToken);
    EXPECT_EQ(source.lastStateChangeTime, copy.lastStateChangeTime);

    // Assigning from a row with null texts leaves null texts, and jobID 102 shows the rest of the
    // row was replaced too.
    copy = *empty.getDataPtr(); // the texts held are freed, NULL stays NULL
    EXPECT_EQ(nullptr, copy.libraryList);
    EXPECT_EQ(nullptr, copy.xmlJobInfo);
    EXPECT_EQ(102, copy.jobID);
}
