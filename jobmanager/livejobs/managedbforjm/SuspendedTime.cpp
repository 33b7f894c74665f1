// Suspended-time bookkeeping: per job, the start of the current suspension
// (item 21) and the total time suspended (item 22) among the job's items.
#include "jobmanager/KMManageDBForJM.h"

#include "jobmanager/JMLogTags.h"

#include <ctime>

namespace {

// The misc-row items this file reads and writes are keyed by these two numbers, so every read,
// insert, update and delete below must use the same pair.
constexpr int kSuspendStart = 21;
constexpr int kSuspendTotal = 22;
constexpr int kSuspend = 2;
constexpr int kResume = 3;
constexpr int kGracePeriod = 3600;

// Seconds since the epoch, narrowed to int to match the int values stored in the misc rows and the
// int startTime and timeLimit that callers pass.
int nowSeconds() { return static_cast<int>(static_cast<long long>(std::time(nullptr))); }

// The two suspended states, the same pair that runningjobs::kSuspended and kSuspendedByRule name.
bool isSuspended(KMJobState state) { return state == 5 || state == 14; }

} // namespace

// Records a suspension or a resume for one job, and returns true without touching any row for any
// other operation. A suspend stores the current time as the start row. A resume moves now minus
// that start into the total row, plus any grace, and then drops the start row. Every misc-row call
// uses the default zorbit read on the next line.
bool KMManageDBForJM::updateSuspendedTimeForJob(long long jobId, KMJobCntlOp op, DBtran* tran, int startTime,
                                                int timeLimit)
{
    const int now = nowSeconds();
    const unsigned long local = static_cast<unsigned long>(getDefaultZorbitID());
    KMJobState state{};
    int errorCode = 0;
    // The job state is read first so that a job with no readable state row changes nothing; it
    // decides below whether an old start row still counts toward the total.
    if (!GetJobStateForJobID(jobId, state, &errorCode, local)) {
        m_event.DebugJob(5, kDbTag, jobId,
                         "KMManageDBForJM::updateSuspendedTimeForJob() Failed to get job state,ErrorCode [%d]",
                         errorCode);
        return false;
    }

    if (static_cast<int>(op) == kSuspend) {
        bool totalKept = true;
        int start = 0;
        if (getOneRowFromJMMiscTable(jobId, kSuspendStart, &start, nullptr, tran, local) == 0) {
            // Suspended again while a suspension runs: restart its clock.
            if (!deleteRowsFromJMMiscTable(jobId, kSuspendStart, 0, 0, nullptr, tran, local)) {
                m_event.DebugJob(0, kDbTag, jobId,
                                 "KMManageDBForJM::updateSuspendedTimeForJob() Failed to delete suspend start time "
                                 "from JMMisc table, ErrorCode [%d]",
                                 0);
                return false;
            }
            // The elapsed part of the earlier suspension is added to the total only if the job is
            // still in a suspended state. Otherwise the old start is discarded and that time is
            // lost.
            if (isSuspended(state)) {
                int total = 0;
                getOneRowFromJMMiscTable(jobId, kSuspendTotal, &total, nullptr, tran, local);
                total += now - start;
                const int rc = updateRowInJMMiscTable(jobId, kSuspendTotal, 0, total, nullptr, nullptr, local);
                if (rc != 0) {
                    // The new suspension is still recorded below; the call fails.
                    m_event.DebugJob(0, kDbTag, jobId,
                                     "KMManageDBForJM::updateSuspendedTimeForJob() Failed to update total suspend "
                                     "time[%d] in JMMisc table, ErrorCode [%d]",
                                     total, rc);
                    totalKept = false;
                }
            }
        }
        // The new start time is written even when the total could not be updated. The result then
        // comes from totalKept, so the caller sees false while the start row is in place.
        const int rc = insertOneRowInJMMiscTable(jobId, kSuspendStart, 0, now, nullptr, nullptr, local);
        if (rc != 0) {
            m_event.DebugJob(0, kDbTag, jobId,
                             "KMManageDBForJM::updateSuspendedTimeForJob() Failed to add Job suspended time in JMMisc "
                             "table, ErrorCode [%d]",
                             rc);
            return false;
        }
        m_event.DebugJob(5, kDbTag, jobId,
                         "KMManageDBForJM::updateSuspendedTimeForJob() Suspended the job at [%d]", now);
        return totalKept;
    }

    if (static_cast<int>(op) != kResume)
        return true;

    int start = 0;
    int rc = getOneRowFromJMMiscTable(jobId, kSuspendStart, &start, nullptr, tran, local);
    // No start row means the job was never recorded as suspended, so there is nothing to add; this
    // returns false without logging.
    if (rc == DB_NO_DATA)
        return false;
    if (rc != 0) {
        m_event.DebugJob(0, kDbTag, jobId,
                         "KMManageDBForJM::updateSuspendedTimeForJob() Failed to get suspended start time from JMMisc "
                         "table, ErrorCode [%d]",
                         rc);
        return false;
    }
    const int current = now - start;
    m_event.DebugJob(5, kDbTag, jobId,
                     "KMManageDBForJM::updateSuspendedTimeForJob() Suspend time for the job in currect operation is [%d]",
                     current);

    int total = 0;
    rc = getOneRowFromJMMiscTable(jobId, kSuspendTotal, &total, nullptr, tran, local);
    if (rc != 0 && rc != DB_NO_DATA) {
        m_event.DebugJob(0, kDbTag, jobId,
                         "KMManageDBForJM::updateSuspendedTimeForJob() Failed to get total suspend time from JMMisc "
                         "table, ErrorCode [%d]",
                         rc);
        return false;
    }
    // Remembered so that the total row is inserted the first time and updated afterwards.
    const bool hadTotal = rc == 0;
    // In 64 bits: a time limit far in the future must not wrap around.
    long long grace = static_cast<long long>(now) - startTime - total - current - timeLimit;
    // The grace is the job's active time (elapsed since startTime minus all suspended time) minus
    // timeLimit. When that is over zero, the overrun plus kGracePeriod is counted as suspended,
    // leaving the active time one grace period under the limit. Example: now 10000, startTime
    // 1000, total 500, current 200, timeLimit 7000 gives 1300, plus 3600 makes 4900, so the new
    // total is 5600. With timeLimit 9000 the grace is 0 and the total is 700.
    if (grace > 0) {
        grace += kGracePeriod;
        m_event.DebugJob(5, kDbTag, jobId, "Grace period needed for this job is [%d].", static_cast<int>(grace));
    } else {
        grace = 0;
    }
    total = static_cast<int>(total + current + grace);
    if (!hadTotal) {
        rc = insertOneRowInJMMiscTable(jobId, kSuspendTotal, 0, total, nullptr, tran, local);
        if (rc != 0) {
            m_event.DebugJob(0, kDbTag, jobId,
                             "KMManageDBForJM::updateSuspendedTimeForJob() Failed to insert total suspend time[%d] in "
                             "JMMisc table, ErrorCode [%d]",
                             total, rc);
            return false;
        }
    } else {
        rc = updateRowInJMMiscTable(jobId, kSuspendTotal, 0, total, nullptr, nullptr, local);
        if (rc != 0) {
            m_event.DebugJob(0, kDbTag, jobId,
                             "KMManageDBForJM::updateSuspendedTimeForJob() Failed to update total suspend time[%d] in "
                             "JMMisc table, ErrorCode [%d]",
                             total, rc);
            return false;
        }
    }
    m_event.DebugJob(5, kDbTag, jobId, "KMManageDBForJM::updateSuspendedTimeForJob() Total suspend time for the job is [%d]",
                     total);
    // By this point the total is already stored, so a start row that cannot be deleted is only
    // logged and the resume still reports success.
    if (!deleteRowsFromJMMiscTable(jobId, kSuspendStart, 0, 0, nullptr, tran, local))
        m_event.DebugJob(0, kDbTag, jobId,
                         "KMManageDBForJM::updateSuspendedTimeForJob() Failed to delete suspend start time from JMMisc "
                         "table, ErrorCode [%d]",
                         0);
    return true;
}

// Adds the stored total to the length of any running suspension. If no total row is read,
// totalSuspended keeps the value the caller passed in, and the running part is added to that.
bool KMManageDBForJM::getSuspendedTimeForJob(long long jobId, unsigned long& totalSuspended, DBtran* tran)
{
    const long long now = nowSeconds();
    const unsigned long local = static_cast<unsigned long>(getDefaultZorbitID());
    KMJobState state{};
    if (!GetJobStateForJobID(jobId, state, nullptr, local)) {
        m_event.DebugJob(0, kDbTag, jobId, "KMManageDBForJM::getSuspendedTimeForJob() Failed to get job state");
        return false;
    }
    int start = 0;
    const int startRc = getOneRowFromJMMiscTable(jobId, kSuspendStart, &start, nullptr, tran, local);
    // A failed read of the start time is only logged; the running part is then left out, as the
    // comment below the total read says.
    if (startRc != 0 && startRc != DB_NO_DATA)
        m_event.DebugJob(0, kDbTag, jobId,
                         "KMManageDBForJM::getSuspendedTimeForJob() Failed to get the suspend start time for the job");
    else
        m_event.DebugJob(5, kDbTag, jobId,
                         "KMManageDBForJM::getSuspendedTimeForJob() Got suspend start time of the job as [%d]", start);
    int total = 0;
    if (getOneRowFromJMMiscTable(jobId, kSuspendTotal, &total, nullptr, tran, local) == 0) {
        totalSuspended = static_cast<unsigned long>(static_cast<long>(total));
        m_event.DebugJob(5, kDbTag, jobId, "KMManageDBForJM::getSuspendedTimeForJob() Got previous suspension time as [%lu]",
                         totalSuspended);
    }
    // Without a readable start the running suspension's length is unknown.
    if (isSuspended(state) && startRc == 0)
        totalSuspended += static_cast<unsigned long>(now - start);
    m_event.DebugJob(5, kDbTag, jobId,
                     "KMManageDBForJM::getSuspendedTimeForJob() Total suspeneded time for job is [%lu]",
                     totalSuspended);
    return true;
}
