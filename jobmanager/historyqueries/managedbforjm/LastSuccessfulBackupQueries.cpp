// The last successful backups of a subclient in the completed-backup history.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JMTypeValues.h"

#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"

namespace {

// The extra condition is a trusted-caller fragment: the library's callers
// build it from numbers, and it is pasted as it stands. A text holding a
// statement separator or a comment cannot be one of those and is refused.
bool isPlainCondition(const std::string& text)
{
    // Only three substrings are rejected: a semicolon, a double dash and an opening block comment.
    // So "jobId > 5" passes, while "a = 1; b" or "x -- y" is refused. An empty text passes and is
    // later skipped.
    return text.find(';') == std::string::npos && text.find("--") == std::string::npos &&
           text.find("/*") == std::string::npos;
}

}  // namespace

// Builds a filter on the backup history for one subclient and zorbit, narrowed by each optional
// argument that is not null, and reports the newest qualifying row by service end date. The return
// is the database code. 0 fills lastJobId and every non-null output, DB_NO_DATA leaves every
// output untouched, and a refused extra condition gives DB_BAD_INPUT before any query is built.
int KMManageDBForJM::getLastSuccessfulJobForAppId(long long jobId, unsigned long zorbitId, unsigned long appId,
                                                  KMOpType* opType, KMBkpLevel* level, long long* bkpAttributes,
                                                  long long* bkpAttributesEx, long long& lastJobId, DBtran* tran,
                                                  long* startTime, long* endTime, std::string extraCondition,
                                                  JMBkpStats_t* row)
{
    // The check runs before the table object is built, so a refused condition never reaches the
    // where clause.
    if (!isPlainCondition(extraCondition)) {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::getLastSuccessfulJobForAppId(), Failed on getOneRow call, Error [%d], [%s].",
                         static_cast<int>(DB_BAD_INPUT), "The extra condition is not a plain condition.");
        return DB_BAD_INPUT;
    }
    JMBkpStats stats(tran);
    // Status codes 1, 3 and 14 form the accepted set. getLastSuccessfulBackupJob,
    // getLastSuccessBackupSizeJob and the instance and client variants use the same three.
    stats.setWhere("appId = %ld AND zorbitId = %ld and status in (%d, %d, %d)", static_cast<long>(appId),
                   static_cast<long>(zorbitId), 1, 3, 14);
    // Each pointer filter is added with AND only when given, so passing null drops that condition
    // rather than matching a zero value.
    if (level)
        stats.setCatWhere("AND", " bkpLevel = %d ", static_cast<int>(*level));
    // The attribute test keeps rows holding every bit of the mask. With mask 6, a row value of 7
    // passes since 7 & 6 = 6, while 5 fails since 5 & 6 = 4. The bkpAttributesEx test below works
    // the same way.
    if (bkpAttributes)
        stats.setCatWhere("AND", " bkpattributes & %lld = %lld ", *bkpAttributes, *bkpAttributes);
    if (bkpAttributesEx)
        stats.setCatWhere("AND", " bkpAttributesEx & %lld = %lld ", *bkpAttributesEx, *bkpAttributesEx);
    if (opType)
        stats.setCatWhere("AND", " opType = %d ", static_cast<int>(*opType));
    // The checked text is pasted as a raw SQL fragment between spaces, not bound as a value.
    if (!extraCondition.empty())
        stats.setCatWhere("AND", " %s ", extraCondition.c_str());
    // Ordering by end date with a top of one makes the single fetched row the most recently
    // finished match.
    stats.setOrderBy("servEndDate DESC");
    stats.setTop(1);
    m_event.DebugJob(5, kDbTag, jobId,
                     "KMManageDBForJM::getLastSuccessfulJobForAppId(), Calling with where clause [%s].",
                     stats.getWhereClause());
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0) {
        const JMBkpStats_t& found = *stats.getDataPtr();
        lastJobId = found.jobId;
        if (startTime)
            *startTime = static_cast<long>(found.servStartDate);
        if (endTime)
            *endTime = static_cast<long>(found.servEndDate);
        if (row)
            *row = found;
    } else if (rc == DB_NO_DATA) {
        m_event.DebugJob(5, kDbTag, jobId,
                         "KMManageDBForJM::getLastSuccessfulJobForAppId(), No job found for selected criteria.");
    } else {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::getLastSuccessfulJobForAppId(), Failed on getOneRow call, Error [%d], [%s].",
                         rc, DBtable::getErrorStr(rc).c_str());
    }
    // Callers see DB_NO_DATA as a distinct nonzero code, unlike getLastSuccessfulJob, which folds
    // it into 0.
    return rc;
}

namespace {

// Op-type codes grouped for hasOpTypeChangedSinceLastBackup: 4 and 18 form one group, 59 and 65
// the other. A code outside both belongs to neither.
bool isPlainBackup(int opType) { return opType == 4 || opType == 18; }
bool isSnapBackup(int opType) { return opType == 59 || opType == 65; }

}  // namespace

// Uses the same status filter as getLastSuccessfulJobForAppId with no optional filters. It picks
// the newest row by service start date rather than end date, and also returns level and status.
// Outputs are written only on 0 and only where non-null.
int KMManageDBForJM::getLastSuccessfulBackupJob(int appId, int zorbitId, long long* jobId, KMBkpLevel* level,
                                                long* startTime, KMJobStatus* status, DBtran* tran)
{
    // A zorbit of 0 selects the default one from JMAppMgr; any other value is used as given.
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    JMBkpStats stats(tran);
    stats.setIsolationType(4);
    stats.setWhere("appId = %ld AND zorbitId = %d AND status IN (%d,%d,%d)", static_cast<long>(appId), zorbitId, 1, 3,
                   14);
    stats.setTop(1);
    stats.setOrderBy("servStartDate DESC");
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0) {
        const JMBkpStats_t& row = *stats.getDataPtr();
        if (jobId)
            *jobId = row.jobId;
        if (level)
            *level = static_cast<KMBkpLevel>(row.bkpLevel);
        if (startTime)
            *startTime = static_cast<long>(static_cast<int>(row.servStartDate));
        if (status)
            *status = static_cast<KMJobStatus>(row.status);
    }
    return rc;
}

// Finds the newest job by start date among five level codes. Which statuses count depends on the
// subclient's application type. startTime and jobId are set only on 0.
int KMManageDBForJM::getLastSuccessfulFullBackupJobTime(int appId, int zorbitId, long* startTime, long long* jobId,
                                                        DBtran* tran)
{
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    JMBkpStats stats(tran);
    // The status test branches on App_ovuType for the row's appType. Where isCWEjobValid is 1,
    // statuses 1 and 3 qualify; where it is 0, only status 1 does. A type with no App_ovuType row
    // matches neither branch, so its jobs never qualify. Op codes 60 and 58 are excluded.
    stats.setWhere("appId = %ld AND zorbitId = %d AND \t\t\t\t\t\t ( \t\t\t\t\t\t   ( exists(select 1 from App_ovuType "
                   "where type = appType And isCWEjobValid=1) And status IN (1, 3)) OR \t\t\t\t\t\t   ( exists(select 1 "
                   "from App_ovuType where type = appType And isCWEjobValid=0) And status IN (1)) \t\t\t\t\t\t )\t\t\t\t\t\t "
                   "AND bkpLevel IN (%d, %d, %d, %d, %d) AND opType NOT IN (%d, %d)",
                   static_cast<long>(appId), zorbitId, 1, 64, 128, 1024, 32768, 60, 58);
    stats.setTop(1);
    stats.setOrderBy("servStartDate DESC");
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0) {
        if (startTime)
            *startTime = static_cast<long>(static_cast<int>(stats.getDataPtr()->servStartDate));
        if (jobId)
            *jobId = stats.getDataPtr()->jobId;
    }
    return rc;
}

// Unlike the lookups above, no status filter applies: the newest job at this level by end date is
// returned whatever its outcome. It runs with no transaction. True only when a row was found. A
// missing row and a database failure both give false, and only the failure is logged.
bool KMManageDBForJM::getLastJobForBkpLevel(long long jobId, unsigned long zorbitId, unsigned long appId,
                                            KMBkpLevel level, long long& lastJobId)
{
    JMBkpStats stats(nullptr);
    stats.setWhere("appId = %ld AND bkpLevel = %d AND zorbitId = %d ", static_cast<long>(appId),
                   static_cast<int>(level), static_cast<int>(zorbitId));
    stats.setOrderBy("servEndDate DESC");
    stats.setTop(1);
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0) {
        lastJobId = stats.getDataPtr()->jobId;
        return true;
    }
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::getLastJobForBkpLevel(), Failed on getOneRow call, Error [%d], [%s].",
                         rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

// Returns the newest job by end date with status 1 or 3 whose id differs from currentJobId, so the
// running job is never reported as its own predecessor. lastJobId is set only on 0, and DB_NO_DATA
// comes back as its own code.
int KMManageDBForJM::getLastJobForAppId(unsigned long zorbitId, unsigned long appId, long long& lastJobId,
                                        long long& currentJobId)
{
    JMBkpStats stats(nullptr);
    stats.setWhere("appId = %ld AND zorbitId = %d AND jobid !=%ld and status in (1,3)", static_cast<long>(appId),
                   static_cast<int>(zorbitId), static_cast<long>(currentJobId));
    stats.setOrderBy("servEndDate DESC");
    stats.setTop(1);
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0)
        lastJobId = stats.getDataPtr()->jobId;
    else if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::getLastJobForAppId(), Failed on getOneRow call, Error [%d], [%s].", rc,
                         DBtable::getErrorStr(rc).c_str());
    return rc;
}

// Reports the uncompressed byte total of the newest job at the given level with status 1, 3 or 14.
// size is left untouched and false is returned when nothing qualifies or the read fails.
bool KMManageDBForJM::getLastSuccessBackupSizeJob(long long jobId, unsigned long zorbitId, unsigned long appId,
                                                  long long& size, KMBkpLevel level)
{
    JMBkpStats stats(nullptr);
    stats.setWhere("appId = %ld AND bkpLevel = %d AND zorbitId = %d AND status IN(%d, %d, %d)", static_cast<long>(appId),
                   static_cast<int>(level), static_cast<int>(zorbitId), 1, 3, 14);
    stats.setOrderBy("servEndDate DESC");
    stats.setTop(1);
    stats.setIsolationType(4);
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0) {
        size = stats.getDataPtr()->totalUncompBytes;
        return true;
    }
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::getLastJobForBkpLevel(), Failed on getOneRow call, Error [%d], [%s].",
                         rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

namespace {

// The outputs of the instance and client variants.
int readLastOfGroup(JMBkpStats& stats, long long* jobId, KMBkpLevel* level, KMOpType* opType, long* startTime,
                    KMJobStatus* status)
{
    // Shared by both group variants: newest by end date, one row, and each non-null output filled
    // only on success.
    stats.setIsolationType(4);
    stats.setTop(1);
    stats.setOrderBy("servEndDate DESC");
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0) {
        const JMBkpStats_t& row = *stats.getDataPtr();
        if (jobId)
            *jobId = row.jobId;
        if (level)
            *level = static_cast<KMBkpLevel>(row.bkpLevel);
        if (opType)
            *opType = static_cast<KMOpType>(row.opType);
        if (startTime)
            *startTime = static_cast<long>(static_cast<int>(row.servStartDate));
        if (status)
            *status = static_cast<KMJobStatus>(row.status);
    }
    return rc;
}

}  // namespace

// The second, unnamed argument is ignored. The group is every subclient of the instance whose
// subclientStatus has none of the values 2, 4, 16 and 32 set as bits. Only op codes 4, 18 and 59
// count.
int KMManageDBForJM::getLastSuccessfulBackupJobForInstance(int instanceId, int, long long* jobId, KMBkpLevel* level,
                                                           KMOpType* opType, long* startTime, KMJobStatus* status,
                                                           DBtran* tran)
{
    JMBkpStats stats(tran);
    stats.setWhere("appId In (select id From App_Application(NOLOCK) Where Instance =%d and subclientStatus & 2 <> 2 and "
                   "subclientStatus & 4 <> 4 and subclientStatus & 16 <> 16 and subclientStatus & 32 <> 32) AND status "
                   "IN (%d,%d,%d) AND opType IN(%d,%d,%d)",
                   instanceId, 1, 3, 14, 4, 18, 59);
    return readLastOfGroup(stats, jobId, level, opType, startTime, status);
}

int KMManageDBForJM::getLastSuccessfulBackupJobForClient(int clientId, int, long long* jobId, KMBkpLevel* level,
                                                         KMOpType* opType, long* startTime, KMJobStatus* status)
{
    JMBkpStats stats(nullptr);
    // The mask 54 equals 2 + 4 + 16 + 32, so subclientStatus & 54 = 0 excludes the same four
    // status bits as the instance variant in one test. appTypeId must also be among those returned
    // by GetAppTypesForAppGroup(35, 0) and must not be 13.
    stats.setWhere("appId IN (SELECT id FROM APP_Application (NOLOCK) WHERE clientId = %d AND subclientStatus & %d = 0 "
                   "AND appTypeId IN (SELECT DISTINCT appTypeId FROM GetAppTypesForAppGroup(35,0)) AND appTypeId <>  "
                   "%d)AND status IN (%d, %d, %d) AND opType IN (%d, %d, %d)",
                   clientId, 54, 13, 1, 3, 14, 4, 18, 59);
    return readLastOfGroup(stats, jobId, level, opType, startTime, status);
}

// Looks across all four op codes with no status filter, so the newest attempt by start date
// decides, whether or not it succeeded. Outputs are set only on 0.
int KMManageDBForJM::getLastBackupSnapBackupOpType(int appId, int zorbitId, KMOpType* opType, long long* jobId)
{
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    JMBkpStats stats(nullptr);
    stats.setWhere("appId = %ld AND zorbitId = %d AND opType IN (%d, %d, %d, %d)", static_cast<long>(appId), zorbitId,
                   4, 18, 59, 65);
    stats.setTop(1);
    stats.setOrderBy("servStartDate DESC");
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0) {
        if (opType)
            *opType = static_cast<KMOpType>(stats.getDataPtr()->opType);
        if (jobId)
            *jobId = stats.getDataPtr()->jobId;
    }
    return rc;
}

// Answers whether the current op code and the previous one fall in opposite groups of
// isPlainBackup and isSnapBackup. For example, current 18 with a last of 65 gives true, while
// current 4 with a last of 18 gives false, since both are in one group. The unnamed job id is
// ignored, and the default zorbit is always used.
bool KMManageDBForJM::hasOpTypeChangedSinceLastBackup(KMOpType currentOpType, long long, unsigned long appId,
                                                      KMOpType* lastOpType, long long* lastJobId)
{
    const int current = static_cast<int>(currentOpType);
    // A current code in neither group can never count as changed, so no query is made.
    if (!isPlainBackup(current) && !isSnapBackup(current))
        return false;
    KMOpType previous = static_cast<KMOpType>(0);
    long long previousJob = 0;
    // Any nonzero code, DB_NO_DATA included, means there is no previous job to compare with; false
    // is returned and the outputs stay untouched.
    if (getLastBackupSnapBackupOpType(static_cast<int>(appId), JMAppMgr::getDefaultZorbitID(), &previous,
                                      &previousJob) != 0)
        return false;
    if (lastOpType)
        *lastOpType = previous;
    if (lastJobId)
        *lastJobId = previousJob;
    const int last = static_cast<int>(previous);
    return (isPlainBackup(current) && isSnapBackup(last)) || (isSnapBackup(current) && isPlainBackup(last));
}

bool KMManageDBForJM::isSnapbackupBCDIndexRestorePhaseNeeded(long long jobId, unsigned long zorbitId,
                                                             unsigned long appId, DBtran* tran)
{
    long long lastJobId = 0;
    // The trailing arguments are left to their defaults. A DB_NO_DATA result also lands in the
    // branch below and yields false.
    int rc = getLastSuccessfulJobForAppId(jobId, zorbitId, appId, nullptr, nullptr, nullptr, nullptr, lastJobId, tran);
    if (rc != 0) {
        m_event.DebugJob(5, "JobSvr Obj", jobId,
                         "Error: Failed to get last successful backup job for subclient [%lu]. ErrorCode [%d].", appId,
                         rc);
        return false;
    }
    JMBkpStats_t row;
    // The found job's row is read again by its id to get its opType.
    rc = getOneRowFromJMBkpStats(jobId, lastJobId, static_cast<int>(zorbitId), &row,
                                 "KMManageDBForJM::isSnapbackupBCDIndexRestorePhaseNeeded", tran, true);
    if (rc != 0) {
        m_event.DebugJob(5, "JobSvr Obj", jobId,
                         "Error: Failed to get last successful backup job details for subclient [%lu] JobID[%lld]. "
                         "ErrorCode [%d].",
                         appId, lastJobId, rc);
        return false;
    }
    // True only when the last successful job ran as kSynthFullOpType; every lookup failure above
    // answers false.
    return row.opType == kSynthFullOpType;
}
