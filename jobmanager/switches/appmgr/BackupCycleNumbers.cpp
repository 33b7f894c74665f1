// Backup cycle numbers and cycle flags of subclients, and the submission of
// synthetic fulls for turbo and reference-copy subclients.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/ReadTran.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/JobIdColumns.h"

#include "platform/db/DBtable.h"
#include "objmodel/ApplicationId.h"
#include "platform/task/EvTask.h"

namespace {

using jm::ReadTran;

// The subclient of the loaded application, or null.
SubclientConf* ownedSubclient(ApplicationId& app)
{
    // The application is loaded with a null transaction, and getSubclient is called only when that
    // load returns 0. Any other result gives null, so callers cannot tell a failed load from a
    // missing subclient.
    return app.getApplicationId(nullptr) == 0 ? app.getSubclient(nullptr) : nullptr;
}

}  // namespace

// Returns the full-backup cycle number of the application, or -1 when loading the application or
// reading the number fails. The lookup and the read both use the transaction that read.get()
// yields for tran.
long long JMAppMgr::getBackupCycleNumber(unsigned long zorbitId, unsigned long appId, DBtran* tran, long long jobId)
{
    ApplicationId app(zorbitId, appId);
    ReadTran read(tran);
    int rc = app.getApplicationId(read.get());
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Could not get application for getBackupCycleNumber for appId = %lu, ret = %d", appId, rc);
        return -1;
    }
    unsigned long number = 0;
    rc = app.getFullBackupCycleNum(number, read.get());
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Could not get getFullBackupCycleNum for appId = %lu, ret = %d", appId, rc);
        return -1;
    }
    // The unsigned count is returned as signed so that -1 can mark failure; a stored count above
    // the long long range would come back negative.
    return static_cast<long long>(number);
}

// Loads the application named by appNumber and bumps its full-backup cycle number in tran. The
// increment is skipped when the load fails, and false covers both failures.
bool JMAppMgr::incrementBackupCycleNumber(std::string appNumber, DBtran* tran)
{
    ApplicationId app(appNumber);
    return app.getApplicationId(tran) == 0 && app.incrementFullBackupCycleNum(tran) == 0;
}

// Reads the non-full cycle number the same way getBackupCycleNumber reads the full one. Failure
// here returns 0, which a caller cannot tell from a stored value of 0.
unsigned long JMAppMgr::getBackupCycleNumberSequence(unsigned long zorbitId, unsigned long appId, long long jobId,
                                                     DBtran* tran)
{
    ApplicationId app(zorbitId, appId);
    ReadTran read(tran);
    int rc = app.getApplicationId(read.get());
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Could not get application for getBackupCycleNumberSequence for appId = %lu, ret = %d", appId,
                         rc);
        return 0;
    }
    unsigned long number = 0;
    rc = app.getNonFullBackupCycleNum(number, read.get());
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Could not get getBackupCycleNumberSequence for appId = %lu, ret = %d", appId, rc);
        return 0;
    }
    return number;
}

// Overwrites the non-full cycle number with value; true only when both the load and the write
// return 0.
bool JMAppMgr::setBackupCycleNumberSequence(std::string appNumber, unsigned long value, DBtran* tran)
{
    ApplicationId app(appNumber);
    return app.getApplicationId(tran) == 0 && app.setNonFullBackupCycleNum(value, tran) == 0;
}

// Same pattern as incrementBackupCycleNumber, applied to the non-full cycle number.
bool JMAppMgr::incrementBackupCycleNumberSequence(std::string appNumber, DBtran* tran)
{
    ApplicationId app(appNumber);
    return app.getApplicationId(tran) == 0 && app.incrementNonFullBackupCycleNum(tran) == 0;
}

// The first argument is unnamed and ignored. The flag is written through ownedSubclient, so no
// caller transaction takes part.
bool JMAppMgr::setVerifySyntheticFullOnSubclient(long long, unsigned long zorbitId, unsigned long subclientId)
{
    ApplicationId app(zorbitId, subclientId);
    SubclientConf* subclient = ownedSubclient(app);
    // Short-circuit: a null subclient returns false before any write is attempted.
    return subclient && subclient->setVerifySyntheticFull(nullptr) == 0;
}

bool JMAppMgr::clearVerifySyntheticFullOnSubclient(long long, unsigned long zorbitId, unsigned long subclientId)
{
    ApplicationId app(zorbitId, subclientId);
    SubclientConf* subclient = ownedSubclient(app);
    return subclient && subclient->clearVerifySyntheticFull(nullptr) == 0;
}

// True only when the subclient exists, the read succeeds and the stored value is positive. A
// failed read, zero or a negative value all give false.
bool JMAppMgr::getVerifySyntheticFullOnSubclient(long long, unsigned long zorbitId, unsigned long subclientId)
{
    ApplicationId app(zorbitId, subclientId);
    SubclientConf* subclient = ownedSubclient(app);
    long value = 0;
    return subclient && subclient->getVerifySyntheticFull(value, nullptr) == 0 && value > 0;
}

// Same shape as getVerifySyntheticFullOnSubclient: pending starts false, so any failure reports
// the finish as not pending.
bool JMAppMgr::isSynthFullFinishPending(long long, unsigned long zorbitId, unsigned long subclientId)
{
    ApplicationId app(zorbitId, subclientId);
    SubclientConf* subclient = ownedSubclient(app);
    bool pending = false;
    return subclient && subclient->isSynthFullFinishPending(pending, nullptr) == 0 && pending;
}

// Writes value in either direction; false means the subclient could not be found or the write
// failed.
bool JMAppMgr::setSynthFullFinishPending(long long, unsigned long zorbitId, unsigned long subclientId, bool value)
{
    ApplicationId app(zorbitId, subclientId);
    SubclientConf* subclient = ownedSubclient(app);
    return subclient && subclient->setSynthFullFinishPending(value, nullptr) == 0;
}

// A failed read is logged and reported as false, so callers treat an unknown state the same as no
// forced differential.
bool JMAppMgr::getForceToDifferential(long long jobId, unsigned long subclientId, DBtran* tran)
{
    bool force = false;
    const int rc = Subclient(subclientId).isForceDifferentialOnNextBackup(force, tran);
    if (rc != 0) {
        // Resets force to false in case the callee set it before failing.
        force = false;
        m_event.DebugJob(kAppMgrTag, jobId, "Could not get force to differential for %lu ret = %d.", subclientId, rc);
    }
    return force;
}

// Returns false only on a nonzero rc from the write; the log prints value as 1 or 0.
bool JMAppMgr::setForceToDifferential(long long jobId, unsigned long subclientId, bool value, DBtran* tran)
{
    bool result = true;
    const int rc = Subclient(subclientId).setForceDifferentialOnNextBackup(value, tran);
    if (rc != 0) {
        result = false;
        m_event.DebugJob(kAppMgrTag, jobId, "Could not set force to differential to %d for %lu ret = %d.",
                         value ? 1 : 0, subclientId, rc);
    }
    return result;
}

unsigned long JMAppMgr::getCurrentCycleTypeFlag(long long jobId, unsigned long subclientId, DBtran* tran)
{
    // type starts at 1, so 1 comes back whenever getCurrentCycleType does not set it, e.g. after a
    // failure, which is logged but not reported to the caller.
    unsigned long type = 1;
    const int rc = Subclient(subclientId).getCurrentCycleType(type, tran);
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get current cycle type for subclient [%ld] ret = [%d]",
                         static_cast<long>(subclientId), rc);
    // Logs the returned value on every call, whether or not the read succeeded.
    m_event.DebugJob(5, "getCurrentCycleTypeFlag", jobId, " nCycleType = [%lu]", type);
    return type;
}

// Logs the requested value before writing; a failed write is only logged, and the caller gets no
// result.
void JMAppMgr::setCurrentCycleTypeFlag(long long jobId, unsigned long subclientId, unsigned long value, DBtran* tran)
{
    m_event.DebugJob(5, "setCurrentCycleTypeFlag", jobId, " value = [%ld]", static_cast<long>(value));
    const int rc = Subclient(subclientId).setCurrentCycleType(value, tran);
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to set current cycle type for subclient [%ld] ret = [%d]",
                         static_cast<long>(subclientId), rc);
}

bool JMAppMgr::IsIncrementalImageMode(long long jobId, unsigned long subclientId, DBtran* tran)
{
    unsigned long flag = 0;
    const int rc = Subclient(subclientId).getUseIncremental(flag, tran);
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get Incremental image mode flag for subclient [%ld] ret = [%d]",
                         static_cast<long>(subclientId), rc);
    m_event.DebugJob(5, "IsIncrementalImageMode", jobId, " nFlag = [%lu]", flag);
    // Any nonzero stored flag counts as incremental image mode; flag starts at 0, so a failed read
    // yields false.
    return flag != 0;
}

// fast starts false, so a failed read gives false after logging; the value is logged on every
// call.
bool JMAppMgr::getFastIncrementalForCurrentCycle(long long jobId, unsigned long subclientId, DBtran* tran)
{
    bool fast = false;
    const int rc = Subclient(subclientId).getFastIncrementalForCycle(fast, tran);
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Failed to get current cycle fast incremental for subclient [%ld] ret = [%d]",
                         static_cast<long>(subclientId), rc);
    m_event.DebugJob(5, "getFastIncrementalForCurrentCycle", jobId, " isFastIncr = [%d]", fast ? 1 : 0);
    return fast;
}

// Write errors are only logged; nothing tells the caller the write failed.
void JMAppMgr::setFastIncrementalForCurrentCycle(long long jobId, unsigned long subclientId, bool value, DBtran* tran)
{
    m_event.DebugJob(5, "setFastIncrementalForCurrentCycle", jobId, " value = [%d]", value ? 1 : 0);
    const int rc = Subclient(subclientId).setFastIncrementalForCycle(value, tran);
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Failed to set current cycle fast incremental option for subclient [%ld] ret = [%d]",
                         static_cast<long>(subclientId), rc);
}

// Same read pattern: enabled starts false, and a failure is logged, not returned.
bool JMAppMgr::IsFastIncrementalEnabled(long long jobId, unsigned long subclientId, DBtran* tran)
{
    bool enabled = false;
    const int rc = Subclient(subclientId).getIsFastIncrementalEnabled(enabled, tran);
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Failed to get fast incremental enabled flag for subclient [%ld] ret = [%d]",
                         static_cast<long>(subclientId), rc);
    m_event.DebugJob(5, "IsFastIncrementalEnabled", jobId, " fastIncr = [%d]", enabled ? 1 : 0);
    return enabled;
}

void JMAppMgr::setFastIncrementalOption(long long jobId, unsigned long subclientId, unsigned long value, DBtran* tran)
{
    m_event.DebugJob(5, "setFastIncrementalOption", jobId, " value = [%ld]", static_cast<long>(value));
    // The unsigned option is narrowed to a boolean: 0 disables, and any other value, e.g. 2,
    // enables.
    const int rc = Subclient(subclientId).setIsFastIncrementalEnabled(value != 0, tran);
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Failed to set current cycle fast incremental option for subclient [%ld] ret = [%d]",
                         static_cast<long>(subclientId), rc);
}

// Submits a synthetic full job when the subclient is turbo or reference-copy and a first job is
// recorded for it. Returns true both when a job is submitted and when there is nothing to submit,
// and false on any lookup or submission error.
bool JMAppMgr::submitSyntheticFullForSC(unsigned long subclientId, DBtran* tran)
{
    const char* const tag = "submitSyntheticFullForSC";
    const long id = static_cast<long>(subclientId);
    // The task is built before any check and is used only on the two submission paths.
    EvTask task(0, 0, nullptr, false);
    // The subclient is looked up under kLocalZorbit, while the last successful job below is
    // queried with getDefaultZorbitID().
    ApplicationId app(kLocalZorbit, subclientId);
    KMManageDBForJM history;

    SubclientConf* subclient = app.getApplicationId(tran) == 0 ? app.getSubclient(tran) : nullptr;
    if (!subclient) {
        m_event.Debug(tag, "Failed to construct ApplicationID object for subclient [%ld].", id);
        return false;
    }
    bool turbo = false;
    // Both the turbo and the reference-copy flags are read before branching, so a failure reading
    // the reference-copy flag aborts even a turbo subclient.
    int rc = subclient->isSubClientTurbo(turbo, tran);
    if (rc != 0) {
        m_event.Debug(tag, "Error: Failed to check if subclient [%ld] is in Turbo Mode. ErrorCode [%d]", id, rc);
        return false;
    }
    bool refCopy = false;
    rc = subclient->isReferenceCopySubclient(refCopy, tran);
    if (rc != 0) {
        m_event.Debug(tag, "Error: Failed to check if subclient [%ld] is refCopy Subclient. ErrorCode [%d]", id, rc);
        return false;
    }
    // Neither kind applies, so there is nothing to do, and this counts as success.
    if (!turbo && !refCopy) {
        m_event.DebugLvl(3, tag, "Subclient [%lu] is not a turbo/reference copy subclient.", subclientId);
        return true;
    }
    // A subclient that is both turbo and reference-copy takes only this branch and returns from
    // it.
    if (turbo) {
        long long firstJobId = 0;
        if (subclient->getFirstJobIdForTurbo(firstJobId, tran) != 0) {
            m_event.Debug(tag, "Error: Failed to get the first job id for turbo subclient [%ld].", id);
            return false;
        }
        // A first job id of 0 means no turbo job has run yet, so there is no backup to build on;
        // this counts as success.
        if (firstJobId == 0) {
            m_event.Debug(tag, "No turbo job has been run for subclient [%lu]. Skipping synthetic full...", subclientId);
            return true;
        }
        long long jobId = 0;
        KMBkpLevel level = static_cast<KMBkpLevel>(0);
        // The level of the last successful backup job decides the full argument passed to
        // startSyntheticFullJob.
        rc = history.getLastSuccessfulBackupJob(static_cast<int>(subclientId), getDefaultZorbitID(), &jobId, &level,
                                                nullptr, nullptr, nullptr);
        if (rc != 0) {
            m_event.Debug(tag, "Error: Failed to get last successful backup job for turbo subclient [%ld]. ErrorCode [%d]",
                          id, rc);
            return false;
        }
        bool full;
        // Levels 1 and 64 pass full as true, and 2 and 128 pass it as false. Any other level, e.g.
        // 4, returns false before any job is submitted.
        switch (static_cast<int>(level)) {
        case 1:
        case 64:
            full = true;
            break;
        case 2:
        case 128:
            full = false;
            break;
        default:
            m_event.Debug(tag, "Error: Unsupported backup level [%d] detecte for job [%lld] for turbo subclient [%ld].",
                          static_cast<int>(level), jobId, id);
            return false;
        }
        if (!task.startSyntheticFullJob(1, static_cast<int>(subclientId), full)) {
            m_event.Debug(tag, "Error returned from  EvTask::startSyntheticFullJob. for subclient [%ld]", id);
            return false;
        }
        m_event.DebugLvl(3, tag, "Submitting synthetic full for turbo subclient [%lu].", subclientId);
        return true;
    }
    // Reached only for reference-copy subclients that are not turbo.
    bool done = false;
    if (subclient->isRefCopyFirstBackupDone(done, tran) != 0) {
        m_event.Debug(tag, "Error: Failed to check if first backup is done or not [%lu].", subclientId);
        return false;
    }
    if (!done) {
        m_event.Debug(tag, "No reference copy job has been run for subclient [%lu]. Skipping synthetic full...",
                      subclientId);
        return true;
    }
    // Reference-copy submissions always pass full as false.
    if (!task.startSyntheticFullJob(1, static_cast<int>(subclientId), false)) {
        m_event.Debug(tag, "Error returned from EvTask::startSyntheticFullJob for subclient [%lu].", subclientId);
        return false;
    }
    m_event.DebugLvl(3, tag, "Submitting synthetic full for referenceCopy subclient [%lu].", subclientId);
    return true;
}

// The list is taken by value and walked in order. A failure for one subclient is logged, and the
// loop continues with the next.
bool JMAppMgr::submitSyntheticFullForSCList(std::list<unsigned long> subclientIds, DBtran* tran)
{
    for (unsigned long id : subclientIds)
        if (!submitSyntheticFullForSC(id, tran))
            m_event.Debug("submitSyntheticFullForSCList", "Error : Failed to submit synthetic full for subclient [%ld]",
                          static_cast<long>(id));
    // Always true, so callers learn about per-subclient failures only from the log.
    return true;
}
