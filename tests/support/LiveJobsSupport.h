#pragma once
// The live-job tests: a fresh database per test in both binding modes, with
// the local zorbit configured as 2, and the rows and checks they share.
#include "support/LocalZorbitFixture.h"
#include "support/LogLines.h"
#include "Db/Cursor/JMGetRowCount.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/log/EvLogCapture.h"
#include "platform/settings/KMGlobalParam.h"
#include "platform/strings/KmString.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

class LiveJobsTest : public LocalZorbitTest {
protected:
    KMManageDBForJM db;
};

// A job's master row and its job information row.
inline int addLiveJob(int jobId, int zorbitId = kLocalZorbit, const char* failureReason = "", int state = 1)
{
    int rc = addMasterRow(jobId, zorbitId);
    if (rc != 0)
        return rc;
    JMJobInfo t(nullptr);
    t.getDataPtr()->jobId = jobId;
    t.getDataPtr()->zorbitId = zorbitId;
    t.getDataPtr()->state = state;
    kmstrcpy(t.getDataPtr()->failureReason, failureReason, sizeof t.getDataPtr()->failureReason);
    return t.rowInsert(true);
}

inline JMJobInfo_t* readJobInfo(JMJobInfo& t, int jobId, int zorbitId = kLocalZorbit)
{
    t.setWhere("jobId = %d AND zorbitId = %d", jobId, zorbitId);
    return getOneRow(&t, false, -1, 0) == 0 ? t.getDataPtr() : nullptr;
}

using testlog::logged;

inline bool loggedContaining(const EvLogCapture& capture, const std::string& part)
{
    for (const std::string& t : capture.texts())
        if (t.find(part) != std::string::npos)
            return true;
    return false;
}

// Inserts one row of a family, filled by fill(row).
template <class Table, class Fill>
int addRow(Fill fill, DBtran* tran = nullptr)
{
    Table t(tran);
    fill(*t.getDataPtr());
    return t.rowInsert(true);
}

// The log line a format gives with these values.
template <class... A>
std::string lineOf(const char* format, A... values)
{
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}
