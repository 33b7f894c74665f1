// The last successful job of a subclient, chosen by the stored procedure
// JMGetLastSuccessfulJobForAppId.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Proc/JMGetLastSuccessfulJobForAppId.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"

namespace {

// A single-bit mask, 1 << 58. Only this bit of bkpAttributesEx is compared between the current and
// the previous job.
constexpr long long kCopyDataManagementBit = 0x400000000000000LL;

// Holds the filter values in the order the public methods take them. Only runLastSuccessfulJob
// maps them to the procedure's different parameter order, so a new filter has to be added in both
// places.
struct Filters {
    KMOpType opType;
    KMBkpLevel bkpLevel;
    KMOpType subOpType;
    long long bkpAttribute;
    long long bkpAttributeEx;
    KMOpType subOpTypeExclude;
    long long bkpAttributeExclude;
    long long bkpAttributeExExclude;
};

// Runs the procedure (steps shared by both callers): 0 with the row in proc,
// 100 when no job qualifies, else the logged database code.
int runLastSuccessfulJob(EvEvent& event, JMGetLastSuccessfulJobForAppId& proc, long long jobId,
                         unsigned long zorbitId, unsigned long appId, const Filters& f, bool flag)
{
    // The procedure's order differs from the struct's. Both attribute masks follow the level,
    // subOpType comes after them, and subOpTypeExclude is last before the flag. bkpLevel widens to
    // long long and the flag becomes 1 or 0.
    proc.setValues(static_cast<int>(appId), static_cast<int>(zorbitId), static_cast<int>(f.opType),
                   static_cast<long long>(f.bkpLevel), f.bkpAttribute, f.bkpAttributeEx, static_cast<int>(f.subOpType),
                   f.bkpAttributeExclude, f.bkpAttributeExExclude, static_cast<int>(f.subOpTypeExclude), flag ? 1 : 0);
    event.DebugJob(5, kDbTag, jobId,
                   "Get last jobid for AppID [%lu] zorbitID [%lu] opType[%d] bkpLevel [%d] bkpAttribute[%lld] "
                   "bkpAttributeEx [%lld] subOpType [%d] bkpAttributeExclude [%lld] bkpAttributeExExclude [%lld] "
                   "subOpTypeExclude [%d] .",
                   appId, zorbitId, static_cast<int>(f.opType), static_cast<int>(f.bkpLevel), f.bkpAttribute,
                   f.bkpAttributeEx, static_cast<int>(f.subOpType), f.bkpAttributeExclude, f.bkpAttributeExExclude,
                   static_cast<int>(f.subOpTypeExclude));
    // No-data is not logged as an error here; each caller decides what it means.
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA)
        event.DebugJob(kDbTag, jobId,
                       "Error: Failed to get last successful job for AppID [%lu] zorbitID [%lu] opType[%d] bkpLevel "
                       "[%d] bkpAttribute[%lld] bkpAttributeEx [%lld] subOpType [%d] bkpAttributeExclude [%lld] "
                       "bkpAttributeExExclude [%lld] subOpTypeExclude [%d] , Error [%d] = [%s].",
                       appId, zorbitId, static_cast<int>(f.opType), static_cast<int>(f.bkpLevel), f.bkpAttribute,
                       f.bkpAttributeEx, static_cast<int>(f.subOpType), f.bkpAttributeExclude,
                       f.bkpAttributeExExclude, static_cast<int>(f.subOpTypeExclude), rc,
                       DBtable::getErrorStr(rc).c_str());
    return rc;
}

}  // namespace

// Returns 0 both when a job was found and when none qualifies. lastJobId is written only in the
// first case, so a caller that must tell the two apart has to preset it and check it afterwards.
int KMManageDBForJM::getLastSuccessfulJob(long long jobId, unsigned long zorbitId, unsigned long appId,
                                          long long& lastJobId, KMOpType opType, KMBkpLevel bkpLevel,
                                          KMOpType subOpType, long long bkpAttribute, long long bkpAttributeEx,
                                          KMOpType subOpTypeExclude, long long bkpAttributeExclude,
                                          long long bkpAttributeExExclude, bool flag, DBtran* tran)
{
    JMGetLastSuccessfulJobForAppId proc(tran);
    const Filters f{opType,           bkpLevel,           subOpType,           bkpAttribute,
                    bkpAttributeEx,   subOpTypeExclude,   bkpAttributeExclude, bkpAttributeExExclude};
    const int rc = runLastSuccessfulJob(m_event, proc, jobId, zorbitId, appId, f, flag);
    if (rc == 0)
        lastJobId = proc.getDataPtr()->outJobID;
    return rc == DB_NO_DATA ? 0 : rc;
}

int KMManageDBForJM::getLastSuccessfulSnapJobForVSA(long long jobId, unsigned long zorbitId, unsigned long appId,
                                                    KMBkpLevel bkpLevel, long long& lastJobId, DBtran* tran)
{
    // A preset of the general lookup: op 59 at the given level, no subOpType filter, subOpType 96
    // excluded, no attribute masks, and the flag set. Like getLastSuccessfulJob, it returns 0 when
    // nothing qualifies.
    return getLastSuccessfulJob(jobId, zorbitId, appId, lastJobId, static_cast<KMOpType>(59), bkpLevel,
                                static_cast<KMOpType>(0), 0, 0, static_cast<KMOpType>(96), 0, 0, true, tran);
}

// Runs the same procedure as getLastSuccessfulJob with the flag off. It hands back the found job's
// bkpAttributesEx instead of its id and returns DB_NO_DATA unchanged when nothing qualifies.
int KMManageDBForJM::getExAttrForLastSuccessfulBkpJob(long long jobId, unsigned long zorbitId, unsigned long appId,
                                                      long long& lastBkpAttributesEx, KMOpType opType,
                                                      KMBkpLevel bkpLevel, KMOpType subOpType, long long bkpAttribute,
                                                      long long bkpAttributeEx, KMOpType subOpTypeExclude,
                                                      long long bkpAttributeExclude, long long bkpAttributeExExclude,
                                                      DBtran* tran)
{
    JMGetLastSuccessfulJobForAppId proc(tran);
    const Filters f{opType,           bkpLevel,           subOpType,           bkpAttribute,
                    bkpAttributeEx,   subOpTypeExclude,   bkpAttributeExclude, bkpAttributeExExclude};
    const int rc = runLastSuccessfulJob(m_event, proc, jobId, zorbitId, appId, f, false);
    if (rc == 0)
        lastBkpAttributesEx = proc.getDataPtr()->bkpAttributesEx;
    return rc;
}

bool KMManageDBForJM::hasCopyDataManagementOptimizeForInstanceChange(long long jobId, unsigned long zorbitId,
                                                                     unsigned long appId,
                                                                     long long currentBkpAttributesEx, DBtran*)
{
    // previous stays 0 whenever the lookup fails or finds nothing.
    long long previous = 0;
    const KMOpType any = static_cast<KMOpType>(0);
    // The caller's transaction is not passed on: the lookup stands alone.
    const int rc = getExAttrForLastSuccessfulBkpJob(jobId, zorbitId, appId, previous, any, static_cast<KMBkpLevel>(0),
                                                    any, 0, 0, any, 0, 0, nullptr);
    // Any nonzero code is logged, DB_NO_DATA included, and the comparison below still runs.
    if (rc != 0)
        m_event.DebugJob("JobSvr Obj", jobId, "Error: Failed to get last successful backup job for subclient [%lu]. ErrorCode [%d].",
                         appId, rc);
    // Only the masked bit is compared. With the current bit set and no previous job found, so
    // previous is 0, the answer is true. When both are set or both are clear, the answer is false
    // whatever other bits differ.
    if ((currentBkpAttributesEx & kCopyDataManagementBit) != (previous & kCopyDataManagementBit)) {
        m_event.DebugJob(5, "JobSvr Obj", jobId,
                         "CDM attribute in current bkpAttributesEx [%lld] is different from previous [%lld].",
                         currentBkpAttributesEx, previous);
        return true;
    }
    m_event.DebugJob(5, "JobSvr Obj", jobId, "CDM attribute in current bkpAttributesEx [%lld] is same from previous [%lld].",
                     currentBkpAttributesEx, previous);
    return false;
}
