// Agent-specific questions about the instances, backup sets, subclients and
// clients a job works on, each answered from one or two settings of the
// entity.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"

#include "Db/Proc/AppPlanGetEntityValueV2Wrapper.h"
#include "platform/db/DBtable.h"
#include "platform/event/EvEvent.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/BackupSetTypes.h"
#include "objmodel/ClientProperties.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/SubclientTypes.h"

#include <cstdlib>
#include <cstring>

namespace {

// The plan setting that isCopyDataManagementOptimizeForInstanceSet reads; the same text is the
// procedure's input and appears in its failure log.
const char* const kInstantCloneEntity = "Optimize for instant clone";
// The message id isMSSQLInstanceValidated stores when the instance lookup reports not validated
// but gives 0 as its own message id.
constexpr int kInstanceNotValidated = 0x1300090B;
// Set as the message type next to either message id.
constexpr int kValidationMessageType = 300;
// Cast into VirtualServerInstanceType by getSqlInstanceType, one for the AWS engine text and one
// for both Azure texts.
constexpr int kAwsEngine = 301;
constexpr int kAzureEngine = 401;

}  // namespace

// Returns a result code, not the type: 2 when getBackupsetType returns 0, and 1 on any failure.
// Type is not reset here, so a caller should read it only after a 2.
int JMAppMgr::getExchSinglexBackupsetType(unsigned long backupSetId, unsigned long& type, DBtran* tran)
{
    return ExchangeSinglexBackupSet(backupSetId).getBackupsetType(type, tran) == 0 ? 2 : 1;
}

bool JMAppMgr::isPostGreSqlStandByBackupEnabled(long long jobId, unsigned long instanceId, bool& enabled)
{
    // Cleared before the lookup so a failing lookup leaves it false. Only the return value tells a
    // failed read (false) from a disabled standby (true with enabled false).
    enabled = false;
    const int rc = PostgreSQLInstance(instanceId).isStandbyBackupEnabled(enabled, nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to check if standby is enabled for instance [%lu] with ErrorCode [%d]",
                         instanceId, rc);
        return false;
    }
    return true;
}

bool JMAppMgr::usePostGreSqlMasterIfStandbyFailed(long long jobId, unsigned long instanceId, bool& useMaster)
{
    useMaster = false;
    // Same pattern as the standby check: useMaster starts false, and a lookup failure is logged
    // and returned as false.
    const int rc = PostgreSQLInstance(instanceId).isUseMasterForDataBackup(useMaster, nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to check to use master for data backup for instance [%lu] with ErrorCode [%d]",
                         instanceId, rc);
        return false;
    }
    return true;
}

bool JMAppMgr::usePostGreSqlMasterForLogBackup(long long jobId, unsigned long instanceId, bool& useMaster)
{
    useMaster = false;
    // The log-backup counterpart of the data-backup check above, with the same reset and failure
    // handling.
    const int rc = PostgreSQLInstance(instanceId).isUseMasterForLogBackup(useMaster, nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to check to use master for log backup for instance [%lu] with ErrorCode [%d]",
                         instanceId, rc);
        return false;
    }
    return true;
}

bool JMAppMgr::getPostGreSqlStdByInstanceId(long long jobId, unsigned long instanceId, int& standbyId)
{
    // Unlike the three lookups above, standbyId is not reset first, so after a failure it may
    // still hold the caller's value.
    const int rc = PostgreSQLInstance(instanceId).getStandbyInstance(standbyId, nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to get stand by  instance [%lu] with ErrorCode [%d]",
                         instanceId, rc);
        return false;
    }
    return true;
}

bool JMAppMgr::isCloudDBInstance(long long jobId, unsigned long clientId, DBtran*)
{
    int type = 0;
    // Reads without a transaction; the DBtran parameter is unused. A failed lookup is logged and
    // reported as not a cloud instance. Only app type 1 counts as cloud.
    const int rc = ClientProperties(clientId).getClientAppType(type, nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to get Client App type for client [%lu] , ErrorCode [%d] ",
                         clientId, rc);
        return false;
    }
    return type == 1;
}

bool JMAppMgr::getBackupSFMetaData(long long jobId, unsigned long subclientId, DBtran* tran)
{
    bool value = false;
    const int rc = SalesforceSubclient(subclientId).getBackupSFMetaData(value, tran);
    // A failure is only logged, not returned. Value stays false, so a failed read and an unset
    // option both give false, and the level-5 line below runs in either case.
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get Salesforce meta data for subclient [%ld] ret = [%d]",
                         static_cast<long>(subclientId), rc);
    m_event.DebugJob(5, kAppMgrTag, jobId, "Got Salesforce meta data value [%d] for subclient [%ld]", value ? 1 : 0,
                     static_cast<long>(subclientId));
    return value;
}

bool JMAppMgr::isSFMetaDataFullBackupDone(long long jobId, unsigned long subclientId, DBtran* tran)
{
    bool value = false;
    // Same handling as getBackupSFMetaData: a failure is logged and reads as false.
    const int rc = SalesforceSubclient(subclientId).isSFMetaDataFullBackupDone(value, tran);
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Failed to get Salesforce meta data full backup done option for subclient [%ld] ret = [%d]",
                         static_cast<long>(subclientId), rc);
    m_event.DebugJob(5, kAppMgrTag, jobId, "Got Salesforce meta data full backup value [%d] for subclient [%ld]",
                     value ? 1 : 0, static_cast<long>(subclientId));
    return value;
}

void JMAppMgr::setSFMetaDataFullBackupDone(long long jobId, unsigned long subclientId, bool done, DBtran* tran)
{
    m_event.DebugJob(5, kAppMgrTag, jobId, "Salesforce meta data full backup done value [%ld] for subclient [%d]",
                     static_cast<long>(done ? 1 : 0), static_cast<int>(subclientId));
    SalesforceSubclient subclient(subclientId);
    bool current = false;
    // Reads the stored value first so the write happens only on a change. A failed read counts as
    // false. With done false the method then returns without writing; with done true it still
    // writes.
    int rc = subclient.isSFMetaDataFullBackupDone(current, tran);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Failed to get Salesforce meta data full backup done option for subclient [%ld] ret = [%d]",
                         static_cast<long>(subclientId), rc);
        current = false;
    }
    if (current == done)
        return;
    rc = subclient.setSFMetaDataFullBackupDone(done, tran);
    // Write failures are only logged; the method reports nothing to its caller.
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Failed to set Salesforce meta data full backup done option for subclient [%ld] ret = [%d]",
                         static_cast<long>(subclientId), rc);
}

bool JMAppMgr::getSqlInstanceType(long long jobId, unsigned long instanceId, VirtualServerInstanceType& type)
{
    std::string serverType;
    // On failure type is left unchanged and false is returned.
    if (MsSqlInstance(instanceId).getServerType(serverType, nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to get the SQL server type for instance [%lu].",
                         instanceId);
        return false;
    }
    // Exact, case-sensitive: the texts are the agents' own.
    if (serverType == "Aws DataBase Engine")
        type = static_cast<VirtualServerInstanceType>(kAwsEngine);
    else if (serverType == "Azure DataBase Engine" || serverType == "Azure Managed DataBase Engine")
        type = static_cast<VirtualServerInstanceType>(kAzureEngine);
    // Any other server type, including an empty text, still returns true and leaves type as the
    // caller set it.
    return true;
}

bool JMAppMgr::isMSSQLInstanceValidated(unsigned long instanceId, EvMessageContainer* msg, DBtran* tran)
{
    unsigned int messageId = 0;
    // The validation result is returned as it is. The caller's message is filled only when the
    // instance is not validated and a container was given.
    const bool validated = MsSqlInstance(instanceId).IsInstanceValidated(messageId, tran);
    if (!validated && msg) {
        // For example, a lookup id of 0 stores kInstanceNotValidated, and any nonzero id is stored
        // cast to int.
        msg->SetMessageID(messageId != 0 ? static_cast<int>(messageId) : kInstanceNotValidated, true);
        msg->SetMessageType(kValidationMessageType);
    }
    return validated;
}

bool JMAppMgr::isMySqlMEBEnabled(unsigned long instanceId, bool& enabled, DBtran* tran)
{
    bool flag = false;
    // Enabled is written only when the read succeeds; on failure it keeps the caller's value.
    if (MySqlInstance(instanceId).getMySqlMEBEnabled(flag, tran) != 0)
        return false;
    enabled = flag;
    return true;
}

bool JMAppMgr::isCopyDataManagementOptimizeForInstanceSet(long long jobId, unsigned long, int subclientId,
                                                          DBtran* tran)
{
    // The int id is widened with its sign before use. The instance id parameter is unused.
    OracleBackpack subclient(static_cast<unsigned long>(static_cast<long>(subclientId)));
    bool logOnly = false;
    // The error text is built once, even for rc 0, and is reused by both "ignore" log lines below.
    const int logOnlyRc = subclient.isLogOnlySubclient(logOnly, tran);
    const std::string logOnlyText = Subclient::getErrorString(logOnlyRc);
    if (logOnlyRc != 0)
        m_event.DebugJob(2, kAppMgrTag, jobId, "Could not get is log only for subclient [%d] ret = [%s]", subclientId,
                         logOnlyText.c_str());
    // Log-only subclients never use the plan option. A failed read leaves logOnly false, so the
    // checks go on.
    if (logOnly) {
        m_event.DebugJob(2, kAppMgrTag, jobId, "Ignore plan option for log only subclient [%d] ret = [%s]", subclientId,
                         logOnlyText.c_str());
        return false;
    }
    bool onlineFull = false;
    // Read without the caller's transaction. A failure leaves onlineFull false, so the method
    // returns false on the next step.
    if (subclient.getOnlineFull(onlineFull, nullptr) != 0)
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get online full flag for subclient [%d]", subclientId);
    if (!onlineFull) {
        m_event.DebugJob(2, kAppMgrTag, jobId,
                         "Ignore plan option since selective online full is not set for subclient [%d] ret = [%s]",
                         subclientId, logOnlyText.c_str());
        return false;
    }
    int planId = 0;
    const int planRc = subclient.getPlanID(planId, tran);
    if (planRc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Could not get plan ID for subclient [%d] ret = [%s]", subclientId,
                         Subclient::getErrorString(planRc).c_str());
        return false;
    }
    // A plan id of 0 or below means no plan is associated, so the result is false with no log.
    if (planId <= 0)
        return false;

    AppPlanGetEntityValueV2Wrapper proc(tran);
    proc.setValues(planId, kInstantCloneEntity, 0);
    m_event.DebugJob(5, kAppMgrTag, jobId, "Subclient is associated to  plan ID [%d]", planId);
    // Any nonzero result from the fetch, a missing row included, is logged and gives false.
    if (getOneRow(&proc, false, -1, 0) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Unable to fetch entity value for %s", kInstantCloneEntity);
        return false;
    }
    const char* value = proc.getDataPtr()->o_EntityValue;
    // Only a value that atoi reads as 1 enables the option. For example "1", "01" and "1x" all
    // count, while "true", "2" or a null pointer do not.
    if (value && std::atoi(value) == 1) {
        m_event.DebugJob(2, kAppMgrTag, jobId, "Plan ID [%d] Copy Data Management optimize for instance option is set",
                         planId);
        return true;
    }
    return false;
}

bool JMAppMgr::isOffice365PseudoClient(long long jobId, unsigned long clientId, DBtran*)
{
    bool pseudo = false;
    // Reads without a transaction. A failed lookup is logged and treated as not a pseudo client.
    const int rc = ClientProperties(clientId).isOffice365PseudoClient(pseudo, nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Couldn't determine if it is office 365 pseudo client for client [%lu] ret = [%d]",
                         clientId, rc);
        return false;
    }
    return pseudo;
}

bool JMAppMgr::isOffice365PseudoClientAndBackupsetOfSP(long long jobId, unsigned long clientId,
                                                       unsigned long backupSetId, DBtran*)
{
    // Shared by both failure points, so each failure logs the client, the backup set and the
    // failing code.
    const char* const failed =
        "Couldn't determine if it is office 365 backupset in pseudo client for client [%lu] backupset [%lu] ret = [%d]";
    bool pseudo = false;
    int rc = ClientProperties(clientId).isOffice365PseudoClient(pseudo, nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, failed, clientId, backupSetId, rc);
        return false;
    }
    // The backup set is read only for a pseudo client, so a non-pseudo client never touches it.
    if (!pseudo)
        return false;
    bool sharePoint = false;
    // Read without a transaction; the true result needs both the pseudo client and the SharePoint
    // flag.
    rc = BackupSet(backupSetId).isSPOffice365(sharePoint, nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, failed, clientId, backupSetId, rc);
        return false;
    }
    return sharePoint;
}

bool JMAppMgr::getCaseManagerCaseType(long long jobId, unsigned long clientId, int& caseType, DBtran* tran)
{
    // Only the lookup writes caseType. True means it returned 0; failures log the code together
    // with its text.
    const int rc = ClientProperties(clientId).getCaseManagerCaseType(caseType, tran);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::getCaseManagerCaseType() Failed to get case manager case type for client [%lu] , "
                         "Error [%d - %s] ",
                         clientId, rc, ClientProperties::getErrorString(rc).c_str());
        return false;
    }
    return true;
}

bool JMAppMgr::isMediTechBackup(long long jobId, ApplicationId* app, DBtran* tran)
{
    if (!app) {
        m_event.DebugJob(kAppMgrTag, jobId, "JMAppMgr::isMediTechBackup() Input ApplicationId pointer is NULL");
        return false;
    }
    // Owned by the caller's ApplicationId.
    BackupSet* backupSet = app->getBackupSet(tran);
    // A null backup set ends the check as false, the same result as a failed type read.
    if (!backupSet) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::isMediTechBackup() Not able to initialize backupset properties.");
        return false;
    }
    int type = 0;
    // Reads the custom application type of the file-system backup set with the same id. Only type
    // 1 counts as a MediTech backup.
    const int rc = FsBackupSet(backupSet->getBackupSetId()).getCustomApplicationType(type, tran);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "JMAppMgr::isMediTechBackup() Error [%d] occured when getting custom application type.",
                         rc);
        return false;
    }
    return type == 1;
}

bool JMAppMgr::getIsNASShareSubclient(long long jobId, unsigned long subclientId, DBtran* tran)
{
    bool flag = false;
    // A failed read is logged and returns false, the same as an unset flag.
    const int rc = Subclient(subclientId).getIsNASShareContents(flag, tran);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Couldn't determine NAS share subclient [%lu] ret = [%d]", subclientId, rc);
        return false;
    }
    return flag;
}

bool JMAppMgr::getIsNASShareFasterSnapScan(long long jobId, unsigned long subclientId, DBtran* tran)
{
    bool flag = false;
    // Same handling as getIsNASShareSubclient, for the faster snap scan flag.
    const int rc = Subclient(subclientId).getIsNASShareFasterSnapScan(flag, tran);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Couldn't determine NAS share faster scan, subclient [%lu] ret = [%d]",
                         subclientId, rc);
        return false;
    }
    return flag;
}

bool JMAppMgr::getNASShareMountOptions(long long jobId, unsigned long subclientId, std::string& options,
                                       DBtran* tran)
{
    // Options holds whatever the lookup writes. Only the return value tells whether the read
    // succeeded.
    const int rc = Subclient(subclientId).getNASShareMountOptions(options, tran);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Couldn't determine NAS share subclient [%lu] ret = [%d]", subclientId, rc);
        return false;
    }
    return true;
}

bool JMAppMgr::isArchiverRetentionModeEnabled(long long jobId, unsigned long subclientId)
{
    Subclient subclient(subclientId);
    bool retain = false;
    // Both properties must read. A failure on either is logged at level 5 and gives false.
    if (subclient.getRetainItemsOnSourceIndefinitely(retain, nullptr) != 0) {
        m_event.DebugJob(5, kAppMgrTag, jobId,
                         "Failed to get prop [Is Backup Retention Mode Enabled] for subclient [%ld].",
                         static_cast<long>(subclientId));
        return false;
    }
    bool mode = false;
    if (subclient.getArchiveRetentionMode(mode, nullptr) != 0) {
        m_event.DebugJob(5, kAppMgrTag, jobId,
                         "Failed to get prop [Is Archive Retention Mode Enabled] for subclient [%ld].",
                         static_cast<long>(subclientId));
        return false;
    }
    // True only when archive retention mode is on and items are not kept on source indefinitely.
    // For example, mode true with retain false gives true, and mode true with retain true gives
    // false.
    return mode && !retain;
}
