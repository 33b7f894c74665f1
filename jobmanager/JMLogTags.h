#pragma once
// The tag of the facades' database log lines, ten columns wide as the job
// manager's log readers expect.
inline constexpr const char kDbTag[] = "Database  ";
// The configuration facade's own lines, and the job server's.
inline constexpr const char* kAppMgrTag = "AppManager";
inline constexpr const char* kJobServerTag = "JobSvr Obj";
// The job statistics lines, ten columns wide too.
inline constexpr const char* kStatsTag = "JM Stats  ";
