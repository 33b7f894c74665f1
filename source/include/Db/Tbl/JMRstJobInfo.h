/*
 * Declares JMRstJobInfo, the restore details of a job for each jobId and zorbitId. It holds the
 * clients and their names, backup set, task, instance and volume ids, byte, file and lookup
 * totals, restart limits, and current and average throughput for read, write, network and sidb.
 * Rows go with the job's JMJobInfo row. Indexes serve lookups by app type, by media agent and by
 * destination client, and KMDB_PRIMARY_WHERE turns the key into a where clause.
 */
#pragma once
#include "Db/KMDBFamily.h"

/* Totals here are single b columns, unlike the _h/_l pairs of JMRestoreStats; names such as
   srcClientName and mediaAgent are variable-length S columns. */
#define JMRstJobInfo_COLUMNS(COL) \
    COL(jobId, i) \
    COL(appType, i) \
    COL(srcClientId, i) \
    COL(destClientId, i) \
    COL(zorbitId, i) \
    COL(srcClientName, S) \
    COL(destClientName, S) \
    COL(bkpSetID, i) \
    COL(totCompBytes, b) \
    COL(totUnCompBytes, b) \
    COL(totSuccess, b) \
    COL(totFailures, b) \
    COL(totFiles2Xfer, b) \
    COL(rstTaskID, i) \
    COL(instanceID, i) \
    COL(totBytes2Xfer, b) \
    COL(dmUserName, S) \
    COL(volumeId, i) \
    COL(totSkipped, b) \
    COL(curDatabase, S) \
    COL(mediaAgent, S) \
    COL(maxRestarts, i) \
    COL(restartInterval, i) \
    COL(rstattributes, b) \
    COL(currentThroughput, f) \
    COL(averageThroughput, f) \
    COL(totReadBytes, b) \
    COL(totReadTime, b) \
    COL(totPhysicalWriteBytes, b) \
    COL(totPhysicalWriteTime, b) \
    COL(totNwTransBytes, b) \
    COL(totNwTransTime, b) \
    COL(totSidbLookups, b) \
    COL(totSidbLookupTime, b) \
    COL(readCurrentThroughput, f) \
    COL(readAverageThroughput, f) \
    COL(writeCurrentThroughput, f) \
    COL(writeAverageThroughput, f) \
    COL(networkCurrentThroughput, f) \
    COL(networkAverageThroughput, f) \
    COL(sidbCurrentLookups, f) \
    COL(sidbAverageLookups, f) \
    COL(destInstanceId, i)

/* Assign copy mode, as in JMMisc, the other table here with S columns and a copy mode other than
   none. */
KMDB_ROW_STRUCT(JMRstJobInfo, JMRstJobInfo_COLUMNS, KMDB_COPY_ASSIGN);

struct JMRstJobInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMRstJobInfo);
    static constexpr const char* name = "JMRstJobInfo";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMRstJobInfo";
    static constexpr const char* revision = "1.28.210.7";
    static constexpr const char* orderBy = "jobId, zorbitId";
    static constexpr const char* columnList = "jobId, appType, srcClientId, destClientId, zorbitId, srcClientName, destClientName, bkpSetID, totCompBytes, totUnCompBytes, totSuccess, totFailures, totFiles2Xfer, rstTaskID, instanceID, totBytes2Xfer, dmUserName, volumeId, totSkipped, curDatabase, mediaAgent, maxRestarts, restartInterval, rstattributes, currentThroughput, averageThroughput, totReadBytes, totReadTime, totPhysicalWriteBytes, totPhysicalWriteTime, totNwTransBytes, totNwTransTime, totSidbLookups, totSidbLookupTime, readCurrentThroughput, readAverageThroughput, writeCurrentThroughput, writeAverageThroughput, networkCurrentThroughput, networkAverageThroughput, sidbCurrentLookups, sidbAverageLookups, destInstanceId";
    /* Bare s codes stand for the five S columns (srcClientName, destClientName, dmUserName,
       curDatabase and mediaAgent); the ten f codes are the throughput fields. */
    static constexpr const char* structDef = "i|i|i|i|i|s|s|i|b|b|b|b|b|i|i|b|s|i|b|s|s|i|i|b|f|f|b|b|b|b|b|b|b|b|f|f|f|f|f|f|f|f|i|";
    static constexpr const char* keys[] = {"jobId", " zorbitId"};
    /* mediaAgent is an S column, so the second index is on text paired with zorbitId, while
       appType is indexed alone, across all zorbitIds. */
    static constexpr const char* indexes[] = {"appType", "mediaAgent, zorbitId", "destClientId, zorbitId"};
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobInfo", {{"jobId", "jobId"}, {" zorbitId", "zorbitId"}}, true}
    };
};
KMDB_SCHEMA_CLASS(JMRstJobInfo);

class JMRstJobInfo : public KMDBTable<JMRstJobInfo_def, JMRstJobInfo_t2> {
public:
    using KMDBTable::KMDBTable;
    /* For example, jobId 77 with zorbitId 3 gives jobId=77 AND zorbitId=3; both values are ints
       printed with %d. */
    KMDB_PRIMARY_WHERE("jobId=%d AND zorbitId=%d", m_row.jobId, m_row.zorbitId)
};
KMDB_REGISTER(JMRstJobInfo);
