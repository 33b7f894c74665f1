#pragma once
// The stream tests of the agents: the shared configuration
// (support/ConfigFixture.h) in a fresh database per test, in both binding
// modes, with the local zorbit 2, task options cleared, and the job rows
// these tests need.
#include "support/ConfigFixture.h"

#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/log/EvLogCapture.h"
#include "platform/task/EvTask.h"

#include <gtest/gtest.h>

#include <string>

using namespace cfg;

class AgentStreamsTest : public LocalZorbitTest {
protected:
    void SetUp() override
    {
        LocalZorbitTest::SetUp();
        EvTask::clearStoredOptions();
        seedConfiguration();
    }
    void TearDown() override
    {
        EvTask::clearStoredOptions();
        LocalZorbitTest::TearDown();
    }

    // A live job: its master row and its JMJobInfo row.
    static int addJob(int jobId, int opType, int zorbitId = kLocalZorbit, int phase = 0, int attempts = 0)
    {
        JMJobStats stats(nullptr);
        stats.getDataPtr()->jobId = jobId;
        stats.getDataPtr()->zorbitId = zorbitId;
        stats.getDataPtr()->opType = opType;
        stats.getDataPtr()->status = 1;
        int rc = stats.rowInsert(true);
        if (rc != 0)
            return rc;
        JMJobInfo info(nullptr);
        info.getDataPtr()->jobId = jobId;
        info.getDataPtr()->zorbitId = zorbitId;
        info.getDataPtr()->opType = opType;
        info.getDataPtr()->state = 1;
        info.getDataPtr()->currentPhase = phase;
        info.getDataPtr()->runAttempts = attempts;
        return info.rowInsert(true);
    }
    // A running backup job of that subclient.
    static int addBackupJob(int jobId, int appId, long long attributesEx = 0, int opType = 14)
    {
        int rc = addJob(jobId, opType);
        if (rc != 0)
            return rc;
        JMBkpJobInfo bkp(nullptr);
        bkp.getDataPtr()->jobId = jobId;
        bkp.getDataPtr()->zorbitId = kLocalZorbit;
        bkp.getDataPtr()->applicationId = appId;
        bkp.getDataPtr()->bkpAttributesEx = attributesEx;
        return bkp.rowInsert(true);
    }

    KMManageDBForJM db;
    JMAppMgr mgr;
};
