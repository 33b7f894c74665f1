// Agent settings of database subclients, backup sets, instances and clients
// that the job manager needs to plan a database backup.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/ReadTran.h"
#include "jobmanager/JMLogTags.h"

#include "Db/Tbl/APP_InstanceProp.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/BackupSetTypes.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/KMClient.h"
#include "objmodel/SubclientTypes.h"
#include "platform/settings/KMGlobalParam.h"

#include <cstdlib>
#include <list>
#include <string>

namespace {

using jm::ReadTran;

// Whether the application has a subclient with configuration.
bool hasSubclient(ApplicationId& app) { return app.getApplicationId(nullptr) == 0 && app.getSubclient(nullptr); }

}  // namespace

// ---- DB2 ----

bool JMAppMgr::fillDB2BackupAttributes(int& backupMode, int& backupType, unsigned long subclientId)
{
    // Both outputs are zeroed first. The mode is read first, and a failed read or a negative mode
    // returns false without reading the type, so backupType stays 0.
    backupMode = 0;
    backupType = 0;
    DB2Backpack db2(subclientId);
    if (db2.getBackupMode(backupMode, nullptr) != 0 || backupMode < 0)
        return false;
    // A negative type also returns false, though backupType then keeps that negative value.
    return db2.getBackupType(backupType, nullptr) == 0 && backupType >= 0;
}

bool JMAppMgr::getDB2BackupDataValue(int& value, unsigned long subclientId)
{
    // Value is written only by the lookup; true means it returned 0.
    return DB2Backpack(subclientId).getBackupDataValue(value, nullptr) == 0;
}

bool JMAppMgr::getDB2ArchiveLogValue(int& value, unsigned long subclientId)
{
    return DB2Backpack(subclientId).getBackupArchiveLogValue(value, nullptr) == 0;
}

bool JMAppMgr::getDB2CommandLinePolicy(unsigned long instanceId, unsigned long& policyId)
{
    // PolicyId changes only when the read succeeds, so a false result leaves it as the caller set
    // it.
    unsigned long value = 0;
    if (DB2Instance(instanceId).getDefaultCommandLineSP(value, nullptr) != 0)
        return false;
    policyId = value;
    return true;
}

bool JMAppMgr::isDB2PureScale(unsigned long instanceId, bool& pureScale)
{
    // PureScale is whatever the lookup leaves; only the return value tells success.
    return DB2Instance(instanceId).getPureScaleInstance(pureScale, nullptr) == 0;
}

bool JMAppMgr::isDB2TableBrowse(long long jobId, unsigned long subclientId, unsigned long, DBtran* tran)
{
    // Reads through the caller's transaction, or through an unstarted local one when tran is null.
    // The instance id is unused.
    ReadTran read(tran);
    bool flag = false;
    if (DB2Backpack(subclientId).getEnableTableBrowse(flag, read.get()) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::isDB2TableBrowse() failed to check if table level browser is enabled for subclient [%lu]",
                         subclientId);
        return false;
    }
    return flag;
}

// ---- Oracle and SAP ----

bool JMAppMgr::isSelectiveOnlineFullSubclient(long long jobId, unsigned long subclientId)
{
    bool flag = false;
    // A failure is only logged. Flag stays false, so a failed read counts as not selective online
    // full.
    if (OracleBackpack(subclientId).getOnlineFull(flag, nullptr) != 0)
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get online full flag for subclient [%ld]", static_cast<long>(subclientId));
    return flag;
}

bool JMAppMgr::getOracleBackupMode(long long jobId, unsigned long subclientId, int& mode)
{
    // Zeroed so the failure path hands back 0 along with false.
    mode = 0;
    if (OracleBackpack(subclientId).getBackupMode(mode, nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get  mode for subclient [%ld]", static_cast<long>(subclientId));
        return false;
    }
    return true;
}

bool JMAppMgr::isSAPOfflineMode(long long jobId, unsigned long subclientId)
{
    int mode = 0;
    // Offline means mode 2. A failed read short-circuits to false before mode is tested.
    return getOracleBackupMode(jobId, subclientId, mode) && mode == 2;
}

int JMAppMgr::getOracleSubclientType(long long jobId, unsigned long subclientId, App::DbSubclientType& type,
                                     DBtran* tran)
{
    ReadTran read(tran);
    std::string text;
    int rc = OracleBackpack(subclientId).getSubclientType(text, read.get());
    long value = 0;
    // An empty text with rc 0 skips parsing and gives type 0.
    if (rc == 0 && !text.empty()) {
        // A stored text without a leading number is not a type.
        char* end = nullptr;
        // Strtol skips leading blanks and stops at the first non-digit. For example "3" gives 3, "
        // 12x" gives 12, and "abc" leaves end at the start, which becomes KM_PROP_BAD_VALUE.
        value = std::strtol(text.c_str(), &end, 10);
        if (end == text.c_str())
            rc = KM_PROP_BAD_VALUE;
    }
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get Oracle type for subclient [%ld]",
                         static_cast<long>(subclientId));
        // The lookup's code, or KM_PROP_BAD_VALUE, is returned, and type is left untouched.
        return rc;
    }
    type = static_cast<App::DbSubclientType>(value);
    return 0;
}

bool JMAppMgr::isOracleEnableTableBrowse(long long jobId, unsigned long subclientId, DBtran* tran)
{
    ReadTran read(tran);
    bool flag = false;
    // A failure is logged and reported as table browse disabled.
    const int rc = OracleBackpack(subclientId).getEnableTableBrowse(flag, read.get());
    if (rc != 0) {
        EvEvent().DebugJob(kAppMgrTag, jobId, "isOracleEnableTableBrowse [%ld] ret=%d.", static_cast<long>(subclientId),
                           rc);
        return false;
    }
    return flag;
}

int JMAppMgr::getUtilType(long long jobId, unsigned long subclientId)
{
    // Starts at -1, and any lookup failure also returns -1, so callers cannot tell a failure from
    // a stored -1.
    int device = -1;
    const int rc = OracleBackpack(subclientId).getBackupDevice(device, nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get backup deviceType for subclient [%ld] with ErrorCode[%d]",
                         static_cast<long>(subclientId), rc);
        return -1;
    }
    return device;
}

bool JMAppMgr::isSAPNonRmanUtilType(long long jobId, unsigned long subclientId)
{
    // Only a device type above 0 counts. A failure (-1) and 0 both give false.
    return getUtilType(jobId, subclientId) > 0;
}

bool JMAppMgr::useRmanForLogBackup(long long jobId, unsigned long subclientId, DBtran*)
{
    bool flag = false;
    // Reads without a transaction; the DBtran parameter is unused. A failure is logged and reads
    // as false.
    const int rc = OracleBackpack(subclientId).getUseRmanForLogBackup(flag, nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Failed to get useRmanForLogBackup option for subclient [%ld] with ErrorCode[%d]",
                         static_cast<long>(subclientId), rc);
        return false;
    }
    return flag;
}

// ---- SQL Server ----

bool JMAppMgr::GetConvertMsSqlBkpToFullProperty(const char* appNumber, bool& convertToFull)
{
    ApplicationId app(appNumber);
    // Gives false when the application id does not resolve or has no subclient configuration.
    // ConvertToFull is left untouched in that case.
    if (!hasSubclient(app))
        return false;
    // Starts at 1, and the read's return code is not checked. Unless the lookup writes the word,
    // bit 0 stays set and conversion reads as on. Only bit 0 is used.
    unsigned long word = 1;
    MsSqlSubclient(static_cast<unsigned long>(app.getAppId())).getBkpCOnversion(word, nullptr);
    convertToFull = (word & 0x1) != 0;
    return true;
}

bool JMAppMgr::isFileGroupSubclient(const char* appNumber, bool& isFileGroup)
{
    ApplicationId app(appNumber);
    if (!hasSubclient(app))
        return false;
    int type = 0;
    if (MsSqlSubclient(static_cast<unsigned long>(app.getAppId())).getSQLSubclientType(type, nullptr) != 0)
        return false;
    // Only ever sets true. Any type other than 2 leaves isFileGroup as the caller set it, and the
    // result is still true.
    if (type == 2)
        isFileGroup = true;
    return true;
}

bool JMAppMgr::isVSSBackupEnabled(unsigned long instanceId, bool& enabled)
{
    // The return value tells whether the read succeeded, not whether the snapshot writer is used.
    return MsSqlInstance(instanceId).isUseSnapshotWriter(enabled, nullptr) == 0;
}

bool JMAppMgr::isVSSBackupSet(unsigned long instanceId, bool& useVSS)
{
    return MsSqlInstance(instanceId).isUseVSS(useVSS, nullptr) == 0;
}

bool JMAppMgr::isMSSQL2000(unsigned long instanceId, bool& is2000)
{
    is2000 = false;
    std::string version;
    if (MsSqlInstance(instanceId).getSQLVersion(version, nullptr) != 0)
        return false;
    // Only a version text starting with '8' counts. For example "8.00.2039" gives true, and
    // "10.50" and an empty text give false.
    is2000 = !version.empty() && version[0] == '8';
    return true;
}

int JMAppMgr::getMSSQLInstanceMajorVersion(long long jobId, unsigned long instanceId)
{
    // Queried directly, with no transaction, on the row that matches instance and attribute name.
    APP_InstanceProp prop(nullptr);
    // The current value only: a changed version leaves its earlier rows behind.
    prop.setWhere("componentNameId = %d and attrName = N'MSSQL Version' and modified = 0", static_cast<int>(instanceId));
    // A fetch error, no matching row included, is logged and returns 0, the same value as a
    // missing attribute.
    const int rc = getOneRow(&prop, false, -1, 0);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "getMSSQLInstanceMajorVersion: Database error encountered when opening table [APP_InstanceProp], "
                         "Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return 0;
    }
    int version = 0;
    const char* value = prop.getDataPtr()->attrVal;
    // A null value gives 0 with a note. Otherwise atoi takes the leading number, so "15" and
    // "15.0.2000" both give 15.
    if (!value)
        m_event.DebugJob(2, kAppMgrTag, jobId, "getMSSQLInstanceMajorVersion for MSSQL instance [%lu] is missing. Returning 0",
                         instanceId);
    else
        version = std::atoi(value);
    m_event.DebugJob(4, kAppMgrTag, jobId, "getMSSQLInstanceMajorVersion for MSSQL instance [%lu] is [%d].", instanceId,
                     version);
    return version;
}

bool JMAppMgr::isSQLAlwaysON(long long jobId, int clientId, DBtran* tran)
{
    // Reads through the caller's transaction or a local one. The int client id is cast to unsigned
    // long.
    ReadTran read(tran);
    bool flag = false;
    if (KMClient(static_cast<unsigned long>(clientId)).isMSSQLAGClient(flag, read.get()) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to check if client [%d] is an SQL Always ON.", clientId);
        return false;
    }
    return flag;
}

// ---- other database agents ----

int JMAppMgr::getInformixSubBackupLevel(long long jobId, unsigned long subclientId, unsigned long)
{
    int level = 0;
    // The lookup's return code is not checked. Level starts at 0, so 0 is returned unless the
    // lookup writes it.
    InformixBackpack(subclientId).getIncrementalLevel(level, nullptr);
    return level;
}

int JMAppMgr::getEDCInstanceType(long long jobId, unsigned long instanceId)
{
    unsigned int type = 0;
    // Same as the Informix read: the code is unchecked and the type starts at 0.
    EDCInstance(instanceId).getInstanceType(type, nullptr);
    return static_cast<int>(type);
}

bool JMAppMgr::isPostGreSqlFSSubclient(long long jobId, unsigned long zorbitId, unsigned long appId, bool& isFS)
{
    ApplicationId app(zorbitId, appId);
    // The subclient flag is read only when the application resolves with a subclient. Otherwise
    // the result is false and isFS is untouched.
    return hasSubclient(app) && PostgreSQLSubclient(appId).isFSSubclient(isFS, nullptr) == 0;
}

bool JMAppMgr::isPostGreSqlFSBackupset(long long jobId, unsigned long backupSetId, bool& isDefaultFS)
{
    // Zeroed so the flag is false whenever the lookup does not set it.
    isDefaultFS = false;
    return PostgreSQLBackupSet(backupSetId).isDefaultFSBackupSet(isDefaultFS, nullptr) == 0;
}

bool JMAppMgr::isSybaseDumpBasedBackupEnabled(long long jobId, unsigned long zorbitId, unsigned long appId,
                                              bool& enabled, DBtran* tran)
{
    ApplicationId app(zorbitId, appId);
    // The same two checks as hasSubclient, split so each failure logs its own text. Both read
    // without the caller's transaction.
    if (app.getApplicationId(nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::isSybaseDumpBasedBackupEnabled() Failed to get application id for subclient [%lu]",
                         appId);
        return false;
    }
    if (!app.getSubclient(nullptr)) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::isSybaseDumpBasedBackupEnabled() Failed to get subclient conf [%lu]", appId);
        return false;
    }
    ReadTran read(tran);
    // Only this read goes through ReadTran. Enabled is written by the lookup, and true means it
    // returned 0.
    if (SybaseSubclient(appId).getIsDumpBasedBackupEnabled(enabled, read.get()) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::isSybaseDumpBasedBackupEnabled() Failed to check if dump based backup is enabled "
                         "ofr subclient [%lu]",
                         appId);
        return false;
    }
    return true;
}

bool JMAppMgr::getLNLKSubclientBackupOptions(KMAppType, long long jobId, unsigned long subclientId,
                                             unsigned long& options)
{
    // The KMAppType parameter is unused. Options is written only by the lookup.
    if (LotusNotesLKSubclient(subclientId).getBackupOptions(options, nullptr) != 0) {
        EvEvent().DebugJob(kAppMgrTag, jobId, "Failed to get getLNLKSubclientBackupOptions [%ld].",
                           static_cast<long>(subclientId));
        return false;
    }
    return true;
}

bool JMAppMgr::canLNDBTransactionLogJobRun(long long jobId, KMApplication const& app)
{
    const int subclientId = app.getSubclientId();
    LotusNotes6Subclient logSubclient(static_cast<unsigned long>(subclientId));
    bool pending = false;
    // This job's own subclient is the transaction log subclient. When no upgrade check is pending,
    // nothing else is checked and the job may run.
    int rc = logSubclient.isUpgradeCheckPending(pending, nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to check if upgrade check is pending for transaction log subclient [%d]. "
                         "Error [%d].",
                         subclientId, rc);
        return false;
    }
    if (!pending)
        return true;

    std::list<unsigned long> ids;
    std::list<std::string> names;
    std::list<int> statuses;
    // Lists the subclients of the same client, agent type and instance, with their statuses beside
    // the ids. A failed listing blocks the job.
    if (!getSubclientList(jobId, ids, names, static_cast<unsigned long>(app.getClientId()),
                          static_cast<unsigned long>(app.getAppType()), static_cast<unsigned long>(app.getInstanceId()),
                          0, nullptr, 47, &statuses)) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to get subclient list for upgrade check for client[%d] apptype[%d] instance [%d].",
                         app.getClientId(), static_cast<int>(app.getAppType()), app.getInstanceId());
        return false;
    }

    // Walks the statuses in step with the ids. If the status list is shorter, the missing entries
    // read as 0.
    auto status = statuses.begin();
    for (unsigned long id : ids) {
        const int entryStatus = status != statuses.end() ? *status++ : 0;
        const int entryId = static_cast<int>(id);
        // The log subclient itself is never checked against.
        if (entryId == subclientId)
            continue;
        if (entryStatus & 0x8) {
            // A default subclient that never had a successful backup does not hold the log back.
            long long lastJob = 0;
            // A fresh facade object for each check. The skip needs both DB_NO_DATA and a lastJob
            // still at 0; any other outcome falls through to the reference-time check.
            KMManageDBForJM db;
            if (db.getLastSuccessfulBackupJob(entryId, app.getZorbitId(), &lastJob, nullptr, nullptr, nullptr,
                                              nullptr) == DB_NO_DATA &&
                lastJob == 0)
                continue;
        }
        BackupRefTime refTime(0);
        // Every other subclient needs a nonzero reference time. A failed read or a zero time
        // blocks the log backup.
        rc = Subclient(id).getBackupTime(1, refTime, nullptr);
        if (rc != 0) {
            m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to get reference time for subclient [%d]. Error [%d].", entryId,
                             rc);
            return false;
        }
        if (refTime.toUnixTime() == 0) {
            m_event.DebugJob(kAppMgrTag, jobId, "Database subclient [%d] has no FULL job run. Transaction log backup cannot run.",
                             entryId);
            return false;
        }
    }

    // Cleared only after every other subclient has passed, so a blocked run leaves the check
    // pending for the next attempt. A failed clear is only logged, and the job may still run.
    rc = logSubclient.clearUpgradeCheckPending(nullptr);
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to clear upgrade check pending for transaction log subclient [%d]. Error [%d].",
                         subclientId, rc);
    return true;
}
