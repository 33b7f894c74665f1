// The backup reference times of an application, the last job of each backup
// level, the first turbo job and the removal of reference times after the
// current job.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Cursor/JMGetRowCount.h"
#include "Db/Proc/JMPreviousSucessfullJobInfo.h"
#include "Db/Tbl/APP_OVUProp.h"
#include "platform/db/DBtable.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/ApplicationTypes.h"
#include "platform/strings/KmString.h"
#include "platform/time/MDTime.h"

#include <cstdio>

namespace {

// Reference-time types, matched against the type argument of updateBkpRefTime and, for the four
// bit constants, written in pairs there.
constexpr int kFullRefTime = 1;
constexpr int kIncrRefTime = 2;
constexpr int kBit20RefTime = 1048576;
constexpr int kBit22RefTime = 4194304;
constexpr int kBit23RefTime = 8388608;
constexpr int kBit24RefTime = 16777216;

// Backup levels as updateLastJobId stores them; incoming levels 4 and 128 are folded into
// kIncrLevel and kSynthFullLevel before use.
constexpr int kFullBackupLevel = 1;
constexpr int kIncrLevel = 2;
constexpr int kSynthFullLevel = 64;
// Compared with opType to choose between the snapshot and non-snapshot sets of stored job ids.
constexpr int kSnapshotBackup = 59;

// The job id as the job tables hold it, widened with its sign.
unsigned long jobIdAsRecorded(long long jobId) { return static_cast<unsigned long>(static_cast<long>(static_cast<int>(jobId))); }

}  // namespace

// Records time as a backup reference time of the given type. The results of addBackupTime are not
// checked, so true only means the application was found.
bool JMAppMgr::updateBkpRefTime(const char* appNumber, int type, long time, bool fullOnly)
{
    ApplicationId app(appNumber);
    // The date is built before the lookup; on a failed lookup nothing is written.
    const KMDate date(time);
    if (app.getApplicationId(nullptr) != 0)
        return false;
    auto add = [&](int refType) { app.addBackupTime(BackupRefTime(refType, date), nullptr); };
    switch (type) {
    // A full also moves the incremental reference to the same time unless fullOnly is set, so the
    // next incremental compares against this full.
    case kFullRefTime:
        if (!fullOnly)
            add(kIncrRefTime);
        add(kFullRefTime);
        break;
    // kBit20RefTime also writes kBit22RefTime, and kBit23RefTime also writes kBit24RefTime;
    // kBit22RefTime and kBit24RefTime alone write only themselves.
    case kBit20RefTime:
        add(kBit20RefTime);
        add(kBit22RefTime);
        break;
    case kBit22RefTime:
        add(kBit22RefTime);
        break;
    case kBit23RefTime:
        add(kBit23RefTime);
        add(kBit24RefTime);
        break;
    case kBit24RefTime:
        add(kBit24RefTime);
        break;
    // Any other type, e.g. 2 or 0, is stored as an incremental reference time.
    default:
        add(kIncrRefTime);
        break;
    }
    return true;
}

// Copies the stored reference time into *time and returns true. A failed lookup, a missing
// subclient, a failed read or a stored value of 0 all return false and leave *time unchanged.
bool JMAppMgr::getBkpRefTime(const char* appNumber, int type, long* time, bool turbo)
{
    ApplicationId app(appNumber);
    if (app.getApplicationId(nullptr) != 0)
        return false;
    if (type == 4)  // a differential compares with the full
        type = kFullRefTime;
    // Turbo subclients read their reference time from the subclient configuration instead of the
    // application's backup-time list.
    if (turbo) {
        SubclientConf* subclient = app.getSubclient(nullptr);
        long value = 0;
        if (!subclient || subclient->getTurboReferenceTime(value, type, nullptr) != 0 || value == 0)
            return false;
        *time = value;
        return true;
    }
    BackupRefTime refTime(0);
    if (app.getBackupTime(type, refTime, nullptr) != 0 || refTime.toUnixTime() == 0)
        return false;
    *time = static_cast<long>(refTime.toUnixTime());
    return true;
}

// *reason goes in as the starting value and is written back even when the read fails, so on false
// it holds whatever the callee left in value.
bool JMAppMgr::getBkpRefTimeChangeReason(const char* appNumber, int* reason)
{
    ApplicationId app(appNumber);
    if (app.getApplicationId(nullptr) != 0)
        return false;
    KMClearReason value = static_cast<KMClearReason>(*reason);
    const int rc = app.getReasonForClearBackupTime(value, nullptr);
    *reason = static_cast<int>(value);
    return rc == 0;
}

// True only when the application is found and the reason is stored.
bool JMAppMgr::setBkpRefTimeChangeReason(const char* appNumber, int reason)
{
    ApplicationId app(appNumber);
    return app.getApplicationId(nullptr) == 0 &&
           app.setReasonForClearBackupTime(static_cast<KMClearReason>(reason), nullptr) == 0;
}

// Stores jobId as the last job of bkpLevel in the snapshot or non-snapshot set chosen by opType. A
// synthetic full is stored under the id of an incremental, and a full clears the incremental and
// synthetic-full entries.
bool JMAppMgr::updateLastJobId(const char* appNumber, int bkpLevel, long long jobId, KMOpType opType, int zorbitId,
                               bool fromPrevCycle)
{
    const char* const kTag = "updateLastJobId";
    ApplicationId app(appNumber);
    if (app.getApplicationId(nullptr) != 0) {
        m_event.DebugJob(kTag, jobId, "Unable to fetch ApplicationId from appNumber[%s]", appNumber ? appNumber : "");
        return false;
    }
    // After this folding, level 4 is handled as kIncrLevel and 128 as kSynthFullLevel, so the
    // later checks never see 4 or 128.
    if (bkpLevel == 4)
        bkpLevel = kIncrLevel;
    else if (bkpLevel == 128)
        bkpLevel = kSynthFullLevel;
    const bool snapshot = static_cast<int>(opType) == kSnapshotBackup;

    if (bkpLevel == kSynthFullLevel) {
        // A synthetic full is recorded by the last incremental it covers.
        if (fromPrevCycle) {
            unsigned long appId = 0;
            app.getAppId(appId, nullptr);
            long long incrJobId = 0;
            KMManageDBForJM db;
            if (!db.getLastSuccessfulIncrInPrevCycle(jobId, static_cast<unsigned int>(zorbitId), appId,
                                                     static_cast<KMOpType>(4), incrJobId, nullptr)) {
                m_event.DebugJob(kTag, jobId, "Unable to fetch last successful incr job in prev cycle");
                return false;
            }
            // From here on, jobId is the incremental's id, which is what gets stored and what the
            // later log lines print.
            jobId = incrJobId;
        } else {
            unsigned long lastIncr = 0;
            if (app.getBackupJobId(kIncrLevel, snapshot, lastIncr, nullptr) != 0) {
                m_event.DebugJob(kTag, jobId, "Unable to fetch lastIncr jobid");
                return false;
            }
            jobId = static_cast<long long>(lastIncr);
        }
    }
    // jobIdAsRecorded keeps only the low 32 bits and sign-extends them, e.g. 4294967301 is stored
    // as 5.
    if (app.updateBackupJobId(bkpLevel, snapshot, jobIdAsRecorded(jobId), nullptr) != 0) {
        m_event.DebugJob(kTag, jobId, "Unable to update backupJobId");
        return false;
    }
    // Only a full resets the cycle: the incremental and synthetic-full ids are removed so they no
    // longer stand next to the new full. If the first removal fails, the synthetic-full id is left
    // in place.
    if (bkpLevel != kFullBackupLevel)
        return true;
    if (app.removeBackupJobId(kIncrLevel, snapshot, nullptr) != 0) {
        m_event.DebugJob(kTag, jobId, "Unable to remove lastIncr jobid");
        return false;
    }
    if (app.removeBackupJobId(kSynthFullLevel, snapshot, nullptr) != 0) {
        m_event.DebugJob(kTag, jobId, "Unable to remove lastSynthFull jobid");
        return false;
    }
    return true;
}

// Fills jobs from the row that JMPreviousSucessfullJobInfo returns for the given app, op type and
// level. On error, jobs is left untouched and false is returned.
bool JMAppMgr::getPrevBkpLvlJobInfo(long long jobId, unsigned long appId, PrevBkpLvlJobs& jobs, KMOpType opType,
                                    KMBkpLevel level)
{
    JMPreviousSucessfullJobInfo proc(nullptr);
    proc.setValues(static_cast<int>(appId), static_cast<int>(opType), static_cast<int>(level));
    // Any nonzero rc from getOneRow, including a missing row, returns false.
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0) {
        m_event.DebugJob("getPrevBkpLvlJobInfo", jobId,
                         "Failed in executing JMPreviousSuccessfulJobInfo stored proc, Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    jobs.fullJobId = proc.getDataPtr()->fullJobId;
    jobs.incrJobId = proc.getDataPtr()->incrJobId;
    jobs.synthFullJobId = proc.getDataPtr()->synthFullJobId;
    return true;
}

int JMAppMgr::getFSEnableArchiveRefTime(unsigned long clientId, KMAppType appType, long& time)
{
    // time is zeroed first, so every path that reads no property row reports 0.
    time = 0;
    bool enabled = false;
    int rc = ApplicationTypeFS(clientId, static_cast<unsigned long>(appType)).isEnableArchiveProperties(enabled, nullptr);
    // When archive properties are disabled, the rc from isEnableArchiveProperties is returned as
    // it is, which may be 0.
    if (!enabled)
        return rc;
    APP_OVUProp prop(nullptr);
    // Selects the unmodified 'Enable Archive' property of this client's components of the given
    // application type; that row's creation time becomes the reference time.
    prop.setWhere("componentNameId in (select id from APP_OVUName where clientId = %d and appTypeId = %d) and attrName "
                  "= N'Enable Archive' and modified = %d",
                  static_cast<int>(clientId), static_cast<int>(appType), 0);
    rc = getOneRow(&prop, false, -1, 0);
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event << "App_OVUProp" << error.c_str();
        m_event.DebugJob("JMAppMgr::getFSEnableArchiveRefTime", 0,
                         "Database error encountered when opening cursor, Error = [%s].", error.c_str());
        return rc;
    }
    time = static_cast<long>(prop.getDataPtr()->created);
    return 0;
}

// Records jobId as the subclient's first turbo job when none is stored (0) or force is set.
// Otherwise the stored id is kept and true is returned.
bool JMAppMgr::updateJobIdForTurbo(long long jobId, unsigned long subclientId, bool force)
{
    const char* const kTag = "JobSvr Obj";
    ApplicationId app(2, subclientId);
    SubclientConf* subclient = app.getApplicationId(nullptr) == 0 ? app.getSubclient(nullptr) : nullptr;
    if (!subclient) {
        m_event.DebugJob(kTag, jobId, "Failed to check and update first jobID for turbo.");
        return false;
    }
    long long first = 0;
    if (subclient->getFirstJobIdForTurbo(first, nullptr) != 0) {
        m_event.DebugJob(kTag, jobId, "Failed to get the first job id for turbo.");
        return false;
    }
    if ((force || first == 0) && subclient->setFirstJobIdForTurbo(jobId, nullptr) != 0) {
        m_event.DebugJob(kTag, jobId, "Failed to set the first job id for turbo.");
        return false;
    }
    return true;
}

// Counts JMReferenceCopy rows for the reference app and job that have a positive tempRefTime and
// flag 4, 5 or 6; any count above 0 gives true.
bool JMAppMgr::isAtleastOneSCRefCopied(unsigned long refAppId, long long refJobId, unsigned long zorbitId)
{
    char condition[256];
    // refJobId is narrowed to int for %d. snprintf truncates the condition rather than writing
    // past the 256-byte buffer.
    std::snprintf(condition, sizeof condition,
                  "refAppId=%lu and refJobId =%d and zorbitId =%lu and tempRefTime > 0 and flag IN (%d,%d,%d)",
                  refAppId, static_cast<int>(refJobId), zorbitId, 4, 5, 6);
    JMGetRowCount count(nullptr);
    count.setIsolationType(4);
    count.setValues("JMReferenceCopy", condition);
    const int rc = getOneRow(&count, false, -1, 0);
    if (rc == 0)
        return count.getDataPtr()->rowCount > 0;
    // DB_NO_DATA means no rows and yields false without logging. Other codes are logged as errors
    // and also give false.
    if (rc != DB_NO_DATA)
        m_event.Error("isAtleastOneSCRefCopied", "Database error encountered when opening proc [JMReferenceCopy], Error = [%s].",
                      DBtable::getErrorStr(rc).c_str());
    return false;
}

void JMAppMgr::setLastBackupStartTimeForSC(unsigned long subclientId)
{
    MDTime now;
    now.init();
    // Stores the current time in seconds, narrowed to int; a failure is logged and not returned.
    const int rc = Subclient(subclientId).setLastBackupStartTime(static_cast<int>(now.getSecondsSince()), nullptr);
    if (rc != 0)
        m_event.Error("setLastBackupStartTimeForSC", "Failed to set job start time for subclient ID [%ld] error code = [%d].",
                      static_cast<long>(subclientId), rc);
}

// For the full kind and then the incremental kind, removes a reference time whose removal is
// pending after the current job, then clears that pending mark. Returns false on the first removal
// or clear failure.
bool JMAppMgr::checkAndResetRefTime(long long jobId, int zorbitId, unsigned long subclientId, DBtran* tran)
{
    const char* const kTag = "AppManager";
    // zorbitId is sign-extended through long long, so a negative value becomes a very large
    // unsigned id.
    ApplicationId app(static_cast<unsigned long long>(static_cast<long long>(zorbitId)), subclientId);
    if (app.getApplicationId(tran) != 0) {
        m_event.DebugJob(kTag, jobId, "Failed to get application id for zorbitId [%d] and subclientId [%lu].", zorbitId,
                         subclientId);
        return false;
    }
    SubclientConf* subclient = app.getSubclient(tran);
    if (!subclient) {
        m_event.DebugJob(kTag, jobId, "Failed to get the subclient of subclientId [%lu].", subclientId);
        return false;
    }

    struct RefTimeKind {
        int type;
        const char* removeFailed;
        const char* removed;
        const char* clearFailed;
    };
    const RefTimeKind kinds[] = {
        {kFullRefTime, "Failed to remove Full reference time for subclientId [%lu]. ErrorCode [%d].",
         "Removed Full reference time for subclientId [%lu] with reason [%d].",
         "Failed to clear remove full backup time property for subclientId [%lu]. ErrorCode [%d]."},
        {kIncrRefTime, "Failed to remove Incremental reference time for subclientId [%lu]. ErrorCode [%d].",
         "Removed Incremental reference time for subclientId [%lu] with reason [%d].",
         "Failed to clear remove incremental backup time property for subclientId [%lu]. ErrorCode [%d]."},
    };
    for (const RefTimeKind& kind : kinds) {
        KMClearReason reason = static_cast<KMClearReason>(0);
        // A nonzero result skips the kind. Because the incremental kind is last, returning true
        // there is the same as finishing the loop.
        if (subclient->isRemoveBackupTimeAfterCurrentJob(kind.type, reason, tran) != 0) {
            if (kind.type == kIncrRefTime)
                return true;
            continue;
        }
        // The time is removed before the pending mark is cleared, so a failed removal returns with
        // the mark still set. A failure on the full kind leaves the incremental kind untouched.
        int rc = app.removeBackupTime(kind.type, reason, tran);
        if (rc != 0) {
            m_event.DebugJob(kTag, jobId, kind.removeFailed, subclientId, rc);
            return false;
        }
        m_event.DebugJob(kTag, jobId, kind.removed, subclientId, static_cast<int>(reason));
        rc = subclient->clearRemoveBackupTimeAfterCurrentJob(kind.type, tran);
        if (rc != 0) {
            m_event.DebugJob(kTag, jobId, kind.clearFailed, subclientId, rc);
            return false;
        }
    }
    return true;
}
