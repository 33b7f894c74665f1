// Job priorities: the client, agent-type and operation digits, the combined
// priorities of a few operations, and a subclient's dynamic-priority data.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"

#include "Db/Proc/JMGetClientPriority.h"
#include "Db/Proc/JMGetDynamicPriorityConfig.h"
#include "platform/db/DBtable.h"
#include "objmodel/Entities.h"
#include "platform/settings/KMGlobalParam.h"
#include "platform/settings/KMPrioritySettings.h"

#include <initializer_list>
#include <string>

namespace {

// The setting that holds an operation type's priority, and its default.
struct OperationPriority {
    // The op types that share this setting and this default.
    std::initializer_list<int> opTypes;
    const char* setting;  // null: no setting, the default without a log
    // Value returned when the setting read fails. For a row with no setting, it is returned
    // directly.
    int whenMissing;
};

// Read in order, and the first row that lists the op type decides the result. For example, op 12
// reads JM_INDEX_RESTORE_OP_PRIORITY and gives 9 if the read fails. Op 26, in the last row, gives
// 9 without reading any setting.
const OperationPriority kOperationPriorities[] = {
    {{4, 18, 22, 23, 24, 30, 43, 50, 51, 59, 60, 65, 70, 78, 87, 98, 109}, JM_BACKUP_OP_PRIORITY, 1},
    {{5, 15, 16, 19, 27, 34, 37, 40, 45, 48, 49, 52, 54, 55, 66, 105}, JM_RESTORE_OP_PRIORITY, 0},
    {{11}, JM_TXDR_OP_PRIORITY, 0},
    {{12}, JM_INDEX_RESTORE_OP_PRIORITY, 9},
    {{13, 104}, JM_AUX_COPY_OP_PRIORITY, 2},
    {{14}, JM_SYNTH_FULL_OP_PRIORITY, 9},
    {{20}, JM_MEDIAEXPORT_OP_PRIORITY, 6},
    {{21}, JM_MEDIAINVENTORY_OP_PRIORITY, 6},
    {{25}, JM_LKOUTLOOKRST_OP_PRIORITY, 2},
    {{29}, JM_PERSISTENT_RECOVERY_OP_PRIORITY, 2},
    {{31}, JM_ARCH_CHECK_OP_PRIORITY, 3},
    {{32}, JM_TAPE_ERASE_OP_PRIORITY, 4},
    {{38}, JM_ERASE_MIGRATED_OP_PRIORITY, 3},
    {{41}, JM_DRIVE_VALIDATION_OP_PRIORITY, 6},
    {{42}, JM_DRIVE_CLEANING_OP_PRIORITY, 6},
    {{44}, JM_ERASE_BACKUP_OP_PRIORITY, 3},
    {{46}, JM_STAMP_MEDIA_OP_PRIORITY, 0},
    {{53}, JM_OFFLINECONTENTINDEX_OP_PRIORITY, 2},
    {{57}, JM_ONLINECONTENTINDEX_OP_PRIORITY, 1},
    {{58}, JM_SRM_OP_PRIORITY, 1},
    {{64}, JM_INFOMGMT_OP_PRIORITY, 1},
    {{74}, JM_MEDIA_REFRESHING_OP_PRIORITY, 4},
    {{10, 26, 33, 35, 36, 39, 47, 61, 63, 67, 68, 69, 79, 80, 81, 85, 92, 93, 95, 111, 113, 125, 126, 135}, nullptr, 9},
};

// The combined-priority setting of an operation type, and what a missing
// setting gives; returnAtOnce: 0 without touching the leading digit.
struct CombinedPriority {
    std::initializer_list<int> opTypes;
    const char* setting;
    int whenMissing;
    // When true, a failed read makes getCombinedPriority return 0 at once, with leadingDigit left
    // as the caller had it.
    bool returnAtOnce;
};

// Scanned to its end without stopping, so if an op type were listed twice, the later row would
// win. An op type missing here, such as 4, gets 166.
const CombinedPriority kCombinedPriorities[] = {
    {{13, 104}, JM_AUX_COPY_COMBINED_PRIORITY, 0, true},
    {{29}, JM_PERSISTENT_RECOVERY_COMBINED_PRIORITY, 166, false},
    {{31}, JM_ARCH_CHECK_COMBINED_PRIORITY, 0, false},
    {{64}, JM_INFOMGMT_COMBINED_PRIORITY, 0, false},
    {{74}, JM_MEDIA_REFRESHING_COMBINED_PRIORITY, 0, true},
    {{80}, JM_DEDUP_RECON_COMBINED_PRIORITY, 1, false},
};

// Linear search of the list.
bool listed(std::initializer_list<int> values, int value)
{
    for (int v : values)
        if (v == value)
            return true;
    return false;
}

} // namespace

// Always returns true. On a failed read, the client gets KM_DEFAULT_CLIENT_PRIORITY; the first
// argument is ignored.
bool JMAppMgr::getClientPriority(unsigned long, unsigned long clientId, int* priority)
{
    JMGetClientPriority proc(nullptr);
    proc.setValues(static_cast<int>(clientId));
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, 0, "Unable to get job priority for client [%lu]. Reason : [%d- %s].", clientId, rc,
                         DBtable::getErrorStr(rc).c_str());
        *priority = KM_DEFAULT_CLIENT_PRIORITY;
    } else {
        *priority = proc.getDataPtr()->outPriority;
        m_event.DebugJob(3, kAppMgrTag, 0, "Got job priority [%d] for client [%lu].", *priority, clientId);
    }
    return true;
}

bool JMAppMgr::getAppPriority(KMAppType appType, int* priority)
{
    KMGlobalParam settings;
    const int type = static_cast<int>(appType);
    // The agent type is passed to the settings as its int value; success is code 0.
    if (settings.getAppPriority(type, *priority, nullptr) == 0)
        return true;
    m_event.error("Failed to get Priority %s", "");
    return false;
}

int JMAppMgr::getDefaultPriority()
{
    KMGlobalParam settings;
    // Starts at 9, which is the result when the read leaves it unchanged.
    int priority = 9;
    settings.get(JM_DEFAULT_OP_PRIORITY, priority, nullptr);
    return priority;
}

int JMAppMgr::getPrioPrecedence()
{
    KMGlobalParam settings;
    int precedence = 0;
    settings.get(JOB_PRIORITY_PRECEDENCE_PARAM, precedence, nullptr);
    return precedence;
}

// Example: op 13 reads JM_AUX_COPY_OP_PRIORITY and returns the value read, or 2 if the read fails.
// An op in no row, such as 3, is logged and gets 9.
int JMAppMgr::getOperationPriority(KMOpType opType)
{
    const int type = static_cast<int>(opType);
    for (const OperationPriority& row : kOperationPriorities) {
        if (!listed(row.opTypes, type))
            continue;
        if (row.setting == nullptr)
            return row.whenMissing;
        KMGlobalParam settings;
        int priority = 9;
        return settings.get(row.setting, priority, nullptr) == 0 ? priority : row.whenMissing;
    }
    m_event.DebugJob(kAppMgrTag, 0, "JMAppMgr::getOperationPriority(), INVALID OPTYPE %d SPECIFIED.", type);
    return 9;
}

int JMAppMgr::getCombinedPriority(KMOpType opType, int& leadingDigit)
{
    const int type = static_cast<int>(opType);
    // 166 is the result for an op type in no row of the combined table, and also the start value
    // handed to the settings read.
    int value = 166;
    const CombinedPriority* chosen = nullptr;
    for (const CombinedPriority& row : kCombinedPriorities)
        if (listed(row.opTypes, type))
            chosen = &row;
    if (chosen == nullptr) {
        m_event.DebugJob(kAppMgrTag, 0, "JMAppMgr::getOperationPriority(), INVALID OPTYPE %d SPECIFIED.", type);
    } else {
        KMGlobalParam settings;
        // On a failed read, op 29 falls back to 166 and op 80 to 1, while ops 13, 104 and 74
        // return 0 at once.
        if (settings.get(chosen->setting, value, nullptr) != 0) {
            if (chosen->returnAtOnce)
                return 0;
            value = chosen->whenMissing;
        }
    }
    leadingDigit = value;
    // Keeps dividing by 10 until one digit is left: 245 gives 24 and then 2. A value below 10,
    // including a negative one, is its own leading digit.
    while (leadingDigit >= 10)
        leadingDigit /= 10;
    return value;
}

// Returns 1 and leaves prio untouched when the read fails or the value is outside 1..999. It
// returns 0 after filling all four fields.
int JMAppMgr::getCombPriorityForExtnRetetnionJobs(JMPriorityReturn& prio)
{
    KMGlobalParam settings;
    // Read aside: an invalid value must not replace the caller's priority.
    int value = 0;
    if (settings.get(JM_EXND_RTN_COMBINED_PRIORITY, value, nullptr) != 0) {
        m_event.DebugJob(5, kAppMgrTag, 0,
                         " getCombPriorityForExtnRetetnionJobs() Database error occurred while fetching extended "
                         "retention priority. So proceeding with the existing priority");
        return 1;
    }
    if (value <= 0 || value > 999) {
        m_event.DebugJob(kAppMgrTag, 0,
                         " getCombPriorityForExtnRetetnionJobs() Invalid priority value [%d]. So proceeding with the "
                         "existing priority",
                         value);
        return 1;
    }
    prio.combPriority = value;
    // Example: for 352, units is 2 and tens is 5. With precedence 1, the app priority is 2 and the
    // client priority is 5; otherwise the two are swapped. The op priority is 352 / 100 = 3.
    const int units = value % 10, tens = value / 10 % 10;
    // The precedence setting is read again on every call.
    if (getPrioPrecedence() == 1) {
        prio.appPriority = units;
        prio.clientPriority = tens;
    } else {
        prio.clientPriority = units;
        prio.appPriority = tens;
    }
    prio.opPriority = value / 100;
    return 0;
}

// The transaction argument is ignored, and jobId serves only the log. The row is chosen by app,
// backup level and op type. On false the outputs keep their old values.
bool JMAppMgr::GetDynamicPriorityConfig(long long jobId, unsigned long appId, KMOpType opType, KMBkpLevel bkpLevel,
                                        unsigned long& estimatedRunTime, unsigned long& strikeCount,
                                        bool& isSLAMissed, DBtran*)
{
    JMGetDynamicPriorityConfig proc(nullptr);
    proc.setValues(static_cast<int>(appId), static_cast<int>(bkpLevel), static_cast<int>(opType));
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to execute procedure JMGetDynamicPriorityConfig. ErrorCode [%d]. ErrorString[%s].",
                         rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    const JMGetDynamicPriorityConfig_t& row = *proc.getDataPtr();
    isSLAMissed = row.IsSLAMissed != 0;
    estimatedRunTime = static_cast<unsigned long>(static_cast<long>(row.EstimatedRunTime));
    strikeCount = static_cast<unsigned long>(static_cast<long>(row.StrikeCount));
    return true;
}

// The result is not returned; a failure of the subclient update is only logged.
void JMAppMgr::setComputeDynamicPriorityConfig(long long jobId, unsigned long appId, bool compute, DBtran* tran)
{
    m_event.DebugJob(5, "setComputeDynamicPriorityConfig", jobId, " value = [%d]", compute ? 1 : 0);
    Subclient subclient(appId);
    const int rc = subclient.setComputeDynamicPrioritySet(compute, tran);
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to set compute dynamic priority for subclient [%ld] ret = [%d]",
                         static_cast<long>(appId), rc);
}
