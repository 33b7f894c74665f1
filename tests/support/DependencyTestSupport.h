#pragma once
// The dependency tests: a fresh database per test in both binding modes, the
// local zorbit configured as 2, live jobs, clients, and reading back the
// triggers and waits.
#include "support/LocalZorbitFixture.h"
#include "support/LogLines.h"
#include "Db/Cursor/JMGetRowCount.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/JMDependencyTable.h"
#include "Db/Tbl/JMDependencyTriggerTable.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/dependencies/jmjobdependency/JMJobDependency.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/db/Database.h"
#include "platform/log/EvLogCapture.h"
#include "platform/settings/KMGlobalParam.h"
#include "platform/strings/KmString.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

class DependencyTest : public LocalZorbitTest {
protected:
    JMJobDependency dep;
    KMManageDBForJM db;
};

inline int addClient(int id, const char* name, const char* hostName = "")
{
    APP_Client t(nullptr);
    t.getDataPtr()->id = id;
    kmstrcpy(t.getDataPtr()->name, name, sizeof t.getDataPtr()->name);
    kmstrcpy(t.getDataPtr()->net_hostname, hostName, sizeof t.getDataPtr()->net_hostname);
    int rc = t.rowInsert(false);
    // The database fills the identity: give the new row the id asked for.
    if (rc == 0)
        rc = kmdb::executeNative("UPDATE APP_Client SET id = " + std::to_string(id) +
                                 " WHERE id = (SELECT MAX(id) FROM APP_Client)");
    return rc;
}

// Every trigger, in id order.
inline std::vector<JMDependencyTriggerTable_t> triggers(const std::string& condition = "1 = 1")
{
    std::vector<JMDependencyTriggerTable_t> out;
    JMDependencyTriggerTable t(nullptr);
    t.setWhere("%s", condition.c_str());
    int state = 0;
    while (getNextRow(&t, &state, -1, 0) == 0)
        out.push_back(*t.getDataPtr());
    t.closeCursor();
    return out;
}

// The waits of a job as "trigger:dirty" in trigger order.
inline std::vector<std::string> waitsOf(int jobId)
{
    std::vector<std::string> out;
    JMDependencyTable t(nullptr);
    t.setWhere("jobId = %d", jobId);
    t.setOrderBy("triggerId, dirtyFlag");
    int state = 0;
    while (getNextRow(&t, &state, -1, 0) == 0)
        out.push_back(std::to_string(t.getDataPtr()->triggerId) + ":" + std::to_string(t.getDataPtr()->dirtyFlag));
    t.closeCursor();
    return out;
}

inline JMDependencyCode code(int c) { return static_cast<JMDependencyCode>(c); }

using testlog::loggedContaining;
