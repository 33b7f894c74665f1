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

inline JMJobInfo_t* readJobInfo(JMJobInfo& t, int jobId, int zorbitId = kLocalZorbit)
{
    t.setWhere("jobId = %d AND zorbitId = %d", jobId, zorbitId);
    return getOneRow(&t, false, -1, 0) == 0 ? t.getDataPtr() : nullptr;
}

using testlog::logged;

using testlog::loggedContaining;
using testlog::lineOf;
