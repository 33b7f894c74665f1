#pragma once
// The replication manager as the job manager reaches it: replication
// policies and snapshot engines are rows of our own (RMReplicationPolicy,
// RMSnapEngine), read on the calling thread. The volume calls of a job reach
// no snapshot engine here: each records what was asked, for
// kmrepl::recordedCalls, and answers success unless the host (or a test)
// made that operation fail with kmrepl::failOperation.
#include "objmodel/ReplicationRecords.h"

#include <string>
#include <vector>

class DBtran;

struct QueryReplicationPolicyV3ByIdArgs_t {
    int policyId = -1;
};

namespace kmrepl {

// One volume call: "UnlockVolumesByJobId", "FreeWRVolumesByJobId" or
// "UnmountSnapshotsByJobId", the job and the caller's text (free only).
struct VolumeCall {
    std::string operation;
    long long jobId = 0;
    std::string text;
};

// Every later call of that operation fails with the code and text.
void failOperation(const std::string& operation, int errorCode, const std::string& errorText);
// No failures, no calls recorded (process-wide; safe from any thread).
void reset();
std::vector<VolumeCall> recordedCalls();

}  // namespace kmrepl

class ReplicationMgr {
public:
    ReplicationMgr() = default;

    // 1 with the policy's record (id, name, attribute, snapshot engine,
    // multiple-destination flag, copy-manager type); 0 with the reason in
    // the error text when there is no such policy or it cannot be read.
    int QueryReplicationPolicy(const QueryReplicationPolicyV3ByIdArgs_t& args, QueryReplicationPolicyV3ByIdRet_t& ret);
    // Non-zero with the engine's record (id, name, type); 0 with the reason.
    int QuerySnapEngineInfo(const QuerySnapEngineInfo42Args_t& args, QuerySnapEngineInfo42Ret_t& ret);

    // 1 when done; 0 with the error code and text in the result.
    int UnlockVolumesByJobId(const UnlockVolumesByJobIdArgs_t& args, UnlockVolumesByJobIdRet_t& ret, DBtran* tran);
    int FreeWRVolumesByJobId(const FreeWRVolumesByJobIdArgs_t& args, FreeWRVolumesByJobIdRet_t& ret, DBtran* tran,
                             const std::string& text);
    int UnmountSnapshotsByJobId(const UnmountSnapshotsByJobIdArgs_t& args, UnmountSnapshotsByJobIdRet_t& ret,
                                DBtran* tran);
};
