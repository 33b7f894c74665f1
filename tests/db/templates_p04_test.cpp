// The running-job listings, the backup-job-info cursor and the instance checks
// (jobs in a phase, a selective online full), run as their families declare
// them on the installed schema, each over a small fixture.
#include "support/DbFixture.h"

#include "Db/Cursor/JMGetBackupJobInfo.h"
#include "Db/Cursor/JMGetRunningAdminJobs.h"
#include "Db/Cursor/JMGetRunningBackupJobs.h"
#include "Db/Cursor/JMGetRunningRestoreJobs.h"
#include "Db/Cursor/JMIsBkpJobInPhase.h"
#include "Db/Cursor/JMIsSelectiveOnlineFullRunning.h"
#include "Db/KMDBFamily.h"

#include <sqlite3.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits on every separator with std::getline, so "a||b" gives "a", "", "b", a trailing separator
// adds no empty last piece, and empty text gives an empty vector.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string piece; std::getline(in, piece, separator);)
        out.push_back(piece);
    return out;
}

// One column of a family's row struct as text.
std::string valueOf(const kmdb::FamilyInfo& f, const void* row, const std::string& name)
{
    // Walks the family's column descriptors to find the one named, then reads the field at its
    // byte offset inside the row struct. The group decides the type: 'i' is an int, 'b' a long
    // long, and any other group a NUL-terminated char array.
    for (int i = 0; i < f.columnCount; ++i) {
        const KMDBColumnDesc& c = f.columns[i];
        if (name != c.name)
            continue;
        const char* field = static_cast<const char*>(row) + c.offset;
        switch (c.group) {
        case 'i': return std::to_string(*reinterpret_cast<const int*>(field));
        case 'b': return std::to_string(*reinterpret_cast<const long long*>(field));
        // Any group other than 'i' or 'b' is read as text starting at the column's offset, so the
        // field must hold a terminated string.
        default: return field;
        }
    }
    // A name the family lacks gives a visible marker instead of a value, so a misspelt column
    // shows up in the compared string.
    return "<no column " + name + ">";
}

// Every row of a cursor, its columns `names` ("a|b") joined by "|", rows by
// ";"; every column of every row in `full`. The code of the read (0 at its end).
int readRows(DBtable& c, const std::string& names, std::string& out,
             std::vector<std::vector<std::string>>* full = nullptr)
{
    // The family descriptor is looked up once from the cursor's table name and supplies the column
    // list for every row read below.
    const kmdb::FamilyInfo* f = kmdb::findFamily(c.getTableName());
    out.clear();
    // `state` is threaded through every getNextRow call. `rc` keeps the code of the last read so
    // the loop's exit reason can be reported.
    int state = 0, rc;
    // A result of 0 means a row was fetched into rowData(); any other code ends the loop, and
    // DB_NO_DATA is the normal end.
    while ((rc = getNextRow(&c, &state, -1, 0)) == 0) {
        std::string row;
        for (const std::string& n : split(names, '|'))
            row += (row.empty() ? "" : "|") + valueOf(*f, c.rowData(), n);
        // Rows are joined with ";", so two rows read as "101|1;101|0".
        out += (out.empty() ? "" : ";") + row;
        // When `full` is given, every column of the family is captured in family order, which is
        // the layout expectRow checks against.
        if (full) {
            full->emplace_back();
            for (int i = 0; i < f->columnCount; ++i)
                full->back().push_back(valueOf(*f, c.rowData(), f->columns[i].name));
        }
    }
    // The cursor is closed whether the loop ended at the end of data or on an error.
    const int closed = c.closeCursor();
    // A clean end of data reports the close result, so 0 means every row was read and the close
    // succeeded; any other read code is passed back unchanged.
    return rc == DB_NO_DATA ? closed : rc;
}

// Compares a fetched row with "name=value|..." naming every column in order.
void expectRow(const char* family, const std::vector<std::string>& row, const std::string& expected)
{
    // The family is looked up by name, so the expected string is checked against that family's
    // declared column order.
    const kmdb::FamilyInfo* f = kmdb::findFamily(family);
    const std::vector<std::string> columns = split(expected, '|');
    // The expectation must name every column of the family. One left out stops the test here
    // rather than being silently unchecked.
    ASSERT_EQ(static_cast<size_t>(f->columnCount), columns.size());
    ASSERT_EQ(columns.size(), row.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        // The split is at the first "=", so an expected value may itself contain "=".
        const size_t eq = columns[i].find('=');
        // Names are checked position by position, so the expected string must list columns in the
        // family's order.
        ASSERT_EQ(f->columns[i].name, columns[i].substr(0, eq));
        EXPECT_EQ(columns[i].substr(eq + 1), row[i]) << "column " << f->columns[i].name;
    }
}

// Fills the placeholder of an expected row.
std::string fill(std::string text, const std::string& value)
{
    // Replaces only the first "%". The text must contain one, or std::string::replace throws
    // out_of_range. For example, fill(m_noLists, "800") yields "...|jobStartTime=800|...".
    return text.replace(text.find('%'), 1, value);
}

} // namespace

// The names, policies and failure reasons the listings look up.
class TemplatesRunningJobs : public DbModeTest {
protected:
    // Every job-listing suite builds on these lookup rows. Instance 12 deliberately has no name,
    // and policy id 20 exists in both archGroup and WRPolicy, so the name returned shows which
    // table a listing consulted.
    void SetUp() override
    {
        DbModeTest::SetUp();
        // Clients 5 and 6 give the subclients their client names.
        exec("INSERT INTO APP_Client (id, name) VALUES (5, 'client five'), (6, 'client six')");
        // Agent types 47 and 50 are the ones whose policies are named from WRPolicy; 106 marks the
        // subclients used as proxies.
        exec("INSERT INTO App_ovuType (type, name) VALUES (33, 'File System'), (47, 'Snap'), (50, 'Snap Two'), "
             "(106, 'Proxy Agent')");
        exec("INSERT INTO APP_InstanceName (id, name) VALUES (9, 'instance nine')");
        exec("INSERT INTO APP_BackupSetName (id, name) VALUES (11, 'set eleven')");
        exec("INSERT INTO archGroup (id, name) VALUES (20, 'SP twenty'), (21, 'SP twenty-one')");
        // WRPolicy has a row for id 0 while archGroup has none. This lets a zero policy resolve to
        // "WR zero" for types 47 and 50, but to an empty name otherwise.
        exec("INSERT INTO WRPolicy (id, name) VALUES (20, 'WR twenty'), (0, 'WR zero')");
        // id, client, agent type, instance, backup set, name; instance 12 has no name row
        exec("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES "
             "(7, 5, 33, 9, 11, 'default'), (8, 6, 47, 9, 11, 'snap'), (10, 5, 33, 12, 11, 'second'), "
             "(13, 6, 50, 9, 11, 'snap two'), (14, 5, 106, 9, 11, 'proxied'), (15, 6, 106, 12, 11, 'proxied two')");
        // A job's failureReason text such as '12,13,' lists these ids; each maps to a catalog
        // message id.
        exec("INSERT INTO JMFailureReasonMsg (id, messageId) VALUES (12, 500), (13, 501)");
        // Message 12 has one parameter, 'vol1' at position 1, which replaces the "%1" in its
        // catalog text.
        exec("INSERT INTO JMFailureReasonMsgParam (msgId, eventid, position, type, size, data) VALUES "
             "(12, 0, 1, 0, 4, 'vol1')");
        // Message 500 has texts for locales 0 and 3, and 501 only for locale 0. The locale-3 reads
        // therefore expect "500: Disque plein sur vol1; 501: Network error", the locale-0 text
        // standing in where locale 3 has none.
        exec("INSERT INTO MessageCatalog (localeId, messageId, messageText) VALUES (0, 500, 'Disk full on %1'), "
             "(3, 500, 'Disque plein sur %1'), (0, 501, 'Network error')");
    }
    // A row of a job table; `columns` is "name=SQL value|...".
    void insert(const char* table, int jobId, int zorbitId, const std::string& columns)
    {
        // jobId and zorbitId always lead the column list. The remaining names and values are taken
        // as given, so text values need their own SQL quotes, numbers go bare, and "NULL" becomes
        // SQL NULL.
        std::string names = "jobId, zorbitId", values = std::to_string(jobId) + ", " + std::to_string(zorbitId);
        // Each "name=value" piece is split at its first "="; a value cannot contain "|", because
        // that is the piece separator.
        for (const std::string& c : split(columns, '|')) {
            names += ", " + c.substr(0, c.find('='));
            values += ", " + c.substr(c.find('=') + 1);
        }
        // The statement is assembled as one string and run through the fixture's exec.
        exec(std::string("INSERT INTO ") + table + " (" + names + ") VALUES (" + values + ")");
    }
    void master(int jobId, int zorbitId)
    {
        // INSERT OR IGNORE lets liveJob and a later master call for the same job and zorbit share
        // one JMJobStats row, which is how job 101 gets both a live and a completed row.
        exec("INSERT OR IGNORE INTO JMJobStats (jobId, zorbitId) VALUES (" + std::to_string(jobId) + ", " +
             std::to_string(zorbitId) + ")");
    }
    // A live job's master and JMJobInfo rows.
    void liveJob(int jobId, int zorbitId, int startTime, const std::string& more = "")
    {
        // The master row goes in before JMJobInfo. The selective-full tests later retire a job by
        // deleting its JMJobStats row and then expect it to be gone.
        master(jobId, zorbitId);
        // The "|" joining the start time to the extra columns is added only when there are extra
        // columns, so an empty `more` leaves no empty piece.
        insert("JMJobInfo", jobId, zorbitId,
               "jobStartTime=" + std::to_string(startTime) + (more.empty() ? "" : "|") + more);
    }
    // Runs one of the three listings with its four values.
    template <class Cursor> std::string list(int locale, const char* live, int top, const char* completed,
                                             const std::string& names,
                                             std::vector<std::vector<std::string>>* full = nullptr)
    {
        // The cursor is built with a null argument and configured only through setValues.
        Cursor c(nullptr);
        // The two conditions are SQL fragments spliced into the listing: the first filters the
        // live arm, the second the completed arm, and `top` counts completed rows.
        c.setValues(locale, live, top, completed);
        std::string out;
        const int rc = readRows(c, names, out, full);
        // A failing read turns into "error <code>: <text>", so a broken listing shows its code in
        // the expectation message instead of comparing as an empty list.
        return rc == 0 ? out : "error " + std::to_string(rc) + ": " + DBtable::getErrorStr(rc);
    }
    // Long JMJobInfo texts; a live row returns them cut, a completed row empty.
    const std::string m_lists = "currentPhaseName='" + std::string(70, 'P') + "'|libraryList='" +
                                std::string(3000, 'L') + "'|driveList='" + std::string(2100, 'D') + "'";
    // The live arm cuts the phase name from 70 to 64 characters and both lists from 3000 and 2100
    // to 2048. jobStartTime sits between them because that is where the family declares it.
    const std::string m_cutLists = "currentPhaseName=" + std::string(64, 'P') +
                                   "|jobStartTime=1000|libraryList=" + std::string(2048, 'L') +
                                   "|driveList=" + std::string(2048, 'D');
    // Completed rows return these three texts empty; the "%" is filled with the completed row's
    // own start time.
    const std::string m_noLists = "currentPhaseName=|jobStartTime=%|libraryList=|driveList=";
    const std::string m_names = "clientName=client five|appType=33|appTypeName=File System|instance=9|"
                                "instanceName=instance nine|backupSet=11|backupSetName=set eleven";
    // Both failure ids, each rendered as "<message id>: <text>" with its parameters substituted
    // and joined by "; ".
    const std::string m_bothReasons = "failureReason=500: Disque plein sur vol1; 501: Network error";
};

// ---- JMGetRunningBackupJobs ----

class TemplatesRunningBackups : public TemplatesRunningJobs {
protected:
    // Job 101 is fully populated both live and completed. The other live jobs vary only subclient
    // and policy, and job 108's subclient 77 has no APP_Application row, so 108 never appears in a
    // listing.
    void SetUp() override
    {
        TemplatesRunningJobs::SetUp();
        // The failure list '12,13,' is stored as SQL text, with its quotes, and the listing
        // expands it into messages.
        liveJob(101, 2, 1000,
                m_lists + "|opType=4|state=1|displayState=11|combPriority=166|"
                          "currentPhase=4|initFrom=1|percentcomplete=40|"
                          "failureReason='12,13,'");
        // The byte and file counts exceed 32 bits, checking that the listing carries them as
        // 64-bit values.
        insert("JMBkpJobInfo", 101, 2,
               "applicationId=7|currentPolicy=20|bkpLevel=1|secondaryBkpLevel=2|jobIdActedOn=90|fromTime=5|toTime=6|"
               "compBytes=5000000000|unCompBytes=6000000000|filesToXfer=7000000000|oraSubLevel=3");
        // job, zorbit, start, subclient, policy: 47 and 50 name from WRPolicy, the others from archGroup
        const int live[][5] = {{102, 2, 3000, 8, 20}, {103, 3, 2000, 10, 99}, {104, 2, 4000, 13, 0},
                               {105, 2, 500, 10, 0},  {108, 2, 9000, 77, 20}, {109, 2, 700, 8, 21}};
        // Each live row is a backup (opType 4) with its own subclient and current policy from the
        // table above.
        for (const auto& j : live) {
            liveJob(j[0], j[1], j[2], "opType=4");
            insert("JMBkpJobInfo", j[0], j[1],
                   "applicationId=" + std::to_string(j[3]) + "|currentPolicy=" + std::to_string(j[4]));
        }
        // A duplicate master call is ignored, and the stats row below then gives job 101 a
        // completed row next to its live one.
        master(101, 2);
        // The data policy is 0 here, so the completed arm must fall back to log policy 21; status,
        // displayStatus and priority surface as state, displayState and combPriority.
        insert("JMBkpStats", 101, 2,
               "appId=7|opType=4|dataArchGrpId=0|logArchGrpId=21|bkpLevel=1|secondaryBkpLevel=2|jobIdPrepared=77|"
               "jobIdActedOn=91|fromTime=7|toTime=8|status=1|displayStatus=12|priority=200|servStartDate=800|"
               "totalCompBytes=8000000000|totalUncompBytes=9000000000|totalNumOfFiles=10000000000|oraSubLevel=4|"
               "initFrom=2|failureReason='12,13,'");
        // job, zorbit, start, subclient, data policy, log policy
        const int done[][6] = {
            {106, 2, 600, 8, 20, 21}, {107, 2, 300, 7, 0, 0}, {107, 3, 200, 7, 99, 20}, {110, 2, 100, 13, 0, 0}};
        // Job 107 is completed in two zorbits, with start times 300 and 200, for the TOP-count
        // cases.
        for (const auto& j : done) {
            master(j[0], j[1]);
            insert("JMBkpStats", j[0], j[1],
                   "servStartDate=" + std::to_string(j[2]) + "|appId=" + std::to_string(j[3]) +
                       "|dataArchGrpId=" + std::to_string(j[4]) + "|logArchGrpId=" + std::to_string(j[5]));
        }
    }
    // Every call uses locale 0 and, by default, reads the job, zorbit and isActive columns.
    std::string backups(const char* live, int top, const char* completed, const char* names = "jobID|zorbitId|isActive")
    {
        return list<JMGetRunningBackupJobs>(0, live, top, completed, names);
    }
};
// Every test of the suite runs once for each fixture mode, 1 and 0.
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesRunningBackups, ::testing::Values(1, 0), modeName);

// Live rows come newest start first: 104 (4000), 102 (3000), 103 (2000), 101 (1000), 109 (700),
// 105 (500). Job 108 at 9000 is absent because its subclient has no row, and completed rows have
// isActive 0.
TEST_P(TemplatesRunningBackups, LiveRowsByTheLiveConditionAndTopCountCompletedRowsNewestFirst)
{
    const struct {
        const char* live;
        int top;
        const char* completed;
        const char* rows; // job|zorbit|isActive
    } cases[] = {
        // every running backup with a subclient row; no completed rows with TOP 0
        {" 1 = 1 ", 0, " 0 = 0 ", "104|2|1;102|2|1;103|3|1;101|2|1;109|2|1;105|2|1"},
        {"APP_application.clientId = 5", 0, " 0 = 0 ", "103|3|1;101|2|1;105|2|1"},
        {"APP_application.clientId = 5 AND APP_application.appTypeId = 33 AND APP_application.instance = 9 AND "
         "APP_application.backupSet = 11",
         0, " 0 = 0 ", "101|2|1"},
        {"applicationId = 8", 0, " 0 = 0 ", "102|2|1;109|2|1"},
        // one job: its live row (any zorbit) and its completed row in the zorbit asked
        {"JMJobInfo.jobId = 101", 1, "JMBkpStats.jobId = 101 AND JMBkpStats.zorbitId = 2", "101|2|1;101|2|0"},
        {"JMJobInfo.jobId = 101", 1, "JMBkpStats.jobId = 101 AND JMBkpStats.zorbitId = 0", "101|2|1"},
        {"JMJobInfo.jobId = 106", 1, "JMBkpStats.jobId = 106 AND JMBkpStats.zorbitId = 2", "106|2|0"},
        {"JMJobInfo.jobId = 999", 1, "JMBkpStats.jobId = 999 AND JMBkpStats.zorbitId = 2", ""},
        {"JMJobInfo.jobId = -5", 1, "JMBkpStats.jobId = -5 AND JMBkpStats.zorbitId = 2", ""},
        // the TOP count limits the completed arm only
        {"JMJobInfo.jobId = 101", 2, "JMBkpStats.jobId = 107", "101|2|1;107|2|0;107|3|0"},
        {" 1 = 0 ", 0, " 1 = 1 ", ""},
    };
    // The trace names the case's two conditions and TOP count, so a failing expectation points to
    // its row in the table.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.live) + " / TOP " + std::to_string(c.top) + " / " + c.completed);
        EXPECT_EQ(c.rows, backups(c.live, c.top, c.completed));
    }
    // Jobs 107/2 and 107/3 both match and TOP 1 keeps one of them; either answer is accepted, so
    // the check does not rest on which one is kept.
    const std::string one = backups("JMJobInfo.jobId = 101", 1, "JMBkpStats.jobId = 107");
    EXPECT_TRUE(one == "101|2|1;107|2|0" || one == "101|2|1;107|3|0") << one;
}

// Locale 3 is passed, so failure texts come out in that locale where the catalog has one. rows[0]
// is the live row and rows[1] the completed one.
TEST_P(TemplatesRunningBackups, RowsCarryTheJobsValuesAndNames)
{
    std::vector<std::vector<std::string>> rows;
    ASSERT_EQ("101|1;101|0", (list<JMGetRunningBackupJobs>(3, "JMJobInfo.jobId = 101", 1,
                                                           "JMBkpStats.jobId = 101 AND JMBkpStats.zorbitId = 2",
                                                           "jobID|isActive", &rows)));
    expectRow("JMGetRunningBackupJobs", rows[0],
              "jobID=101|opType=4|zorbitId=2|clientId=5|" + m_names +
                  "|appId=7|subclientName=default|currentPolicy=20|currentPolicyName=SP twenty|bkpLevel=1|"
                  "secondaryBkpLevel=2|jobIdPrepared=0|jobIdActedOn=90|fromTime=5|toTime=6|state=1|displayState=11|"
                  "combPriority=166|currentPhase=4|" +
                  m_cutLists +
                  "|compBytes=5000000000|uncompBytes=6000000000|filesToXfer=7000000000|oraSubLevel=3|initFrom=1|" +
                  m_bothReasons + "|isActive=1|percentcomplete=40");
    // the log policy when the data policy is 0; the locale reaches the second arm too
    expectRow("JMGetRunningBackupJobs", rows[1],
              "jobID=101|opType=4|zorbitId=2|clientId=5|" + m_names +
                  "|appId=7|subclientName=default|currentPolicy=21|currentPolicyName=SP twenty-one|bkpLevel=1|"
                  "secondaryBkpLevel=2|jobIdPrepared=77|jobIdActedOn=91|fromTime=7|toTime=8|state=1|displayState=12|"
                  "combPriority=200|currentPhase=0|" +
                  fill(m_noLists, "800") +
                  "|compBytes=8000000000|uncompBytes=9000000000|filesToXfer=10000000000|oraSubLevel=4|initFrom=2|" +
                  m_bothReasons + "|isActive=0|percentcomplete=-1");
}

// Live row 109 is type 47 with policy 21, absent from WRPolicy, so "Unavailable". Row 105 is type
// 33 with policy 0, absent from archGroup, and gives an empty name. Completed rows run 101 (800),
// 106 (600), 107/2 (300), 107/3 (200), 110 (100).
TEST_P(TemplatesRunningBackups, PolicyNamesComeFromWRPolicyForTypes47And50AndFromArchGroupOtherwise)
{
    // live: currentPolicy; completed: the data policy, the log policy when that is 0
    const char* const names = "jobID|isActive|currentPolicy|currentPolicyName";
    EXPECT_EQ("104|1|0|WR zero;102|1|20|WR twenty;103|1|99|Unavailable;101|1|20|SP twenty;109|1|21|Unavailable;"
              "105|1|0|",
              backups(" 1 = 1 ", 0, " 0 = 0 ", names));
    EXPECT_EQ("101|0|21|SP twenty-one;106|0|20|WR twenty;107|0|0|;107|0|99|Unavailable;110|0|0|WR zero",
              backups(" 1 = 0 ", 10, " 1 = 1 ", names));
}

TEST_P(TemplatesRunningBackups, ListsAreCutToCharactersNotBytes)
{
    // 3000 two-byte UTF-8 characters make 6000 bytes; the cut to 2048 characters must keep 4096
    // bytes, not 2048.
    std::string wide;
    for (int i = 0; i < 3000; ++i)
        wide += "\xc3\xa9"; // é
    exec("UPDATE JMJobInfo SET libraryList = '" + wide + "' WHERE jobId = 101");
    EXPECT_EQ(wide.substr(0, 2 * 2048), backups("JMJobInfo.jobId = 101", 0, " 0 = 0 ", "libraryList"));
}

// ---- JMGetRunningRestoreJobs ----

class TemplatesRunningRestores : public TemplatesRunningJobs {
protected:
    // Restore jobs: 201 is fully populated live and completed; 202 restores from client 6 into 5;
    // 203 names a type, instance and backup set with no name rows; 204 is completed only.
    void SetUp() override
    {
        TemplatesRunningJobs::SetUp();
        liveJob(201, 2, 1000,
                m_lists + "|opType=2|state=1|displayState=11|combPriority=100|"
                          "currentPhase=2|initFrom=1|percentcomplete=50|"
                          "failureReason='12,'");
        // rstattributes exceeds 32 bits, checking that it is carried as a 64-bit value.
        insert("JMRstJobInfo", 201, 2,
               "srcClientId=5|destClientId=6|appType=33|instanceID=9|bkpSetID=11|totCompBytes=5000000000|"
               "totUnCompBytes=6000000000|totSuccess=7|totFailures=8|totFiles2Xfer=9|totBytes2Xfer=10|totSkipped=11|"
               "rstattributes=1099511627779");
        // into client 5 from 6; and one whose type, instance and backup set have no name rows
        liveJob(202, 2, 2000, "opType=2");
        insert("JMRstJobInfo", 202, 2, "srcClientId=6|destClientId=5|appType=47|instanceID=9|bkpSetID=11");
        liveJob(203, 3, 3000, "opType=2");
        insert("JMRstJobInfo", 203, 3, "srcClientId=5|destClientId=5|appType=99|instanceID=98|bkpSetID=97");
        master(201, 2);
        // The completed totals are stored as high and low halves, which the listing recombines.
        insert("JMRestoreStats", 201, 2,
               "opType=2|srcClientId=5|destClientId=6|appType=33|instanceID=9|bkpSetID=11|status=1|priority=120|"
               "servStartTime=900|totCompBytes_h=1|totCompBytes_l=0|totUncompBytes_h=2|totUncompBytes_l=5|"
               "totSuccess_h=0|totSuccess_l=7|totFiles2Xfer_h=3|totFiles2Xfer_l=1|totFailed=4|totSkipped=6|"
               "initFrom=3|rstattributes=12|failureReason='12,13,'");
        master(204, 2);
        // Job 204 has only a start time and source client, giving the TOP 2 case its second, older
        // completed row.
        insert("JMRestoreStats", 204, 2, "servStartTime=100|srcClientId=6");
    }
    std::string restores(const char* live, int top, const char* completed,
                         const char* names = "jobID|zorbitId|isActive")
    {
        return list<JMGetRunningRestoreJobs>(0, live, top, completed, names);
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesRunningRestores, ::testing::Values(1, 0), modeName);

// Live rows come newest start first: 203 (3000), 202 (2000), 201 (1000). The TOP 2 case takes
// completed rows 201 (900) then 204 (100).
TEST_P(TemplatesRunningRestores, LiveRowsByTheLiveConditionAndTopCountCompletedRowsNewestFirst)
{
    const struct {
        const char* live;
        int top;
        const char* completed;
        const char* rows;
    } cases[] = {
        {" 1 = 1 ", 0, " 0 = 0 ", "203|3|1;202|2|1;201|2|1"},
        // the source client only: 202 restores into client 5 from client 6
        {"srcClientId = 5", 0, " 0 = 0 ", "203|3|1;201|2|1"},
        {"JMRstJobInfo.appType = 47", 0, " 0 = 0 ", "202|2|1"},
        {"JMRstJobInfo.instanceID = 9", 0, " 0 = 0 ", "202|2|1;201|2|1"},
        {"srcClientId = 5 AND JMRstJobInfo.appType = 33 AND JMRstJobInfo.instanceID = 9 AND JMRstJobInfo.bkpSetID = 11",
         0, " 0 = 0 ", "201|2|1"},
        {"JMJobInfo.jobId = 201", 1, "JMRestoreStats.jobId = 201 AND JMRestoreStats.zorbitId = 2", "201|2|1;201|2|0"},
        {"JMJobInfo.jobId = 201", 1, "JMRestoreStats.jobId = 201 AND JMRestoreStats.zorbitId = 0", "201|2|1"},
        {"JMJobInfo.jobId = 204", 1, "JMRestoreStats.jobId = 204 AND JMRestoreStats.zorbitId = 2", "204|2|0"},
        {"JMJobInfo.jobId = 999", 1, "JMRestoreStats.jobId = 999 AND JMRestoreStats.zorbitId = 2", ""},
        {" 1 = 0 ", 2, " 1 = 1 ", "201|2|0;204|2|0"},
    };
    // Each case reads the default job, zorbit and isActive columns at locale 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.live) + " / TOP " + std::to_string(c.top) + " / " + c.completed);
        EXPECT_EQ(c.rows, restores(c.live, c.top, c.completed));
    }
}

// Both rows come for job 201: the live row from JMJobInfo and JMRstJobInfo, then the completed row
// from JMRestoreStats.
TEST_P(TemplatesRunningRestores, RowsCarryTheJobsValuesAndNamesAndJoinTheHistoryHalves)
{
    std::vector<std::vector<std::string>> rows;
    ASSERT_EQ("201|1;201|0",
              (list<JMGetRunningRestoreJobs>(3, "JMJobInfo.jobId = 201", 1,
                                             "JMRestoreStats.jobId = 201 AND JMRestoreStats.zorbitId = 2",
                                             "jobID|isActive", &rows)));
    // Restores name both the source and destination clients; the rest of the shared name columns
    // are taken from m_names starting at appType.
    const std::string names = "srcClientId=5|srcClientName=client five|destClientId=6|destClientName=client six|" +
                              m_names.substr(m_names.find("appType="));
    expectRow("JMGetRunningRestoreJobs", rows[0],
              "jobID=201|opType=2|zorbitId=2|" + names + "|state=11|combPriority=100|currentPhase=2|" + m_cutLists +
                  "|totCompBytes=5000000000|totUnCompBytes=6000000000|totSuccess=7|totFailures=8|totFiles2Xfer=9|"
                  "totBytes2Xfer=10|totSkipped=11|initFrom=1|rstattributes=1099511627779|"
                  "failureReason=500: Disque plein sur vol1|isActive=1|percentcomplete=50");
    // the high half counts 2^31; no bytes to transfer, the failed count as failures
    expectRow("JMGetRunningRestoreJobs", rows[1],
              "jobID=201|opType=2|zorbitId=2|" + names + "|state=1|combPriority=120|currentPhase=0|" +
                  fill(m_noLists, "900") +
                  "|totCompBytes=2147483648|totUnCompBytes=4294967301|totSuccess=7|totFailures=4|"
                  "totFiles2Xfer=6442450945|totBytes2Xfer=0|totSkipped=6|initFrom=3|rstattributes=12|" +
                  m_bothReasons + "|isActive=0|percentcomplete=-1");
}

// Both client names resolve, but type 99, instance 98 and backup set 97 have no name rows, so
// their names come back empty while the ids are kept.
TEST_P(TemplatesRunningRestores, ARestoreWithoutNameRowsIsListedWithEmptyNames)
{
    EXPECT_EQ("203|client five|client five|99||98||97|",
              restores("JMJobInfo.jobId = 203", 1, "JMRestoreStats.jobId = 203 AND JMRestoreStats.zorbitId = 3",
                       "jobID|srcClientName|destClientName|appType|appTypeName|instance|instanceName|backupSet|"
                       "backupSetName"));
}

// ---- JMGetRunningAdminJobs ----

class TemplatesRunningAdmin : public TemplatesRunningJobs {
protected:
    // Admin jobs: 301 is fully populated live and completed; 302 to 305 cover a missing subclient
    // or policy; 307 is completed only.
    void SetUp() override
    {
        TemplatesRunningJobs::SetUp();
        liveJob(301, 2, 1000,
                m_lists + "|opType=39|state=1|displayState=11|combPriority=50|"
                          "currentPhase=1|initFrom=1|percentcomplete=10|"
                          "failureReason='12,'");
        insert("JMAdminJobInfoTable", 301, 2, "appID=7|archGrpID=20|ER_BkpLevel=2");
        // no subclient and no policy; a policy that is gone; a subclient that is gone; a null subclient
        const char* const admins[][3] = {
            {"302", "0", "0"}, {"303", "0", "99"}, {"304", "55", "0"}, {"305", "NULL", "0"}};
        // `start` is raised before each use, so jobs 302 to 305 start at 3000, 4000, 5000 and 6000
        // and list newest first as 305 down to 302.
        int start = 2000;
        for (const auto& a : admins) {
            liveJob(std::stoi(a[0]), 2, start += 1000, "opType=39");
            // "NULL" reaches SQL unquoted, so job 305's appID is a real NULL rather than the text.
            insert("JMAdminJobInfoTable", std::stoi(a[0]), 2,
                   std::string("appID=") + a[1] + "|archGrpID=" + a[2] + "|ER_BkpLevel=0");
        }
        master(301, 2);
        // The completed row carries policy 21 and level 3, differing from the live row's 20 and 2
        // so the two arms can be told apart.
        insert("JMAdminJobStatsTable", 301, 2,
               "opType=39|appID=7|archGrpID=21|ER_BkpLevel=3|status=1|priority=60|servStart=900|initFrom=2|"
               "failureReason='12,13,'");
        master(307, 2);
        // Job 307 exists only completed, with a zero subclient and policy.
        insert("JMAdminJobStatsTable", 307, 2, "servStart=100|appID=0|archGrpID=0");
    }
    std::string admins(const char* live, int top, const char* completed, const char* names = "jobID|zorbitId|isActive")
    {
        return list<JMGetRunningAdminJobs>(0, live, top, completed, names);
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesRunningAdmin, ::testing::Values(1, 0), modeName);

// Live rows are newest start first; the completed arm returns 301's row only for the zorbit asked,
// and 307 appears only as completed.
TEST_P(TemplatesRunningAdmin, LiveRowsAndTheAskedJobsCompletedRowNewestFirst)
{
    EXPECT_EQ("305|2|1;304|2|1;303|2|1;302|2|1;301|2|1", admins(" 1 = 1 ", 0, " 0 = 0 "));
    EXPECT_EQ("301|2|1;301|2|0", admins("JMJobInfo.jobId = 301", 1,
                                        "JMAdminJobStatsTable.jobId = 301 AND JMAdminJobStatsTable.zorbitId = 2"));
    EXPECT_EQ("301|2|1", admins("JMJobInfo.jobId = 301", 1,
                                "JMAdminJobStatsTable.jobId = 301 AND JMAdminJobStatsTable.zorbitId = 0"));
    EXPECT_EQ("307|2|0", admins("JMJobInfo.jobId = 307", 1,
                                "JMAdminJobStatsTable.jobId = 307 AND JMAdminJobStatsTable.zorbitId = 2"));
}

// Null subclient 305 and missing subclient 304 give empty names; 304 still reports its stored
// appId 55. Missing policy 99 gives "Unavailable", while policy 0 gives an empty name.
TEST_P(TemplatesRunningAdmin, JobsWithoutASubclientOrPolicyGiveZerosAndEmptyNames)
{
    EXPECT_EQ(
        "305|0|||0||0;304|55|||0||0;303|0|||99|Unavailable|0;302|0|||0||0;301|7|client five|default|20|SP twenty|2",
        admins(" 1 = 1 ", 0, " 0 = 0 ",
               "jobID|appId|clientName|subclientName|storagePolicy|storagePolicyName|ERBkpLevel"));
    // Where the subclient row is missing, the client, type, instance and backup-set ids come back
    // as 0 and their names empty.
    EXPECT_EQ("304|0|0|0|0||;302|0|0|0|0||",
              admins("JMJobInfo.jobId IN (302, 304)", 0, " 0 = 0 ",
                     "jobID|clientId|appType|instance|backupSet|appTypeName|instanceName"));
}

// The live row takes state from displayState (11), while the completed row takes it from status
// (1).
TEST_P(TemplatesRunningAdmin, RowsCarryTheJobsValuesAndNames)
{
    std::vector<std::vector<std::string>> rows;
    ASSERT_EQ("301|1;301|0", (list<JMGetRunningAdminJobs>(3, "JMJobInfo.jobId = 301", 1,
                                                          "JMAdminJobStatsTable.jobId = 301 AND "
                                                          "JMAdminJobStatsTable.zorbitId = 2",
                                                          "jobID|isActive", &rows)));
    const std::string subclient = "clientId=5|" + m_names + "|appId=7|subclientName=default";
    expectRow(
        "JMGetRunningAdminJobs", rows[0],
        "jobID=301|opType=39|zorbitId=2|" + subclient +
            "|storagePolicy=20|storagePolicyName=SP twenty|ERBkpLevel=2|state=11|combPriority=50|currentPhase=1|" +
            m_cutLists + "|initFrom=1|failureReason=500: Disque plein sur vol1|isActive=1|percentcomplete=10");
    expectRow("JMGetRunningAdminJobs", rows[1],
              "jobID=301|opType=39|zorbitId=2|" + subclient +
                  "|storagePolicy=21|storagePolicyName=SP twenty-one|ERBkpLevel=3|state=1|combPriority=60|"
                  "currentPhase=0|" +
                  fill(m_noLists, "900") + "|initFrom=2|" + m_bothReasons + "|isActive=0|percentcomplete=-1");
}

// Inserting job 306 in zorbits 2 and 3 joins each live row with both info rows. The check expects
// exactly the two distinct rows, in either order, since both start at 6000.
TEST_P(TemplatesRunningAdmin, TheLiveJoinIgnoresTheZorbitAndTheUnionDropsIdenticalRows)
{
    // one job id in two zorbits: four joined pairs, two distinct rows
    for (int zorbit : {2, 3}) {
        liveJob(306, zorbit, 6000, "opType=39");
        insert("JMAdminJobInfoTable", 306, zorbit, "appID=0|archGrpID=0|ER_BkpLevel=0");
    }
    const std::string rows = admins("JMJobInfo.jobId = 306", 0, " 0 = 0 ");
    EXPECT_TRUE(rows == "306|2|1;306|3|1" || rows == "306|3|1;306|2|1") << rows;
}

// ---- JMGetBackupJobInfo ----

class TemplatesBackupJobInfo : public TemplatesRunningJobs {
protected:
    // Job 406's subclient 77 has no row, so it is never selected. 403 is in state 5, 405 in state
    // 14, and 404 and 405 are opType 14: these are the values the test's conditions exclude.
    void SetUp() override
    {
        TemplatesRunningJobs::SetUp();
        // job, zorbit, subclient, operation type, state (subclients 14 and 15 are of type 106, 77 has no row)
        const int jobs[][5] = {
            {405, 2, 14, 14, 14}, {401, 2, 7, 4, 1}, {403, 2, 14, 4, 5}, {404, 3, 15, 14, 1}, {406, 2, 77, 4, 1}};
        for (const auto& j : jobs) {
            // All these jobs share start time 100, so only job order distinguishes them in the
            // results.
            liveJob(j[0], j[1], 100, "opType=" + std::to_string(j[3]) + "|state=" + std::to_string(j[4]));
            insert("JMBkpJobInfo", j[0], j[1], "applicationId=" + std::to_string(j[2]));
        }
        liveJob(402, 2, 1000,
                "opType=4|state=1|displayState=9|combPriority=66|currentPhase=3|attemptStartTime=1100|"
                "initFrom=2");
        // Job 402 uses subclient 15 (client 6, type 106, instance 12) and fills every backup
        // column, with bkpattributes beyond 32 bits.
        insert("JMBkpJobInfo", 402, 2,
               "applicationId=15|currentPolicy=20|bkpLevel=2|compBytes=5000000000|unCompBytes=6000000000|"
               "filesToXfer=7000000000|filesXfered=8000000000|oraSubLevel=3|bkpOptions=17|"
               "bkpattributes=1099511627808|bkpAttributesEx=1048576");
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesBackupJobInfo, ::testing::Values(1, 0), modeName);

// Condition fragments are stacked on the proxy filter. Leaving out suspended states 5 and 14 drops
// 403 and 405, leaving out opType 14 drops 404 and 405, and both together leave only 402.
TEST_P(TemplatesBackupJobInfo, SelectsLiveBackupsWithASubclientByTheCallersConditionInJobOrder)
{
    const std::string proxy = "applicationId IN (SELECT id FROM APP_application WHERE appTypeId = 106)";
    const std::string notSuspended = " AND NOT EXISTS (SELECT * FROM JMJobInfo WHERE jobId = JMBkpJobInfo.jobId AND "
                                     "JMBkpJobInfo.zorbitId = JMJobInfo.zorbitId AND JMJobInfo.state IN (5,14))";
    const std::string notSynthetic = " AND JMJobInfo.opType NOT IN(14)";
    const struct {
        std::string where;
        const char* rows; // job|agent type|subclient
    } cases[] = {
        {"1 = 1", "401|33|7;402|106|15;403|106|14;404|106|15;405|106|14"},
        {proxy, "402|106|15;403|106|14;404|106|15;405|106|14"},
        {proxy + notSuspended, "402|106|15;404|106|15"},
        {proxy + notSynthetic, "402|106|15;403|106|14"},
        {proxy + notSuspended + notSynthetic, "402|106|15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        JMGetBackupJobInfo cursor(nullptr);
        // The isolation type is set before setValues on this cursor as on JMIsBkpJobInPhase; 4 is
        // passed as given.
        cursor.setIsolationType(4);
        cursor.setValues(c.where.c_str());
        std::string rows;
        // A failed read stops the case and prints the text for DB_STATEMENT alongside the code.
        ASSERT_EQ(0, readRows(cursor, "jobId|appType|appId", rows)) << DBtable::getErrorStr(DB_STATEMENT);
        EXPECT_EQ(c.rows, rows);
    }
}

// The expected row takes state from displayState 9 rather than state 1, and takes client, type,
// instance and backup set from subclient 15.
TEST_P(TemplatesBackupJobInfo, ARowCarriesTheJobsValuesWithTheDisplayStateAsState)
{
    JMGetBackupJobInfo cursor(nullptr);
    cursor.setValues("JMJobInfo.jobId = 402");
    std::string ids;
    std::vector<std::vector<std::string>> rows;
    ASSERT_EQ(0, readRows(cursor, "jobId", ids, &rows)) << DBtable::getErrorStr(DB_STATEMENT);
    ASSERT_EQ("402", ids);
    expectRow("JMGetBackupJobInfo", rows[0],
              "jobId=402|opType=4|zorbitId=2|clientId=6|appType=106|instanceId=12|backupSetId=11|appId=15|"
              "currentPolicy=20|bkpLevel=2|state=9|combPriority=66|currentPhase=3|jobStartTime=1000|"
              "attemptStartTime=1100|compBytes=5000000000|unCompBytes=6000000000|filesToXfer=7000000000|"
              "filesXfered=8000000000|oraSubLevel=3|initFrom=2|bkpOptions=17|bkpattributes=1099511627808|"
              "bkpAttributesEx=1048576");
}

// ---- JMIsBkpJobInPhase ----

class TemplatesJobsInPhase : public TemplatesRunningJobs {};
// The phase check needs no extra setup; each test inserts its own jobs.
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesJobsInPhase, ::testing::Values(1, 0), modeName);

// Filters apply in precedence order: a nonzero instance, otherwise a nonzero agent type, otherwise
// a nonzero subclient. With all three 0 only zorbit 2's jobs match, so 504 in zorbit 3 drops out.
// With instance 12 only 503 matches, whatever the type and subclient.
TEST_P(TemplatesJobsInPhase, ByInstanceThenAgentTypeThenSubclientElseTheLocalZorbit)
{
    // job, zorbit, subclient, operation type, phase (subclient 7: instance 9 type 33; 8: instance 9 type 47;
    // 10: instance 12 type 33)
    const int jobs[][5] = {{501, 2, 7, 4, 3}, {502, 2, 8, 4, 3}, {503, 2, 10, 4, 3},
                           {504, 3, 7, 4, 3}, {505, 2, 7, 4, 2}, {506, 2, 7, 18, 3}};
    // Each job is live with its operation type and phase, and is tied to its subclient through
    // JMBkpJobInfo.
    for (const auto& j : jobs) {
        liveJob(j[0], j[1], 100, "opType=" + std::to_string(j[3]) + "|currentPhase=" + std::to_string(j[4]));
        insert("JMBkpJobInfo", j[0], j[1], "applicationId=" + std::to_string(j[2]));
    }
    const struct {
        int opType, phase, instance, appType, appId;
        const char* jobs; // sorted
    } cases[] = {
        {4, 3, 9, 0, 0, "501;502;504"}, // every zorbit
        {4, 3, 0, 33, 0, "501;503;504"},
        {4, 3, 0, 0, 8, "502"},
        {4, 3, 0, 0, 0, "501;502;503"}, // zorbit 2 only
        {4, 3, 12, 47, 7, "503"},       // the instance wins
        {4, 3, 0, 47, 7, "502"},        // the agent type wins over the subclient
        {4, 2, 9, 0, 0, "505"},
        {18, 3, 9, 0, 0, "506"},
        {4, 9, 9, 0, 0, ""},
        {4, 3, 98, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.opType << " " << c.phase << " " << c.instance << " " << c.appType << " " << c.appId);
        JMIsBkpJobInPhase cursor(nullptr);
        cursor.setIsolationType(4);
        cursor.setValues(c.opType, c.phase, c.instance, c.appType, c.appId);
        std::string rows;
        ASSERT_EQ(0, readRows(cursor, "jobId", rows)) << DBtable::getErrorStr(DB_STATEMENT);
        // The ids are sorted before comparing because the order the cursor returns them in is not
        // part of the check.
        std::vector<std::string> ids = split(rows, ';');
        std::sort(ids.begin(), ids.end());
        std::string sorted;
        for (const std::string& id : ids)
            sorted += (sorted.empty() ? "" : ";") + id;
        EXPECT_EQ(c.jobs, sorted);
    }
}

// ---- JMIsSelectiveOnlineFullRunning ----

class TemplatesSelectiveOnlineFull : public TemplatesRunningJobs {
protected:
    void SetUp() override
    {
        // When APP_Application has a zorbitId column, every subclient is placed in zorbit 2, which
        // the zorbit tests below rely on.
        TemplatesRunningJobs::SetUp();
        // every subclient belongs to the local zorbit
        if (subclientsHaveZorbit())
            exec("UPDATE APP_Application SET zorbitId = 2");
    }
    bool subclientsHaveZorbit()
    {
        sqlite3* db = nullptr;
        bool found = false;
        if (sqlite3_open_v2((m_folder + "/main.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT 1 FROM pragma_table_info('APP_Application') WHERE name = 'zorbitId'", -1,
                                   &stmt, nullptr) == SQLITE_OK)
                found = sqlite3_step(stmt) == SQLITE_ROW;
            // sqlite3_finalize and sqlite3_close accept null handles, so both run even when
            // prepare or open failed.
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return found;
    }
    // A live backup of subclient 7 (client 5, type 33, instance 9) with its policies.
    void backup(int jobId, int zorbitId, const std::string& attributes, const std::string& attributesEx, int phase = 4)
    {
        // Every backup here is live with resources allocated, so the returned resourcesAllocated
        // reads 1.
        liveJob(jobId, zorbitId, 100, "currentPhase=" + std::to_string(phase) + "|resourcesAllocated=1");
        // Current, data and log policies are 20, 21 and 22; the attribute values are SQL literals,
        // so 64-bit masks can be written out in decimal.
        insert("JMBkpJobInfo", jobId, zorbitId,
               "applicationId=7|currentPolicy=20|dataPolicy=21|logPolicy=22|bkpattributes=" + attributes +
                   "|bkpAttributesEx=" + attributesEx);
    }
    // By default the check looks for bit 32 in bkpattributes or bit 0x100000 in bkpAttributesEx.
    std::string check(int zorbitId, int clientId, int appType, int instance, long long mask = 32,
                      long long maskEx = 0x100000)
    {
        JMIsSelectiveOnlineFullRunning cursor(nullptr);
        cursor.setValues(zorbitId, clientId, appType, instance, mask, maskEx);
        std::string rows;
        const int rc = readRows(cursor,
                                "selOnlineFullJobID|applicationId|currentPhase|currentArchGrpId|dataArchGrpId|"
                                "logArchGrpId|resourcesAllocated",
                                rows);
        // A read failure is returned as "error <code>: <text>" so it cannot be confused with a
        // row.
        return rc == 0 ? rows : "error " + std::to_string(rc) + ": " + DBtable::getErrorStr(rc);
    }
    // With no matching job the cursor still returns one row, with all seven columns 0.
    const std::string m_zeros = "0|0|0|0|0|0|0";
};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesSelectiveOnlineFull, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesSelectiveOnlineFull, OneRowTheJobFoundByEitherMaskOrZeros)
{
    EXPECT_EQ(m_zeros, check(2, 5, 33, 9));
    // 16 holds neither bit 32 nor 0x100000, so no row is found.
    backup(601, 2, "16", "0"); // neither mask
    EXPECT_EQ(m_zeros, check(2, 5, 33, 9));
    // 35 is 32 + 2 + 1, so it holds bit 32 and job 603 is found.
    backup(603, 2, "35", "0"); // holds 32
    EXPECT_EQ("603|7|4|20|21|22|1", check(2, 5, 33, 9));
    const struct {
        int zorbit, client, type, instance;
    } others[] = {{3, 5, 33, 9}, {2, 6, 33, 9}, {2, 5, 47, 9}, {2, 5, 33, 12}};
    // Changing any one of zorbit, client, agent type or instance finds nothing.
    for (const auto& o : others)
        EXPECT_EQ(m_zeros, check(o.zorbit, o.client, o.type, o.instance));
    // Removing 603's master row takes it out of the search, so the next backup is the only
    // candidate.
    exec("DELETE FROM JMJobStats WHERE jobId = 603");
    // 3145728 is 0x300000, which holds 0x100000 in the extended mask.
    backup(604, 2, "0", "3145728"); // holds 0x100000
    EXPECT_EQ("604|7|4|20|21|22|1", check(2, 5, 33, 9));
    exec("DELETE FROM JMJobStats WHERE jobId = 604");
    // 1099511627781 is 2^40 + 5, so bit 40 is set; mask 1 << 40 finds the job, while 1 << 41 in
    // both masks does not.
    backup(605, 2, "1099511627781", "0"); // a mask beyond 32 bits
    EXPECT_EQ("605|7|4|20|21|22|1", check(2, 5, 33, 9, 1LL << 40, 1LL << 41));
    EXPECT_EQ(m_zeros, check(2, 5, 33, 9, 1LL << 41, 1LL << 41));
}

// Two jobs match. The returned row must be all one job's values, phase 4 with policies 30/31/32 or
// phase 5 with 20/21/22, never a mix.
TEST_P(TemplatesSelectiveOnlineFull, OfSeveralJobsOneJobsValuesTogether)
{
    backup(611, 2, "32", "0", 4);
    // Job 611's policies are changed so its row can be told apart from 612's.
    exec("UPDATE JMBkpJobInfo SET currentPolicy = 30, dataPolicy = 31, logPolicy = 32 WHERE jobId = 611");
    backup(612, 2, "32", "0", 5);
    const std::string row = check(2, 5, 33, 9);
    EXPECT_TRUE(row == "611|7|4|30|31|32|1" || row == "612|7|5|20|21|22|1") << row;
}

TEST_P(TemplatesSelectiveOnlineFull, ZerosWhenTheFoundJobHasNoJobInfoRow)
{
    // a backup row whose live job row is gone (written with the cascade off)
    exec("PRAGMA foreign_keys = OFF");
    exec("INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId, bkpattributes, bkpAttributesEx) "
         "VALUES (621, 2, 7, 32, 0)");
    exec("PRAGMA foreign_keys = ON");
    // The backup row matches the masks, but with no JMJobInfo row the result is still the all-zero
    // row.
    EXPECT_EQ(m_zeros, check(2, 5, 33, 9));
}

TEST_P(TemplatesSelectiveOnlineFull, TheZorbitConditionIsOnTheSubclient)
{
    // the sub-select's zorbitId is APP_Application's own column, not the job's
    ASSERT_TRUE(subclientsHaveZorbit()) << "APP_Application has no zorbitId column";
    // Job 631 runs in zorbit 3, but its subclient was set to zorbit 2 in SetUp.
    backup(631, 3, "32", "0");
    // Asking for zorbit 2 finds job 631, the zorbit of its subclient, and asking for zorbit 3, the
    // job's own, finds nothing.
    EXPECT_EQ("631|7|4|20|21|22|1", check(2, 5, 33, 9));
    EXPECT_EQ(m_zeros, check(3, 5, 33, 9));
}
