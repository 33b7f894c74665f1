// Phase definitions (JMPhase rows of an operation of JMOpTable) and the
// tests on their type bits.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMPhase.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"
#include "platform/event/EvEvent.h"

namespace {

constexpr long long kIndexRestoreBit = 0x80;
constexpr long long kContentIndexBit = 0x100;
constexpr long long kIndexRestoreBit2 = 0x100000;

// Op types outside this list are answered false by isIndexRestorePhase before any query on JMPhase
// is made.
bool hasIndexRestorePhases(int opType)
{
    switch (opType) {
    case 4: case 14: case 38: case 43: case 44: case 57: case 59: case 60: case 65: case 70:
        return true;
    default:
        return false;
    }
}

} // namespace

// Finds the JMOpTable id from the app type and operation in a subquery, then reads the JMPhase row
// for that phase. phaseType is written only on success. jobId serves only to file the log line,
// and a missing row is logged apart from other database errors.
bool KMManageDBForJM::getPhaseType(long long jobId, KMAppType appType, KMOpType opType, int phase,
                                   long long& phaseType)
{
    const int app = static_cast<int>(appType), op = static_cast<int>(opType);
    JMPhase table(nullptr);
    table.setWhere("opTableId = (SELECT id FROM JMOpTable WHERE appTypeType = %d AND operation = %d) AND phase = %d",
                   app, op, phase);
    table.setIsolationType(4);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc == 0) {
        phaseType = table.getDataPtr()->phaseType;
        return true;
    }
    EvEvent event;
    if (rc == DB_NO_DATA)
        event.DebugJob(kDbTag, jobId,
                       "KMManageDBForJM::getPhaseType(), No row found in JMPhase for appType [%d], opType [%d] and "
                       "phase [%d].",
                       app, op, phase);
    else
        event.DebugJob(kDbTag, jobId, "KMManageDBForJM::getPhaseType(), Failed on getOneRow call, Error [%d], [%s].",
                       rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

// A phase counts when its type has either of the two index-restore bits set. For example, a
// phaseType of 0x100000 gives true, while 0x100 alone gives false here but true in
// isCreateContentIndexPhase. Job id 0 is passed because no job is at hand.
bool KMManageDBForJM::isIndexRestorePhase(KMOpType opType, KMAppType appType, int phase)
{
    if (!hasIndexRestorePhases(static_cast<int>(opType)))
        return false;
    long long bits = 0;
    // A failed lookup yields false here, the same as a phase that lacks the bits.
    return getPhaseType(0, appType, opType, phase, bits) && (bits & (kIndexRestoreBit | kIndexRestoreBit2)) != 0;
}

bool KMManageDBForJM::isCreateContentIndexPhase(KMAppType appType, KMOpType opType, int phase)
{
    long long bits = 0;
    return getPhaseType(0, appType, opType, phase, bits) && (bits & kContentIndexBit) != 0;
}

// The return value says whether an answer could be formed, and answer is set only when it returns
// true. A failed job-info read or a failed app-type lookup returns false and leaves answer as it
// was.
bool KMManageDBForJM::isBackupInIndexRestorePhase(long long jobId, bool& answer, unsigned long zorbitId)
{
    JMJobInfo_t row;
    if (getOneRowFromJobInfoTable(jobId, zorbitId, &row, "KMManageDBForJM::isBackupInIndexRestorePhase()", false, true,
                                  nullptr) != 0)
        return false;
    const KMOpType opType = static_cast<KMOpType>(row.opType);
    const int category = getJobCategoryFromOpType(opType);
    // Only categories 1 and 3 have an app type to look up: 1 through GetAppTypeForBackupJob and 3
    // through GetAppTypeForAdminJob. Every other category answers false at once.
    if (category != 1 && category != 3) {
        answer = false;
        return true;
    }
    // Agent types are looked up in the local zorbit, whatever the job's.
    const int local = static_cast<int>(getDefaultZorbitID());
    int appType = 0;
    const bool found = category == 1 ? GetAppTypeForBackupJob(jobId, appType, local)
                                     : GetAppTypeForAdminJob(jobId, appType, local);
    if (!found)
        return false;
    // If the phase row can't be read, answer becomes false and the call still returns true.
    answer = isIndexRestorePhase(opType, static_cast<KMAppType>(appType), row.currentPhase);
    return true;
}
