// The child jobs of a workflow: one cursor per question, each joining the
// workflow's rows with the live or the completed job table.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Cursor/JMGetCompletedSnapTapeJobsForWF.h"
#include "Db/Cursor/JMGetInProcessStartingJobsForWF.h"
#include "Db/Cursor/JMGetRunningSnapTapeJobsForWF.h"
#include "jobmanager/workflows/WorkflowIds.h"
#include "jobmanager/workflows/WorkflowRows.h"
#include "platform/db/DBtable.h"

#include <cstdio>

namespace {

// The completed children whose status passes the condition.
int completedChildren(EvEvent& event, const char* tag, long long jobId, unsigned long zorbitId, const char* condition,
                      std::list<JMGetCompletedSnapTapeJobsForWF_t>* rows)
{
    // Every completed-children query uses this helper. The condition is bound into the cursor as a
    // filter on the completed rows, and the result is whatever kmwf::countRows returns for the
    // rows it appends.
    JMGetCompletedSnapTapeJobsForWF cursor(nullptr);
    cursor.setValues(kmwf::low32(jobId), kmwf::localIfZero(zorbitId), condition);
    return kmwf::countRows(event, cursor, tag, jobId, rows);
}

}  // namespace

int KMManageDBForJM::getRunningWFDB(long long jobId, unsigned long zorbitId,
                                    std::list<JMGetRunningSnapTapeJobsForWF_t>* rows)
{
    JMGetRunningSnapTapeJobsForWF cursor(nullptr);
    // The filter "1=1" is always true, so every row the cursor yields for this job is kept.
    cursor.setValues(kmwf::low32(jobId), kmwf::localIfZero(zorbitId), "1=1");
    return kmwf::countRows(m_event, cursor, "KMManageDBForJM::getRunningWFDB()", jobId, rows);
}

int KMManageDBForJM::getNonSuccessWFDB(long long jobId, unsigned long zorbitId,
                                       std::list<JMGetCompletedSnapTapeJobsForWF_t>* rows)
{
    char condition[64];
    // With status 1, this filter and getSuccessWFDB's split the completed children between them. A
    // row whose status is NULL fails both comparisons in SQL, so it appears only in
    // getCompletedWFDB.
    std::snprintf(condition, sizeof condition, "JMBkpStats.status <> %d", 1);
    return completedChildren(m_event, "KMManageDBForJM::getNonSuccessWFDB()", jobId, zorbitId, condition, rows);
}

int KMManageDBForJM::getSuccessWFDB(long long jobId, unsigned long zorbitId,
                                    std::list<JMGetCompletedSnapTapeJobsForWF_t>* rows)
{
    char condition[64];
    std::snprintf(condition, sizeof condition, "JMBkpStats.status = %d", 1);
    return completedChildren(m_event, "KMManageDBForJM::getSuccessWFDB()", jobId, zorbitId, condition, rows);
}

int KMManageDBForJM::getSuccessPartialSuccessWFDB(long long jobId, unsigned long zorbitId,
                                                  std::list<JMGetCompletedSnapTapeJobsForWF_t>* rows)
{
    char condition[64];
    // The 64-character buffer holds the longest of these filters, "JMBkpStats.status IN (1,3)",
    // which is 26 characters.
    std::snprintf(condition, sizeof condition, "JMBkpStats.status IN (%d,%d)", 1, 3);
    // The tag is the one the job manager's log readers know this line by.
    return completedChildren(m_event, "KMManageDBForJM::getSuccessPartialWFDB()", jobId, zorbitId, condition, rows);
}

int KMManageDBForJM::getFailedWFDB(long long jobId, unsigned long zorbitId,
                                   std::list<JMGetCompletedSnapTapeJobsForWF_t>* rows)
{
    char condition[64];
    std::snprintf(condition, sizeof condition, "JMBkpStats.status = %d", 2);
    return completedChildren(m_event, "KMManageDBForJM::getFailedWFDB()", jobId, zorbitId, condition, rows);
}

int KMManageDBForJM::getCompletedWFDB(long long jobId, unsigned long zorbitId,
                                      std::list<JMGetCompletedSnapTapeJobsForWF_t>* rows)
{
    // With no status filter this counts every completed child, which is the figure
    // getWFCompletionStatus compares with the total.
    return completedChildren(m_event, "KMManageDBForJM::getCompletedWFDB()", jobId, zorbitId, "1=1", rows);
}

int KMManageDBForJM::getStartingJobsWFDB(long long jobId, unsigned long zorbitId,
                                         std::list<JMGetInProcessStartingJobsForWF_t>* rows)
{
    JMGetInProcessStartingJobsForWF cursor(nullptr);
    // The cursor is given KM_WF_JOB_SUBMITTED as its submit status and no further filter.
    cursor.setValues(kmwf::low32(jobId), kmwf::localIfZero(zorbitId), KM_WF_JOB_SUBMITTED, "1=1");
    return kmwf::countRows(m_event, cursor, "KMManageDBForJM::getStartingJobsWFDB()", jobId, rows);
}

// Each SnapTape-named query below only forwards to its plain counterpart, so both names read the
// same rows.
int KMManageDBForJM::getRunningSnapTapeWFDB(long long jobId, unsigned long zorbitId,
                                            std::list<JMGetRunningSnapTapeJobsForWF_t>* rows)
{
    return getRunningWFDB(jobId, zorbitId, rows);
}

int KMManageDBForJM::getNonSuccessSnapTapeWFDB(long long jobId, unsigned long zorbitId,
                                               std::list<JMGetCompletedSnapTapeJobsForWF_t>* rows)
{
    return getNonSuccessWFDB(jobId, zorbitId, rows);
}

int KMManageDBForJM::getSuccessSnapTapeWFDB(long long jobId, unsigned long zorbitId,
                                            std::list<JMGetCompletedSnapTapeJobsForWF_t>* rows)
{
    return getSuccessWFDB(jobId, zorbitId, rows);
}

int KMManageDBForJM::getSuccessPartialSuccessSnapTapeWFDB(long long jobId, unsigned long zorbitId,
                                                          std::list<JMGetCompletedSnapTapeJobsForWF_t>* rows)
{
    return getSuccessPartialSuccessWFDB(jobId, zorbitId, rows);
}

int KMManageDBForJM::getFailedSnapTapeWFDB(long long jobId, unsigned long zorbitId,
                                           std::list<JMGetCompletedSnapTapeJobsForWF_t>* rows)
{
    return getFailedWFDB(jobId, zorbitId, rows);
}

int KMManageDBForJM::getCompletedSnapTapeWFDB(long long jobId, unsigned long zorbitId,
                                              std::list<JMGetCompletedSnapTapeJobsForWF_t>* rows)
{
    return getCompletedWFDB(jobId, zorbitId, rows);
}

// Fills total from the workflow's row count and completed from the completed-children count.
// Example: 5 rows with 3 children completed give total 5, completed 3 and true. A job with no rows
// gives 0 and 0 without running the completed cursor. A failed count leaves completed as passed,
// sets total to -1 and returns false.
bool KMManageDBForJM::getWFCompletionStatus(long long jobId, unsigned long zorbitId, int& completed, int& total)
{
    const unsigned long zorbit = static_cast<unsigned long>(kmwf::localIfZero(zorbitId));
    if (!getTotalJobsToWFDB(jobId, zorbit, total))
        return false;
    if (total == 0) {
        completed = 0;
        return true;
    }
    std::list<JMGetCompletedSnapTapeJobsForWF_t> children;
    // The children list is only needed by the cursor call; the caller receives the count it
    // returns.
    completed = getCompletedWFDB(jobId, zorbit, &children);
    // A failed count is no answer: -1 never equals a total, but a caller
    // that only checks the result must not take it for one.
    return completed >= 0;
}

// Follows the same steps as getWFCompletionStatus through the SnapTape-named aliases, which reach
// the same count and cursor.
bool KMManageDBForJM::getSnapTapeWFCompletionStatus(long long jobId, unsigned long zorbitId, int& completed,
                                                    int& total)
{
    const unsigned long zorbit = static_cast<unsigned long>(kmwf::localIfZero(zorbitId));
    if (!getTotalJobsToSnapTapeWFDB(jobId, zorbit, total))
        return false;
    if (total == 0) {
        completed = 0;
        return true;
    }
    std::list<JMGetCompletedSnapTapeJobsForWF_t> children;
    completed = getCompletedSnapTapeWFDB(jobId, zorbit, &children);
    return completed >= 0;
}
