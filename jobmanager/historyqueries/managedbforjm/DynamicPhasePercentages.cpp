// The share of a backup's progress each phase stands for, computed by the
// database from the subclient's past attempts; the outcome is only logged.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Proc/JMCalculateDynamicPhasePercentages.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"

// Asks the database procedure for the subclient's phase shares and only logs what it returns.
// Nothing is written back, so the result matters only as a success flag: true when a row came back
// or when none exists yet, false on any other database code.
bool KMManageDBForJM::calculateDynamicPhasePercentages(long long jobId, unsigned int zorbitId,
                                                       unsigned long subclientId, KMOpType opType,
                                                       KMOpType subOpType, KMBkpLevel bkpLevel, int dataSP,
                                                       int logSP, int diffSP, std::string, DBtran* tran)
{
    JMCalculateDynamicPhasePercentages proc(tran);
    const int zorbit = static_cast<int>(zorbitId);
    const long subclient = static_cast<long>(subclientId);
    const int op = static_cast<int>(opType), subOp = static_cast<int>(subOpType);
    const int level = static_cast<int>(bkpLevel);
    m_event.DebugJob(5, kDbTag, jobId,
                     "Calculating dynamic phase percentages for zorbitId [%d], subclientId [%ld], opType [%d], "
                     "subOpType [%d], bkpLevel [%d], dataSP [%d], logSP [%d], diffSP [%d].",
                     zorbit, subclient, op, subOp, level, dataSP, logSP, diffSP);
    // The three storage-policy values reach the procedure only as flags. Any positive id becomes
    // 1, and zero or a negative becomes 0, so dataSP 12, logSP 0, diffSP -1 give 1, 0, 0. The log
    // lines still show the raw ids.
    proc.setValues(zorbit, static_cast<int>(static_cast<unsigned int>(subclientId)), op, subOp, level,
                   dataSP > 0 ? 1 : 0, logSP > 0 ? 1 : 0, diffSP > 0 ? 1 : 0);
    const int rc = getOneRow(&proc, false, -1, 0);
    // No row means the history does not yet hold a computed share. That is not treated as an
    // error, so the caller goes on as on success.
    if (rc == DB_NO_DATA) {
        m_event.DebugJob(5, kDbTag, jobId,
                         "Dynamic phase percentages is not yet computed for zorbitId [%d], subclientId [%ld], "
                         "opType [%d], subOpType [%d], bkpLevel [%d], dataSP [%d], logSP [%d], diffSP [%d].",
                         zorbit, subclient, op, subOp, level, dataSP, logSP, diffSP);
        return true;
    }
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId,
                         "Error: Failed to get dynamic phase percentages for zorbitId [%d], subclientId [%ld], "
                         "opType [%d], subOpType [%d], bkpLevel [%d], dataSP [%d], logSP [%d], diffSP [%d]. "
                         "Error [%d] = [%s].",
                         zorbit, subclient, op, subOp, level, dataSP, logSP, diffSP, rc,
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // The row pointer is read only after getOneRow returned 0, and both columns are printed with
    // %s as texts.
    const JMCalculateDynamicPhasePercentages_t& row = *proc.getDataPtr();
    m_event.DebugJob(5, kDbTag, jobId,
                     "Output for dynamic phase percentages calculation for zorbitId [%d], subclientId [%ld], "
                     "opType [%d], subOpType [%d], bkpLevel [%d], dataSP [%d], logSP [%d], diffSP [%d] is: "
                     "percents - [%s], timings - [%s].",
                     zorbit, subclient, op, subOp, level, dataSP, logSP, diffSP, row.dynamicPhasePercentages,
                     row.dynamicPhaseTimings);
    return true;
}
