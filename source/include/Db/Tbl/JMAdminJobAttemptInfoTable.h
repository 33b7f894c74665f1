/*
 * Describes JMAdminJobAttemptInfoTable, one row per phase of each attempt of an admin job. Each
 * row holds status, start, end and elapsed times, failure reason, and byte, file and item counts.
 * Rows belong to a JMJobInfo row through the jobId and zorbitId pair, and they sort by job,
 * zorbit, attempt and phase, the same columns as the key.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMAdminJobAttemptInfoTable_COLUMNS(COL) \
    COL(jobId, i) \
    COL(attemptNum, i) \
    COL(phaseNum, i) \
    COL(phaseName, S) \
    COL(status, i) \
    COL(startTime, x) \
    COL(endTime, x) \
    COL(elapsedTime, x) \
    COL(failureReason, s, 257) \
    COL(writeTime, i) \
    COL(embeddedObjects, b) \
    COL(uncompBytes, b) \
    COL(numFiles, b) \
    COL(skippedItems, b) \
    COL(TotalSize, b) \
    COL(nwTransBytes, b) \
    COL(zorbitId, i) \
    COL(totalAllocationTime, i) \
    COL(totalWaitTimeBeforeAllocation, i)

KMDB_ROW_STRUCT(JMAdminJobAttemptInfoTable, JMAdminJobAttemptInfoTable_COLUMNS, KMDB_COPY_NONE);

struct JMAdminJobAttemptInfoTable_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMAdminJobAttemptInfoTable);
    static constexpr const char* name = "JMAdminJobAttemptInfoTable";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMAdminJobAttemptInfoTable";
    static constexpr const char* revision = "1.13.210.4";
    static constexpr const char* orderBy = "jobId, zorbitId, attemptNum, phaseNum";
    static constexpr const char* columnList = "jobId, attemptNum, phaseNum, phaseName, status, startTime, endTime, elapsedTime, failureReason, writeTime, embeddedObjects, uncompBytes, numFiles, skippedItems, TotalSize, nwTransBytes, zorbitId, totalAllocationTime, totalWaitTimeBeforeAllocation";
    /* phaseName is the one unsized string and failureReason the one sized at 257; the other fields
       follow columnList one for one. */
    static constexpr const char* structDef = "i|i|i|s|i|x|x|x|s257|i|b|b|b|b|b|b|i|i|i|";
    static constexpr const char* keys[] = {"jobId", " zorbitId", "  attemptNum", " phaseNum"};
    /* Each pair maps a column here to the same-named column of JMJobInfo. */
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobInfo", {{"jobId", "jobId"}, {" zorbitId", "zorbitId"}}, true}
    };
};
KMDB_SCHEMA_CLASS(JMAdminJobAttemptInfoTable);

class JMAdminJobAttemptInfoTable : public KMDBTable<JMAdminJobAttemptInfoTable_def, JMAdminJobAttemptInfoTable_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMAdminJobAttemptInfoTable);
