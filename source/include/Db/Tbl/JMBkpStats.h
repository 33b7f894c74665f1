/*
 * Declares the backup statistics table: one row per backup job, keyed by jobId and zorbitId. A
 * single column macro is expanded into a row struct, a schema definition and a table class, and
 * the class is then registered. The row struct takes its field order from the macro, while
 * columnList and structDef repeat the same sequence by hand. Each row is owned by the JMJobStats
 * row with the same key pair, and the primary where clause rebuilds that pair from the loaded row.
 */
#pragma once
#include "Db/KMDBFamily.h"

// Each COL gives a name and a type letter, plus a size for s columns. The order here fixes the row
// struct's field order and must match columnList and structDef below. For example, failureReason
// is the 18th entry: it is written s, 257 here and is the 18th field, s257, in structDef. A new
// column goes into all three at the same position.
#define JMBkpStats_COLUMNS(COL) \
    COL(jobId, i) \
    COL(zorbitId, i) \
    COL(appId, i) \
    COL(appType, i) \
    COL(numAttempts, i) \
    COL(dataArchGrpId, i) \
    COL(copyID, i) \
    COL(bkpLevel, i) \
    COL(indexOverride, i) \
    COL(status, i) \
    COL(duration, i) \
    COL(numStreams, i) \
    COL(servStartDate, x) \
    COL(servEndDate, x) \
    COL(opType, i) \
    COL(fullCycleNum, i) \
    COL(initFrom, i) \
    COL(failureReason, s, 257) \
    COL(bkpOptions, i) \
    COL(scanFileFailures, i) \
    COL(scanFolderFailures, i) \
    COL(backupFileFailures, i) \
    COL(backupFolderFailures, i) \
    COL(oraSubLevel, i) \
    COL(username, s, 511) \
    COL(totalWriteTime, i) \
    COL(priority, i) \
    COL(totalCompBytes, b) \
    COL(totalUncompBytes, b) \
    COL(totalNumOfFiles, b) \
    COL(bkpattributes, b) \
    COL(logArchGrpId, i) \
    COL(totalNumOfFolders, b) \
    COL(failureErrorCode, i) \
    COL(lastIncrJobTime, i) \
    COL(scanType, i) \
    COL(scanTypeChangeReason, s, 25) \
    COL(numStreamsRequested, i) \
    COL(dataStatus, i) \
    COL(agedTime, x) \
    COL(mediaDeletedTime, x) \
    COL(modifiedTime, x) \
    COL(version, i) \
    COL(ovuVersion, i) \
    COL(cIndexTime, x) \
    COL(cycleSequence, i) \
    COL(filesToXfer, b) \
    COL(cloudId, i) \
    COL(diffArchGrpId, i) \
    COL(totalBackupSize, b) \
    COL(percentageChange, i) \
    COL(targetClientId, i) \
    COL(totalUncompBytesToXfer, b) \
    COL(displayStatus, i) \
    COL(dataBackedUp, i) \
    COL(logsBackedUp, i) \
    COL(openChain, i) \
    COL(secondaryBkpLevel, i) \
    COL(jobIdPrepared, i) \
    COL(jobIdActedOn, i) \
    COL(fromTime, i) \
    COL(toTime, i) \
    COL(subTaskId, i) \
    COL(nwTransBytes, b) \
    COL(totSkippedObjects, b) \
    COL(bkpAttributesEx, b) \
    COL(jobReferenceTime, i)

KMDB_ROW_STRUCT(JMBkpStats, JMBkpStats_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMBkpStats_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMBkpStats);
    static constexpr const char* name = "JMBkpStats";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMBkpStats";
    static constexpr const char* revision = "1.76.48.16.4.1";
    // Rows are ordered by the two key columns, jobId then zorbitId.
    static constexpr const char* orderBy = "jobId, zorbitId";
    static constexpr const char* columnList = "jobId, zorbitId, appId, appType, numAttempts, dataArchGrpId, copyID, bkpLevel, indexOverride, status, duration, numStreams, servStartDate, servEndDate, opType, fullCycleNum, initFrom, failureReason, bkpOptions, scanFileFailures, scanFolderFailures, backupFileFailures, backupFolderFailures, oraSubLevel, username, totalWriteTime, priority, totalCompBytes, totalUncompBytes, totalNumOfFiles, bkpattributes, logArchGrpId, totalNumOfFolders, failureErrorCode, lastIncrJobTime, scanType, scanTypeChangeReason, numStreamsRequested, dataStatus, agedTime, mediaDeletedTime, modifiedTime, version, ovuVersion, cIndexTime, cycleSequence, filesToXfer, cloudId, diffArchGrpId, totalBackupSize, percentageChange, targetClientId, totalUncompBytesToXfer, displayStatus, dataBackedUp, logsBackedUp, openChain, secondaryBkpLevel, jobIdPrepared, jobIdActedOn, fromTime, toTime, subTaskId, nwTransBytes, totSkippedObjects, bkpAttributesEx, jobReferenceTime";
    // This string has one field per column, in macro order. x columns stay x, and each s column
    // carries its size: username, s, 511 becomes s511.
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|i|i|i|x|x|i|i|i|s257|i|i|i|i|i|i|s511|i|i|b|b|b|b|i|b|i|i|i|s25|i|i|x|x|x|i|i|x|i|b|i|i|b|i|i|b|i|i|i|i|i|i|i|i|i|i|b|b|b|i|";
    // The key is the pair, not jobId alone. Job 42 in zorbit 2 and job 42 in zorbit 3 are separate
    // rows, so a read by jobId only can return more than one row.
    static constexpr const char* keys[] = {"jobId", "zorbitId"};
    // The true flag ties this row to its JMJobStats row, so it goes with that row. The tables here
    // that pass false describe themselves as not owned by the job's row.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {"zorbitId", "zorbitId"}}, true}
    };
    // The history grows for years: the newest-first reads of an application
    // walk (appId, zorbitId, servEndDate / servStartDate); the cycle reads
    // (appId, fullCycleNum), and the jobs of a cycle whatever their
    // application (fullCycleNum); the preparation and mining windows, which
    // name no zorbit, (appId, servEndDate); the jobs that acted on a job
    // (jobIdActedOn); the per-VM job of a virtual machine (zorbitId,
    // targetClientId).
    static constexpr const char* indexes[] = {"zorbitId, appId", "appId, zorbitId, servEndDate",
                                              "appId, zorbitId, servStartDate", "appId, fullCycleNum, servEndDate",
                                              "bkpLevel, appId", "appId, servEndDate", "jobIdActedOn",
                                              "fullCycleNum, jobId", "zorbitId, targetClientId"};
};
KMDB_SCHEMA_CLASS(JMBkpStats);

// The table class pairs the definition with the JMBkpStats_t2 row type and, through the
// using-declaration, inherits every KMDBTable constructor.
class JMBkpStats : public KMDBTable<JMBkpStats_def, JMBkpStats_t2> {
public:
    using KMDBTable::KMDBTable;
    // Both key fields are formatted from m_row with %d. A row with jobId 42 and zorbitId 2 gives
    // "jobId=42 AND zorbitId=2", so both must be set on m_row before this clause is used.
    KMDB_PRIMARY_WHERE("jobId=%d AND zorbitId=%d", m_row.jobId, m_row.zorbitId)
};
KMDB_REGISTER(JMBkpStats);
