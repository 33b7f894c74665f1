// Clients and subclients read from the configuration tables, and two
// questions the platform answers about this installation.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/ReadTran.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/APP_Client.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/db/DBtable.h"
#include "platform/db/Errors.h"
#include "objmodel/Adapters.h"
#include "objmodel/InstanceTypes.h"

#include <cstring>
#include <string>

namespace {

// Subclients with any of these status bits are not offered.
constexpr int kHiddenSubclientBits = 0x36;
// Shared log format for APP_Application failures; the database's error text fills the placeholder.
constexpr const char* kAppTableError = "Database error encountered when opening tbl [APP_Application], Error = [%s].";

// A row with any of the hidden bits set is left out.
bool offered(const APP_Application_t& row) { return (row.subclientStatus & kHiddenSubclientBits) == 0; }

// Appends the offered rows of the WHERE text already set; true when the
// rows ran out.
bool appendOffered(EvEvent& event, const char* tag, long long jobId, APP_Application& table,
                   std::vector<APP_Application_t>& subclients)
{
    // Rows are appended, so entries already in subclients stay.
    const int rc = kmdb::forEachRow(table, [&](const APP_Application_t& row) {
        if (offered(row))
            subclients.push_back(row);
    });
    // Only DB_NO_DATA means the rows ran out; any other code, 0 included, is logged and answers
    // false.
    if (rc == DB_NO_DATA)
        return true;
    event.DebugJob(tag, jobId, kAppTableError, DBtable::getErrorStr(rc).c_str());
    return false;
}

// The first row of the client WHERE text already set, copied on 0.
int readClient(APP_Client& table, APP_Client_t& row)
{
    // Read with uncommitted isolation; row is overwritten only when getOneRow answers 0.
    table.setIsolationType(kReadUncommitted);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc == 0)
        row = *table.getDataPtr();
    return rc;
}

}  // namespace

bool KMManageDBForJM::getSubclientsForClientAppType(long long jobId, long long clientId, KMAppType appType,
                                                    std::vector<APP_Application_t>& subclients, DBtran* tran)
{
    APP_Application table(tran);
    // Both ids are narrowed to long to match the %ld format.
    table.setWhere("clientId = %ld and appTypeId = %ld", static_cast<long>(clientId), static_cast<long>(appType));
    return appendOffered(m_event, "KMManageDBForJM::getSubclientsForClientAppType()", jobId, table, subclients);
}

bool KMManageDBForJM::getSubclientsForClientOfAppIdAppType(long long jobId, long long appId, KMAppType appType,
                                                           std::vector<APP_Application_t>& subclients, DBtran* tran)
{
    APP_Application table(tran);
    // When appId has no row the subquery yields NULL, no row matches, and the call answers true
    // with nothing appended.
    table.setWhere("clientId = (select clientId from APP_Application where id = %ld) and appTypeId = %ld",
                   static_cast<long>(appId), static_cast<long>(appType));
    return appendOffered(m_event, "KMManageDBForJM::getSubclientsForClientOfAppIdAppType()", jobId, table,
                         subclients);
}

int KMManageDBForJM::getAppIdRecord(long long jobId, long long appId, APP_Application_t& row, DBtran* tran)
{
    APP_Application table(tran);
    table.setWhere("id = %ld", static_cast<long>(appId));
    // row takes each offered row the callback sees; rows left out by the status bits do not touch
    // it.
    const int rc = kmdb::forEachRow(table, [&](const APP_Application_t& current) {
        if (!offered(current))
            return true;
        row = current;
        return false;
    });
    // DB_NO_DATA is returned unlogged, so callers can tell an absent subclient from a failed read.
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.DebugJob("KMManageDBForJM::getAppIdRecord()", jobId, kAppTableError, DBtable::getErrorStr(rc).c_str());
    return rc;
}

bool KMManageDBForJM::getClientIdForAppId(long long jobId, long long appId, int& clientId, DBtran* tran)
{
    APP_Application table(tran);
    table.setWhere("id = %ld", static_cast<long>(appId));
    const int rc = getOneRow(&table, false, -1, 0);
    table.closeCursor();
    // clientId is written only on success; on failure it keeps its value.
    if (rc == 0) {
        clientId = table.getDataPtr()->clientId;
        return true;
    }
    // A missing row is logged as an error too: callers expect the subclient.
    m_event.DebugJob("KMManageDBForJM::getClientIdForAppId()", jobId, kAppTableError,
                     DBtable::getErrorStr(rc).c_str());
    return false;
}

int KMManageDBForJM::getClientRecordByClientId(long long jobId, int clientId, APP_Client_t& row, DBtran* tran)
{
    APP_Client table(tran);
    table.setWhere("id = %d", clientId);
    const int rc = readClient(table, row);
    // As in getAppIdRecord, a missing client is returned as DB_NO_DATA without a log line.
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.DebugJob("KMManageDBForJM::getClientRecordByClientId()", jobId,
                         "Database error encountered when opening tbl [APP_Client] for clientId %d, Error = [%s].",
                         clientId, DBtable::getErrorStr(rc).c_str());
    return rc;
}

int KMManageDBForJM::getClientRecordByAppId(long long jobId, int appId, APP_Client_t& row, DBtran* tran)
{
    APP_Client table(tran);
    // The subquery maps the subclient to its client; a subclient with no row gives DB_NO_DATA.
    table.setWhere("id = (select clientId from App_Application where id = %d)", appId);
    const int rc = readClient(table, row);
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.DebugJob("KMManageDBForJM::getClientRecordByAppId()", jobId,
                         "Database error encountered when opening tbl [APP_Client] for appId %d, Error = [%s].", appId,
                         DBtable::getErrorStr(rc).c_str());
    return rc;
}

bool KMManageDBForJM::isSRMInstalled(long long)
{
    KMPlatformInfo info;
    info.setFocus(KMPI_Focus::getFocus());
    std::string state;
    (void)info.getValue("InstalledPackages\\401", "sInstallState", state, nullptr);
    return std::strcmp(state.c_str(), "Installed") == 0;
}

int KMManageDBForJM::getPostgreSQLStandByInstanceIdandStandByClientId(unsigned long instanceId,
                                                                      unsigned long& standbyInstanceId,
                                                                      unsigned long& standbyClientId)
{
    PostgreSQLInstance instance(instanceId);
    ClientFromInstanceId clientOfInstance;
    int standby = 0;
    // On failure the code is passed back and both outputs keep their values.
    const int rc = instance.getStandbyInstance(standby, nullptr);
    if (rc != 0)
        return rc;
    standbyInstanceId = static_cast<unsigned long>(static_cast<long>(standby));
    // The standby instance id is written before the client lookup, so it is set even when that
    // lookup fails.
    return clientOfInstance.getClientId(standbyInstanceId, standbyClientId, nullptr);
}
