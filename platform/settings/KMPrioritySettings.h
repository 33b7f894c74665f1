#pragma once
// Names of the global settings that make up a job's priority, and the
// client priority used when a client's own cannot be read. The library's
// defaults for a missing setting are its own (JMAppMgr's job priorities):
//   JM_DEFAULT_OP_PRIORITY 9, JOB_PRIORITY_PRECEDENCE_PARAM 0 (neither
//   order: the combined priority is then 1000), the operation priorities as
//   listed beside each name, the combined priorities 166 unless listed.
// Agent-type priorities are KM_PARAM_APP_PRIORITY_PREFIX + the agent type.

constexpr int KM_DEFAULT_CLIENT_PRIORITY = 6;

constexpr const char* JM_DEFAULT_OP_PRIORITY = "JMDefaultOpPriority";                // 9
constexpr const char* JOB_PRIORITY_PRECEDENCE_PARAM = "JobPriorityPrecedence";       // 1 client first, 2 agent type first

// Operation priorities, one digit each.
constexpr const char* JM_BACKUP_OP_PRIORITY = "JMBackupOpPriority";                  // 1
constexpr const char* JM_RESTORE_OP_PRIORITY = "JMRestoreOpPriority";                // 0
constexpr const char* JM_TXDR_OP_PRIORITY = "JMTXDROpPriority";                      // 0
constexpr const char* JM_INDEX_RESTORE_OP_PRIORITY = "JMIndexRestoreOpPriority";     // 9
constexpr const char* JM_AUX_COPY_OP_PRIORITY = "JMAuxCopyOpPriority";               // 2
constexpr const char* JM_SYNTH_FULL_OP_PRIORITY = "JMSynthFullOpPriority";           // 9
constexpr const char* JM_MEDIAEXPORT_OP_PRIORITY = "JMMediaExportOpPriority";        // 6
constexpr const char* JM_MEDIAINVENTORY_OP_PRIORITY = "JMMediaInventoryOpPriority";  // 6
constexpr const char* JM_LKOUTLOOKRST_OP_PRIORITY = "JMLkOutlookRstOpPriority";      // 2
constexpr const char* JM_PERSISTENT_RECOVERY_OP_PRIORITY = "JMPersistentRecoveryOpPriority";  // 2
constexpr const char* JM_ARCH_CHECK_OP_PRIORITY = "JMArchCheckOpPriority";           // 3
constexpr const char* JM_TAPE_ERASE_OP_PRIORITY = "JMTapeEraseOpPriority";           // 4
constexpr const char* JM_ERASE_MIGRATED_OP_PRIORITY = "JMEraseMigratedOpPriority";   // 3
constexpr const char* JM_DRIVE_VALIDATION_OP_PRIORITY = "JMDriveValidationOpPriority";  // 6
constexpr const char* JM_DRIVE_CLEANING_OP_PRIORITY = "JMDriveCleaningOpPriority";   // 6
constexpr const char* JM_ERASE_BACKUP_OP_PRIORITY = "JMEraseBackupOpPriority";       // 3
constexpr const char* JM_STAMP_MEDIA_OP_PRIORITY = "JMStampMediaOpPriority";         // 0
constexpr const char* JM_OFFLINECONTENTINDEX_OP_PRIORITY = "JMOfflineContentIndexOpPriority";  // 2
constexpr const char* JM_ONLINECONTENTINDEX_OP_PRIORITY = "JMOnlineContentIndexOpPriority";    // 1
constexpr const char* JM_SRM_OP_PRIORITY = "JMSRMOpPriority";                        // 1
constexpr const char* JM_INFOMGMT_OP_PRIORITY = "JMInfoMgmtOpPriority";              // 1
constexpr const char* JM_MEDIA_REFRESHING_OP_PRIORITY = "JMMediaRefreshingOpPriority";  // 4

// Combined (three-digit) priorities of a few operations.
constexpr const char* JM_AUX_COPY_COMBINED_PRIORITY = "JMAuxCopyCombinedPriority";   // none: 0
constexpr const char* JM_PERSISTENT_RECOVERY_COMBINED_PRIORITY = "JMPersistentRecoveryCombinedPriority";  // 166
constexpr const char* JM_ARCH_CHECK_COMBINED_PRIORITY = "JMArchCheckCombinedPriority";  // 0
constexpr const char* JM_INFOMGMT_COMBINED_PRIORITY = "JMInfoMgmtCombinedPriority";     // 0
constexpr const char* JM_MEDIA_REFRESHING_COMBINED_PRIORITY = "JMMediaRefreshingCombinedPriority";  // none: 0
constexpr const char* JM_DEDUP_RECON_COMBINED_PRIORITY = "JMDedupReconCombinedPriority";  // 1
// Combined priority of extended-retention jobs, 1 to 999; no default.
constexpr const char* JM_EXND_RTN_COMBINED_PRIORITY = "JMExtendedRetentionCombinedPriority";
