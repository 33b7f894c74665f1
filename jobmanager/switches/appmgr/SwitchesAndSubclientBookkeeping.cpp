// Setting switches read from the global settings, and per-subclient
// bookkeeping kept by the platform's subclient object.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"

#include "Db/Tbl/APP_SubClientProp.h"
#include "platform/db/DBtable.h"
#include "platform/db/Errors.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/Entities.h"
#include "platform/opwindow/OperationWindowRule.h"
#include "platform/settings/KMGlobalParam.h"

#include <atomic>
#include <strings.h>

namespace {

// Used as the log tag by isSynthFullFinishPendingSetBeforeThisJobStarted for both its debug and
// error lines.
constexpr const char* kSynthPendingTag = "isSynthFullFinishPendingSetBeforeThisJobStarted";

// -1 until read. Atomic: host threads may fill them at once, and a reader
// must never see a half-written value.
std::atomic<int> doNotUseIndexingTargetMediaAgent{-1};
std::atomic<int> enableSyntheticFullWithoutIncrementalBackup{-1};
std::atomic<int> enableIndexCopyForBLR{-1};

// The value read, or 0 when the read failed. A stored -1 stays "not read".
int cachedSwitch(std::atomic<int>& cache, const char* name)
{
    // Two threads that both find -1 each read the setting and store what they read; the later
    // store stays.
    int value = cache.load();
    if (value == -1) {
        if (KMGlobalParam().get(name, value, nullptr) != 0)
            value = 0;
        // A failed read is cached as 0 too, so the setting is not read again while the process
        // runs.
        cache.store(value);
    }
    return value;
}

// Any positive flag becomes 1; zero and negative flags, such as -1, become 0.
int onOff(int flag) { return flag > 0 ? 1 : 0; }

// The application's subclient, or null (logged). Our handle gives a subclient
// only once loaded; a missing one stays null.
Subclient* phaseSubclient(ApplicationId& app, EvEvent& event, long long jobId, unsigned long subclientId)
{
    (void)app.getApplicationId(nullptr);
    // The status of getApplicationId is discarded, so only a null subclient here stops the caller.
    Subclient* subclient = app.getSubclient(nullptr);
    if (subclient == nullptr)
        event.DebugJob(kAppMgrTag, jobId,
                       "JMAppMgr::populateDynamicPhasePercentages() Failed to get subclient conf [%lu]", subclientId);
    return subclient;
}

}  // namespace

// Returns 100 when the setting is missing or unreadable; a stored value, even 0 or a negative one,
// is returned as is.
long long JMAppMgr::getBackupOperationCountForDynOpWindow()
{
    int count = 100;
    if (KMGlobalParam().get("JMMaxBkpOpCountForMaintenance", count, nullptr) != 0)
        count = 100;
    return count;
}

bool JMAppMgr::getDonotStartSynthFullForDeConfClient()
{
    int value = 0;
    // Any read failure, KM_PROP_NOT_FOUND included, is logged at level 5 and gives false; a stored
    // non-zero value gives true.
    if (KMGlobalParam().get(JM_DO_NOT_START_SYNTH_ON_DE_CONF_CLIENT, value, nullptr) != 0) {
        m_event.DebugJob(5, kAppMgrTag, 0,
                         "KMGlobalParam::get(JM_DO_NOT_START_SYNTH_ON_DE_CONF_CLIENT) returned false");
        return false;
    }
    return value != 0;
}

// The setting is a do-not-use switch, so the answer is inverted: only a cached 1 disables it, and
// the 0 cached after a failed read leaves it enabled.
bool JMAppMgr::isUseOfIndexingMediaAgentEnabled()
{
    return cachedSwitch(doNotUseIndexingTargetMediaAgent, "JMDoNotUseIndexingTargetMediaAgent") != 1;
}

// These switches are on only for a cached value of exactly 1; a failed read caches 0 and leaves
// them off.
bool JMAppMgr::isEnableSyntheticFullWithoutIncrementalBackupSet()
{
    return cachedSwitch(enableSyntheticFullWithoutIncrementalBackup, "enableSyntheticFullWithoutIncrementalBackup") ==
           1;
}

bool JMAppMgr::isEnableIndexCopyForBLR() { return cachedSwitch(enableIndexCopyForBLR, "JMEnableIndexCopyForBLR") == 1; }

// The setting is read on each call, not cached. When it cannot be read, the caller's flag decides,
// inverted, so flag false gives true. A readable value counts only as true in any letter case, so
// TRUE enables and 1 does not; only failures other than KM_PROP_NOT_FOUND are logged.
bool JMAppMgr::isCheckVMClientJobActivityEnabled(long long jobId, bool flag)
{
    std::string value;
    const int rc = KMGlobalParam().get("checkVMClientJobActivity", value, nullptr);
    if (rc != 0) {
        if (rc != KM_PROP_NOT_FOUND)
            m_event.DebugJob(kAppMgrTag, jobId, "Failed to get property %s : error(%d)", "checkVMClientJobActivity",
                             rc);
        return !flag;
    }
    return strcasecmp(value.c_str(), "true") == 0;
}

// Percentages are read before timings, and a failure in the first skips the second;
// KM_PROP_NOT_FOUND from either counts as success. The three flags reach the subclient only as 0
// or 1, through onOff.
bool JMAppMgr::getDynamicPhasePercentages(long long jobId, unsigned long zorbitId, unsigned long subclientId,
                                          KMOpType opType, KMOpType subOpType, KMBkpLevel level, int flag1,
                                          int flag2, int flag3, std::string& percentages, std::string& timings,
                                          DBtran* tran)
{
    ApplicationId app(zorbitId, subclientId);
    Subclient* subclient = phaseSubclient(app, m_event, jobId, subclientId);
    if (subclient == nullptr)
        return false;
    int rc = subclient->getDynamicPhasePercentage(opType, subOpType, level, onOff(flag1), onOff(flag2), onOff(flag3),
                                                  percentages, tran);
    if (rc != 0 && rc != KM_PROP_NOT_FOUND) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::populateDynamicPhasePercentages() Failed to get dynamic phase percentages for "
                         "subclient [%lu]",
                         subclientId);
        return false;
    }
    rc = subclient->getDynamicPhaseTimings(opType, subOpType, level, onOff(flag1), onOff(flag2), onOff(flag3),
                                           timings, tran);
    if (rc != 0 && rc != KM_PROP_NOT_FOUND) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::populateDynamicPhasePercentages() Failed to get dynamic phase timings for subclient "
                         "[%lu]",
                         subclientId);
        return false;
    }
    return true;
}

bool JMAppMgr::setDynamicPhasePercentages(long long jobId, unsigned long zorbitId, unsigned long subclientId,
                                          KMOpType opType, KMOpType subOpType, KMBkpLevel level, int flag1,
                                          int flag2, int flag3, std::vector<int>& percentages, DBtran* tran)
{
    ApplicationId app(zorbitId, subclientId);
    Subclient* subclient = phaseSubclient(app, m_event, jobId, subclientId);
    if (subclient == nullptr)
        return false;
    // Unlike the getter, any non-zero status fails here, KM_PROP_NOT_FOUND included.
    if (subclient->setDynamicPhasePercentage(opType, subOpType, level, onOff(flag1), onOff(flag2), onOff(flag3),
                                             percentages, tran) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "JMAppMgr::populateDynamicPhasePercentages() Failed to set dynamic phase percentages [%lu]",
                         subclientId);
        return false;
    }
    return true;
}

// False when the application id cannot be resolved, the subclient is missing, the read fails or
// the flag is not set; the job id is not used.
bool JMAppMgr::isBkpCopyPendingAfterSynthFull(long long, unsigned long zorbitId, unsigned long subclientId)
{
    ApplicationId app(zorbitId, subclientId);
    if (app.getApplicationId(nullptr) != 0)
        return false;
    Subclient* subclient = app.getSubclient(nullptr);
    if (subclient == nullptr)
        return false;
    bool pending = false;
    return subclient->isBkpCopyPendingAfterSynthFull(pending, nullptr) == 0 && pending;
}

bool JMAppMgr::setBkpCopyPendingAfterSynthFull(long long, unsigned long zorbitId, unsigned long subclientId,
                                               bool value)
{
    ApplicationId app(zorbitId, subclientId);
    if (app.getApplicationId(nullptr) != 0)
        return false;
    Subclient* subclient = app.getSubclient(nullptr);
    // True only when the subclient exists and its write returns 0.
    return subclient != nullptr && subclient->setBkpCopyPendingAfterSynthFull(value, nullptr) == 0;
}

bool JMAppMgr::setLastBackupTime(long long jobId, unsigned long subclientId, long long time, DBtran* tran)
{
    // The subclient is built from its id alone, with no zorbit id; a non-zero status from the
    // write is logged against the job.
    Subclient subclient(subclientId);
    // The platform keeps a 32-bit time.
    const int rc = subclient.setLastBackupTime(static_cast<int>(time), tran);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Could not set last backup time to %ld for %lu ret = %d.", static_cast<long>(time),
                         subclientId, rc);
        return false;
    }
    return true;
}

bool JMAppMgr::isSynthFullFinishPendingSetBeforeThisJobStarted(long long jobId, unsigned int, unsigned long subclientId,
                                                               long long jobStartTime, DBtran*)
{
    // Looks up at most one row named SynthFullFinishPending for this subclient with value 1 and
    // modified 0, then compares its creation time with the job start.
    APP_SubClientProp prop(nullptr);
    prop.setIsolationType(4);
    prop.setTop(1);
    prop.setWhere("componentNameId = %ld AND attrName = N'SynthFullFinishPending' AND attrVal = N'1' AND modified = 0",
                  static_cast<long>(subclientId));
    const int rc = getOneRow(&prop, false, -1, 0);
    // The comparison is strict: a property created at the same time as the job start gives false.
    if (rc == 0)
        return prop.getDataPtr()->created < jobStartTime;
    // No row is the ordinary not-set case, logged at debug level 5; any other status is logged as
    // a database error; both return false.
    if (rc == DB_NO_DATA)
        m_event.DebugJob(5, kSynthPendingTag, jobId, "SynthFullFinishPending prop is not set on this subclient");
    else
        m_event.Error(kSynthPendingTag, "Database error while fetching rows from App_SubclientProp table, Error = [%s].",
                      DBtable::getErrorStr(rc).c_str());
    return false;
}

// Returns an int, 1 when the operation may run and 0 when it is held; only the entity is asked,
// the zorbit id is ignored, and a store error counts as allowed.
int JMAppMgr::chkDataAnalyticsOperationWindow(unsigned long, unsigned long entityId, KMAppType appType,
                                              EvMessageContainer& message, unsigned long furtherId1,
                                              unsigned long furtherId2, unsigned long furtherId3,
                                              unsigned long trailingValue)
{
    OperationWindowRule rule;
    bool allowed = true;
    bool ruleFoundAtEntity = false;
    OpwindowRuleLevel level = static_cast<OpwindowRuleLevel>(0);
    // Code 0x10000 is the code kAdminOps gives operation types 103, 112, 130, 143, 152 and 153,
    // and the level-0 id below matches their message id.
    if (rule.IsOperationAllowed(entityId, static_cast<unsigned long>(appType), 0x10000, furtherId1, furtherId2,
                                furtherId3, allowed, ruleFoundAtEntity, level, nullptr, nullptr,
                                static_cast<long>(trailingValue)) != 0)
        return 1;
    if (allowed)
        return 1;
    int id;
    switch (static_cast<int>(level)) {
    case 0: id = 0x1300077A; break;
    case 1: id = 0x13000898; break;
    case 2: id = 0x13000899; break;
    case 4: id = 0x1300089B; break;
    case 5: id = 0x13000897; break;
    case 6: id = 0x1300089C; break;
    case 7: id = 0x1300089D; break;
    case 8: id = 0x130008DB; break;
    default: id = 0x1300089A; break;
    }
    message.SetMessageID(id, true);
    message.SetMessageType(600);
    return 0;
}
