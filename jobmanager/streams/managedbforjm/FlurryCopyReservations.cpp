// Flurry copies: the copy-stream row of one reservation, and whether a
// synthetic full runs with several streams or as a Flurry synthetic full.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/ArchJobStreamStatus.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "platform/task/EvTask.h"

namespace {

const char* const kSynthFullTag = "isMultiStreamSynthFull";

// Backup task options.
constexpr unsigned long long kUseMultiStream = 1370544559ULL;
constexpr unsigned long long kUseMaximumStreams = 1052290939ULL;
constexpr unsigned long long kMaxNumberOfStreams = 327595150ULL;

// An op type equal to this counts as multi-stream even without the multi-stream option, provided
// the subclient uses indexing version 2.
constexpr int kSyntheticFullOpType = 14;
constexpr int kFlurryJobsZorbit = 2;
constexpr long long kFlurrySynthFullAttribute = 0x4000;

const char* yesNo(bool value) { return value ? "true" : "false"; }

}  // namespace

// Reads the reservation's ArchJobStreamStatus row, matched on the destination or the source RC and
// reservation ids as destinationSide selects. Returns getOneRow's code unchanged: 0 copies the row
// into details when it is given, while DB_NO_DATA and other errors are only logged.
int KMManageDBForJM::getFlurryReservationDetails(long long jobId, unsigned long zorbitId, int rcId, int reservationId,
                                                 ArchJobStreamStatus_t* details, bool destinationSide, DBtran* tran)
{
    ArchJobStreamStatus table(tran);
    // The job id is cast to int before it goes into the filter.
    const long job = static_cast<long>(static_cast<int>(jobId));
    if (destinationSide)
        table.setWhere("jobId = %ld And DestRCId = %d And DestReservationId = %d ", job, rcId, reservationId);
    else
        table.setWhere("jobId = %ld And SrcRCId = %d And SrcReservationId =%d ", job, rcId, reservationId);
    table.setIsolationType(4);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc == 0) {
        if (details)
            *details = *table.getDataPtr();
    } else if (rc == DB_NO_DATA) {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::getFlurryReservationDetails(), There is no row corresponding to "
                         "rCId[%d], reservationId[%d] in ArchJobStreamStatus",
                         rcId, reservationId);
    } else {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::getFlurryReservationDetails(), Failed on getOneRow call, Error [%d], [%s].",
                         rc, DBtable::getErrorStr(rc).c_str());
    }
    return rc;
}

// Returns 1 when the subclient id or its indexing state cannot be read, leaving the outputs at
// false and 1. Otherwise it returns 2; failed option reads do not change the return.
int KMManageDBForJM::isMultiStreamSynthFull(long long jobId, bool& multiStream, int& numStreams,
                                            unsigned long* clientId, KMOpType opType)
{
    multiStream = false;
    numStreams = 1;
    const unsigned long zorbitId = static_cast<unsigned long>(getDefaultZorbitID());

    // A client that cannot be found stays 0; only the cloud-laptop test uses it.
    unsigned long client = 0;
    if (clientId)
        client = *clientId;
    else
        (void)getClientIdForJob(jobId, client, nullptr, zorbitId, false);

    int appId = 0;
    int rc = GetAppIDForBackupJob(jobId, appId, static_cast<int>(zorbitId));
    if (rc != 0) {
        m_event.DebugJob(2, kSynthFullTag, jobId, "Unable to obtain SubClient ID for the job with error code %d.", rc);
        return 1;
    }
    short version2 = 0;
    bool indexingFlag = false;
    unsigned long indexingNumber = 0;
    rc = shouldUseIndexingV2(zorbitId, appId, version2, indexingFlag, indexingNumber);
    if (rc != 0) {
        m_event.DebugJob(2, kSynthFullTag, jobId,
                         "Unable to obtain SubClient indexing status for the job with error code %d.", rc);
        return 1;
    }

    // numStreams stays 1 unless the multi-stream option reads true. Then the maximum-streams
    // option gives 0, or else the max stream count option gives its value. A failed read of either
    // option keeps 1.
    EvBkpTask task(static_cast<unsigned long long>(jobId), 0, nullptr);
    bool useMultiStream = false;
    rc = task.getOptionBool(kUseMultiStream, useMultiStream, nullptr);
    if (rc != 0) {
        m_event.DebugJob(2, kSynthFullTag, jobId,
                         "evBkpTask.getOptionBool(DATABKPOTION_USE_MULTI_STREAM...) returned error [%d].", rc);
        // A failed read counts as the option being off.
        useMultiStream = false;
    } else {
        m_event.DebugJob(2, kSynthFullTag, jobId,
                         "evBkpTask.getOptionBool(DATABKPOTION_USE_MULTI_STREAM...) returned [%s].",
                         yesNo(useMultiStream));
    }
    if (useMultiStream) {
        bool useMaximum = false;
        rc = task.getOptionBool(kUseMaximumStreams, useMaximum, nullptr);
        if (rc != 0) {
            m_event.DebugJob(2, kSynthFullTag, jobId,
                             "evBkpTask.getOptionBool(DATAOPT_USE_MAXIMUM_STREAMS...) returned error [%d].", rc);
        } else {
            m_event.DebugJob(2, kSynthFullTag, jobId,
                             "evBkpTask.getOptionBool(DATAOPT_USE_MAXIMUM_STREAMS...) returned [%s].",
                             yesNo(useMaximum));
            if (useMaximum) {
                // 0 is what callers get when the maximum-streams option is set, rather than a
                // count.
                numStreams = 0;
            } else {
                int count = 0;
                rc = task.getOptionInt(kMaxNumberOfStreams, count, nullptr);
                if (rc == 0) {
                    m_event.DebugJob(2, kSynthFullTag, jobId,
                                     "evBkpTask.getOptionInt(DATAOPT_MAX_NUMBER_OF_STREAMS...) returned [%d].", count);
                    numStreams = count;
                } else {
                    m_event.DebugJob(2, kSynthFullTag, jobId,
                                     "evBkpTask.getOptionInt(DATAOPT_MAX_NUMBER_OF_STREAMS...) returned error [%d].",
                                     rc);
                }
            }
        }
    }

    // Needs indexing version 2 and either the option or the synthetic full op type. With version 2
    // off and the option on, the result is still false, and only the cloud-laptop check can set
    // it. numStreams is set independently of this result.
    multiStream = version2 != 0 && (useMultiStream || static_cast<int>(opType) == kSyntheticFullOpType);
    if (!multiStream) {
        bool cloudLaptop = false;
        (void)JMAppMgr().isCloudLaptopClient(jobId, client, cloudLaptop, nullptr);
        if (cloudLaptop) {
            m_event.DebugJob(kDbTag, jobId,
                             "Synthetic full job is for cloud laptop. Forcing multi streams flurry job");
            multiStream = true;
        }
    }
    return 2;
}

// Reads the job's backup info row under zorbit 2 and tests one attribute bit. Returns 1 with the
// flag false on a failed read, and 2 otherwise.
int KMManageDBForJM::isFlurrySynthFull(long long jobId, bool& flurrySynthFull)
{
    flurrySynthFull = false;
    JMBkpJobInfo_t row;
    if (getOneRowFromBkpJobInfoTable(jobId, kFlurryJobsZorbit, &row, "", false, true, nullptr) != 0) {
        m_event.DebugJob(kDbTag, jobId,
                         "Failed to get running backup job info for job [%llu], zorbit [%d] to check if it is flurry "
                         "synthetic full.",
                         static_cast<unsigned long long>(jobId), kFlurryJobsZorbit);
        return 1;
    }
    // For example, bkpAttributesEx 0x4001 gives true and 0x0001 gives false.
    flurrySynthFull = (row.bkpAttributesEx & kFlurrySynthFullAttribute) != 0;
    return 2;
}
