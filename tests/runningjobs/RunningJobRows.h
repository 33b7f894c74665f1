#pragma once
// Live and completed jobs for the running-job checks: a fresh database per
// test in both binding modes with the local zorbit 2, rows made by SQL, and
// the ways a read is made to fail for real (a column or object the statement
// needs is gone).
#include "support/LocalZorbitFixture.h"
#include "support/LogLines.h"

#include "jobmanager/KMManageDBForJM.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace rj {

using testlog::allLines;
using testlog::findLine;

inline std::string str(long long v) { return std::to_string(v); }

// "a=1|b='x'" as column names and values.
inline void splitColumns(const std::string& columns, std::string& names, std::string& values)
{
    size_t start = 0;
    while (start < columns.size()) {
        size_t end = columns.find('|', start);
        if (end == std::string::npos)
            end = columns.size();
        const std::string item = columns.substr(start, end - start);
        const size_t eq = item.find('=');
        names += ", " + item.substr(0, eq);
        values += ", " + item.substr(eq + 1);
        start = end + 1;
    }
}

class RunningJobsTest : public LocalZorbitTest {
protected:
    void row(const std::string& table, long long jobId, int zorbitId, const std::string& columns = "")
    {
        std::string names = "jobId, zorbitId", values = str(jobId) + ", " + str(zorbitId);
        splitColumns(columns, names, values);
        exec("INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")");
    }
    // A live job: its master and JMJobInfo rows.
    void live(long long jobId, int zorbitId, int opType, int state, int startTime, const std::string& more = "")
    {
        exec("INSERT OR IGNORE INTO JMJobStats (jobId, zorbitId) VALUES (" + str(jobId) + ", " + str(zorbitId) + ")");
        row("JMJobInfo", jobId, zorbitId,
            "opType=" + str(opType) + "|state=" + str(state) + "|jobStartTime=" + str(startTime) +
                "|failureReason=''|currentContext=0" + (more.empty() ? "" : "|" + more));
    }
    void liveBackup(long long jobId, int zorbitId, int appId, int state = 1, int startTime = 1000,
                    const std::string& backupColumns = "", int opType = 4)
    {
        live(jobId, zorbitId, opType, state, startTime);
        row("JMBkpJobInfo", jobId, zorbitId,
            "applicationId=" + str(appId) + (backupColumns.empty() ? "" : "|" + backupColumns));
    }
    void liveRestore(long long jobId, int zorbitId, const std::string& restoreColumns, int state = 1)
    {
        live(jobId, zorbitId, 6, state, 1000);
        row("JMRstJobInfo", jobId, zorbitId, restoreColumns);
    }
    void liveAdmin(long long jobId, int zorbitId, int opType, const std::string& adminColumns = "", int state = 1,
                   const std::string& infoColumns = "")
    {
        live(jobId, zorbitId, opType, state, 1000, infoColumns);
        row("JMAdminJobInfoTable", jobId, zorbitId, "opType=" + str(opType) +
                                                        (adminColumns.empty() ? "" : "|" + adminColumns));
    }
    void application(int id, int clientId, int appType, int instance = 0, int backupSet = 0)
    {
        exec("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES (" +
             str(id) + ", " + str(clientId) + ", " + str(appType) + ", " + str(instance) + ", " + str(backupSet) +
             ", 'sc" + str(id) + "')");
    }
    // A column the statement reads is gone: the read fails as a schema
    // mismatch does (1001).
    void breakColumn(const std::string& table, const std::string& column)
    {
        exec("ALTER TABLE " + table + " RENAME COLUMN " + column + " TO " + column + "_gone");
    }
    // The captured line that starts with the text (a database error's
    // detail follows it), or null.
    static const EvLogRecord* lineStarting(const EvLogCapture& capture, const std::string& text)
    {
        for (const EvLogRecord& r : capture.records())
            if (r.text.rfind(text, 0) == 0)
                return &r;
        return nullptr;
    }
    static std::string errorText(int rc) { return DBtable::getErrorStr(rc); }
    static std::string lines(const EvLogCapture& c) { return allLines(c); }
};

}  // namespace rj
