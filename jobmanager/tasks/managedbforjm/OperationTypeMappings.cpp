// Task codes (sub-task type and operation type, backup level, initiator)
// mapped to the codes the job's rows carry.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Proc/archChunkToReplicateAllowed.h"
#include "platform/db/DBtable.h"
#include "platform/task/EvTask.h"

#include <cstdio>
#include <map>

namespace {

// Option ids read from the job's task through getOptionBool and getOptionInt below.
constexpr unsigned long long kOptUseScalableResourceAllocation = 449788653;
constexpr unsigned long long kOptInventoryCrawlOpType = 140018;
constexpr unsigned long long kOptSwitchToLevel256 = 974354278;
constexpr unsigned long long kOptFla2Job = 300510029;
constexpr unsigned long long kOptFlaJob = 1458825153;

// The two results of task operation type 4003: 13 unless scalable allocation is on and the
// procedure does not hold it back.
constexpr int kAuxCopyOldStyle = 13;
constexpr int kAuxCopyScalable = 104;

// Sub-task type 1 (administrative); 4003 and 5025 are worked out apart.
const std::map<int, int>& adminOperationTypes()
{
    // Unlisted codes give 0 through lookup; several codes share a result, for example 4010 and
    // 4024 both give 33, and 4023 and 4035 both give 63.
    static const std::map<int, int> table = {
        {9, 91},     {4002, 11},  {4004, 17},  {4005, 21},  {4006, 20},  {4007, 31},  {4008, 26},  {4009, 32},
        {4010, 33},  {4011, 38},  {4013, 41},  {4014, 42},  {4015, 46},  {4016, 44},  {4017, 47},  {4018, 10},
        {4019, 36},  {4020, 35},  {4021, 62},  {4022, 53},  {4023, 63},  {4024, 33},  {4025, 64},  {4026, 67},
        {4027, 68},  {4028, 61},  {4029, 71},  {4030, 72},  {4031, 69},  {4032, 74},  {4033, 78},  {4035, 63},
        {4036, 80},  {4037, 81},  {4038, 85},  {4039, 86},  {4040, 88},  {4041, 89},  {4042, 93},  {4043, 95},
        {4045, 108}, {4046, 126}, {4047, 135}, {5000, 39},  {5008, 69},  {5009, 79},  {5010, 92},  {5013, 99},
        {5017, 125}, {5018, 107}, {5019, 111}, {5020, 113}, {5021, 119}, {5022, 124}, {5023, 134},
    };
    return table;
}

const std::map<int, int>& backupOperationTypes()
{
    // 5024 and 5027 map to 4 as 2 does; 4033 gives 78 here, the same result as in the
    // administrative table.
    static const std::map<int, int> table = {
        {2, 4}, {3, 51}, {4, 50}, {5, 58}, {6, 76}, {10, 87}, {4033, 78}, {4034, 75}, {5024, 4}, {5027, 4},
    };
    return table;
}

const std::map<int, int>& restoreOperationTypes()
{
    // Every listed code but 1006 maps to 5.
    static const std::map<int, int> table = {
        {1001, 5}, {1002, 5}, {1003, 5}, {1005, 5}, {1007, 5}, {3001, 5}, {1006, 48},
    };
    return table;
}

const std::map<int, int>& subTask4OperationTypes()
{
    // 5000 gives 39, as in the administrative table; 5001 to 5007 all give 4.
    static const std::map<int, int> table = {
        {5000, 39}, {5001, 4}, {5002, 4}, {5003, 4}, {5004, 4}, {5005, 4}, {5006, 4}, {5007, 4},
    };
    return table;
}

// A missing key gives 0, the same result as an unknown sub-task type.
int lookup(const std::map<int, int>& table, int key)
{
    const auto it = table.find(key);
    return it == table.end() ? 0 : it->second;
}

}  // namespace

int KMManageDBForJM::GetJmOperationType(TMMsg::SubTaskType subTaskType, int taskOpType, long long jobId)
{
    // Sub-task types 2, 3 and 4 are plain table lookups; only type 1 goes on to the special cases
    // below.
    switch (static_cast<int>(subTaskType)) {
    case 1:
        break;
    case 2:
        return lookup(backupOperationTypes(), taskOpType);
    case 3:
        return lookup(restoreOperationTypes(), taskOpType);
    case 4:
        return lookup(subTask4OperationTypes(), taskOpType);
    default:
        return 0;
    }

    if (taskOpType == 4003) {
        EvAdmTask task(static_cast<unsigned long long>(jobId), 0, nullptr);
        bool scalable = false;
        // A failed read is only logged; scalable stays false, and the job runs old style (13).
        if (task.getOptionBool(kOptUseScalableResourceAllocation, scalable, nullptr) != 0)
            m_event.DebugJob("GetJmOperationType", jobId, "Failed to get useScalable Resource Allocation option");
        if (!scalable)
            return kAuxCopyOldStyle;
        ArchChunkToReplicateAllowed proc(nullptr);
        proc.setValues(static_cast<int>(jobId));
        const int rc = getOneRow(&proc, false, -1, 0);
        // The row is read for the log line whatever rc is; the decision below trusts it only when
        // rc is 0.
        const ArchChunkToReplicateAllowed_t& row = *proc.getDataPtr();
        m_event.DebugJob(5, "GetJmOperationType", jobId, "retCode [%d] errorCode [%d] returnValue [%d]", rc,
                         row.errorCode, row.returnValue);
        // Only a successful call with both values 0 forces old style; rc 0, errorCode 0 and
        // returnValue 1 gives 104, and so does a failed call.
        if (rc == 0 && row.errorCode == 0 && row.returnValue == 0) {
            m_event.DebugJob(5, "GetJmOperationType", jobId,
                             "useScalable Resource Allocation option is set but as per ArchChunkToReplicateAllowed "
                             "procedure we should run old style auxcopy job.");
            return kAuxCopyOldStyle;
        }
        return kAuxCopyScalable;
    }

    if (taskOpType == 5025) {
        EvAdmTask task(static_cast<unsigned long long>(jobId), 0, nullptr);
        int actual = 0;
        // On a failed read, actual stays 0 and the result is 0.
        if (task.getOptionInt(kOptInventoryCrawlOpType, actual, nullptr) != 0)
            m_event.DebugJob("GetJmOperationType", jobId,
                             "Failed to get actual operation type of TASK_OPERATION_TYPE_INVENTORY_CRAWL");
        else
            m_event.DebugJob(5, "GetJmOperationType", jobId, "Found operation type: [%d]", actual);
        // The three codes give the results the administrative table holds for 4022, 5020 and 5022.
        switch (actual) {
        case 4022:
            return 53;
        case 5020:
            return 113;
        case 5022:
            return 124;
        default:
            return 0;
        }
    }

    // Every other administrative code comes from the table, with 0 when it is unlisted.
    return lookup(adminOperationTypes(), taskOpType);
}

int KMManageDBForJM::GetMappedBackupLevel(int taskLevel, int levelVariant, int appId, unsigned long long jobId)
{
    switch (taskLevel) {
    case 1:
        return 1;
    case 2: {
        int level = 2;
        // appId 0 skips both app-type checks, so the level stays 2.
        if (appId == 0)
            return level;
        EvBkpTask task(jobId, 0, nullptr);
        bool option = false;
        int appType = 0;
        // 256 only when the option reads without error, is true, and the app type is 81, 5 or 104.
        if (task.getOptionBool(kOptSwitchToLevel256, option, nullptr) == 0 && option &&
            GetAppTypeForAppID(appId, appType) == 0 && (appType == 81 || appType == 5 || appType == 104))
            level = 256;
        // The second lookup runs whatever the first decided; app type 47 with the option on gives
        // 8192, because 47 is not in the 256 list.
        appType = 0;
        if (GetAppTypeForAppID(appId, appType) == 0 && (appType == 50 || appType == 47))
            level = 8192;
        return level;
    }
    case 3:
        return 4;
    case 4:
        // levelVariant 1 gives 0x4000, 2 gives 128, and any other value gives 64.
        return levelVariant == 1 ? 0x4000 : levelVariant == 2 ? 128 : 64;
    case 5:
        return 512;
    case 6: {
        EvBkpTask task(jobId, 0, nullptr);
        bool option = false;
        // Same option as level 2 but with no app-type test: the option on gives 256; off, or a
        // failed read, gives 2.
        return task.getOptionBool(kOptSwitchToLevel256, option, nullptr) == 0 && option ? 256 : 2;
    }
    case 7: {
        JMAppMgr appMgr;
        char appNumber[64];
        // The pre-select key is "zorbit:appId", for example "2:15" for zorbit 2 and app 15; when
        // the lookup returns false the result is 0.
        std::snprintf(appNumber, sizeof appNumber, "%d:%d", JMAppMgr::getDefaultZorbitID(), appId);
        KMBkpLevel level = static_cast<KMBkpLevel>(0);
        return appMgr.GetPreSelectBackupLevel(appNumber, level) ? static_cast<int>(level) : 0;
    }
    case 8:
        return 0x800;
    case 9:
        return 0x1000;
    case 10:
        return 0x2000;
    case 11:
        return 0x20000;
    case 12:
        return 0x40000;
    case 15:
        return 0x200000;
    default:
        return 0;
    }
}

int KMManageDBForJM::GetMappedInitiatedFrom(int initiatedFrom)
{
    // Several sources collapse: 1 and 2 give 2, 4 and 8 give 1, 5 and 6 give 3, 3 gives 4, and
    // anything else gives 0.
    switch (initiatedFrom) {
    case 1:
    case 2:
        return 2;
    case 3:
        return 4;
    case 4:
    case 8:
        return 1;
    case 5:
    case 6:
        return 3;
    default:
        return 0;
    }
}

int KMManageDBForJM::GetSubOpType(int jobOpType, long long jobId, int taskId)
{
    // Only job operation type 53 has a sub-operation type; every other type gives 0.
    if (jobOpType != 53)
        return 0;
    // The task is opened by taskId; jobId serves only the log lines.
    EvAdmTask task(static_cast<unsigned long long>(taskId), 1, nullptr);
    bool fla2 = false;
    if (task.getOptionBool(kOptFla2Job, fla2, nullptr) != 0) {
        m_event.DebugJob(kDbTag, jobId, "Failed to check for FLA2 job.");
        return 0;
    }
    // FLA2 is tested first and wins: true gives 112 without reading the FLA option.
    if (fla2)
        return 112;
    int fla = 0;
    // A failed read of either option gives 0, the same result as neither flag being set.
    if (task.getOptionInt(kOptFlaJob, fla, nullptr) != 0) {
        m_event.DebugJob(kDbTag, jobId, "Failed to check for FLA job.");
        return 0;
    }
    // Any non-zero FLA value counts, giving 103.
    return fla != 0 ? 103 : 0;
}
