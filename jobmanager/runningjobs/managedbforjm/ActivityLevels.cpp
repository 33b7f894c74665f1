// The job activity levels (procedures of the database), the settings they
// are weighed against, and the counts of special job kinds.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JMTypeValues.h"

#include "Db/Proc/JMGetJobActivityLevel.h"
#include "Db/Proc/JMGetJobActivityLevelForJobType.h"
#include "Db/Proc/JMGetSRMJobActivityLevel.h"
#include "Db/Tbl/JMJobInfo.h"
#include "platform/db/DBtable.h"

namespace {

// The state value and the operation types that the row counts below match in JMJobInfo. The
// install condition names each of the four types by index, so a fifth type needs a change to that
// format string as well.
constexpr int kRunning = 1;
constexpr int kReport = 17;
constexpr int kInstallOpTypes[] = {35, 67, 68, 79};

}  // namespace

// Reads the single row of JMGetJobActivityLevel into level. Any non-zero code, no-data included,
// is logged as a failure and leaves level at 0.
bool KMManageDBForJM::GetJobActivityLevel(int& level)
{
    level = 0;
    JMGetJobActivityLevel proc(nullptr);
    proc.setValues(1);
    proc.setIsolationType(4);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc == 0) {
        level = proc.getDataPtr()->ActivityLevel;
        return true;
    }
    m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::GetJobActivityLevel(), Failed to get the activity level, error [%d]= [%s].",
                     rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

// The same read as GetJobActivityLevel, but from the SRM procedure, which takes no values.
bool KMManageDBForJM::GetSRMJobActivityLevel(int& level)
{
    level = 0;
    JMGetSRMJobActivityLevel proc(nullptr);
    proc.setIsolationType(4);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc == 0) {
        level = proc.getDataPtr()->ActivityLevel;
        return true;
    }
    m_event.DebugJob(kDbTag, 0,
                     "KMManageDBForJM::GetSRMJobActivityLevel(), Failed to get the SRM activity level, error [%d]= [%s].",
                     rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

// Reads the low mark, then the high mark, then the current level, and stops at the first failure.
// After a false return, the later outputs keep whatever the caller passed in. The two water-mark
// getters report success as 0, while the current-level getter returns its success directly.
bool KMManageDBForJM::GetJobActivityLevelSettings(int& currentLevel, int& highWaterMark, int& lowWaterMark)
{
    JMAppMgr appMgr;
    if (appMgr.getJobActivityLowWaterMark(lowWaterMark) != 0)
        return false;
    if (appMgr.getJobActivityHighWaterMark(highWaterMark) != 0)
        return false;
    return appMgr.getCurrentJobActivityLevel(currentLevel);
}

bool KMManageDBForJM::GetSRMJobActivityLevelSettings(int& currentLevel, int& highWaterMark)
{
    JMAppMgr appMgr;
    if (!appMgr.getCurrentSRMJobActivityLevel(currentLevel))
        return false;
    return appMgr.getSRMJobActivityHighWaterMark(highWaterMark) == 0;
}

// Counts jobs of the synthetic-full operation type through JMGetJobActivityLevelForJobType,
// passing flag as 1 or 0. count stays 0 on any non-zero code, no-data included.
bool KMManageDBForJM::GetSYNTHFULLJobActivityLevel(int& count, bool flag)
{
    JMGetJobActivityLevelForJobType proc(nullptr);
    proc.setValues(kSynthFullOpType, flag ? 1 : 0);
    count = 0;
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc == 0) {
        count = proc.getDataPtr()->jobCount;
        return true;
    }
    m_event.debug("KMManageDBForJM::GetSYNTHFULLJobActivityLevel() Stored procedure JMGetJobActivityLevelForJobType "
                  "failed with Error [%d] = %s",
                  rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::GetReportJobActivityLevel(int& count)
{
    JMJobInfo table(nullptr);
    table.setIsolationType(4);
    // Unlike the install count below, this count is limited to the default zorbit.
    table.setWhere("opType = %d AND state = %d AND zorbitId = %ld", kReport, kRunning,
                   static_cast<long>(getDefaultZorbitID()));
    count = 0;
    int rc = 0;
    // count is assigned before rc is checked, so on failure it holds whatever getRowsInTable
    // returned rather than 0.
    count = static_cast<int>(table.getRowsInTable(&rc, true));
    if (rc == 0)
        return true;
    m_event.debug("KMManageDBForJM::GetReportJobActivityLevel(). API failed [%s]", DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::GetInstallUpdateJobActivityLevel(int& count)
{
    JMJobInfo table(nullptr);
    table.setIsolationType(4);
    // There is no zorbit condition, so running install and update jobs of every zorbit are
    // counted.
    table.setWhere("opType in ( %d , %d , %d , %d) AND state = %d", kInstallOpTypes[0], kInstallOpTypes[1],
                   kInstallOpTypes[2], kInstallOpTypes[3], kRunning);
    count = 0;
    int rc = 0;
    count = static_cast<int>(table.getRowsInTable(&rc, true));
    if (rc != 0) {
        m_event.debug("KMManageDBForJM::GetInstallUpdateJobActivityLevel(). API failed [%s]",
                      DBtable::getErrorStr(rc).c_str());
        return false;
    }
    m_event.DebugLvl(5, "GetInstallUpdateJobActivityLevel", " nJobCount is [%d]", count);
    return true;
}
