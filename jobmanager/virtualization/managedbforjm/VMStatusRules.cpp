// The questions the job manager asks of a virtual-server job's virtual
// machines: a per-VM job's state, whether to wait on, commit or count them,
// whether the per-VM child jobs are done, a synthetic full's final status.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/ReadTran.h"

#include "Db/Cursor/JMGetRowCount.h"
#include "Db/KMDBRows.h"
#include "Db/Tbl/APP_VMProp.h"
#include "Db/Tbl/JMFerlinUpdateStatus.h"
#include "jobmanager/virtualization/jmvmprop/JMVMProp.h"
#include "platform/db/DBtable.h"

#include <cstdio>

namespace {

// This option id goes into both child-job count conditions, which query JMJobOptions.
constexpr int kPerVMChildJobOption = 53;

// The job state a per-VM job shows for its virtual machine's status, and
// whether that status is final; false for a status of no state.
bool stateOfStatus(int status, int& state, bool& final)
{
    // Indexed by status from 0 to 8. For example, status 2 gives state 1 and status 7 gives state
    // 2. Statuses 0, 1, 3 and 6 are final. Any status outside 0 to 8 leaves both outputs
    // untouched.
    static const int kStates[] = {9, 10, 1, 12, 3, 6, 11, 2, 5};
    if (status < 0 || status > 8)
        return false;
    state = kStates[status];
    final = status == 0 || status == 1 || status == 3 || status == 6;
    return true;
}

}  // namespace

// Maps the VM's stored status to a job state. An unknown status is logged, yet the call still
// returns true with state 3, the initial value of mapped. final is only ever set to true, so the
// caller's value stands when the status is not final.
bool KMManageDBForJM::getPseudoVMJobState(long long perVMJobId, long long jobId, int vmClientId, KMJobState& state,
                                          bool& final, int zorbitId)
{
    JMVMProp vm(static_cast<int>(jobId), zorbitId, vmClientId, static_cast<int>(perVMJobId), nullptr);
    if (!vm.FetchAllVMProperties()) {
        m_event.DebugJob(kDbTag, perVMJobId, "Error : Failed to get VM status from DB for VM [%d] and job [%lld] zorbitID [%d]. ",
                         vmClientId, jobId, zorbitId);
        return false;
    }
    int mapped = 3;
    bool isFinal = false;
    if (!stateOfStatus(vm.getVMStatus(), mapped, isFinal))
        m_event.DebugJob(kDbTag, perVMJobId, "Failed to get Pseudo VM job state. Unknown VM state [%d].", vm.getVMStatus());
    state = static_cast<KMJobState>(mapped);
    if (isFinal)
        final = true;
    return true;
}

bool KMManageDBForJM::isAnyOtherVMValidInJob(long long jobId, int vmClientId, int zorbitId)
{
    APP_VMProp t(nullptr);
    t.setIsolationType(kReadUncommitted);
    // The other valid VM must have one of the statuses 0, 2, 3, 4, 7 or 8, passed after the job,
    // zorbit and excluded client.
    t.setWhere(vmrules::kOtherValidVM, jobId, zorbitId, vmClientId, 0, 2, 3, 4, 7, 8);
    const int rc = getOneRow(&t, false, -1, 0);
    t.closeCursor();
    // A found row means another VM is valid. No data is the only answer that means there is none.
    if (rc == 0)
        return true;
    if (rc == DB_NO_DATA)
        return false;
    // Waiting once more is the safe answer when the database cannot tell.
    m_event.DebugJob(kDbTag, jobId, "Error : Failed to read APP_VMProp to to check for valid VMs. Error [%d - %s].", rc,
                     DBtable::getErrorStr(rc).c_str());
    return true;
}

bool KMManageDBForJM::IsAtleastOneVMBackedUpForJob(int zorbitId, long long jobId, DBtran* tran)
{
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    APP_VMProp t(tran);
    t.setIsolationType(kReadUncommitted);
    t.setWhere(vmrules::kBackedUpVM, zorbitId, static_cast<int>(jobId), "vmStatus");
    const int rc = getOneRow(&t, false, -1, 0);
    // DB_BAD_INPUT counts as eligible, just like a found row. Any other error answers false after
    // a log line.
    if (rc == 0 || rc == DB_BAD_INPUT) {
        m_event.DebugJob(5, kDbTag, jobId, "KMManageDBForJM::IsAtleastOneVMBackedUpForJob() This job is eligible for user commit.");
        return true;
    }
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::IsAtleastOneVMBackedUpForJob(), Failed on getOneRow call, Error [%lu], [%s].",
                         static_cast<unsigned long>(rc), DBtable::getErrorStr(rc).c_str());
    return false;
}

namespace {

// Counts the matching "vmStatus" rows into count (0 first); the count's code.
template <class... Args>
int countVMs(EvEvent& event, long long jobId, DBtran* tran, unsigned long& count, const char* doneLine,
             const char* where, Args... args)
{
    APP_VMProp t(tran);
    t.setIsolationType(kReadUncommitted);
    // count is zeroed before the read, so it stays 0 on error. Callers must check the returned
    // code, not the count.
    count = 0;
    t.setWhere(where, args...);
    int rc = 0;
    const long long n = t.getRowsInTable(&rc, true);
    if (rc != 0) {
        event.DebugJob(kDbTag, jobId,
                       "getRowsInTable failed with Error [%d] [%s]", rc, DBtable::getErrorStr(rc).c_str());
        return rc;
    }
    count = static_cast<unsigned long>(n);
    event.DebugJob(5, kDbTag, jobId, doneLine, count);
    return rc;
}

}  // namespace

int KMManageDBForJM::getCompletedVMCount(long long jobId, int zorbitId, unsigned long& count, DBtran* tran)
{
    // Completed VMs are those with status 0, 1 or 3.
    return countVMs(m_event, jobId, tran, count, "Number of completed VMs [%lu]", vmrules::kCompletedVMs, jobId,
                    zorbitId, 0, 1, 3);
}

int KMManageDBForJM::getTotalVMCount(long long jobId, int zorbitId, unsigned long& count, DBtran* tran)
{
    return countVMs(m_event, jobId, tran, count, "Number of total VMs [%lu]", vmrules::kAllVMs, jobId, zorbitId);
}

namespace {

// The parent's option-53 rows whose child matches condition; -1 on a
// database error (logged with failedLine).
template <class... Args>
int countChildren(EvEvent& event, long long jobId, const char* countLine, const char* failedLine, const char* condition,
                  Args... args)
{
    char where[512];
    std::snprintf(where, sizeof where, condition, args...);
    JMGetRowCount t(nullptr);
    t.setIsolationType(kReadUncommitted);
    t.setValues("JMJobOptions", where);
    const int rc = getOneRow(&t, false, -1, 0);
    // No data counts as zero matching children.
    if (rc == DB_NO_DATA)
        return 0;
    if (rc != 0) {
        event.DebugJob(kDbTag, jobId, failedLine, rc, DBtable::getErrorStr(rc).c_str());
        return -1;
    }
    event.DebugJob(5, kDbTag, jobId, countLine, t.getDataPtr()->rowCount);
    return t.getDataPtr()->rowCount;
}

}  // namespace

// A database error answers false: a parent must not finish while it cannot
// tell whether its per-VM jobs still run.
bool KMManageDBForJM::areAllVMLevelJobsComplete(long long jobId, int zorbitId)
{
    // Passes option 53 and the values 2 and 3 into the incomplete-children condition.
    return countChildren(m_event, jobId, "Got active VM level job count [%d].",
                         "Failed to get active pseudo job count. Error [%d- %s].", vmrules::kIncompleteChildren, jobId,
                         zorbitId, kPerVMChildJobOption, 2, 3) == 0;
}

bool KMManageDBForJM::areAllVMLevelJobsStopped(long long jobId, int zorbitId)
{
    // Only the single value 5 is passed here. As above, a -1 from a database error is not 0 and so
    // answers false.
    return countChildren(m_event, jobId, "Got non-stopped VM level job count [%d].",
                         "Failed to get non-stopped pseudo job count. Error [%d- %s].", vmrules::kRunningChildren, jobId,
                         zorbitId, kPerVMChildJobOption, 5) == 0;
}

// Counts the job's status rows as status 0, 3, 6 or other. It then picks 4 when every row is 6, 1
// when every row is 0, 2 when every row is other, and 3 otherwise. For example, two rows of 0 and
// one of 3 give 3, and three rows of 7 give 2.
bool KMManageDBForJM::getFinalJobStatusForVSASyntheticFull(long long jobId, KMJobStatus& status, int zorbitId)
{
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    JMFerlinUpdateStatus t(nullptr);
    t.setIsolationType(kReadUncommitted);
    t.setWhere("jobId = %d AND zorbitId = %ld", static_cast<int>(jobId), static_cast<long>(zorbitId));
    int succeeded = 0, partly = 0, killed = 0, other = 0;
    const int rc = kmdb::forEachRow(t, [&](const JMFerlinUpdateStatus_t& row) {
        switch (row.status) {
        case 0: ++succeeded; break;
        case 3: ++partly; break;
        case 6: ++killed; break;
        default: ++other; break;
        }
    });
    // A failed walk returns false and leaves status untouched.
    if (rc != DB_NO_DATA) {
        m_event.DebugJob("KMManageDBForJM::getFinalJobStatusForVSASyntheticFull()", jobId,
                         "Database error encountered when opening cursor [JMFerlinUpdateStatus], Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    const int total = succeeded + partly + killed + other;
    if (killed == total)
        status = static_cast<KMJobStatus>(4);  // also for a job without rows
    else if (succeeded == total)
        status = static_cast<KMJobStatus>(1);
    else if (other == total)
        status = static_cast<KMJobStatus>(2);
    else
        status = static_cast<KMJobStatus>(3);
    return true;
}
