#pragma once
// Types of the task manager's job submission status and synthetic-full
// requests.

// A job's submission status, as kept in TM_Jobs.status.
enum KMJobSubmissionStatus : int {};

// Display texts of KMJobSubmissionStatus, indexed by the value (0 to 3).
extern const char* const KMJobSubmissionStatusStr[4];
