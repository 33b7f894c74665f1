#pragma once
// The storage-policy, conflict, pending-job and job-detail tests: a fresh
// database per test in both binding modes with the local zorbit configured
// as 2, and the rows they share, written straight in SQLite's dialect.
#include "support/DbFixture.h"
#include "support/LogLines.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/db/FaultSeam.h"
#include "platform/log/EvLogCapture.h"
#include "platform/settings/KMGlobalParam.h"

#include <gtest/gtest.h>

#include <string>

namespace checkrows {

constexpr int kLocalZorbit = 2;

inline std::string q(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

}  // namespace checkrows

class PolicyConflictPendingTest : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        // The process keeps its first read of the local zorbit.
        ASSERT_EQ(0, KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2"));
        ASSERT_EQ(checkrows::kLocalZorbit, JMAppMgr::getDefaultZorbitID());
    }

    // A live job: its master row and its JMJobInfo row.
    void liveJob(long long jobId, int opType, int state = 1, int zorbitId = checkrows::kLocalZorbit,
                 const std::string& xmlJobInfo = std::string())
    {
        const std::string job = std::to_string(jobId), zorbit = std::to_string(zorbitId);
        exec("INSERT INTO JMJobStats (jobId, zorbitId, opType, status) VALUES (" + job + ", " + zorbit + ", " +
             std::to_string(opType) + ", 1)");
        exec("INSERT INTO JMJobInfo (jobId, zorbitId, opType, state, xmlJobInfo) VALUES (" + job + ", " + zorbit +
             ", " + std::to_string(opType) + ", " + std::to_string(state) + ", " +
             (xmlJobInfo.empty() ? std::string("NULL") : checkrows::q(xmlJobInfo)) + ")");
    }
    // A live backup of a subclient writing to a storage policy.
    void backupJob(long long jobId, int opType, int state, int appId, int policy = 0,
                   int zorbitId = checkrows::kLocalZorbit)
    {
        liveJob(jobId, opType, state, zorbitId);
        exec("INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId, currentPolicy) VALUES (" +
             std::to_string(jobId) + ", " + std::to_string(zorbitId) + ", " + std::to_string(appId) + ", " +
             std::to_string(policy) + ")");
    }
    // A live administrative job on a policy and copy (0 none).
    void adminJob(long long jobId, int opType, int state, int policy, int copy)
    {
        liveJob(jobId, opType, state);
        exec("INSERT INTO JMAdminJobInfoTable (jobId, zorbitId, opType, archGrpID, archGrpCopyID) VALUES (" +
             std::to_string(jobId) + ", 2, " + std::to_string(opType) + ", " + std::to_string(policy) + ", " +
             std::to_string(copy) + ")");
    }
    void subclient(int appId, int clientId, int appTypeId = 33, int instance = 1)
    {
        exec("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet) VALUES (" +
             std::to_string(appId) + ", " + std::to_string(clientId) + ", " + std::to_string(appTypeId) + ", " +
             std::to_string(instance) + ", 1)");
    }
    void policy(int id, int defaultCopy, int flags = 0)
    {
        exec("INSERT INTO archGroup (id, name, defaultCopy, flags) VALUES (" + std::to_string(id) + ", 'policy " +
             std::to_string(id) + "', " + std::to_string(defaultCopy) + ", " + std::to_string(flags) + ")");
    }
    void copy(int id, int policyId, int destMediaCopyId = 0)
    {
        exec("INSERT INTO archGroupCopy (id, archGroupId, copy, name, destMediaCopyId) VALUES (" +
             std::to_string(id) + ", " + std::to_string(policyId) + ", 1, 'copy " + std::to_string(id) + "', " +
             std::to_string(destMediaCopyId) + ")");
    }
    void jobOption(long long jobId, int attributeId, const std::string& value, int zorbitId = checkrows::kLocalZorbit)
    {
        exec("INSERT INTO JMJobOptions (jobId, zorbitId, attributeId, attributeName, attributeValueInt, "
             "attributeValue) VALUES (" +
             std::to_string(jobId) + ", " + std::to_string(zorbitId) + ", " + std::to_string(attributeId) +
             ", 'option', 0, " + checkrows::q(value) + ")");
    }
    // Installs or replaces a procedure's T-SQL body (params "@a, @b").
    void installBody(const std::string& name, const std::string& params, const std::string& body)
    {
        exec("DELETE FROM KMDBProcedure WHERE name = " + checkrows::q(name));
        exec("INSERT INTO KMDBProcedure (name, params, body) VALUES (" + checkrows::q(name) + ", " +
             checkrows::q(params) + ", " + checkrows::q(body) + ")");
    }
    // Every later statement on the table fails for real (an unknown table).
    void dropTable(const std::string& table) { exec("DROP TABLE " + table); }

    KMManageDBForJM db;
};

// Reads that fail after some rows came. The suite's tests sit with the
// checks they read for; it is instantiated in
// storage_policy_copy_checks_test.cpp.
namespace partway {

inline std::string injectedRead(const std::string& object)
{
    return "The database storage failed: injected fault on read of " + object;
}

// A table's open and its first `rows` fetches run, the next fetch fails.
inline void failTableFetchAfter(const char* table, int rows)
{
    kmdb::injectFault(kmdb::FaultKind::Read, table, DB_STORAGE, 1, 1 + rows);
}

// A procedure's call is not a read: its first `rows` fetches run.
inline void failProcedureFetchAfter(const char* procedure, int rows)
{
    kmdb::injectFault(kmdb::FaultKind::Read, procedure, DB_STORAGE, 1, rows);
}

}  // namespace partway

class PolicyConflictPendingReadsFailingPartWay : public PolicyConflictPendingTest {};
