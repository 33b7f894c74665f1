// The last successful backups of a subclient in the completed-backup history.
#include "jobmanager/KMManageDBForJM.h"

#include "platform/db/DBtable.h"

namespace {

// A condition built from numbers holds no statement separator or comment;
// one that does would take the statement somewhere else.
bool isPlainCondition(const std::string& text)
{
    return text.find(';') == std::string::npos && text.find("--") == std::string::npos &&
           text.find("/*") == std::string::npos;
}

}  // namespace

// Each optional pointer left null drops its filter from the condition, so with all of them null
// and no extra condition the match is by application, zorbit and the three statuses alone. Only
// the row with the latest servEndDate is read.
int KMManageDBForJM::getLastSuccessfulJobForAppId(long long jobId, unsigned long zorbitId, unsigned long appId,
                                                  KMOpType* opType, KMBkpLevel* level, long long* bkpAttributes,
                                                  long long* bkpAttributesEx, long long& lastJobId, DBtran* tran,
                                                  long* startTime, long* endTime, std::string extraCondition,
                                                  JMBkpStats_t* row)
{
    const char* const kTag = "Database  ";
    if (!isPlainCondition(extraCondition)) {
        m_event.DebugJob(kTag, jobId,
                         "KMManageDBForJM::getLastSuccessfulJobForAppId(), Failed on getOneRow call, Error [%d], [%s].",
                         static_cast<int>(DB_BAD_INPUT), "The extra condition is not a plain condition.");
        return DB_BAD_INPUT;
    }
    JMBkpStats stats(tran);
    stats.setWhere("appId = %ld AND zorbitId = %ld and status in (%d, %d, %d)", static_cast<long>(appId),
                   static_cast<long>(zorbitId), 1, 3, 14);
    if (level)
        stats.setCatWhere("AND", " bkpLevel = %d ", static_cast<int>(*level));
    if (bkpAttributes)
        stats.setCatWhere("AND", " bkpattributes & %lld = %lld ", *bkpAttributes, *bkpAttributes);
    if (bkpAttributesEx)
        stats.setCatWhere("AND", " bkpAttributesEx & %lld = %lld ", *bkpAttributesEx, *bkpAttributesEx);
    if (opType)
        stats.setCatWhere("AND", " opType = %d ", static_cast<int>(*opType));
    if (!extraCondition.empty())
        stats.setCatWhere("AND", " %s ", extraCondition.c_str());
    stats.setOrderBy("servEndDate DESC");
    stats.setTop(1);
    m_event.DebugJob(5, kTag, jobId, "KMManageDBForJM::getLastSuccessfulJobForAppId(), Calling with where clause [%s].",
                     stats.getWhereClause());
    const int rc = getOneRow(&stats, false, -1, 0);
    // lastJobId and the optional outputs are written only when a row is found; on DB_NO_DATA or an
    // error they keep the caller's values.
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
        m_event.DebugJob(5, kTag, jobId,
                         "KMManageDBForJM::getLastSuccessfulJobForAppId(), No job found for selected criteria.");
    } else {
        m_event.DebugJob(kTag, jobId,
                         "KMManageDBForJM::getLastSuccessfulJobForAppId(), Failed on getOneRow call, Error [%d], [%s].",
                         rc, DBtable::getErrorStr(rc).c_str());
    }
    // The raw code is returned; DB_NO_DATA means no job matched and is only logged at level 5.
    return rc;
}
