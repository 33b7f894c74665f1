#pragma once
// Types of the other live-job lookups, and the plain functions with C linkage
// that callers without a facade object use (each answers 1 or 0).
#include "platform/msg/JMNWBkpReq90.h"
#include "platform/msg/KMJobEnums.h"

#include <string>

class DBtran;

extern "C" {
int GetJobTypeForJobID(long long jobId, KMOpType* opType, int zorbitId);
int getTaskIDForJob(long long jobId, unsigned long* taskId);
int getClientIdForJob(long long jobId, unsigned long* clientId, DBtran* tran);
int writeBackupJobDatabaseRecord(JMNWBkpReq90* request, long timeStamp);
int updateAdminJobStreams(long long jobId, int noOfStreams, int noOfStreamsAllocated);
int GetMAInUseForBackupJob(long long jobId, std::string* mediaAgent, unsigned long zorbitId);
}
