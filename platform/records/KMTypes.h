#pragma once
// The platform's int-valued codes that cross the library's interfaces. Only
// the numbers mean anything (they are what the job and configuration tables
// store), so the enumerations name no values; a value is written as
// static_cast<KMOpType>(4) and read back with static_cast<int>.

enum KMOpType : int {};       // operation type of a job (4 backup, 14 synthetic full, 59 snapshot...)
enum KMBkpLevel : int {};     // backup level (1 full, 2 incremental, 4 differential, 64 synthetic full...)
enum KMAppType : int {};      // agent type of an application
enum KMJobStatus : int {};    // status of a completed job (1, 3 and 14 count as successful)
enum KMClearReason : int {};  // why a backup reference time was last changed or removed
