#pragma once
// Request and result records of the replication manager's calls
// (objmodel/ReplicationMgr.h). Members it does not fill keep positional names.
#include <string>

struct ReplicationPolicyV3Record_t {
    int policyId = -1;
    std::string policyName;
    int attribute = -1;
    bool multipleDestination = false;
    int snapEngineId = -1;
    int copyManagerType = -1;
    int value5 = -1;
    bool flag2 = false;
    int value6 = 0;
    int value7 = 0;
    int value8 = 0;
};

struct QueryReplicationPolicyV3ByIdRet_t {
    std::string errorString;
    ReplicationPolicyV3Record_t policy;
};

struct SnapEngineInfo42Record_t {
    int engineId = -1;
    std::string engineName;
    bool flag1 = false;
    bool flag2 = false;
    bool flag3 = false;
    bool flag4 = false;
    std::string text2;
    std::string text3;
    std::string text4;
    std::string text5;
    std::string text6;
    std::string text7;
    int engineType = 0;
    int value3 = 0;
};

struct QuerySnapEngineInfo42Args_t {
    int engineId = -1;
};

struct QuerySnapEngineInfo42Ret_t {
    SnapEngineInfo42Record_t engineInfo;
    std::string errorString;
};

// The calls on the volumes and snapshots of one job.
struct UnlockVolumesByJobIdArgs_t {
    long long jobId = 0;
};
struct FreeWRVolumesByJobIdArgs_t {
    long long jobId = 0;
};
struct UnmountSnapshotsByJobIdArgs_t {
    long long jobId = 0;
};

// errorCode is meaningful only after a failed call; it starts at 0 so that
// it is never read indeterminate.
struct UnlockVolumesByJobIdRet_t {
    std::string errorString;
    int errorCode = 0;
};
struct FreeWRVolumesByJobIdRet_t {
    std::string errorString;
    int errorCode = 0;
};
struct UnmountSnapshotsByJobIdRet_t {
    std::string errorString;
    int errorCode = 0;
};
