// What the running-job listing and job-check tests share: live and completed
// jobs with their names, and the reader of a listing.
#pragma once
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
    for (int i = 0; i < f.columnCount; ++i) {
        const KMDBColumnDesc& c = f.columns[i];
        if (name != c.name)
            continue;
        const char* field = static_cast<const char*>(row) + c.offset;
        switch (c.group) {
        case 'i': return std::to_string(*reinterpret_cast<const int*>(field));
        case 'b': return std::to_string(*reinterpret_cast<const long long*>(field));
        default: return field;
        }
    }
    return "<no column " + name + ">";
}

// Every row of a cursor, its columns `names` ("a|b") joined by "|", rows by
// ";"; every column of every row in `full`. The code of the read (0 at its end).
int readRows(DBtable& c, const std::string& names, std::string& out,
             std::vector<std::vector<std::string>>* full = nullptr)
{
    const kmdb::FamilyInfo* f = kmdb::findFamily(c.getTableName());
    out.clear();
    int state = 0, rc;
    while ((rc = getNextRow(&c, &state, -1, 0)) == 0) {
        std::string row;
        for (const std::string& n : split(names, '|'))
            row += (row.empty() ? "" : "|") + valueOf(*f, c.rowData(), n);
        out += (out.empty() ? "" : ";") + row;
        if (full) {
            full->emplace_back();
            for (int i = 0; i < f->columnCount; ++i)
                full->back().push_back(valueOf(*f, c.rowData(), f->columns[i].name));
        }
    }
    const int closed = c.closeCursor();
    return rc == DB_NO_DATA ? closed : rc;
}

// Compares a fetched row with "name=value|..." naming every column in order.
void expectRow(const char* family, const std::vector<std::string>& row, const std::string& expected)
{
    const kmdb::FamilyInfo* f = kmdb::findFamily(family);
    const std::vector<std::string> columns = split(expected, '|');
    ASSERT_EQ(static_cast<size_t>(f->columnCount), columns.size());
    ASSERT_EQ(columns.size(), row.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        const size_t eq = columns[i].find('=');
        ASSERT_EQ(f->columns[i].name, columns[i].substr(0, eq));
        EXPECT_EQ(columns[i].substr(eq + 1), row[i]) << "column " << f->columns[i].name;
    }
}

// Fills the placeholder of an expected row.
inline std::string fill(std::string text, const std::string& value)
{
    return text.replace(text.find('%'), 1, value);
}

} // namespace

// The names, policies and failure reasons the listings look up.
class TemplatesRunningJobs : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        exec("INSERT INTO APP_Client (id, name) VALUES (5, 'client five'), (6, 'client six')");
        exec("INSERT INTO App_ovuType (type, name) VALUES (33, 'File System'), (47, 'Snap'), (50, 'Snap Two'), "
             "(106, 'Proxy Agent')");
        exec("INSERT INTO APP_InstanceName (id, name) VALUES (9, 'instance nine')");
        exec("INSERT INTO APP_BackupSetName (id, name) VALUES (11, 'set eleven')");
        exec("INSERT INTO archGroup (id, name) VALUES (20, 'SP twenty'), (21, 'SP twenty-one')");
        exec("INSERT INTO WRPolicy (id, name) VALUES (20, 'WR twenty'), (0, 'WR zero')");
        // id, client, agent type, instance, backup set, name; instance 12 has no name row
        exec("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES "
             "(7, 5, 33, 9, 11, 'default'), (8, 6, 47, 9, 11, 'snap'), (10, 5, 33, 12, 11, 'second'), "
             "(13, 6, 50, 9, 11, 'snap two'), (14, 5, 106, 9, 11, 'proxied'), (15, 6, 106, 12, 11, 'proxied two')");
        exec("INSERT INTO JMFailureReasonMsg (id, messageId) VALUES (12, 500), (13, 501)");
        exec("INSERT INTO JMFailureReasonMsgParam (msgId, eventid, position, type, size, data) VALUES "
             "(12, 0, 1, 0, 4, 'vol1')");
        exec("INSERT INTO MessageCatalog (localeId, messageId, messageText) VALUES (0, 500, 'Disk full on %1'), "
             "(3, 500, 'Disque plein sur %1'), (0, 501, 'Network error')");
    }
    // A row of a job table; `columns` is "name=SQL value|...".
    void insert(const char* table, int jobId, int zorbitId, const std::string& columns)
    {
        std::string names = "jobId, zorbitId", values = std::to_string(jobId) + ", " + std::to_string(zorbitId);
        for (const std::string& c : split(columns, '|')) {
            names += ", " + c.substr(0, c.find('='));
            values += ", " + c.substr(c.find('=') + 1);
        }
        exec(std::string("INSERT INTO ") + table + " (" + names + ") VALUES (" + values + ")");
    }
    void master(int jobId, int zorbitId)
    {
        exec("INSERT OR IGNORE INTO JMJobStats (jobId, zorbitId) VALUES (" + std::to_string(jobId) + ", " +
             std::to_string(zorbitId) + ")");
    }
    // A live job's master and JMJobInfo rows.
    void liveJob(int jobId, int zorbitId, int startTime, const std::string& more = "")
    {
        master(jobId, zorbitId);
        insert("JMJobInfo", jobId, zorbitId,
               "jobStartTime=" + std::to_string(startTime) + (more.empty() ? "" : "|") + more);
    }
    // Runs one of the three listings with its four values.
    template <class Cursor> std::string list(int locale, const char* live, int top, const char* completed,
                                             const std::string& names,
                                             std::vector<std::vector<std::string>>* full = nullptr)
    {
        Cursor c(nullptr);
        c.setValues(locale, live, top, completed);
        std::string out;
        const int rc = readRows(c, names, out, full);
        return rc == 0 ? out : "error " + std::to_string(rc) + ": " + DBtable::getErrorStr(rc);
    }
    // Long JMJobInfo texts; a live row returns them cut, a completed row empty.
    const std::string m_lists = "currentPhaseName='" + std::string(70, 'P') + "'|libraryList='" +
                                std::string(3000, 'L') + "'|driveList='" + std::string(2100, 'D') + "'";
    const std::string m_cutLists = "currentPhaseName=" + std::string(64, 'P') +
                                   "|jobStartTime=1000|libraryList=" + std::string(2048, 'L') +
                                   "|driveList=" + std::string(2048, 'D');
    const std::string m_noLists = "currentPhaseName=|jobStartTime=%|libraryList=|driveList=";
    const std::string m_names = "clientName=client five|appType=33|appTypeName=File System|instance=9|"
                                "instanceName=instance nine|backupSet=11|backupSetName=set eleven";
    const std::string m_bothReasons = "failureReason=500: Disque plein sur vol1; 501: Network error";
};
