/*
 * StatsTest gives each test a fresh database whose local zorbit is set to 2, plus a sql helper
 * that fails the test on any SQL error text. The free helpers put rows in. addJob writes a job
 * master row through the table layer. addCopy writes a storage-policy copy row by plain SQL and
 * returns runSql's error text, which is empty on success. copyRows reads one job's data-copied
 * rows back as CopyRow values in a fixed order, so tests can compare them by position.
 * loggedPrefix finds a captured line by how it starts.
 */
#pragma once
// Helpers of the statistics tests: a fresh database whose local zorbit is 2,
// job master rows, storage-policy copies, and the data-copied rows read back.
#include "support/JmTestSupport.h"
#include "support/LogLines.h"
#include "support/RowCount.h"

#include "Db/Cursor/JMGetRowCount.h"
#include "Db/Tbl/JMDataCopiedStatsTable.h"
#include "Db/Tbl/JMJobStats.h"
#include "platform/log/EvLogCapture.h"

#include <algorithm>
#include <string>
#include <vector>

class StatsTest : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        // Read once per process: configured before anything asks for it.
        ASSERT_EQ(0, setLocalZorbitId("2"));
    }
    // A fatal assertion inside this void helper returns only from the helper, so the calling test
    // goes on to its next line.
    void sql(const std::string& text) { ASSERT_EQ("", runSql(text)); }
};

// Only these four columns are set. The result is rowInsert's code, 0 when the row went in.
inline int addJob(int jobId, int zorbitId = 2, int subOpType = 0, int status = 1)
{
    JMJobStats t(nullptr);
    t.getDataPtr()->jobId = jobId;
    t.getDataPtr()->zorbitId = zorbitId;
    t.getDataPtr()->status = status;
    t.getDataPtr()->subOpType = subOpType;
    return t.rowInsert(true);
}

inline std::string addCopy(int id, int archGroupId, const std::string& name, long long extendedFlags = 0,
                           int destMediaCopyId = 0)
{
    // Every value is pasted into the statement text, and the name is put between single quotes.
    return runSql("INSERT INTO archGroupCopy (id, archGroupId, name, extendedFlags, destMediaCopyId) VALUES (" +
                  std::to_string(id) + ", " + std::to_string(archGroupId) + ", '" + name + "', " +
                  std::to_string(extendedFlags) + ", " + std::to_string(destMediaCopyId) + ")");
}

// One data-copied row as read back.
struct CopyRow {
    int jobId = 0;
    int copyId = 0;
    long long bytes = 0;
    int mediaTime = 0;
    int zorbitId = 0;
    std::string copyName;
    bool nameIsNull = false;
    int srcCopyId = 0;
    long long dataToCopy = 0;
    std::string failureReason;
};

// The job's rows (every zorbit when zorbitId < 0), by copy and source copy.
inline std::vector<CopyRow> copyRows(int jobId, int zorbitId = 2)
{
    JMDataCopiedStatsTable t(nullptr);
    // A negative zorbitId drops the zorbit condition: copyRows(7, -1) returns job 7's rows of
    // every zorbit, while copyRows(7) returns only zorbit 2's.
    if (zorbitId < 0)
        t.setWhere("jobId = %d", jobId);
    else
        t.setWhere("jobId = %d AND zorbitId = %d", jobId, zorbitId);
    std::vector<CopyRow> rows;
    int state = 0;
    while (getNextRow(&t, &state, -1, 0) == 0) {
        const JMDataCopiedStatsTable_t& r = *t.getDataPtr();
        CopyRow c;
        c.jobId = r.jobId;
        c.copyId = r.archGrpCopyID;
        c.bytes = r.BytesXferred;
        c.mediaTime = r.mediaUsageTime;
        c.zorbitId = r.zorbitId;
        // A null copyName is kept apart from an empty one: nameIsNull records the null, and
        // copyName then holds "".
        c.nameIsNull = r.copyName == nullptr;
        c.copyName = r.copyName ? r.copyName : "";
        c.srcCopyId = r.srcCopyId;
        c.dataToCopy = r.dataToCopy;
        c.failureReason = r.failureReason;
        rows.push_back(c);
    }
    t.closeCursor();
    // The cursor sets no order. Sorting by copy id, then by source copy id, puts copy 1's rows
    // (sources 0 and 3) ahead of copy 2's, whatever order they were read in.
    std::sort(rows.begin(), rows.end(), [](const CopyRow& a, const CopyRow& b) {
        return a.copyId != b.copyId ? a.copyId < b.copyId : a.srcCopyId < b.srcCopyId;
    });
    return rows;
}

using testlog::logged;

inline bool loggedPrefix(const EvLogCapture& capture, const std::string& prefix)
{
    // rfind(prefix, 0) only looks for a match starting at position 0, so this is a starts-with
    // test.
    for (const EvLogRecord& r : capture.records())
        if (r.text.rfind(prefix, 0) == 0)
            return true;
    return false;
}

using testlog::allLines;
