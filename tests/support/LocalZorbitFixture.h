#pragma once
// A fresh database per test in both binding modes with the local zorbit
// configured as 2, a way to make statements on a table fail, and the row
// helpers the job tests share.
#include "support/DbFixture.h"
#include "support/RowCount.h"
#include "Db/Cursor/JMGetRowCount.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "jobmanager/JMAppMgr.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/settings/KMGlobalParam.h"
#include "platform/strings/KmString.h"

#include <gtest/gtest.h>

#include <string>

constexpr int kLocalZorbit = 2;

class LocalZorbitTest : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        // The process keeps its first read of the local zorbit: configure it
        // before anything reads it.
        ASSERT_EQ(0, KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2"));
        ASSERT_EQ(kLocalZorbit, JMAppMgr::getDefaultZorbitID());
    }

    // Makes every statement of that kind on the table fail (code 103).
    void refuse(const std::string& table, const std::string& what)
    {
        exec("CREATE TRIGGER refuse_" + what + "_" + table + " BEFORE " + what + " ON " + table +
             " BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    }
};

inline int addMasterRow(int jobId, int zorbitId = kLocalZorbit)
{
    JMJobStats t(nullptr);
    t.getDataPtr()->jobId = jobId;
    t.getDataPtr()->zorbitId = zorbitId;
    t.getDataPtr()->status = 1;
    return t.rowInsert(true);
}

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
