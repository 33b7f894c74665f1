#pragma once
// Names of the resource manager's global settings: which kinds of job may
// interrupt which others.
constexpr const char* RM_BACKUP_INTERRUPT_BACKUP = "RMBackupInterruptBackup";
constexpr const char* RM_RESTORE_INTERRUPT_OTHER_JOBS = "RMRestoreInterruptOtherJobs";
constexpr const char* RM_OTHER_JOBS_INTERRUPT_AUXCOPY = "RMOtherJobsInterruptAuxCopy";
