#pragma once
// The per-job option store (JMJobOptions): the attribute ids every writer and
// reader of the system shares, and the size of the text buffer of the
// single-row read.
#include <cstddef>

// What a JMJobOptions row is about; the name written with it in comments.
enum JMJobOptionAttribute : unsigned long {
    JM_JOBOPT_BY_NAME = 0,                    // the option's own name (task options of the job)
    JM_JOBOPT_SELECTED_MEDIA = 7,             // "Selected Media": a media id per row
    JM_JOBOPT_SUCCEEDED_MEDIA = 8,            // "Succeeded Media"
    JM_JOBOPT_FAILED_MEDIA = 9,               // "Failed Media"
    JM_JOBOPT_ORACLE_INSTANCE_SCRIPT = 12,    // "OracleInstanceScript"
    JM_JOBOPT_REVIVO_CLIENT_NAME = 20,        // written by other components
    JM_JOBOPT_INDEXING_RESTART_INFO = 22,     // an IndexingBackupRestartInformation text
    JM_JOBOPT_CURRENT_ACTIVITY = 24,          // "Current Activity", one row per job
    JM_JOBOPT_LOG_SOURCE_CLIENT = 29,         // source client of log retrieval
    JM_JOBOPT_MYSQL_RUN_ON_PROXY = 34,        // "MYSQL Run On Proxy"
    JM_JOBOPT_RAC_ACTIVE_CONTROL_NODE = 36,   // "RAC Active Control Node"
    JM_JOBOPT_MEMBER_SERVER = 39,             // member server (proxy) chosen for the job
    JM_JOBOPT_OFFLINE_SEEDING = 43,           // offline data-seeding backup
    JM_JOBOPT_MONITORING_POLICY_ID = 45,      // "Monitoring Policy ID"
    JM_JOBOPT_RESTORE_MEDIA_AGENT = 46,       // "MediaAgent For Restore Job"
    JM_JOBOPT_CACHED_STORAGE_POLICY = 48,     // "CachedStoragePolicyFor:%d:%d:%d"
    JM_JOBOPT_VM_CHILD_JOB = 53,              // a VM-level child job id per row
    JM_JOBOPT_SKIP_AUXCOPY_UPDATE = 56,       // 1 or more: the auxiliary-copy table is not updated
    JM_JOBOPT_EXTENDED_CONTEXT = 57,          // bit mask: 8 incremental during synthetic full, 4 P2V restore
    JM_JOBOPT_OVERRIDE_USER_NAME = 61,        // the override user name
    JM_JOBOPT_SNAP_PROXY_MEDIA_AGENT = 71,    // data-path media agent as snapshot-backup proxy
    JM_JOBOPT_ARCHIVE_INDEX_FLAG = 82,        // copied into the archive-index parameters
    JM_JOBOPT_TOKEN_IDENTIFIER = 84,          // the job's token identifier
};

// Callers of the single-row read pass text buffers of at least this size.
constexpr size_t JM_JOBOPTION_TEXT_BYTES = 1024;
