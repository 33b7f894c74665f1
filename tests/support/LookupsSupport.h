#pragma once
// The live-lookup tests: the local-zorbit fixture with a facade of the
// database and a way to break a table, and the rows they share.
#include "support/LocalZorbitFixture.h"
#include "support/LogLines.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/log/EvLogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

class LookupsTest : public LocalZorbitTest {
protected:
    // Every later statement on the table fails.
    void breakTable(const std::string& table) { exec("DROP TABLE " + table); }

    KMManageDBForJM db;
};


// The job's master row.
inline int addMaster(int jobId, int opType = 4, int subOpType = 0, int status = 1, int zorbitId = kLocalZorbit)
{
    return addRow<JMJobStats>([&](JMJobStats_t& r) {
        r.jobId = jobId;
        r.zorbitId = zorbitId;
        r.opType = opType;
        r.subOpType = subOpType;
        r.status = status;
    });
}

// A row that hangs on the job's master row (history rows, job options,
// items): the master row is made first when missing.
template <class Table, class Fill>
int addHistory(int jobId, Fill fill, int zorbitId = kLocalZorbit)
{
    const int master = addMaster(jobId, 4, 0, 1, zorbitId);
    if (master != 0 && master != DB_DUP_PRIMARY)
        return master;
    return addRow<Table>([&](auto& r) {
        r.jobId = jobId;
        r.zorbitId = zorbitId;
        fill(r);
    });
}

// A row that hangs on the job's JMJobInfo row (backup, restore and
// administrative rows, attempts, control rows): both parents are made first
// when missing.
template <class Table, class Fill>
int addLive(int jobId, Fill fill, int zorbitId = kLocalZorbit)
{
    const int info = addHistory<JMJobInfo>(jobId, [](JMJobInfo_t&) {}, zorbitId);
    if (info != 0 && info != DB_DUP_PRIMARY)
        return info;
    return addRow<Table>([&](auto& r) {
        r.jobId = jobId;
        r.zorbitId = zorbitId;
        fill(r);
    });
}

// The job's JMJobInfo row, filled further by fill(row).
template <class Fill>
int addJobInfo(int jobId, Fill fill, int zorbitId = kLocalZorbit)
{
    return addHistory<JMJobInfo>(jobId, fill, zorbitId);
}
inline int addJobInfo(int jobId, int state = 1, int zorbitId = kLocalZorbit)
{
    return addJobInfo(jobId, [&](JMJobInfo_t& r) { r.state = state; }, zorbitId);
}

using testlog::lineOf;

inline bool hasLine(const EvLogCapture& capture, const std::string& text)
{
    for (const std::string& t : capture.texts())
        if (t == text)
            return true;
    return false;
}
