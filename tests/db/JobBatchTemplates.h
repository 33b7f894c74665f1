// What the job and dependency batch tests share: a fresh database in each
// binding mode and the helpers that fill and read it.
#pragma once
#include "support/DbFixture.h"
#include "support/OtherProgram.h"
#include "LayerHelpers.h"

#include "Db/Cursor/JMDeleteJMJobStats.h"
#include "Db/Cursor/JMDuplicateMessageId.h"
#include "Db/Cursor/JMGetScheduleTimeToLocalTime.h"
#include "Db/Cursor/addJMDependencyTrigger.h"
#include "Db/Cursor/cleanupJMDependencies.h"
#include "Db/Cursor/isJMDependencyExists.h"
#include "Db/Tbl/JMDependencyTable.h"
#include "Db/Tbl/JMDependencyTriggerTable.h"
#include "Db/Tbl/JMFailureReasonMsg.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMRestoreStats.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every row of a cursor, shown as text and joined by ";"; the code of the
// read (0 when it reached the end).
template <class C, class F> int readRowsShown(C& c, F show, std::string& rows)
{
    rows.clear();
    int state = 0, rc;
    // getNextRow returns 0 for each row it fills into the cursor's data; state carries the
    // cursor's position from call to call, and any other code ends the loop.
    while ((rc = getNextRow(&c, &state, -1, 0)) == 0)
        rows += (rows.empty() ? "" : ";") + show(*c.getDataPtr());
    // The cursor is closed however the read ended. A read that reached its end returns the close's
    // own code, so a failing close still shows; any other read failure wins over it.
    const int closed = c.closeCursor();
    return rc == DB_NO_DATA ? closed : rc;
}

int insertLiveJob(int jobId, int zorbitId, int opType = 4, int state = 1)
{
    // The JMJobStats row goes in first; when it fails, its code is returned and no JMJobInfo row
    // is written.
    int rc = insertJob(jobId, zorbitId);
    if (rc != 0)
        return rc;
    JMJobInfo t(nullptr);
    t.getDataPtr()->jobId = jobId;
    t.getDataPtr()->zorbitId = zorbitId;
    t.getDataPtr()->opType = opType;
    t.getDataPtr()->state = state;
    return t.rowInsert(true);
}

inline int insertTrigger(int jobId, int code, const char* desc, int isVolatile, int clientId, const char* clientName)
{
    JMDependencyTriggerTable t(nullptr);
    JMDependencyTriggerTable_t& r = *t.getDataPtr();
    r.jobId = jobId;
    r.triggerCode = code;
    kmstrcpy(r.triggerDesc, desc, sizeof r.triggerDesc);
    r.isVolatile = isVolatile;
    r.clientId = clientId;
    kmstrcpy(r.clientName, clientName, sizeof r.clientName);
    // Gives the id field as it stands after the insert, or -1 when the insert fails.
    return t.rowInsert(true) == 0 ? r.id : -1;
}

inline int insertWait(int jobId, int triggerId, int dirty)
{
    JMDependencyTable t(nullptr);
    t.getDataPtr()->jobId = jobId;
    t.getDataPtr()->triggerId = triggerId;
    t.getDataPtr()->dirtyFlag = dirty;
    return t.rowInsert(true);
}

} // namespace

// Reads what the batches wrote on a connection of its own, in SQLite's SQL.
class TemplatesJobBatches : public DbModeTest {
protected:
    std::string rows(const std::string& sql)
    {
        sqlite3* db = nullptr;
        std::string out;
        if (openAsOtherProgram((m_folder + "/main.db").c_str(), &db, SQLITE_OPEN_READONLY) != SQLITE_OK) {
            sqlite3_close(db);
            return "cannot open";
        }
        // Waits up to five seconds for a writer on the file rather than failing at once with
        // SQLITE_BUSY.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            // Reset so the loop keeps stepping; the last step leaves SQLITE_DONE in rc, which the
            // check below needs.
            rc = SQLITE_OK;
            out += out.empty() ? "" : ";";
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* v = sqlite3_column_text(stmt, i);
                out += (i ? "|" : "") + std::string(v ? reinterpret_cast<const char*>(v) : "NULL");
            }
        }
        // A failed prepare or step replaces any rows already gathered with SQLite's message; a
        // query with no rows gives "".
        if (rc != SQLITE_DONE)
            out = std::string("error: ") + sqlite3_errmsg(db);
        // sqlite3_finalize does nothing when prepare left stmt null.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }
};
