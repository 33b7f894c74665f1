#pragma once
// Types of the one-row readers of a job's tables (the families' row structs).
class DBtran;
struct JMJobInfo_t;
struct JMJobStats_t;
struct JMBkpJobInfo_t;
struct JMRstJobInfo_t;
struct JMAdminJobInfoTable_t;
struct JMJobControlInfo_t;
struct JMBkpStats_t;
struct JMRestoreStats_t;
struct JMAdminJobStatsTable_t;
