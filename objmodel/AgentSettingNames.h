#pragma once
// Names of the agent, instance and client settings that the job manager's
// placement and lookup questions read (the current row, modified = 0, of the
// owner's property table). Switches hold "1" or "0", numbers their decimal
// text.

namespace kmobj {
namespace agentsetting {

// ---- instance (APP_InstanceProp) ----
constexpr const char* kPgStandbyBackupEnabled = "PostgreSQL Standby Backup Enabled";
constexpr const char* kPgUseMasterForDataBackup = "PostgreSQL Use Master For Data Backup";
constexpr const char* kPgUseMasterForLogBackup = "PostgreSQL Use Master For Log Backup";
constexpr const char* kMsSqlServerType = "MSSQL Server Type";  // text
constexpr const char* kMsSqlInstanceValidated = "MSSQL Instance Validated";
constexpr const char* kMsSqlValidationMessageId = "MSSQL Validation Message Id";
constexpr const char* kMySqlMEBEnabled = "MySQL MEB Enabled";
constexpr const char* kMySqlEnableProxyBackup = "MySQL Enable Proxy Backup";
constexpr const char* kMySqlRunLogBackupOnProxy = "MySQL Run Log Backup On Proxy";
constexpr const char* kMySqlProxyServerInstance = "MySQL Proxy Server Instance";  // instance id

// ---- client (APP_ClientProp) ----
constexpr const char* kClientAppType = "Client App Type";  // 1: cloud database client
constexpr const char* kOffice365PseudoClient = "Office 365 Pseudo Client";
constexpr const char* kCaseManagerCaseType = "Case Manager Case Type";
constexpr const char* kCurrentPhysicalNode = "Current Physical Node";  // client id

// ---- subclient (APP_SubClientProp) ----
constexpr const char* kSFBackupMetaData = "Salesforce Backup Metadata";
constexpr const char* kSFMetaDataFullBackupDone = "Salesforce Metadata Full Backup Done";
constexpr const char* kNASShareContents = "Is NAS Share Contents";
constexpr const char* kNASShareFasterSnapScan = "NAS Share Faster Snap Scan";
constexpr const char* kNASShareMountOptions = "NAS Share Mount Options";  // text
// Items kept on the source indefinitely; the archiver logs it by this name.
constexpr const char* kRetainItemsOnSource = "Is Backup Retention Mode Enabled";
constexpr const char* kArchiveRetentionMode = "Is Archive Retention Mode Enabled";
constexpr const char* kOracleLogOnly = "Oracle Log Only Subclient";
constexpr const char* kPlanId = "Plan Id";
constexpr const char* kMySqlUseProxyForBackup = "MySQL Use Proxy For Backup";
constexpr const char* kMySqlFailOverToProduction = "MySQL Fail Over To Production";
constexpr const char* kDDBBackup = "DDB Backup Subclient";
constexpr const char* kDDBBackupCopy = "DDB Backup Copy";  // storage-policy copy id

// ---- backup set (APP_BackupSetProp) ----
constexpr const char* kExchangeSinglexType = "Exchange Singlex Backupset Type";
constexpr const char* kSPOffice365 = "SharePoint Office 365 Backup Set";
constexpr const char* kCustomApplicationType = "Custom Application Type";  // 1: MediTech

}  // namespace agentsetting
}  // namespace kmobj
