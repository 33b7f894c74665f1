#pragma once
// Names of the agent settings the object model keeps as entity properties
// (the current row, modified = 0, of the owner's property table). Switches
// hold "1" or "0", numbers their decimal text.

// The pre- and post-command properties of a subclient, by phase.
constexpr const char* KM_PRECOMMAND_IFIND = "Pre Scan Command";
constexpr const char* KM_POSTCOMMAND_IFIND = "Post Scan Command";
constexpr const char* KM_PRECOMMAND_BACKUP = "Pre Backup Command";
constexpr const char* KM_POSTCOMMAND_BACKUP = "Post Backup Command";
constexpr const char* KM_PRECOMMAND_LOG = "Pre Log Backup Command";
constexpr const char* KM_POSTCOMMAND_LOG = "Post Log Backup Command";

namespace kmobj {
namespace agentprop {

// ---- subclient (APP_SubClientProp) ----
constexpr const char* kPrePostOption = "Pre Post Option";  // bits: 0x1 scan, 0x2 backup, 0x10 log
constexpr const char* kSRMDataCollection = "SRM Data Collection Options";
constexpr const char* kMiningSubclient = "Mining Subclient";
constexpr const char* kMiningSourceSubclient = "Mining Source Subclient";
constexpr const char* kMiningClient = "Mining Client";
constexpr const char* kMiningUsesProxy = "Mining Uses Proxy";
constexpr const char* kMiningProxyClient = "Mining Proxy Client";
// A virtual-server subclient's proxy client: its client id as text (0: none).
constexpr const char* kVirtualServerProxyClient = "Virtual Server Proxy Client";
constexpr const char* kSystemState = "Backup System State";
constexpr const char* kSystemRecovery = "System Recovery Subclient";
constexpr const char* kSRBootServerName = "System Recovery Boot Server";
constexpr const char* kSRBootServerDir = "System Recovery Boot Directory";
constexpr const char* kSkipSnapshot = "Skip Snapshot";
constexpr const char* kSingleInstance = "Single Instance";
constexpr const char* kLogCommandLine = "Log Command Line Subclient";
constexpr const char* kHonorArchiverRetention = "Honor Archiver Agent Retention";
// database agents
constexpr const char* kDB2BackupMode = "DB2 Backup Mode";
constexpr const char* kDB2BackupType = "DB2 Backup Type";
constexpr const char* kDB2BackupData = "DB2 Backup Data";
constexpr const char* kDB2BackupArchiveLog = "DB2 Backup Archive Log";
constexpr const char* kEnableTableBrowse = "Enable Table Browse";
constexpr const char* kOracleOnlineFull = "Oracle Online Full";
constexpr const char* kOracleBackupMode = "Oracle Backup Mode";
constexpr const char* kOracleBackupDevice = "Oracle Backup Device";
constexpr const char* kOracleSubclientType = "Oracle Subclient Type";  // text
constexpr const char* kUseRmanForLogBackup = "Use RMAN For Log Backup";
constexpr const char* kMsSqlBackupConversion = "MSSQL Backup Conversion";  // bit 0x1: convert to full
constexpr const char* kMsSqlSubclientType = "MSSQL Subclient Type";        // 2: file group
constexpr const char* kInformixIncrementalLevel = "Informix Incremental Level";
constexpr const char* kPostgreSqlFSSubclient = "PostgreSQL FS Subclient";
constexpr const char* kSybaseDumpBasedBackup = "Sybase Dump Based Backup";
constexpr const char* kLotusNotesBackupOptions = "Lotus Notes Backup Options";
constexpr const char* kUpgradeCheckPending = "Upgrade Check Pending";

// ---- backup set (APP_BackupSetProp) ----
constexpr const char* kUseArchiveBit = "Use Archive Bit";
constexpr const char* kDecompressData = "Decompress Data";
constexpr const char* kOnDemandBackupSet = "On Demand Backup Set";
constexpr const char* kILMClass = "ILM Backup Set";
constexpr const char* kPostgreSqlDefaultFS = "PostgreSQL Default FS Backup Set";

// ---- instance (APP_InstanceProp) ----
constexpr const char* kDB2CommandLineSP = "DB2 Command Line Storage Policy";
constexpr const char* kDB2PureScale = "DB2 pureScale Instance";
constexpr const char* kMsSqlUseSnapshotWriter = "MSSQL Use Snapshot Writer";
constexpr const char* kMsSqlUseVSS = "MSSQL Use VSS";
constexpr const char* kMsSqlVersion = "MSSQL Version";  // text, major version first
constexpr const char* kEDCInstanceType = "EDC Instance Type";

// ---- client (APP_ClientProp) and a client's agent (APP_OVUProp) ----
constexpr const char* kMSSQLAGClient = "MSSQL Availability Group Client";
constexpr const char* kMaxSimultStubRecoveries = "Max Simultaneous Stub Recoveries";

}  // namespace agentprop
}  // namespace kmobj
