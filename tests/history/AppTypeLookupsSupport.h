#pragma once
// The agent type of a job's application, asked of administrative, restore
// and completed backup jobs: job 1 runs (live row and an older history row),
// job 2 has completed. The suite runs in both binding modes (DB_MODES in
// admin_job_history_test.cpp).
#include "support/LiveJobsSupport.h"
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMRestoreStats.h"
#include "Db/Tbl/JMRstJobInfo.h"
#include "platform/db/FaultSeam.h"

class AppTypeLookups : public LiveJobsTest {
protected:
    void SetUp() override
    {
        LiveJobsTest::SetUp();
        m_app = addApplication(33);
        m_otherApp = addApplication(44);
        ASSERT_GT(m_otherApp, m_app);
        // Job 1 runs (live row and an older history row); job 2 has completed.
        ASSERT_EQ(0, addLiveJob(1));
        ASSERT_EQ(0, addMasterRow(2));
        ASSERT_EQ(0, addRow<JMAdminJobInfoTable>([&](auto& r) { key(r, 1); r.appID = m_app; }));
        ASSERT_EQ(0, addRow<JMAdminJobStatsTable>([&](auto& r) { key(r, 1); r.appID = m_otherApp; }));
        ASSERT_EQ(0, addRow<JMAdminJobStatsTable>([&](auto& r) { key(r, 2); r.appID = m_otherApp; }));
        ASSERT_EQ(0, addRow<JMRstJobInfo>([&](auto& r) { key(r, 1); r.appType = 13; }));
        ASSERT_EQ(0, addRow<JMRestoreStats>([&](auto& r) { key(r, 1); r.appType = 14; }));
        ASSERT_EQ(0, addRow<JMRestoreStats>([&](auto& r) { key(r, 2); r.appType = 24; }));
        ASSERT_EQ(0, addRow<JMBkpStats>([&](auto& r) { key(r, 2); r.appType = 25; }));
    }
    template <class Row>
    static void key(Row& r, int job)
    {
        r.jobId = job;
        r.zorbitId = kLocalZorbit;
    }
    static int addApplication(int appType)
    {
        APP_Application t(nullptr);
        t.getDataPtr()->appTypeId = appType;
        return t.rowInsert(true) == 0 ? t.getDataPtr()->id : -1;
    }
    int m_app = 0;
    int m_otherApp = 0;
};
