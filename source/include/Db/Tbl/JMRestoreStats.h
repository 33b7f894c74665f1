/*
 * Declares JMRestoreStats, the restore record of a job, with one row per jobId and zorbitId. It
 * holds the source, destination and data-source clients, backup set, status, timing, byte and file
 * totals, failure text, user and throughput averages. Rows go with the job's JMJobStats row, and
 * KMDB_PRIMARY_WHERE turns the two-column key into a where clause. Indexes serve lookups by backup
 * set, by app type with source client, and by source with destination client.
 */
#pragma once
#include "Db/KMDBFamily.h"

/* Counts such as totSuccess are split into _h and _l int pairs here, whereas JMRstJobInfo keeps
   its totals as single b columns, so any copy between the two has to join or split them. */
#define JMRestoreStats_COLUMNS(COL) \
    COL(jobId, i) \
    COL(zorbitId, i) \
    COL(srcClientId, i) \
    COL(bkpSetID, i) \
    COL(appType, i) \
    COL(status, i) \
    COL(duration, i) \
    COL(servStartTime, i) \
    COL(servEndTime, i) \
    COL(destClientId, i) \
    COL(numAttempts, i) \
    COL(totSuccess_h, i) \
    COL(totSuccess_l, i) \
    COL(totCompBytes_h, i) \
    COL(totCompBytes_l, i) \
    COL(totUncompBytes_h, i) \
    COL(totUncompBytes_l, i) \
    COL(totFiles2Xfer_h, i) \
    COL(totFiles2Xfer_l, i) \
    COL(instanceID, i) \
    COL(opType, i) \
    COL(initFrom, i) \
    COL(failureReason, s, 257) \
    COL(username, s, 511) \
    COL(priority, i) \
    COL(restoreOptions, b) \
    COL(failureErrorCode, i) \
    COL(totSkipped, b) \
    COL(totFailed, b) \
    COL(dataSrcClientId, i) \
    COL(modifiedTime, x) \
    COL(version, i) \
    COL(rstattributes, b) \
    COL(subTaskId, i) \
    COL(readAverageThroughput, f) \
    COL(writeAverageThroughput, f) \
    COL(networkAverageThroughput, f) \
    COL(sidbAverageLookups, f) \
    COL(destInstanceId, i)

KMDB_ROW_STRUCT(JMRestoreStats, JMRestoreStats_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMRestoreStats_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMRestoreStats);
    static constexpr const char* name = "JMRestoreStats";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMRestoreStats";
    static constexpr const char* revision = "1.31.210.4";
    static constexpr const char* orderBy = "jobId, zorbitId";
    static constexpr const char* columnList = "jobId, zorbitId, srcClientId, bkpSetID, appType, status, duration, servStartTime, servEndTime, destClientId, numAttempts, totSuccess_h, totSuccess_l, totCompBytes_h, totCompBytes_l, totUncompBytes_h, totUncompBytes_l, totFiles2Xfer_h, totFiles2Xfer_l, instanceID, opType, initFrom, failureReason, username, priority, restoreOptions, failureErrorCode, totSkipped, totFailed, dataSrcClientId, modifiedTime, version, rstattributes, subTaskId, readAverageThroughput, writeAverageThroughput, networkAverageThroughput, sidbAverageLookups, destInstanceId";
    /* One code per column: s257 failureReason and s511 username are the fixed strings, x is
       modifiedTime, b covers restoreOptions, totSkipped, totFailed and rstattributes, and f covers
       the four throughput averages. */
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|s257|s511|i|b|i|b|b|i|x|i|b|i|f|f|f|f|i|";
    /* These two columns form the key that KMDB_PRIMARY_WHERE fills below; unlike most keys here,
       neither name carries a leading space. */
    static constexpr const char* keys[] = {"jobId", "zorbitId"};
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {"zorbitId", "zorbitId"}}, true}
    };
    static constexpr const char* indexes[] = {"bkpSetID", "appType, srcClientId", "srcClientId, destClientId"};
};
KMDB_SCHEMA_CLASS(JMRestoreStats);

class JMRestoreStats : public KMDBTable<JMRestoreStats_def, JMRestoreStats_t2> {
public:
    using KMDBTable::KMDBTable;
    /* For example, jobId 1200 in zorbitId 2 gives jobId=1200 AND zorbitId=2, which matches at most
       one row under the two-column key. */
    KMDB_PRIMARY_WHERE("jobId=%d AND zorbitId=%d", m_row.jobId, m_row.zorbitId)
};
KMDB_REGISTER(JMRestoreStats);
