#pragma once
// Helpers of the live-job tests: a fresh database whose local zorbit is 2,
// a job's rows in every live table, row counts, settings and log lines.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "support/DbFixture.h"
#include "support/LocalZorbitFixture.h"
#include "support/RowCount.h"

#include "Db/Cursor/JMGetRowCount.h"
#include "Db/Tbl/JMAdminJobAttemptInfoTable.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMBkpAttemptInfo.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMJobDataLink.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "Db/Tbl/JMJobStreams.h"
#include "Db/Tbl/JMRstAttemptInfo.h"
#include "Db/Tbl/JMRstJobInfo.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/log/EvLogCapture.h"
#include "platform/settings/KMGlobalParam.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

inline std::string jobCondition(int jobId, int zorbitId)
{
    return "jobId = " + std::to_string(jobId) + " AND zorbitId = " + std::to_string(zorbitId);
}

// Inserts one row of table T for the job; fill sets further columns.
template <class T, class Fill>
int insertRow(int jobId, int zorbitId, Fill fill, DBtran* tran = nullptr)
{
    T table(tran);
    table.getDataPtr()->jobId = jobId;
    table.getDataPtr()->zorbitId = zorbitId;
    fill(*table.getDataPtr());
    return table.rowInsert(true);
}

template <class T>
int insertRow(int jobId, int zorbitId, DBtran* tran = nullptr)
{
    return insertRow<T>(jobId, zorbitId, [](typename T::Row&) {}, tran);
}

// The live tables a job's rows live in, the order a job's rows are written.
inline const std::vector<const char*>& liveTables()
{
    static const std::vector<const char*> tables = {
        "JMJobStats",       "JMJobInfo",           "JMBkpJobInfo",        "JMBkpAttemptInfo",
        "JMRstJobInfo",     "JMRstAttemptInfo",    "JMAdminJobInfoTable", "JMAdminJobAttemptInfoTable",
        "JMJobStreams"};
    return tables;
}

// Every live row of a job: the master row, the job information row, one
// row of each kind and two attempts of each kind, and two streams.
inline int insertJobRows(int jobId, int zorbitId, int opType = 4)
{
    int rc = insertRow<JMJobStats>(jobId, zorbitId, [&](JMJobStats_t& r) {
        r.status = 1;
        r.opType = opType;
    });
    rc = rc ? rc : insertRow<JMJobInfo>(jobId, zorbitId, [&](JMJobInfo_t& r) {
        r.opType = opType;
        r.state = 1;
    });
    rc = rc ? rc : insertRow<JMBkpJobInfo>(jobId, zorbitId);
    rc = rc ? rc : insertRow<JMRstJobInfo>(jobId, zorbitId);
    rc = rc ? rc : insertRow<JMAdminJobInfoTable>(jobId, zorbitId);
    for (int attempt = 1; attempt <= 2 && rc == 0; ++attempt) {
        rc = insertRow<JMBkpAttemptInfo>(jobId, zorbitId, [&](JMBkpAttemptInfo_t& r) { r.attemptNum = attempt; });
        rc = rc ? rc : insertRow<JMRstAttemptInfo>(jobId, zorbitId, [&](JMRstAttemptInfo_t& r) { r.attemptNum = attempt; });
        rc = rc ? rc : insertRow<JMAdminJobAttemptInfoTable>(jobId, zorbitId, [&](JMAdminJobAttemptInfoTable_t& r) {
            r.attemptNum = attempt;
        });
        rc = rc ? rc : insertRow<JMJobStreams>(jobId, zorbitId, [&](JMJobStreams_t& r) { r.srcRcId = attempt; });
    }
    return rc;
}

inline int insertLink(int parent, int child, int zorbitId, int linkType = 7)
{
    JMJobDataLink link(nullptr);
    link.getDataPtr()->zorbitId = zorbitId;
    link.getDataPtr()->parentJobId = parent;
    link.getDataPtr()->childJobId = child;
    link.getDataPtr()->linkType = linkType;
    return link.rowInsert(true);
}

// Live rows per table of the job, "table=n" joined by blanks.
inline std::string liveRowCounts(int jobId, int zorbitId)
{
    std::string out;
    for (const char* table : liveTables())
        out += std::string(out.empty() ? "" : " ") + table + "=" + std::to_string(countRows(table, jobCondition(jobId, zorbitId)));
    return out;
}

inline int setSetting(const char* name, int value) { return KMGlobalParam().set(name, value); }

inline bool anyLineContains(const EvLogCapture& log, const std::string& part)
{
    const std::vector<std::string> texts = log.texts();
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// The live-job tests: the local-zorbit fixture as it is.
class LiveJobTest : public LocalZorbitTest {};
