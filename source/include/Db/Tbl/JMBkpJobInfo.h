/*
 * Holds JMBkpJobInfo, one row per backup job per zorbit. A row records application, streams,
 * policies, backup level, byte and file counters, and scan and backup failure counts. It also
 * keeps indexing totals, media agent, scan type, restart limits, and current and average
 * throughput figures. The table is tied to JMJobInfo by jobId and zorbitId, and to APP_Application
 * through applicationId. The class adds KMDB_PRIMARY_WHERE so a row can build its own key
 * condition.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMBkpJobInfo_COLUMNS(COL) \
    COL(jobId, i) \
    COL(zorbitId, i) \
    COL(applicationId, i) \
    COL(numStreams, i) \
    COL(currentPolicy, i) \
    COL(targetCopyList, S) \
    COL(bkpLevel, i) \
    COL(indexOverride, i) \
    COL(startNewMedia, i) \
    COL(compBytes, b) \
    COL(unCompBytes, b) \
    COL(filesToXfer, b) \
    COL(backupTaskId, i) \
    COL(scanFileFailures, i) \
    COL(scanFolderFailures, i) \
    COL(backupFileFailures, i) \
    COL(backupFolderFailures, i) \
    COL(shadowCopyId, S) \
    COL(bkpOptions, i) \
    COL(oraSubLevel, i) \
    COL(bkpattributes, b) \
    COL(dataPolicy, i) \
    COL(logPolicy, i) \
    COL(filesXfered, b) \
    COL(currentThroughput, f) \
    COL(averageThroughput, f) \
    COL(filesIndexed, b) \
    COL(filesFailedToIndex, b) \
    COL(filesSkippedForIndex, b) \
    COL(contentIndexDBSize, b) \
    COL(totalMediaUsageTime, b) \
    COL(mediaAgentName, S) \
    COL(scanType, i) \
    COL(scanTypeChangeReason, s, 25) \
    COL(numStreamsAllocated, i) \
    COL(maxRestarts, i) \
    COL(restartInterval, i) \
    COL(cloudId, i) \
    COL(diffPolicy, i) \
    COL(targetClientId, i) \
    COL(unCompBytesToXfer, b) \
    COL(secondaryBkpLevel, i) \
    COL(jobIdActedOn, i) \
    COL(fromTime, i) \
    COL(toTime, i) \
    COL(nwTransBytes, b) \
    COL(totSkippedObjects, b) \
    COL(bkpAttributesEx, b) \
    COL(jobReferenceTime, i) \
    COL(totReadBytes, b) \
    COL(totReadTime, b) \
    COL(totPhysicalWriteBytes, b) \
    COL(totPhysicalWriteTime, b) \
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
    COL(sidbAverageLookups, f)

KMDB_ROW_STRUCT(JMBkpJobInfo, JMBkpJobInfo_COLUMNS, KMDB_COPY_ASSIGN);

struct JMBkpJobInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMBkpJobInfo);
    static constexpr const char* name = "JMBkpJobInfo";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMBkpJobInfo";
    static constexpr const char* revision = "1.46.200.6";
    static constexpr const char* orderBy = "jobId, zorbitId";
    // jobId and zorbitId are the first two columns here, matching keys and orderBy, so unlike
    // JMAdminJobInfoTable the key order and the column order agree.
    static constexpr const char* columnList = "jobId, zorbitId, applicationId, numStreams, currentPolicy, targetCopyList, bkpLevel, indexOverride, startNewMedia, compBytes, unCompBytes, filesToXfer, backupTaskId, scanFileFailures, scanFolderFailures, backupFileFailures, backupFolderFailures, shadowCopyId, bkpOptions, oraSubLevel, bkpattributes, dataPolicy, logPolicy, filesXfered, currentThroughput, averageThroughput, filesIndexed, filesFailedToIndex, filesSkippedForIndex, contentIndexDBSize, totalMediaUsageTime, mediaAgentName, scanType, scanTypeChangeReason, numStreamsAllocated, maxRestarts, restartInterval, cloudId, diffPolicy, targetClientId, unCompBytesToXfer, secondaryBkpLevel, jobIdActedOn, fromTime, toTime, nwTransBytes, totSkippedObjects, bkpAttributesEx, jobReferenceTime, totReadBytes, totReadTime, totPhysicalWriteBytes, totPhysicalWriteTime, totNwTransTime, totSidbLookups, totSidbLookupTime, readCurrentThroughput, readAverageThroughput, writeCurrentThroughput, writeAverageThroughput, networkCurrentThroughput, networkAverageThroughput, sidbCurrentLookups, sidbAverageLookups";
    // The layout string holds 64 fields, one per column in columnList order. scanTypeChangeReason
    // is the only sized string, at 25, and the last eight fields are all f.
    static constexpr const char* structDef = "i|i|i|i|i|s|i|i|i|b|b|b|i|i|i|i|i|s|i|i|b|i|i|b|f|f|b|b|b|b|b|s|i|s25|i|i|i|i|i|i|b|i|i|i|i|b|b|b|i|b|b|b|b|b|b|b|f|f|f|f|f|f|f|f|";
    // This key pair matches the placeholders that KMDB_PRIMARY_WHERE fills below.
    static constexpr const char* keys[] = {"jobId", " zorbitId"};
    // applicationId maps to id in APP_Application, while the JMJobInfo entry pairs jobId and
    // zorbitId with the same names.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobInfo", {{"jobId", "jobId"}, {" zorbitId", "zorbitId"}}, true},
        {"APP_Application", {{"applicationId", "id"}}, false}
    };
    // The live per-VM job of a virtual machine is found by (zorbitId, targetClientId).
    static constexpr const char* indexes[] = {"currentPolicy", "applicationId, bkpLevel", "mediaAgentName, zorbitId",
                                              "zorbitId, targetClientId"};
};
KMDB_SCHEMA_CLASS(JMBkpJobInfo);

class JMBkpJobInfo : public KMDBTable<JMBkpJobInfo_def, JMBkpJobInfo_t2> {
public:
    using KMDBTable::KMDBTable;
    // Formats the key condition from the row's jobId and zorbitId in that order. A row with jobId
    // 100 and zorbitId 1 gives jobId=100 AND zorbitId=1, so both must be set before the condition
    // is used.
    KMDB_PRIMARY_WHERE("jobId=%d AND zorbitId=%d", m_row.jobId, m_row.zorbitId)
};
KMDB_REGISTER(JMBkpJobInfo);
