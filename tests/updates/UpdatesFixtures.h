/*
 * Declares the fixtures shared by the update suites. DRBackups adds DR dump, job attempt and
 * volume rows; InstallChecks seeds three clients with releases, an upgrade time and packages
 * before each test. Both can swap a stored procedure body for their tests.
 */
#pragma once
// The update suites whose tests sit in more than one topic's file: the DR
// backups (instantiated in dr_backups_test.cpp) and the client install
// checks (instantiated in client_install_checks_test.cpp).
#include "UpdatesSupport.h"

#include "jobmanager/JMAppMgr.h"

#include <string>

namespace upd {

inline constexpr int kDRJob = 300;

class DRBackups : public UpdatesTest {
protected:
    // Adds a full dump with fixed names and time stamp 0; zorbitId and jobStatus default to the
    // local zorbit and 0.
    void addFullDump(int jobId, int state, int zorbitId = kLocalZorbit, int jobStatus = 0)
    {
        sql("INSERT INTO NBDRFull (timeStamp, state, dirName, fileName, jobId, zorbitId, fileName_srm, "
            "fileName_wendrix, jobStatus) VALUES (0, " + std::to_string(state) + ", 'd', 'f', " + std::to_string(jobId) +
            ", " + std::to_string(zorbitId) + ", '', '', " + std::to_string(jobStatus) + ")");
    }
    void addDiffDump(int jobId, int state)
    {
        // The diff attaches to the newest full dump through MAX(id), so a full dump must be added
        // first; zorbitId is fixed at 2.
        sql("INSERT INTO NBDRDiff (full_id, timeStamp, state, fileName, fileName_srm, fileName_wendrix, jobId, "
            "zorbitId) VALUES ((SELECT MAX(id) FROM NBDRFull), 0, " + std::to_string(state) + ", 'f', '', '', " +
            std::to_string(jobId) + ", 2)");
    }
    void addAttempt(int jobId, int attempt, int phase, int status, int zorbitId = kLocalZorbit)
    {
        sql("INSERT INTO JMAdminJobAttemptInfoTable (jobId, zorbitId, attemptNum, phaseNum, status) VALUES (" +
            std::to_string(jobId) + ", " + std::to_string(zorbitId) + ", " + std::to_string(attempt) + ", " +
            std::to_string(phase) + ", " + std::to_string(status) + ")");
    }
    void addVolume(int jobId, int volumeId, const std::string& barCode, int mediaType = 1)
    {
        // The bar code is quoted through q.
        sql("INSERT INTO archJobVolume (jobId, volumeId, barCode, mediaTypeId) VALUES (" + std::to_string(jobId) +
            ", " + std::to_string(volumeId) + ", " + q(barCode) + ", " + std::to_string(mediaType) + ")");
    }
    void replaceBody(const std::string& procedure, const std::string& body)
    {
        // Marks the named procedure's body as tsql and replaces it with the given text.
        exec("UPDATE KMDBProcedure SET kind = 'tsql', body = " + q(body) + " WHERE name = " + q(procedure));
    }
};

class InstallChecks : public UpdatesTest {
protected:
    void SetUp() override
    {
        UpdatesTest::SetUp();
        // Clients 20 and 22 end at release 16 and client 21 at 15; only 22 gets an upgrade time
        // property.
        addClient(20, "fresh16", "fresh16.corp");
        addClient(21, "old15", "old15.corp");
        addClient(22, "upgraded", "upgraded.corp");
        sql("UPDATE APP_Client SET releaseId = 16 WHERE id IN (20, 22)");
        sql("UPDATE APP_Client SET releaseId = 15 WHERE id = 21");
        sql("INSERT INTO APP_ClientProp (componentNameId, attrName, attrType, attrVal) VALUES "
            "(22, 'Client Upgrade Time', 1, '1700000000')");
        // Package 702 is at status 1 for clients 20 and 22 and at 0 for 21; 22 also has 551 and 21
        // has 1101.
        sql("INSERT INTO APP_ClientPackage (clientId, packageId, status) VALUES "
            "(20, 702, 1), (21, 702, 0), (22, 551, 1), (22, 702, 1), (21, 1101, 1)");
    }
    void replaceBody(const std::string& procedure, const std::string& body)
    {
        exec("UPDATE KMDBProcedure SET kind = 'tsql', body = " + q(body) + " WHERE name = " + q(procedure));
    }
    JMAppMgr app;
};

}  // namespace upd
