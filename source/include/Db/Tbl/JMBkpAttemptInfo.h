/*
 * Declares JMBkpAttemptInfo, a row per backup job attempt, phase and copy within a zorbit. A row
 * holds the phase name, status, times, byte and file counts, and failure and restart details. It
 * also names the archive group, copy, media agent, library and drive pool, and keeps read, write,
 * network and lookup totals. It is tied to JMJobInfo through jobId and zorbitId, and orderBy
 * follows the key order.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMBkpAttemptInfo_COLUMNS(COL) \
    COL(jobId, i) \
    COL(attemptNum, i) \
    COL(phaseNum, i) \
    COL(phaseName, S) \
    COL(status, i) \
    COL(startTime, i) \
    COL(endTime, i) \
    COL(elapsedTime, i) \
    COL(unCompBytes, b) \
    COL(compBytes, b) \
    COL(numFiles, b) \
    COL(failureReason, s, 257) \
    COL(writeTime, i) \
    COL(restartString, S) \
    COL(attributes, i) \
    COL(numFolders, b) \
    COL(archGrpId, i) \
    COL(archGroupName, S) \
    COL(copyId, i) \
    COL(copyName, S) \
    COL(mediaAgent, S) \
    COL(libraryName, S) \
    COL(drivePoolName, S) \
    COL(maxStreamsUsed, i) \
    COL(nwTransBytes, b) \
    COL(zorbitId, i) \
    COL(totalAllocationTime, i) \
    COL(totalWaitTimeBeforeAllocation, i) \
    COL(readBytes, b) \
    COL(readTime, b) \
    COL(physicalWriteBytes, b) \
    COL(physicalWriteTime, b) \
    COL(nwTransTime, b) \
    COL(sidbLookups, b) \
    COL(sidbLookupTime, b)

KMDB_ROW_STRUCT(JMBkpAttemptInfo, JMBkpAttemptInfo_COLUMNS, KMDB_COPY_NONE);

struct JMBkpAttemptInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMBkpAttemptInfo);
    static constexpr const char* name = "JMBkpAttemptInfo";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMBkpAttemptInfo";
    static constexpr const char* revision = "1.21.210.5";
    static constexpr const char* orderBy = "jobId, zorbitId, attemptNum, phaseNum, copyId";
    static constexpr const char* columnList = "jobId, attemptNum, phaseNum, phaseName, status, startTime, endTime, elapsedTime, unCompBytes, compBytes, numFiles, failureReason, writeTime, restartString, attributes, numFolders, archGrpId, archGroupName, copyId, copyName, mediaAgent, libraryName, drivePoolName, maxStreamsUsed, nwTransBytes, zorbitId, totalAllocationTime, totalWaitTimeBeforeAllocation, readBytes, readTime, physicalWriteBytes, physicalWriteTime, nwTransTime, sidbLookups, sidbLookupTime";
    /* Of the 35 fields only failureReason has a size, 257. Every other string column is unsized:
       phaseName, restartString, archGroupName, copyName, mediaAgent, libraryName and
       drivePoolName. */
    static constexpr const char* structDef = "i|i|i|s|i|i|i|i|b|b|b|s257|i|s|i|b|i|s|i|s|s|s|s|i|b|i|i|i|b|b|b|b|b|b|b|";
    /* copyId ends the key, so each copy written during one attempt and phase of a job gets its own
       row. */
    static constexpr const char* keys[] = {"jobId", " zorbitId", "  attemptNum", " phaseNum", "copyId"};
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobInfo", {{"jobId", "jobId"}, {" zorbitId", "zorbitId"}}, true}
    };
};
KMDB_SCHEMA_CLASS(JMBkpAttemptInfo);

class JMBkpAttemptInfo : public KMDBTable<JMBkpAttemptInfo_def, JMBkpAttemptInfo_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMBkpAttemptInfo);
